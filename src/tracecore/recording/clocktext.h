#pragma once
// The one clock the times of a recording are shown on.

#include <string>

#include "tracecore/recording/xtime.h"

// The time of day of `t` on the clock of the recording that starts at
// `start`: the start's calendar clock (GetHour to GetMillisecond) moved on by
// the span from that clock to t, in mode dtTime or dtTimeMs (past midnight the
// clock starts the next day again). Every event of a recording reads on this
// one clock, whichever driver or tool made its time and of whatever time class:
// a driver's own GetString may leave the calendar out, and times made without
// it (plain XTime64 offsets) read from 00:00:00. Other modes, and times that
// are not tick counts, give t's own text; empty for a null t.
std::string ClockText(XTime const* t, XTime const* start, XTime::DTMode mode);
