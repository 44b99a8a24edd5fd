#include "tracecore/recording/xtime.h"

#include <cstdio>
#include <limits>

#include "platform/os/muldiv.h"

std::string XTime64::sTimeSep = ":";

bool operator==(XTime const& a, XTime const& b) { return a.IsEqualTo(&b); }

std::string XTime64::GetString(DTMode mode) const {
  const long long res = m_resolution ? m_resolution : 1;
  const long long seconds = m_ticks / res;
  // Days are dropped: 90000 seconds read 01:00:00.
  const int hours = static_cast<int>(seconds / 3600 - (seconds / 86400) * 24);
  const int minutes = static_cast<int>(seconds / 60 - (seconds / 3600) * 60);
  const int secs = static_cast<int>(seconds - (seconds / 60) * 60);
  const char* sep = sTimeSep.c_str();
  char buf[64];
  if (mode == dtTimeMs || mode == dtDateTimeMs) {
    const int ms = static_cast<int>(platform::MulDiv64(m_ticks, 1000, res) % 1000);
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, secs, ms);
  } else {
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", hours, sep, minutes, sep, secs);
  }
  return buf;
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
