/*
 * Keeps one trial as a value and decides whether a trial's window can be cut from a recording. A
 * trial owns a clone of its trigger time, so copying and assigning clone again, while the event
 * type pointer is shared and has to outlive the trial. The window test comes in two forms: one
 * takes times and walks the trace's pause list, the other takes stored sample numbers and the
 * borders that StretchStarts collects. Both begin with the range check from the header and then
 * reject a window that crosses from one stretch into the next.
 */
#include "tracecore/averaging/trialinfo.h"

#include <memory>
#include <utility>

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
  // With mask 1, switching on bits 6 gives 7, and switching off bit 1 then leaves 6. The limit
  // also drops higher bits that the one-argument overload stored, which counts as a change.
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
  // A missing begin sorts before a present one and two missing begins count as equal, which keeps
  // the strict weak order that sorting needs.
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
  // Both ends are samples of the window itself: with pre -100 and length 500 they lie 100 samples
  // before and 399 after the trigger.
  last->OffsetBySamples(static_cast<int>(pre + length - 1), rate);
  // Counted on the time line, so that a pause does not shift the ends; a pause
  // under either end leaves that sample unrecorded.
  const long long begin = trace.GetVirtualSample(first.get(), rate);
  const long long count = trace.GetNumSamples(Sample::Virtual, rate);
  if (!WindowFits(begin, length, count) || !trace.DataExist(first.get()) || !trace.DataExist(last.get()))
    return false;
  // A pause runs from one past the last sample of a stretch to the first
  // sample of the next: the window meets it when it begins at or before the
  // window's last sample and ends after its first.
  for (XTimeInterval const& pause : trace.GetPauseList())
    if (pause.Begin() && pause.End() && pause.Begin()->IsLessEqThan(last.get()) &&
        pause.End()->IsGreaterThan(first.get()))
      return false;
  return true;
}

bool tracecore::WindowFits(long long first, long long length, long long count,
                           std::vector<long long> const& stretchStarts) {
  if (!WindowFits(first, length, count)) return false;
  // A stretch may begin exactly at the window's first sample. For first 100 and length 50, starts
  // 101 to 149 reject the window, while 100 and 150 do not.
  for (long long start : stretchStarts)
    if (start > first && start <= first + length - 1) return false;
  return true;
}

std::vector<long long> tracecore::StretchStarts(TraceCursorType const& trace, unsigned int rate) {
  std::vector<long long> starts;
  bool first = true;
  for (XTimeInterval const& stretch : trace.GetRecTimeListInterval()) {
    // The exchange is evaluated first, so the flag is cleared on the first stretch even when that
    // one has no begin.
    if (std::exchange(first, false) || !stretch.Begin()) continue;
    starts.push_back(trace.GetSample(stretch.Begin(), Sample::Real, rate));
  }
  return starts;
}

std::string tracecore::LeftOutText(long long leftOut, long long candidates) {
  if (leftOut <= 0) return {};
  return std::to_string(leftOut) + " of " + std::to_string(candidates) + " trials left out: " +
         (leftOut == 1 ? "its window reaches" : "their windows reach") + " past the recording or into a pause";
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
