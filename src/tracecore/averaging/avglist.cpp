#include "tracecore/averaging/avglist.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/specfun/specfun.h"
#include "tracecore/recording/channels.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics/distributions.h"

namespace {

// The pooled-variance t test of every sample in one pass, p into out (a's
// length, 1 where it cannot be compared). The buffers hold plain
// accumulators, so their counts, means and variances are read from the sums
// here, as MeanAndVar reads them. The points of the p values of a run of
// samples of the same degrees of freedom (mostly a whole trace) are
// evaluated together, their gamma terms once.
template <class T>
void PerSample(AvgBuffer const& a, AvgBuffer const& b, T* out) {
  const size_t n = std::min(a.size(), b.size());
  // The points, then their values; kept for the next trace.
  thread_local std::vector<double> scratch;
  if (scratch.size() < 2 * n) scratch.resize(2 * n);
  double* xs = scratch.data();
  double* ps = xs + n;
  constexpr double kNoPoint = -1.0;  // a sample of p = 1, written already
  auto flush = [&](size_t first, size_t end, double df) {
    IncompleteBeta(df / 2.0, 0.5).Many(xs + first, ps + first, end - first);
    for (size_t k = first; k < end; ++k)
      if (xs[k] != kNoPoint) out[k] = static_cast<T>(ps[k]);
  };
  size_t first = 0;
  double runDf = 0.0;  // none yet
  for (size_t k = 0; k < n; ++k) {
    MeanAndVar const& A = a[k];
    MeanAndVar const& B = b[k];
    const auto nM = static_cast<long long>(A.MeanAndVar::Count());
    const auto nS = static_cast<long long>(B.MeanAndVar::Count());
    if (nM < 2 || nS < 2) {
      out[k] = T(1);
      xs[k] = kNoPoint;
      continue;
    }
    const double countM = static_cast<double>(nM), countS = static_cast<double>(nS);
    const double varM = (A.GetSSX() - A.GetSum() * A.GetSum() / countM) / (countM - 1.0);
    const double varS = (B.GetSSX() - B.GetSum() * B.GetSum() / countS) / (countS - 1.0);
    const double df = static_cast<double>(nM + nS - 2);
    const double s2 = ((nS - 1) * varS + (nM - 1) * varM) / df;
    double t = 0.0;
    if (s2 > 0.0) t = (A.GetSum() / countM - B.GetSum() / countS) / std::sqrt((1.0 / nS + 1.0 / nM) * s2);
    if (df != runDf) {
      if (runDf > 0.0) flush(first, k, runDf);
      first = k;
      runDf = df;
    }
    xs[k] = df / (df + t * t);
  }
  if (runDf > 0.0) flush(first, n, runDf);
  for (size_t k = n; k < a.size(); ++k) out[k] = T(1);
}

}  // namespace

std::vector<double> tracecore::ComparePerSample(AvgBuffer const& a, AvgBuffer const& b) {
  // Samples that cannot be compared are not significant.
  std::vector<double> p(a.size());
  PerSample(a, b, p.data());
  return p;
}

void tracecore::ComparePerSample(AvgBuffer const& a, AvgBuffer const& b, std::valarray<float>& p) {
  if (p.size() != a.size()) p.resize(a.size());
  PerSample(a, b, std::begin(p));
}

namespace {

// Only what an electrode recorded is compared. The virtual sensors hold what
// the trace derives after its processors (the time marker, the average
// reference, the global field power): a band on them would say nothing of
// the trials, and a pair whose baseline corrections differ gets one over
// their whole length.
bool Recorded(SensorType const* sensor) { return sensor && !sensor->IsVirtual(); }

bool SameSensors(ChnType const* a, ChnType const* b) {
  return a && b && a->GetSensorPos() == b->GetSensorPos() && a->GetSensorNeg() == b->GetSensorNeg();
}

}  // namespace

ListAvg::ListAvg() : m_mfErpList("m_mfErpList"), m_mfMtgSelChange("m_mfMtgSelChange") {}

ListAvg::~ListAvg() {
  ClearStat();
  m_averages.clear();
}

ListAvg::AvgList::iterator ListAvg::GetAvgIt(AverageTypeBase const* average) {
  return std::find(m_averages.begin(), m_averages.end(), average);
}

ListAvg::AvgList::const_iterator ListAvg::GetAvgIt(AverageTypeBase const* average) const {
  return std::find(m_averages.begin(), m_averages.end(), average);
}

void ListAvg::push_back(AverageTypeBase* average, FlagListener* sender) {
  m_averages.push_back(average);
  m_main = average;
  if (m_second == m_main) m_second = nullptr;
  ComputeStat();
  m_mfErpList.Set(sender);
}

