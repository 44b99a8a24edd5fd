/*
 * Owns a set of spectral results, runs their computation and compares a main result with a
 * secondary one bin by bin. Compute takes its epochs from the installed source, or from the
 * macro's own selection when there is none, and keeps the reason for a refusal. The p values and
 * the ratios each have their own enable flag and a snapshot of the pair they came from.
 * UpdateStatistics checks those snapshots and recomputes what is stale, so it has to run before
 * GetP or GetRatio is read. The regression stands apart and works on the results passed to it.
 */
#include "freqstore/spectramgr.h"

#include <newmat/newmat.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "freqstore/spectramacro.h"
#include "freqstore/spectresult.h"
#include "freqstore/spectrum.h"
#include "syscore/platformobject.h"
#include "syscore/progress.h"
#include "tracecore/processing/fft.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/statistics/distributions.h"

namespace freqstore {

// For x = 1, 2, 3 and y = 2, 4, 6 this gives intercept 0, slope 2, r 1 and rss 0, up to rounding.
// The early false returns leave the outputs untouched.
bool LinReg(std::valarray<double> const& y, std::valarray<double> const& x, double& intercept, double& slope,
            double& r, double& rss) {
  size_t const n = y.size();
  if (n < 2 || x.size() != n) return false;
  // Normal equations (X'X) c = X'y with X = [1 x], solved on newmat.
  NEWMAT::Matrix X(static_cast<int>(n), 2);
  NEWMAT::ColumnVector Y(static_cast<int>(n));
  for (size_t i = 0; i < n; ++i) {
    // newmat counts rows and columns from 1, hence the shift by one throughout the loop.
    X(static_cast<int>(i) + 1, 1) = 1.0;
    X(static_cast<int>(i) + 1, 2) = x[i];
    Y(static_cast<int>(i) + 1) = y[i];
  }
  NEWMAT::SymmetricMatrix XtX;
  // newmat needs << to store a general product in a symmetric matrix; plain assignment is refused.
  XtX << X.t() * X;
  double mx = x.sum() / n, my = y.sum() / n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  // A constant x makes X'X singular, so it is caught before the inversion. The negated test stops
  // NaN as well.
  if (!(sxx > 0.0)) return false;
  NEWMAT::ColumnVector c;
  try {
    c = XtX.i() * (X.t() * Y);
  } catch (...) {
    return false;
  }
  intercept = c(1);
  slope = c(2);
  NEWMAT::ColumnVector res = Y - X * c;
  rss = res.SumSquare();
  // A constant y has no spread to correlate, so r is set to 0 instead of dividing 0 by 0.
  r = syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
  return std::isfinite(intercept) && std::isfinite(slope);
}

}  // namespace freqstore

// The globals are not owned and must outlive the manager, whose destructor saves them. Managers
// created with null share one object, so the last one destroyed writes last.
SpectraMgr::SpectraMgr(GenericPlatform* platform, StatMode mode, SPECT::Globals* globals)
    : m_globals(globals ? globals : SPECT::GetGlobals()), m_mode(mode), m_platform(platform) {
  m_globals->LoadInfo(m_platform);
}

SpectraMgr::~SpectraMgr() {
  m_globals->SaveInfo(m_platform);
  for (SpectMacroResult* r : m_results) delete r;
  m_results.clear();
  // Inside a destructor the virtual call reaches this class's version, even for a derived object.
  ClearStat();
}

void SpectraMgr::Clear() {
  for (SpectMacroResult* r : m_results) delete r;
  m_results.clear();
  m_main = m_secondary = nullptr;
  ClearStat();
}

// The manager owns the new result and shows it at once. Nothing is compared here, but the changed
// main pointer makes the next UpdateStatistics see a new pair.
SpectMacroResult* SpectraMgr::CreateNewSpectra(SpectraMacro const* macro) {
  auto* result = macro ? new SpectMacroResult(*macro) : new SpectMacroResult();
  result->EnableProgressIndex(m_mode == TTestPerInterval);
  m_results.push_back(result);
  m_main = result;
  return result;
}

// Takes ownership. The same pointer must not be added twice, because the destructor deletes each
// entry.
void SpectraMgr::push_back(SpectMacroResult* result) {
  if (!result) return;
  m_results.push_back(result);
  m_main = result;
  ComputeStat();
}

