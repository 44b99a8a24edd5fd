#pragma once
// Whether a trial's window lies in the recorded data. Every place that cuts a
// recording into trials (averages, the trainer's data sets, the artifact
// template cleaner) keeps exactly the windows whose first and last sample
// were both recorded: a window that reaches before the start or past the end
// would be read shifted or short.

#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/xtime.h"

namespace tracecore {

// Whether a window of `length` samples whose first sample is `first` lies
// wholly inside `count` samples: its first and its last sample are held.
constexpr bool WindowFits(long long first, long long length, long long count) {
  return length > 0 && first >= 0 && first <= count - length;
}

// Whether the trial window of `length` samples at `rate` that begins `pre`
// samples after the trigger (negative: before it) lies wholly in the recorded
// data of the trace: its first and its last sample inside the recording and
// in no pause. A window that reaches past either end by a single sample does
// not fit.
bool TrialWindowFits(TraceCursorType const& trace, XTime const* trigger, long long pre, long long length,
                     unsigned int rate);

}  // namespace tracecore
