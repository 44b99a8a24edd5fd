// Counter types "label_01"... and pattern sequences.
#include "formkit/eventcalc_fixture.h"
#include "formkit/events/eventcalc.h"

namespace formkittest {
namespace {

using Labels = std::vector<std::string>;

// Supplies n spans of 5 ms that start every 10 ms: span i runs from 10 * i to 10 * i + 5, so an
// event's place in the list can be read from its time.
class CountersTest : public EventCalcTest {
 protected:
  XTimeList Events(int n) {
    Spans s;
    for (int i = 0; i < n; ++i) s.emplace_back(i * 10, i * 10 + 5);
    return List(s);
  }
};

// The number of digits follows the length of the whole list, not the count of labelled events:
// ranks 3 to 5 of 12 events give T_01 to T_03, while ranks 1 to 3 of 9 events give T_1 to T_3.
TEST_F(CountersTest, CounterTable) {
  struct Case {
    const char* what;
    int n, from, to, inc, modulus;
    Labels want;
  };
  // Repeats a run of labels, as a modulus of 4 over 12 events yields the same four labels three
  // times.
  auto repeat = [](Labels one, int times) {
    Labels all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
  };
  // Ranks start at 1 and include both ends. With four events, -3 to 99 becomes 1 to 4, and 9 to 2
  // becomes 3 to 4, which leaves two events to label. An inc of 3 holds each number for three
  // events.
  const Case cases[] = {
      {"inc 1",
       12,
       1,
       12,
       1,
       0,
       {"T_01", "T_02", "T_03", "T_04", "T_05", "T_06", "T_07", "T_08", "T_09", "T_10", "T_11", "T_12"}},
      {"inc 3",
       12,
       1,
       12,
       3,
       0,
       {"T_01", "T_01", "T_01", "T_02", "T_02", "T_02", "T_03", "T_03", "T_03", "T_04", "T_04", "T_04"}},
      {"restart 4", 12, 1, 12, 1, 4, repeat({"T_01", "T_02", "T_03", "T_04"}, 3)},
      {"one digit below 10", 9, 1, 3, 1, 0, {"T_1", "T_2", "T_3"}},
      {"three digits at 100", 100, 1, 2, 1, 0, {"T_001", "T_002"}},
      {"from 3 to 5", 12, 3, 5, 1, 0, {"T_01", "T_02", "T_03"}},
      {"ranks outside the list are clamped", 4, -3, 99, 1, 0, {"T_1", "T_2", "T_3", "T_4"}},
      {"from beyond the list counts the last two", 4, 9, 2, 1, 0, {"T_1", "T_2"}},
  };
  for (Case const& c : cases) {
    // A manager for each case keeps the counter types of one case out of the next. As got is
    // declared after it, the events are destroyed first, while the manager that holds their types
    // still exists.
    EventsManager fresh;
    auto* t = new XEventType("T", Event::Class::State, Event::BuildMode::Editable, "note");
    fresh.FastAddEventType(t);
    formkit::NewEvents got = formkit::CounterEvents(fresh, Events(c.n), t, c.from, c.to, c.inc, c.modulus);
    EXPECT_EQ(LabelsOf(got), c.want) << c.what;
    // The type passed in only lends its label and settings; an event that kept it would have
    // missed its counter type.
    for (auto const& e : got) EXPECT_NE(e->GetType(), t) << c.what;
  }
}

TEST_F(CountersTest, CounterTypesAreMadeOncePerRunWithOneNotification) {
  XEventType* t = Type("T", Event::Class::State);
  // Attached after Type() has added T, so the count covers the run alone: four new types, but one
  // notification.
  Listener listener(mgr.m_mfEvents);
  formkit::NewEvents got = formkit::CounterEvents(mgr, Events(12), t, 1, 12, 1, 4);
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(SpansOf(got)[4], (Span{40, 45})) << "events keep their times";
  XEventType* first = mgr.GetEventType("T_01", Event::Class::State, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(got[0]->GetType(), first);
  // With a modulus of 4 the events at index 0, 4 and 8 restart the count, so they must share one
  // T_01 object and not just equal labels.
  EXPECT_EQ(got[4]->GetType(), first);
  EXPECT_EQ(got[8]->GetType(), first);
  EXPECT_STREQ(first->GetComment(), t->GetComment());
  // A second run makes new types with the same labels.
  formkit::NewEvents again = formkit::CounterEvents(mgr, Events(12), t, 1, 12, 1, 4);
  EXPECT_NE(again[0]->GetType(), first);
  EXPECT_STREQ(again[0]->GetType()->GetLabel(), "T_01");
}

TEST_F(CountersTest, PatternsTable) {
  XEventType* a = Type("A");
  XEventType* b = Type("B");
  XEventType* c = Type("C");
  XEventType* out = Type("P", Event::Class::State);
  // In time order the spots read A 0, B 50, A 100, C 120, B 150. The C falls inside the second
  // pair only, which is what lets the cases tell a strict match from a loose one.
  Spots(a, {0, 100});
  Spots(b, {50, 150});
  Spots(c, {120});
  struct Case {
    const char* what;
    std::vector<XEventType const*> seq;
    std::set<XEventType const*> pool;
    int max;
    bool perfect;
    Spans want;
  };
  // In a perfect match just the pool's types are looked at: C in the pool breaks 100 to 150, and a
  // B left out of it is never found. Both pairs last 50 ms, so a maximum of 49 rejects them.
  const Case cases[] = {
      {"A then B", {a, b}, {}, 1000, false, {{0, 50}, {100, 150}}},
      {"C intrudes in Perfect Match", {a, b}, {a, b, c}, 1000, true, {{0, 50}}},
      {"a pool without C ignores it", {a, b}, {a, b}, 1000, true, {{0, 50}, {100, 150}}},
      {"a sequence type missing from the pool never matches", {a, b}, {a, c}, 1000, true, {}},
      {"empty pool", {a, b}, {}, 1000, true, {}},
      {"maximum", {a, b}, {}, 49, false, {}},
      {"A, A: the last A gives nothing", {a, a}, {}, 1000, false, {{0, 100}}},
      {"one type", {c}, {}, 1000, false, {{120, 120}}},
      {"empty sequence", {}, {}, 1000, false, {}},
  };
  for (Case const& k : cases)
    EXPECT_EQ(SpansOf(formkit::PatternEvents(mgr, k.seq, k.pool, k.max, k.perfect, false, out)), k.want)
        << k.what;
}

TEST_F(CountersTest, PatternOverlapOfStates) {
  XEventType* s = Type("S", Event::Class::State);
  XEventType* u = Type("U", Event::Class::State);
  XEventType* out = Type("P", Event::Class::State);
  Ev(s, {{0, 100}});
  Ev(u, {{50, 80}, {200, 250}});
  // Without overlap the next state has to begin after the previous one ends, so U at 50 is passed
  // over for U at 200. With overlap U at 50 counts, and the result ends at that U's end, 80,
  // although S lasts until 100.
  EXPECT_EQ(SpansOf(formkit::PatternEvents(mgr, {s, u}, {}, 1000, false, false, out)), (Spans{{0, 250}}));
  EXPECT_EQ(SpansOf(formkit::PatternEvents(mgr, {s, u}, {}, 1000, false, true, out)), (Spans{{0, 80}}));
}

}  // namespace
}  // namespace formkittest
