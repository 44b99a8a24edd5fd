/*
 * Owns a recording's event types and single events as two lists of raw pointers and answers
 * queries by scanning them in list order. Adding takes ownership and removing deletes, and since
 * each event points to its type, a type must not be deleted while events still refer to it.
 * Changes are recorded as topics in m_mfEvents, except by the Fast adds and the sorts, and m_added
 * remembers the events that came in through the recording calls. Range queries share one
 * closed-interval test. The directional searches expect the events sorted by begin, which adding
 * does not restore, so SortEvents has to run first.
 */
#include "tracecore/events/eventsmanager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/timekeys.h"

namespace {

// Topic texts of the history, as the recordings' histories have always had them.
constexpr char kAddedType[] = "Added Event Type";
constexpr char kAddedEvent[] = "Added Single Event";
constexpr char kAddedGroup[] = "Addedd Group Of Events";
constexpr char kRemovedEvent[] = "Removed Single Event";
constexpr char kRemovedOfType[] = "Removed All Single Events of a Type";
constexpr char kRemovedType[] = "Removed Event Type";
constexpr char kRemovedAll[] = "Removed All Events";
constexpr char kCompacted[] = "Compacted Event Type";

// Only A to Z are folded, independent of the locale; other bytes, such as those of an accented
// letter in UTF-8, have to match exactly.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(std::string const& a, std::string const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool ModeMatches(Event::BuildMode::enMode typeMode, Event::BuildMode::enMode wanted) {
  // One shared bit is enough, and a wanted mode of 0 takes every type. A type whose own mode is 0
  // passes only then, unlike in GetEventsOfClass.
  return wanted == 0 || (typeMode & wanted) != 0;
}

// Range tests of event intervals against one range with both ends closed, on
// tick counts where the times allow it (exactly what the time comparisons give).
class RangeTest {
 public:
  // The range is kept by reference and has to outlive the test. Ticks are used only if both of its
  // ends convert and share one resolution; otherwise each test falls back on comparing times.
  explicit RangeTest(XTimeInterval const& range) : m_range(range) {
    m_ticks = tracecore::TickCount(range.Begin(), m_begin) && tracecore::TickCount(range.End(), m_end) &&
              range.Begin()->GetResolutionSR() == range.End()->GetResolutionSR();
    if (m_ticks) m_resolution = range.Begin()->GetResolutionSR();
  }

  // The range intersects the interval.
  bool Meets(XTimeInterval const& iv) const {
    long long b = 0, e = 0;
    // The three cases are: the range holds the interval's begin, holds its end, or lies inside it.
    // For a range of 10 to 20, the interval 5 to 10 meets it by its end, 5 to 30 by the third
    // case, and 21 to 30 not at all.
    if (Keys(iv, b, e))
      return (m_begin <= b && m_end >= b) || (m_begin <= e && m_end >= e) || (m_begin >= b && m_end <= e);
    return m_range.Intersects(iv, XTimeInterval::Closed);
  }

  // The range contains the interval.
  bool Holds(XTimeInterval const& iv) const {
    long long b = 0, e = 0;
    if (Keys(iv, b, e)) return m_begin <= b && b <= m_end && m_begin <= e && e <= m_end;
    return m_range.Contains(iv, XTimeInterval::Closed);
  }

 private:
  // Tick counts compare only at equal resolution, so both ends must have the range's. On false, b
  // and e may be half filled and must not be used.
  bool Keys(XTimeInterval const& iv, long long& b, long long& e) const {
    return m_ticks && iv.Begin() && iv.End() && iv.Begin()->GetResolutionSR() == m_resolution &&
           iv.End()->GetResolutionSR() == m_resolution && tracecore::TickCount(iv.Begin(), b) &&
           tracecore::TickCount(iv.End(), e);
  }

  XTimeInterval const& m_range;
  bool m_ticks = false;
  unsigned int m_resolution = 0;
  long long m_begin = 0;
  long long m_end = 0;
};

// Works on the caller's whole list: events it held before the query are sorted along with the new
// ones and included in the returned size.
std::size_t Finish(std::list<XSingleEvent*>& events, bool sort) {
  if (sort) tracecore::SortEventsByBegin(events);
  return events.size();
}

