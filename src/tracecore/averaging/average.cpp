#include "tracecore/averaging/average.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <set>

#include "platform/os/muldiv.h"
#include "platform/os/numconv.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/channels.h"
#include "tracecore/sensors.h"

namespace {

constexpr size_t kResponseTextMax = 255;

}  // namespace

// ---------------------------------------------------------------------------
// AvgBuffer

void AvgBuffer::resize(size_t n) {
  m_values.resize(n);
  SetZero();
}

void AvgBuffer::SetZero() {
  for (MeanAndVar& m : m_values) m.Reset();
}

MeanAndVar tracecore::DifferenceOf(MeanAndVar const& active, MeanAndVar const& reference) {
  const unsigned long long n = reference.Count();
  if (n == 0) return active;
  if (active.Count() != n) return MeanAndVar();
  // A flat reference (the reference placeholder, a zeroed sensor) changes nothing.
  if (reference.GetSum() == 0.0 && reference.GetSSX() == 0.0) return active;
  const double mean = (active.GetSum() - reference.GetSum()) / static_cast<double>(n);
  return MeanAndVar(mean, active.GetVar() + reference.GetVar(), n);
}

// ---------------------------------------------------------------------------
// AverageTypeBase: construction

AverageTypeBase::AverageTypeBase(ErpMacroType const& macro, std::list<SensorType const*> const& sensors,
                                 int rate, char const* sourceFileName, XTimeInterval* recordingInterval)
    : m_sensors(sensors),
      m_sr(static_cast<unsigned int>(rate)),
      m_macro(macro.Clone()),
      m_name(Cut(macro.GetName(), kNameMax)),
      m_sourceFileName(Cut(sourceFileName, kFileNameMax)),
      m_recInterval(recordingInterval ? std::make_unique<XTimeInterval>(*recordingInterval) : nullptr),
      m_modified(true) {}

AverageTypeBase::AverageTypeBase(ErpMacroType const& macro, XTimeInterval* recordingInterval)
    : m_macro(macro.Clone()),
      m_recInterval(recordingInterval ? std::make_unique<XTimeInterval>(*recordingInterval) : nullptr) {}

AverageTypeBase::AverageTypeBase() = default;

AverageTypeBase::~AverageTypeBase() {
  m_trials.clear();
  m_recInterval.reset();
  m_macro.reset();
  m_sensors.clear();
  m_sensorBuffers.clear();
  m_chnBuffers.clear();
}

void AverageTypeBase::Init() {
  m_avgMode = AveragingMode::AllTrials;
  m_excludeMask = 7;
  m_performed = 0;
  m_perf.m_Omissions = 0;
  m_accepted = 0;
  m_trialCount = 0;
  m_recInterval.reset();
}

std::string AverageTypeBase::Cut(char const* text, size_t max) {
  std::string s = text ? text : "";
  if (s.size() > max) s.resize(max);
  return s;
}

int AverageTypeBase::Load(char const* path) {
  m_fileName = Cut(path, kFileNameMax);
  return -10;
}

int AverageTypeBase::SaveAs(char const* path, GenericPlatform*) {
  m_fileName = Cut(path, kFileNameMax);
  return -10;
}

// ---------------------------------------------------------------------------
// Trials

size_t AverageTypeBase::GetNumTrials() const {
  if (m_trials.empty()) return m_trialCount > 0 ? static_cast<size_t>(m_trialCount) : 0;
  return m_trials.size();
}

size_t AverageTypeBase::GetNumAccepted(int mask) {
  if (m_trials.empty()) return m_accepted > 0 ? static_cast<size_t>(m_accepted) : 0;
  size_t n = 0;
  for (auto const& t : m_trials)
    if ((t->GetDiscard() & ~mask) == 0) ++n;
  m_accepted = static_cast<long long>(n);
  return n;
}

void AverageTypeBase::SetStoredCounts(int trials, long long accepted) {
  m_trialCount = trials;
  m_accepted = accepted;
}

