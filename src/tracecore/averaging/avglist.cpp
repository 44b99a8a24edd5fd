#include "tracecore/averaging/avglist.h"

#include <algorithm>
#include <cmath>

#include "tracecore/recording/channels.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics/distributions.h"

std::vector<double> tracecore::ComparePerSample(AvgBuffer const& a, AvgBuffer const& b) {
  // Samples that cannot be compared are not significant.
  std::vector<double> p(a.size(), 1.0);
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    const auto nM = static_cast<long long>(a[k].Count());
    const auto nS = static_cast<long long>(b[k].Count());
    if (nM < 2 || nS < 2) continue;
    const double df = static_cast<double>(nM + nS - 2);
    const double s2 = ((nS - 1) * b[k].GetVar() + (nM - 1) * a[k].GetVar()) / df;
    double t = 0.0;
    if (s2 > 0.0) t = (a[k].GetMean() - b[k].GetMean()) / std::sqrt((1.0 / nS + 1.0 / nM) * s2);
    p[k] = betai(df / 2.0, 0.5, df / (df + t * t));
  }
  return p;
}

namespace {

std::valarray<float> ToFloat(std::vector<double> const& values) {
  std::valarray<float> result(values.size());
  for (size_t i = 0; i < values.size(); ++i) result[i] = static_cast<float>(values[i]);
  return result;
}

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
  ClearStat();
  if (!m_statEnabled || !m_main || !m_second) return;
  AverageTypeBase const& M = *m_main;
  AverageTypeBase const& S = *m_second;
  if (M.GetPreTriggerSmpl() != S.GetPreTriggerSmpl() ||
      M.GetTrialDurationSmpl() != S.GetTrialDurationSmpl() || M.GetSR() != S.GetSR()) {
    m_statEnabled = false;
    return;
  }
  for (auto const& [sensor, a] : M.GetSensorBuffers()) {
    if (!Recorded(sensor)) continue;
    AvgBuffer const* b = S.GetBuffer(sensor);
    if (b) m_sensorP[sensor] = ToFloat(tracecore::ComparePerSample(a, *b));
  }
  // Each average keys its channels by its own copy of the montage: a channel
  // is present in both when both hold a channel of the same two sensors.
  std::map<AverageTypeBase::SensorPair, AvgBuffer const*> second;
  for (auto const& [other, b] : S.GetChnBuffers())
    if (other) second.emplace(AverageTypeBase::SensorPair(other->GetSensorPos(), other->GetSensorNeg()), &b);
  for (auto const& [channel, a] : M.GetChnBuffers()) {
    if (!channel || !Recorded(channel->GetSensorPos())) continue;
    auto it = second.find(AverageTypeBase::SensorPair(channel->GetSensorPos(), channel->GetSensorNeg()));
    if (it != second.end()) m_chnP[channel] = ToFloat(tracecore::ComparePerSample(a, *it->second));
  }
}
