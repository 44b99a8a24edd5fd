// The BCI2000 reader on files written here byte by byte (header text,
// parameters, state vectors), and on small.dat checked against what
// python3-neo reads from it (tests/data/bci2000/make_bci2000.py).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "support/driver_road.h"
#include "support/test_support.h"
#include "tracecore/recording/openfailure.h"

namespace {

using roadtest::Append;
using roadtest::Load;
using roadtest::Open;
using roadtest::Physical;
using roadtest::WriteTemp;

struct Dat {
  std::string firstLine = "BCI2000V= 1.1 HeaderLen= {len} SourceCh= 2 StatevectorLen= 1 DataFormat= int16";
  std::vector<std::string> states = {"Running 1 0 0 0", "StimulusCode 4 0 0 1"};
  std::vector<std::string> params = {"Source:Signal%20Properties:DataIOFilter int SamplingRate= 100Hz"};
  std::string frames;  // the samples, as stored
  bool extraCrLf = false;
};

// The file, "{len}" in the first line replaced by the header's length.
std::string Make(Dat const& d) {
  std::string body = "[ State Vector Definition ]\r\n";
  for (std::string const& s : d.states) body += s + "\r\n";
  body += "[ Parameter Definition ]\r\n";
  for (std::string const& p : d.params) body += p + "\r\n";
  std::string first = d.firstLine + "\r\n";
  const size_t at = first.find("{len}");
  if (at != std::string::npos) {
    for (size_t width = 1; width < 8; ++width) {
      const std::string n = std::to_string(first.size() - 5 + width + body.size());
      if (n.size() == width) {
        first.replace(at, 5, n);
        break;
      }
    }
  }
  return first + body + (d.extraCrLf ? "\r\n" : "") + d.frames;
}

// Frames of two int16 channels and a one-byte state vector.
std::string Frames(std::vector<std::array<int, 3>> const& rows) {
  std::string f;
  for (auto const& r : rows) {
    Append<int16_t>(f, static_cast<int16_t>(r[0]));
    Append<int16_t>(f, static_cast<int16_t>(r[1]));
    Append<uint8_t>(f, static_cast<uint8_t>(r[2]));
  }
  return f;
}

TEST(Bci2000Reader, FixtureAgreesWithNeo) {
  BCI2KFileInfoType bci;
  ASSERT_EQ(Open(bci, qextest::TestDataDir() + "bci2000/small.dat"), 0);
  std::ifstream ref(qextest::TestDataDir() + "bci2000/neo_reference.txt");
  unsigned int rate = 0, samples = 0;
  ref >> rate >> samples;
  EXPECT_EQ(bci.GetSR(), rate);
  // Every whole frame is a sample: 300, not 299.
  ASSERT_EQ(bci.GetTIT()->m_nRecLenSmpl, samples);
  ASSERT_EQ(Load(bci, 0, samples), 0);
  auto s = Physical(bci);
  // The three channels, then a sensor a state.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[3]->GetName(), "Running");
  EXPECT_EQ(s[4]->GetName(), "StimulusCode");
  std::string line;
  std::getline(ref, line);
  size_t c = 0;
  for (; std::getline(ref, line); ++c) {
    std::istringstream in(line);
    std::string name, values;
    in >> name >> values;
    EXPECT_EQ(s[c]->GetName(), "Ch" + std::to_string(c));
    std::istringstream items(values);
    for (std::string item; std::getline(items, item, ',');) {
      const size_t colon = item.find(':');
      const size_t k = std::stoul(item.substr(0, colon));
      EXPECT_FLOAT_EQ(s[c]->Signal()[k], std::stof(item.substr(colon + 1))) << name << " at " << k;
    }
  }
  EXPECT_EQ(c, 3u);
  // The states as written by make_bci2000.py.
  EXPECT_FLOAT_EQ(s[3]->Signal()[289], 1.0f);
  EXPECT_FLOAT_EQ(s[3]->Signal()[290], 0.0f);
  EXPECT_FLOAT_EQ(s[4]->Signal()[24], 1.0f);
  EXPECT_FLOAT_EQ(s[4]->Signal()[25], 0.0f);
  EXPECT_FLOAT_EQ(s[4]->Signal()[260], 0.0f);  // 260 / 20 = 13 -> code 0
  EXPECT_FLOAT_EQ(s[4]->Signal()[240], 12.0f);
  EXPECT_EQ(bci.GetKnownStateIndex(2), 1);  // StimulusCode
  EXPECT_EQ(bci.GetKnownStateValues(2).size(), 13u);
  EXPECT_EQ(bci.GetKnownStateIndex(0), -1);
}

TEST(Bci2000Reader, CalibrationNamesAndStates) {
  Dat d;
  d.params.push_back("Source:Signal%20Properties:DataIOFilter floatlist SourceChGain= 2 0.5 2");
  d.params.push_back("Source:Signal%20Properties:DataIOFilter floatlist SourceChOffset= 2 0 10");
  d.params.push_back("Source:Signal%20Properties:DataIOFilter list ChannelNames= 2 Fz Cz");
  // Running is bit 0, StimulusCode bits 1..4.
  d.frames = Frames({{-100, -100, 0x01 | (9 << 1)}, {7, 8, 0x00}});
  BCI2KFileInfoType bci;
  ASSERT_EQ(Open(bci, WriteTemp("a.dat", Make(d))), 0);
  EXPECT_EQ(bci.GetSR(), 100u);
  ASSERT_EQ(Load(bci, 0, 2), 0);
  auto s = Physical(bci);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0]->GetName(), "Fz");
  EXPECT_EQ(s[1]->GetName(), "Cz");
  EXPECT_FLOAT_EQ(s[0]->Signal()[0], -50.0f);   // -100 x 0.5
  EXPECT_FLOAT_EQ(s[1]->Signal()[0], -220.0f);  // (-100 - 10) x 2
  EXPECT_FLOAT_EQ(s[2]->Signal()[0], 1.0f);
  EXPECT_FLOAT_EQ(s[3]->Signal()[0], 9.0f);
  EXPECT_FLOAT_EQ(s[3]->Signal()[1], 0.0f);

  // A gain list of another length than the channels' is ignored.
  Dat wrong;
  wrong.params.push_back("Source floatlist SourceChGain= 3 0.5 2 4");
  wrong.frames = Frames({{-100, 6, 0}});
  BCI2KFileInfoType plain;
  ASSERT_EQ(Open(plain, WriteTemp("b.dat", Make(wrong))), 0);
  ASSERT_EQ(Load(plain, 0, 1), 0);
  EXPECT_FLOAT_EQ(Physical(plain)[0]->Signal()[0], -100.0f);
  EXPECT_EQ(Physical(plain)[0]->GetName(), "Ch0");
}