TrialInfo* AverageTypeBase::AddTrial(XTime const* trigger, XEventType const* type) {
  XTimeInterval interval(trigger, trigger);
  if (trigger && m_macro) {
    // Both offsets are ms, taken as samples at 1000 Hz; the end then takes one
    // more sample at the average's rate so that the window holds its last sample.
    const long long end = static_cast<long long>(m_macro->m_PreMS) +
                          static_cast<long long>(static_cast<int>(m_macro->m_DurationMS & 0xFFFFFFFFu));
    interval.AdjustRange(m_macro->m_PreMS, static_cast<int>(std::clamp<long long>(end, INT_MIN, INT_MAX)),
                         1000);
    if (m_sr) interval.AdjustRange(0, 1, m_sr);
  }
  m_trials.push_back(std::make_unique<TrialInfo>(trigger, type, interval));
  m_currTrial = 0;
  return m_trials.back().get();
}

TrialInfo* AverageTypeBase::AddTrial(XSingleEvent const* event) {
  if (!event) return nullptr;
  return AddTrial(event->GetBeginTime(), event->GetType());
}

std::list<TrialInfo*> AverageTypeBase::SelectTrialList(int mask) const {
  std::list<TrialInfo*> list;
  for (auto const& t : m_trials)
    if ((t->GetDiscard() & mask) == 0) list.push_back(t.get());
  return list;
}

void AverageTypeBase::sort() {
  std::vector<size_t> order(m_trials.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return *m_trials[a] < *m_trials[b]; });
  TrialInfo const* current = GetCurrTrial();
  TrialList trials;
  trials.reserve(m_trials.size());
  for (size_t i : order) trials.push_back(std::move(m_trials[i]));
  // The delays belong to their trials: they follow them when the lists match.
  if (m_perf.m_Delays.size() == order.size()) {
    std::vector<int> delays;
    delays.reserve(order.size());
    for (size_t i : order) delays.push_back(m_perf.m_Delays[i]);
    m_perf.m_Delays = std::move(delays);
  }
  m_trials = std::move(trials);
  m_currTrial = 0;
  for (size_t i = 0; i < m_trials.size(); ++i)
    if (m_trials[i].get() == current) m_currTrial = i;
}

void AverageTypeBase::SetAllTrialsFlag(int bits, bool on) {
  for (auto& t : m_trials) t->SetDiscard(bits, on);
}

void AverageTypeBase::ClearTrialsList() {
  m_trials.clear();
  m_currTrial = 0;
  m_trialCount = 0;
  m_accepted = 0;
}

void AverageTypeBase::ClearSensorsList() {
  for (SensorType const* s : m_sensors) delete s;
  m_sensors.clear();
}

TrialInfo* AverageTypeBase::GetTrial(size_t n) const {
  if (n < m_trials.size()) return m_trials[n].get();
  return GetCurrTrial();
}

TrialInfo* AverageTypeBase::SetCurrTrial(size_t n) {
  if (n < m_trials.size()) m_currTrial = n;
  return GetCurrTrial();
}

TrialInfo* AverageTypeBase::GetCurrTrial() const {
  return m_currTrial < m_trials.size() ? m_trials[m_currTrial].get() : nullptr;
}

TrialInfo* AverageTypeBase::PrevTrial() {
  if (m_currTrial > 0 && m_currTrial < m_trials.size()) --m_currTrial;
  return GetCurrTrial();
}

TrialInfo* AverageTypeBase::NextTrial() {
  if (m_trials.size() > 1 && m_currTrial + 1 < m_trials.size()) ++m_currTrial;
  return GetCurrTrial();
}

int AverageTypeBase::GetCurrTrialEventString(std::string& out) const {
  TrialInfo const* t = GetCurrTrial();
  if (!t || !t->GetType()) return -11;
  out = t->GetType()->GetLabel();
  return out.empty() ? -11 : 0;
}

