#include "viewers/average/measures/measerp.h"

#include <algorithm>
#include <cmath>

#include "tracecore/averaging/average.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Single-byte units of the measure sheet: 0xB5 is the micro sign, 0xB7 the
// middle dot.
constexpr char kMicroVolt[] = "\xB5V";
constexpr char kMicroVoltSecond[] = "\xB5V\xB7sec";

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
  AverageTypeBase* main = manager->GetMainAverage();
  if (!mtg) return;
  const size_t accepted = main ? main->GetNumAccepted(0) : 0;
  const bool span = kind == Area || kind == Mean;
  AverageTypeBase* second = manager->IsDifferenceMode() ? manager->GetSecondAverage() : nullptr;
  const int left = m_leftSmpl;
  const int right = m_rightSmpl;
  // The last sample read: Area and Mean stop before the right cursor.
  const int last = kind == Amplitude ? left : (span ? right - 1 : right);
  const double rate = trace->GetMemDataSR();
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    ChnType const* chn = &*it;
    double& value = m_values[chn];
    value = kNoValue;
    if (accepted == 0 || left < 0 || (span && left == right)) continue;
    AvgBuffer const* a = main->FindChnBuffer(chn);
    if (!a || a->size() == 0 || static_cast<size_t>(last) >= a->size()) continue;
    AvgBuffer const* b = nullptr;
    if (second) {
      b = second->FindChnBuffer(chn);
      if (!b || b->size() == 0 || static_cast<size_t>(last) >= b->size()) continue;
    }
    auto w = [a, b](int s) { return b ? (*a)[s].GetMean() - (*b)[s].GetMean() : (*a)[s].GetMean(); };
    switch (kind) {
      case Amplitude:
        value = w(left);
        break;
      case Delta:
        value = w(left) - w(right);
        break;
      case Area: {
        double sum = 0.0;
        for (int s = left; s < right; ++s) sum += std::fabs(w(s));
        value = sum / rate;
        break;
      }
      case Mean: {
        double sum = 0.0;
        for (int s = left; s < right; ++s) sum += w(s);
        value = sum / static_cast<double>(right - left);
        break;
      }
    }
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
