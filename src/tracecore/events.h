#pragma once
// Events of a recording: times and intervals, event types, single events and
// their attributes, the events manager with its change flag.
#include "tracecore/eventsmanager.h"
#include "tracecore/eventtypes.h"
#include "tracecore/flags.h"
#include "tracecore/intervals.h"
#include "tracecore/singleevent.h"
#include "tracecore/xtime.h"
