#pragma once
// The workbench's "--list-events FILE": the events of a recording as File >
// "EEG Mode Open" reads them (the same drivers, the file's side tables with
// it), for the run scripts to see what a viewer will find.

#include <ostream>
#include <string>

namespace studio {

// Opens the recording through the format drivers as the open command does
// (an input form is answered with its defaults, a box goes to `err` in its
// words) and writes its memory rate, then one tab-separated line per stretch
// of recorded data and per event, in the order of their onsets:
//   rate     HZ
//   stretch  ONSET  DURATION  SAMPLE
//   spot     ONSET  0         SAMPLE  NAME
//   lasting  ONSET  DURATION  SAMPLE  NAME
// ONSET and DURATION in seconds from the first stored sample, to the
// precision of the event's time, SAMPLE that onset as the nearest stored
// sample at the recording's memory rate. 0; 1 with the
// file's name and why on `err` when it cannot be read.
int ListRecordingEvents(std::string const& path, std::ostream& out, std::ostream& err);

}  // namespace studio
