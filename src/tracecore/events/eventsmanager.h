#pragma once
// The event types and events of one recording.
//
// Format drivers fill the manager while reading a file (the Fast operations
// record nothing); viewers, dialogs and analyses query it; user edits go through
// its add, remove and compact operations, each recorded as a topic on the change
// flag m_mfEvents, which notifies its listeners (never the sender given to the
// operation). Bulk edits hold the notifications back and deliver one at the end.
//
// Ownership: the manager owns every type and event it holds and deletes them
// when they are removed, when it is cleared and when it is destroyed. Every
// event added has a type of the same manager. The lists hold plain pointers so
// that callers iterate them as lists of events and types.
//
// Queries append to the caller's list in events-list order and return the
// list's size; a true `sort` argument then sorts the whole list by begin time,
// events with equal begins keeping their order.

#include <list>
#include <map>
#include <set>
#include <unordered_set>

#include "tracecore/events/eventtypes.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/flags.h"
#include "tracecore/recording/intervals.h"

namespace Search {
using Direction = int;
constexpr Direction Forward = 0;   // toward later times
constexpr Direction Backward = 1;  // toward earlier times
}  // namespace Search

class EventsManager {
 public:
  using EventList = std::list<XSingleEvent*>;
  using TypeList = std::list<XEventType*>;
  using TypeSet = std::set<XEventType const*>;
  using CountMap = std::map<XEventType const*, unsigned long long>;
  using TimeListMap = std::map<XEventType const*, XTimeList>;

  // Public so that listeners can register with it.
  ManagedFlag m_mfEvents;

  EventsManager();
  // A deep copy: clones of the types, the events cloned onto them (events whose
  // type the source does not hold are left out), sorted by begin time. The flag
  // takes the source's history, pause and tracing, not its listeners.
  EventsManager(EventsManager const& other);
  EventsManager& operator=(EventsManager const&) = delete;
  ~EventsManager();

  // Removes everything: the result of RemoveAllEvents(nullptr).
  unsigned long long Init();

  // Adding: the manager takes ownership; the events list is not re-sorted. A null
  // pointer is ignored.
  int AddEventType(XEventType* type, FlagListener* sender);
  void FastAddEventType(XEventType* type);
  int AddSingleEvent(XSingleEvent* event, FlagListener* sender);
  void FastAddSingleEvent(XSingleEvent* event);
  // One notification for the whole group.
  int AddGroupOfEvents(std::list<XSingleEvent*> const& events, FlagListener* sender);

  // Takes the event out of the list and deletes it: true. An event the manager
  // does not hold stays the caller's and nothing is recorded: false.
  bool RemoveSingleEvent(XSingleEvent* event, FlagListener* sender);
  // RemoveSingleEvent for each event of the list, with one notification.
  void RemoveEvents(std::list<XSingleEvent*>& events, FlagListener* sender);
  int RemoveAllEventsOfType(XEventType const* type, FlagListener* sender);
  // Removes the type's events, then the type. Returns the position after it in
  // the types list (the end for a type the manager does not hold, which is left alone).
  TypeList::iterator RemoveEventType(XEventType* type, FlagListener* sender);
  // Deletes every event and type; returns the number of topics in the history.
  unsigned long long RemoveAllEvents(FlagListener* sender);
  // Keeps the events the range contains, cuts those it meets to the range and
  // removes the others; returns the number removed.
  unsigned int RemoveEventsOutsideInterval(XTimeInterval const& range, FlagListener* sender);

  // Replaces overlapping (and duplicate) events of an editable type by one new
  // event each; -10 for a type that is not editable.
  int CompactEventType(XEventType const* type, FlagListener* sender);
  // Joins the overlapping events of every editable type.
  int CompactAllEvents(FlagListener* sender);
  // Spot and state types with the same label (letter case counting) become the
  // first of them.
  void MergeAllEventsWithSameClassAndLabel();
  int SortEvents();
  int SortEvents(std::list<XSingleEvent*>& events) const;

