#pragma once
// How the pages a writer is given go into a file written at the rate R when
// the source keeps M samples a second in memory: every block of S = M / R
// samples becomes one sample of the file as the native writer makes it (the
// decimation mode chosen, the last block of a page of what it holds; see
// DecimatedPage). A converter hands pages of whole blocks.

#include <algorithm>
#include <list>

#include "tracecore/recording/pagesink.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv {

// The samples of the page the source has loaded that every sensor holds.
inline unsigned long long LoadedPage(TraceInfoType const& trace,
                                     std::list<SensorType const*> const& sensors) {
  unsigned long long n = trace.m_nLoadedSmpl ? trace.m_nLoadedSmpl : trace.m_nViewLenSmpl;
  for (SensorType const* s : sensors)
    if (s) n = std::min<unsigned long long>(n, s->Signal().size());
  return n;
}

class SampleStepper {
 public:
  // Codes of Start.
  static constexpr int kErrRate = -30;  // a rate of 0, or M below R

  // 0, or kErrRate (a step of 0 would never advance).
  int Start(unsigned int memoryRate, unsigned int fileRate) {
    m_step = 0;
    if (memoryRate == 0 || fileRate == 0 || memoryRate < fileRate) return kErrRate;
    m_step = memoryRate / fileRate;
    return 0;
  }
  bool Started() const { return m_step > 0; }
  unsigned Step() const { return m_step; }

 private:
  unsigned m_step = 0;
};

// The page the source has loaded of the sensors (see LoadedPage), at the
// source's memory rate.
inline SamplePage LoadedSamplePage(TraceInfoType const& trace, std::list<SensorType const*> const& sensors) {
  SamplePage page;
  static const std::valarray<float> kNone;
  for (SensorType const* s : sensors) page.data.push_back(s ? &s->Signal() : &kNone);
  page.length = static_cast<size_t>(LoadedPage(trace, sensors));
  page.rate = trace.GetMemDataSR();
  return page;
}

}  // namespace qexdrv
