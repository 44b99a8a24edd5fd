#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <type_traits>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"

namespace {

using qextest::BoxRecorder;
using qextest::EventSeen;
using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

// Converts the source into a BrainVision recording the way the converters do:
// the writer borrows the source's trace and events, one append a loaded page.
// A synthetic source gets the writer's recording time (no date); any other
// keeps its own.
template <class Source>
int Convert(Source& source, std::string const& path, unsigned int page) {
  BVAFileInfoType w;
  w.SetMainFileName(path);
  w.CreateObjects();
  w.SetSR(source.GetSR(), false);
  w.SetEvMgr(source.FileInfo::GetEvMgr());
  w.SetTIT(source.FileInfo::GetTIT());
  if constexpr (std::is_same_v<Source, SyntheticRecording>) w.CreateRecordingTime();
  std::list<SensorType const*> sensors;
  source.FileInfo::GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  int r = w.FileSave(path.c_str(), sensors, nullptr);
  TraceInfoType* t = source.FileInfo::GetTIT();
  const unsigned int n = t->GetNumSamples(Sample::Real, 0);
  for (unsigned int p = 0; r == 0 && p < n; p += page) {
    t->m_nViewStartSmpl = static_cast<int>(p);
    t->m_nViewLenSmpl = std::min(page, n - p);
    source.LoadData();
    r = w.AppendData(&source, sensors, Signal::Decimation::First);
  }
  const int save = r;
  w.SetTIT(nullptr);
  w.SetEvMgr(nullptr);
  const int close = w.FileClose();
  return save != 0 ? save : close;
}

SyntheticSpec Spec(unsigned int rate, unsigned int seconds) {
  SyntheticSpec s;
  s.rate = rate;
  s.seconds = seconds;
  // EEG sensors without a unit (in µV), one named with a comma.
  s.sensors = {{"Fp1"}, {"C,3", 0x20001}, {"Oz"}};
  s.value = [](int sensor, long long k) { return static_cast<float>(sensor * 1000 + k) * 0.25f - 3.0f; };
  return s;
}

TEST(BvaWriter, RecordingReadsBackTheSame) {
  BoxRecorder boxes;
  SyntheticSpec spec = Spec(256, 3);
  spec.events = {{"S1", Event::Class::Spot, 100, 0},
                 {"Resp", Event::Class::State, 200, 9},
                 {"a,b", Event::Class::Spot, 0, 0},
                 {"One", Event::Class::State, 300, 0}};
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string dir = qextest::MakeTempDir("w");
  const std::string path = dir + "/out.vhdr";
  // Pages of 0.7 s leave a tail shorter than a second in every page.
  ASSERT_EQ(Convert(source, path, 179), 0);

  const std::string header = qextest::ReadFile(path);
  EXPECT_NE(header.find("DataFile=out.eeg\r\nMarkerFile=out.vmrk\r\n"), std::string::npos);
  EXPECT_NE(header.find("SamplingInterval=3906.25\r\n"), std::string::npos);
  EXPECT_NE(header.find("Codepage=UTF-8\r\n"), std::string::npos);
  EXPECT_NE(header.find("Ch2=C\\13,,1.0,\xC2\xB5V\r\n"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(dir + "/out.eeg"), 3u * 256 * 3 * 4);
  const std::string markers = qextest::ReadFile(dir + "/out.vmrk");
  EXPECT_NE(markers.find("Mk1=New Segment,,1,1,0,00000000000000000000\r\n"), std::string::npos);
  // Positions count from 1 in the file.
  EXPECT_NE(markers.find("=S1,S1,101,1,0\r\n"), std::string::npos) << markers;
  // A state event of 9 samples has size 9.
  EXPECT_NE(markers.find("=Resp,Resp,201,9,0\r\n"), std::string::npos) << markers;
  EXPECT_NE(markers.find("=a\\1b,a\\1b,1,1,0\r\n"), std::string::npos);

  int r = 1;
  auto back = qextest::OpenBva(path, r);
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(back->GetSR(), 256u);
  ASSERT_EQ(back->GetSensInfo().size(), 3u);
  EXPECT_EQ(back->GetSensInfo()[1].m_sLabel, "C,3");
  auto const& memory = back->GetSampleMemory();
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(memory[c].size(), 768u);
    for (long long k = 0; k < 768; ++k) ASSERT_EQ(memory[c][k], source.Value(c, k)) << c << " " << k;
  }
  const std::vector<EventSeen> events = qextest::EventsOf(*back);
  const std::vector<EventSeen> expected = {{"S1", Event::Class::Spot, 100, 100},
                                           {"Resp", Event::Class::State, 200, 209},
                                           {"a,b", Event::Class::Spot, 0, 0},
                                           {"One", Event::Class::Spot, 300, 300}};
  EXPECT_EQ(events.size(), expected.size());
  for (EventSeen const& e : expected)
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e.name;
}

TEST(BvaWriter, RatesSurviveTheInterval) {
  BoxRecorder boxes;
  for (unsigned int rate : {4096u, 1000u, 3u, 1u, 2048u, 5000u}) {
    SyntheticRecording source(Spec(rate, 1));
    ASSERT_EQ(source.Open(), 0);
    const std::string path = qextest::MakeTempDir("rate") + "/r.vhdr";
    ASSERT_EQ(Convert(source, path, rate), 0);
    int r = 1;
    auto back = qextest::OpenBva(path, r);
    ASSERT_EQ(r, 0) << rate;
    EXPECT_EQ(back->GetSR(), rate);
  }
}

TEST(BvaWriter, UnwritableTargetIsReported) {
  BoxRecorder boxes;
  SyntheticRecording source(Spec(100, 1));
  ASSERT_EQ(source.Open(), 0);
  EXPECT_EQ(Convert(source, qextest::MakeTempDir("nw") + "/no/such/folder/x.vhdr", 100), -10);
  BVAFileInfoType idle;
  std::list<SensorType const*> none;
  EXPECT_EQ(idle.AppendData(&source, none, Signal::Decimation::First), -10);
}

TEST(BvaWriter, FailedConversionLeavesTheOldFilesWhole) {
  BoxRecorder boxes;
  const std::string dir = qextest::MakeTempDir("keep");
  qextest::WriteFile(dir + "/x.eeg", "old samples");
  SyntheticRecording source(Spec(100, 1));
  ASSERT_EQ(source.Open(), 0);
  // The header cannot replace a folder: nothing is written over the samples.
  std::filesystem::create_directories(dir + "/x.vhdr");
  EXPECT_EQ(Convert(source, dir + "/x.vhdr", 100), -10);
  EXPECT_EQ(qextest::ReadFile(dir + "/x.eeg"), "old samples");
}

}  // namespace

