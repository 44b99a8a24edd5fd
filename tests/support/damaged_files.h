#pragma once
// The damaged and mistaken files every program must refuse with the file's
// name and the reason in words. One table, run through the shared recording
// loader and through each program's own open. Include it before Qt's headers:
// it writes native recordings through the native driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qexformat/native_fixture.h"
#include "support/cut_files.h"
#include "support/neuroscan_file.h"
#include "support/test_support.h"

namespace qextest {

struct DamagedFile {
  std::string name;                              // the file a user opens, in the case's folder
  std::function<void(std::string const&)> make;  // writes it (and its companions) at that path
  std::string words;                             // what the refusal must say
  bool native = false;                           // a native recording: the native-only programs take it too
};

// A BDF header of one 24-bit signal: `samples` a record of `duration` seconds.
inline std::string BdfHeader(std::string const& duration, int records, int samples) {
  auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  std::string h;
  h += std::string("\xff") + "BIOSEMI";
  h += field("X", 80) + field("Startdate 01-JAN-2021 X X X", 80) + "01.01.21" + "10.00.00";
  h += field("512", 8) + field("24BIT", 44) + field(std::to_string(records), 8) + field(duration, 8) +
       field("1", 4);
  h += field("Fp1", 16) + field("AgAgCl electrode", 80) + field("uV", 8) + field("-1000", 8) +
       field("1000", 8);
  h += field("-8388608", 8) + field("8388607", 8) + field("", 80) + field(std::to_string(samples), 8) +
       field("", 32);
  return h;
}

// A good native recording of four seconds at the path.
inline void GoodNative(std::string const& path) {
  NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 4;
  ASSERT_EQ(WriteNative(path, spec), 0);
}

// A picture's bytes: a PNG signature and header chunk, then every byte value
// (zeros, line feeds and bytes above 127 among them), as a user who picked the
// wrong file gives a reader of text.
inline std::string PictureBytes() {
  static const char kHead[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\x01\0\x08\x02\0\0\0";
  std::string bytes(kHead, sizeof kHead - 1);
  for (int round = 0; round < 16; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 7 + round) & 0xFF));
  return bytes;
}

