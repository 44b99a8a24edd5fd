// The averaging run: artifact rejection of whole trials, the random subset of
// averaging mode 2, and the accumulation of every accepted sample of every
// sensor (and of every channel of the recording's montage) into the buffers.
//
// After a load the valid samples of the range sit at memory positions 0 to
// n - 1, n being the count the load reports; nothing beyond them is read.
// A trial whose samples cannot be loaded is left out of the average (and
// counted in GetLoadFailures), never filled with what memory held before.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/os/random.h"
#include "syscore/errors.h"
#include "syscore/progress.h"
#include "tracecore/averaging/average.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"
#include "vectorkernels/sumsquares.h"

namespace {

// Trials whose data could not be read are reported here, once a run.
constexpr char kLog[] = "_debug.txt";

std::unique_ptr<XTime> Moved(XTime const* t, long long samples, unsigned int rate) {
  std::unique_ptr<XTime> moved(t->Clone());
  moved->OffsetBySamples(static_cast<int>(samples), rate);
  return moved;
}

// [trigger + from, trigger + to] in samples at the rate; null without trigger.
std::unique_ptr<XTimeInterval> WindowAround(TrialInfo const& trial, int from, int to, unsigned int rate) {
  if (!trial.GetTrigger()) return nullptr;
  return std::make_unique<XTimeInterval>(Moved(trial.GetTrigger(), from, rate).get(),
                                         Moved(trial.GetTrigger(), to, rate).get());
}

// The number of valid samples after a load, never more than memory holds.
size_t Loaded(TraceInfoType const& trace, SensorType const* sensor) {
  return std::min<size_t>(trace.m_nLoadedSmpl, sensor->Signal().size());
}

// Whether a sample of the sensor in memory after a load (positions 0 on)
// leaves [lo, hi]. A stretch at a time without a branch a sample (a NaN is
// no artifact).
bool Outside(TraceInfoType const& trace, SensorType const* sensor, float lo, float hi) {
  std::valarray<float> const& x = sensor->Signal();
  const size_t valid = Loaded(trace, sensor);
  float const* v = valid ? &x[0] : nullptr;
  constexpr size_t kStretch = 256;
  for (size_t k0 = 0; k0 < valid; k0 += kStretch) {
    const size_t k1 = std::min(valid, k0 + kStretch);
    int outside = 0;
    for (size_t k = k0; k < k1; ++k) outside |= static_cast<int>(v[k] > hi) | static_cast<int>(v[k] < lo);
    if (outside) return true;
  }
  return false;
}

bool Report(GenericProgress* progress, size_t i, size_t total) {
  if (!progress) return false;
  progress->UpdateProgress(static_cast<unsigned long>(i), static_cast<unsigned long>(total));
  return progress->HasUserCancelled();
}

}  // namespace

// ---------------------------------------------------------------------------

AverageTypeBase::AverageTypeBase(ErpMacroType const& macro, EEGFileInfoType* recording,
                                 AveragingMode::Mode mode, int excludeMask, GenericProgress* progress)
    : m_macro(macro.Clone()), m_name(Cut(macro.GetName(), kNameMax)) {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace) return;
  m_sourceFileName = Cut(recording->GetMainFileName().c_str(), kFileNameMax);
  m_sr = trace->GetMemDataSR();
  Init();
  trace->GetSensorsList(m_sensors, Sensor::All);
  Setup(trace->GetRecTimeInterval());
  MontageType const* montage = trace->GetMtg();
  Prepare(montage, recording);
  // Whole trials judged by amplitude are judged during the averaging run,
  // each from the load its sum takes. The random subset is drawn among the
  // trials without artifact: it needs them all judged first.
  const int rejectMode = m_macro->m_ArtRejectMode;
  if ((rejectMode == ErpMacroType::kRejectWholeTrial || rejectMode == ErpMacroType::kRejectUserInterval) &&
      mode != AveragingMode::RandomSubset) {
    Run(recording, mode, excludeMask, progress, true);
  } else {
    ArtifactReject(recording, progress);
    PerformAverage(recording, mode, excludeMask, progress);
  }
  if (!m_trials.empty()) m_currTrial = 0;
}