bool SpectraMgr::Remove(SpectMacroResult* result) {
  if (m_results.size() < 2) return false;
  auto it = std::find(m_results.begin(), m_results.end(), result);
  if (it == m_results.end()) return false;
  m_results.erase(it);
  if (result == m_main) {
    ClearStat();
    m_main = m_results.front();
  }
  // The result promoted to main may be the secondary. With A, B and C held, C main and A
  // secondary, removing C makes A main, and the secondary is dropped so that A is not compared
  // with itself.
  if (result == m_secondary || m_secondary == m_main) {
    ClearStat();
    m_secondary = nullptr;
  }
  return true;
}

void SpectraMgr::SetMain(SpectMacroResult* result) {
  m_main = result;
  ComputeStat();
}

void SpectraMgr::SetSecondary(SpectMacroResult* result) {
  // Choosing the main result as secondary ends the comparison.
  m_secondary = result == m_main ? nullptr : result;
  ComputeStat();
}

bool SpectraMgr::IsRecomputingNeeded(MontageType const& montage, XTimeList const& intervals, double maxFreq) {
  return m_main ? m_main->IsRecomputingNeeded(montage, intervals, maxFreq) : true;
}

// Uses the given intervals as they are: the epoch source is not asked and the stored refusal does
// not change.
SpectMacroResult* SpectraMgr::ReComputeFFT(EEGFileInfoType* file, double maxFreq, XTimeList const& intervals,
                                           GenericProgress* progress) {
  if (!m_main) CreateNewSpectra(nullptr);
  m_main->ComputeFFT(file, maxFreq, intervals, progress);
  return m_main;
}

std::string SpectraMgr::Compute(SpectMacroResult& result, EEGFileInfoType* file, GenericGUI const* gui) {
  m_refusal.clear();
  EEGTraceInfoType* tit = file ? file->GetTIT() : nullptr;
  if (!tit) return {};
  if (!m_epochs) {
    m_refusal = result.MissingEvents(file);
    // A refused result keeps no spectra of other data: it is computed over nothing.
    if (m_refusal.empty())
      result.ComputeFFT(file, gui);
    else
      result.ComputeFFT(file, tit->GetMemDataSR() / 2, XTimeList(), nullptr);
    return m_refusal;
  }
  XTimeList epochs;
  m_refusal = m_epochs(result, epochs);
  // A refused result keeps no spectra of other data: it is computed over nothing.
  if (!m_refusal.empty()) epochs.clear();
  // Created only when there is a GUI and something to compute, so a refused result shows no
  // window. The window lives until this method returns, after the computation has finished.
  std::unique_ptr<GenericProgress> progress(
      gui && !epochs.empty()
          ? gui->CreateProgress(gui->GetMainWindow(), false, "Processing data, please wait...")
          : nullptr);
  result.ComputeFFT(file, tit->GetMemDataSR() / 2, epochs, progress.get());
  return m_refusal;
}

// The epochs go into a throwaway list and m_refusal stays as it is, so the source must allow calls
// that no computation follows.
std::string SpectraMgr::WhyRefused(SpectMacroResult const& result, EEGFileInfoType* file) const {
  if (!m_epochs) return file ? result.MissingEvents(file) : std::string();
  XTimeList epochs;
  return m_epochs(result, epochs);
}

void SpectraMgr::SetMeasEntity(SPECT::Entity::Type type) {
  if (type == m_globals->GetMeasEntity()) return;
  m_globals->SetMeasEntity(type);
  if (m_main && m_main->IsComputed()) m_main->ProcessAllMeas();
}

// Empties the p values only; ComputeRatio clears the ratio arrays itself.
void SpectraMgr::ClearStat() {
  m_pSens.clear();
  m_pChn.clear();
}

// Switching on computes at once, and ComputeStat may switch the flag off again, so read
// IsStatisticsEnabled afterwards. Switching off keeps the arrays already computed.
void SpectraMgr::EnableStatistics(bool on) {
  m_statEnabled = on;
  if (on) ComputeStat();
}

void SpectraMgr::EnableRatio(bool on) {
  m_ratioEnabled = on;
  if (on) ComputeRatio();
}

bool SpectraMgr::CanDoDFT() const {
  FFTEngine* engine = m_globals->GetFFTEngine();
  return engine && engine->CanDoDFT();
}

SpectraMgr::Basis SpectraMgr::CurrentBasis() const {
  Basis b;
  b.main = m_main;
  b.secondary = m_secondary;
  if (m_main) b.mainChanges = m_main->GetChanges();
  if (m_secondary) b.secondaryChanges = m_secondary->GetChanges();
  return b;
}