int AverageTypeBase::RemoveTrial(TrialInfo* trial) {
  if (m_trials.size() <= 1) return -10;
  auto it =
      std::find_if(m_trials.begin(), m_trials.end(), [trial](auto const& t) { return t.get() == trial; });
  if (it == m_trials.end()) return 0;
  const auto index = static_cast<size_t>(it - m_trials.begin());
  if (m_perf.m_Delays.size() == m_trials.size())
    m_perf.m_Delays.erase(m_perf.m_Delays.begin() + static_cast<std::ptrdiff_t>(index));
  m_trials.erase(it);
  if (index == m_currTrial)
    m_currTrial = 0;
  else if (index < m_currTrial)
    --m_currTrial;
  return 0;
}

int AverageTypeBase::RemoveCurrTrial() {
  TrialInfo* t = GetCurrTrial();
  if (m_trials.size() <= 1) return -10;
  return RemoveTrial(t);
}

bool AverageTypeBase::UseTrial(int n) {
  if (!m_macro || !m_macro->m_RangeEnabled) return true;
  return n >= m_macro->m_RangeFrom && n <= m_macro->m_RangeTo;
}

// ---------------------------------------------------------------------------
// Recording interval and condition lists

int AverageTypeBase::Setup(XTimeInterval const& interval) {
  if (m_recInterval)
    *m_recInterval = interval;
  else
    m_recInterval = std::make_unique<XTimeInterval>(interval);
  return 0;
}

void AverageTypeBase::SetRecordingTime(XTimeInterval const& interval) {
  m_recInterval = std::make_unique<XTimeInterval>(interval);
}

std::list<XEventType*> AverageTypeBase::GetEventListFromStringSet(tracecore::NameSet const& names,
                                                                  std::list<XEventType*> const& types) {
  std::list<XEventType*> list;
  for (XEventType* t : types)
    if (t && names.count(t->GetLabel())) list.push_back(t);
  return list;
}

std::list<XEventType*> AverageTypeBase::GetCondSpotList(std::list<XEventType*> const& types) const {
  if (!m_macro) return {};
  return GetEventListFromStringSet(m_macro->m_CondSpot.m_Events, types);
}

std::list<XEventType*> AverageTypeBase::GetCondStateList(std::list<XEventType*> const& types) const {
  if (!m_macro) return {};
  return GetEventListFromStringSet(m_macro->m_CondState.m_Events, types);
}

std::list<XEventType*> AverageTypeBase::GetArtRejStateList(std::list<XEventType*> const& types) const {
  if (!m_macro) return {};
  return GetEventListFromStringSet(m_macro->m_ArtEvents, types);
}

// ---------------------------------------------------------------------------
// Response delays

namespace {

int DelayToMS(int delay, unsigned int rate) { return MulDiv(delay, 1000, static_cast<int>(rate)); }

}  // namespace

int AverageTypeBase::GetCurrTrialResponseDelayMS() const {
  std::vector<int> const& delays = m_perf.m_Delays;
  if (m_currTrial >= delays.size() || m_trials.size() != delays.size()) return -1;
  return DelayToMS(delays[m_currTrial], m_sr);
}

std::string AverageTypeBase::GetCurrTrialResponseString(bool currentTrial) const {
  std::string text;
  if (m_macro && m_macro->m_CondSpot.m_Mode == 2) {
    if (currentTrial) {
      const int ms = GetCurrTrialResponseDelayMS();
      if (ms >= 0) text = std::to_string(ms) + " ms";
    } else {
      MeanAndVar delays;
      for (size_t k = 0; k < m_trials.size() && k < m_perf.m_Delays.size(); ++k)
        if (m_trials[k]->GetDiscard() == 0) delays.Insert(DelayToMS(m_perf.m_Delays[k], m_sr));
      if (delays.Count() > 2)
        text = platform::FormatFixed(delays.GetMean(), 2) + " ± " + platform::FormatFixed(delays.GetSD(), 2) +
               " ms";
    }
  }
  if (m_perf.m_Omissions != 0) text += "   Omissions = " + std::to_string(m_perf.m_Omissions);
  if (text.size() > kResponseTextMax) text.resize(kResponseTextMax);
  return text;
}

