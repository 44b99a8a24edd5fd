#include "formats/common/eventbounds.h"

#include <gtest/gtest.h>

#include "formats/edf/edffamily.h"
#include "tracecore/events/eventsmanager.h"

namespace {

// Events at 100 Hz over a recording of 1000 samples; times of another
// resolution are brought to the events' rate.
TEST(EventBounds, DropsEventsPastTheEndAndCutsThoseRunningPastIt) {
  EventsManager events;
  events.SetEventsSR(100);
  auto* spot = new XEventType("spot", Event::Class::Spot, Event::BuildMode::Editable, "");
  auto* state = new XEventType("state", Event::Class::State, Event::BuildMode::Editable, "");
  events.FastAddEventType(spot);
  events.FastAddEventType(state);
  auto add = [&](XEventType* type, long long begin, long long end, unsigned int rate) {
    EDFTime b(begin, rate), e(end, rate);
    events.FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
  };
  add(spot, 999, 999, 100);       // the last sample: kept
  add(spot, 1001, 1001, 100);     // past the end: dropped
  add(spot, 10000, 10000, 1000);  // the end itself at 1 kHz: kept
  add(spot, 10010, 10010, 1000);
  add(state, 900, 1500, 100);   // cut to the end
  add(state, 2000, 2100, 100);  // dropped
  EXPECT_EQ(formats::DropEventsPastEnd(events, 1000, "x.edf"), 3);
  ASSERT_EQ(events.GetNumEvents(), 3u);
  XSingleEvent* cut = events.GetSingleEvent(2);
  EXPECT_EQ(dynamic_cast<XTime64*>(cut->GetBeginTime())->GetTicks(), 900);
  EXPECT_EQ(dynamic_cast<XTime64*>(cut->GetEndTime())->GetTicks(), 1000);
  EXPECT_EQ(formats::DropEventsPastEnd(events, 1000, "x.edf"), 0);
  EXPECT_EQ(formats::DropEventsPastEnd(events, 0, nullptr), 3);
  EXPECT_EQ(events.GetNumEvents(), 0u);
}

}  // namespace
