#pragma once
// Markers and annotations a file places after the end of its data. A viewer or
// a page load given such an event would index past the recording, so a driver
// takes them out once its events are read.

#include <cstdint>

class EventsManager;
class FileInfo;

namespace formats {

// With the recording's end at `sampleCount` samples at the events manager's
// rate (the end of its last sample): removes every event that begins after
// the end and cuts the end of every other event that runs past it to the
// recording's end. An event at the end itself is kept: files mark the end of
// a recording so ("Recording ends"), and other readers keep it too. The
// number dropped is written to the log "_debug.txt" as a warning naming
// `fileName`, and, with a `recording`, counted for the box of its open
// ("after the end of the data (1081 s)"). Events whose times are not sample
// counts (no XTime64) are left alone. Returns the number of events dropped.
int DropEventsPastEnd(EventsManager& events, int64_t sampleCount, const char* fileName,
                      FileInfo const* recording = nullptr);

}  // namespace formats
