// The WAV driver: a file sox made (checked against what scipy reads from it,
// tests/data/wav/make_wav.sh), files built here for the sample widths and the
// layouts a reader must cope with, and the 16-bit writer read back by this
// reader and by scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/wav/wavfileinfo.h"
#include "platform/os/folders.h"
#include "support/driver_road.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"

namespace {

using roadtest::Append;
using roadtest::Load;
using roadtest::Open;
using roadtest::Physical;
using roadtest::WriteTemp;

struct Wav {
  uint16_t tag = 1, channels = 1, bits = 16;
  uint32_t rate = 1000;
  std::string frames;       // the data chunk's bytes
  std::string between;      // chunks between "fmt " and "data"
  long long dataSize = -1;  // as stored (-1: the true size)
  bool extensible = false;
};

std::string Make(Wav const& w) {
  std::string fmt;
  Append<uint16_t>(fmt, w.extensible ? 0xFFFE : w.tag);
  Append(fmt, w.channels);
  Append(fmt, w.rate);
  Append<uint32_t>(fmt, w.rate * w.channels * w.bits / 8);
  Append<uint16_t>(fmt, static_cast<uint16_t>(w.channels * w.bits / 8));
  Append(fmt, w.bits);
  if (w.extensible) {
    Append<uint16_t>(fmt, 22);
    Append<uint16_t>(fmt, w.bits);
    Append<uint32_t>(fmt, 3);
    Append<uint16_t>(fmt, w.tag);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string body = "WAVEfmt ";
  Append<uint32_t>(body, static_cast<uint32_t>(fmt.size()));
  body += fmt + w.between + "data";
  Append<uint32_t>(body, static_cast<uint32_t>(w.dataSize < 0 ? w.frames.size() : w.dataSize));
  body += w.frames;
  std::string file = "RIFF";
  Append<uint32_t>(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

std::vector<float> Read(std::string const& bytes, unsigned int channel = 0) {
  WAVFileInfoType wav;
  EXPECT_EQ(Open(wav, WriteTemp("a.wav", bytes)), 0);
  const unsigned int n = wav.GetTIT()->m_nRecLenSmpl;
  EXPECT_EQ(Load(wav, 0, n), 0);
  auto s = Physical(wav);
  if (channel >= s.size()) return {};
  return std::vector<float>(std::begin(s[channel]->Signal()), std::begin(s[channel]->Signal()) + n);
}

TEST(WavReader, StereoFileOfSoxMatchesScipy) {
  WAVFileInfoType wav;
  ASSERT_EQ(Open(wav, qextest::TestDataDir() + "wav/stereo16.wav"), 0);
  std::ifstream ref(qextest::TestDataDir() + "wav/wav_reference.txt");
  unsigned int rate = 0, frames = 0;
  ref >> rate >> frames;
  EXPECT_EQ(wav.GetSR(), rate);
  ASSERT_EQ(wav.GetTIT()->m_nRecLenSmpl, frames);
  auto s = Physical(wav);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->GetName(), "Chn 01");
  EXPECT_EQ(s[1]->GetName(), "Chn 02");
  EXPECT_EQ(s[0]->GetAcqSR(), rate);
  ASSERT_EQ(Load(wav, 0, frames), 0);
  int rows = 0;
  for (int i, l, r; ref >> i >> l >> r; ++rows) {
    EXPECT_FLOAT_EQ(s[0]->Signal()[i], l * 0.001f) << i;
    EXPECT_FLOAT_EQ(s[1]->Signal()[i], r * 0.001f) << i;
  }
  EXPECT_EQ(rows, 7);
  // A window inside the file.
  ASSERT_EQ(Load(wav, 17, 10), 0);
  EXPECT_FLOAT_EQ(s[0]->Signal()[0], -9.223f);
}

TEST(WavReader, SampleWidths) {
  Wav w;
  w.bits = 8;
  w.frames = std::string("\x80\xFF\x00", 3);
  EXPECT_EQ(Read(Make(w)), (std::vector<float>{0.0f, 0.127f, -0.128f}));
  w.bits = 24;
  w.frames = std::string("\xE8\x03\x00\x00\x00\x80", 6);  // 1000, -8388608
  EXPECT_EQ(Read(Make(w)), (std::vector<float>{1.0f, -8388.608f}));
  w.bits = 32;
  w.frames.clear();
  Append<int32_t>(w.frames, -2000000000);
  EXPECT_EQ(Read(Make(w)), (std::vector<float>{-2000000.0f}));
  w.tag = 3;
  w.frames.clear();
  Append<float>(w.frames, 1500.0f);
  EXPECT_EQ(Read(Make(w)), (std::vector<float>{1.5f}));
  w.extensible = true;  // the extensible form of a float file
  EXPECT_EQ(Read(Make(w)), (std::vector<float>{1.5f}));
}

TEST(WavReader, ChunksAndSizes) {
  Wav w;
  w.channels = 2;
  for (int16_t v : {1000, -1000, 2000, -2000}) Append(w.frames, v);
  // A LIST chunk of odd size (padded) between "fmt " and "data".
  w.between = std::string(
      "LIST\x03\x00\x00\x00"
      "abc\x00",
      12);
  EXPECT_EQ(Read(Make(w), 1), (std::vector<float>{-1.0f, -2.0f}));
  // A data size beyond the file (a cut recording) is cut to the whole frames.
  w.dataSize = 4000;
  std::string cut = Make(w);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(Read(cut, 0), (std::vector<float>{1.0f}));
}

// A header of many channels at a high rate over a few frames: each channel's buffer holds those
// frames (a second of samples each before, 4 MB a channel, gigabytes for a file of bytes).
TEST(WavReader, BuffersHoldNoMoreThanTheFramesPresent) {
  Wav w;
  w.channels = 100;
  w.rate = 1000000;
  w.frames = std::string(2 * 100 * 2, '\0');
  Append<int16_t>(w.frames, 0);
  Append<int16_t>(w.frames, 3000);  // channel 2 of a third frame that is cut short
  WAVFileInfoType wav;
  ASSERT_EQ(Open(wav, WriteTemp("many.wav", Make(w))), 0);
  EXPECT_EQ(wav.GetTIT()->m_nRecLenSmpl, 2u);
  auto s = Physical(wav);
  ASSERT_EQ(s.size(), 100u);
  for (SensorType const* sensor : s)
    EXPECT_EQ(static_cast<WAVSensorType const*>(sensor)->RawBuffer().size(), 2u) << sensor->GetName();
  EXPECT_EQ(Read(Make(w), 99), (std::vector<float>{0.0f, 0.0f}));
}

TEST(WavReader, RefusedFiles) {
  Wav good;
  good.frames = std::string(4, '\0');
  const std::string file = Make(good);
  struct Case {
    char const* what;
    std::string bytes;
    int code;
  };
  auto with = [](auto change) {
    Wav w;
    w.frames = std::string(4, '\0');
    change(w);
    return Make(w);
  };
  std::string noData = file.substr(0, 36);
  std::string fact = file;
  fact.replace(12, 4, "fact");
  const Case cases[] = {
      {"empty", "", -20},
      {"not RIFF", "RIFX" + file.substr(4), -20},
      {"not WAVE", file.substr(0, 8) + "AVI " + file.substr(12), -30},
      {"no fmt", fact, -40},
      {"no data", noData, -50},
      {"compressed", with([](Wav& w) { w.tag = 2; }), -100},
      {"no channel", with([](Wav& w) { w.channels = 0; }), -60},
      {"0 bits", with([](Wav& w) { w.bits = 0; }), -60},
      {"12 bits", with([](Wav& w) { w.bits = 12; }), -60},
      {"rate 0", with([](Wav& w) { w.rate = 0; }), -60},
  };
  for (Case const& c : cases) {
    WAVFileInfoType wav;
    EXPECT_EQ(Open(wav, WriteTemp("r.wav", c.bytes)), c.code) << c.what;
  }
  WAVFileInfoType missing;
  EXPECT_EQ(Open(missing, qextest::MakeTempDir("none") + "/none.wav"), -10);
}

TEST(WavWriter, ScalesEachChannelByItsValues) {
  using Scale = WAVFileInfoType::Scale;
  // Rounded to the nearest, saturated, not wrapped.
  EXPECT_EQ(WAVFileInfoType::Quantize(1.5, Scale{0, 1}), 2);
  EXPECT_EQ(WAVFileInfoType::Quantize(-1.4, Scale{0, 1}), -1);
  EXPECT_EQ(WAVFileInfoType::Quantize(40000, Scale{0, 1}), 32767);
  EXPECT_EQ(WAVFileInfoType::Quantize(-40000, Scale{0, 1}), -32768);
  EXPECT_EQ(WAVFileInfoType::Quantize(75, Scale{50, 2}), 50);
  EXPECT_EQ(WAVFileInfoType::Quantize(std::nan(""), Scale{0, 1}), 0);
  struct Case {
    char const* what;
    WAVFileInfoType::ChannelValues values;  // step, offset, on grid, any, lowest, highest
    double middle, factor;
  } cases[] = {
      // Values on their source's grid that 16 bits hold are kept exactly.
      {"a BDF channel's 1/32 uV steps, of a wide header range", {0.03125, 0, true, true, -19, 7}, 0, 32},
      {"a grid whose offset is a whole number of steps", {0.5, -1024, true, true, -1000, 1000}, 0, 2},
      {"a grid of values far from zero", {1, 0, true, true, 100000, 160000}, 130000, 1},
      // Any others fill 16 bits, about zero when they lie on both sides of it.
      {"float samples of +-1 uV", {1, 0, false, true, -0.5, 1}, 0, 32767},
      {"float samples of 10 .. 20", {1, 0, false, true, 10, 20}, 15, 32767 / 5.0},
      {"a grid wider than 16 bits", {1, 0, true, true, 65, 4294967040.0}, 2147483552.5, 32767 / 2147483487.5},
      {"a grid that misses zero", {1, 0.5, true, true, -99.5, 99.5}, -0.5, 1},
      {"values off zero", {0, 0, true, true, 0, 100}, 50, 655.34},
      {"only zeros", {0.1, 0, true, true, 0, 0}, 0, 10},
      {"no grid and one value", {0, 0, true, true, 3, 3}, 3, 1},
      {"no value", {0.1, 0, true, false, 0, 0}, 0, 1},
  };
  for (Case const& c : cases) {
    const Scale scale = WAVFileInfoType::ChooseScale(c.values);
    EXPECT_NEAR(scale.middle, c.middle, 1e-6) << c.what;
    EXPECT_NEAR(scale.factor, c.factor, c.factor * 1e-9) << c.what;
  }
}

qextest::SyntheticSpec Source(unsigned int rate, unsigned int seconds) {
  qextest::SyntheticSpec spec;
  spec.rate = rate;
  spec.seconds = seconds;
  spec.sensors = {{"Fz"}, {"Cz"}};
  spec.value = [](int sensor, long long k) { return static_cast<float>(sensor ? -k : k); };
  return spec;
}

TEST(WavWriter, WritesEveryPageWholeAndFixesTheSizes) {
  qextest::SyntheticRecording source(Source(500, 2));
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("w") + "/out.wav";
  WAVFileInfoType target;
  // Pages of 300 samples: none is a whole number of seconds.
  const auto c = roadtest::Convert(source, target, path, roadtest::Pages(1000, 300));
  EXPECT_EQ(c.header, 0);
  EXPECT_EQ(c.append, 0);
  EXPECT_EQ(c.close, 0);
  const std::string bytes = qextest::ReadFile(path);
  ASSERT_EQ(bytes.size(), 4044u);
  uint32_t riff, data, byteRate;
  std::memcpy(&riff, bytes.data() + 4, 4);
  std::memcpy(&byteRate, bytes.data() + 28, 4);
  std::memcpy(&data, bytes.data() + 40, 4);
  EXPECT_EQ(riff, 4036u);
  EXPECT_EQ(data, 4000u);
  EXPECT_EQ(byteRate, 2000u);
  WAVFileInfoType back;
  ASSERT_EQ(Open(back, path), 0);
  ASSERT_EQ(back.GetTIT()->m_nRecLenSmpl, 1000u);
  ASSERT_EQ(Load(back, 0, 1000), 0);
  auto s = Physical(back);
  for (int k : {0, 299, 300, 999}) {
    EXPECT_FLOAT_EQ(s[0]->Signal()[k], k * 0.001f) << k;
    EXPECT_FLOAT_EQ(s[1]->Signal()[k], -k * 0.001f) << k;
  }
  // scipy reads the sizes and values the header states.
  const std::string check =
      "/usr/bin/python3 -c \"import sys; from scipy.io import wavfile; r, d = wavfile.read('" + path +
      "'); sys.exit(0 if (r, d.shape, int(d[999, 0]), int(d[999, 1])) == " +
      "(500, (1000, 2), 999, -999) else 1)\"";
  if (platform::FileExists("/usr/bin/python3")) {
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

TEST(WavWriter, DecimatesToTheFileRateAndRefusesWhatCannotBeWritten) {
  {
    // 1000 Hz in memory written at 500 Hz: a sample a block of two, the
    // first of them by default, from pages of whole blocks as a converter
    // hands them.
    qextest::SyntheticRecording source(Source(1000, 1));
    ASSERT_EQ(source.Open(), 0);
    const std::string path = qextest::MakeTempDir("d") + "/half.wav";
    WAVFileInfoType target;
    const auto c = roadtest::Convert(source, target, path, roadtest::Pages(1000, 334), 500);
    ASSERT_EQ(c.append, 0);
    ASSERT_EQ(c.close, 0);
    WAVFileInfoType back;
    ASSERT_EQ(Open(back, path), 0);
    ASSERT_EQ(back.GetTIT()->m_nRecLenSmpl, 500u);
    ASSERT_EQ(Load(back, 0, 500), 0);
    EXPECT_FLOAT_EQ(Physical(back)[0]->Signal()[333], 0.666f);
  }
  {
    // A memory rate below the file's would step by 0: refused, and the
    // target is not left behind.
    qextest::SyntheticRecording source(Source(250, 1));
    ASSERT_EQ(source.Open(), 0);
    const std::string path = qextest::MakeTempDir("d") + "/never.wav";
    WAVFileInfoType target;
    const auto c = roadtest::Convert(source, target, path, roadtest::Pages(250, 250), 500);
    EXPECT_EQ(c.append, -30);
    EXPECT_EQ(c.close, -10);
    EXPECT_FALSE(platform::FileExists(path));
  }
  {
    qextest::SyntheticRecording source(Source(500, 1));
    ASSERT_EQ(source.Open(), 0);
    WAVFileInfoType target;
    const auto c = roadtest::Convert(source, target, "/nonexistent-folder/x.wav", roadtest::Pages(500, 500));
    EXPECT_EQ(c.header, -10);
  }
}

}  // namespace
