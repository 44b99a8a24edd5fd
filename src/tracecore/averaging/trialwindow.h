#pragma once
// Whether a trial's window lies in the recorded data. Every place that cuts a
// recording into trials (averages, the trainer's data sets, the artifact
// template cleaner) keeps exactly the windows that lie wholly in one stretch
// of recorded data: a window that reaches before the start or past the end
// would be read shifted or short, and one that holds a pause would take the
// samples after the pause as if they followed without a gap.

#include <string>
#include <vector>

#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/xtime.h"

namespace tracecore {

// Whether a window of `length` samples whose first sample is `first` lies
// wholly inside `count` samples: its first and its last sample are held.
constexpr bool WindowFits(long long first, long long length, long long count) {
  return length > 0 && first >= 0 && first <= count - length;
}

// The same on stored samples: besides, no later stretch may begin after the
// window's first sample and at or before its last. `stretchStarts` holds the
// stored samples at which the stretches after the first begin.
bool WindowFits(long long first, long long length, long long count, std::vector<long long> const& stretchStarts);

// The stored samples at `rate` at which the recording's stretches after the
// first begin (each one after a pause), in order; empty without pauses.
std::vector<long long> StretchStarts(TraceCursorType const& trace, unsigned int rate);

// Whether the trial window of `length` samples at `rate` that begins `pre`
// samples after the trigger (negative: before it) lies wholly in one stretch
// of the trace's recorded data: inside the recording and meeting no pause. A
// window that reaches past either end, or into a pause, by a single sample
// does not fit.
bool TrialWindowFits(TraceCursorType const& trace, XTime const* trigger, long long pre, long long length,
                     unsigned int rate);

// What a user is told of the trials left out because their windows do not
// fit: "2 of 40 trials left out: their windows reach past the recording or
// into a pause"; empty when none was.
std::string LeftOutText(long long leftOut, long long candidates);

}  // namespace tracecore
