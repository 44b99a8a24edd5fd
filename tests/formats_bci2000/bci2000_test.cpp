// The BCI2000 reader on files written here byte by byte (header text,
// parameters, state vectors), and on small.dat checked against what
// python3-neo reads from it (tests/data/bci2000/make_bci2000.py).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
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
  BCI2KFileInfoType missing;
  EXPECT_EQ(Open(missing, qextest::MakeTempDir("none") + "/none.dat"), -10);
}

}  // namespace
