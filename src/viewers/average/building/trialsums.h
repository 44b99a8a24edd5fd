#pragma once
// Accepting and rejecting one trial of an average: its samples enter or
// leave the average's running sums at once, so the average on screen follows
// every key press without a new averaging run.

#include <cstddef>
#include <string>
#include <vector>

class AvgBuffer;
class AverageTypeBase;
class EEGFileInfoType;
class GenericLocale;

namespace averageviewer {

// The samples [from, to] of a trial (both counted) whose mean is taken off
// every value; empty (from > to) without baseline correction.
struct BaselineWindow {
  long long from = 0;
  long long to = -1;
  bool empty() const { return from > to; }
};

// The baseline window of an average's trial of `length` samples: the
// macro's window relative to the trial start, cut at the trial's last
// sample; the whole trial when the macro corrects over its whole length;
// empty when it does not correct.
BaselineWindow TrialBaseline(AverageTypeBase const& average, size_t length);

// Adds (`accept`) or removes the baseline-corrected samples of one signal to
// or from the buffer's accumulators: sample j into accumulator j, for as
// many samples as both the signal and the buffer have.
void UpdateSums(AvgBuffer& buffer, float const* signal, size_t length, BaselineWindow const& baseline,
                bool accept);
// The same with the baseline mean given.
void UpdateSums(AvgBuffer& buffer, float const* signal, size_t length, double offset, bool accept);

// The current trial's samples of every sensor the average keeps sums for,
// sensor by sensor, read from the recording (as processed for display).
// Empty when the trial cannot be read.
struct TrialSamples {
  std::vector<std::vector<float>> sensors;  // in the order of GetSensorBuffers
  // The baseline mean of each sensor, read with the samples; without them
  // the baseline is taken over the trial's own window (TrialBaseline).
  std::vector<double> offsets;
};
bool ReadCurrentTrial(AverageTypeBase const& average, EEGFileInfoType* recording, TrialSamples& out);

// Accepts (clears the discard bits 1, 2 and 4) or rejects (sets bit 4) the
// current trial. When its state really changes and `update` is set, the
// trial's samples enter or leave the sums of every sensor and every montage
// channel of the average, which is then marked modified. True when the
// state changed.
bool SetTrialState(AverageTypeBase& average, TrialSamples const& samples, bool accept, bool update);

// The status line of the average window.
std::string TrialStatusText(AverageTypeBase& average, bool singleTrialMode, GenericLocale const& locale);

}  // namespace averageviewer