  TypeList::iterator GetTypeBegin() { return m_types.begin(); }
  TypeList::iterator GetTypeEnd() { return m_types.end(); }
  TypeList::const_iterator GetTypeBegin() const { return m_types.begin(); }
  TypeList::const_iterator GetTypeEnd() const { return m_types.end(); }
  EventList::iterator GetEventBegin() { return m_events.begin(); }
  EventList::iterator GetEventEnd() { return m_events.end(); }
  EventList::const_iterator GetEventBegin() const { return m_events.begin(); }
  EventList::const_iterator GetEventEnd() const { return m_events.end(); }
  unsigned long long GetNumEvents() const { return m_events.size(); }
  // The events added through the recorded operations (not the Fast ones) since
  // the last ForgetAddedEvents and still held, in events-list order: what the
  // user added to the file as it was read. A copy of the manager has none.
  std::size_t GetAddedEvents(std::list<XSingleEvent*>& events) const;
  unsigned long long GetNumAddedEvents() const { return m_added.size(); }
  void ForgetAddedEvents() { m_added.clear(); }
  bool IsAddedEvent(XSingleEvent const* event) const { return m_added.count(event) != 0; }
  unsigned long long GetNumTypes() const { return m_types.size(); }
  // The n-th event in list order; null when n is out of range.
  XSingleEvent* GetSingleEvent(unsigned long long n) const;
  unsigned int GetEventsSR() const { return m_eventsSR; }
  void SetEventsSR(unsigned int rate) { m_eventsSR = rate; }

  // Type queries, in types-list order. The mode rule: a type qualifies when its
  // mode shares a bit with the given mode, any type when the given mode is 0.
  // Labels compare without regard to (ASCII) letter case.
  XEventType* GetEventType(char const* label, Event::Class::enClass cls, Event::BuildMode::enMode mode) const;
  std::size_t GetEventTypesOfClass(std::list<XEventType*>& types, Event::Class::enClass cls,
                                   Event::BuildMode::enMode mode) const;
  // The number of types (not events) of the class.
  unsigned long long GetNumEventOfClass(Event::Class::enClass cls) const;
  std::set<Event::Class::enClass> GetEventClassSet() const;

  // Event queries.
  std::size_t GetEventsOfType(std::list<XSingleEvent*>& events, XEventType const* type, bool sort) const;
  std::size_t GetEventsOfTypeSet(std::list<XSingleEvent*>& events, TypeSet const& types, bool sort) const;
  // Events of the class whose type's mode shares a bit with the given mode or is
  // 0 (so a given mode of 0 selects only types of mode 0); always sorted.
  std::size_t GetEventsOfClass(std::list<XSingleEvent*>& events, Event::Class::enClass cls,
                               Event::BuildMode::enMode mode) const;
  // Events that the range intersects (ends closed): of a class; of a type (every
  // event for null); of a set of types.
  std::size_t GetEventListInRange1(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                   Event::Class::enClass cls, bool sort) const;
  std::size_t GetEventListInRange2(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                   XEventType const* type, bool sort) const;
  std::size_t GetEventListInRange3(XTimeInterval const& range, std::list<XSingleEvent*>& events,
                                   TypeSet const& types, bool sort) const;
  unsigned long long GetNumEventOfType(XEventType const* type, XTimeInterval const* range) const;
  // The event of the class at time t: spot events count `tolerance` samples
  // wide on each side; among several, the one whose centre is nearest (the
  // earlier on a tie).
  XSingleEvent* GetEventFromTime(XTime const* t, Event::Class::enClass cls, unsigned int rate,
                                 int tolerance) const;
  // The nearest event of the type beginning after (Forward) or before (Backward) t.
  XSingleEvent* EventSearchByType(XEventType const* type, XTime const* t, Search::Direction direction) const;
  // The next other event of the same type after or before the given one.
  XSingleEvent* EventSearchAdjacent(XSingleEvent const* event, Search::Direction direction) const;

  // Time lists and maps.
  int GetTimeListFromType(XTimeList& list, XEventType const* type) const;
  int GetTimeListFromTypeSet(XTimeList& list, TypeSet const& types) const;
  int GetTimeListFromEvents(XTimeList& list, std::list<XSingleEvent*> const& events) const;
  std::size_t GetEventsOccurrences(XEventType const* type, XTimeList& list, XTimeInterval const* range) const;
  std::size_t GetEventsOccurrences(Event::Class::enClass cls, char const* label, XTimeList& list,
                                   bool ignoreCase, XTimeInterval const* range) const;
  std::size_t GetEventsCountMap(CountMap& counts, Event::Class::enClass cls, bool allTypes) const;
  std::size_t GetEventsCountMap(CountMap& counts) const;
  std::size_t GetEventsTimeListMap(TimeListMap& lists) const;
  std::size_t GetEventsTimeListMap2(TimeListMap& lists, XTimeInterval const* range) const;

  // Developer dump "events.log" (in the per-user folder "QexStudio/"), written
  // when the number of events changed since the last dump; `origin` is the
  // origin of the relative times.
  int DumpEvents(XTime const* origin);

 private:
  void CompactType(XEventType const* type, FlagListener* sender, bool removeDuplicated);
  unsigned long long Record(char const* topic, FlagListener* sender);

  EventList m_events;
  TypeList m_types;
  std::unordered_set<XSingleEvent const*> m_added;
  unsigned int m_eventsSR = 1;
  unsigned long long m_dumpCount = 0;
};