// A null time is neither before nor after another, so the searches pass over events without a
// begin and find nothing for a null time.
bool Before(XTime const* a, XTime const* b) { return a && b && a->IsLessThan(b); }
bool After(XTime const* a, XTime const* b) { return a && b && a->IsGreaterThan(b); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

EventsManager::EventsManager() : m_mfEvents("m_mfEvents") {}

// The copy gets its own types and events, each event cloned onto the clone of its type. Events
// whose type is not in the source's type list are not taken over, and neither is the set of added
// events.
EventsManager::EventsManager(EventsManager const& other)
    : m_mfEvents("m_mfEvents"), m_eventsSR(other.m_eventsSR) {
  m_mfEvents = other.m_mfEvents;
  // Type after type, each with its events in list order, then one stable sort.
  std::unordered_map<XEventType const*, std::vector<XSingleEvent const*>> byType;
  for (XSingleEvent const* e : other.m_events) byType[e->GetType()].push_back(e);
  for (XEventType const* t : other.m_types) {
    XEventType* copy = t->Clone();
    m_types.push_back(copy);
    auto found = byType.find(t);
    if (found == byType.end()) continue;
    for (XSingleEvent const* e : found->second) m_events.push_back(e->Clone(copy));
  }
  SortEvents();
}

// The members still exist while the destructor's body runs, so the topic that the removal records
// has a live flag to go to.
EventsManager::~EventsManager() { RemoveAllEvents(nullptr); }

unsigned long long EventsManager::Init() { return RemoveAllEvents(nullptr); }

unsigned long long EventsManager::Record(char const* topic, FlagListener* sender) {
  return m_mfEvents.AppendTopic(topic, sender, "", nullptr);
}

// ---------------------------------------------------------------------------
// Adding and removing

int EventsManager::AddEventType(XEventType* type, FlagListener* sender) {
  // Null is ignored and answers 0, just like a successful add. A pointer must be added only once,
  // because RemoveAllEvents deletes every entry of the list.
  if (!type) return 0;
  m_types.push_back(type);
  Record(kAddedType, sender);
  return 0;
}

void EventsManager::FastAddEventType(XEventType* type) {
  if (type) m_types.push_back(type);
}

int EventsManager::AddSingleEvent(XSingleEvent* event, FlagListener* sender) {
  if (!event) return 0;
  m_events.push_back(event);
  m_added.insert(event);
  Record(kAddedEvent, sender);
  return 0;
}

// Besides recording no topic, this leaves the event out of m_added, so GetAddedEvents will not
// report it.
void EventsManager::FastAddSingleEvent(XSingleEvent* event) {
  if (event) m_events.push_back(event);
}

int EventsManager::AddGroupOfEvents(std::list<XSingleEvent*> const& events, FlagListener* sender) {
  PauseManagedFlag pause(m_mfEvents, sender);
  for (XSingleEvent* e : events)
    if (e) {
      m_events.push_back(e);
      m_added.insert(e);
    }
  // One topic stands for the whole group, and it is recorded even if the group was empty or held
  // only nulls.
  Record(kAddedGroup, sender);
  return 0;
}

bool EventsManager::RemoveSingleEvent(XSingleEvent* event, FlagListener* sender) {
  const std::size_t before = m_events.size();
  m_events.remove(event);
  // An unchanged size means that the event is not in the list; it is then neither deleted nor
  // recorded and stays with the caller.
  if (m_events.size() == before) return false;
  // An address left behind in m_added could match a later event allocated at the same place, which
  // would then pass for an added one.
  m_added.erase(event);
  delete event;
  Record(kRemovedEvent, sender);
  return true;
}

void EventsManager::RemoveEvents(std::list<XSingleEvent*>& events, FlagListener* sender) {
  PauseManagedFlag pause(m_mfEvents, sender);
  // One pass over the events list instead of one per event; the events are then
  // deleted and recorded in the order given, as one by one.
  std::unordered_set<XSingleEvent*> wanted(events.begin(), events.end());
  std::unordered_set<XSingleEvent*> taken;
  for (auto it = m_events.begin(); it != m_events.end();) {
    if (wanted.count(*it)) {
      taken.insert(*it);
      it = m_events.erase(it);
    } else {
      ++it;
    }
  }
  for (XSingleEvent* e : events) {
    // Erasing from the set answers 0 for an event that was not in the list and for the second
    // mention of one already deleted, so repeats do no harm. The caller's list keeps its pointers,
    // which dangle for the deleted events.
    if (!taken.erase(e)) continue;
    m_added.erase(e);
    delete e;
    Record(kRemovedEvent, sender);
  }
}

// The type is only compared, never followed, so null removes the events without a type. The topic
// is recorded even when no event matched.
int EventsManager::RemoveAllEventsOfType(XEventType const* type, FlagListener* sender) {
  for (auto it = m_events.begin(); it != m_events.end();) {
    if ((*it)->GetType() == type) {
      m_added.erase(*it);
      delete *it;
      it = m_events.erase(it);
    } else {
      ++it;
    }
  }
  Record(kRemovedOfType, sender);
  return 0;
}

EventsManager::TypeList::iterator EventsManager::RemoveEventType(XEventType* type, FlagListener* sender) {
  auto it = std::find(m_types.begin(), m_types.end(), type);
  if (it == m_types.end()) return it;
  // The events go first because they point to the type. The removal therefore records two topics,
  // and the returned iterator is the type's successor, which lets a caller continue a loop; for an
  // unknown type it is the end.
  RemoveAllEventsOfType(type, sender);
  it = m_types.erase(it);
  delete type;
  Record(kRemovedType, sender);
  return it;
}

unsigned long long EventsManager::RemoveAllEvents(FlagListener* sender) {
  // Events are deleted before the types they point to, so no event outlives its type.
  for (XSingleEvent* e : m_events) delete e;
  m_events.clear();
  m_added.clear();
  for (XEventType* t : m_types) delete t;
  m_types.clear();
  return Record(kRemovedAll, sender);
}

unsigned int EventsManager::RemoveEventsOutsideInterval(XTimeInterval const& range, FlagListener* sender) {
  PauseManagedFlag pause(m_mfEvents, sender);
  const std::size_t before = m_events.size();
  RangeTest test(range);
  std::vector<XSingleEvent*> gone;
  std::unordered_set<XSingleEvent*> goneSet;
  for (XSingleEvent* e : m_events) {
    // A pointer listed twice is collected once, so that it is also deleted once.
    if (goneSet.count(e)) continue;
    XTimeInterval const& iv = *e->GetTimeInterval();
    // For a range of 100 to 200, an event from 120 to 150 stays as it is, one from 180 to 250 is
    // given the time that SmallerAndInterval returns, and one from 210 to 220 is removed. This
    // test has to come before Meets, because an interval inside the range meets it too.
    if (test.Holds(iv)) continue;
    if (test.Meets(iv)) {
      e->SetTime(SmallerAndInterval(iv, range));
      continue;
    }
    gone.push_back(e);
    goneSet.insert(e);
  }
  if (!gone.empty()) {
    // The list drops its entries before the events are deleted, so it never holds a dangling
    // pointer.
    m_events.remove_if([&goneSet](XSingleEvent* e) { return goneSet.count(e) != 0; });
    for (XSingleEvent* e : gone) {
      m_added.erase(e);
      delete e;
      Record(kRemovedEvent, nullptr);
    }
  }
  // Counts removed list entries only; events that were given a new time are not included.
  return static_cast<unsigned int>(before - m_events.size());
}

// ---------------------------------------------------------------------------
// Editing

void EventsManager::CompactType(XEventType const* type, FlagListener* sender, bool removeDuplicated) {
  XTimeList list;
  GetTimeListFromType(list, type);
  const std::size_t size = list.size();
  if (removeDuplicated) list.RemoveDuplicated();
  list.RemoveOverlap();
  // The size is the only sign of a change. When it stayed the same, the existing events are kept,
  // and pointers to them remain valid.
  if (list.size() == size) return;
  RemoveAllEventsOfType(type, sender);
  for (XTimeInterval const& iv : list) {
    // The new events are built from type and interval alone, so nothing else of the old ones
    // carries over, and pointers to the old ones dangle. They count as added and go to the end of
    // the list, out of begin order until SortEvents runs.
    m_events.push_back(type->CreateSingleEvent(iv, nullptr));
    m_added.insert(m_events.back());
    Record(kAddedEvent, nullptr);
  }
  Record(kCompacted, sender);
}

int EventsManager::CompactEventType(XEventType const* type, FlagListener* sender) {
  // Null and types that cannot be edited answer -10, whereas CompactAllEvents passes over such
  // types and still answers 0.
  if (!type || !type->IsEditable()) return -10;
  PauseManagedFlag pause(m_mfEvents, sender);
  CompactType(type, sender, true);
  return 0;
}

int EventsManager::CompactAllEvents(FlagListener* sender) {
  PauseManagedFlag pause(m_mfEvents, sender);
  // CompactType changes the events list but not the types list, so this loop's iterators stay
  // valid.
  for (XEventType const* t : m_types)
    if (t->IsEditable()) CompactType(t, sender, false);
  return 0;
}

void EventsManager::MergeAllEventsWithSameClassAndLabel() {
  std::unordered_map<XEventType const*, XEventType*> firstOf;
  std::vector<XEventType*> aside;
  for (Event::Class::enClass cls : {Event::Class::Spot, Event::Class::State}) {
    // A new map for each class keeps a spot type and a state type of the same label apart. With
    // spot types "A", "A" and "a" and a state type "A", only the second spot "A" is merged, into
    // the first: labels are compared with case here, unlike in GetEventType.
    std::map<std::string, XEventType*> first;
    for (XEventType* t : m_types) {
      if (t->GetClass() != cls) continue;
      auto [it, added] = first.emplace(t->GetLabel(), t);
      if (added) continue;
      firstOf[t] = it->second;
      aside.push_back(t);
    }
  }
  if (aside.empty()) return;
  for (XSingleEvent* e : m_events) {
    auto found = firstOf.find(e->GetType());
    // Events have to move to the kept type before the loop below, since RemoveEventType deletes
    // those that still point to the type it removes.
    if (found != firstOf.end()) e->SetType(found->second);
  }
  for (XEventType* t : aside) RemoveEventType(t, nullptr);
}

std::size_t EventsManager::GetAddedEvents(std::list<XSingleEvent*>& events) const {
  // Walking the list instead of the set gives the events in list order, not in the order of their
  // addresses.
  for (XSingleEvent* e : m_events)
    if (m_added.count(e)) events.push_back(e);
  return events.size();
}

int EventsManager::SortEvents() {
  tracecore::SortEventsByBegin(m_events);
  return 0;
}

int EventsManager::SortEvents(std::list<XSingleEvent*>& events) const {
  tracecore::SortEventsByBegin(events);
  return 0;
}

XSingleEvent* EventsManager::GetSingleEvent(unsigned long long n) const {
  // Positions count from 0. Reaching one walks the linked list, so visiting all events by number
  // takes quadratic time.
  if (n >= m_events.size()) return nullptr;
  auto it = m_events.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(n));
  return *it;
}

