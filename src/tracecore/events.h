#pragma once
// Events of a recording: times and intervals, event types, single events and
// their attributes, the events manager with its change flag.
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/flags.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/xtime.h"
