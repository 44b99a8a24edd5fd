// Which intervals of a recording a spectral macro analyses.
#include <memory>
#include <string>

#include "freqstore/spectresult.h"
#include "platform/os/muldiv.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/selection.h"

// Returns an empty text whenever there is nothing to report. A single occurrence of one listed
// event is enough for that, so the message appears only when none of the names is found within the
// recording's interval.
std::string SpectMacroResult::MissingEvents(EEGFileInfoType* file) const {
  SpectraMacro const& macro = *m_macro;
  const bool spot = macro.GetTimeIntervalSelectMode() == SpectraMacro::BySpotEvents;
  if (!spot && macro.GetTimeIntervalSelectMode() != SpectraMacro::ByStateEvents) return {};
  auto const names = spot ? macro.GetAcceptSpotList() : macro.GetAcceptStateList();
  // A macro that names no event takes the page shown, as it says.
  if (names.empty()) return {};
  EEGTraceInfoType* tit = file ? file->GetTIT() : nullptr;
  EventsManager const* events = file ? file->GetEvMgr() : nullptr;
  if (!tit) return {};
  std::string listed;
  if (events) {
    XTimeInterval rec = tit->GetRecTimeInterval();
    for (auto const& name : names) {
      XTimeList found;
      events->GetEventsOccurrences(spot ? Event::Class::Spot : Event::Class::State, name.c_str(), found, false,
                                   &rec);
      if (!found.empty()) return {};
    }
  }
  for (auto const& name : names) listed += (listed.empty() ? "" : ", ") + name;
  return "The " + std::string(spot ? "spot" : "state") + " events the macro \"" + macro.GetName() +
         "\" selects (" + listed +
         ") are not in this recording: no spectra are computed.\nChoose events of this recording in the "
         "Computation Options..., or a macro that selects none to analyse the page shown.";
}