int AverageTypeBase::ArtifactReject(EEGFileInfoType* recording, GenericProgress* progress) {
  if (!m_macro) return 0;
  const int rejectMode = m_macro->m_ArtRejectMode;
  if (rejectMode == ErpMacroType::kRejectNone || rejectMode == ErpMacroType::kRejectByEvent ||
      rejectMode == ErpMacroType::kRejectByThreshold)
    return 0;
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace) return 0;
  if (progress) progress->SetCaption("Removing Artifacts...");
  const long long n = GetTrialDurationSmpl();
  trace->m_nViewLenSmpl = static_cast<unsigned int>(std::max(0LL, n));
  SetModified();

  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::All);
  const auto lo = static_cast<float>(m_macro->m_AmplMin);
  const auto hi = static_cast<float>(m_macro->m_AmplMax);
  int unreadable = 0;
  for (size_t i = 0; i < m_trials.size(); ++i) {
    if (Report(progress, i, m_trials.size())) return -10000 - static_cast<int>(i);
    TrialInfo& trial = *m_trials[i];
    trial.SetDiscard(tracecore::kDiscardArtifact, false);
    std::unique_ptr<XTimeInterval> own;
    if (rejectMode == ErpMacroType::kRejectUserInterval)
      own = WindowAround(trial, GetArtRejFromSmpl(), GetArtRejToSmpl(), m_sr);
    XTimeInterval const& window = own ? *own : trial.GetInterval();
    // A window that cannot be read cannot be judged: the averaging run leaves
    // the trial out when its own samples cannot be read either.
    if (recording->LoadDataFromRange(window) != 0) {
      ++unreadable;
      continue;
    }
    for (SensorType const* sensor : sensors)
      if (m_macro->ArtUseSensor(sensor) && Outside(*trace, sensor, lo, hi)) {
        trial.SetDiscard(tracecore::kDiscardArtifact, true);
        break;
      }
  }
  if (unreadable)
    NotifyError(kLog, 1, 7, nullptr, "Artifact rejection: the samples of %d trial(s) could not be read",
                unreadable);
  return 0;
}

long long AverageTypeBase::LoadTrialSamples(EEGFileInfoType* recording, TrialInfo const& trial,
                                            std::vector<SensorType const*> const& sensors,
                                            std::vector<double>& offsets) const {
  offsets.assign(sensors.size(), 0.0);
  TrialLoad plan;
  if (!PlanTrialLoad(recording, trial, plan) || LoadPlanned(recording, trial, plan) != 0) return -1;
  return TakeOffsets(recording, trial, plan, sensors, offsets);
}

bool AverageTypeBase::PlanTrialLoad(EEGFileInfoType* recording, TrialInfo const& trial,
                                    TrialLoad& plan) const {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  XTimeInterval const& own = trial.GetInterval();
  if (!trace || !own.Begin()) return false;
  plan.n = own.GetDuration(m_sr);
  plan.baseline = m_macro && m_macro->m_BaselineEnable;
  // The baseline window relative to the trial's first sample, its end
  // excluded: the whole trial, or the macro's window around the trigger,
  // both its ends held (-100 to 0 ms: 101 samples at 1000 Hz).
  plan.from = 0;
  plan.to = plan.n;
  if (plan.baseline && !m_macro->m_BaselineAllLength && trial.GetTrigger()) {
    const long long trigger = trial.GetTrigger()->GetSamplesFrom(own.Begin(), m_sr);
    plan.from = trigger + GetBaseLineCorrFromSmpl();
    plan.to = trigger + GetBaseLineCorrToSmpl() + 1;
  }
  plan.lo = plan.baseline ? std::min(0LL, plan.from) : 0;
  plan.hi = plan.baseline ? std::max(plan.n, plan.to) : plan.n;
  return true;
}