void SpectraMgr::UpdateStatistics() {
  Basis const now = CurrentBasis();
  // If the main result's change count goes from 3 to 4, the snapshots differ and the p values are
  // computed again, although both pointers are the same.
  if (m_statEnabled && !(now == m_statBasis)) ComputeStat();
  if (m_ratioEnabled && !(now == m_ratioBasis)) ComputeRatio();
}

void SpectraMgr::ComputeStat() {
  ClearStat();
  // Recorded before the checks, so a pair that yields no p values is not tried again on every
  // update.
  m_statBasis = CurrentBasis();
  if (!m_statEnabled || !m_main || !m_secondary) return;
  // Bins of different width cannot be paired: bin 10 is 10 Hz at 1 Hz per bin but 5 Hz at 0.5. The
  // flag then stays off until EnableStatistics is called again.
  if (m_main->GetFFTResolution() != m_secondary->GetFFTResolution()) {
    m_statEnabled = false;
    return;
  }
  std::set<SensorType const*> common;
  for (auto const& [s, spect] : m_main->GetSensSpectra())
    if (m_secondary->GetSpectrum(s)) common.insert(s);
  if (m_mode == TTest || m_mode == TTestPerInterval) ComputeTTest(common);
}

namespace {

// Two-sample t test per bin on the power accumulators; p = 1 where either side
// holds fewer than two windows (no variance to test against).
std::valarray<float> PerBinTTest(SpectrumSingle const& a, SpectrumSingle const& b) {
  // The loop indexes both spectra by the size of the first, so callers check that the sizes are
  // equal.
  size_t n = a.Data().size();
  // valarray takes the value first and the count second, the reverse of vector.
  std::valarray<float> p(1.0f, n);
  for (size_t i = 0; i < n; ++i) {
    MeanAndVar const& ma = a.Value(i).m_power;
    MeanAndVar const& mb = b.Value(i).m_power;
    double nM = static_cast<double>(ma.Count()), nS = static_cast<double>(mb.Count());
    if (nM < 2 || nS < 2) continue;
    float mM = static_cast<float>(ma.GetMean()), vM = static_cast<float>(ma.GetVar());
    float mS = static_cast<float>(mb.GetMean()), vS = static_cast<float>(mb.GetVar());
    double df = nM + nS - 2;
    // Pooled variance. With 10 windows a side, variances 4 and 6 and means 12 and 10, s2 is (36 +
    // 54) / 18 = 5 and t is 2 / sqrt(0.2 * 5) = 2.
    double s2 = ((nM - 1) * vM + (nS - 1) * vS) / df;
    double t = s2 > 0 ? (mM - mS) / std::sqrt((1 / nM + 1 / nS) * s2) : 0.0;
    // The incomplete beta function gives the two-sided p directly: t = 2 with df = 18 passes 18 /
    // 22 and yields about 0.06, while t = 0 passes 1 and yields 1.
    p[i] = static_cast<float>(betai(df * 0.5, 0.5, df / (df + t * t)));
  }
  return p;
}

// First over second, so 2 means that the main result has twice the mean power of the secondary in
// that bin.
std::valarray<float> Ratio(SpectrumSingle const& a, SpectrumSingle const& b) {
  size_t n = a.Data().size();
  std::valarray<float> r(n);
  for (size_t i = 0; i < n; ++i)
    r[i] = static_cast<float>(a.Value(i).m_power.GetMean() / b.Value(i).m_power.GetMean());
  return r;
}

}  // namespace

// Adds to the p maps without clearing them or recording the pair; ComputeStat does both before it
// calls this.
void SpectraMgr::ComputeTTest(std::set<SensorType const*> const& sensors) {
  if (!m_main || !m_secondary) return;
  for (SensorType const* s : sensors) {
    auto const* a = m_main->GetSpectrum(s);
    auto const* b = m_secondary->GetSpectrum(s);
    if (a && b && a->Data().size() == b->Data().size()) m_pSens[s] = PerBinTTest(*a, *b);
  }
  // Channel spectra are compared only under equal montages; the sensor spectra above do not depend
  // on this.
  if (m_main->GetMontage() == m_secondary->GetMontage()) {
    for (auto const& [c, a] : m_main->GetChnSpectra()) {
      auto const* b = m_secondary->GetSpectrum(c);
      if (b && a.Data().size() == b->Data().size()) m_pChn[c] = PerBinTTest(a, *b);
    }
  }
}