// Source modules keep the rate, gains and names in their own sections: each
// is taken by its name wherever it stands, the usual section's first when a
// name stands twice.
TEST(Bci2000Reader, ParametersOfTheSourceModulesOwnSection) {
  struct Case {
    char const* what;
    std::vector<std::string> params;
    unsigned int rate;
    float first;  // the first sample of channel 0 (-100 stored)
    char const* name;
  } const cases[] = {
      {"signal generator",
       {"Source:Signal%20Properties:SignalGeneratorADC int SamplingRate= 256 256Hz 1 % // sample rate",
        "Source:Signal%20Properties:SignalGeneratorADC floatlist SourceChGain= 2 0.5 1 0.003 % %"},
       256,
       -50.0f,
       "Ch0"},
      {"random numbers, gains under Filtering",
       {"Source:RandomNumberADC int SamplingRate= 128 128 1 4000 // the sample rate",
        "Filtering:DataIOFilter floatlist SourceChOffset= 2 10 0 0 -500 500",
        "Filtering:DataIOFilter floatlist SourceChGain= 2 2 1 1 -500 500",
        "Source:RandomNumberADC list ChannelNames= 2 C3 C4 // names"},
       128,
       -220.0f,
       "C3"},
      {"the usual sections win, in either order",
       {"Source:Signal%20Properties:DataIOFilter int SamplingRate= 100Hz",
        "Source:gUSBampADC int SamplingRate= 512", "Source:gUSBampADC floatlist SourceChGain= 2 4 4",
        "Source floatlist SourceChGain= 2 0.5 1", "Source:gUSBampADC list ChannelNames= 2 A B"},
       100,
       -50.0f,
       "A"},
      {"a list of the wrong length anywhere is left out",
       {"Source:X int SamplingRate= 200", "Source:X floatlist SourceChGain= 3 2 2 2"},
       200,
       -100.0f,
       "Ch0"},
  };
  for (Case const& c : cases) {
    Dat d;
    d.params = c.params;
    d.frames = Frames({{-100, 0, 0}});
    BCI2KFileInfoType bci;
    ASSERT_EQ(Open(bci, WriteTemp("own.dat", Make(d))), 0) << c.what;
    EXPECT_EQ(bci.GetSR(), c.rate) << c.what;
    ASSERT_EQ(Load(bci, 0, 1), 0) << c.what;
    EXPECT_FLOAT_EQ(Physical(bci)[0]->Signal()[0], c.first) << c.what;
    EXPECT_EQ(Physical(bci)[0]->GetName(), c.name) << c.what;
  }
}

