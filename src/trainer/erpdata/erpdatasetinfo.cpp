#include "trainer/erpdata/erpdatasetinfo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "platform/vxengine/encoder.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/fileinfo.h"
#include "tracecore/processing/workers.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/sensors.h"

namespace {

void Report(ClassifierProgress* progress, std::string const& line) {
  if (progress) progress->Report(line);
}

// The stored sample where a flash's epoch begins, or -1 when the epoch does
// not lie wholly in one stretch of the recorded samples (an epoch that holds
// a pause would be read across it).
long long EpochStart(TraceCursorType const* cursor, XSingleEvent const* trigger, int beg, int end,
                     unsigned int rate, long long length, long long samples) {
  XTimeInterval epoch(*trigger->GetTimeInterval());
  epoch.AdjustRange(beg, end, rate);
  if (!epoch.Begin() || cursor->GetVirtualSample(epoch.Begin(), rate) < 0) return -1;
  if (cursor->GetStartRecTime() && !tracecore::TrialWindowFits(*cursor, trigger->GetBeginTime(), beg, samples, rate))
    return -1;
  const long long s0 = cursor->GetSample(epoch.Begin(), Sample::Real, rate);
  if (!tracecore::WindowFits(s0, samples, length)) return -1;
  return s0;
}

// Sensors are shared among a few threads when their work covers at least
// this many samples.
constexpr std::size_t kThreadedSamples = std::size_t{1} << 15;

void ForEachShared(std::size_t items, std::size_t samples, std::function<void(std::size_t)> const& work) {
  tracecore::ForEachShared(items, samples, kThreadedSamples, work);
}

}  // namespace

ErpDataSetInfo::ErpDataSetInfo() : DataSetInfo("ERP") {}

ErpDataSetInfo::~ErpDataSetInfo() = default;

int ErpDataSetInfo::GetFeaturesPerSensor() const {
  if (Decimation <= 0) return 0;
  if (FixedFeatures) return Decimation;
  return (TrgOffsetEnd - TrgOffsetBeg) / Decimation + 1;
}

int ErpDataSetInfo::GetSamplesPerEpoch() const { return TrgOffsetEnd - TrgOffsetBeg + 1; }

int ErpDataSetInfo::Reset() {
  const int r = DataSetInfo::Reset();
  nowAverages.Clear();
  featureTimes.clear();
  return r;
}

int ErpDataSetInfo::AllocateFlashes(int n) { return AllocateFlashRows(n, true); }

int ErpDataSetInfo::AllocateFlashRows(int n, bool keepRaw) {
  // A window whose end lies before its begin has no samples either.
  if (GetSamplesPerEpoch() <= 0) return -10;
  const int m = GetFeaturesPerSensor();
  if (m <= 0) return -20;
  if (rawEpochs.Allocate(n, keepRaw ? GetSamplesPerEpoch() : 0, m_sensors) ||
      decimatedFlashes.Allocate(n, m, m_sensors))
    return -52;
  const std::size_t columns = static_cast<std::size_t>(m) * m_sensors.size();
  featureSensors.assign(columns, nullptr);
  featureTimes.assign(columns, 0.0);
  return 0;
}

int ErpDataSetInfo::AllocateNow(int n) {
  const int m = GetFeaturesPerSensor();
  if (m <= 0) return -20;
  return nowAverages.Allocate(n, m, m_sensors) ? -52 : 0;
}

int ErpDataSetInfo::AllocateAll(int n) {
  const int m = GetFeaturesPerSensor();
  if (m <= 0) return -20;
  return allAverages.Allocate(n, m, m_sensors) ? -52 : 0;
}