// Follows the same steps as ComputeStat but with its own flag and snapshot, and whatever the
// statistics mode is.
void SpectraMgr::ComputeRatio() {
  m_ratioSens.clear();
  m_ratioChn.clear();
  m_ratioBasis = CurrentBasis();
  if (!m_ratioEnabled || !m_main || !m_secondary) return;
  if (m_main->GetFFTResolution() != m_secondary->GetFFTResolution()) {
    m_ratioEnabled = false;
    return;
  }
  for (auto const& [s, a] : m_main->GetSensSpectra()) {
    auto const* b = m_secondary->GetSpectrum(s);
    if (b && a.Data().size() == b->Data().size()) m_ratioSens[s] = Ratio(a, *b);
  }
  if (m_main->GetMontage() == m_secondary->GetMontage()) {
    for (auto const& [c, a] : m_main->GetChnSpectra()) {
      auto const* b = m_secondary->GetSpectrum(c);
      if (b && a.Data().size() == b->Data().size()) m_ratioChn[c] = Ratio(a, *b);
    }
  }
}

int SpectraMgr::ComputeBCIRegression(std::list<SpectMacroResult*> const& results, std::list<BCIReg>& out,
                                     std::set<SensorType const*> const& sensors, int fLo, int fHi) {
  unsigned long long M = 0;
  std::set<int> contrasts;
  for (SpectMacroResult* r : results) {
    if (!r) continue;
    M += r->GetSpeCartoonSensLen();
    contrasts.insert(r->GetMacro().GetContrastValue());
  }
  if (results.empty() || M < 2) return -10;
  if (contrasts.size() < 2) return -20;
  // The first result sets the bin width for all of them. Bin i is read at the same index
  // everywhere, so the results must share one resolution.
  SpectMacroResult const* first = results.front();
  double const r = first->GetFFTResolution();
  if (!(r > 0.0)) return -10;
  unsigned long long const N = first->GetFFTSamples();
  // Bin 0, the constant part, is left out, and the upper bin is exclusive. At 0.5 Hz per bin, 8 to
  // 12 Hz gives bins 16 to 23, or 8 to 11.5 Hz, unless N / 2 is lower.
  auto lo = std::max<long long>(1, static_cast<long long>(std::floor(fLo / r)));
  auto hi = std::min<long long>(static_cast<long long>(N / 2), static_cast<long long>(std::floor(fHi / r)));
  for (SensorType const* s : sensors) {
    for (long long i = lo; i < hi; ++i) {
      // Only the steps that hold a spectrum of the sensor are observations.
      std::vector<double> ys, xs;
      for (SpectMacroResult* res : results) {
        if (!res) continue;
        for (unsigned long long k = 0; k < res->GetSpeCartoonSensLen(); ++k) {
          SpectrumSens const* sp = res->GetSpeCartoon(k, s);
          if (!sp || static_cast<unsigned long long>(i) >= sp->Data().size()) continue;
          // The contrast value is y and the spectral value x, so the slope is the change in
          // contrast per unit of the spectral value.
          ys.push_back(res->GetMacro().GetContrastValue());
          xs.push_back(sp->GetValue(static_cast<unsigned long long>(i)));
        }
      }
      double intercept = 0, slope = 0, rr = 0, rss = 0;
      std::valarray<double> y(ys.data(), ys.size()), x(xs.data(), xs.size());
      // A bin with fewer than two observations or a constant spectral value gets no entry, so the
      // output may skip frequencies, and 0 is returned even if nothing was added.
      if (!freqstore::LinReg(y, x, intercept, slope, rr, rss)) continue;
      BCIReg reg;
      reg.sensor = s;
      reg.frequency = r * static_cast<double>(i);
      reg.slope = slope;
      reg.intercept = intercept;
      reg.observations = ys.size();
      reg.r = rr;
      reg.results.push_back(results.front());
      for (SpectMacroResult* res : results) reg.results.push_back(res);
      out.push_back(reg);
    }
  }
  return 0;
}

namespace {
// The pointer refers into the map and is valid only until that map is next cleared or recomputed;
// null means that nothing was computed for the key.
template <class K>
std::valarray<float> const* Find(std::map<K const*, std::valarray<float>> const& m, K const* k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : &it->second;
}
}  // namespace

SpectraMgr::FloatArray const* SpectraMgr::GetP(SensorType const* s) const { return Find(m_pSens, s); }
SpectraMgr::FloatArray const* SpectraMgr::GetP(ChnType const* c) const { return Find(m_pChn, c); }
SpectraMgr::FloatArray const* SpectraMgr::GetRatio(SensorType const* s) const { return Find(m_ratioSens, s); }
SpectraMgr::FloatArray const* SpectraMgr::GetRatio(ChnType const* c) const { return Find(m_ratioChn, c); }
