/*
 * Drives an EventsManager through adding, removing, compacting, merging, querying, copying and
 * dumping events. After a change the tests look at the events held, at the topics in the history
 * of the flag m_mfEvents and at how often that flag called its listeners. The fixture helpers Type
 * and Ev fill the manager without leaving history, so the topics a test sees come from the calls
 * it examines. Times are turned into millisecond pairs, and the order of those pairs matters: some
 * calls answer in the order the events are held, others sort by begin time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/folders.h"
#include "support/test_support.h"
#include "tracecore/events.h"

namespace {

using Span = std::pair<long long, long long>;
using Spans = std::vector<Span>;
using Texts = std::vector<std::string>;

// Counts the notifications of one flag. A Counter made after the set-up counts just the calls that
// follow it. When it is passed to a manager call as the sender, that call's notification leaves it
// out.
class Counter : public FlagListener {
 public:
  explicit Counter(ManagedFlag& flag) : FlagListener("counter", flag) {}
  void PerformAction() override { ++count; }
  int count = 0;
};

class EventsManagerTest : public ::testing::Test {
 protected:
  // Positions b and e are sample numbers at res samples per second. At the default of 1000 a
  // sample is one millisecond; I(20, 40, 2000) covers 10 to 20 ms.
  static XTimeInterval I(long long b, long long e, unsigned int res = 1000) {
    XTime64 tb(b, res), te(e, res);
    return XTimeInterval(&tb, &te, 0, 0);
  }
  // The manager holds the type from here on, so tests use the returned pointer for lookups and
  // comparisons and do not delete it.
  XEventType* Type(const char* label, Event::Class::enClass cls = Event::Class::State,
                   Event::BuildMode::enMode mode = Event::BuildMode::Editable) {
    auto* t = new XEventType(label, cls, mode, "");
    mgr.FastAddEventType(t);
    return t;
  }
  XSingleEvent* Ev(XEventType* t, long long b, long long e) {
    XSingleEvent* ev = t->CreateSingleEvent(I(b, e), nullptr);
    // Creating an event does not add it. Without this call the manager would not know the event,
    // and the test would have to delete it.
    mgr.FastAddSingleEvent(ev);
    return ev;
  }
  // Counts steps of 1/1000 s from time zero, so times kept at another resolution also come out in
  // milliseconds.
  static long long Ms(XTime const* t) {
    XTime64 zero(0, 1000);
    return t->GetSamplesFrom(&zero, 1000);
  }
  template <class List>
  static Spans SpansOf(List const& events) {
    Spans s;
    for (XSingleEvent const* e : events) s.emplace_back(Ms(e->GetBeginTime()), Ms(e->GetEndTime()));
    return s;
  }
  // An XTimeList holds intervals, not event pointers, so the template's loop would not compile for
  // it. As a non-template, this overload is the one chosen.
  static Spans SpansOf(XTimeList const& list) {
    Spans s;
    for (XTimeInterval const& i : list) s.emplace_back(Ms(i.Begin()), Ms(i.End()));
    return s;
  }
  // Copies the pointers, not the events, in the order the manager holds them, so that a missing or
  // unexpected sort shows.
  Spans AllSpans() const { return SpansOf(std::list<XSingleEvent*>(mgr.GetEventBegin(), mgr.GetEventEnd())); }
  // Reading leaves the history in place: a later check in the same test sees the earlier topics
  // again unless ResetHistory came between.
  Texts Topics() const {
    Texts t;
    for (Topic const& topic : mgr.m_mfEvents.History()) t.push_back(topic.GetTopic());
    return t;
  }

  // GoogleTest builds a new fixture object for each test, so no types, events or topics carry over
  // from one test to the next.
  EventsManager mgr;
};

TEST_F(EventsManagerTest, AddingRecordsTopicsAndKeepsOrder) {
  // Both listen to the same flag, but sender is named as the origin of each change. One type and
  // two events make 3 calls for other and none for sender.
  Counter other(mgr.m_mfEvents), sender(mgr.m_mfEvents);
  XEventType* t = new XEventType("Stim", Event::Class::Spot, 2, "");
  EXPECT_EQ(mgr.AddEventType(t, &sender), 0);
  EXPECT_EQ(mgr.AddSingleEvent(t->CreateSingleEvent(I(50, 50), nullptr), &sender), 0);
  EXPECT_EQ(mgr.AddSingleEvent(t->CreateSingleEvent(I(10, 10), nullptr), &sender), 0);
  EXPECT_EQ(AllSpans(), (Spans{{50, 50}, {10, 10}})) << "adding does not sort";
  EXPECT_EQ(other.count, 3);
  EXPECT_EQ(sender.count, 0);

  // The manager takes over the events of the group, while the list itself stays the test's.
  std::list<XSingleEvent*> group = {t->CreateSingleEvent(I(5, 5), nullptr),
                                    t->CreateSingleEvent(I(7, 7), nullptr)};
  mgr.AddGroupOfEvents(group, &sender);
  EXPECT_EQ(other.count, 4) << "one notification for the group";
  EXPECT_EQ(Topics(), (Texts{"Added Event Type", "Added Single Event", "Added Single Event",
                             "Addedd Group Of Events"}));
  // Sorting goes by begin time. Afterwards index 3 is the last of the four events, at 50, and
  // index 4 is past the end, which gives null instead of an error.
  mgr.SortEvents();
  EXPECT_EQ(AllSpans(), (Spans{{5, 5}, {7, 7}, {10, 10}, {50, 50}}));
  EXPECT_EQ(mgr.GetNumEvents(), 4u);
  EXPECT_EQ(Ms(mgr.GetSingleEvent(3)->GetBeginTime()), 50);
  EXPECT_EQ(mgr.GetSingleEvent(4), nullptr);
}

TEST_F(EventsManagerTest, FastAddingRecordsNothing) {
  XEventType* t = Type("a");
  Ev(t, 0, 1);
  // The Fast calls skip the topic that AddEventType and AddSingleEvent record; the other tests
  // rely on this for their set-up.
  EXPECT_FALSE(mgr.m_mfEvents.HasHistory());
  mgr.SetEventsSR(2048);
  EXPECT_EQ(mgr.GetEventsSR(), 2048u);
}

TEST_F(EventsManagerTest, RemovingEventsAndTypes) {
  XEventType* a = Type("a");
  XEventType* b = Type("b");
  XSingleEvent* a1 = Ev(a, 0, 1);
  Ev(b, 2, 3);
  Ev(a, 4, 5);
  Ev(b, 6, 7);
  Counter listener(mgr.m_mfEvents);

  EXPECT_TRUE(mgr.RemoveSingleEvent(a1, nullptr));
  // A refused removal leaves ownership with the caller, hence the unique_ptr. An event the manager
  // did accept must not be held like this, or it would be deleted twice.
  auto stranger = std::unique_ptr<XSingleEvent>(a->CreateSingleEvent(I(9, 9), nullptr));
  EXPECT_FALSE(mgr.RemoveSingleEvent(stranger.get(), nullptr)) << "not held: stays the caller's";
  EXPECT_EQ(Topics(), (Texts{"Removed Single Event"}));

  // The events of the type go before the type itself, as the order of the topics shows. The
  // returned iterator points to the type after the removed one, so a loop over the types can
  // continue from it.
  auto next = mgr.RemoveEventType(a, nullptr);
  EXPECT_EQ(*next, b);
  EXPECT_EQ(AllSpans(), (Spans{{2, 3}, {6, 7}}));
  EXPECT_EQ(Topics(),
            (Texts{"Removed Single Event", "Removed All Single Events of a Type", "Removed Event Type"}));
  // Unlike adding a group, removing a type notifies once per topic: 1 for the single event, then 2
  // for the type.
  EXPECT_EQ(listener.count, 3);

  // This type lives on the stack and was never added. The end iterator says that nothing was
  // removed, and b stays as the one type held.
  XEventType foreign("f", 1, 2, "");
  EXPECT_EQ(mgr.RemoveEventType(&foreign, nullptr), mgr.GetTypeEnd());
  EXPECT_EQ(mgr.GetNumTypes(), 1u);

  // The result is not the number of things removed: two events and one type were left, which would
  // be 3. It continues from the three changes before, and Init goes on to 5 although the manager
  // is already empty.
  EXPECT_EQ(mgr.RemoveAllEvents(nullptr), 4u);
  EXPECT_EQ(mgr.GetNumEvents() + mgr.GetNumTypes(), 0u);
  EXPECT_EQ(mgr.Init(), 5u);
}

TEST_F(EventsManagerTest, RemoveEventsInBulk) {
  XEventType* a = Type("a");
  std::vector<XSingleEvent*> evs;
  for (int i = 0; i < 20; ++i) evs.push_back(Ev(a, i, i));
  Counter listener(mgr.m_mfEvents);
  auto stranger = std::unique_ptr<XSingleEvent>(a->CreateSingleEvent(I(99, 99), nullptr));
  // Twice the same event and one the manager never held: each is deleted once at most.
  std::list<XSingleEvent*> gone = {evs[3], evs[17], stranger.get(), evs[3], evs[0]};
  mgr.RemoveEvents(gone, nullptr);
  EXPECT_EQ(mgr.GetNumEvents(), 17u);
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(Topics(), (Texts(3, "Removed Single Event")));
  // The event at 0 is among those removed, so the one at 1 is now in front.
  EXPECT_EQ(AllSpans().front(), (Span{1, 1}));
}

// The events a user added, which a file that cannot store events loses at
// its close: those of the recorded adds still held, not what the file gave.
TEST_F(EventsManagerTest, AddedEventsAreThoseOfTheRecordedAddsStillHeld) {
  XEventType* a = Type("a");
  XEventType* b = Type("b");
  Ev(a, 0, 1);  // read from the file
  XSingleEvent* one = a->CreateSingleEvent(I(10, 11), nullptr);
  mgr.AddSingleEvent(one, nullptr);
  std::list<XSingleEvent*> group = {b->CreateSingleEvent(I(20, 20), nullptr),
                                    b->CreateSingleEvent(I(5, 5), nullptr),
                                    b->CreateSingleEvent(I(30, 30), nullptr)};
  mgr.AddGroupOfEvents(group, nullptr);
  std::list<XSingleEvent*> added;
  // One single add and a group of three make 4. The event from Ev was added by the fast way, which
  // is not recorded, so it is left out.
  EXPECT_EQ(mgr.GetAddedEvents(added), 4u);
  EXPECT_EQ(SpansOf(added), (Spans{{10, 11}, {20, 20}, {5, 5}, {30, 30}})) << "in list order";

  EXPECT_TRUE(mgr.RemoveSingleEvent(one, nullptr));
  // The manager deletes the event, yet group still lists its pointer, which must not be used after
  // this.
  std::list<XSingleEvent*> gone = {group.front()};
  mgr.RemoveEvents(gone, nullptr);
  // Of the four, the events at 10 and 20 are gone; those at 5 and 30 remain.
  EXPECT_EQ(mgr.GetNumAddedEvents(), 2u);
  // A compaction's new events replace those of the type.
  XSingleEvent* overlap = b->CreateSingleEvent(I(30, 31), nullptr);
  // A fast add is not counted, so before the compaction b has three events of which two count as
  // added.
  mgr.FastAddSingleEvent(overlap);
  // The points at 5 and 30 and the interval 30 to 31 go in, and two new events come out. Both
  // count as added, because the compaction records its adds; the 2 below therefore stands for
  // other events than the 2 above.
  EXPECT_EQ(mgr.CompactEventType(b, nullptr), 0);
  EXPECT_EQ(mgr.GetNumAddedEvents(), 2u);
  mgr.RemoveAllEventsOfType(b, nullptr);
  EXPECT_EQ(mgr.GetNumAddedEvents(), 0u);

  mgr.AddSingleEvent(a->CreateSingleEvent(I(40, 40), nullptr), nullptr);
  mgr.ForgetAddedEvents();
  EXPECT_EQ(mgr.GetNumAddedEvents(), 0u);
  // Gives the original an added event again; otherwise a copy without one would prove nothing.
  mgr.AddSingleEvent(a->CreateSingleEvent(I(50, 50), nullptr), nullptr);
  EXPECT_EQ(EventsManager(mgr).GetNumAddedEvents(), 0u) << "a copy has none";
  mgr.RemoveAllEvents(nullptr);
  EXPECT_EQ(mgr.GetNumAddedEvents(), 0u);
}

TEST_F(EventsManagerTest, CompactJoinsOverlapsOfOneType) {
  XEventType* a = Type("a");
  XEventType* b = Type("b");
  XSingleEvent* first = Ev(a, 0, 10);
  // Lies inside the joined range 0 to 20 but belongs to another type, so compacting a must not
  // touch it.
  Ev(b, 3, 4);
  Ev(a, 5, 20);
  Counter listener(mgr.m_mfEvents);
  EXPECT_EQ(mgr.CompactEventType(a, nullptr), 0);
  std::list<XSingleEvent*> evs;
  // The last argument asks for sorting; false keeps the order in which the manager holds the
  // events.
  mgr.GetEventsOfType(evs, a, false);
  ASSERT_EQ(SpansOf(evs), (Spans{{0, 20}}));
  EXPECT_NE(evs.front(), first) << "a new event";
  EXPECT_EQ(evs.front()->GetAttributes(), nullptr);
  // The compaction removes the type's events and adds the joined ones, each step with its topic,
  // but listeners hear of it once, at the end.
  EXPECT_EQ(Topics(),
            (Texts{"Removed All Single Events of a Type", "Added Single Event", "Compacted Event Type"}));
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(AllSpans(), (Spans{{3, 4}, {0, 20}})) << "the new event goes to the end";

  // Clears the topics of the first compaction, so that HasHistory below answers for the next one
  // alone.
  mgr.m_mfEvents.ResetHistory();
  XEventType* c = Type("c");
  // The two share just the instant 10. There is nothing to join, so the events stay and no topic
  // is written.
  Ev(c, 0, 10);
  Ev(c, 10, 20);
  EXPECT_EQ(mgr.CompactEventType(c, nullptr), 0);
  EXPECT_FALSE(mgr.m_mfEvents.HasHistory()) << "touching events stay apart";

  XEventType* locked = Type("locked", Event::Class::State, Event::BuildMode::NotErasable);
  Ev(locked, 0, 10);
  Ev(locked, 5, 15);
  // Compacting replaces events, which a NotErasable type forbids: asked for directly it gives -10.
  // CompactAllEvents passes over such a type and still returns 0.
  EXPECT_EQ(mgr.CompactEventType(locked, nullptr), -10);
  EXPECT_EQ(mgr.CompactAllEvents(nullptr), 0);
  EXPECT_EQ(mgr.GetNumEventOfType(locked, nullptr), 2u);
}

TEST_F(EventsManagerTest, PointEventsAtOneTime) {
  XEventType* p = Type("p", Event::Class::Spot);
  Ev(p, 5, 5);
  Ev(p, 5, 5);
  // The two compactions treat equal points differently: the one over all types keeps both, the one
  // for a single type leaves one. They cannot stand in for each other.
  mgr.CompactAllEvents(nullptr);
  EXPECT_EQ(mgr.GetNumEvents(), 2u) << "RemoveOverlap keeps touching points";
  mgr.CompactEventType(p, nullptr);
  EXPECT_EQ(mgr.GetNumEvents(), 1u) << "duplicates go";
}

TEST_F(EventsManagerTest, MergeTypesWithSameClassAndLabel) {
  // The type registered first survives and takes over the events of its double. The label must
  // match in case and the class must match too, so lower and state stay and four types become
  // three.
  XEventType* stim1 = Type("Stim", Event::Class::Spot);
  XEventType* stim2 = Type("Stim", Event::Class::Spot);
  XEventType* lower = Type("stim", Event::Class::Spot);
  XEventType* state = Type("Stim", Event::Class::State);
  XSingleEvent* e2 = Ev(stim2, 1, 1);
  Ev(stim1, 2, 2);
  Ev(lower, 3, 3);
  Ev(state, 4, 5);
  mgr.MergeAllEventsWithSameClassAndLabel();
  // The event is still alive after its old type has been removed, so it was moved to stim1 before
  // the removal. The topic for the type's events is recorded all the same, with none left to
  // delete.
  EXPECT_EQ(e2->GetType(), stim1);
  EXPECT_EQ(mgr.GetNumTypes(), 3u);
  EXPECT_EQ(mgr.GetNumEventOfType(lower, nullptr), 1u);
  EXPECT_EQ(mgr.GetNumEventOfType(state, nullptr), 1u);
  EXPECT_EQ(Topics(), (Texts{"Removed All Single Events of a Type", "Removed Event Type"}));
}

TEST_F(EventsManagerTest, TypeAndClassQueries) {
  XEventType* zero = Type("Zero", Event::Class::Spot, 0);
  XEventType* edit = Type("Edit", Event::Class::Spot, Event::BuildMode::Editable);
  XEventType* lock = Type("Lock", Event::Class::Spot, Event::BuildMode::NotErasable);
  XEventType* state = Type("edit", Event::Class::State, Event::BuildMode::Editable);
  Ev(edit, 30, 30);
  Ev(zero, 20, 20);
  Ev(lock, 10, 10);
  Ev(state, 0, 5);

  // Labels are compared without regard to case here, unlike in merging. Mode 0 finds a type of
  // another mode; a mode that is not 0 must fit, so lock is found with 3 but not with 2.
  EXPECT_EQ(mgr.GetEventType("EDIT", Event::Class::Spot, 0), edit);
  EXPECT_EQ(mgr.GetEventType("edit", Event::Class::State, 2), state);
  EXPECT_EQ(mgr.GetEventType("lock", Event::Class::Spot, 2), nullptr);
  EXPECT_EQ(mgr.GetEventType("lock", Event::Class::Spot, 3), lock);

  std::list<XEventType*> types;
  // For types, mode 0 lets every mode through and gives 3. For events, the same 0 is taken
  // literally and gives just the event of zero.
  EXPECT_EQ(mgr.GetEventTypesOfClass(types, Event::Class::Spot, 0), 3u);
  std::list<XSingleEvent*> evs;
  EXPECT_EQ(mgr.GetEventsOfClass(evs, Event::Class::Spot, 0), 1u) << "mode 0 selects types of mode 0";
  evs.clear();
  // Mode 2 brings in the events of zero and edit, while the NotErasable type is left out.
  EXPECT_EQ(mgr.GetEventsOfClass(evs, Event::Class::Spot, 2), 2u);
  EXPECT_EQ(SpansOf(evs), (Spans{{20, 20}, {30, 30}})) << "always sorted";
  EXPECT_EQ(mgr.GetNumEventOfClass(Event::Class::Spot), 3u);
  EXPECT_EQ(mgr.GetEventClassSet(), (std::set<Event::Class::enClass>{1, 2}));

  evs.clear();
  // False keeps list order: the event at 30 was added before the one at 20.
  EXPECT_EQ(mgr.GetEventsOfTypeSet(evs, {edit, zero}, false), 2u);
  EXPECT_EQ(SpansOf(evs), (Spans{{30, 30}, {20, 20}})) << "list order";

  EventsManager::CountMap counts;
  // The result is the number of entries, not of events: there are 3 Spot events but 4 types. With
  // true, types of other classes get an entry of 0; with false they get none, hence 3 below.
  EXPECT_EQ(mgr.GetEventsCountMap(counts, Event::Class::Spot, true), 4u);
  EXPECT_EQ(counts[state], 0u);
  EXPECT_EQ(counts[edit], 1u);
  EventsManager::CountMap some;
  EXPECT_EQ(mgr.GetEventsCountMap(some, Event::Class::Spot, false), 3u);
  // The map already holds 1 for edit, and this call adds another 1. Start with an empty map to get
  // plain counts.
  EXPECT_EQ(mgr.GetEventsCountMap(some), 4u);
  EXPECT_EQ(some[edit], 2u) << "the plain form adds to what is there";
}

TEST_F(EventsManagerTest, RangeQueries) {
  XEventType* a = Type("a", Event::Class::State);
  XEventType* s = Type("s", Event::Class::Spot);
  Ev(a, 0, 10);
  Ev(s, 15, 15);
  Ev(a, 20, 30);
  Ev(s, 5, 5);
  Ev(a, 40, 50);
  std::list<XSingleEvent*> evs;
  // The range meets 0 to 10 at 10 and 20 to 30 at 20; both ends belong to an interval, so both
  // events count. The Spot event at 15 is left out by its class.
  EXPECT_EQ(mgr.GetEventListInRange1(I(10, 20), evs, Event::Class::State, false), 2u);
  EXPECT_EQ(SpansOf(evs), (Spans{{0, 10}, {20, 30}})) << "closed ends touch";
  evs.clear();
  // A null type lets all types through. The event 40 to 50 begins after 25, and sorting puts the
  // point at 5, added fourth, in second place.
  EXPECT_EQ(mgr.GetEventListInRange2(I(4, 25), evs, nullptr, true), 4u);
  EXPECT_EQ(SpansOf(evs), (Spans{{0, 10}, {5, 5}, {15, 15}, {20, 30}}));
  evs.clear();
  EXPECT_EQ(mgr.GetEventListInRange3(I(22, 24), evs, {a}, false), 1u) << "an event around the range";
  EXPECT_EQ(mgr.GetNumEventOfType(a, nullptr), 3u);
  XTimeInterval r = I(10, 41);
  // The event 0 to 10 touches the range at 10, 20 to 30 lies inside it, and 40 to 50 overlaps it
  // from 40 to 41.
  EXPECT_EQ(mgr.GetNumEventOfType(a, &r), 3u);
}

// The same queries on random events give the same answers whether or not the
// range shares the events' resolution (the second forces the general path).
TEST_F(EventsManagerTest, RangeQueriesAgreeAcrossResolutions) {
  XEventType* a = Type("a");
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pos(0, 1000), len(0, 30);
  for (int i = 0; i < 300; ++i) {
    const int b = pos(gen);
    Ev(a, b, b + len(gen));
  }
  for (int round = 0; round < 30; ++round) {
    // Ranges are 0 to 90 ms long and may start where no event lies, so empty results are compared
    // too.
    const int b = pos(gen), e = b + 3 * len(gen);
    std::list<XSingleEvent*> fast, slow;
    mgr.GetEventListInRange2(I(b, e), fast, a, false);
    // Doubling both the positions and the rate names the same instants: sample 200 at 2000 per
    // second is sample 100 at 1000.
    mgr.GetEventListInRange2(I(2 * b, 2 * e, 2000), slow, a, false);
    // Compares pointers, so both ways must find the same events in the same order, not just equal
    // times.
    ASSERT_EQ(fast, slow) << b << " " << e;
    XTimeList lf, ls;
    XTimeInterval rf = I(b, e), rs = I(2 * b, 2 * e, 2000);
    mgr.GetEventsOccurrences(a, lf, &rf);
    mgr.GetEventsOccurrences(a, ls, &rs);
    ASSERT_EQ(SpansOf(lf), SpansOf(ls));
  }
}

TEST_F(EventsManagerTest, EventFromTimePrefersTheNearestCentre) {
  XEventType* s = Type("s", Event::Class::Spot);
  XEventType* st = Type("st", Event::Class::State);
  XSingleEvent* spot = Ev(s, 100, 100);
  XSingleEvent* wide = Ev(st, 0, 200);
  XSingleEvent* narrow = Ev(st, 90, 100);  // centre 95, nearer to 96 than the wide one's 100
  XTime64 t103(103, 1000), t96(96, 1000), t150(150, 1000);
  // The last argument is the tolerance in samples at the given rate. The time 103 is 3 away from
  // the event at 100, so 3 finds it and 2 does not.
  EXPECT_EQ(mgr.GetEventFromTime(&t103, Event::Class::Spot, 1000, 3), spot);
  EXPECT_EQ(mgr.GetEventFromTime(&t103, Event::Class::Spot, 1000, 2), nullptr);
  // Both State events contain 96. The narrow one's centre is 1 away, the wide one's 4.
  EXPECT_EQ(mgr.GetEventFromTime(&t96, Event::Class::State, 1000, 0), narrow);
  // Time 150 is outside the narrow event, so the wide one is taken although its centre is 50 away.
  EXPECT_EQ(mgr.GetEventFromTime(&t150, Event::Class::State, 1000, 0), wide);
  XSingleEvent* twin = Ev(st, 90, 100);
  EXPECT_EQ(mgr.GetEventFromTime(&t96, Event::Class::State, 1000, 0), narrow) << "ties keep the earlier";
  EXPECT_NE(twin, narrow);
}

TEST_F(EventsManagerTest, SearchesByTypeAndNeighbour) {
  XEventType* a = Type("a");
  XEventType* b = Type("b");
  XSingleEvent* a10 = Ev(a, 10, 10);
  Ev(b, 15, 15);
  XSingleEvent* a20 = Ev(a, 20, 20);
  XSingleEvent* a30 = Ev(a, 30, 30);
  XTime64 t(20, 1000);
  // Searches look strictly before or after the time, so the event at 20 itself is not an answer.
  // Going back, the event at 15 is nearer but of the other type.
  EXPECT_EQ(mgr.EventSearchByType(a, &t, Search::Forward), a30);
  EXPECT_EQ(mgr.EventSearchByType(a, &t, Search::Backward), a10);
  // A direction that is neither Forward nor Backward, like a null type, finds nothing.
  EXPECT_EQ(mgr.EventSearchByType(a, &t, 5), nullptr);
  EXPECT_EQ(mgr.EventSearchByType(nullptr, &t, Search::Forward), nullptr);
  // The event supplies both the type and the starting time.
  EXPECT_EQ(mgr.EventSearchAdjacent(a20, Search::Forward), a30);
  EXPECT_EQ(mgr.EventSearchAdjacent(a20, Search::Backward), a10);
  EXPECT_EQ(mgr.EventSearchAdjacent(a30, Search::Forward), nullptr);
}

TEST_F(EventsManagerTest, TimeListsAndOccurrences) {
  XEventType* stim = Type("Stim", Event::Class::Spot);
  // Differs from the first label in case alone, which separates the calls that compare types from
  // those that compare labels.
  XEventType* stim2 = Type("STIM", Event::Class::Spot);
  XEventType* other = Type("Other", Event::Class::Spot);
  Ev(stim, 30, 30);
  Ev(stim2, 5, 5);
  Ev(stim, 10, 10);
  Ev(other, 1, 1);

  XTimeList list;
  mgr.GetTimeListFromType(list, stim);
  // This list comes out sorted although the event at 30 was added first; GetEventsOccurrences
  // below does not sort.
  EXPECT_EQ(SpansOf(list), (Spans{{10, 10}, {30, 30}}));
  XTimeList set;
  mgr.GetTimeListFromTypeSet(set, {stim, stim2});
  EXPECT_EQ(SpansOf(set), (Spans{{5, 5}, {10, 10}, {30, 30}}));

  XTimeList occ;
  // True ignores case and so takes both Stim types; false needs the exact label and finds 2.
  EXPECT_EQ(mgr.GetEventsOccurrences(Event::Class::Spot, "stim", occ, true, nullptr), 3u);
  EXPECT_EQ(SpansOf(occ), (Spans{{30, 30}, {10, 10}, {5, 5}})) << "type after type, list order";
  EXPECT_EQ(mgr.GetEventsOccurrences(Event::Class::Spot, "Stim", occ, false, nullptr), 2u);
  // With no matching label the list from the call before is kept, and the result is its size, not
  // a number of matches.
  EXPECT_EQ(mgr.GetEventsOccurrences(Event::Class::Spot, "none", occ, true, nullptr), 2u) << "left as it was";
  XTimeInterval range = I(0, 20);
  EXPECT_EQ(mgr.GetEventsOccurrences(stim, occ, &range), 1u);

  // These events are never given to the manager, so the test deletes them itself further down.
  std::list<XSingleEvent*> overlapping = {stim->CreateSingleEvent(I(0, 10), nullptr),
                                          stim->CreateSingleEvent(I(5, 20), nullptr)};
  XTimeList merged;
  mgr.GetTimeListFromEvents(merged, overlapping);
  EXPECT_EQ(SpansOf(merged), (Spans{{0, 20}}));
  for (XSingleEvent* e : overlapping) delete e;

  EventsManager::TimeListMap maps;
  // An entry that no event accounts for shows whether a call replaces a list or appends to it.
  maps[other].Append(I(99, 99));
  // The manager holds four events but three types, so the result counts entries.
  EXPECT_EQ(mgr.GetEventsTimeListMap(maps), 3u);
  EXPECT_EQ(SpansOf(maps[other]), (Spans{{1, 1}})) << "replaced";
  EventsManager::TimeListMap maps2;
  maps2[other].Append(I(99, 99));
  // This form takes a range and keeps what a list already had. Of the Stim events at 30 and 10,
  // only the latter is within 0 to 20.
  EXPECT_EQ(mgr.GetEventsTimeListMap2(maps2, &range), 3u);
  EXPECT_EQ(SpansOf(maps2[other]), (Spans{{99, 99}, {1, 1}})) << "appended";
  EXPECT_EQ(SpansOf(maps2[stim]), (Spans{{10, 10}}));
}

TEST_F(EventsManagerTest, RemoveEventsOutsideInterval) {
  XEventType* a = Type("a");
  XSingleEvent* cut = Ev(a, 50, 150);
  Ev(a, 300, 310);
  Ev(a, 120, 130);
  // Tags other than 0 let the check below show that cutting an event resets them.
  cut->GetTimeInterval()->SetTags(5, 6);
  Counter listener(mgr.m_mfEvents);
  // The event 50 to 150 is cut to 100 to 150 and stays the same object, 300 to 310 goes, and 120
  // to 130 fits as it is. The order does not change.
  EXPECT_EQ(mgr.RemoveEventsOutsideInterval(I(100, 200), nullptr), 1u);
  EXPECT_EQ(AllSpans(), (Spans{{100, 150}, {120, 130}}));
  EXPECT_EQ(cut->GetTimeInterval()->GetTag1(), 0);
  EXPECT_EQ(listener.count, 1);
}

TEST_F(EventsManagerTest, CopyIsDeepAndSorted) {
  XEventType* a = Type("a");
  XEventType* b = Type("b");
  // Events are added against time and type order, so that the copy's sorting shows.
  Ev(b, 5, 5);
  Ev(a, 30, 30);
  Ev(a, 5, 6);
  mgr.SetEventsSR(512);
  Counter listener(mgr.m_mfEvents);
  // Gives the original a history to copy. It also makes the one call that listener has counted at
  // the end of the test.
  mgr.m_mfEvents.AppendTopic("edit", nullptr, "", nullptr);

  EventsManager copy(mgr);
  EXPECT_EQ(copy.GetEventsSR(), 512u);
  EXPECT_TRUE(copy.m_mfEvents.HasHistory());
  EXPECT_EQ(copy.m_mfEvents.GetName(), "m_mfEvents");
  EXPECT_TRUE(copy.m_mfEvents.GetListeners().empty()) << "listeners stay with the original";
  ASSERT_EQ(copy.GetNumTypes(), 2u);
  XEventType* ca = *copy.GetTypeBegin();
  EXPECT_NE(ca, a);
  EXPECT_STREQ(ca->GetLabel(), "a");
  std::list<XSingleEvent*> evs(copy.GetEventBegin(), copy.GetEventEnd());
  EXPECT_EQ(SpansOf(evs), (Spans{{5, 6}, {5, 5}, {30, 30}})) << "type a first on equal begins";
  // Each copied event must refer to a type of the copy; a pointer to an original type would dangle
  // once the original is gone.
  for (XSingleEvent* e : evs) {
    EXPECT_NE(e->GetType(), a);
    EXPECT_NE(e->GetType(), b);
  }
  // Emptying the copy must not reach the original's listener.
  copy.RemoveAllEvents(nullptr);
  EXPECT_EQ(listener.count, 1);
}

TEST_F(EventsManagerTest, ListenersMayOutliveTheManager) {
  // Held by pointer so that the manager can be destroyed while the listener still exists.
  auto owned = std::make_unique<EventsManager>();
  Counter listener(owned->m_mfEvents);
  owned.reset();
  EXPECT_EQ(listener.count, 1) << "told of the final removal";
  // The flag died with the manager, so the listener must not keep a pointer to it.
  EXPECT_EQ(listener.GetManagedFlag(), nullptr);
}

TEST_F(EventsManagerTest, DumpWritesOnlyAfterChanges) {
  const std::string path = platform::ConfigHome() + "QexStudio/events.log";
  // Time zero as the origin makes the absolute and relative times in the dump equal.
  XTime64 origin(0, 1000);
  // An empty manager has nothing new to write, so not even the file is created.
  EXPECT_EQ(mgr.DumpEvents(&origin), 0);
  EXPECT_FALSE(platform::FileExists(path));

  // The table is shared by all types and stays changed after this test; the dump takes its class
  // column from it.
  XEventType::smClassLabel[Event::Class::State] = "State";
  XEventType* a = Type("Blink");
  Ev(a, 1500, 2750);
  EXPECT_EQ(mgr.DumpEvents(&origin), 0);
  const std::string text = qextest::ReadFile(path);
  EXPECT_EQ(text,
            "----------------------Dump start-----------------------\n"
            "n: 0\tBlink\tState\tBlink\t\tStart: Abs: 00:00:01.500\tRel: 00:00:01.500"
            "\tEnd: Abs: 00:00:02.750\tRel: 00:00:02.750\tDuration: 00:00:01.250]\n"
            "----------------------Dump End-------------------------\n");
  // Replaces the log with a marker, which another write would destroy.
  qextest::WriteFile(path, "kept");
  EXPECT_EQ(mgr.DumpEvents(&origin), 1) << "unchanged count: the count, no writing";
  EXPECT_EQ(qextest::ReadFile(path), "kept");
}

}  // namespace