template <class T>
void ErpDataSetInfo::Reduce(T const* x, double* y) const {
  const int E = GetSamplesPerEpoch();
  const int D = Decimation;
  const bool mean = DecimateMean && D >= 2;
  if (!FixedFeatures) {
    if (!mean) {
      for (int k = 0, i = 0; k < E; k += D, ++i) y[i] = x[k];
      return;
    }
    // Each block's mean over the samples it holds: a short last block is
    // divided by its own count, so that its feature is not shrunk.
    for (int k = 0, i = 0; k < E; k += D, ++i) {
      const int b = std::min(E, k + D);
      double sum = 0;
      for (int j = k; j < b; ++j) sum += x[j];
      y[i] = sum / (b - k);
    }
    return;
  }
  const double s = static_cast<double>(TrgOffsetEnd - TrgOffsetBeg) / D;
  for (int i = 0; i < D; ++i) {
    const int a = static_cast<int>(std::floor(i * s));
    if (!mean) {
      y[i] = x[a];
      continue;
    }
    const int b = std::min(E - 1, static_cast<int>(std::floor((i + 1) * s)));
    double sum = 0;
    for (int k = a; k <= b; ++k) sum += x[k];
    y[i] = sum / (b - a + 1);
  }
}

void ErpDataSetInfo::ReduceEpoch(double const* x, double* y) const { Reduce(x, y); }
void ErpDataSetInfo::ReduceEpoch(float const* x, double* y) const { Reduce(x, y); }

std::list<XSingleEvent*> ErpDataSetInfo::AskedInTimeOrder() const {
  std::list<XSingleEvent*> asked;
  for (auto const& entry : flashGroups) asked.push_back(entry.first);
  SingleEventListSort(asked);
  return asked;
}

