#include "trainer/erpdata/askedtrglist.h"

#include <algorithm>
#include <climits>
#include <set>

#include "tracecore/events/eventsmanager.h"

namespace {

int SortedSize(AskedTrgList::EventList& out) {
  SingleEventListSort(out);
  return static_cast<int>(out.size());
}

}  // namespace

int AskedTrgList::SetAskedAndTriggers(EventsManager* manager, TypeList const& askedTypes,
                                      TypeList const& triggerTypes) {
  Clear();
  if (!manager) return 0;
  EventsManager::TypeSet askedSet(askedTypes.begin(), askedTypes.end());
  askedSet.erase(nullptr);
  EventList asked;
  manager->GetEventsOfTypeSet(asked, askedSet, true);
  asked.remove(nullptr);
  for (XSingleEvent* a : asked) askedSelected[a] = true;

  XTimeList askedTimes;
  manager->GetTimeListFromEvents(askedTimes, asked);

  EventsManager::TypeSet triggerSet(triggerTypes.begin(), triggerTypes.end());
  triggerSet.erase(nullptr);
  EventList triggers;
  manager->GetEventsOfTypeSet(triggers, triggerSet, true);
  triggers.remove(nullptr);
  for (XSingleEvent* t : triggers)
    if (askedTimes.Contains(t->GetBeginTime(), XTimeInterval::Closed)) triggerSelected[t] = true;

  for (XSingleEvent* a : asked) {
    const XTimeInterval span(*a->GetTimeInterval());
    EventList& inside = insideTriggers[a];
    for (XSingleEvent* t : triggers) {
      const int where = span.Compare(t->GetBeginTime(), XTimeInterval::Closed);
      if (where > 0) break;
      if (where == 0) inside.push_back(t);
    }
  }
  return static_cast<int>(triggerSelected.size());
}

int AskedTrgList::Compute(EventsManager* manager, EventList const& discard, int mode, int beginOffset,
                          int endOffset, unsigned int offsetRate) {
  keptTriggers.clear();
  XTimeList discardTimes;
  if (manager && !discard.empty()) manager->GetTimeListFromEvents(discardTimes, discard);
  const unsigned int rate = offsetRate ? offsetRate : manager ? manager->GetEventsSR() : 1;

  int available = INT_MAX;
  for (auto& [asked, flag] : askedSelected) {
    EventList& inside = insideTriggers[asked];
    for (XSingleEvent* t : inside) {
      bool& selected = triggerSelected[t];
      if (!selected) continue;
      XTimeInterval segment(*t->GetTimeInterval());
      segment.AdjustRange(beginOffset, endOffset, rate);
      bool discarded = false;
      if (mode == ContainsBegin)
        discarded = discardTimes.Contains(segment.Begin(), XTimeInterval::Closed);
      else if (mode == IntersectsSegment)
        discarded = discardTimes.Intersects(segment, XTimeInterval::Closed);
      if (!discarded) keptTriggers[asked][t->GetType()].push_back(t);
    }
    int least = INT_MAX;
    for (XSingleEvent* t : inside) {
      if (!flag) break;
      least = std::min(least, static_cast<int>(keptTriggers[asked][t->GetType()].size()));
      if (least == 0) flag = false;
    }
    if (flag && !inside.empty()) available = std::min(available, least);
  }
  return available;
}

int AskedTrgList::SetAskedSelected(XSingleEvent* asked, bool flag) {
  auto it = askedSelected.find(asked);
  if (it == askedSelected.end()) return -10;
  it->second = flag;
  for (XSingleEvent* t : insideTriggers[asked]) triggerSelected[t] = flag;
  return 0;
}

void AskedTrgList::SelectAll() {
  for (auto& entry : askedSelected) entry.second = true;
  for (auto& entry : triggerSelected) entry.second = true;
}

void AskedTrgList::DeselectAll() {
  for (auto& entry : askedSelected) entry.second = false;
  for (auto& entry : triggerSelected) entry.second = false;
}

bool AskedTrgList::IsAskedSelected(XSingleEvent const* asked) const {
  auto it = askedSelected.find(const_cast<XSingleEvent*>(asked));
  return it != askedSelected.end() && it->second;
}

int AskedTrgList::GetAsked(EventList& out) const {
  for (auto const& entry : askedSelected) out.push_back(entry.first);
  return SortedSize(out);
}

int AskedTrgList::GetSelectedAsked(EventList& out) const {
  for (auto const& entry : askedSelected)
    if (entry.second) out.push_back(entry.first);
  return SortedSize(out);
}

int AskedTrgList::GetTriggers(EventList& out) const {
  for (auto const& entry : triggerSelected) out.push_back(entry.first);
  return SortedSize(out);
}

AskedTrgList::EventList AskedTrgList::GetTriggersOfAsked(XSingleEvent* asked) const {
  auto it = insideTriggers.find(asked);
  if (it == insideTriggers.end()) return {};
  EventList out = it->second;
  SingleEventListSort(out);
  return out;
}

AskedTrgList::KeptMap const* AskedTrgList::GetKeptTriggers(XSingleEvent* asked) const {
  auto it = keptTriggers.find(asked);
  return it == keptTriggers.end() ? nullptr : &it->second;
}

int AskedTrgList::GetTriggerTypeCount() const {
  std::set<XEventType*> types;
  for (auto const& entry : triggerSelected)
    if (entry.second) types.insert(entry.first->GetType());
  return static_cast<int>(types.size());
}

void AskedTrgList::Clear() {
  keptTriggers.clear();
  insideTriggers.clear();
  triggerSelected.clear();
  askedSelected.clear();
}