std::map<int, double> AverageTypeBase::GetAllResponseDelay() const {
  std::map<int, double> result;
  if (!m_macro || m_macro->m_CondSpot.m_Mode != 2) return result;
  for (size_t k = 0; k < m_trials.size() && k < m_perf.m_Delays.size(); ++k)
    if (m_trials[k]->GetDiscard() == 0) result[static_cast<int>(k)] = DelayToMS(m_perf.m_Delays[k], m_sr);
  return result;
}

// ---------------------------------------------------------------------------
// Buffers and montage

void AverageTypeBase::MountChannel(ChnType const& channel, AvgBuffer& buffer) const {
  SensorType const* p = channel.GetSensorPos();
  SensorType const* q = channel.GetSensorNeg();
  AvgBuffer const* pb = GetBuffer(p);
  AvgBuffer const* qb = GetBuffer(q);
  if (buffer.empty()) buffer.resize(pb ? pb->size() : 0);
  auto pair = m_pairBuffers.find(SensorPair(p, q));
  AvgBuffer const* accumulated = pair != m_pairBuffers.end() ? &pair->second : nullptr;
  const MeanAndVar empty;
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (accumulated && i < accumulated->size()) {
      buffer[i] = (*accumulated)[i];
      continue;
    }
    MeanAndVar const& a = pb && i < pb->size() ? (*pb)[i] : empty;
    MeanAndVar const& r = qb && i < qb->size() ? (*qb)[i] : empty;
    buffer[i] = tracecore::DifferenceOf(a, r);
  }
}

int AverageTypeBase::Mount(MontageType const& montage) {
  if (&montage != &m_montage) m_montage = montage;
  // The keys point into the average's own copy of the montage; buffers of
  // channels that are no longer there go.
  ChnBuffers old = std::move(m_chnBuffers);
  m_chnBuffers.clear();
  for (auto it = m_montage.BeginChn(); it != m_montage.EndChn(); ++it) {
    ChnType const* channel = &*it;
    AvgBuffer& buffer = m_chnBuffers[channel];
    auto found = old.find(channel);
    if (found != old.end()) buffer = std::move(found->second);
    MountChannel(*channel, buffer);
  }
  return 0;
}

std::vector<std::pair<SensorType const*, AvgBuffer const*>> AverageTypeBase::SensorBuffersInOrder() const {
  std::vector<std::pair<SensorType const*, AvgBuffer const*>> out;
  std::set<SensorType const*> listed;
  for (SensorType const* s : m_sensors) {
    auto it = m_sensorBuffers.find(s);
    if (it != m_sensorBuffers.end() && listed.insert(s).second) out.emplace_back(s, &it->second);
  }
  const auto known = static_cast<std::ptrdiff_t>(out.size());
  for (auto const& [s, buffer] : m_sensorBuffers)
    if (!listed.count(s)) out.emplace_back(s, &buffer);
  std::stable_sort(out.begin() + known, out.end(), [](auto const& a, auto const& b) {
    return std::string(a.first ? a.first->GetName() : "") < std::string(b.first ? b.first->GetName() : "");
  });
  return out;
}

std::vector<std::pair<ChnType const*, AvgBuffer const*>> AverageTypeBase::ChnBuffersInOrder() const {
  std::vector<std::pair<ChnType const*, AvgBuffer const*>> out;
  std::set<ChnType const*> listed;
  for (auto it = m_montage.BeginChn(); it != m_montage.EndChn(); ++it) {
    auto found = m_chnBuffers.find(&*it);
    if (found != m_chnBuffers.end() && listed.insert(&*it).second) out.emplace_back(&*it, &found->second);
  }
  const auto known = static_cast<std::ptrdiff_t>(out.size());
  for (auto const& [c, buffer] : m_chnBuffers)
    if (!listed.count(c)) out.emplace_back(c, &buffer);
  std::stable_sort(out.begin() + known, out.end(), [](auto const& a, auto const& b) {
    return std::string(a.first ? a.first->GetLabel() : "") < std::string(b.first ? b.first->GetLabel() : "");
  });
  return out;
}

