#include "viewers/average/measures/measerp.h"

#include <algorithm>
#include <cmath>

#include "tracecore/averaging/average.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "vectorkernels/upperhalves.h"

namespace {

// Single-byte units of the measure sheet: 0xB5 is the micro sign, 0xB7 the
// middle dot.
constexpr char kMicroVolt[] = "\xB5V";
constexpr char kMicroVoltSecond[] = "\xB5V\xB7sec";

// The waveform of a channel: its main average's mean at each sample, or the
// main mean minus the second average's.
struct MainWave {
  MeanAndVar const* a;
  double operator()(size_t s) const { return a[s].PlainMean(); }
};
struct DifferenceWave {
  MeanAndVar const* a;
  MeanAndVar const* b;
  double operator()(size_t s) const { return a[s].PlainMean() - b[s].PlainMean(); }
};

// Both sums over [left, right) in one pass, each in four partial sums that
// take every fourth sample.
template <class Wave>
MeasMgrERP::SpanSums SumSpan(Wave const& w, size_t left, size_t right) {
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  double absSum[4] = {0.0, 0.0, 0.0, 0.0};
  size_t s = left;
  for (; s + 4 <= right; s += 4)
    for (size_t k = 0; k < 4; ++k) {
      const double v = w(s + k);
      sum[k] += v;
      absSum[k] += std::fabs(v);
    }
  for (size_t k = 0; s < right; ++s, ++k) {
    const double v = w(s);
    sum[k] += v;
    absSum[k] += std::fabs(v);
  }
  MeasMgrERP::SpanSums out;
  out.sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  out.absSum = (absSum[0] + absSum[1]) + (absSum[2] + absSum[3]);
  out.has = true;
  return out;
}

}  // namespace

MeasMgrERP::MeasMgrERP(EEGTraceInfoType* trace, AverageTypeBase* main) : MeasManager(trace), m_main(main) {
  Append(std::make_unique<MeasAmplitudeERP>());
  Append(std::make_unique<MeasDeltaERP>());
  Append(std::make_unique<MeasAreaERP>());
  Append(std::make_unique<MeasMeanERP>());
  for (auto& m : m_measures) m->SetSelected(true);
}

void MeasMgrERP::SetAverages(AverageTypeBase* main, AverageTypeBase* second) {
  m_main = main;
  m_second = second;
}

bool MeasMgrERP::FindBuffers(ChnType const* channel, int last, AvgBuffer const*& main,
                             AvgBuffer const*& second) const {
  main = m_main ? m_main->FindChnBuffer(channel) : nullptr;
  second = nullptr;
  const auto reaches = [last](AvgBuffer const* b) {
    return b && b->size() != 0 && last >= 0 && static_cast<size_t>(last) < b->size();
  };
  if (!reaches(main)) return false;
  if (m_difference && m_second) {
    second = m_second->FindChnBuffer(channel);
    if (!reaches(second)) return false;
  }
  return true;
}

std::vector<MeasMgrERP::SpanSums> const& MeasMgrERP::GetSpanSums(int left, int right) {
  AverageTypeBase const* second = m_difference ? m_second : nullptr;
  const unsigned long long round = GetRound();
  if (round != 0 && m_spansRound == round && m_spansLeft == left && m_spansRight == right &&
      m_spansMain == m_main && m_spansSecond == second)
    return m_spans;
  m_spans.clear();
  m_spansRound = round;
  m_spansLeft = left;
  m_spansRight = right;
  m_spansMain = m_main;
  m_spansSecond = second;
  EEGTraceInfoType const* trace = GetBipTrace();
  MontageType const* mtg = trace ? trace->GetMtg() : nullptr;
  if (!mtg) return m_spans;
  const bool any = m_main && m_main->GetNumAccepted(0) != 0 && left >= 0 && left < right;
  if (any) vectorkernels::ClearUpperVectorHalves();
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    SpanSums& sums = m_spans.emplace_back();
    AvgBuffer const* a = nullptr;
    AvgBuffer const* b = nullptr;
    if (!any || !FindBuffers(&*it, right - 1, a, b)) continue;
    const size_t l = static_cast<size_t>(left);
    const size_t r = static_cast<size_t>(right);
    sums = b ? SumSpan(DifferenceWave{&(*a)[0], &(*b)[0]}, l, r) : SumSpan(MainWave{&(*a)[0]}, l, r);
  }
  return m_spans;
}

