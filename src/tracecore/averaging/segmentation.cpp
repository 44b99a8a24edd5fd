// Segmentation of a recording into the trials of an average: every occurrence
// of the macro's triggers that fits a whole trial window into the recorded
// data and passes the macro's conditions (a spot condition around the trigger,
// a state condition around the trial, the segmentation states) becomes a
// trial. A spot condition in accept mode also yields each trial's response
// delay and counts the candidates it turned down.

#include <memory>

#include "tracecore/averaging/average.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

std::unique_ptr<XTime> Moved(XTime const* t, long long samples, unsigned int rate) {
  std::unique_ptr<XTime> moved(t->Clone());
  moved->OffsetBySamples(static_cast<int>(samples), rate);
  return moved;
}

// The occurrences inside the recording of every type of the list, merged.
XTimeList Occurrences(EventsManager const& events, std::list<XEventType*> const& types,
                      XTimeInterval const& range) {
  XTimeList merged;
  for (XEventType const* type : types) {
    XTimeList list;
    events.GetEventsOccurrences(type, list, &range);
    merged.Merge(list);
  }
  return merged;
}

bool AnyBeginIn(XTimeList const& list, XTimeInterval const& window, XTimeInterval const** first) {
  for (XTimeInterval const& i : list)
    if (i.Begin() && window.Contains(i.Begin(), XTimeInterval::Closed)) {
      if (first) *first = &i;
      return true;
    }
  return false;
}

bool AnyContains(XTimeList const& list, XTimeInterval const& window) {
  for (XTimeInterval const& i : list)
    if (i.Contains(window, XTimeInterval::Closed)) return true;
  return false;
}

bool AnyIntersects(XTimeList const& list, XTimeInterval const& window) {
  for (XTimeInterval const& i : list)
    if (i.Intersects(window, XTimeInterval::Closed)) return true;
  return false;
}

}  // namespace

int AverageTypeBase::Prepare(MontageType const*, EEGFileInfoType* recording) {
  // Earlier trials go, and so does what the conditioning counted for them:
  // each run counts its own omissions and keeps one delay a trial.
  ClearTrialsList();
  m_perf.m_Omissions = 0;
  m_perf.m_Delays.clear();
  m_leftOut = 0;
  m_candidates = 0;
  TraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  EventsManager* events = recording ? recording->GetEvMgr() : nullptr;
  if (!trace || !events || !m_macro || m_sr == 0) return -4;

  const XTimeInterval range = trace->GetRecTimeInterval();
  const long long n = GetTrialDurationSmpl();
  const long long pre = GetPreTriggerSmpl();
  if (n < 1) return -4;
  ErpMacroType const& macro = *m_macro;

  XTimeList segments;
  for (std::string const& name : macro.m_SegEvents) {
    XEventType const* type = events->GetEventType(name.c_str(), Event::Class::State, 0);
    if (!type) continue;
    XTimeList list;
    events->GetEventsOccurrences(type, list, &range);
    segments.Merge(list);
  }
  std::list<XEventType*> spotTypes, stateTypes;
  events->GetEventTypesOfClass(spotTypes, Event::Class::Spot, 0);
  events->GetEventTypesOfClass(stateTypes, Event::Class::State, 0);
  const XTimeList spotConditions = Occurrences(*events, GetCondSpotList(spotTypes), range);
  const XTimeList stateConditions = Occurrences(*events, GetCondStateList(stateTypes), range);

  TimedConditioning const& spot = macro.m_CondSpot;
  ConditioningMode const& state = macro.m_CondState;
  const bool spotActive = spot.m_Mode != 0 && !spot.m_Events.empty();
  std::vector<int> delays;  // in the order the trials are added

  for (std::string const& name : macro.m_Triggers) {
    XEventType const* type = events->GetEventType(name.c_str(), Event::Class::Spot, 0);
    if (!type) continue;
    XTimeList occurrences;
    events->GetEventsOccurrences(type, occurrences, &range);
    for (XTimeInterval const& occurrence : occurrences) {
      XTime const* t = occurrence.Begin();
      if (!t) continue;
      ++m_candidates;
      // Left out, and counted so that the user can be told, when the window
      // does not lie wholly in one stretch of recorded data.
      if (!trace->DataExist(t)) {
        ++m_leftOut;
        continue;
      }
      // The window must span N time-line samples; the rounding between the
      // average's rate and the memory rate may cost one.
      const long long s0 = trace->GetVirtualSample(t, 0);
      long long s1 = trace->GetVirtualSample(Moved(t, n, m_sr).get(), 0);
      if (s1 - s0 == n - 1) s1 = trace->GetVirtualSample(Moved(t, n + 1, m_sr).get(), 0);
      // Only a window whose every sample was recorded in one stretch makes a
      // trial: one that reaches before the start or past the end would be read
      // shifted or short, one that holds a pause would be read across it.
      if (s1 - s0 != n || !tracecore::TrialWindowFits(*trace, t, pre, n, m_sr)) {
        ++m_leftOut;
        continue;
      }

      const XTimeInterval window(Moved(t, pre, m_sr).get(), Moved(t, pre + n, m_sr).get());
      int delay = -1;
      bool accepted = true;
      if (spotActive) {
        const XTimeInterval around(Moved(t, spot.m_FromMS, 1000).get(), Moved(t, spot.m_ToMS, 1000).get());
        XTimeInterval const* response = nullptr;
        const bool found = AnyBeginIn(spotConditions, around, &response);
        if (spot.m_Mode == 1 && found) accepted = false;
        if (spot.m_Mode == 2) {
          if (found)
            delay = response->Begin()->GetSamplesFrom(around.Begin(), m_sr);
          else
            accepted = false;
        }
      }
      if (accepted && state.m_Mode == 2) accepted = AnyContains(stateConditions, window);
      if (accepted && state.m_Mode == 1) accepted = !AnyIntersects(stateConditions, window);
      if (accepted && !segments.empty()) accepted = AnyContains(segments, window);
      if (!accepted) {
        if (spot.m_Mode == 2) ++m_perf.m_Omissions;
        continue;
      }
      if (spot.m_Mode == 2) delays.push_back(delay);
      AddTrial(t, type);
    }
  }
  if (m_trials.empty()) return -4;
  m_perf.m_Delays = std::move(delays);
  sort();  // the delays move with their trials
  m_currTrial = 0;
  m_trialCount = static_cast<int>(m_trials.size());
  return 0;
}
