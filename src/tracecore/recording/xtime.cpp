#include "tracecore/recording/xtime.h"

#include <cstdio>
#include <limits>

#include "platform/os/muldiv.h"
#include "syscore/spantext.h"

std::string XTime64::sTimeSep = ":";

bool operator==(XTime const& a, XTime const& b) { return a.IsEqualTo(&b); }

std::string XTime64::GetString(DTMode mode) const {
  const long long res = m_resolution ? m_resolution : 1;
  // The core's own time counts from the recording's start (drivers that know
  // a clock give their times their own text), and every span of time is read
  // through it: its hours run on past 24, as a recording's length does.
  const bool withMs = mode == dtTimeMs || mode == dtDateTimeMs;
  const long long ms = withMs ? platform::MulDiv64(m_ticks, 1000, res) : m_ticks / res * 1000;
  return syscore::SpanText(ms, withMs, sTimeSep);
}

long long XTime64::GetSamplesFrom64(XTime const* from, unsigned int rate) const {
  auto* other = dynamic_cast<XTime64 const*>(from);
  if (!other) return 0;
  return platform::MulDiv64(m_ticks, rate, m_resolution) -
         platform::MulDiv64(other->m_ticks, rate, other->m_resolution);
}

int XTime64::GetSamplesFrom(XTime const* from, unsigned int rate) const {
  const long long n = GetSamplesFrom64(from, rate);
  if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(n);
}

XTime* XTime64::OffsetBySamples(int n, unsigned int rate) {
  m_ticks += platform::MulDiv64(n, m_resolution, rate);
  return this;
}

void XTime64::ChangeTimeSR(unsigned int resolution) {
  if (resolution == 0) return;
  const __int128 scaled = static_cast<__int128>(m_ticks) * resolution / (m_resolution ? m_resolution : 1);
  m_ticks = static_cast<long long>(scaled);
  m_resolution = resolution;
}
