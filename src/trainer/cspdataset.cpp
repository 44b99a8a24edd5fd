/*
 * Cuts trials out of a recording and turns feature rows into labels and ARFF text. Load filters
 * the state events against the rejected intervals, sizes the storage through SetTrialsCount, then
 * copies the sensor samples of each kept event into a matrix. Trials, feature rows and trial
 * events share one index, through which labels and class names are found. Sensors must be set
 * before Load because they fix the rows of a trial. Load leaves the features at zero; they are
 * computed elsewhere before the ARFF text is written.
 */
#include "trainer/cspdataset.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace trainer {

std::string ArffValue(const std::string& text) {
  const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    // The cast keeps bytes above 127 positive, so UTF-8 letters count as plain and only spaces and
    // control characters fail this test.
    return static_cast<unsigned char>(c) <= ' ' ||
           std::string_view(",'\"{}%\\").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  // Empty text also gets here and becomes ''; a'b becomes 'a\'b'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string TenthsMark(unsigned j, unsigned n) {
  if (n == 0) return {};
  // Tenths done before and after trial j. With n = 20, j = 0 stays at 0 and gives nothing, j = 1
  // moves from 0 to 1 and gives ten plus signs, j = 19 reaches 10 and gives one.
  const unsigned long long before = 10ULL * j / n, d = 10ULL * (j + 1) / n;
  if (before == d) return {};
  return std::string(static_cast<size_t>(11 - std::min<unsigned long long>(d, 10)), '+');
}

}  // namespace trainer

CSPDataSetInfo::CSPDataSetInfo() : DataSetInfo("CSP") {}

CSPDataSetInfo::~CSPDataSetInfo() = default;

int CSPDataSetInfo::Reset() {
  const int r = DataSetInfo::Reset();
  m_TrialCount = 0;
  m_TrialEvents.clear();
  return r;
}

void CSPDataSetInfo::SetSensors(const std::list<SensorType const*>& sensors) {
  DataSetInfo::SetSensors(sensors);
  m_Features.ReSize(static_cast<int>(m_TrialCount),
                    static_cast<int>(m_sensors.size()) * GetFeaturesPerSensor());
  m_Features = 0.0;
  featureSensors.resize(m_sensors.size());
}

int CSPDataSetInfo::SetTrialsCount(unsigned n) {
  m_TrialCount = n;
  if (GetFeaturesPerSensor() == 0) return -10;
  m_Features.ReSize(static_cast<int>(n), static_cast<int>(m_sensors.size()) * GetFeaturesPerSensor());
  m_Features = 0.0;
  m_TrialEvents.assign(n, nullptr);
  return 0;
}