int AverageTypeBase::LoadPlanned(EEGFileInfoType* recording, TrialInfo const& trial,
                                 TrialLoad const& plan) const {
  XTimeInterval const& own = trial.GetInterval();
  if (plan.lo == 0 && plan.hi == plan.n) return recording->LoadDataFromRange(own) != 0 ? -1 : 0;
  const XTimeInterval hull(Moved(own.Begin(), plan.lo, m_sr).get(), Moved(own.Begin(), plan.hi, m_sr).get());
  return recording->LoadDataFromRange(hull) != 0 ? -1 : 0;
}

long long AverageTypeBase::TakeOffsets(EEGFileInfoType* recording, TrialInfo const& trial,
                                       TrialLoad const& plan, std::vector<SensorType const*> const& sensors,
                                       std::vector<double>& offsets) const {
  offsets.assign(sensors.size(), 0.0);
  EEGTraceInfoType* trace = recording->GetTIT();
  // A window reaching before the recording's start loads from its start.
  const long long first =
      static_cast<long long>(trace->GetSample(trial.GetInterval().Begin(), Sample::Real, 0)) -
      static_cast<long long>(trace->m_nViewStartSmpl);
  if (first < 0) return -1;
  if (!plan.baseline) return first;
  for (size_t s = 0; s < sensors.size(); ++s) {
    std::valarray<float> const& x = sensors[s]->Signal();
    const auto valid = static_cast<long long>(Loaded(*trace, sensors[s]));
    const long long a = std::max(0LL, first + plan.from), b = std::min(valid, first + plan.to);
    double sum = 0.0;
    for (long long k = a; k < b; ++k) sum += x[trace->GetCircSmpl(static_cast<unsigned int>(k))];
    offsets[s] = b > a ? sum / static_cast<double>(b - a) : 0.0;
  }
  return first;
}

int AverageTypeBase::GenerateRangeList(int mask) {
  std::list<TrialInfo*> selected = SelectTrialList(mask);
  std::vector<TrialInfo*> list(selected.begin(), selected.end());
  platform::Random& random = platform::GlobalRandom();
  for (size_t i = 1; i < list.size(); ++i) {
    const auto j = static_cast<size_t>(random.Below(static_cast<int>(i + 1)));
    std::swap(list[i], list[j]);
  }
  for (TrialInfo* t : list) t->SetDiscard(tracecore::kDiscardRandom, true);
  const long long keep = std::clamp<long long>(m_macro ? m_macro->m_MovingRange.m_Trials : 0, 0,
                                               static_cast<long long>(list.size()));
  for (long long k = 0; k < keep; ++k)
    list[static_cast<size_t>(k)]->SetDiscard(tracecore::kDiscardRandom, false);
  return 0;
}

int AverageTypeBase::PerformAverage(EEGFileInfoType* recording, AveragingMode::Mode mode, int mask,
                                    GenericProgress* progress) {
  return Run(recording, mode, mask, progress, false);
}

