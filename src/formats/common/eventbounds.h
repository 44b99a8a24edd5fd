#pragma once
// Markers and annotations a file places after its last sample. A viewer or a
// page load given such an event would index past the loaded data, so a driver
// takes them out once its events are read.

#include <cstdint>

class EventsManager;

namespace formats {

// Removes every event whose begin lies at or after `sampleCount` samples at
// the events manager's rate (the recording's length) and cuts the end of every
// event that begins inside but runs past it to the recording's end. A dropped
// event is written to the log "_debug.txt" as a warning naming `fileName` and
// the count. Events of times that are not sample counts (no XTime64) are left
// alone. Returns the number of events dropped.
int DropEventsPastEnd(EventsManager& events, int64_t sampleCount, const char* fileName);

}  // namespace formats
