#pragma once
// The trials of an evoked-response recording: every asked event (one a trial,
// named by the symbol the user attends) with the trigger events (one a flash)
// that begin inside it, a selection flag for each, and, after Compute, the
// triggers of each trial that survive the discarding of marked flashes, filed
// by trigger type.
//
// Events are known by identity; they belong to the recording's events manager
// and must outlive the list. Every list handed out is in time order.
#include <list>
#include <map>

class EventsManager;
class XEventType;
class XSingleEvent;

class AskedTrgList {
 public:
  using EventList = std::list<XSingleEvent*>;
  using TypeList = std::list<XEventType*>;
  using KeptMap = std::map<XEventType*, EventList>;

  // The discard modes of Compute.
  enum DiscardMode : int { KeepAll = 0, ContainsBegin = 1, IntersectsSegment = 2 };

  // Rebuilds the list from the events of the asked and trigger types; every
  // event found starts selected. The number of trigger events inside at least
  // one asked event.
  int SetAskedAndTriggers(EventsManager* manager, TypeList const& askedTypes, TypeList const& triggerTypes);
  // Files the selected triggers that the discard events spare (each trigger's
  // segment is its interval moved by the two offsets, in samples at
  // `offsetRate`, the recording's, or the events' rate for 0: events may be
  // kept finer than the samples) and clears the flag of every asked event left without a
  // trigger of one of the types flashed inside it. Returns the number of
  // iterations every selected asked event can give: the smallest kept count of
  // one trigger type over them (2147483647 when none is selected).
  int Compute(EventsManager* manager, EventList const& discard, int mode, int beginOffset, int endOffset,
              unsigned int offsetRate = 0);
  // -10 for an event that is not an asked event of the list; otherwise sets its
  // flag and the flags of its triggers. 0.
  int SetAskedSelected(XSingleEvent* asked, bool flag);
  void SelectAll();
  void DeselectAll();
  bool IsAskedSelected(XSingleEvent const* asked) const;

  // Each appends to the list, sorts it by time and returns its size.
  int GetAsked(EventList& out) const;
  int GetSelectedAsked(EventList& out) const;
  int GetTriggers(EventList& out) const;
  // The triggers beginning inside the asked event (empty for an unknown one).
  EventList GetTriggersOfAsked(XSingleEvent* asked) const;
  // The kept triggers of the asked event by type (null before Compute or for
  // an event that kept none).
  KeptMap const* GetKeptTriggers(XSingleEvent* asked) const;
  // The number of distinct types among the selected triggers.
  int GetTriggerTypeCount() const;
  void Clear();

 private:
  std::map<XSingleEvent*, KeptMap> keptTriggers;
  std::map<XSingleEvent*, EventList> insideTriggers;
  std::map<XSingleEvent*, bool> triggerSelected;
  std::map<XSingleEvent*, bool> askedSelected;
};