namespace {

// The written files as an independent reader sees them (MNE; skipped without
// it, failing in CI).
TEST(BvaWriter, IndependentReaderReadsTheSame) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  BoxRecorder boxes;
  SyntheticSpec spec = Spec(250, 2);
  spec.events = {{"S1", Event::Class::Spot, 100, 0}, {"Resp", Event::Class::State, 200, 9}};
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string dir = qextest::MakeTempDir("mne");
  ASSERT_EQ(Convert(source, dir + "/m.vhdr", 250), 0);
  const std::string command = "/usr/bin/python3 '" + std::string(QEX_TEST_SOURCE_DIR) +
                              "/mne_readback.py' '" + dir + "/m.vhdr' > '" + dir + "/mne.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream in(qextest::ReadFile(dir + "/mne.txt"));
  std::string line;
  int channel = 0;
  std::vector<std::string> markers;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "rate") {
      EXPECT_EQ(line, "rate 250");
    }
    if (kind == "samples") {
      EXPECT_EQ(line, "samples 500");
    }
    if (kind == "names") {
      EXPECT_EQ(line, "names Fp1|C,3|Oz");
    }
    if (kind == "values") {
      // Volts: the sensors carry no unit and are written as microvolts.
      double v = 0;
      for (long long k = 0; ss >> v; ++k)
        ASSERT_NEAR(v * 1e6, source.Value(channel, k), 1e-3) << channel << " " << k;
      ++channel;
    }
    if (kind == "marker") markers.push_back(line.substr(7));
  }
  EXPECT_EQ(channel, 3);
  EXPECT_NE(std::find(markers.begin(), markers.end(), "100 1 S1/S1"), markers.end());
  // A state event of 9 samples lasts 9 samples there too.
  EXPECT_NE(std::find(markers.begin(), markers.end(), "200 9 Resp/Resp"), markers.end());
}

}  // namespace