// Random bytes, as a user who picked a file of no format gives a reader.
inline std::string RandomBytes() {
  std::string bytes(4096, '\0');
  unsigned int state = 20261218u;
  for (char& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

inline std::string Companion(std::string const& path, char const* ext) {
  return std::filesystem::path(path).replace_extension(ext).string();
}

// An ANT continuous recording (RIFF form "CNT ") of two channels whose header
// says `rate` and `channels` as given; one epoch of samples, all zero.
inline std::string AntRecording(std::string const& rate, std::string const& channels) {
  auto le32 = [](size_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  auto chunk = [&le32](std::string const& id, std::string const& body) {
    return id + le32(body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
  };
  const std::string header = "[File Version]\n4.2\n[Sampling Rate]\n" + rate +
                             "\n[Samples]\n10\n[Channels]\n" + channels +
                             "\n[Basic Channel Data]\nFz 1 1 uV\nCz 1 1 uV\n";
  const std::string raw = "raw3" + chunk("ep  ", le32(10) + le32(0)) +
                          chunk("chan", std::string("\0\0\1\0", 4)) + chunk("data", std::string(64, '\0'));
  const std::string body = "CNT " + chunk("eeph", header) + chunk("LIST", raw);
  return "RIFF" + le32(body.size()) + body;
}

inline std::vector<DamagedFile> DamagedFiles() {
  namespace fs = std::filesystem;
  return {
      {"empty.qex", [](std::string const& p) { WriteFile(p, ""); }, "The file is empty.", true},
      {"notes.qex", [](std::string const& p) { WriteFile(p, "Shopping list: milk, bread\n"); },
       "It is not a native header", true},
      {"cut.qex",
       [](std::string const& p) {
         GoodNative(p);
         std::string header = ReadFile(p);
         header.resize(std::min<size_t>(2000, header.size() / 2));
         WriteFile(p, header);
       },
       "Its header is cut short", true},
      {"halfbin.qex",
       [](std::string const& p) {
         GoodNative(p);
         const std::string bin = Companion(p, ".bin");
         fs::resize_file(bin, fs::file_size(bin) / 2);
       },
       "is cut short: it holds", true},
      {"nobin.qex",
       [](std::string const& p) {
         GoodNative(p);
         fs::remove(Companion(p, ".bin"));
       },
       "cannot be opened: No such file or directory", true},
      // A record of a nanosecond: a rate of a gigahertz.
      {"fast.bdf", [](std::string const& p) { WriteFile(p, BdfHeader("1e-9", 1, 1) + std::string(1, '\0')); },
       "above 1 MHz", false},
      {"firstrecord.bdf",
       [](std::string const& p) { WriteFile(p, BdfHeader("1", 2, 256) + std::string(100, '\0')); },
       "no whole data record", false},
      // Start dates and times that are none: never shown or written on as invented ones.
      {"date.bdf",
       [](std::string const& p) {
         std::string h = BdfHeader("1", 1, 256) + std::string(256 * 3, '\0');
         h.replace(168, 8, "00.00.21");
         WriteFile(p, h);
       },
       "Its start date \"00.00.21\" is not a date", false},
      {"clock.bdf",
       [](std::string const& p) {
         std::string h = BdfHeader("1", 1, 256) + std::string(256 * 3, '\0');
         h.replace(176, 8, "25.61.xx");
         WriteFile(p, h);
       },
       "Its start time \"25.61.xx\" is not a time", false},
      {"interval.vhdr",
       [](std::string const& p) {
         WriteFile(
             p,
             "Brain Vision Data Exchange Header File Version 1.0\n[Common Infos]\nDataFile=interval.eeg\n"
             "DataFormat=BINARY\nDataOrientation=MULTIPLEXED\nNumberOfChannels=1\nSamplingInterval=abc\n"
             "[Binary Infos]\nBinaryFormat=INT_16\n[Channel Infos]\nCh1=Fp1,,0.1,uV\n");
         WriteFile(Companion(p, ".eeg"), std::string(64, '\0'));
       },
       "SamplingInterval", false},
      // A picture under the name of each reader of text.
      {"picture.txt", [](std::string const& p) { WriteFile(p, PictureBytes()); }, "not a text file", false},
      // A program's start: no line end at all.
      {"program.asc",
       [](std::string const& p) {
         WriteFile(p, std::string(1, '\x7f') + "ELF\x02\x01\x01" + std::string(9, '\0') +
                          std::string("\x03\0>\0\x01", 5) + std::string(40, '\x90'));
       },
       "not a text file", false},
      // Both readers of ".dat" refuse it: every program says so in the same words.
      {"picture.dat", [](std::string const& p) { WriteFile(p, PictureBytes()); },
       "Its header cannot be read: its content is that of none of the formats its name may stand for (BCI "
       "2000 "
       "File, ",
       false},
      {"picture.cmp", [](std::string const& p) { WriteFile(p, PictureBytes()); }, "which is not a number",
       false},
      {"picture.vhdr", [](std::string const& p) { WriteFile(p, PictureBytes()); }, "not a text file", false},
      {"notes.vhdr",
       [](std::string const& p) { WriteFile(p, "Shopping list: milk, bread\nAsk about Tuesday\n"); },
       "It is not a BrainVision header", false},
      {"picture.edf", [](std::string const& p) { WriteFile(p, PictureBytes()); },
       "A number in its header cannot be read", false},
      {"picture.qex", [](std::string const& p) { WriteFile(p, PictureBytes()); }, "It is not a native header",
       true},
      {"random.qex", [](std::string const& p) { WriteFile(p, RandomBytes()); }, "It is not a native header",
       true},
      // Junk that happens to begin as a tag does: still no header, not a damaged one.
      {"tagged.qex", [](std::string const& p) { WriteFile(p, "<" + RandomBytes()); },
       "It is not a native header", true},
      // A header whose sample file is missing: named, with the system's reason.
      {"nodata.vhdr",
       [](std::string const& p) {
         WriteFile(
             p,
             "Brain Vision Data Exchange Header File Version 1.0\n[Common Infos]\nDataFile=nodata.eeg\n"
             "DataFormat=BINARY\nDataOrientation=MULTIPLEXED\nNumberOfChannels=1\nSamplingInterval=4000\n"
             "[Binary Infos]\nBinaryFormat=INT_16\n[Channel Infos]\nCh1=Fp1,,0.1,uV\n");
       },
       "nodata.eeg cannot be opened: No such file or directory", false},
      {"markers.vhdr",
       [](std::string const& p) {
         WriteFile(
             p,
             "Brain Vision Data Exchange Header File Version 1.0\n[Common Infos]\nDataFile=markers.eeg\n"
             "MarkerFile=markers.vmrk\nDataFormat=BINARY\nDataOrientation=MULTIPLEXED\n"
             "NumberOfChannels=1\nSamplingInterval=4000\n[Binary Infos]\nBinaryFormat=INT_16\n"
             "[Channel Infos]\nCh1=Fp1,,0.1,uV\n");
         WriteFile(Companion(p, ".eeg"), std::string(64, '\0'));
         WriteFile(Companion(p, ".vmrk"), PictureBytes());
       },
       "not a text file", false},
  };
}

// Headers of each reader with one field damaged: the refusal names the field,
// by the file format's own name, and the value found there.
inline std::vector<DamagedFile> DamagedHeaders() {
  auto patched = [](std::string bytes, size_t at, std::string const& text) {
    bytes.replace(at, text.size(), text);
    return bytes;
  };
  auto le16 = [](std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto bytes = [](std::string content) { return [content](std::string const& p) { WriteFile(p, content); }; };
  // One channel of 16-bit samples at 250 Hz, then `channels` put in its place.
  auto wav = [le16](unsigned channels) {
    std::string w = std::string("RIFF") + std::string(4, '\0') + "WAVEfmt " + std::string(4, '\0');
    w[16] = 16;
    std::string f(16, '\0');
    le16(f, 0, 1);
    le16(f, 2, channels);
    le16(f, 4, 250);
    le16(f, 8, 500);
    le16(f, 12, 2);
    le16(f, 14, 16);
    return w + f + "data" + std::string(4, '\0');
  };
  std::string gdf = GdfHeader(1, 16) + std::string(32, '\0');
  // A record duration of 0 / 1 second.
  gdf.replace(244, 4, std::string(4, '\0'));
  std::string edfSignals = EdfLayoutHeader(false, 1, 16) + std::string(32, '\0');
  edfSignals.replace(252, 4, "x1  ");
  return {
      {"signals.edf", bytes(edfSignals), "its \"number of signals\" holds \"x1\"", false},
      // The physical maximum of signal 1 at 368: 256 + 16 + 80 + 8 + 8.
      {"physmax.edf", bytes(patched(EdfLayoutHeader(false, 1, 16) + std::string(32, '\0'), 368, "1e9x    ")),
       "its \"physical maximum\" of signal 1 (\"Fp1\") holds \"1e9x\"", false},
      // The digital maximum of signal 1 at 384, below its minimum.
      {"digmax.bdf", bytes(patched(EdfLayoutHeader(true, 1, 16) + std::string(48, '\0'), 384, "-9000000")),
       "its \"digital maximum\" of signal 1 (\"Fp1\") holds \"-9000000\", not above its \"digital minimum\" "
       "\"-8388608\"",
       false},
      {"duration.gdf", bytes(gdf), "Its duration of a data record is 0 seconds", false},
      {"channels.vhdr",
       [](std::string const& p) {
         WriteFile(
             p,
             "Brain Vision Data Exchange Header File Version 1.0\n[Common Infos]\nDataFile=channels.eeg\n"
             "DataFormat=BINARY\nDataOrientation=MULTIPLEXED\nNumberOfChannels=one\n"
             "SamplingInterval=4000\n[Binary Infos]\nBinaryFormat=INT_16\n[Channel "
             "Infos]\nCh1=Fp1,,0.1,uV\n");
         WriteFile(Companion(p, ".eeg"), std::string(64, '\0'));
       },
       "Its \"NumberOfChannels\" is \"one\"", false},
      {"headerlen.dat",
       bytes("BCI2000V= 1.1 HeaderLen= many SourceCh= 1 StatevectorLen= 1 DataFormat= int16\r\n" +
             std::string(64, '\0')),
       "its \"HeaderLen=\" field holds \"many\"", false},
      // A count with trailing text is not its leading digits.
      {"headerlen-junk.dat",
       bytes("BCI2000V= 1.1 HeaderLen= 9x180 SourceCh= 1 StatevectorLen= 1 DataFormat= int16\r\n" +
             std::string(200, '\0')),
       "its \"HeaderLen=\" field holds \"9x180\"", false},
      // A count written onto its key, or no count at all, is the field's value at fault.
      {"headerlen-glued.dat",
       bytes("BCI2000V= 1.1 HeaderLen=180 SourceCh= 1 StatevectorLen= 1 DataFormat= int16\r\n" +
             std::string(200, '\0')),
       "its \"HeaderLen=\" field is written \"HeaderLen=180\": its value must follow a blank", false},
      {"headerlen-none.dat",
       bytes("BCI2000V= 1.1 SourceCh= 1 StatevectorLen= 1 DataFormat= int16 HeaderLen=\r\n" +
             std::string(200, '\0')),
       "its \"HeaderLen=\" field holds no value", false},
      // Bytes of no text in the value are shown as such, not as a cut text.
      {"headerlen-bytes.dat",
       bytes(std::string(
                 "BCI2000V= 1.1 HeaderLen= 1\x01\0\x7f SourceCh= 1 StatevectorLen= 1 DataFormat= int16\r\n",
                 79) +
             std::string(200, '\0')),
       "its \"HeaderLen=\" field holds \"1???\", not a positive number of bytes", false},
      {"sourcech-junk.dat",
       bytes("BCI2000V= 1.1 HeaderLen= 180 SourceCh= 4x StatevectorLen= 1 DataFormat= int16\r\n" +
             std::string(200, '\0')),
       "its \"SourceCh=\" field holds \"4x\"", false},
      {"statevector-junk.dat",
       bytes("BCI2000V= 1.1 HeaderLen= 180 SourceCh= 1 StatevectorLen= 2.5 DataFormat= int16\r\n" +
             std::string(200, '\0')),
       "its \"StatevectorLen=\" field holds \"2.5\"", false},
      {"channels.cnt", bytes(AntRecording("500", "xyz")), "its header's \"[Channels]\" holds \"xyz\"", false},
      {"rate.cnt", bytes(AntRecording("-500", "2")), "its header's \"[Sampling Rate]\" holds \"-500\"",
       false},
      // 40 sweeps of 100 points promised, none present.
      {"sweeps.eeg", bytes(NeuroscanRecording(40, 100, 250, {{"Fz", 0, 1.0f, 1.0f}}, "")),
       "Its header's \"nsweeps\" (40), \"pnts\" (100) and \"nchannels\" (1) need", false},
      {"rate.raw", bytes(patched(EgiHeader(100, 10) + std::string(20, '\0'), 20, std::string(2, '\0'))),
       "Its header's sampling rate field holds 0", false},
      {"nochannels.wav", bytes(wav(0)), "Its \"nChannels\" is 0", false},
      {"datamode.qex",
       [](std::string const& p) {
         GoodNative(p);
         std::string header = ReadFile(p);
         const size_t at = header.find("DataMode=\"");
         ASSERT_NE(at, std::string::npos);
         header.replace(at + 10, header.find('"', at + 10) - at - 10, "Real9");
         WriteFile(p, header);
       },
       "Its header's Format DataMode \"Real9\" is not a sample layout", true},
  };
}

// Writes the case into the folder and gives its path.
inline std::string MakeDamaged(DamagedFile const& c, std::string const& dir) {
  const std::string path = dir + "/" + c.name;
  c.make(path);
  return path;
}

}  // namespace qextest
