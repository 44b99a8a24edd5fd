#include "tracecore/recording/clocktext.h"

#include <cstdio>

#include "platform/os/muldiv.h"

std::string ClockText(XTime const* t, XTime const* start, XTime::DTMode mode) {
  if (!t) return {};
  auto* t64 = dynamic_cast<XTTime<long long> const*>(t);
  auto* s64 = dynamic_cast<XTTime<long long> const*>(start);
  if (!t64 || !s64 || (mode != XTime::dtTime && mode != XTime::dtTimeMs)) return t->GetString(mode);
  const long long rate = s64->GetResolutionSR() ? s64->GetResolutionSR() : 1;
  // A calendar clock that no day has is left out (a time class without one gives 0).
  const bool valid = start->GetHour() < 24 && start->GetMinute() < 60 && start->GetSecond() < 60 &&
                     start->GetMillisecond() < 1000;
  const long long clock =
      valid ? ((start->GetHour() * 60LL + start->GetMinute()) * 60 + start->GetSecond()) * 1000 +
                  start->GetMillisecond()
            : 0;
  // Ticks at the start's resolution from its calendar clock: its own offset
  // from it, then the span to t.
  const long long ticks = s64->GetTicks() + t64->GetSamplesFrom64(start, static_cast<unsigned>(rate));
  constexpr long long kDay = 86400000;
  long long ms = (clock + platform::MulDiv64(ticks, 1000, rate)) % kDay;
  if (ms < 0) ms += kDay;
  const int hours = static_cast<int>(ms / 3600000), minutes = static_cast<int>(ms / 60000 % 60),
            seconds = static_cast<int>(ms / 1000 % 60);
  const char* sep = XTime64::sTimeSep.c_str();
  char buf[64];
  if (mode == XTime::dtTimeMs)
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds,
                  static_cast<int>(ms % 1000));
  else
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
  return buf;
}