// ---------------------------------------------------------------------------
// Type queries

XEventType* EventsManager::GetEventType(char const* label, Event::Class::enClass cls,
                                        Event::BuildMode::enMode mode) const {
  // A null label searches for the empty one. If several types match, the first in the types list
  // is returned.
  const std::string wanted = label ? label : "";
  for (XEventType* t : m_types)
    if (t->GetClass() == cls && ModeMatches(t->GetMode(), mode) &&
        SameTextIgnoringCase(t->GetLabel(), wanted))
      return t;
  return nullptr;
}

std::size_t EventsManager::GetEventTypesOfClass(std::list<XEventType*>& types, Event::Class::enClass cls,
                                                Event::BuildMode::enMode mode) const {
  for (XEventType* t : m_types)
    if (t->GetClass() == cls && ModeMatches(t->GetMode(), mode)) types.push_back(t);
  return types.size();
}

// Counts the event types of the class, not their single events.
unsigned long long EventsManager::GetNumEventOfClass(Event::Class::enClass cls) const {
  return std::count_if(m_types.begin(), m_types.end(),
                       [cls](XEventType const* t) { return t->GetClass() == cls; });
}

std::set<Event::Class::enClass> EventsManager::GetEventClassSet() const {
  std::set<Event::Class::enClass> classes;
  for (XEventType const* t : m_types) classes.insert(t->GetClass());
  return classes;
}

