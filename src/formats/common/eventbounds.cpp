/*
 * Fits events to the length of the data: one that begins past it is removed, one that only ends
 * past it is shortened. Both tests use whole samples at the events' rate, so sampleCount must
 * count at that rate. Only removals are logged and returned.
 */
#include "formats/common/eventbounds.h"

#include <list>

#include "platform/os/muldiv.h"
#include "platform/os/numconv.h"
#include "syscore/errors.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"

namespace formats {

int DropEventsPastEnd(EventsManager& events, int64_t sampleCount, const char* fileName,
                      FileInfo const* recording) {
  const unsigned int rate = events.GetEventsSR() ? events.GetEventsSR() : 1;
  // The sample at the events' rate a time falls in (whole samples, rounded down).
  auto position = [rate](XTime64 const& t) {
    // 128 bits, since ticks times rate can overflow 64.
    const __int128 scaled = static_cast<__int128>(t.GetTicks()) * rate;
    const long long res = t.GetResolutionSR() ? t.GetResolutionSR() : 1;
    __int128 q = scaled / res;
    // Division truncates toward zero: at rate 250, tick -1 of 1000 a second gives -250 / 1000 = 0,
    // lowered here to -1.
    if (scaled % res != 0 && scaled < 0) --q;
    return static_cast<int64_t>(q);
  };
  // Removed after the loop, so the iteration runs over an unchanged list.
  std::list<XSingleEvent*> past;
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it) {
    XTimeInterval* interval = (*it)->GetTimeInterval();
    auto* begin = interval ? dynamic_cast<XTime64*>(interval->Begin()) : nullptr;
    if (!begin) continue;
    // A begin exactly at sampleCount stays.
    if (position(*begin) > sampleCount) {
      past.push_back(*it);
      continue;
    }
    // The end is set in its own ticks: sample 1000 at rate 250 becomes 4000 at resolution 1000.
    if (auto* end = dynamic_cast<XTime64*>(interval->End()); end && position(*end) > sampleCount)
      end->SetTicks(
          platform::MulDiv64(sampleCount, end->GetResolutionSR() ? end->GetResolutionSR() : 1, rate));
  }
  if (past.empty()) return 0;
  const int dropped = static_cast<int>(past.size());
  events.RemoveEvents(past, nullptr);
  NotifyError("_debug.txt", 1, 5, nullptr, "%s: %d event(s) after the end of the data left out",
              fileName ? fileName : "", dropped);
  if (recording)
    tracecore::CountLeftOutEvents(recording,
                                  "after the end of the data (" +
                                      platform::FormatDouble(static_cast<double>(sampleCount) / rate, 6) +
                                      " s)",
                                  dropped);
  return dropped;
}

}  // namespace formats
