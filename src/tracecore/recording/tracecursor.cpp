/*
 * Converts between stored samples, time-line samples and times, with the recording start as origin
 * and the pauses as the difference between the two sample counts. SamplesFromStart turns a time
 * into a time-line sample and VirtualToRealSample takes the pauses out of it; the way back runs
 * through MapRealToVirtual and StartMovedBy. The recording interval has to be set before the pause
 * list, since SetPauseList filters and sorts only against a timed recording and setting the
 * interval later does not repeat that.
 */
#include "tracecore/recording/tracecursor.h"

#include <limits>
#include <memory>

#include "tracecore/recording/clocktext.h"

namespace {

// Saturates instead of wrapping: -5 gives 0. The upper limit has the same value as kNoSample.
unsigned int ClampToUnsigned(long long v) {
  if (v < 0) return 0;
  if (v > std::numeric_limits<unsigned int>::max()) return std::numeric_limits<unsigned int>::max();
  return static_cast<unsigned int>(v);
}

int ClampToInt(long long v) {
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

}  // namespace

TraceCursorType::TraceCursorType() { TraceCursorType::Reset(); }

TraceCursorType::TraceCursorType(TraceCursorType const& other) { Copy(other); }

TraceCursorType& TraceCursorType::operator=(TraceCursorType const& other) {
  Copy(other);
  return *this;
}

void TraceCursorType::Copy(TraceCursorType const& other) {
  if (this == &other) return;
  m_nLoadedSmpl = other.m_nLoadedSmpl;
  m_nViewLenSmpl = other.m_nViewLenSmpl;
  m_nViewStartSmpl = other.m_nViewStartSmpl;
  m_nMemSizeSmpl = other.m_nMemSizeSmpl;
  m_nRecLenSmpl = other.m_nRecLenSmpl;
  m_nMemDataSR = other.m_nMemDataSR;
  m_listPauses = other.m_listPauses;
  m_recInterval = other.m_recInterval;
}

TraceCursorType::~TraceCursorType() = default;

void TraceCursorType::Reset() {
  m_nLoadedSmpl = 0;
  m_nViewLenSmpl = 0;
  m_nViewStartSmpl = 0;
  m_nMemSizeSmpl = 0;
  m_nRecLenSmpl = 0;
  // A rate of 1 rather than 0 keeps Rate from handing a zero rate to the time calculations.
  m_nMemDataSR = 1;
}

unsigned int TraceCursorType::AtRate(unsigned int n, unsigned int r) const {
  if (r == 0 || r == m_nMemDataSR || m_nMemDataSR == 0) return n;
  // The product needs 64 bits: 10,000,000 samples times 500 Hz is already beyond 32. The division
  // drops the fraction, so 1000 samples held at 256 Hz count as 390 at 100 Hz.
  return ClampToUnsigned(static_cast<long long>(n) * r / m_nMemDataSR);
}

unsigned int TraceCursorType::GetNumRealSamples(unsigned int r) const { return AtRate(m_nRecLenSmpl, r); }

unsigned int TraceCursorType::GetLastSecondRealSample(unsigned int r) const {
  // Without this test the unsigned subtraction below would wrap to a huge sample number.
  if (m_nRecLenSmpl < m_nMemDataSR) return 0;
  return AtRate(m_nRecLenSmpl - m_nMemDataSR, r);
}

unsigned int TraceCursorType::GetNumSamples(Sample::Mode mode, unsigned int r) const {
  const unsigned int n = AtRate(m_nRecLenSmpl, r);
  // The record length itself passes the range check of the conversion, so this gives the time-line
  // length and not kNoSample.
  return mode == Sample::Virtual ? RealToVirtualSample(n, r) : n;
}

int TraceCursorType::SetRecLenSmpl(unsigned int n, unsigned int r) {
  // 1000 samples given at 500 Hz become 400 at a memory rate of 200 Hz. Taking r == 0 here also
  // keeps the division from dividing by zero.
  if (r == 0 || r == m_nMemDataSR)
    m_nRecLenSmpl = n;
  else
    m_nRecLenSmpl = ClampToUnsigned(static_cast<long long>(m_nMemDataSR) * n / r);
  return 0;
}

long long TraceCursorType::SamplesFromStart(XTime const* t, unsigned int r) const {
  XTime const* start = GetStartRecTime();
  if (!t || !start) return 0;
  // The 64-bit form where the time has one: pauses of long recordings lie beyond 2^31 ticks.
  if (auto* t64 = dynamic_cast<XTTime<long long> const*>(t)) return t64->GetSamplesFrom64(start, Rate(r));
  return t->GetSamplesFrom(start, Rate(r));
}

long long TraceCursorType::MapRealToVirtual(long long a, unsigned int r) const {
  for (XTimeInterval const& pause : m_listPauses) {
    if (!pause.Begin() || !pause.End()) continue;
    const long long b = SamplesFromStart(pause.Begin(), r);
    // Each pause is compared with a as already moved by the earlier ones, so the list must be in
    // time order. With pauses at time-line samples 100 to 150 and 300 to 320, stored sample 99
    // stays 99, 100 becomes 150, and 250 becomes 300 and then 320.
    if (b <= a) a += SamplesFromStart(pause.End(), r) - b;
  }
  return a;
}

unsigned int TraceCursorType::RealToVirtualSample(unsigned int a, unsigned int r) const {
  if (a > AtRate(m_nRecLenSmpl, r)) return kNoSample;
  return ClampToUnsigned(MapRealToVirtual(a, r));
}

unsigned int TraceCursorType::VirtualToRealSample(unsigned int a, unsigned int r) const {
  const unsigned int last = RealToVirtualSample(AtRate(m_nRecLenSmpl, r), r);
  if (last == kNoSample || a > last) return kNoSample;
  long long s = 0;
  // With pauses at 100 to 150 and 300 to 320, time-line sample 120 loses 20 and 150 loses 50, both
  // giving stored sample 100; 310 loses 50 and 10, giving 250.
  for (XTimeInterval const& pause : m_listPauses) {
    if (!pause.Begin() || !pause.End()) continue;
    const long long b = SamplesFromStart(pause.Begin(), r);
    if (b >= a) continue;
    const long long e = SamplesFromStart(pause.End(), r);
    // Inside a pause only the part of it before a is taken out, so the result
    // is the stored sample at which the pause begins.
    s += (a < e ? a : e) - b;
  }
  return ClampToUnsigned(a - s);
}

int TraceCursorType::GetVirtualSample(XTime const* t, unsigned int r) const {
  return ClampToInt(SamplesFromStart(t, r));
}

unsigned int TraceCursorType::GetRealSample(XTime const* t, unsigned int r) const {
  if (!t || !GetStartRecTime()) return 0;
  const long long v = SamplesFromStart(t, r);
  if (v < 0 || v > std::numeric_limits<unsigned int>::max()) return 0;
  const unsigned int s = VirtualToRealSample(static_cast<unsigned int>(v), r);
  // The out-of-range mark becomes 0 here, so a caller cannot tell such a time from the first
  // stored sample.
  return s == kNoSample ? 0 : s;
}

unsigned int TraceCursorType::GetSample(XTime const* t, Sample::Mode mode, unsigned int r) const {
  switch (mode) {
    case Sample::Virtual:
      return static_cast<unsigned int>(GetVirtualSample(t, r));
    case Sample::Real:
      return GetRealSample(t, r);
    default:
      return 0;
  }
}

XTime* TraceCursorType::StartMovedBy(long long a, unsigned int r) const {
  XTime const* start = GetStartRecTime();
  if (!start) return nullptr;
  XTime* t = start->Clone();
  t->OffsetBySamples(ClampToInt(a), Rate(r));
  return t;
}

XTime* TraceCursorType::CreateTime(Sample::Mode mode, unsigned int a, unsigned int r) const {
  // A stored sample past the end still maps through every pause before it, so
  // the time never falls back before the recording start.
  const long long v = mode == Sample::Real ? MapRealToVirtual(a, r) : static_cast<long long>(a);
  return StartMovedBy(v, r);
}

XTime* TraceCursorType::CreateTime(XTime& t, int a, unsigned int r) const {
  XTime* moved = t.Clone();
  moved->OffsetBySamples(a, Rate(r));
  return moved;
}

XTimeInterval* TraceCursorType::CreateTimeInterval(Sample::Mode mode, unsigned int a, unsigned int n,
                                                   unsigned int r) const {
  std::unique_ptr<XTime> begin(CreateTime(mode, a, r));
  // The end is the time of sample a + n, one past the last. In Real mode a pause that begins
  // exactly there is counted in, as MapRealToVirtual moves that sample behind the pause.
  std::unique_ptr<XTime> end(CreateTime(mode, a + n, r));
  return new XTimeInterval(begin.get(), end.get(), 0, 0);
}

XTimeInterval* TraceCursorType::CreateTimeInterval(Sample::Mode mode, XTime const& t, unsigned int n,
                                                   unsigned int r) const {
  unsigned int s;
  if (mode != Sample::Real)
    s = static_cast<unsigned int>(GetVirtualSample(&t, r));
  else
    s = GetRealSample(&t, r);
  // In Real mode a time inside a pause has become the first sample after it, so the interval
  // begins where the pause ends.
  return CreateTimeInterval(mode, s, n, r);
}

XTimeInterval* TraceCursorType::GetActiveView() const {
  return CreateTimeInterval(Sample::Real, static_cast<unsigned int>(m_nViewStartSmpl), m_nViewLenSmpl,
                            m_nMemDataSR);
}

std::string TraceCursorType::GetTimeStrFromSmpl(Sample::Mode mode, unsigned int r, unsigned int a,
                                                XTime::DTMode dtMode, int arMode) const {
  XTime const* start = GetStartRecTime();
  if (!start) return {};
  const long long v = mode == Sample::Real ? MapRealToVirtual(a, r) : static_cast<long long>(a);
  if (arMode == 1) {
    // The time from the start is a span, not a reading of the recording's
    // clock: a driver's dated time would add the start's time of day to it.
    XTime64 span(0, start->GetResolutionSR());
    // 500 samples at 250 Hz make a span of two seconds, whatever the time of day at which the
    // recording began.
    span.OffsetBySamples(ClampToInt(v), Rate(r));
    return span.XTime64::GetString(dtMode);
  }
  std::unique_ptr<XTime> t(start->Clone());
  t->OffsetBySamples(ClampToInt(v), Rate(r));
  // The time of day on the clock every event of the recording reads on.
  return arMode == 1 ? t->GetString(dtMode) : ClockText(t.get(), start, dtMode);
}

bool TraceCursorType::DataExist(XTime const* t) const {
  return m_recInterval.Contains(t, XTimeInterval::Closed) &&
         !m_listPauses.Contains(t, XTimeInterval::ClosedBegin);
}

XTimeList TraceCursorType::GetRecTimeListInterval() const {
  // The complement is formed in this copy, leaving the cursor's own pause list as it is.
  XTimeList recorded(m_listPauses);
  recorded.LogicalNot(m_recInterval);
  return recorded;
}

void TraceCursorType::SetPauseList(XTimeList const& pauses) {
  // Clearing the member below would otherwise empty the very list being read.
  if (&pauses == &m_listPauses) return;
  m_listPauses.clear();
  if (!m_recInterval.HasDuration()) {
    m_listPauses = pauses;
    return;
  }
  for (XTimeInterval const& pause : pauses)
    if (m_recInterval.Intersects(pause, XTimeInterval::Open)) m_listPauses.Append(pause);
  // The sample conversions rely on this order; a list taken before the recording is timed keeps
  // the order the caller gave it.
  m_listPauses.sort();
}