// ---------------------------------------------------------------------------
// Event queries

std::size_t EventsManager::GetEventsOfType(std::list<XSingleEvent*>& events, XEventType const* type,
                                           bool sort) const {
  for (XSingleEvent* e : m_events)
    if (e->GetType() == type) events.push_back(e);
  return Finish(events, sort);
}

std::size_t EventsManager::GetEventsOfTypeSet(std::list<XSingleEvent*>& events, TypeSet const& types,
                                              bool sort) const {
  for (XSingleEvent* e : m_events)
    if (types.count(e->GetType())) events.push_back(e);
  return Finish(events, sort);
}

std::size_t EventsManager::GetEventsOfClass(std::list<XSingleEvent*>& events, Event::Class::enClass cls,
                                            Event::BuildMode::enMode mode) const {
  for (XSingleEvent* e : m_events) {
    XEventType const* t = e->GetType();
    // Types of mode 0 pass whatever mask is given, and a mask of 0 selects only them. Events
    // without a type are skipped.
    if (t && t->GetClass() == cls && (t->GetMode() == 0 || (t->GetMode() & mode) != 0)) events.push_back(e);
  }
  SingleEventListSort(events);
  return events.size();
}

std::size_t EventsManager::GetEventListInRange1(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                                Event::Class::enClass cls, bool sort) const {
  RangeTest test(range);
  // Touching is enough: an event that ends exactly at the range's begin is included.
  // GetEventsOccurrences asks for more, namely that the event lies wholly inside.
  for (XSingleEvent* e : m_events)
    if (e->GetClass() == cls && test.Meets(*e->GetTimeInterval())) events.push_back(e);
  return Finish(events, sort);
}

