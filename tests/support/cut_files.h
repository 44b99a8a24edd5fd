#pragma once
// Recordings whose data stop before their headers say they do (a copy broken
// off, a disk that filled while recording), one for each reader of a header
// that counts its data. Every program opens what is there and tells the user
// once, in the words of the case.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats_bci2000/speller_fixture.h"
#include "support/test_support.h"

namespace qextest {

struct CutFile {
  std::string name;   // the file a user opens
  std::string bytes;  // its content
  std::string words;  // what the notice must say
  double seconds;     // the length it opens with
};

// An EDF (`bdf` false) or BDF header of one signal of `samples` a record of a
// second, declaring `records` records.
inline std::string EdfLayoutHeader(bool bdf, long long records, int samples) {
  auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  std::string h = bdf ? std::string("\xff") + "BIOSEMI" : field("0", 8);
  h += field("X", 80) + field("Startdate 01-JAN-2021 X X X", 80) + "01.01.21" + "10.00.00";
  h += field("512", 8) + field(bdf ? "24BIT" : "", 44) + field(std::to_string(records), 8) + field("1", 8) +
       field("1", 4);
  h += field("Fp1", 16) + field("AgAgCl electrode", 80) + field("uV", 8) + field("-1000", 8) +
       field("1000", 8);
  h += field(bdf ? "-8388608" : "-32768", 8) + field(bdf ? "8388607" : "32767", 8) + field("", 80) +
       field(std::to_string(samples), 8) + field("", 32);
  return h;
}

// A GDF 2.20 file of one 16-bit channel of `samples` a record of a second,
// declaring `records` records.
inline std::string GdfHeader(long long records, uint32_t samples) {
  auto put = [](std::string& s, size_t at, void const* p, size_t n) { std::memcpy(&s[at], p, n); };
  std::string f(512, '\0');
  put(f, 0, "GDF 2.20", 8);
  const uint16_t blocks = 2;
  put(f, 184, &blocks, 2);
  const int64_t declared = records;
  put(f, 236, &declared, 8);
  const uint32_t num = 1, den = 1;
  put(f, 244, &num, 4);
  put(f, 248, &den, 4);
  const uint16_t channels = 1;
  put(f, 252, &channels, 2);
  size_t at = 256;
  put(f, at, "Fp1", 3);
  at += 16 + 80;
  put(f, at, "uV", 2);
  at += 6 + 2;
  const double range[4] = {-1000, 1000, -32768, 32767};
  put(f, at, range, sizeof range);
  at += sizeof range + 80;
  put(f, at, &samples, 4);
  const uint32_t int16 = 3;
  put(f, at + 4, &int16, 4);
  return f;
}

// An EGI simple binary header (big-endian, 16-bit samples) of one channel at
// `rate` declaring `samples` samples.
inline std::string EgiHeader(int rate, int32_t samples) {
  std::string b;
  auto i16 = [&b](int v) {
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
    b.push_back(static_cast<char>(v & 0xFF));
  };
  auto i32 = [&](int32_t v) {
    i16((v >> 16) & 0xFFFF);
    i16(v & 0xFFFF);
  };
  i32(2);
  for (int v : {2014, 4, 8, 9, 46, 44}) i16(v);
  i32(0);
  i16(rate);
  i16(1);  // channels
  i16(1);  // board gain
  i16(0);  // bits
  i16(0);  // range
  i32(samples);
  i16(0);  // event codes
  return b;
}

// A BCI2000 recording of `samples` frames of one channel at 240 Hz (4 bytes a
// frame), its last frame broken off after `kept` bytes.
inline std::string Bci2000Cut(size_t samples, size_t kept) {
  spellertest::Recording r = spellertest::OneState("StimulusCode", std::vector<int>(samples, 0));
  const std::string whole = spellertest::Dat(r);
  return whole.substr(0, whole.size() - 4 + kept);
}

inline std::vector<CutFile> CutFiles() {
  return {
      // A BCI2000 header counts no samples: a frame broken off tells.
      {"half.dat", Bci2000Cut(481, 3),
       "half.dat ends inside a sample frame: its last 3 bytes are not a whole frame of 4 bytes: the file is "
       "cut short. It opens with the 2 s it holds.",
       2},
      // Half of a 600-record EDF.
      {"half.edf", EdfLayoutHeader(false, 600, 16) + std::string(299 * 16 * 2, '\0'),
       "half.edf holds 299 of the 600 data records its header declares", 299},
      // A header that promises far more than it holds.
      {"promise.edf", EdfLayoutHeader(false, 99999999, 16) + std::string(10 * 16 * 2, '\0'),
       "promise.edf holds 10 of the 99999999 data records its header declares", 10},
      {"half.bdf", EdfLayoutHeader(true, 40, 16) + std::string(12 * 16 * 3 + 5, '\0'),
       "half.bdf holds 12 of the 40 data records its header declares", 12},
      {"half.gdf", GdfHeader(30, 16) + std::string(7 * 16 * 2, '\0'),
       "half.gdf holds 7 of the 30 data records its header declares", 7},
      {"half.raw", EgiHeader(100, 1000) + std::string(250 * 2 + 1, '\0'),
       "half.raw holds 250 of the 1000 samples its header declares", 2.5},
  };
}

// The open dialog's pattern of the case's extension ("*.EDF").
inline std::string CutMask(CutFile const& c) {
  std::string mask = "*" + c.name.substr(c.name.rfind('.'));
  for (char& ch : mask) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return mask;
}

// How many of the texts hold the words.
template <class Boxes>
size_t TimesTold(Boxes const& boxes, std::string const& words) {
  size_t n = 0;
  for (auto const& box : boxes) n += box.text.find(words) != std::string::npos;
  return n;
}

// Writes the case into the folder and gives its path.
inline std::string MakeCut(CutFile const& c, std::string const& dir) {
  const std::string path = dir + "/" + c.name;
  WriteFile(path, c.bytes);
  return path;
}

}  // namespace qextest
