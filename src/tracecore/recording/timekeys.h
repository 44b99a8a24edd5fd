#pragma once
// Fast exact comparisons for bulk operations on times (interval lists, event
// queries): when every time involved is a 64-bit tick time of one resolution,
// the time comparisons reduce to comparisons of the tick counts, which the
// operations can then sort and search directly. Any other mix of times takes
// the general path through the virtual comparisons.

#include <typeinfo>

#include "tracecore/recording/xtime.h"

namespace tracecore {

// The tick count of a 64-bit tick time; false for null or another kind of time.
inline bool TickCount(XTime const* t, long long& ticks) {
  if (!t) return false;
  if (typeid(*t) == typeid(XTime64)) {
    ticks = static_cast<XTime64 const*>(t)->GetTicks();
    return true;
  }
  if (auto* p = dynamic_cast<XTTime<long long> const*>(t)) {
    ticks = p->GetTicks();
    return true;
  }
  return false;
}

// Collects tick counts as long as all times share one resolution.
class TickKeys {
 public:
  // False from the first time that is null, of another kind or of another
  // resolution on; the keys gathered so far are then of no use.
  bool Key(XTime const* t, long long& ticks) {
    if (!m_ok) return false;
    if (!TickCount(t, ticks)) return m_ok = false;
    if (m_resolution == 0) m_resolution = t->GetResolutionSR();
    if (t->GetResolutionSR() != m_resolution) return m_ok = false;
    return true;
  }
  bool Ok() const { return m_ok; }

 private:
  unsigned int m_resolution = 0;
  bool m_ok = true;
};

}  // namespace tracecore
