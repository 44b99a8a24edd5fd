// AND, OR, XOR and NOT of event groups, and the first event of one type after
// or before each event of another.
#include "formkit/eventcalc_fixture.h"
#include "formkit/events/eventcalc.h"

namespace formkittest {
namespace {

using formkit::LogicOp;

// Adds nothing to the fixture and only names the suite; each test still starts with its own mgr
// and rec, so a test may change them freely.
class LogicTest : public EventCalcTest {};

TEST_F(LogicTest, OperationsTable) {
  XEventType* out = Type("Out", Event::Class::State);
  // Spots are spans of zero length. The two lists share just 200, so AND, OR and XOR give three
  // different answers.
  const XTimeList spotsA = List({{100, 100}, {200, 200}});
  const XTimeList spotsB = List({{200, 200}, {300, 300}});
  const XTimeList stateB = List({{150, 250}});
  const XTimeList statesA = List({{0, 100}});
  // Overlaps statesA from 50 to 100: AND keeps that part, OR joins both into 0 to 150, and XOR
  // leaves the pieces on either side.
  const XTimeList statesB = List({{50, 150}});
  const XTimeList wide = List({{0, 400}, {500, 600}, {700, 800}});
  // Three spots lie in the first wide state, none in the second and one in the third. The expected
  // result has the first state once, not three times, and lacks the second.
  const XTimeList inside = List({{10, 10}, {20, 20}, {30, 30}, {750, 750}});
  struct Case {
    const char* what;
    XTimeList a;
    // The lists hold times only, so these flags say whether each is to be read as states or as
    // spots; an empty list could not show it.
    bool aState;
    XTimeList b;
    bool bState;
    LogicOp op;
    Spans want;
  };
  const Case cases[] = {
      {"spots in states", spotsA, false, stateB, true, LogicOp::And, {{200, 200}}},
      {"spot AND", spotsA, false, spotsB, false, LogicOp::And, {{200, 200}}},
      {"spot OR", spotsA, false, spotsB, false, LogicOp::Or, {{100, 100}, {200, 200}, {300, 300}}},
      {"spot XOR", spotsA, false, spotsB, false, LogicOp::Xor, {{100, 100}, {300, 300}}},
      {"state AND", statesA, true, statesB, true, LogicOp::And, {{50, 100}}},
      {"state OR", statesA, true, statesB, true, LogicOp::Or, {{0, 150}}},
      {"state XOR", statesA, true, statesB, true, LogicOp::Xor, {{0, 50}, {100, 150}}},
      {"states holding spots, once each", wide, true, inside, false, LogicOp::And, {{0, 400}, {700, 800}}},
      {"empty group", XTimeList(), true, statesB, true, LogicOp::And, {}},
  };
  for (Case const& c : cases)
    EXPECT_EQ(SpansOf(formkit::LogicalOperation(c.a, c.aState, c.b, c.bState, c.op, true, rec, out)), c.want)
        << c.what;
}

TEST_F(LogicTest, NotCoversTheRestOfTheRecording) {
  XEventType* out = Type("Out", Event::Class::State);
  // Shortens the recording so that the complement has a near end: a state from 0 to 100 leaves 100
  // to 1000.
  rec = I(0, 1000);
  EXPECT_EQ(SpansOf(formkit::LogicalOperation(List({{0, 100}}), true, XTimeList(), false, LogicOp::Not, true,
                                              rec, out)),
            (Spans{{100, 1000}}));
  // With no state to cut out, the complement is the whole recording and not an empty result.
  EXPECT_EQ(
      SpansOf(formkit::LogicalOperation(XTimeList(), true, XTimeList(), false, LogicOp::Not, true, rec, out)),
      (Spans{{0, 1000}}));
}

TEST_F(LogicTest, RelativePositions) {
  XEventType* one = Type("One");
  XEventType* two = Type("Two");
  XEventType* out = Type("Out");
  Spots(one, {100, 150, 400});
  // Searching forward, 100 and 150 both reach 200, and 400 has nothing after it and drops out.
  // Searching backward, 100 and 150 both reach 50, and 400 reaches 300.
  Spots(two, {50, 200, 300});
  XTimeList first;
  mgr.GetEventsOccurrences(one, first, nullptr);
  // The results are compared as a sequence, one per entry of this list, so the list has to be in
  // time order.
  first.sort();
  // Two events of type 1 before the same event of type 2 both get it.
  EXPECT_EQ(SpansOf(formkit::RelativePosition(mgr, first, two, Search::Forward, false, out)),
            (Spans{{200, 200}, {200, 200}}));
  EXPECT_EQ(SpansOf(formkit::RelativePosition(mgr, first, two, Search::Backward, false, out)),
            (Spans{{50, 50}, {50, 50}, {300, 300}}));

  XEventType* s1 = Type("S1", Event::Class::State);
  XEventType* s2 = Type("S2", Event::Class::State);
  Ev(s1, {{1000, 1500}});
  // One S2 state begins inside S1 and one after it, so a search from S1's begin at 1000 finds 1200
  // and a search from its end at 1500 finds 1600.
  Ev(s2, {{1200, 1300}, {1600, 1700}});
  XTimeList states;
  mgr.GetEventsOccurrences(s1, states, nullptr);
  EXPECT_EQ(SpansOf(formkit::RelativePosition(mgr, states, s2, Search::Forward, false, out)),
            (Spans{{1200, 1300}}));
  EXPECT_EQ(SpansOf(formkit::RelativePosition(mgr, states, s2, Search::Forward, true, out)),
            (Spans{{1600, 1700}}))
      << "From End searches from each state's end";
}

}  // namespace
}  // namespace formkittest