MyMeasBase::Values const& MyMeasERP::GetValues(MeasManager* manager) {
  if (auto* erp = dynamic_cast<MeasMgrERP*>(manager)) Compute(erp);
  return m_values;
}

void MyMeasERP::Compute(MeasMgrERP* manager) {
  manager->CheckCursors();
  AverageTypeBase* main = manager->GetMainAverage();
  const long long d = main ? main->GetTrialDurationSmpl() : 0;
  // An empty trial leaves both at -1, which no waveform reaches.
  const auto clamp = [d](int c) { return static_cast<int>(std::min<long long>(std::max(c, 0), d - 1)); };
  m_leftSmpl = clamp(manager->GetLeftCursor());
  m_rightSmpl = clamp(manager->GetRightCursor());
}

void MyMeasERP::Walk(MeasMgrERP* manager, Kind kind) {
  MyMeasERP::Compute(manager);
  EEGTraceInfoType* trace = manager->GetBipTrace();
  MontageType const* mtg = trace ? static_cast<EEGTraceInfoType const*>(trace)->GetMtg() : nullptr;
  if (!mtg) return;
  const int left = m_leftSmpl;
  const int right = m_rightSmpl;
  if (kind == Area || kind == Mean) {
    std::vector<MeasMgrERP::SpanSums> const& spans = manager->GetSpanSums(left, right);
    // Area in µV·sec: the sum of the absolute means over the samples' duration.
    const double divisor =
        kind == Area ? static_cast<double>(trace->GetMemDataSR()) : static_cast<double>(right - left);
    auto span = spans.begin();
    for (auto it = mtg->BeginChn(); it != mtg->EndChn() && span != spans.end(); ++it, ++span)
      m_values[&*it] = !span->has ? kNoValue : (kind == Area ? span->absSum : span->sum) / divisor;
    return;
  }
  AverageTypeBase* main = manager->GetMainAverage();
  const bool any = main && main->GetNumAccepted(0) != 0 && left >= 0;
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    double& value = m_values[&*it];
    value = kNoValue;
    AvgBuffer const* a = nullptr;
    AvgBuffer const* b = nullptr;
    if (!any || !manager->FindBuffers(&*it, kind == Amplitude ? left : right, a, b)) continue;
    const auto w = [a, b](int s) {
      return b ? (*a)[s].PlainMean() - (*b)[s].PlainMean() : (*a)[s].PlainMean();
    };
    value = kind == Amplitude ? w(left) : w(left) - w(right);
  }
}

MeasAmplitudeERP::MeasAmplitudeERP() : MyMeasERP("Ampli", kMicroVolt) {}
void MeasAmplitudeERP::Compute(MeasMgrERP* manager) { Walk(manager, Amplitude); }

MeasDeltaERP::MeasDeltaERP() : MyMeasERP("Delta", kMicroVolt) {}
void MeasDeltaERP::Compute(MeasMgrERP* manager) { Walk(manager, Delta); }

MeasAreaERP::MeasAreaERP() : MyMeasERP("Area", kMicroVoltSecond) {}
void MeasAreaERP::Compute(MeasMgrERP* manager) { Walk(manager, Area); }

MeasMeanERP::MeasMeanERP() : MyMeasERP("Mean", kMicroVolt) {}
void MeasMeanERP::Compute(MeasMgrERP* manager) { Walk(manager, Mean); }
