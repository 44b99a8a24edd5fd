/*
 * Compares a real recording, as the driver opens it, with values another reader reported for the
 * same file. LoadReference parses those values from a text file of one record per line into a
 * Reference. The test then opens the recording, loads it whole as one page and checks rate,
 * length, channel names, single samples, mean and deviation, and finally the events made from the
 * markers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/test_support.h"

namespace {

// What MNE-Python reports for the file, made by make_vhdr_reference.py.
struct Reference {
  unsigned int rate = 0, samples = 0, channels = 0;
  struct Channel {
    std::string name;
    double mean = 0, sd = 0;
    // Selected samples only: the index within the recording, from 0, and the value expected there.
    std::map<unsigned int, double> at;
  };
  std::vector<Channel> channel;
  struct Marker {
    unsigned int sample, length;
    std::string type, description;
  };
  std::vector<Marker> markers;
};

// The first word of a line names its kind and decides how the rest is parsed; lines of other kinds
// are passed over. A file that cannot be opened yields an empty Reference rather than an error, so
// the caller has to check for content.
Reference LoadReference() {
  Reference ref;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/test_vhdr_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "rate") ss >> ref.rate;
    if (kind == "samples") ss >> ref.samples;
    if (kind == "channels") ss >> ref.channels;
    if (kind == "channel") {
      Reference::Channel c;
      ss >> c.name >> c.mean >> c.sd;
      std::string pair;
      // The rest of a channel line is pairs of index and value: "100:2.5" stores 2.5 under sample
      // 100.
      while (ss >> pair) {
        const size_t colon = pair.find(':');
        c.at[static_cast<unsigned int>(std::stoul(pair.substr(0, colon)))] =
            std::stod(pair.substr(colon + 1));
      }
      ref.channel.push_back(c);
    }
    if (kind == "marker") {
      Reference::Marker m;
      ss >> m.sample >> m.length;
      std::string rest;
      std::getline(ss, rest);
      // Drops the blank that the number extraction leaves in front of the type. Blanks further on
      // are kept, since types and descriptions may contain them.
      rest = rest.substr(1);
      const size_t bar = rest.find('|');
      m.type = rest.substr(0, bar);
      m.description = rest.substr(bar + 1);
      ref.markers.push_back(m);
    }
  }
  return ref;
}

TEST(BvaRealFile, MatchesAnIndependentReader) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  ASSERT_FALSE(path.empty());
  const Reference ref = LoadReference();
  // Also catches a reference file that was not found: with no channels the loop below would
  // compare nothing.
  ASSERT_EQ(ref.channel.size(), 32u);

  qextest::BoxRecorder boxes;
  int r = 1;
  auto rec = qextest::OpenBva(path, r);
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(rec->GetSR(), ref.rate);
  TraceInfoType* trace = rec->FileInfo::GetTIT();
  ASSERT_EQ(trace->GetNumSamples(Sample::Real, 0), ref.samples);

  // The page starts at 0 and spans the recording, so index k in a signal is sample k of the file.
  ASSERT_EQ(qextest::LoadPage(*rec, 0, ref.samples), 0);
  for (size_t i = 0; i < ref.channel.size(); ++i) {
    Reference::Channel const& c = ref.channel[i];
    SensorType const* s = trace->TODO_REMOVE_GetSensorByIndex(static_cast<int>(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), c.name);
    std::valarray<float> const& x = s->Signal();
    ASSERT_GE(x.size(), ref.samples);
    // Values in microvolts; the file's resolution is 0.5.
    for (auto const& [k, v] : c.at) EXPECT_NEAR(x[k], v, 1e-3) << c.name << " at " << k;
    // Summed in double, as float sums over thousands of samples would lose digits. The squares are
    // divided by the full number of samples, not by one less.
    double sum = 0, sq = 0;
    for (unsigned int k = 0; k < ref.samples; ++k) sum += x[k];
    const double mean = sum / ref.samples;
    for (unsigned int k = 0; k < ref.samples; ++k) sq += (x[k] - mean) * (x[k] - mean);
    EXPECT_NEAR(mean, c.mean, 1e-3) << c.name;
    EXPECT_NEAR(std::sqrt(sq / ref.samples), c.sd, 1e-3) << c.name;
  }

  // Every marker but the segment start, under its type and its description.
  const std::vector<qextest::EventSeen> events = qextest::EventsOf(*rec);
  size_t expected = 0;
  for (Reference::Marker const& m : ref.markers) {
    if (m.type == "New Segment") continue;
    for (std::string const& name : {m.type, m.description}) {
      ++expected;
      const unsigned int end = m.sample + (m.length > 1 ? m.length - 1 : 0);
      const int cls = m.length > 1 ? Event::Class::State : Event::Class::Spot;
      const qextest::EventSeen want{name, cls, m.sample, end};
      EXPECT_NE(std::find(events.begin(), events.end(), want), events.end()) << name << " at " << m.sample;
    }
  }
  // The lookups above find only missing events; the count finds surplus ones, such as an event
  // made from the segment start.
  EXPECT_EQ(events.size(), expected);
}

}  // namespace
