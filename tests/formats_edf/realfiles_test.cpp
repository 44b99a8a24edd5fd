// Recordings written by other programs (tests/data/peer, ../shared/data),
// opened through the plug-in manager and compared with what MNE-Python reports for them
// (edf_reference.txt, made by make_edf_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "driverhub/driverhub.h"
#include "edf_fixture.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "support/driver_recording.h"

namespace {

// What the reference text says of one recording. Channels keep the order of their lines, since the
// test pairs them with the sensors by index; each holds only some of its samples, keyed by sample
// number. Onsets and durations are in seconds.
struct Reference {
  unsigned int rate = 0, samples = 0, channels = 0;
  struct Channel {
    std::string name, unit;
    std::map<unsigned int, double> at;
  };
  std::vector<Channel> channel;
  struct Annotation {
    double onset, duration;
    std::string text;
  };
  std::vector<Annotation> annotations;
};

// Built on std::getline, so an empty field between two separators is kept, but one after the last
// separator is not: "AN\t1\t0\t" gives three fields, and an empty line gives none.
std::vector<std::string> Split(std::string const& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  return out;
}

// Reads the reference line by line: a FILE line starts an entry, and the CH and AN lines after it
// fill that entry. Those before the first FILE line are skipped.
std::map<std::string, Reference> LoadReferences() {
  std::map<std::string, Reference> refs;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/edf_reference.txt");
  Reference* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    auto f = Split(line, '\t');
    if (f[0] == "FILE") {
      // The pointer stays good while later files are added, because std::map does not move its
      // elements.
      current = &refs[f[1]];
      current->rate = static_cast<unsigned>(platform::ToInt(f[2]));
      current->samples = static_cast<unsigned>(platform::ToInt(f[3]));
      current->channels = static_cast<unsigned>(platform::ToInt(f[4]));
    } else if (f[0] == "CH" && current) {
      Reference::Channel c{f[1], f[2], {}};
      // Each item is a sample number and its value joined by a colon; the value is what follows
      // the colon.
      for (std::string const& pair : Split(f[3], ','))
        c.at[static_cast<unsigned>(platform::ToInt(pair))] =
            platform::ToDouble(pair.substr(pair.find(':') + 1));
      current->channel.push_back(c);
    } else if (f[0] == "AN" && current) {
      // An annotation with empty text has only three fields, see Split.
      current->annotations.push_back(
          {platform::ToDouble(f[1]), platform::ToDouble(f[2]), f.size() > 3 ? f[3] : ""});
    }
  }
  return refs;
}

// MNE gives voltages in volts.
double ToSI(std::string const& unit) {
  // The micro sign is matched as its two UTF-8 bytes. A unit not listed here, the empty one
  // included, gets a factor of 1.
  if (unit == "uV" || unit == "\xC2\xB5V") return 1e-6;
  if (unit == "mV") return 1e-3;
  return 1.0;
}

// One case of the suite. The path both locates the recording and is the key of its FILE line in
// the reference, so the two spellings must agree exactly.
struct RealFile {
  char const* path;
  char const* driver;
  // Events of the BioSemi Status signal's triggers, which the reference does
  // not list among its annotations.
  size_t triggers = 0;
};

class RealRecording : public testing::TestWithParam<RealFile> {};