// Builds the list in a fixed order: collect the rejected stretches, select by the macro's mode,
// fall back to the page shown, subtract the rejected stretches, drop pieces shorter than a window,
// then cut into epochs if asked. The output is cleared first, so each early return leaves it
// empty.
void SpectMacroResult::GetEventList(EEGFileInfoType* file, XTimeList& out, GenericGUI const* gui) const {
  out.clear();
  EEGTraceInfoType* tit = file ? file->GetTIT() : nullptr;
  if (!tit) return;
  EventsManager const* events = file->GetEvMgr();
  SpectraMacro const& macro = *m_macro;
  unsigned int const S = tit->GetMemDataSR();
  unsigned long long const D = macro.GetDataSamples(static_cast<int>(S));
  XTimeInterval rec = tit->GetRecTimeInterval();
  // No selection can hold a window longer than the recording, the default
  // one neither: said as it is, and nothing is computed.
  unsigned long long const recorded = tit->GetNumSamples(Sample::Real, 0);
  if (D > recorded) {
    if (gui)
      gui->MsgBoxOk(gui->GetMainWindow(),
                    ("The FFT window (" + std::to_string(D) + " samples) is longer than the recording (" +
                     std::to_string(recorded) + " samples): no spectra are computed.")
                        .c_str(),
                    "Warning");
    return;
  }

  XTimeList rejected;
  if (events) {
    for (auto const& name : macro.GetRejectEventsList()) {
      XTimeList found;
      events->GetEventsOccurrences(Event::Class::State, name.c_str(), found, false, &rec);
      rejected.Merge(found);
    }
  }
  rejected.RemoveOverlap();

  XTimeList selected;
  switch (macro.GetTimeIntervalSelectMode()) {
    case SpectraMacro::AllRecording:
      selected.Append(rec);
      break;
    case SpectraMacro::ByDuration: {
      // A negative view start is clamped to 0 before the cast, as it would otherwise become a huge
      // unsigned sample number.
      std::unique_ptr<XTime> start(
          tit->CreateTime(Sample::Real, static_cast<unsigned int>(std::max(0, tit->m_nViewStartSmpl)), S));
      if (start)
        GetFixedDurationSelectionFrom(*tit, selected, rejected, *start, S,
                                      static_cast<int>(macro.GetFixedDurationSec() * S), static_cast<int>(D));
      break;
    }
    case SpectraMacro::ByStateEvents:
      if (events)
        for (auto const& name : macro.GetAcceptStateList()) {
          XTimeList found;
          events->GetEventsOccurrences(Event::Class::State, name.c_str(), found, false, &rec);
          selected.Merge(found);
        }
      break;
    case SpectraMacro::BySpotEvents:
      if (events)
        for (auto const& name : macro.GetAcceptSpotList()) {
          for (int k = 0; k < macro.GetNumSteps(); ++k) {
            XTimeList found;
            events->GetEventsOccurrences(Event::Class::Spot, name.c_str(), found, false, &rec);
            found.sort();
            // Each step moves the stretch along from the event. With a pre-trigger of -200, an
            // increment of 100 and a duration of 500, step 2 gives a shift of 0 and the range 0 to
            // 500.
            int const shift = macro.GetPreTriggerMS() + k * macro.GetStepsIncMS();
            for (auto const& ev : found) {
              XTimeInterval iv(ev);
              // An event without an end is treated as a point, which gives AdjustRange both limits
              // to work on.
              if (!iv.End()) iv.SetEnd(iv.Begin());
              iv.AdjustRange(shift, shift + macro.GetTrgDurationMS(), 1000);
              // The first tag records the step; it survives to the caller only if the intervals
              // are not renumbered at the end.
              iv.SetTags(k, 0);
              selected.Append(iv);
            }
          }
        }
      break;
  }

  selected.sort();
  // The page shown is no stretch of events the recording lacks: nothing is
  // selected, and the callers say why (MissingEvents).
  if (selected.empty() && !MissingEvents(file).empty()) return;
  if (selected.empty()) {
    std::unique_ptr<XTimeInterval> page(tit->CreateTimeInterval(
        Sample::Real, static_cast<unsigned int>(std::max(0, tit->m_nViewStartSmpl)), tit->m_nViewLenSmpl, S));
    if (page) selected.Append(*page);
  }
  // Rejection comes after the fallback to the page, so rejected stretches are cut out of the page
  // as well.
  if (!rejected.empty()) selected.Remove(rejected, rec);

  unsigned long long sum = 0;
  for (auto const& iv : selected) {
    unsigned int d = iv.GetDuration(S);
    // A piece must hold at least one whole window. With D = 256, pieces of 300 and 200 samples
    // leave only the first, and sum becomes 300.
    if (d >= D && d > 0) {
      out.Append(iv);
      sum += d;
    }
  }
  out.LogicalAnd(tit->GetRecTimeListInterval());

  // A kept piece adds at least D to the sum, so reaching this branch means that none was kept and
  // the default window of D samples from the view start becomes the sole entry.
  if (sum < D || sum == 0) {
    if (gui)
      gui->MsgBoxOk(gui->GetMainWindow(),
                    "The current settings do not generate a valid selection for the processing.\nThe default "
                    "one will be used instead.",
                    "Warning");
    std::unique_ptr<XTimeInterval> page(tit->CreateTimeInterval(
        Sample::Real, static_cast<unsigned int>(std::max(0, tit->m_nViewStartSmpl)), static_cast<unsigned int>(D), S));
    if (page) out.Append(*page);
  }

  if (macro.GetEpochsSelMode() != SpectraMacro::AllEpochs) {
    unsigned long long const n = macro.GetNumEpochsToUse();
    // The shuffle precedes the cutting, so the limit of n falls on randomly ordered stretches,
    // while the epochs inside one stretch are still taken from its start onwards.
    if (macro.GetEpochsSelMode() == SpectraMacro::ShuffledEpochs) out.RandomShuffle();
    if (macro.GetTimeIntervalSelectMode() != SpectraMacro::BySpotEvents) {
      // An overlap of 100 % still moves one sample per epoch.
      int step = ::MulDiv(static_cast<int>(D), 100 - static_cast<int>(std::min(macro.GetOverlapPerc(), 100u)), 100);
      // A step of 0 would leave both o and t unchanged and cut the same epoch over and over until
      // n is reached.
      if (step < 1) step = 1;
      XTimeList epochs;
      for (auto const& iv : out) {
        if (!iv.Begin() || D == 0) continue;
        long long o = iv.GetDuration(S);
        // Here o is what remains of the stretch and t the offset of the next epoch. With D = 256,
        // a step of 128 and 600 samples, epochs start at 0, 128 and 256; the remaining 216 samples
        // are too few for another.
        for (long long t = 0; o >= static_cast<long long>(D) && epochs.size() < n; o -= step, t += step) {
          std::unique_ptr<XTime> b(iv.Begin()->Clone());
          b->OffsetBySamples(static_cast<int>(t), S);
          std::unique_ptr<XTime> e(b->Clone());
          e->OffsetBySamples(static_cast<int>(D), S);
          epochs.Append(XTimeInterval(b.get(), e.get(), 0, 0));
        }
      }
      out = epochs;
    } else {
      while (out.size() > n) out.pop_back();
    }
    // Puts the list back in sorted order after a shuffle, once the limit has been applied.
    out.sort();
  }

  if (m_numberIntervals) {
    int i = 0;
    // The running number replaces the first tag and the second is carried over; numbering comes
    // last so that it follows the final order.
    for (auto& iv : out) iv.SetTags(i++, iv.GetTag2());
  }
}
