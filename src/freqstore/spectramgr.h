#pragma once
// The spectral results of one spectrum window: the results it owns, the main
// result (the one shown) and an optional secondary one compared with it by
// per-bin power ratio and two-sample t test; the relay of the library's
// measure entity and band texts; and the BCI regression of per-step spectra
// against the macros' contrast values.

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <valarray>

#include "freqstore/spectglobals.h"

class ChnType;
class EEGFileInfoType;
class GenericGUI;
class GenericPlatform;
class GenericProgress;
class MontageType;
class SensorType;
class SpectMacroResult;
class SpectraMacro;
class XTimeList;

// One fitted line of the BCI regression.
class BCIReg {
 public:
  SensorType const* sensor = nullptr;
  double frequency = 0.0;  // Hz
  double slope = 0.0;
  unsigned long long observations = 0;
  double r = 0.0;  // Pearson r of the fit ("R")
  double intercept = 0.0;
  std::list<SpectMacroResult*> results;  // not owned
};

class BCIRegItem {
 public:
  void const* item = nullptr;
  unsigned long long a = 0;
  unsigned long long b = 0;
};

namespace freqstore {
// Least-squares fit y = c0 + c1 x over the rows of x (one column). coef gets
// (intercept, slope), fitted the fitted values; r is Pearson's r and rss the
// residual sum of squares. False when fewer than two rows or x is constant.
bool LinReg(std::valarray<double> const& y, std::valarray<double> const& x, double& intercept, double& slope,
            double& r, double& rss);
}  // namespace freqstore

class SpectraMgr {
 public:
  enum StatMode : int { NoStat = 0, TTest = 1, TTestPerInterval = 2 };
  using FloatArray = std::valarray<float>;

  SpectraMgr(GenericPlatform* platform, StatMode mode, SPECT::Globals* globals);
  SpectraMgr(SpectraMgr const&) = delete;
  SpectraMgr& operator=(SpectraMgr const&) = delete;
  virtual ~SpectraMgr();

  void Clear();
  SpectMacroResult* CreateNewSpectra(SpectraMacro const* macro);
  void push_back(SpectMacroResult* result);
  // Takes the result out (the caller owns it then): true; false when it is
  // not held or is the only one held (it stays owned by the manager).
  bool Remove(SpectMacroResult* result);
  void SetMain(SpectMacroResult* result);
  void SetSecondary(SpectMacroResult* result);
  SpectMacroResult* GetMain() { return m_main; }
  SpectMacroResult const* GetMain() const { return m_main; }
  SpectMacroResult* GetSecondary() { return m_secondary; }
  SpectMacroResult const* GetSecondary() const { return m_secondary; }
  std::list<SpectMacroResult*>::iterator begin() { return m_results.begin(); }
  std::list<SpectMacroResult*>::iterator end() { return m_results.end(); }
  std::list<SpectMacroResult*>::const_iterator begin() const { return m_results.begin(); }
  std::list<SpectMacroResult*>::const_iterator end() const { return m_results.end(); }
  size_t Size() const { return m_results.size(); }
  bool IsEmpty() const { return m_results.empty(); }

  bool IsRecomputingNeeded(MontageType const& montage, XTimeList const& intervals, double maxFreq);
  SpectMacroResult* ReComputeFFT(EEGFileInfoType* file, double maxFreq, XTimeList const& intervals,
                                 GenericProgress* progress);

  // The epochs a viewer computes every spectrum of this manager over,
  // whichever command computes it: fills the list for the result's macro and
  // gives why that macro cannot be computed over them (empty when it can).
  using EpochSource = std::function<std::string(SpectMacroResult const& result, XTimeList& epochs)>;
  void SetEpochSource(EpochSource source) { m_epochs = std::move(source); }
  bool HasEpochSource() const { return static_cast<bool>(m_epochs); }
  // Computes the result over the source's epochs, behind a progress window
  // of the GUI (which may be null); without a source, over its macro's own
  // selection of the recording. Empty when computed; otherwise why not, and
  // the result then holds no spectra.
  std::string Compute(SpectMacroResult& result, EEGFileInfoType* file, GenericGUI const* gui);
  // Why the last computation asked of Compute was refused; empty after one
  // that was not.
  std::string const& GetRefusal() const { return m_refusal; }
  // Why the source would refuse the result as its macro now stands; without a
  // source, why the macro's own selection of the file would (its events are
  // not in it). Empty when neither would. Nothing is computed.
  std::string WhyRefused(SpectMacroResult const& result, EEGFileInfoType* file = nullptr) const;