namespace {

// A pair of sensors of a channel: their rows among the run's sensors, and
// the per-trial accumulators of their difference.
struct SensorPairRows {
  size_t pos, neg;
  AvgBuffer* buffer;
};

// Each accumulator of `acc` takes the group's values one after the other:
// first the samples every trial of the group holds, then the rest trial by
// trial. `count(g)`: trial g's valid samples;
// `value(g, k)`: its value at sample k; `pos` and `neg`: the rows of the
// group's trials whose values (the difference of the two for a pair) the
// accumulators take.
template <typename Count, typename Value>
void AddGroup(MeanAndVar* acc, size_t M, size_t waiting, Count const& count, Value const& value,
              float const* const* pos, float const* const* neg) {
  size_t common = M;
  for (size_t g = 0; g < waiting; ++g) common = std::min(common, count(g));
  // The samples every trial holds a stretch at a time: the sums leave the accumulators for a pair
  // of arrays the vector kernel adds the group's values to, each sum taking them in the same order
  // as Add would give them.
  constexpr size_t kStretch = 256;
  double sum[kStretch], ssx[kStretch];
  for (size_t k0 = 0; k0 < common; k0 += kStretch) {
    const size_t n = std::min(kStretch, common - k0);
    for (size_t i = 0; i < n; ++i) {
      sum[i] = acc[k0 + i].GetSum();
      ssx[i] = acc[k0 + i].GetSSX();
    }
    vectorkernels::AccumulateSumAndSquares(pos, neg, waiting, k0, n, sum, ssx);
    for (size_t i = 0; i < n; ++i) acc[k0 + i].TakeSums(sum[i], ssx[i], waiting);
  }
  for (size_t k = common; k < M; ++k)
    for (size_t g = 0; g < waiting; ++g)
      if (k < count(g)) acc[k].Add(value(g, k));
}

// The accumulators of a run: a buffer of M samples a sensor and one a pair
// of sensors of a channel.
//
// Whole trials wait in a group and enter the accumulators sensor by sensor,
// every trial of the group in turn: a sensor's accumulators then stay in
// the nearest cache while the group's trials are added, in trial order as
// before. A group: each trial's values (a sensor a row of M) and each
// sensor's count of valid samples; at most 8 trials and about 4 MB.
class Accumulation {
 public:
  std::vector<SensorType const*> sensors;
  std::vector<AvgBuffer*> buffers;
  std::vector<SensorPairRows> pairs;
  size_t M = 0;

  // A trial whose samples, from memory position 0 on, are its first `m`
  // in sample order, less each sensor's offset.
  void AddWhole(size_t m, std::vector<double> const& offsets) {
    const size_t S = sensors.size();
    if (grouped.empty()) {
      group = std::clamp<size_t>((size_t(4) << 20) / std::max<size_t>(1, S * M * sizeof(float)), 1, 8);
      grouped.resize(group * S * M);
      groupValid.resize(group * S);
    }
    for (size_t s = 0; s < S; ++s) {
      std::valarray<float> const& x = sensors[s]->Signal();
      float* v = grouped.data() + (waiting * S + s) * M;
      const double offset = offsets[s];
      const size_t n = groupValid[waiting * S + s] = std::min(m, x.size());
      float const* in = n ? &x[0] : nullptr;
      for (size_t k = 0; k < n; ++k) v[k] = static_cast<float>(in[k] - offset);
    }
    if (++waiting == group) Flush();
  }

  // A trial taken apart: its k-th sample at memory position at[k], taken
  // where keep[k] holds; a sensor of `limited` only where its value lies
  // in [lo, hi]. It enters after the trials waiting before it.
  void AddApart(size_t m, std::vector<char> const& keep, std::vector<size_t> const& at,
                std::vector<double> const& offsets, std::vector<char> const& limited, float lo, float hi) {
    Flush();
    values.resize(sensors.size() * m);
    present.resize(sensors.size() * m);
    for (size_t s = 0; s < sensors.size(); ++s) {
      std::valarray<float> const& x = sensors[s]->Signal();
      float* v = values.data() + s * m;
      MeanAndVar* acc = m ? &(*buffers[s])[0] : nullptr;
      const double offset = offsets[s];
      char* ok = present.data() + s * m;
      for (size_t k = 0; k < m; ++k) {
        ok[k] = keep[k] && at[k] < x.size();
        if (!ok[k]) continue;
        v[k] = static_cast<float>(x[at[k]] - offset);
        if (limited[s]) ok[k] = v[k] >= lo && v[k] <= hi;
        if (ok[k]) acc[k].Add(v[k]);
      }
    }
    for (SensorPairRows const& pair : pairs) {
      float const* vp = values.data() + pair.pos * m;
      float const* vq = values.data() + pair.neg * m;
      MeanAndVar* acc = m ? &(*pair.buffer)[0] : nullptr;
      char const* okp = present.data() + pair.pos * m;
      char const* okq = present.data() + pair.neg * m;
      for (size_t k = 0; k < m; ++k)
        if (okp[k] && okq[k]) acc[k].Add(static_cast<double>(vp[k]) - static_cast<double>(vq[k]));
    }
  }