AvgBuffer const* AverageTypeBase::GetBuffer(SensorType const* sensor) const {
  if (!sensor) return nullptr;
  auto it = m_sensorBuffers.find(sensor);
  return it == m_sensorBuffers.end() ? nullptr : &it->second;
}

AvgBuffer const* AverageTypeBase::GetBuffer(ChnType const* channel) const {
  if (!channel) return nullptr;
  auto it = m_chnBuffers.find(channel);
  return it == m_chnBuffers.end() ? nullptr : &it->second;
}

AvgBuffer const* AverageTypeBase::FindChnBuffer(ChnType const* channel) const {
  if (!channel) return nullptr;
  if (AvgBuffer const* own = GetBuffer(channel)) return own;
  // The keys point into the average's own montage, which Mount keeps whole.
  AvgBuffer const* labelled = nullptr;
  AvgBuffer const* paired = nullptr;
  for (auto const& [key, buffer] : m_chnBuffers) {
    if (!key) continue;
    if (*key == *channel) return &buffer;
    if (key->GetSensorPos() != channel->GetSensorPos() || key->GetSensorNeg() != channel->GetSensorNeg())
      continue;
    if (!labelled && key->GetLabel() == channel->GetLabel()) labelled = &buffer;
    if (!paired) paired = &buffer;
  }
  return labelled ? labelled : paired;
}

// ---------------------------------------------------------------------------
// Accessors

void AverageTypeBase::SetName(char const* name) { m_name = Cut(name, kNameMax); }

void AverageTypeBase::SetSourceFileName(char const* name) { m_sourceFileName = Cut(name, kFileNameMax); }

bool AverageTypeBase::SetAvgMode(AveragingMode::Mode mode) {
  const bool changed = mode != m_avgMode;
  m_avgMode = mode;
  return changed;
}

bool AverageTypeBase::CanCreate(EEGFileInfoType* recording, ErpMacroType* macro) const {
  return recording && (macro || m_macro);
}

void AverageTypeBase::SetMacro(ErpMacroType const& macro) { m_macro.reset(macro.Clone()); }

int AverageTypeBase::GetPreTriggerMS() const { return m_macro ? m_macro->m_PreMS : 0; }
unsigned long long AverageTypeBase::GetTrialDurationMS() const { return m_macro ? m_macro->m_DurationMS : 0; }
int AverageTypeBase::GetPreTriggerSmpl() const { return m_macro ? m_macro->GetPreTriggerSmpl(m_sr) : 0; }
int AverageTypeBase::GetArtRejFromSmpl() const { return m_macro ? m_macro->GetArtRejFromSmpl(m_sr) : 0; }
int AverageTypeBase::GetArtRejToSmpl() const { return m_macro ? m_macro->GetArtRejToSmpl(m_sr) : 0; }
int AverageTypeBase::GetBaseLineCorrFromSmpl() const {
  return m_macro ? m_macro->GetBaseLineCorrFromSmpl(m_sr) : 0;
}
int AverageTypeBase::GetBaseLineCorrToSmpl() const {
  return m_macro ? m_macro->GetBaseLineCorrToSmpl(m_sr) : 0;
}
long long AverageTypeBase::GetTrialDurationSmpl() const {
  return m_macro ? m_macro->GetTrialDurationSmpl(m_sr) : 0;
}
double AverageTypeBase::GetSampleTimeMS(long long i) const {
  const long long n = GetTrialDurationSmpl();
  const double step = n > 1 ? static_cast<double>(GetTrialDurationMS()) / static_cast<double>(n - 1) : 0.0;
  return static_cast<double>(i) * step + GetPreTriggerMS();
}