  void SetMeasEntity(SPECT::Entity::Type type);
  SPECT::Entity::Type GetMeasEntity() const { return m_globals->GetMeasEntity(); }
  std::string GetMeasEntityStr(int type) const { return m_globals->GetMeasEntityStr(type); }
  std::string GetEntityMeasUnit(int type) const { return m_globals->GetEntityMeasUnit(type); }
  std::string GetCurrEntityMeasUnit() const { return m_globals->GetCurrEntityMeasUnit(); }
  std::string GetCurrMeasEntityStr() const { return m_globals->GetCurrMeasEntityStr(); }
  int GetMeasEntityCount() const { return SPECT::kNumEntities; }
  std::string GetBandMeasName(unsigned int i) const { return m_globals->GetBandMeasName(i); }
  std::string GetBandMeasUnit(SPECT::Meas::Type t) const { return m_globals->GetBandMeasUnit(t); }
  void SetBandMeasName(unsigned int i, char const* text) { m_globals->SetBandMeasName(i, text); }
  SPECT::Band& GetBand(unsigned int i) { return m_globals->GetBand(i); }

  StatMode GetStatMode() const { return m_mode; }
  void SetStatMode(StatMode mode) { m_mode = mode; }
  double GetPThreshold() const { return m_pThreshold; }
  void SetPThreshold(double p) { m_pThreshold = p; }

  virtual void ClearStat();
  virtual void EnableStatistics(bool on);
  virtual bool IsStatisticsEnabled() const { return m_statEnabled; }
  virtual void EnableRatio(bool on);
  virtual bool IsRatioEnabled() const { return m_ratioEnabled; }
  virtual void ComputeStat();
  virtual void ComputeRatio();
  virtual bool CanDoDFT() const;
  void ComputeTTest(std::set<SensorType const*> const& sensors);
  void ComputeBCI(std::set<SensorType const*> const& sensors) { ComputeTTest(sensors); }
  // 0; -10 for an empty list or fewer than two filled steps, -20 for fewer than
  // two contrast values.
  int ComputeBCIRegression(std::list<SpectMacroResult*> const& results, std::list<BCIReg>& out,
                           std::set<SensorType const*> const& sensors, int fLo, int fHi);

  // Computes the statistics and the ratio again when either result has been
  // computed anew (or another pair is compared) since they were last computed:
  // views call it before they read them.
  void UpdateStatistics();

  FloatArray const* GetP(SensorType const* sensor) const;
  FloatArray const* GetP(ChnType const* channel) const;
  FloatArray const* GetRatio(SensorType const* sensor) const;
  FloatArray const* GetRatio(ChnType const* channel) const;

 private:
  SPECT::Globals* m_globals;  // not owned
  std::list<SpectMacroResult*> m_results;
  SpectMacroResult* m_main = nullptr;
  SpectMacroResult* m_secondary = nullptr;
  StatMode m_mode;
  bool m_statEnabled = false;
  bool m_ratioEnabled = false;
  double m_pThreshold = 0.05;
  std::map<SensorType const*, FloatArray> m_pSens;
  std::map<ChnType const*, FloatArray> m_pChn;
  std::map<SensorType const*, FloatArray> m_ratioSens;
  std::map<ChnType const*, FloatArray> m_ratioChn;
  GenericPlatform* m_platform;  // not owned
  // The pair, and the computations of each, that the p values and the ratio
  // were last computed from.
  struct Basis {
    SpectMacroResult const* main = nullptr;
    SpectMacroResult const* secondary = nullptr;
    unsigned long long mainChanges = 0, secondaryChanges = 0;
    bool operator==(Basis const&) const = default;
  };
  Basis CurrentBasis() const;
  Basis m_statBasis, m_ratioBasis;
  EpochSource m_epochs;
  std::string m_refusal;
};
