#pragma once
// Page loads of drivers that read every sample at open: the cursor's window
// is clamped to the recording (the whole recording from sample 0 when it is
// shorter than the window) and copied out of memory a physical sensor, in
// index order; positions past the recording hold 0.

#include <algorithm>
#include <list>
#include <vector>

#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv {

// `column(i, s)`: sample s of the i-th physical sensor's array, for s below
// `total`. Positions past the recording hold 0.
template <class Recording, class Column>
void LoadMemoryWindow(Recording& recording, TraceInfoType& trace, size_t total, size_t arrays,
                      Column column) {
  size_t first = trace.m_nViewStartSmpl < 0 ? 0 : static_cast<size_t>(trace.m_nViewStartSmpl);
  size_t n = trace.m_nViewLenSmpl;
  if (total < n) n = total, first = 0;
  recording.AllocMemory(n);
  trace.m_nLoadedSmpl = static_cast<unsigned int>(n);
  std::list<SensorType const*> sensors;
  trace.GetSensorsList(sensors, Sensor::Physical);
  size_t i = 0;
  for (SensorType const* s : sensors) {
    if (i >= arrays) break;
    std::valarray<float>& signal = const_cast<SensorType*>(s)->Signal();
    const size_t count = std::min(n, signal.size());
    for (size_t k = 0; k < count; ++k) signal[k] = first + k < total ? column(i, first + k) : 0.0f;
    ++i;
  }
}

}  // namespace qexdrv

namespace formats {

template <class T>
struct ChannelMajor {
  size_t channels = 0;
  size_t length = 0;  // samples per channel
  std::vector<T> values;

  void Assign(size_t c, size_t n) {
    channels = c;
    length = n;
    values.assign(c * n, T());
  }
  T* Channel(size_t c) { return values.data() + c * length; }
  T const* Channel(size_t c) const { return values.data() + c * length; }
};

// Fills the physical sensors of the trace, in order, from the held channels:
// 0, or -10 without trace information.
template <class T>
int LoadWindowFromMemory(FileInfo& rec, ChannelMajor<T> const& memory) {
  TraceInfoType* trace = rec.GetTIT();
  if (!trace) return -10;
  qexdrv::LoadMemoryWindow(rec, *trace, memory.length, memory.channels,
                           [&](size_t c, size_t at) { return static_cast<float>(memory.Channel(c)[at]); });
  return 0;
}

}  // namespace formats