  // The waiting trials enter the accumulators.
  void Flush() {
    const size_t S = sensors.size();
    float const* v[8];
    float const* w[8];
    for (size_t s = 0; s < S; ++s) {
      for (size_t g = 0; g < waiting; ++g) v[g] = grouped.data() + (g * S + s) * M;
      AddGroup(
          M ? &(*buffers[s])[0] : nullptr, M, waiting, [&](size_t g) { return groupValid[g * S + s]; },
          [&](size_t g, size_t k) { return static_cast<double>(v[g][k]); }, v, nullptr);
    }
    for (SensorPairRows const& pair : pairs) {
      for (size_t g = 0; g < waiting; ++g) {
        v[g] = grouped.data() + (g * S + pair.pos) * M;
        w[g] = grouped.data() + (g * S + pair.neg) * M;
      }
      AddGroup(
          M ? &(*pair.buffer)[0] : nullptr, M, waiting,
          [&](size_t g) { return std::min(groupValid[g * S + pair.pos], groupValid[g * S + pair.neg]); },
          [&](size_t g, size_t k) { return static_cast<double>(v[g][k]) - static_cast<double>(w[g][k]); }, v,
          w);
    }
    waiting = 0;
  }

 private:
  size_t group = 1;
  std::vector<float> grouped;
  std::vector<size_t> groupValid;
  size_t waiting = 0;
  // One trial taken apart: the value of every sensor at every sample, and
  // whether it goes into its accumulator (a sensor a row of m).
  std::vector<float> values;
  std::vector<char> present;
};

// The samples of a trial, `m` of them from the recording's sample `first`
// on, that lie outside every artifact state. The states ending before the
// trial's last sample are dropped, the trials coming in time order.
void KeepOutsideStates(EEGTraceInfoType const& trace, long long first, size_t m, XTimeList& states,
                       std::vector<char>& keep) {
  std::unique_ptr<XTime> t(
      trace.CreateTime(Sample::Real, static_cast<unsigned int>(trace.m_nViewStartSmpl + first), 0));
  for (size_t k = 0; k < m; ++k) {
    keep[k] = !(t && states.Contains(t.get(), XTimeInterval::Closed));
    if (t) t->OffsetBySamples(1, trace.GetMemDataSR());
  }
  if (t)
    while (!states.empty() && states.begin()->End() && t->IsGreaterThan(states.begin()->End()))
      states.pop_front();
}

}  // namespace

struct AverageTypeBase::RunState {
  Accumulation sums;
  int rejectMode = 0;
  XTimeList artifacts;        // the artifact states, with rejection by event
  std::vector<char> use;      // a sensor judged for artifacts
  std::vector<char> limited;  // a sensor whose samples outside the limits are left out
  float lo = 0, hi = 0;
  int unreadable = 0;  // trials whose artifact window could not be read
  std::vector<double> offsets;
  std::vector<char> keep;
  std::vector<size_t> at;
};