TEST_P(RealRecording, MatchesAnIndependentReader) {
  const std::string path = qextest::RealRecordingPath(GetParam().path);
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  auto refs = LoadReferences();
  // Checked before the lookup below, as operator[] would add an empty entry for an unknown path
  // and the test would compare against zeros.
  ASSERT_TRUE(refs.count(GetParam().path));
  Reference const& ref = refs[GetParam().path];

  qextest::DriverRecording opened(GetParam().driver, path);
  FileInfo* rec = opened.get();
  ASSERT_NE(rec, nullptr) << "driver " << GetParam().driver << " not in " << platform::ProgramFolder();
  ASSERT_EQ(opened.Opened(), 0);
  EXPECT_EQ(rec->GetSR(), ref.rate);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, ref.samples);
  auto sensors = edftest::Physical(*rec);
  ASSERT_EQ(sensors.size(), ref.channels);

  // The whole recording is loaded at once, so the reference's sample numbers index Signal()
  // directly.
  ASSERT_EQ(edftest::Load(*rec, 0, ref.samples), 0);
  for (size_t i = 0; i < sensors.size(); ++i) {
    Reference::Channel const& c = ref.channel[i];
    EXPECT_EQ(sensors[i]->GetName(), c.name);
    // Only channels the reference gives in volts are scaled, by the unit the driver reports: 25 in
    // uV becomes 25e-6. Other channels are compared as they are.
    const double scale = c.unit == "V" ? ToSI(sensors[i]->GetMU()) : 1.0;
    // To the file's resolution: half a digital step, and float rounding.
    const double tolerance = std::fabs(sensors[i]->GetGain()) * scale * 0.51 + std::fabs(scale) * 1e-6 * 1e-3;
    for (auto const& [at, value] : c.at) {
      double ours = sensors[i]->Signal()[at] * scale;
      // MNE keeps the 16 trigger bits of the BioSemi status word; the driver
      // reads the whole word as an ordinary signal.
      if (c.name == "Status") ours = static_cast<double>(static_cast<long long>(ours) & 0xFFFF);
      // The last term grows with the value: 250000 allows another 0.25 beyond the tolerance of the
      // file's resolution.
      ASSERT_NEAR(ours, value, tolerance + std::fabs(value) * 1e-6) << c.name << " sample " << at;
    }
  }

  EventsManager* events = rec->GetEvMgr();
  // The search below only proves that each annotation has an event; this exact count is what
  // catches surplus ones.
  ASSERT_EQ(events->GetNumEvents(), ref.annotations.size() + GetParam().triggers);
  XTime const* origin = rec->GetTIT()->GetStartRecTime();
  const unsigned int rate = events->GetEventsSR();
  for (Reference::Annotation const& a : ref.annotations) {
    // The small addition keeps a product just under a whole number from losing a sample: 0.29 s at
    // 100 Hz computes as 28.999999999999996 and must give 28 + 1 = 29.
    const long long begin = static_cast<long long>(std::floor(a.onset * rate + 1e-6));
    bool found = false;
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
      XSingleEvent const* e = *it;
      if (a.text != e->GetName() || e->GetBeginTime()->GetSamplesFrom(origin, rate) != begin) continue;
      // The end is floored from the summed time, not from the duration alone. At 100 Hz, onset
      // 0.016 and duration 0.016 give begin 1 and end 3, where flooring each part would give 2.
      const long long end = static_cast<long long>(std::floor((a.onset + a.duration) * rate + 1e-6));
      // A candidate with the right name and begin but another end or class does not stop the
      // search, so events sharing a name and begin are told apart.
      found = e->GetEndTime()->GetSamplesFrom(origin, rate) == end &&
              e->GetClass() == (a.duration > 0 ? Event::Class::State : Event::Class::Spot);
      if (found) break;
    }
    EXPECT_TRUE(found) << a.text << " at " << a.onset;
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, RealRecording,
                         testing::Values(RealFile{"edf/test.edf", "EuroDataImport.QXD"},
                                         RealFile{"edf/test_generator.edf", "EuroAnnotImport.QXD"},
                                         RealFile{"bdf/test.bdf", "BiosemiImport.QXD", 1}),
                         [](testing::TestParamInfo<RealFile> const& info) {
                           // Named by position, File0 onwards, because the slashes and dots of the
                           // paths are not allowed in test names. Reordering the values renames
                           // the tests.
                           return "File" + std::to_string(info.index);
                         });

TEST(RealRecording, BdfOfSeveralRatesOpensAtTheFastestRate) {
  // Data signals of 1000, 800, 500, 975 and 999 samples a one-second record
  // and a BDF Annotations signal.
  const std::string path = qextest::RealRecordingPath("bdf/test_generator.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::DriverRecording opened("BiosemiImport.QXD", path);
  FileInfo* rec = opened.get();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  EXPECT_EQ(rec->GetSR(), 1000u);
  // Counted at the fastest rate: 30 records of one second at 1000 samples each.
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 30000u);
  std::vector<unsigned int> rates;
  for (SensorType const* s : edftest::Physical(*rec)) rates.push_back(s->GetAcqSR());
  // Each sensor still reports its own rate, in file order. Exactly five entries also means that
  // the annotations signal is not among the physical sensors.
  EXPECT_EQ(rates, (std::vector<unsigned int>{1000, 800, 500, 975, 999}));
}

// The BioSemi test recording's Status signal rests at 0 and holds code 128
// from sample 589 for 21 samples (its low 16 bits, read from the file's
// bytes): one state event "128" over them.
TEST(RealRecording, BiosemiStatusTriggerIsAnEvent) {
  const std::string path = qextest::RealRecordingPath("bdf/test.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::DriverRecording opened("BiosemiImport.QXD", path);
  FileInfo* rec = opened.get();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  // The end is exclusive: 589 + 21 = 610. Comparing the whole list also rules out an event for the
  // resting code 0.
  EXPECT_EQ(edftest::Spans(*rec), (std::vector<edftest::EventSpan>{{"128", 589, 610}}));
  EXPECT_EQ(rec->GetEvMgr()->GetEventType("128", Event::Class::State, 0) != nullptr, true);
  // The signal stays available as a sensor even though its codes have become events.
  EXPECT_NE(rec->GetTIT()->GetSensorByName("Status"), nullptr);
}

}  // namespace
