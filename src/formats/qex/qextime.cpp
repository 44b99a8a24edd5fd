/*
 * Holds a point in time as calendar fields plus a signed tick offset, prints it, and folds the
 * offset into the fields. GetString takes the clock from the ticks alone and uses the stored date
 * only in the dated modes. CalendarTimeOf does the folding: it returns a time with zero ticks
 * whose fields already include the offset, so applying it again changes nothing.
 */
#include "formats/qex/qextime.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "tracecore/recording/clocktext.h"

// The fields are stored as given, with no range check; CalendarTimeOf checks them before it
// calculates with them.
QexTimeWithOffset::QexTimeWithOffset(int year, unsigned int month, unsigned int day, unsigned int hour,
                                     unsigned int minute, unsigned int second, unsigned int millisecond,
                                     int const& ticks, unsigned int resolution)
    : XTime64(ticks, resolution),
      m_nYear(year),
      m_nMonth(month),
      m_nDay(day),
      m_nHour(hour),
      m_nMinute(minute),
      m_nSecond(second),
      m_nMillisecond(millisecond) {}

QexTimeWithOffset& QexTimeWithOffset::operator=(QexTimeWithOffset const& other) {
  XTime64::operator=(other);
  m_nYear = other.m_nYear;
  m_nMonth = other.m_nMonth;
  m_nDay = other.m_nDay;
  m_nHour = other.m_nHour;
  m_nMinute = other.m_nMinute;
  m_nSecond = other.m_nSecond;
  m_nMillisecond = other.m_nMillisecond;
  return *this;
}

QexTimeWithOffset::~QexTimeWithOffset() = default;

// The caller owns the returned object.
XTime* QexTimeWithOffset::Clone() const { return new QexTimeWithOffset(*this); }

std::string QexTimeWithOffset::GetString(DTMode mode) const {
  const unsigned int r = GetResolutionSR();
  // The clock is the offset's low 32 bits, as the format has always kept it.
  const uint32_t t = static_cast<uint32_t>(static_cast<uint64_t>(m_ticks));
  const uint32_t s = t / r;
  // Milliseconds from the signed offset, rounded half away from zero.
  const long long signedTicks = static_cast<int32_t>(t);
  // Widened to 64 bits first, because a 32-bit tick count times 1000 would overflow.
  const long long scaled = signedTicks * 1000;
  long long m = scaled / r;
  const long long rest = scaled % r;
  // Division truncates toward zero and the rest keeps the sign, so its magnitude decides. At 256
  // ticks a second, tick 1 gives 3 rest 232; 464 >= 256 makes it 4 ms.
  if (2 * (rest < 0 ? -rest : rest) >= static_cast<long long>(r)) m += scaled < 0 ? -1 : 1;
  const int ms = static_cast<int>(static_cast<int32_t>(m) % 1000);

  // The date runs on past every midnight; a time without one shows its clock alone.
  if (mode >= 2 && mode <= 4)
    return tracecore::DatedClockText(m_nYear, static_cast<int>(m_nMonth), static_cast<int>(m_nDay),
                                     static_cast<long long>(s) * 1000 + (ms < 0 ? 0 : ms), mode, sTimeSep);
  const int second = static_cast<int>(s % 60);
  const int minute = static_cast<int>((s / 60) % 60);
  const int hour = static_cast<int>((s / 3600) % 24);
  const char* sep = sTimeSep.c_str();
  char buf[64];
  if (mode == 1)
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d.%03d", hour, sep, minute, sep, second, ms);
  else
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", hour, sep, minute, sep, second);
  return buf;
}

void QexTimeWithOffset::SetDate(unsigned int day, unsigned int month, int year) {
  m_nDay = day;
  m_nMonth = month;
  m_nYear = year;
}

// GetString does not show these fields, since its clock comes from the ticks.
void QexTimeWithOffset::SetTime(unsigned int hour, unsigned int minute, unsigned int second,
                                unsigned int millisecond) {
  m_nHour = hour;
  m_nMinute = minute;
  m_nSecond = second;
  m_nMillisecond = millisecond;
}

QexTimeWithOffset CalendarTimeOf(XTime const& time) {
  const unsigned int rate = time.GetResolutionSR();
  QexTimeWithOffset fields(static_cast<int>(time.GetYear()), time.GetMonth(), time.GetDay(), time.GetHour(),
                           time.GetMinute(), time.GetSecond(), time.GetMillisecond(), 0, rate);
  auto const* ticked = dynamic_cast<XTime64 const*>(&time);
  // A time that is not an XTime64 counts as having no offset and comes back as its plain fields.
  const long long ticks = ticked ? ticked->GetTicks() : 0;
  if (ticks == 0 || rate == 0) return fields;

  using namespace std::chrono;
  const year_month_day date{year{static_cast<int>(time.GetYear())}, month{time.GetMonth()},
                            day{time.GetDay()}};
  // Durations accept any number, so an hour of 25 would silently run into the next day; date.ok()
  // covers only the calendar date.
  const bool validClock =
      time.GetHour() < 24 && time.GetMinute() < 60 && time.GetSecond() < 60 && time.GetMillisecond() < 1000;
  // Offsets of more than some 3000 years are not a recording's.
  constexpr long long kMaxSeconds = 100'000'000'000LL;
  const long long whole = ticks / rate;
  if (!date.ok() || !validClock || whole > kMaxSeconds || whole < -kMaxSeconds) return fields;

  // The offset in milliseconds, rounded half away from zero.
  const long long rest = ticks % rate;
  // Whole seconds and rest are scaled apart so that a large tick count cannot overflow. At rate
  // 256, -385 ticks are -1 s rest -129, giving -1503 ms with remainder -232, rounded to -1504.
  long long ms = whole * 1000 + rest * 1000 / rate;
  const long long remainder = rest * 1000 % rate;
  if (2 * (remainder < 0 ? -remainder : remainder) >= static_cast<long long>(rate)) ms += ticks < 0 ? -1 : 1;

  const sys_time<milliseconds> at = sys_days{date} + hours{time.GetHour()} + minutes{time.GetMinute()} +
                                    seconds{time.GetSecond()} + milliseconds{time.GetMillisecond()} +
                                    milliseconds{ms};
  // floor goes to the earlier day also for times before 1970, which keeps the clock part from
  // being negative. Midnight of 1 March 2023 less 1504 ms becomes 28 February, 23:59:58.496.
  const sys_days midnight = floor<days>(at);
  // An offset can carry a valid date past the years chrono can represent; the unshifted fields are
  // returned then.
  if (midnight < sys_days{year::min() / January / 1} || midnight > sys_days{year::max() / December / 31})
    return fields;
  const year_month_day moved{midnight};
  const hh_mm_ss<milliseconds> clock{at - midnight};
  return QexTimeWithOffset(
      static_cast<int>(moved.year()), static_cast<unsigned int>(moved.month()),
      static_cast<unsigned int>(moved.day()), static_cast<unsigned int>(clock.hours().count()),
      static_cast<unsigned int>(clock.minutes().count()), static_cast<unsigned int>(clock.seconds().count()),
      static_cast<unsigned int>(clock.subseconds().count()), 0, rate);
}