void AverageTypeBase::PrepareBuffers(EEGFileInfoType* recording, RunState& run) {
  EEGTraceInfoType* trace = recording->GetTIT();
  // The buffer length: the trial length, or the first trial's when longer,
  // but never more samples than the recording holds.
  const long long n = std::max(0LL, GetTrialDurationSmpl());
  trace->m_nViewLenSmpl = static_cast<unsigned int>(n);
  long long length = n;
  if (!m_trials.empty())
    length = std::max<long long>(length, m_trials.front()->GetInterval().GetDuration(trace->GetMemDataSR()));
  length = std::min<long long>(length, static_cast<long long>(trace->GetNumSamples(Sample::Real, 0)) + 1);
  const auto M = static_cast<size_t>(std::max(0LL, length));
  Accumulation& sums = run.sums;
  sums.M = M;

  std::list<SensorType const*> sensorList;
  trace->GetSensorsList(sensorList, Sensor::All);
  sums.sensors.assign(sensorList.begin(), sensorList.end());
  std::vector<SensorType const*> const& sensors = sums.sensors;
  for (SensorType const* s : sensors) {
    AvgBuffer& b = m_sensorBuffers[s];
    b.resize(M);
    sums.buffers.push_back(&b);
  }
  // Channels: their buffers, and the per-trial accumulators of each pair of
  // sensors, from which Mount takes the channels' exact statistics.
  m_chnBuffers.clear();
  m_pairBuffers.clear();
  m_montage = trace->GetMtg() ? *trace->GetMtg() : MontageType();
  auto indexOf = [&sensors](SensorType const* s) {
    return static_cast<size_t>(std::find(sensors.begin(), sensors.end(), s) - sensors.begin());
  };
  for (auto it = m_montage.BeginChn(); it != m_montage.EndChn(); ++it) {
    m_chnBuffers[&*it].resize(M);
    SensorType const* p = it->GetSensorPos();
    SensorType const* q = it->GetSensorNeg();
    if (!p || !q || p == q) continue;
    const SensorPair key(p, q);
    if (m_pairBuffers.count(key)) continue;
    const size_t pi = indexOf(p), qi = indexOf(q);
    if (pi >= sensors.size() || qi >= sensors.size()) continue;
    AvgBuffer& b = m_pairBuffers[key];
    b.resize(M);
    sums.pairs.push_back({pi, qi, &b});
  }
}

void AverageTypeBase::PrepareJudgment(EEGFileInfoType* recording, RunState& run) {
  ErpMacroType const& macro = *m_macro;
  run.rejectMode = macro.m_ArtRejectMode;
  if (run.rejectMode == ErpMacroType::kRejectByEvent) {
    sort();
    EventsManager const* events = recording->GetEvMgr();
    if (events) {
      std::list<XEventType*> states;
      events->GetEventTypesOfClass(states, Event::Class::State, 0);
      for (XEventType const* type : GetArtRejStateList(states)) {
        XTimeList list;
        events->GetTimeListFromType(list, type);
        run.artifacts.Merge(list);
      }
    }
    run.artifacts.sort();
  }
  std::vector<SensorType const*> const& sensors = run.sums.sensors;
  run.use.resize(sensors.size());
  run.limited.resize(sensors.size());
  for (size_t s = 0; s < sensors.size(); ++s) {
    run.use[s] = macro.ArtUseSensor(sensors[s]);
    run.limited[s] = run.rejectMode == ErpMacroType::kRejectByThreshold && run.use[s];
  }
  run.lo = static_cast<float>(macro.m_AmplMin);
  run.hi = static_cast<float>(macro.m_AmplMax);
}

int AverageTypeBase::JudgeTrial(EEGFileInfoType* recording, TrialInfo& trial, RunState& run,
                                TrialLoad& plan) {
  EEGTraceInfoType const& trace = *recording->GetTIT();
  std::vector<SensorType const*> const& sensors = run.sums.sensors;
  trial.SetDiscard(tracecore::kDiscardArtifact, false);
  std::unique_ptr<XTimeInterval> own;
  if (run.rejectMode == ErpMacroType::kRejectUserInterval)
    own = WindowAround(trial, GetArtRejFromSmpl(), GetArtRejToSmpl(), m_sr);
  const bool one = !own && PlanTrialLoad(recording, trial, plan) && plan.lo == 0 && plan.hi == plan.n;
  const int loaded = one ? LoadPlanned(recording, trial, plan) : 1;
  if (loaded == -1 || (!one && recording->LoadDataFromRange(own ? *own : trial.GetInterval()) != 0)) {
    ++run.unreadable;
  } else {
    for (size_t s = 0; s < sensors.size(); ++s)
      if (run.use[s] && Outside(trace, sensors[s], run.lo, run.hi)) {
        trial.SetDiscard(tracecore::kDiscardArtifact, true);
        break;
      }
  }
  return loaded;
}

