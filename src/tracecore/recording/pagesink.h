#pragma once
// A page of samples as plain arrays, apart from the recording that read it,
// and the outputs that take such pages. A converter reads the next page into
// the recording while a second thread hands the previous one, moved out of
// the recording's sensors, to the output: the output then never looks at the
// recording (whose cursor and buffers the reading thread is changing).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <list>
#include <valarray>
#include <vector>

#include "tracecore/recording/decimation.h"

class SensorType;

struct SamplePage {
  // One array a sensor, in the order of the sensors the header was written
  // with; an array shorter than `length` is completed with zeros.
  std::vector<std::valarray<float> const*> data;
  size_t length = 0;  // samples of the page
  unsigned rate = 0;  // their rate (the recording's memory rate)
};

namespace Signal {
namespace Decimation {

// The samples of the memory rate a sample of the file rate stands for: 1 when
// the file keeps the memory's rate (or has none yet).
inline unsigned Factor(unsigned memoryRate, unsigned fileRate) {
  return fileRate != 0 && fileRate < memoryRate ? memoryRate / fileRate : 1u;
}

// The value that stands for the k samples (k >= 1) from x on at the lower
// rate, as the native writer stores a float.
inline float BlockValue(float const* x, size_t k, Mode mode, std::vector<float>& scratch) {
  if (k == 0) return 0.0f;
  switch (mode) {
    case First:
      return x[0];
    case Mean: {
      double sum = 0.0;
      for (size_t i = 0; i < k; ++i) sum += x[i];
      return static_cast<float>(sum / static_cast<double>(k));
    }
    case Median: {
      scratch.assign(x, x + k);
      auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(k / 2);
      std::nth_element(scratch.begin(), middle, scratch.end());
      return *middle;
    }
    case Minimum:
      return *std::min_element(x, x + k);
    case Maximum:
      return *std::max_element(x, x + k);
    case MinMagnitude:
    case MaxMagnitude: {
      size_t at = 0;
      for (size_t i = 1; i < k; ++i) {
        const float a = std::fabs(x[i]), best = std::fabs(x[at]);
        if (mode == MinMagnitude ? a < best : a > best) at = i;
      }
      return x[at];
    }
  }
  return x[0];
}

}  // namespace Decimation
}  // namespace Signal

// A page taken down to a lower rate: every block of `factor` samples, and the
// last block of what is left, becomes one sample (Signal::Decimation::BlockValue).
// With a factor of 1 it is the page itself.
class DecimatedPage {
 public:
  DecimatedPage(SamplePage const& page, unsigned factor, Signal::Decimation::Mode mode) {
    m_page = page;
    if (factor <= 1 || page.length == 0) return;
    const size_t m = (page.length + factor - 1) / factor;
    m_data.resize(page.data.size());
    std::vector<float> scratch;
    for (size_t c = 0; c < page.data.size(); ++c) {
      std::valarray<float> const& x = *page.data[c];
      std::valarray<float>& y = m_data[c];
      y.resize(m);
      // A sensor short of the page is completed with zeros, as the page is.
      const size_t have = std::min(page.length, x.size());
      for (size_t j = 0, p = 0; j < m; ++j, p += factor) {
        const size_t k = p < have ? std::min<size_t>(factor, have - p) : 0;
        y[j] = k ? Signal::Decimation::BlockValue(&x[p], k, mode, scratch) : 0.0f;
      }
      m_page.data[c] = &y;
    }
    m_page.length = m;
    m_page.rate = page.rate / factor;
  }
  DecimatedPage(DecimatedPage const&) = delete;
  DecimatedPage& operator=(DecimatedPage const&) = delete;
  SamplePage const& Page() const { return m_page; }

 private:
  std::vector<std::valarray<float>> m_data;
  SamplePage m_page;
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Appends the page as AppendData appends the recording's loaded page;
  // called on one thread at a time, not necessarily the window's.
  virtual int AppendPage(SamplePage const& page, Signal::Decimation::Mode mode) = 0;
};

// An output that chooses how to store the samples from all of them, shown
// the pages apart from their recording (see SampleSurvey). The sensors are
// those of the page, in its order, for their properties only (their buffers
// may be in use by the reading thread).
class PageSurvey {
 public:
  virtual ~PageSurvey() = default;
  virtual int SurveyPage(SamplePage const& page, std::list<SensorType const*> const& sensors) = 0;
};
