#include "tracecore/averaging/trialinfo.h"

#include <memory>

#include "tracecore/averaging/trialwindow.h"

// ---------------------------------------------------------------------------
// TrialInfo

TrialInfo::TrialInfo(XTime const* trigger, XEventType const* type, XTimeInterval const& interval)
    : m_trigger(trigger ? trigger->Clone() : nullptr), m_interval(interval), m_type(type) {}

TrialInfo::TrialInfo(TrialInfo const& other)
    : m_trigger(other.m_trigger ? other.m_trigger->Clone() : nullptr),
      m_interval(other.m_interval),
      m_type(other.m_type),
      m_discard(other.m_discard) {}

TrialInfo& TrialInfo::operator=(TrialInfo const& other) {
  if (this == &other) return *this;
  m_trigger.reset(other.m_trigger ? other.m_trigger->Clone() : nullptr);
  m_interval = other.m_interval;
  m_type = other.m_type;
  m_discard = other.m_discard;
  return *this;
}

TrialInfo::~TrialInfo() = default;

void TrialInfo::Shift(int samples, unsigned int rate) {
  if (m_trigger) m_trigger->OffsetBySamples(samples, rate);
  m_interval.AdjustRange(samples, samples, rate);
}

bool TrialInfo::SetDiscard(int bits, bool on) {
  const int mask = (on ? (m_discard | bits) : (m_discard & ~bits)) & 7;
  const bool changed = mask != m_discard;
  m_discard = mask;
  return changed;
}

bool TrialInfo::SetDiscard(int mask) {
  const bool changed = mask != m_discard;
  m_discard = mask;
  return changed;
}

bool operator<(TrialInfo const& a, TrialInfo const& b) {
  XTime const* x = a.GetInterval().Begin();
  XTime const* y = b.GetInterval().Begin();
  if (!x || !y) return !x && y;
  return x->IsLessThan(y);
}

bool tracecore::TrialBeginLess::operator()(TrialInfo const* a, TrialInfo const* b) const { return *a < *b; }

bool tracecore::TrialWindowFits(TraceCursorType const& trace, XTime const* trigger, long long pre,
                                long long length, unsigned int rate) {
  if (!trigger || !trace.GetStartRecTime() || length <= 0 || rate == 0) return false;
  std::unique_ptr<XTime> first(trigger->Clone());
  first->OffsetBySamples(static_cast<int>(pre), rate);
  std::unique_ptr<XTime> last(trigger->Clone());
  last->OffsetBySamples(static_cast<int>(pre + length - 1), rate);
  // Counted on the time line, so that a pause does not shift the ends; a pause
  // under either end leaves that sample unrecorded.
  const long long begin = trace.GetVirtualSample(first.get(), rate);
  const long long count = trace.GetNumSamples(Sample::Virtual, rate);
  return WindowFits(begin, length, count) && trace.DataExist(first.get()) && trace.DataExist(last.get());
}

// ---------------------------------------------------------------------------
// DataRecord

DataRecord& DataRecord::operator=(DataRecord const& other) {
  if (this == &other) return *this;
  m_dataType = other.m_dataType;
  m_recordDate = other.m_recordDate;
  m_viewerName = other.m_viewerName;
  m_driverName = other.m_driverName;
  m_filePath = other.m_filePath;
  return *this;
}

void DataRecord::Clear() { *this = DataRecord(); }