namespace {

// What MNE's reader prints for a written recording, by line kind.
std::map<std::string, std::vector<std::string>> ReadBack(std::string const& header) {
  const std::string out = header + ".mne.txt";
  const std::string command = "/usr/bin/python3 '" + std::string(QEX_TEST_SOURCE_DIR) +
                              "/mne_readback.py' '" + header + "' > '" + out + "'";
  std::map<std::string, std::vector<std::string>> lines;
  if (std::system(command.c_str()) != 0) return lines;
  std::istringstream in(qextest::ReadFile(out));
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    lines[line.substr(0, blank)].push_back(blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  return lines;
}

// A BrainVision source of voltages in nV, mV and V, of µS and other units, with
// a dated start and markers, written again: the copy keeps each channel's unit,
// values, the date with its four-digit year and the markers, for this reader
// and for MNE.
TEST(BvaWriter, BrainVisionSourceKeepsUnitsDateAndMarkers) {
  BoxRecorder boxes;
  int r = 1;
  auto source = qextest::OpenBva(qextest::WriteUnitRecording("Mk2=Stimulus,S1,3,1,0\r\n"), r);
  ASSERT_EQ(r, 0);
  const std::string path = qextest::MakeTempDir("bvcopy") + "/copy.vhdr";
  ASSERT_EQ(Convert(*source, path, 1), 0);
  EXPECT_NE(qextest::ReadFile(path).find("Ch4=S,,1.0,\xC2\xB5S\r\n"), std::string::npos);
  const std::string markers = qextest::ReadFile(path.substr(0, path.size() - 4) + "vmrk");
  EXPECT_NE(markers.find("Mk1=New Segment,,1,1,0,20131113161403794000\r\n"), std::string::npos) << markers;

  auto back = qextest::OpenBva(path, r);
  ASSERT_EQ(r, 0);
  auto const& cases = qextest::UnitCases();
  ASSERT_EQ(back->GetSampleMemory().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(back->GetSensInfo()[i].m_pSensor->GetMU(), cases[i].unit) << cases[i].entry;
    EXPECT_FLOAT_EQ(back->GetSampleMemory()[i][1], static_cast<float>(cases[i].value)) << cases[i].entry;
  }
  EXPECT_EQ(back->FileInfo::GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTimeMs),
            "13/11/2013, 16:14:03.794");
  const std::vector<EventSeen> events = qextest::EventsOf(*back);
  EXPECT_NE(std::find(events.begin(), events.end(), EventSeen{"S1", Event::Class::Spot, 2, 2}), events.end());

  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  auto mne = ReadBack(path);
  ASSERT_EQ(mne["values"].size(), cases.size());
  EXPECT_EQ(mne["date"], std::vector<std::string>{"2013-11-13 16:14:03.794000"});
  ASSERT_EQ(mne["units"].size(), 1u);
  std::istringstream units(mne["units"][0]);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string unit;
    std::getline(units, unit, '|');
    // MNE lists units other than voltages, µS and C as n/a.
    const bool known = cases[i].unit == "C" || cases[i].unit.find("\xC2\xB5") == 0;
    EXPECT_EQ(unit, known ? cases[i].unit : "n/a") << cases[i].entry;
    // MNE gives voltages in volts and µS in siemens; other units as stored.
    const bool micro = cases[i].unit.rfind("\xC2\xB5", 0) == 0;
    std::istringstream values(mne["values"][i]);
    double v = 0;
    values >> v;
    EXPECT_NEAR(v * (micro ? 1e6 : 1.0), cases[i].value, 1e-6 * cases[i].value) << cases[i].entry;
  }
  // The marker's two events are written back as the one marker they came from.
  auto const& seen = mne["marker"];
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](std::string const& m) { return m.find("New Segment") == std::string::npos; }),
            1);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "2 1 Stimulus/S1"), seen.end());
}

}  // namespace