int ErpDataSetInfo::Load(FileInfo* recording, Vx::TEncoder const* encoder, ScalerList const& scalers,
                         ClassifierProgress* progress) {
  if (!recording || !recording->GetCursor()) return -10;
  SetSR(static_cast<int>(recording->GetSR()));
  const unsigned int rate = recording->GetSR();
  AskedTrgList::EventList asked;
  m_list.GetAsked(asked);
  // A trigger inside two trials is a flash of each.
  std::vector<std::pair<XSingleEvent*, AskedTrgList::EventList>> trials;
  std::size_t listed = 0;
  for (XSingleEvent* a : asked) {
    trials.emplace_back(a, m_list.GetTriggersOfAsked(a));
    listed += trials.back().second.size();
  }
  if (listed == 0) return -50;
  const int E = GetSamplesPerEpoch();
  if (E <= 0) return -10;
  const int m = GetFeaturesPerSensor();
  if (m <= 0) return -52;

  recording->LoadAllData();
  flashGroups.clear();
  flashIndex.clear();
  long long length = -1;
  for (SensorType const* s : m_sensors) {
    const long long n = s ? static_cast<long long>(s->Signal().size()) : 0;
    length = length < 0 ? n : std::min(length, n);
  }
  if (length < 0) length = 0;

  // Where every flash's epoch starts; flashes whose epoch would reach outside
  // the signal are dropped here, before anything is sized.
  TraceCursorType const* cursor = recording->GetCursor();
  std::vector<std::vector<long long>> starts(trials.size());
  int n = 0;
  int outside = 0;
  for (std::size_t a = 0; a < trials.size(); ++a)
    for (XSingleEvent* t : trials[a].second) {
      const long long s0 = EpochStart(cursor, t, TrgOffsetBeg, TrgOffsetEnd, rate, length, E);
      starts[a].push_back(s0);
      if (s0 < 0)
        ++outside;
      else
        ++n;
    }
  if (outside) {
    std::ostringstream line;
    line << "Skipped " << outside << " flashes whose epochs reach past the recording or into a pause";
    Report(progress, line.str());
  }
  if (n == 0) return -50;
  // The raw epochs are kept only for scalers that work on them; otherwise each
  // epoch is reduced straight from the signal.
  const bool preDec = std::any_of(scalers.begin(), scalers.end(),
                                  [](FeatScaler* s) { return s && s->GetWhen() == FeatScaler::PreDec; });
  if (AllocateFlashRows(n, preDec)) return -52;

  Report(progress, "Loading data...");
  {
    std::ostringstream line;
    line << "Loaded " << n << " flashes ("
         << (preDec ? rawEpochs.GetFeatureCount() : E * static_cast<int>(m_sensors.size())) << " features)";
    Report(progress, line.str());
  }

  if (preDec) {
    int i = 0;
    for (std::size_t a = 0; a < trials.size(); ++a)
      for (long long s0 : starts[a]) {
        if (s0 < 0) continue;
        for (SensorType const* s : m_sensors) {
          double* row = rawEpochs.Block(s)->Row(i);
          float const* x = &s->Signal()[static_cast<std::size_t>(s0)];
          std::copy(x, x + E, row);
        }
        ++i;
      }
    for (FeatScaler* sc : scalers)
      if (sc && sc->GetWhen() == FeatScaler::PreDec) {
        sc->Compute(rawEpochs);
        sc->Apply(rawEpochs);
      }
  }

  // The flashes in row order: their records and where their epochs start.
  std::vector<long long> rowStart(static_cast<std::size_t>(n));
  int i = 0;
  for (std::size_t a = 0; a < trials.size(); ++a) {
    XSingleEvent* A = trials[a].first;
    std::map<XEventType*, int> counter;
    auto startIt = starts[a].begin();
    for (XSingleEvent* T : trials[a].second) {
      const long long s0 = *startIt++;
      if (s0 < 0) continue;
      rowStart[static_cast<std::size_t>(i)] = s0;
      flashIndex[{A, T}] = i;
      const int w = counter[T->GetType()]++;
      FlashRecord record;
      record.iteration = w;
      record.asked = A;
      record.trigger = T;
      int g = iterToUse < 1 ? 0 : w / iterToUse;
      if (!iterationEnabled[w]) g = -1;
      record.group = g;
      flashGroups[A][g][T->GetType()].push_back(T);
      rawEpochs.records[i] = record;
      decimatedFlashes.records[i] = record;
      const int q0 = 10 * i / n, q = (10 * i + 10) / n;
      if (q0 != q) Report(progress, std::string(static_cast<std::size_t>(std::max(1, 11 - q)), '+'));
      ++i;
    }
  }

  // Each sensor's rows reduced in one pass along its signal; sensors are
  // shared among a few threads.
  struct Lane {
    SensorType const* sensor;
    FeatureBlock* out;
    FeatureBlock const* raw;
  };
  std::vector<Lane> lanes;
  for (SensorType const* s : m_sensors)
    if (std::none_of(lanes.begin(), lanes.end(), [s](Lane const& l) { return l.sensor == s; }))
      lanes.push_back({s, decimatedFlashes.Block(s), rawEpochs.Block(s)});
  ForEachShared(lanes.size(), static_cast<std::size_t>(n) * E, [&](std::size_t l) {
    Lane const& lane = lanes[l];
    float const* x = lane.sensor ? &lane.sensor->Signal()[0] : nullptr;
    for (int row = 0; row < n; ++row) {
      double* y = lane.out->Row(row);
      if (preDec)
        ReduceEpoch(lane.raw->Row(row), y);
      else
        ReduceEpoch(x + rowStart[static_cast<std::size_t>(row)], y);
    }
  });

  for (FeatScaler* sc : scalers)
    if (sc && sc->GetWhen() == FeatScaler::PreAvg) {
      sc->Compute(decimatedFlashes);
      sc->Apply(decimatedFlashes);
    }
  const int r1 = SetLabels(rawEpochs.records, encoder);
  decimatedFlashes.records = rawEpochs.records;
  const int r2 = PrepareAll(encoder, scalers, progress);
  return r1 + r2;
}

int ErpDataSetInfo::SetLabels(std::vector<FlashRecord>& records, Vx::TEncoder const* encoder) {
  for (FlashRecord& r : records) r.label = -1;
  if (!encoder || !encoder->GetSSA() || !encoder->GetLSA()) return -10;
  for (FlashRecord& r : records) {
    if (!r.asked) return -10;
    Vx::VxSymbol const* symbol = encoder->GetSSA()->FindSymbol(r.asked->GetName(), true);
    if (!symbol) return -20;
    const std::string flashed = r.trigger ? r.trigger->GetName() : "";
    for (Vx::VxLogicalSymbol const* l : encoder->EncodeOne(symbol, false))
      if (l && l->GetText() == flashed) {
        r.label = 1;
        break;
      }
  }
  flashCodes.clear();
  for (std::size_t k = 0; k < encoder->GetLSA()->size(); ++k) {
    Vx::VxSymbol const* l = encoder->GetLSA()->GetSymbol(static_cast<int>(k));
    if (!l) continue;
    const int code = static_cast<int>(flashCodes.size()) + 1;
    flashCodes.emplace(l->GetText(), code);
  }
  return 0;
}