// BCI2000's own files: a P3 speller run of its signal generator (int16,
// rate and gains in the source module's sections) and a run of its
// random-number source (float32, gains under Filtering). Sample values are
// those of the frames ((raw - offset) x gain, read with Python's struct);
// the state counts are the changes of each state's bits over the frames.
TEST(Bci2000Reader, RealFilesOfBci2000) {
  struct Case {
    char const* file;
    unsigned int channels, samples;
    std::vector<std::pair<unsigned int, std::array<double, 3>>> values;  // sample, first three channels
  } const cases[] = {
      {"bci2000/P3SpellerS001R01.dat",
       4,
       5504,
       {{0, {-262 * 0.033, 58 * 0.033, -217 * 0.033}}, {1000, {97 * 0.033, -139 * 0.033, -40 * 0.033}}}},
      {"bci2000/TestData.dat",
       16,
       46080,
       {{0, {-1661.2750244140625 * 0.003, 2637.073974609375 * 0.003, 880.489501953125 * 0.003}},
        {1000, {-493.94207763671875 * 0.003, -2146.702392578125 * 0.003, -1789.6358642578125 * 0.003}}}},
  };
  for (Case const& c : cases) {
    const std::string path = qextest::RealRecordingPath(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    BCI2KFileInfoType bci;
    ASSERT_EQ(Open(bci, path), 0) << c.file << ": " << tracecore::OpenFailure(&bci);
    EXPECT_EQ(bci.GetSR(), 256u) << c.file;
    ASSERT_EQ(bci.GetTIT()->m_nRecLenSmpl, c.samples) << c.file;
    ASSERT_EQ(Load(bci, 0, c.samples), 0) << c.file;
    const auto sensors = Physical(bci);
    ASSERT_GT(sensors.size(), c.channels) << c.file;
    EXPECT_EQ(sensors[c.channels - 1]->GetName(), "Ch" + std::to_string(c.channels - 1)) << c.file;
    for (auto const& [at, v] : c.values)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(sensors[k]->Signal()[at], v[k], 1e-4) << c.file << " " << at;
  }

  // The speller's stimuli as events: 120 flashes, each of the 12 rows and
  // columns 10 times, 20 of them targets, 5 letters selected.
  BCI2KFileInfoType speller;
  const std::string path = qextest::RealRecordingPath("bci2000/P3SpellerS001R01.dat");
  ASSERT_EQ(Open(speller, path), 0);
  // Every state is a channel, its first too: a 32-bit counter whose initial
  // value (4294967295) needs all 32 bits.
  bool counter = false;
  for (SensorType const* s : Physical(speller)) counter = counter || s->GetName() == "TestLoggerCounter";
  EXPECT_TRUE(counter);
  std::map<std::string, int> counts;
  for (std::string const& e : roadtest::Events(speller)) ++counts[e.substr(0, e.find('@'))];
  for (int code = 1; code <= 12; ++code) {
    char name[32];
    std::snprintf(name, sizeof name, "StimulusCode_%02d", code);
    EXPECT_EQ(counts[name], 10) << name;
  }
  EXPECT_EQ(counts["StimulusType_01"], 20);
  int selected = 0;
  for (auto const& [name, n] : counts)
    if (name.rfind("SelectedTarget_", 0) == 0 && name != "SelectedTarget_00") selected += n;
  EXPECT_EQ(selected, 5);

  // The random-number run's states are channels of their own.
  BCI2KFileInfoType test;
  ASSERT_EQ(Open(test, qextest::RealRecordingPath("bci2000/TestData.dat")), 0);
  ASSERT_EQ(Load(test, 0, 46080), 0);
  int changes = 0;
  for (SensorType const* s : Physical(test))
    if (s->GetName() == "TargetCode")
      for (size_t k = 1; k < 46080; ++k) changes += s->Signal()[k] != s->Signal()[k - 1];
  EXPECT_EQ(changes, 54);
  // Its cues, feedback periods and results are state events, one a run, the
  // last (a rest up to the last sample) too: 13 cues of target 1 and 14 of
  // target 2.
  std::map<std::string, int> runs;
  for (std::string const& e : roadtest::Events(test)) ++runs[e.substr(0, e.find('@'))];
  EXPECT_EQ(runs, (std::map<std::string, int>{{"Feedback_00", 28},
                                              {"Feedback_01", 27},
                                              {"ResultCode_00", 28},
                                              {"ResultCode_01", 13},
                                              {"ResultCode_02", 14},
                                              {"TargetCode_00", 28},
                                              {"TargetCode_01", 13},
                                              {"TargetCode_02", 14}}));
}

TEST(Bci2000Reader, StateBitsAcrossBytes) {
  // Length 3 at byte 1 bit 6: bits 14, 15 and 16 of a 3-byte vector.
  Dat d;
  d.firstLine = "BCI2000V= 1.1 HeaderLen= {len} SourceCh= 1 StatevectorLen= 3 DataFormat= float32";
  d.states = {"Wide 3 0 1 6"};
  for (uint32_t vector : {0x00C000u, 0x010000u, 0x014000u}) {
    Append<float>(d.frames, 1.25f);
    d.frames.append({static_cast<char>(vector & 0xFF), static_cast<char>((vector >> 8) & 0xFF),
                     static_cast<char>(vector >> 16)});
  }
  BCI2KFileInfoType bci;
  ASSERT_EQ(Open(bci, WriteTemp("s.dat", Make(d))), 0);
  ASSERT_EQ(Load(bci, 0, 3), 0);
  auto s = Physical(bci);
  EXPECT_FLOAT_EQ(s[0]->Signal()[0], 1.25f);
  EXPECT_FLOAT_EQ(s[1]->Signal()[0], 3.0f);
  EXPECT_FLOAT_EQ(s[1]->Signal()[1], 4.0f);
  EXPECT_FLOAT_EQ(s[1]->Signal()[2], 5.0f);
}

TEST(Bci2000Reader, VersionsFormatsAndExtraBytes) {
  {
    // The first format version: no version and no data format (int16).
    Dat d;
    d.firstLine = "HeaderLen= {len} SourceCh= 2 StatevectorLen= 1";
    d.frames = Frames({{-3, 4, 0}});
    BCI2KFileInfoType bci;
    ASSERT_EQ(Open(bci, WriteTemp("v1.dat", Make(d))), 0);
    EXPECT_EQ(bci.GetDataFormat(), BCI2KFileInfoType::kInt16);
    EXPECT_DOUBLE_EQ(bci.GetFormatVersion(), 1.0);
    ASSERT_EQ(Load(bci, 0, 1), 0);
    EXPECT_FLOAT_EQ(Physical(bci)[0]->Signal()[0], -3.0f);
  }
  {
    Dat d;
    d.firstLine = "BCI2000V= 1.1 HeaderLen= {len} SourceCh= 1 StatevectorLen= 1 DataFormat= float64";
    d.states.clear();
    Append<double>(d.frames, -2.5);
    d.frames.push_back('\0');
    Append<double>(d.frames, 1e6);
    d.frames.push_back('\0');
    d.extraCrLf = true;  // two bytes after the header: read past, both frames kept
    BCI2KFileInfoType bci;
    ASSERT_EQ(Open(bci, WriteTemp("f.dat", Make(d))), 0);
    ASSERT_EQ(bci.GetTIT()->m_nRecLenSmpl, 2u);
    ASSERT_EQ(Load(bci, 0, 2), 0);
    EXPECT_FLOAT_EQ(Physical(bci)[0]->Signal()[1], 1e6f);
  }
  {
    Dat d;
    d.firstLine = "BCI2000V= 1.1 HeaderLen= {len} SourceCh= 1 StatevectorLen= 0 DataFormat= int32";
    d.states.clear();
    Append<int32_t>(d.frames, -70000);
    BCI2KFileInfoType bci;
    ASSERT_EQ(Open(bci, WriteTemp("i.dat", Make(d))), 0);
    ASSERT_EQ(Load(bci, 0, 1), 0);
    EXPECT_FLOAT_EQ(Physical(bci)[0]->Signal()[0], -70000.0f);
  }
}

TEST(Bci2000Reader, NamesListFromTheInputForm) {
  Dat d;
  d.frames = Frames({{1, 2, 0}});
  BCI2KFileInfoType named;
  named.SetSensorsListNames({"O1", "O2"});
  ASSERT_EQ(Open(named, WriteTemp("n.dat", Make(d))), 0);
  EXPECT_EQ(Physical(named)[1]->GetName(), "O2");
  BCI2KFileInfoType mismatched;  // a warning, then the "Ch" names
  mismatched.SetSensorsListNames({"O1"});
  ASSERT_EQ(Open(mismatched, WriteTemp("m.dat", Make(d))), 0);
  EXPECT_EQ(Physical(mismatched)[1]->GetName(), "Ch1");
}

TEST(Bci2000Reader, RefusedFiles) {
  Dat good;
  good.frames = Frames({{1, 2, 0}});
  const std::string file = Make(good);
  struct Case {
    char const* what;
    std::string bytes;
    int code;
  };
  auto with = [](auto change) {
    Dat d;
    d.frames = Frames({{1, 2, 0}});
    change(d);
    return Make(d);
  };
  const Case cases[] = {
      {"first line without a line feed", "BCI2000V= 1.1 HeaderLen= 10", -70},
      {"no frame", with([](Dat& d) { d.firstLine = "BCI2000V= 1.1 HeaderLen= {len}"; }), -70},
      {"negative channels",
       with([](Dat& d) { d.firstLine = "HeaderLen= {len} SourceCh= -2 StatevectorLen= 1"; }), -70},
      {"shorter than the header", file.substr(0, file.find("[ Param")), -60},
      {"state past the vector", with([](Dat& d) { d.states = {"Big 4 0 0 6"}; }), -80},
      // Read at 1 Hz every time would be wrong.
      {"no sampling rate", with([](Dat& d) { d.params.clear(); }), -100},
      {"state beyond 32 bits", with([](Dat& d) {
         d.firstLine = "HeaderLen= {len} SourceCh= 2 StatevectorLen= 8";
         d.states = {"Big 33 0 0 0"};
       }),
       -80},
  };
  for (Case const& c : cases) {
    BCI2KFileInfoType bci;
    EXPECT_EQ(Open(bci, WriteTemp("r.dat", c.bytes)), c.code) << c.what;
    // Every refusal says why in words.
    EXPECT_FALSE(tracecore::OpenFailure(&bci).empty()) << c.what;
  }
  // A whole header without a sample is not called shorter than itself.
  BCI2KFileInfoType headerOnly;
  EXPECT_EQ(Open(headerOnly, WriteTemp("h.dat", with([](Dat& d) { d.frames.clear(); }))), -60);
  const std::string why = tracecore::OpenFailure(&headerOnly);
  EXPECT_NE(why.find("header only"), std::string::npos) << why;
  EXPECT_EQ(why.find("shorter"), std::string::npos) << why;
  BCI2KFileInfoType cut;
  EXPECT_EQ(Open(cut, WriteTemp("c.dat", file.substr(0, file.find("[ Param")))), -60);
  EXPECT_NE(tracecore::OpenFailure(&cut).find("shorter than the header"), std::string::npos);
  BCI2KFileInfoType missing;
  EXPECT_EQ(Open(missing, qextest::MakeTempDir("none") + "/none.dat"), -10);
}

}  // namespace

TEST(Bci2000StorageTime, ReadsBothFormsAndRefusesTheRest) {
  struct Case {
    char const* text;
    bool dated;
    qexdrv::bci2k::StorageDate date;
  } const cases[] = {
      {"2012-07-03T16:13:21", true, {2012, 7, 3, 16, 13, 21}},
      {"Wed%20Apr%2012%2013:17:29%202006", true, {2006, 4, 12, 13, 17, 29}},
      {"%", false, {}},
      {"2012-02-30T10:00:00", false, {}},
      {"Wed%20Foo%2012%2013:17:29%202006", false, {}},
      {"2012-07-03", false, {}},
  };
  for (Case const& c : cases) {
    qexdrv::bci2k::StorageDate d;
    ASSERT_EQ(qexdrv::bci2k::ParseStorageTime(c.text, d), c.dated) << c.text;
    if (!c.dated) continue;
    EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
              std::tie(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute, c.date.second))
        << c.text;
  }
}