std::size_t EventsManager::GetEventListInRange2(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                                XEventType const* type, bool sort) const {
  RangeTest test(range);
  // A null type selects events of every type here, while in GetEventsOfType it selects those
  // without a type.
  for (XSingleEvent* e : m_events)
    if ((!type || e->GetType() == type) && test.Meets(*e->GetTimeInterval())) events.push_back(e);
  return Finish(events, sort);
}

std::size_t EventsManager::GetEventListInRange3(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                                TypeSet const& types, bool sort) const {
  RangeTest test(range);
  for (XSingleEvent* e : m_events)
    if (types.count(e->GetType()) && test.Meets(*e->GetTimeInterval())) events.push_back(e);
  return Finish(events, sort);
}

unsigned long long EventsManager::GetNumEventOfType(XEventType const* type,
                                                    XTimeInterval const* range) const {
  unsigned long long n = 0;
  if (!range) {
    for (XSingleEvent const* e : m_events) n += e->GetType() == type;
    return n;
  }
  RangeTest test(*range);
  // Counts events that merely meet the range: for 100 to 200, one from 190 to 210 is counted here
  // but missing from GetEventsOccurrences, so the two numbers can differ.
  for (XSingleEvent const* e : m_events) n += e->GetType() == type && test.Meets(*e->GetTimeInterval());
  return n;
}

XSingleEvent* EventsManager::GetEventFromTime(XTime const* t, Event::Class::enClass cls, unsigned int rate,
                                              int tolerance) const {
  XSingleEvent* answer = nullptr;
  long long best = 0;
  for (XSingleEvent* e : m_events) {
    if (e->GetClass() != cls) continue;
    XTimeInterval const& iv = *e->GetTimeInterval();
    bool hit;
    // Only events without duration get the tolerance, since a single instant would hardly ever be
    // hit. With a tolerance of 5, an event at sample 100 is hit from 95 to 105.
    if (iv.HasDuration()) {
      hit = iv.Contains(t, XTimeInterval::Closed);
    } else {
      XTimeInterval widened(iv);
      widened.AdjustRange(-tolerance, tolerance, rate);
      hit = widened.Contains(t, XTimeInterval::Closed);
    }
    if (!hit) continue;
    std::unique_ptr<XTime> centre(e->GetCenterTime(rate));
    const long long distance = centre ? std::llabs(centre->GetSamplesFrom(t, rate)) : 0;
    // The event whose centre is nearest wins; on equal distances the earlier one in the list
    // stays. An event without a centre counts as distance 0.
    if (!answer || distance < best) {
      answer = e;
      best = distance;
    }
  }
  return answer;
}