int CSPDataSetInfo::Load(FileInfo* recording, std::list<XSingleEvent*>& state1,
                         std::list<XSingleEvent*>& state2, std::list<XSingleEvent*>& rejected,
                         ClassifierProgress& progress) {
  if (!recording || !recording->GetEvMgr() || !recording->GetTIT()) return -10;
  SetSR(static_cast<int>(recording->GetSR()));
  XTimeList rejectedTimes;
  recording->GetEvMgr()->GetTimeListFromEvents(rejectedTimes, rejected);

  std::vector<XSingleEvent*> kept;
  // State 1 goes first, which fixes the row order; null events and events without an interval are
  // passed over.
  for (std::list<XSingleEvent*>* events : {&state1, &state2})
    for (XSingleEvent* e : *events) {
      const XTimeInterval* interval = e ? e->GetTimeInterval() : nullptr;
      if (!interval) continue;
      // With a rejected interval from 5 to 6, a trial from 4 to 5 is dropped in mode 2 because the
      // closed ends touch, but kept in mode 1 because it begins at 4.
      if (RejectMode == 2 && rejectedTimes.Intersects(*interval, XTimeInterval::Closed)) continue;
      if (RejectMode == 1 && rejectedTimes.Contains(interval->Begin(), XTimeInterval::Closed)) continue;
      kept.push_back(e);
    }
  progress.Report("Selected " + std::to_string(kept.size()) + " trials");
  if (kept.empty()) return -50;
  if (SetTrialsCount(static_cast<unsigned>(kept.size())) != 0) return -52;

  featureSensors.assign(m_sensors.begin(), m_sensors.end());
  m_Trials.assign(kept.size(), NEWMAT::Matrix());
  TraceInfoType* trace = recording->GetTIT();
  const int rows = static_cast<int>(m_sensors.size());
  for (size_t j = 0; j < kept.size(); ++j) {
    // The loader has already dropped the samples the processors leave invalid
    // at the front: the sensor buffers start at the event's begin.
    size_t n = 0;
    // A failed load leaves n at 0: the trial gets no columns but keeps its place, so the shared
    // index still holds.
    if (recording->LoadDataFromRange(*kept[j]->GetTimeInterval()) == 0) n = trace->m_nViewLenSmpl;
    // The shortest sensor buffer limits the copy, or the loop below would read past its end.
    for (SensorType const* s : m_sensors) n = std::min(n, s->Signal().size());
    NEWMAT::Matrix& trial = m_Trials[j];
    trial.ReSize(rows, static_cast<int>(n));
    if (n > 0) {
      // newmat stores a full matrix row by row, so one running pointer fills sensor after sensor.
      double* out = trial.Store();
      for (SensorType const* s : m_sensors) {
        const std::valarray<float>& x = s->Signal();
        for (size_t k = 0; k < n; ++k) *out++ = x[k];
      }
    }
    m_TrialEvents[j] = kept[j];
    const std::string mark =
        trainer::TenthsMark(static_cast<unsigned>(j), static_cast<unsigned>(kept.size()));
    if (!mark.empty()) progress.Report(mark);
  }
  return 0;
}

int CSPDataSetInfo::GetLabels(const Vx::TEncoder*, NEWMAT::ColumnVector& labels) const {
  const int n = m_Features.Nrows();
  labels.ReSize(n);
  for (int i = 0; i < n; ++i) {
    // Rows without an event or type get -1, as second-state rows do; m_State2Types is not
    // consulted.
    XSingleEvent* e = static_cast<size_t>(i) < m_TrialEvents.size() ? m_TrialEvents[i] : nullptr;
    XEventType* type = e ? e->GetType() : nullptr;
    const bool first =
        type && std::find(m_State1Types.begin(), m_State1Types.end(), type) != m_State1Types.end();
    labels.element(i) = first ? 1.0 : -1.0;
  }
  return 0;
}

std::string CSPDataSetInfo::ARFFText() const {
  std::ostringstream os;
  os << "@Relation CSP-BCI\n\n";
  for (int i = 1; i <= m_Features.Ncols(); ++i) os << "@ATTRIBUTE Filter(" << i << ") NUMERIC\n";
  // The set drops duplicates and sorts, so trial order does not affect the class list.
  std::set<std::string> names;
  for (XSingleEvent* e : m_TrialEvents)
    if (e) names.insert(e->GetName());
  os << "@ATTRIBUTE Class {";
  bool first = true;
  for (const std::string& n : names) {
    os << (first ? "" : ", ") << trainer::ArffValue(n);
    first = false;
  }
  os << "}\n\n@DATA\n";
  for (int r = 0; r < m_Features.Nrows(); ++r) {
    for (int c = 0; c < m_Features.Ncols(); ++c) os << static_cast<float>(m_Features.element(r, c)) << ", ";
    XSingleEvent* e = static_cast<size_t>(r) < m_TrialEvents.size() ? m_TrialEvents[r] : nullptr;
    os << trainer::ArffValue(e ? e->GetName() : "") << "\n";
  }
  return os.str();
}

int CSPDataSetInfo::WriteARFF(const char* path, const Vx::TEncoder*, int, int, bool) const {
  if (!path || !*path) return -1;
  return platform::WriteFileAtomic(path, ARFFText()) ? 0 : -1;
}
