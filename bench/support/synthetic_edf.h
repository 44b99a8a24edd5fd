#pragma once
// Writes a plain EDF file of 1 s records for the benchmarks: channels "E1",
// "E2", ... in µV (16-bit, ±3276.8 µV), all at one rate, each sample given by
// the value function (record, channel, index in the record).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qexbench {

inline void EdfField(std::string& out, std::string const& text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  out += f;
}

// The header of such a file.
inline std::string SyntheticEdfHeader(int channels, int rate, int seconds) {
  std::string h;
  EdfField(h, "0", 8);
  EdfField(h, "X X X X", 80);
  EdfField(h, "Startdate X X X X", 80);
  EdfField(h, "01.01.20", 8);
  EdfField(h, "10.00.00", 8);
  EdfField(h, std::to_string(256 * (channels + 1)), 8);
  EdfField(h, "", 44);
  EdfField(h, std::to_string(seconds), 8);
  EdfField(h, "1", 8);
  EdfField(h, std::to_string(channels), 4);
  auto each = [&](std::string const& text, size_t width, bool numbered) {
    for (int c = 0; c < channels; ++c) EdfField(h, numbered ? text + std::to_string(c + 1) : text, width);
  };
  each("E", 16, true);
  each("AgAgCl electrode", 80, false);
  each("uV", 8, false);
  each("-3276.8", 8, false);
  each("3276.7", 8, false);
  each("-32768", 8, false);
  each("32767", 8, false);
  each("HP:0.1Hz LP:75Hz", 80, false);
  each(std::to_string(rate), 8, false);
  each("", 32, false);
  return h;
}

// False when the file cannot be written.
inline bool WriteSyntheticEdf(std::string const& path, int channels, int rate, int seconds,
                              std::function<int16_t(int, int, int)> const& value) {
  const std::string h = SyntheticEdfHeader(channels, rate, seconds);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(h.data(), 1, h.size(), f);
  std::vector<int16_t> record(static_cast<size_t>(channels) * rate);
  for (int r = 0; r < seconds; ++r) {
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < rate; ++i) record[static_cast<size_t>(c) * rate + i] = value(r, c, i);
    std::fwrite(record.data(), 2, record.size(), f);  // little-endian host
  }
  return std::fclose(f) == 0;
}

// The header of such a file with its records left as a hole (every sample
// 0): the file takes the disk room of its header, whatever its length. False
// when it cannot be written.
inline bool WriteSparseSyntheticEdf(std::string const& path, int channels, int rate, int seconds) {
  const std::string h = SyntheticEdfHeader(channels, rate, seconds);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  if (std::fclose(f) != 0 || !written) return false;
  const long long size = static_cast<long long>(h.size()) + 2LL * channels * rate * seconds;
  return truncate(path.c_str(), size) == 0;
}

// A synthetic EDF of a fixed sawtooth pattern, written as NAME under $TMPDIR
// (or /tmp). Returns the path, or an empty string when it cannot be written.
inline std::string WriteTempSyntheticEdf(std::string const& name, int channels, int rate, int seconds) {
  char const* tmp = std::getenv("TMPDIR");
  std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
  const bool ok = WriteSyntheticEdf(p, channels, rate, seconds, [](int r, int c, int i) {
    return static_cast<int16_t>((r * 31 + c * 977 + i * 13) & 0x7FFF);
  });
  return ok ? p : std::string();
}

}  // namespace qexbench
