#pragma once
// Picking a fixed amount of a recording's data that lies outside rejected
// intervals, in pieces whose lengths are whole multiples of a block (the
// spectral analysis gathers artifact-free data in whole FFT blocks this way).

#include <cstddef>

#include "tracecore/recording/intervals.h"

class TraceCursorType;

namespace tracecore {

// What the selection needs of a trace cursor (the TraceCursorType form below
// answers it with the cursor's CreateTime from a time, its CreateTimeInterval in
// stored-sample mode from a time, and GetStopRecTime()).
class SelectionCursor {
 public:
  virtual ~SelectionCursor() = default;
  // A new time owned by the caller: t moved by n samples at `rate`.
  virtual XTime* CreateTime(XTime const& t, int n, unsigned int rate) const = 0;
  // A new interval owned by the caller: n stored samples at `rate` from t (a
  // pause inside the range lengthens it).
  virtual XTimeInterval* CreateTimeInterval(XTime const& t, unsigned int n, unsigned int rate) const = 0;
  // The recording's stop time (owned by the cursor), or null when not known.
  virtual XTime const* GetStopRecTime() const = 0;
};

// Appends to `out` pieces holding `total` samples (at `rate`) of data from
// `start` on that lie outside the `rejected` intervals (sorted, free of
// overlaps); every piece but the last is a whole multiple of `block` samples.
// Every interval of `out` (also those it held before) that ends after the
// recording's stop time is cut there. Returns the size of `out`.
// A block below 1 counts as 1 and a negative total as 0.
std::size_t GetFixedDurationSelectionFrom(SelectionCursor const& cursor, XTimeList& out,
                                          XTimeList const& rejected, XTime const& start, unsigned int rate,
                                          int total, int block);

}  // namespace tracecore

// The same on a recording's trace cursor: pieces in stored samples (a pause
// inside a piece lengthens it), times ahead made by the cursor.
std::size_t GetFixedDurationSelectionFrom(TraceCursorType& cursor, XTimeList& out, XTimeList const& rejected,
                                          XTime const& start, unsigned int rate, int total, int block);
