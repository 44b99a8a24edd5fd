#include "tracecore/recording/clocktext.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/muldiv.h"

namespace tracecore {

namespace {

constexpr long long kDayMs = 86400000;

// Days from 1 January 1970 of a day of the proleptic Gregorian calendar, and
// back (the eras of 400 years repeat exactly).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

bool IsCalendarDay(int year, int month, int day) {
  if (year <= 0 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kLength[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

std::string DatedClockText(int year, int month, int day, long long ms, int mode,
                           std::string const& separator) {
  // Whole days before or after the start's day, and the time of that day.
  long long days = ms / kDayMs;
  long long of = ms % kDayMs;
  if (of < 0) of += kDayMs, --days;
  const int hours = static_cast<int>(of / 3600000);
  const int minutes = static_cast<int>(of / 60000 % 60);
  const int seconds = static_cast<int>(of / 1000 % 60);
  const int millis = static_cast<int>(of % 1000);
  char const* sep = separator.c_str();
  char clock[64];
  const bool withMs = mode == 1 || mode == 4;
  if (withMs)
    std::snprintf(clock, sizeof clock, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds, millis);
  else
    std::snprintf(clock, sizeof clock, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
  if ((mode != 2 && mode != 3 && mode != 4) || !IsCalendarDay(year, month, day)) return clock;
  long long y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + days, y, m,
                d);
  char date[48];
  std::snprintf(date, sizeof date, "%u/%u/%lld", d, m, y);
  if (mode == 2) return date;
  return std::string(date) + ", " + clock;
}

}  // namespace tracecore

namespace {

// The milliseconds from the start's midnight to t: the start's calendar clock
// (0 when it names none a day has) moved on by the span to t. False when either
// time is not a tick count.
bool MsFromStartsMidnight(XTime const* t, XTime const* start, bool& validClock, long long& ms) {
  auto* t64 = dynamic_cast<XTTime<long long> const*>(t);
  auto* s64 = dynamic_cast<XTTime<long long> const*>(start);
  if (!t64 || !s64) return false;
  const long long rate = s64->GetResolutionSR() ? s64->GetResolutionSR() : 1;
  // A calendar clock that no day has is left out (a time class without one gives 0).
  validClock = start->GetHour() < 24 && start->GetMinute() < 60 && start->GetSecond() < 60 &&
               start->GetMillisecond() < 1000;
  const long long clock =
      validClock ? ((start->GetHour() * 60LL + start->GetMinute()) * 60 + start->GetSecond()) * 1000 +
                       start->GetMillisecond()
                 : 0;
  // Ticks from its calendar clock: the start's own offset from it, then the
  // span to t, at the start's resolution or at t's where that is finer (an
  // event kept to the millisecond in a recording of 1 Hz).
  const long long fine = std::max<long long>(rate, t64->GetResolutionSR());
  const long long ticks = platform::MulDiv64(s64->GetTicks(), fine, rate) +
                          t64->GetSamplesFrom64(start, static_cast<unsigned>(fine));
  ms = clock + platform::MulDiv64(ticks, 1000, fine);
  return true;
}

}  // namespace

std::string ClockText(XTime const* t, XTime const* start, XTime::DTMode mode) {
  if (!t) return {};
  bool valid = false;
  long long ms = 0;
  if (mode < XTime::dtTime || mode > XTime::dtDateTimeMs || !MsFromStartsMidnight(t, start, valid, ms))
    return t->GetString(mode);
  // With its date the day runs on past every midnight (a start without a
  // date shows the clock alone).
  if (mode != XTime::dtTime && mode != XTime::dtTimeMs)
    return tracecore::DatedClockText(static_cast<int>(start->GetYear()), static_cast<int>(start->GetMonth()),
                                     static_cast<int>(start->GetDay()), ms, mode, XTime64::sTimeSep);
  constexpr long long kDay = 86400000;
  ms %= kDay;
  if (ms < 0) ms += kDay;
  // No calendar day: the time of day alone.
  return tracecore::DatedClockText(0, 0, 0, ms, mode == XTime::dtTimeMs ? 1 : 0, XTime64::sTimeSep);
}

bool ClockFieldsOf(XTime const* t, XTime const* start, ClockFields& out) {
  if (!t || !start ||
      !tracecore::IsCalendarDay(static_cast<int>(start->GetYear()), static_cast<int>(start->GetMonth()),
                                static_cast<int>(start->GetDay())))
    return false;
  bool valid = false;
  long long ms = 0;
  if (!MsFromStartsMidnight(t, start, valid, ms) || !valid) return false;
  constexpr long long kDay = 86400000;
  long long days = ms / kDay, of = ms % kDay;
  if (of < 0) of += kDay, --days;
  long long y = 0;
  unsigned m = 0, d = 0;
  tracecore::CivilFromDays(
      tracecore::DaysFromCivil(static_cast<int>(start->GetYear()), start->GetMonth(), start->GetDay()) + days,
      y, m, d);
  out = {static_cast<int>(y),
         static_cast<int>(m),
         static_cast<int>(d),
         static_cast<int>(of / 3600000),
         static_cast<int>(of / 60000 % 60),
         static_cast<int>(of / 1000 % 60),
         static_cast<int>(of % 1000)};
  return true;
}
