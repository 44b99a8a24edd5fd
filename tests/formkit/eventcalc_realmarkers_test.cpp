// The event calculator on the markers of a BrainVision recording written by
// another program, against make_marker_reference.py (numpy over MNE's reading).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats_brainvision/bva_fixture.h"
#include "formkit/events/eventcalc.h"
#include "support/test_support.h"

namespace {

using Samples = std::vector<std::pair<int, int>>;

TEST(EventCalcRealMarkers, RelativePositionAndPatternMatchNumpy) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Samples after, pattern;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/eventcalc_markers_reference.txt");
  // Each line holds a kind and a sample number; a pattern line adds a second number for its end.
  // Lines of another kind are passed over.
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    std::string kind;
    int b = 0, e = 0;
    ss >> kind >> b;
    if (kind == "after254") after.emplace_back(b, b);
    // The end is read only for a pattern, and a pattern line without one is left out.
    if (kind == "pattern" && ss >> e) pattern.emplace_back(b, e);
  }
  // A reference file that cannot be opened leaves both lists empty, and empty results would then
  // compare equal. Stopping here keeps that from passing.
  ASSERT_FALSE(after.empty());
  ASSERT_FALSE(pattern.empty());

  int r = 1;
  auto rec = qextest::OpenBva(path, r);
  ASSERT_EQ(r, 0);
  EventsManager* mgr = rec->FileInfo::GetEvMgr();
  TraceInfoType* trace = rec->FileInfo::GetTIT();
  XEventType const* e254 = mgr->GetEventType("254", Event::Class::Spot, 0);
  XEventType const* s253 = mgr->GetEventType("S253", Event::Class::Spot, 0);
  XEventType const* s255 = mgr->GetEventType("S255", Event::Class::Spot, 0);
  ASSERT_TRUE(e254 && s253 && s255);
  // Not added to the manager. The events made below point to it, so it has to outlive them, which
  // it does as they are temporaries.
  XEventType target("Found", Event::Class::Spot, Event::BuildMode::Editable, "");
  // The reference counts in samples, so event times are converted through the recording's trace
  // info before they are compared.
  auto samplesOf = [&](formkit::NewEvents const& events) {
    Samples s;
    for (auto const& ev : events)
      s.emplace_back(trace->GetSample(ev->GetBeginTime(), Sample::Real, 0),
                     trace->GetSample(ev->GetEndTime(), Sample::Real, 0));
    return s;
  };

  XTimeList first;
  mgr->GetEventsOccurrences(e254, first, nullptr);
  first.sort();
  EXPECT_EQ(samplesOf(formkit::RelativePosition(*mgr, first, s255, Search::Forward, false, &target)), after);
  EXPECT_EQ(samplesOf(formkit::PatternEvents(*mgr, {s253, s255}, {}, 1000, false, false, &target)), pattern);
}

}  // namespace