void ListAvg::clear(FlagListener* sender) {
  // The averages usually go right after: no choice may keep pointing at one,
  // and the t test starts off again with the next averages.
  m_averages.clear();
  m_main = nullptr;
  m_second = nullptr;
  m_statEnabled = false;
  ClearStat();
  m_mfErpList.Set(sender);
}

void ListAvg::Remove(AverageTypeBase* average, FlagListener* sender) {
  if (m_averages.size() < 2) return;
  m_averages.remove(average);
  if (average == m_main) {
    ClearStat();
    m_main = m_averages.empty() ? nullptr : m_averages.front();
  }
  if (average == m_second || m_second == m_main) {
    ClearStat();
    m_second = nullptr;
  }
  m_mfErpList.Set(sender);
}

void ListAvg::SetMainAvg(AverageTypeBase* average) {
  if (m_second == average) m_second = nullptr;
  m_main = average;
  ComputeStat();
}

void ListAvg::SetSecondAvg(AverageTypeBase* average) {
  m_second = average == m_main ? nullptr : average;
  ComputeStat();
}

void ListAvg::EnableStatistics(bool enable) {
  m_statEnabled = enable;
  ComputeStat();
}

std::valarray<float> const* ListAvg::GetP(SensorType const* sensor) const {
  auto it = m_sensorP.find(sensor);
  return it == m_sensorP.end() ? nullptr : &it->second;
}

std::valarray<float> const* ListAvg::GetP(ChnType const* channel) const {
  if (!channel) return nullptr;
  auto it = m_chnP.find(channel);
  if (it != m_chnP.end()) return &it->second;
  for (auto const& [key, p] : m_chnP)
    if (SameSensors(key, channel)) return &p;
  return nullptr;
}

void ListAvg::ClearStat() {
  m_chnP.clear();
  m_sensorP.clear();
}

void ListAvg::ComputeStat() {
  if (!m_statEnabled || !m_main || !m_second) {
    ClearStat();
    return;
  }
  AverageTypeBase const& M = *m_main;
  AverageTypeBase const& S = *m_second;
  if (M.GetPreTriggerSmpl() != S.GetPreTriggerSmpl() ||
      M.GetTrialDurationSmpl() != S.GetTrialDurationSmpl() || M.GetSR() != S.GetSR()) {
    ClearStat();
    m_statEnabled = false;
    return;
  }
  // The p values of the last computation are written over where the same
  // sensor or channel is compared again (a new pair of averages allocates
  // nothing more); those no longer compared go.
  for (auto it = m_sensorP.begin(); it != m_sensorP.end();)
    it = M.GetBuffer(it->first) && S.GetBuffer(it->first) && Recorded(it->first) ? std::next(it)
                                                                                 : m_sensorP.erase(it);
  for (auto const& [sensor, a] : M.GetSensorBuffers()) {
    if (!Recorded(sensor)) continue;
    AvgBuffer const* b = S.GetBuffer(sensor);
    if (b) tracecore::ComparePerSample(a, *b, m_sensorP[sensor]);
  }
  // Each average keys its channels by its own copy of the montage: a channel
  // is present in both when both hold a channel of the same two sensors.
  m_secondChannels.clear();
  for (auto const& [other, b] : S.GetChnBuffers())
    if (other)
      m_secondChannels.emplace_back(AverageTypeBase::SensorPair(other->GetSensorPos(), other->GetSensorNeg()),
                                    &b);
  // Of two channels of the same sensors the first one counts, as it did in a map.
  std::stable_sort(m_secondChannels.begin(), m_secondChannels.end(),
                   [](auto const& x, auto const& y) { return x.first < y.first; });
  auto inSecond = [this](ChnType const* channel) -> AvgBuffer const* {
    const AverageTypeBase::SensorPair key(channel->GetSensorPos(), channel->GetSensorNeg());
    auto it = std::lower_bound(m_secondChannels.begin(), m_secondChannels.end(), key,
                               [](auto const& x, auto const& k) { return x.first < k; });
    return it != m_secondChannels.end() && it->first == key ? it->second : nullptr;
  };
  auto const& mainChannels = M.GetChnBuffers();
  for (auto it = m_chnP.begin(); it != m_chnP.end();) {
    ChnType const* channel = it->first;
    const bool kept =
        channel && mainChannels.count(channel) && Recorded(channel->GetSensorPos()) && inSecond(channel);
    it = kept ? std::next(it) : m_chnP.erase(it);
  }
  for (auto const& [channel, a] : mainChannels) {
    if (!channel || !Recorded(channel->GetSensorPos())) continue;
    if (AvgBuffer const* b = inSecond(channel)) tracecore::ComparePerSample(a, *b, m_chnP[channel]);
  }
}
