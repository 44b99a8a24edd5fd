#pragma once
// The averages one viewer window shows together: a main average (drawn,
// measured, scrolled) and optionally a second one for comparison. With
// statistics on and a compatible pair, every sample of every recorded sensor
// and every channel of one present in both gets the p value of an unpaired
// two-sample t test (pooled variance, two-tailed) between the trials of the
// two averages, from the per-sample accumulators of their buffers; the
// virtual sensors the trace derives (time marker, average reference, global
// field power) are not tested. The p values are uncorrected for multiple
// comparisons. The list does not own its averages.

#include <list>
#include <map>
#include <valarray>
#include <vector>

#include "tracecore/averaging/average.h"
#include "tracecore/recording/flags.h"

class ChnType;
class FlagListener;
class SensorType;

namespace tracecore {
// The p value of every sample of buffer a against buffer b, in double
// precision: a's length; 1 where either sample holds fewer than two values
// and for samples beyond b's length.
std::vector<double> ComparePerSample(AvgBuffer const& a, AvgBuffer const& b);
// The same in single precision into p, resized to a's length only when its
// length differs (no allocation when the same trace is compared again).
void ComparePerSample(AvgBuffer const& a, AvgBuffer const& b, std::valarray<float>& p);
}  // namespace tracecore

class ListAvg {
 public:
  using AvgList = std::list<AverageTypeBase*>;
  using ChnPMap = std::map<ChnType const*, std::valarray<float>>;
  using SensorPMap = std::map<SensorType const*, std::valarray<float>>;

  // Raised when averages are added, removed or cleared.
  ManagedFlag m_mfErpList;

  ListAvg();
  ListAvg(ListAvg const& other) = default;
  ListAvg& operator=(ListAvg const& other) = default;
  // Clears the statistics and the list; the averages are not deleted.
  ~ListAvg();

  AvgList::iterator begin() { return m_averages.begin(); }
  AvgList::iterator end() { return m_averages.end(); }
  AvgList::const_iterator begin() const { return m_averages.begin(); }
  AvgList::const_iterator end() const { return m_averages.end(); }
  AvgList::reverse_iterator rbegin() { return m_averages.rbegin(); }
  AvgList::reverse_iterator rend() { return m_averages.rend(); }
  AvgList::iterator GetAvgIt(AverageTypeBase const* average);
  AvgList::const_iterator GetAvgIt(AverageTypeBase const* average) const;

  // Appends the average and makes it the main one; the statistics are
  // recomputed and every listener but the sender notified.
  void push_back(AverageTypeBase* average, FlagListener* sender);
  // Empties the list and forgets the main and second average; the
  // statistics are switched off.
  void clear(FlagListener* sender);
  bool empty() const { return m_averages.empty(); }
  size_t size() const { return m_averages.size(); }
  // Removes every occurrence of the average; the last one is never removed.
  void Remove(AverageTypeBase* average, FlagListener* sender);

  AverageTypeBase* GetMainAvg() { return m_main; }
  AverageTypeBase const* GetMainAvg() const { return m_main; }
  void SetMainAvg(AverageTypeBase* average);
  AverageTypeBase* GetSecondAvg() { return m_second; }
  AverageTypeBase const* GetSecondAvg() const { return m_second; }
  // The main average cannot be the second one as well: none then.
  void SetSecondAvg(AverageTypeBase* average);

  void EnableStatistics(bool enable);
  bool IsStatisticsEnabled() const { return m_statEnabled; }

  // Averaging mode tests on the main average (which must be set).
  bool IsSingleTrialMode() const { return m_main && m_main->GetAvgMode() == AveragingMode::SingleTrials; }
  bool IsAverageMode() const { return m_main && m_main->GetAvgMode() != AveragingMode::SingleTrials; }
  bool IsScrollableMode() const { return m_main && m_main->GetAvgMode() != AveragingMode::AllTrials; }

  // The p values of a sensor or channel; null when there are none. A channel
  // is found by identity, else by its active and reference sensors.
  std::valarray<float> const* GetP(SensorType const* sensor) const;
  std::valarray<float> const* GetP(ChnType const* channel) const;
  ChnPMap const& GetChnP() const { return m_chnP; }
  SensorPMap const& GetSensorP() const { return m_sensorP; }

  void ClearStat();
  void ComputeStat();

  // For the users of the list; not raised here.
  ManagedFlag m_mfMtgSelChange;

 private:
  ChnPMap m_chnP;
  SensorPMap m_sensorP;
  // The second average's channels by their two sensors, sorted (kept between
  // computations for its room).
  std::vector<std::pair<AverageTypeBase::SensorPair, AvgBuffer const*>> m_secondChannels;
  AverageTypeBase* m_main = nullptr;
  AverageTypeBase* m_second = nullptr;
  AvgList m_averages;
  bool m_statEnabled = false;
};
