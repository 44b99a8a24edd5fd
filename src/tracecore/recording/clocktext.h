#pragma once
// The text of a time of a recording as its clock read it: the time of day,
// and the calendar day, carried over every midnight the recording runs past.
// The drivers whose times know the recording's date write them all so.
//
//   mode 0  hh:mm:ss            mode 2  d/m/yyyy
//   mode 1  hh:mm:ss.mmm        mode 3  d/m/yyyy, hh:mm:ss
//                               mode 4  d/m/yyyy, hh:mm:ss.mmm
//
// A recording without a date (a day, month or year of 0, or one no calendar
// has) shows its time alone: modes 2 and 3 as mode 0, mode 4 as mode 1.

#include <string>

#include "tracecore/recording/xtime.h"

namespace tracecore {

// `ms` milliseconds after the midnight that began the given day (year in
// full, month 1-12, day 1-31): beyond a day's length on a later day, below 0
// on an earlier one. `separator` goes between hours, minutes and seconds.
std::string DatedClockText(int year, int month, int day, long long ms, int mode,
                           std::string const& separator);

// Whether the fields name a day of the calendar.
bool IsCalendarDay(int year, int month, int day);

}  // namespace tracecore

// The time of day of `t` on the clock of the recording that starts at
// `start`: the start's calendar clock (GetHour to GetMillisecond) moved on by
// the span from that clock to t, in mode dtTime or dtTimeMs (past midnight the
// clock starts the next day again). Every event of a recording reads on this
// one clock, whichever driver or tool made its time and of whatever time class:
// a driver's own GetString may leave the calendar out, and times made without
// it (plain XTime64 offsets) read from 00:00:00. The dated modes (dtDate to
// dtDateTimeMs) add the start's date, carried over every midnight. Times that
// are not tick counts give t's own text; empty for a null t.
std::string ClockText(XTime const* t, XTime const* start, XTime::DTMode mode);

// The calendar date and clock of `t` as ClockText reads it in mode
// dtDateTimeMs: the start's clock moved on by the span to t, the date
// carried over every midnight. False (and nothing set) when the start names no
// calendar day or a time is not a tick count.
struct ClockFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
bool ClockFieldsOf(XTime const* t, XTime const* start, ClockFields& out);