int ErpDataSetInfo::PrepareAll(Vx::TEncoder const* encoder, ScalerList const& scalers,
                               ClassifierProgress* progress) {
  if (decimatedFlashes.GetRowCount() < 2) return -10;
  if (decimatedFlashes.GetFeatureCount() < 1) return -11;
  groupComplete.clear();
  int averages = 0, flashes = 0;
  for (auto const& [A, groups] : flashGroups)
    for (auto const& [g, types] : groups) {
      bool complete = g >= 0;
      if (complete && iterToUse >= 1)
        for (auto const& entry : types)
          if (static_cast<int>(entry.second.size()) != iterToUse) complete = false;
      groupComplete[A][g] = complete;
      if (!complete) continue;
      averages += static_cast<int>(types.size());
      for (auto const& entry : types) flashes += static_cast<int>(entry.second.size());
    }
  if (AllocateAll(averages)) return -52;
  Report(progress, "Preparing data...");
  {
    std::ostringstream line;
    line << "Selected " << flashes << " flashes (" << decimatedFlashes.GetFeatureCount()
         << " features) from ALL data";
    Report(progress, line.str());
  }
  const int m = GetFeaturesPerSensor();
  const int D = Decimation;
  const double R = GetSR() > 0 ? GetSR() : 1;
  const std::size_t columns = static_cast<std::size_t>(m) * m_sensors.size();
  featureSensors.assign(columns, nullptr);
  featureTimes.assign(columns, 0.0);
  int j = 0;
  for (SensorType const* s : m_sensors) {
    const std::size_t base = static_cast<std::size_t>(j) * m;
    for (int k = 0; k < m; ++k) featureSensors[base + k] = s;
    if (!FixedFeatures && TrgOffsetBeg <= TrgOffsetEnd) {
      for (int k = 0; k <= TrgOffsetEnd - TrgOffsetBeg && k / D < m; k += D)
        featureTimes[base + k / D] = (TrgOffsetBeg + k) * 1000.0 / R;
    } else if (FixedFeatures) {
      const double step = static_cast<double>(TrgOffsetEnd - TrgOffsetBeg) / D;
      for (int i = 0; i < m; ++i) featureTimes[base + i] = i * step * 1000.0 / R;
    }
    ++j;
  }
  ComputeAllAverages();
  {
    std::ostringstream line;
    line << "Prepared " << allAverages.GetRowCount() << " averages (" << allAverages.GetFeatureCount()
         << " features)";
    Report(progress, line.str());
  }
  const int result = SetLabels(allAverages.records, encoder);
  for (FeatScaler* sc : scalers)
    if (sc && sc->GetWhen() == FeatScaler::PostAvg) {
      sc->Compute(allAverages);
      sc->Apply(allAverages);
    }
  return result;
}