void AverageTypeBase::AddTrial(EEGFileInfoType* recording, long long first, RunState& run) {
  EEGTraceInfoType const& trace = *recording->GetTIT();
  Accumulation& sums = run.sums;
  // The trial's samples sit at memory positions `first` on.
  const auto d = static_cast<size_t>(first);
  const size_t m = trace.m_nLoadedSmpl > d ? std::min<size_t>(sums.M, trace.m_nLoadedSmpl - d) : 0;

  // The samples inside an artifact state are left out of every sensor.
  run.keep.assign(m, 1);
  if (run.rejectMode == ErpMacroType::kRejectByEvent)
    KeepOutsideStates(trace, first, m, run.artifacts, run.keep);
  run.at.resize(m);
  for (size_t k = 0; k < m; ++k) run.at[k] = trace.GetCircSmpl(static_cast<unsigned int>(k + d));

  // Sensor by sensor, sample after sample: each accumulator receives its
  // values in trial order, as one insert a sample would give them. Without
  // partial rejection, and with memory positions in sample order, a sensor
  // contributes its first valid samples and nothing else: plain loops.
  bool inOrder = true;
  for (size_t k = 0; k < m && inOrder; ++k) inOrder = run.at[k] == k;
  if (inOrder && run.rejectMode != ErpMacroType::kRejectByEvent &&
      run.rejectMode != ErpMacroType::kRejectByThreshold) {
    sums.AddWhole(m, run.offsets);
    return;
  }
  sums.AddApart(m, run.keep, run.at, run.offsets, run.limited, run.lo, run.hi);
}

int AverageTypeBase::Run(EEGFileInfoType* recording, AveragingMode::Mode mode, int mask,
                         GenericProgress* progress, bool judge) {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace || !m_macro) return 0;
  if (progress) progress->SetCaption("Averaging...");
  SetAllTrialsFlag(tracecore::kDiscardRandom, false);
  if (mode == AveragingMode::RandomSubset) GenerateRangeList(mask);
  m_avgMode = mode;
  m_excludeMask = mask;
  m_loadFailures = 0;
  RunState run;
  PrepareBuffers(recording, run);
  m_trialCount = 0;
  SetModified();
  PrepareJudgment(recording, run);

  for (size_t i = 0; i < m_trials.size(); ++i) {
    if (Report(progress, i, m_trials.size())) {
      run.sums.Flush();  // the trials before it count, as they always did
      return -10000 - static_cast<int>(i);
    }
    TrialInfo& trial = *m_trials[i];
    // Judged as ArtifactReject judges it: its window loaded (the load of the
    // trial's sum when the windows are one, the baseline inside the trial),
    // every judged sensor within the limits.
    TrialLoad plan;
    const int loaded = judge ? JudgeTrial(recording, trial, run, plan) : 1;  // 0: the sum's load is done
    if (trial.GetDiscard() != 0) {
      ++m_trialCount;
      continue;
    }
    const long long first = loaded == 1   ? LoadTrialSamples(recording, trial, run.sums.sensors, run.offsets)
                            : loaded == 0 ? TakeOffsets(recording, trial, plan, run.sums.sensors, run.offsets)
                                          : -1;
    if (first < 0) {
      ++m_loadFailures;
      ++m_trialCount;
      continue;
    }
    AddTrial(recording, first, run);
    ++m_trialCount;
  }
  run.sums.Flush();
  if (run.unreadable)
    NotifyError(kLog, 1, 7, nullptr, "Artifact rejection: the samples of %d trial(s) could not be read",
                run.unreadable);
  if (m_loadFailures)
    NotifyError(kLog, 1, 7, nullptr, "Averaging: %d trial(s) could not be read and were left out",
                m_loadFailures);

  MontageType const* montage = trace->GetMtg();
  Mount(montage ? *montage : m_montage);
  ++m_performed;
  ComputeMeasures();
  return m_trialCount;
}