XSingleEvent* EventsManager::EventSearchByType(XEventType const* type, XTime const* t,
                                               Search::Direction direction) const {
  if (!type) return nullptr;
  // Going backward from the end, the first event that begins before t is the nearest one only
  // while the list is sorted by begin; the same holds for the forward search. An event beginning
  // exactly at t is found in neither direction.
  if (direction == Search::Backward) {
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
      if ((*it)->GetType() == type && Before((*it)->GetBeginTime(), t)) return *it;
  } else if (direction == Search::Forward) {
    for (XSingleEvent* e : m_events)
      if (e->GetType() == type && After(e->GetBeginTime(), t)) return e;
  }
  return nullptr;
}

XSingleEvent* EventsManager::EventSearchAdjacent(XSingleEvent const* event,
                                                 Search::Direction direction) const {
  if (!event) return nullptr;
  XEventType const* type = event->GetType();
  XTime const* t = event->GetBeginTime();
  // The begins are compared strictly, so events of the type that share this event's begin are
  // skipped. With begins 10, 20, 20 and 30, either event at 20 leads back to 10 and forward to 30.
  if (direction == Search::Backward) {
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
      if (*it != event && (*it)->GetType() == type && Before((*it)->GetBeginTime(), t)) return *it;
  } else if (direction == Search::Forward) {
    for (XSingleEvent* e : m_events)
      if (e != event && e->GetType() == type && After(e->GetBeginTime(), t)) return e;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Time lists and maps

int EventsManager::GetTimeListFromType(XTimeList& list, XEventType const* type) const {
  std::list<XSingleEvent*> events;
  GetEventsOfType(events, type, true);
  // The intervals are added to what the list already holds, in begin order and with overlaps kept;
  // CompactType relies on the overlaps still being there.
  for (XSingleEvent const* e : events) list.Append(*e->GetTimeInterval());
  return 0;
}

int EventsManager::GetTimeListFromTypeSet(XTimeList& list, TypeSet const& types) const {
  std::list<XSingleEvent*> events;
  GetEventsOfTypeSet(events, types, true);
  for (XSingleEvent const* e : events) list.Append(*e->GetTimeInterval());
  return 0;
}

int EventsManager::GetTimeListFromEvents(XTimeList& list, std::list<XSingleEvent*> const& events) const {
  for (XSingleEvent const* e : events) list.Append(*e->GetTimeInterval());
  // Applies to the whole list, including intervals it held before the call.
  list.RemoveOverlap();
  return 0;
}

std::size_t EventsManager::GetEventsOccurrences(XEventType const* type, XTimeList& list,
                                                XTimeInterval const* range) const {
  // The list is replaced, not extended. AverageTypeBase::Prepare takes its triggers and conditions
  // from here with the recording as range, so an event that reaches out of the recording is no
  // candidate there.
  list.clear();
  if (!range) {
    for (XSingleEvent const* e : m_events)
      if (e->GetType() == type) list.Append(*e->GetTimeInterval());
    return list.size();
  }
  RangeTest test(*range);
  for (XSingleEvent const* e : m_events)
    if (e->GetType() == type && test.Holds(*e->GetTimeInterval())) list.Append(*e->GetTimeInterval());
  return list.size();
}

std::size_t EventsManager::GetEventsOccurrences(Event::Class::enClass cls, char const* label, XTimeList& list,
                                                bool ignoreCase, XTimeInterval const* range) const {
  const std::string wanted = label ? label : "";
  std::vector<XEventType const*> matching;
  for (XEventType const* t : m_types) {
    if (t->GetClass() != cls) continue;
    // Type labels were compared through a 256-byte buffer: their first 255 bytes count.
    const std::string mine = std::string(t->GetLabel()).substr(0, 255);
    if (ignoreCase ? SameTextIgnoringCase(mine, wanted) : mine == wanted) matching.push_back(t);
  }
  // Without a matching type the list keeps its old content, and the returned size is that of the
  // old content.
  if (matching.empty()) return list.size();

  list.clear();
  std::unordered_map<XEventType const*, std::vector<XTimeInterval const*>> byType;
  // Every matching type gets its entry up front, so the lookup below doubles as the type filter.
  for (XEventType const* t : matching) byType[t];
  std::optional<RangeTest> test;
  if (range) test.emplace(*range);
  for (XSingleEvent const* e : m_events) {
    auto found = byType.find(e->GetType());
    if (found == byType.end()) continue;
    if (test && !test->Holds(*e->GetTimeInterval())) continue;
    found->second.push_back(e->GetTimeInterval());
  }
  // The result is grouped by type, in the order of the types list, and follows the events list
  // within each type; it is not sorted by time across types.
  for (XEventType const* t : matching)
    for (XTimeInterval const* iv : byType[t]) list.Append(*iv);
  return list.size();
}

std::size_t EventsManager::GetEventsCountMap(CountMap& counts, Event::Class::enClass cls,
                                             bool allTypes) const {
  // Sets types of other classes to 0 as well and overwrites counts that the map brought along.
  // Without it, new counts are added to existing ones, and a type without events gets no entry.
  if (allTypes)
    for (XEventType const* t : m_types) counts[t] = 0;
  for (XSingleEvent const* e : m_events)
    if (e->GetClass() == cls) ++counts[e->GetType()];
  return counts.size();
}

std::size_t EventsManager::GetEventsCountMap(CountMap& counts) const {
  for (XSingleEvent const* e : m_events) ++counts[e->GetType()];
  return counts.size();
}

std::size_t EventsManager::GetEventsTimeListMap(TimeListMap& lists) const {
  std::unordered_map<XEventType const*, std::vector<XTimeInterval const*>> byType;
  for (XSingleEvent const* e : m_events) byType[e->GetType()].push_back(e->GetTimeInterval());
  for (XEventType const* t : m_types) {
    auto found = byType.find(t);
    if (found == byType.end()) continue;
    XTimeList list;
    for (XTimeInterval const* iv : found->second) list.Append(*iv);
    // Replaces a list the map already had for the type, whereas GetEventsTimeListMap2 appends to
    // it. Types without events get no entry.
    lists[t] = std::move(list);
  }
  return lists.size();
}

std::size_t EventsManager::GetEventsTimeListMap2(TimeListMap& lists, XTimeInterval const* range) const {
  if (!range) {
    for (XSingleEvent const* e : m_events) lists[e->GetType()].Append(*e->GetTimeInterval());
    return lists.size();
  }
  RangeTest test(*range);
  for (XSingleEvent const* e : m_events)
    if (test.Holds(*e->GetTimeInterval())) lists[e->GetType()].Append(*e->GetTimeInterval());
  return lists.size();
}

// ---------------------------------------------------------------------------
// Dump

int EventsManager::DumpEvents(XTime const* origin) {
  // Only the number of events is compared, so a change that keeps the number does not lead to a
  // new dump. In that case the number itself is returned.
  if (m_events.size() == m_dumpCount) return static_cast<int>(m_dumpCount);
  m_dumpCount = m_events.size();

  const std::string folder = platform::ConfigHome() + "QexStudio/";
  platform::MakeDirs(folder);
  platform::AtomicFile file;
  // Cleared so that a value left by an earlier call is not returned as the reason of this failure;
  // EIO stands in when the failing step sets none.
  errno = 0;
  if (!file.Open(folder + "events.log")) return errno ? errno : EIO;

  auto text = [origin](XTime const* t) {
    return t ? ClockText(t, origin, XTime::dtTimeMs) : std::string("-");
  };
  auto from = [](XTime const* t, XTime const* base) {
    return t ? t->GetStringFrom(base, XTime::dtTimeMs) : std::string("-");
  };
  std::string out = "----------------------Dump start-----------------------\n";
  unsigned int n = 0;
  for (XSingleEvent const* e : m_events) {
    char number[32];
    std::snprintf(number, sizeof number, "n: %u\t", n++);
    out += number;
    // An event without a type still gets its numbered line, but no times.
    if (XEventType const* t = e->GetType()) {
      XTime const* begin = e->GetBeginTime();
      XTime const* end = e->GetEndTime();
      out += std::string(t->GetLabel()) + "\t";
      out += GetClassLabel(t) + "\t" + t->GetLabel() + "\t";
      out += "\tStart: Abs: " + text(begin) + "\tRel: " + from(begin, origin);
      out += "\tEnd: Abs: " + text(end) + "\tRel: " + from(end, origin);
      out += "\tDuration: " + from(end, begin) + "]";
    }
    out += "\n";
  }
  out += "----------------------Dump End-------------------------\n";
  // The whole text is built in memory first, and Commit runs only after Write has succeeded.
  if (!file.Write(out) || !file.Commit()) return errno ? errno : EIO;
  return 0;
}