int ErpDataSetInfo::ComputeAllAverages() {
  if (allAverages.GetRowCount() == 0) {
    for (auto& entry : allAverages.blocks) std::fill(entry.second.data.begin(), entry.second.data.end(), 0.0);
    return -10;
  }
  averageIndex.clear();
  // Which flash rows make every average, in average order.
  std::vector<std::vector<int>> members;
  for (XSingleEvent* A : AskedInTimeOrder())
    for (auto const& [g, types] : flashGroups[A]) {
      if (!groupComplete[A][g]) continue;
      for (auto const& [type, triggers] : types) {
        const int r = static_cast<int>(members.size());
        members.emplace_back();
        for (XSingleEvent* T : triggers) {
          const int row = flashIndex[{A, T}];
          members.back().push_back(row);
          allAverages.records[r] = decimatedFlashes.records[row];
        }
        averageIndex[A][g][type] = r;
      }
    }
  std::vector<std::pair<FeatureBlock*, FeatureBlock const*>> pairs;
  for (auto& entry : allAverages.blocks) {
    std::fill(entry.second.data.begin(), entry.second.data.end(), 0.0);
    if (FeatureBlock const* src = decimatedFlashes.Block(entry.first)) pairs.emplace_back(&entry.second, src);
  }
  std::size_t flashes = 0;
  for (auto const& rows : members) flashes += rows.size();
  ForEachShared(pairs.size(), flashes * static_cast<std::size_t>(GetFeaturesPerSensor()), [&](std::size_t p) {
    FeatureBlock* dst = pairs[p].first;
    FeatureBlock const* src = pairs[p].second;
    for (std::size_t r = 0; r < members.size(); ++r) {
      double* y = dst->Row(static_cast<int>(r));
      for (int row : members[r]) {
        double const* x = src->Row(row);
        for (int k = 0; k < dst->cols; ++k) y[k] += x[k];
      }
      if (!members[r].empty()) {
        const double inv = 1.0 / static_cast<double>(members[r].size());
        for (int k = 0; k < dst->cols; ++k) y[k] *= inv;
      }
    }
  });
  return 0;
}

int ErpDataSetInfo::PrepareNow(ClassifierProgress* progress) {
  if (allAverages.GetRowCount() < 2) return -10;
  if (allAverages.GetFeatureCount() < 1) return -11;
  const std::list<XSingleEvent*> asked = AskedInTimeOrder();
  int count = 0;
  for (XSingleEvent* A : asked) {
    if (!m_list.IsAskedSelected(A)) continue;
    for (auto const& [g, types] : flashGroups[A])
      if (groupComplete[A][g]) count += static_cast<int>(types.size());
  }
  if (AllocateNow(count)) return -52;
  Report(progress, "Preparing data...");
  {
    std::ostringstream line;
    line << "Selected " << count << " averages (" << decimatedFlashes.GetFeatureCount()
         << " features) for NOW";
    Report(progress, line.str());
  }
  int k = 0;
  for (XSingleEvent* A : asked) {
    if (!m_list.IsAskedSelected(A)) continue;
    for (auto const& [g, types] : flashGroups[A]) {
      if (!groupComplete[A][g]) continue;
      for (auto const& entry : types) {
        const int row = averageIndex[A][g][entry.first];
        for (auto& [sensor, block] : nowAverages.blocks)
          if (FeatureBlock const* src = allAverages.Block(sensor))
            std::copy(src->Row(row), src->Row(row) + block.cols, block.Row(k));
        nowAverages.records[k] = allAverages.records[row];
        ++k;
      }
    }
  }
  std::ostringstream line;
  line << "Prepared " << nowAverages.GetRowCount() << " averages (" << nowAverages.GetFeatureCount()
       << " features)";
  Report(progress, line.str());
  return 0;
}

int ErpDataSetInfo::SelectAskedAndPrepareNow(std::map<XSingleEvent*, bool> const& selection,
                                             ClassifierProgress* progress) {
  if (rawEpochs.GetRowCount() == 0) return -10;
  for (auto const& entry : selection) m_list.SetAskedSelected(entry.first, entry.second);
  PrepareNow(progress);
  return 0;
}

int ErpDataSetInfo::SetAskedTrgList(AskedTrgList const& list) {
  m_list = list;
  return 0;
}

int ErpDataSetInfo::GetIterationHistogram(std::map<int, int>& histogram) const {
  const int c = m_list.GetTriggerTypeCount();
  if (c == 0) return -10;
  AskedTrgList::EventList asked;
  m_list.GetAsked(asked);
  for (XSingleEvent* a : asked) {
    const int q = static_cast<int>(m_list.GetTriggersOfAsked(a).size()) / c;
    for (int k = 1; k <= q; ++k) ++histogram[k];
  }
  return static_cast<int>(histogram.size());
}

int ErpDataSetInfo::FlashCode(std::string const& name) const {
  auto it = flashCodes.find(name);
  return it == flashCodes.end() ? -10 : it->second;
}
