#pragma once
// Which memory samples of the pages a writer is given go into a file written
// at the recording's rate R, when the source keeps M samples a second in
// memory: every S-th, S = M / R, counted across pages, so no page boundary
// drops or repeats a sample and a page of any length is written whole.

#include <algorithm>
#include <list>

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
    m_skip = 0;
    m_step = 0;
    if (memoryRate == 0 || fileRate == 0 || memoryRate < fileRate) return kErrRate;
    m_step = memoryRate / fileRate;
    return 0;
  }
  bool Started() const { return m_step > 0; }

  // Calls write(j) for every page position j to write of a page of n samples.
  template <typename Write>
  void Page(unsigned long long n, Write write) {
    if (m_step == 0) return;
    unsigned long long j = m_skip;
    for (; j < n; j += m_step) write(j);
    m_skip = j - n;
  }

 private:
  unsigned long long m_step = 0;
  unsigned long long m_skip = 0;
};

}  // namespace qexdrv
