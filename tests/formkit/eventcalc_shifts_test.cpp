// Spots and states moved, thinned, repeated, resized and split.
#include "formkit/eventcalc_fixture.h"
#include "formkit/events/eventcalc.h"

namespace formkittest {
namespace {

using formkit::NewEvents;

class ShiftsTest : public EventCalcTest {};

TEST_F(ShiftsTest, SpotPagesTable) {
  XEventType* a = Type("A");
  XEventType* b = Type("B");
  XEventType* out = Type("Out");
  // So close to the start that a shift of -10 leads to -5, outside the recording; such a spot is
  // dropped and not moved to 0.
  auto fiveAfterStart = Spots(a, {5});
  struct Case {
    const char* what;
    NewEvents got;
    Spans want;
  };
  auto mixed = Spots(a, {100, 300, 500, 700});
  auto more = Spots(b, {200, 400, 600});
  formkit::SourceEvents all = mixed;
  all.insert(all.end(), more.begin(), more.end());
  // The list holds all of A's spots followed by B's. Decimation counts by position, so it must be
  // sorted first: the order is then 100, 200, 300 up to 700 with the types alternating.
  SingleEventListSort(all);
  // A train puts pulses at start + offset + k * step for as long as k * step is within the
  // duration, the end included: from 5 with offset 2, step 3 and duration 7 come 7, 10 and 13.
  // Decimation takes the offset as the index of the first spot kept and passes over skip spots
  // between two kept ones, so 1 and 2 keep indexes 1 and 4.
  Case cases[] = {
      {"shift -10 before the recording", formkit::ShiftEvents(fiveAfterStart, rec, kSR, out, -10), {}},
      {"shift +10", formkit::ShiftEvents(fiveAfterStart, rec, kSR, out, 10), {{15, 15}}},
      {"train offset 0 step 1 duration 1",
       formkit::PulseTrainEvents(fiveAfterStart, rec, kSR, out, 0, 1, 1),
       {{5, 5}, {6, 6}}},
      {"train offset 2 step 3 duration 7",
       formkit::PulseTrainEvents(fiveAfterStart, rec, kSR, out, 2, 3, 7),
       {{7, 7}, {10, 10}, {13, 13}}},
      {"train pulses before the start are skipped",
       formkit::PulseTrainEvents(fiveAfterStart, rec, kSR, out, -10, 5, 10),
       {{0, 0}, {5, 5}}},
      {"decimation numbers all types together",
       formkit::DecimateEvents(all, out, 1, 2),
       {{200, 200}, {500, 500}}},
      {"skip 0 offset 0 keeps all",
       formkit::DecimateEvents(more, out, 0, 0),
       {{200, 200}, {400, 400}, {600, 600}}},
      {"offset above skip keeps none", formkit::DecimateEvents(all, out, 3, 2), {}},
  };
  for (Case const& c : cases) EXPECT_EQ(SpansOf(c.got), c.want) << c.what;
  // Every result carries the target type, whatever the type of its source.
  for (Case const& c : cases)
    for (auto const& e : c.got) EXPECT_EQ(e->GetType(), out) << c.what;
}

TEST_F(ShiftsTest, SpotsToStatesSequenceAndTrigger) {
  XEventType* a = Type("A");
  XEventType* b = Type("B");
  XEventType* out = Type("Out", Event::Class::State);
  // The last spot lies 10 ms before the recording's end, so it has no later spot to pair with and
  // a window of 50 ms after it has to be cut.
  Spots(a, {100, 500, 9990});
  Spots(b, {300, 600});
  using M = formkit::SpotToStateMode;
  // Each spot of A runs to the next spot of B: 100 to 300 and 500 to 600. Nothing follows 9990,
  // which keeps its place as a state of zero length.
  EXPECT_EQ(SpansOf(formkit::SpotsToStates(mgr, a, b, M::Sequence, 0, 0, rec, kSR, out)),
            (Spans{{100, 300}, {500, 600}, {9990, 9990}}));
  // Same type in both lists: each spot ends at the next; the last gives zero length.
  EXPECT_EQ(SpansOf(formkit::SpotsToStates(mgr, a, a, M::Sequence, 0, 0, rec, kSR, out)),
            (Spans{{100, 500}, {500, 9990}, {9990, 9990}}));
  // Trigger: clamped into the recording at both ends.
  EXPECT_EQ(SpansOf(formkit::SpotsToStates(mgr, a, nullptr, M::Trigger, -200, 50, rec, kSR, out)),
            (Spans{{0, 0}, {300, 350}, {9790, 9840}}));
  // 9990 + 50 would be 10040 and is cut to 10000. With the offset of -200 above, the spot at 100
  // gives -100 to -50, and both ends become 0.
  EXPECT_EQ(SpansOf(formkit::SpotsToStates(mgr, a, nullptr, M::Trigger, 0, 50, rec, kSR, out)),
            (Spans{{100, 150}, {500, 550}, {9990, 10000}}));
  // With neither mode chosen, each spot of A becomes a state of zero length and B has no effect.
  EXPECT_EQ(SpansOf(formkit::SpotsToStates(mgr, a, b, M::None, 0, 0, rec, kSR, out)),
            (Spans{{100, 100}, {500, 500}, {9990, 9990}}));
}

TEST_F(ShiftsTest, StatePagesTable) {
  XEventType* s = Type("S", Event::Class::State);
  XEventType* out = Type("Out", Event::Class::State);
  // The first state begins 50 ms into the recording, so growing it by 100 ms at the front leads to
  // -50. Resizing then drops the whole state, where Trigger mode would have cut it.
  auto states = Ev(s, {{50, 150}, {1000, 1200}});
  struct Case {
    const char* what;
    NewEvents got;
    Spans want;
  };
  Case cases[] = {
      {"resize -100 +100 skips a state that leaves",
       formkit::ResizeStates(states, rec, kSR, out, -100, 100),
       {{900, 1300}}},
      {"resize may shrink", formkit::ResizeStates(states, rec, kSR, out, 10, -10), {{60, 140}, {1010, 1190}}},
      {"shift", formkit::ShiftEvents(states, rec, kSR, out, 100), {{150, 250}, {1100, 1300}}},
      {"train moves the whole state",
       formkit::PulseTrainEvents(states, rec, kSR, out, 0, 500, 500),
       {{50, 150}, {550, 650}, {1000, 1200}, {1500, 1700}}},
      {"decimate keeps times", formkit::DecimateEvents(states, out, 1, 1), {{1000, 1200}}},
      {"Begin", formkit::StateEndSpots(states, rec, out, formkit::StateEnd::Begin), {{50, 50}, {1000, 1000}}},
      {"End", formkit::StateEndSpots(states, rec, out, formkit::StateEnd::End), {{150, 150}, {1200, 1200}}},
  };
  for (Case const& c : cases) EXPECT_EQ(SpansOf(c.got), c.want) << c.what;

  // Begin and end coincide here, and Both still gives two spots: equal times are not merged.
  auto zero = Ev(s, {{700, 700}});
  EXPECT_EQ(SpansOf(formkit::StateEndSpots(zero, rec, out, formkit::StateEnd::Both)),
            (Spans{{700, 700}, {700, 700}}));
}

TEST_F(ShiftsTest, DivideIntoNumberedTypes) {
  XEventType* s = Type("S", Event::Class::State);
  XEventType* out = Type("Cut", Event::Class::State);
  auto states = Ev(s, {{0, 1000}, {2000, 2300}});
  NewEvents got = formkit::DivideStates(mgr, states, rec, kSR, out, 3);
  // The part length is a whole number of samples: 1000 / 3 gives 333, so the parts of the first
  // state end at 999 and its last millisecond belongs to none. The 300 ms of the second divide
  // evenly.
  EXPECT_EQ(SpansOf(got),
            (Spans{{0, 333}, {333, 666}, {666, 999}, {2000, 2100}, {2100, 2200}, {2200, 2300}}));
  EXPECT_EQ(LabelsOf(got),
            (std::vector<std::string>{"Cut - 1", "Cut - 2", "Cut - 3", "Cut - 1", "Cut - 2", "Cut - 3"}));
  // The numbered types can be found in the manager after the run, which shows that they were added
  // to it along with the events being made.
  XEventType* one = mgr.GetEventType("Cut - 1", Event::Class::State, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(got[0]->GetType(), one);
  EXPECT_EQ(got[3]->GetType(), one) << "the k-th part of every state shares a type";
  EXPECT_EQ(one->GetMode(), out->GetMode());

  // More parts than samples: all parts have zero length.
  auto tiny = Ev(s, {{5000, 5002}});
  // 2 samples / 4 parts gives a length of 0, so every part begins and ends at 5000.
  EXPECT_EQ(SpansOf(formkit::DivideStates(mgr, tiny, rec, kSR, out, 4)),
            (Spans{{5000, 5000}, {5000, 5000}, {5000, 5000}, {5000, 5000}}));
}

TEST_F(ShiftsTest, WindowsEndBeforeTheStateEnds) {
  XEventType* s = Type("S", Event::Class::State);
  XEventType* out = Type("W", Event::Class::State);
  auto states = Ev(s, {{1000, 2000}});
  NewEvents got = formkit::WindowStates(mgr, states, rec, out, 0, 300, 50);
  // An overlap of 50 percent makes the step half the size, 150 ms. The window after 1600 would run
  // from 1750 to 2050, past the state's end at 2000, so there are five.
  EXPECT_EQ(SpansOf(got), (Spans{{1000, 1300}, {1150, 1450}, {1300, 1600}, {1450, 1750}, {1600, 1900}}));
  EXPECT_EQ(LabelsOf(got).back(), "W - 5");
  // A window has to end before the state does, not with it: 700 + 300 equals the length of 1000
  // and gives none.
  EXPECT_TRUE(formkit::WindowStates(mgr, states, rec, out, 700, 300, 0).empty())
      << "off + size equal to the state";
  // (100 - overlap) x size below 100 would step 0 ms: the step is 1 ms and the loop ends.
  NewEvents fine = formkit::WindowStates(mgr, states, rec, out, 0, 10, 99);
  // Windows of 10 ms that end before 2000 can start from 1000 to 1989, one each millisecond, which
  // makes 990.
  ASSERT_EQ(fine.size(), 990u);
  EXPECT_EQ(SpansOf(fine)[1], (Span{1001, 1011}));
}

}  // namespace
}  // namespace formkittest
