#pragma once
// The spectra of one recording computed by one spectral macro: the averaged
// spectrum of every signal sensor and of every channel of the montage, the
// same per selection step ("cartoon" spectra), their band measures, the
// dominant frequency of each step and the description of what was computed.
// The selected intervals are cut into FFT windows of D samples, each tapered
// with the macro's DSP window (a ".wnd" file in the program folder),
// transformed with the library's FFT engine (N = D points) and accumulated.

#include <complex>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <valarray>
#include <vector>

#include "formats/qex/qexhelper.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectrum.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/montage.h"

class EEGFileInfoType;
class EEGTraceInfoType;
class GenericGUI;
class GenericPlatform;
class GenericProgress;
class SpectralComments;

// The user's protocol codes and comment, written into spectra files.
class SpectralComments {
 public:
  std::string Protocol1, Protocol2, Protocol3, Code1, Code2, Code3, Comment;
};

class SpectMacroResult : public QexHelper {
 public:
  using Complexes = std::valarray<std::complex<double>>;
  using SensSpectra = std::map<SensorType const*, SpectrumSens>;
  using ChnSpectra = std::map<ChnType const*, SpectrumChn>;

  SpectMacroResult();
  explicit SpectMacroResult(SpectraMacro const& macro);
  SpectMacroResult(SpectraMacro const& macro, EEGFileInfoType* file, GenericGUI const* gui);
  SpectMacroResult(SpectMacroResult const&) = delete;
  SpectMacroResult& operator=(SpectMacroResult const&) = delete;
  ~SpectMacroResult() override;

  // Selects the intervals and computes them behind a progress window.
  bool ComputeFFT(EEGFileInfoType* file, GenericGUI const* gui);
  // The computation over the given intervals; the progress may be null.
  bool ComputeFFT(EEGFileInfoType* file, double maxFreq, XTimeList const& intervals,
                  GenericProgress* progress);

  // Why the macro selects nothing of the recording: it selects by events, names
  // some, and none of them is in the recording. Empty otherwise.
  std::string MissingEvents(EEGFileInfoType* file) const;
  // The intervals the macro selects from the recording (none for
  // MissingEvents); the GUI may be null.
  void GetEventList(EEGFileInfoType* file, XTimeList& out, GenericGUI const* gui) const;
  // A new time (the caller deletes it): the latest of t and the stored interval ends.
  XTime* GetNextSelectionStart(XTime const* t) const;
  void EnableProgressIndex(bool on) { m_numberIntervals = on; }

  bool IsRecomputingNeeded(MontageType const& montage, XTimeList const& intervals, double maxFreq);
  bool SetFFTSeconds(double);
  unsigned long long SetFFTDataSamples_(unsigned long long d, bool);
  void SetDataSR(unsigned int sr);
  void SetFFTSR(unsigned long long sr);
  void ResetDSPWindow();
  void ResetData();
  void FreeData();
  void FreeFFTData();
  void AllocData(std::list<SensorType const*> const& sensors, MontageType const* montage);
  void ReAllocData(std::list<SensorType const*> const& sensors, MontageType const* montage);
  void AllocFFTData(std::list<SensorType const*> const& sensors);
  void ReAllocFFTData(std::list<SensorType const*> const& sensors);
  void ProcessAllMeas();

  std::string GetName() const;
  void GetShortInfo(std::ostringstream& out) const;
  void GetLongInfo(std::ostringstream& out) const;
  void GetProcDataString(char* buf, int size) const;
  std::list<std::string> GetFFTIntervalList() const { return m_labels; }
  unsigned int GetFFTCount() const { return m_fftCount; }
  unsigned long long GetNumBip() const { return m_montage.GetNumTraces(); }
  // Hz per bin: the data rate divided by the FFT length; 0 without a length.
  double GetResolutionHz() const;
  unsigned long long GetFFTSR() const { return m_fftSR; }
  unsigned long long GetFFTSamples() const { return m_N; }
  unsigned long long GetDataSamples() const { return m_D; }
  unsigned int GetDataSR() const { return m_dataSR; }
  // The bin spacing in Hz (as GetResolutionHz), which the spectrum views divide frequencies by.
  double GetFFTResolution() const { return GetResolutionHz(); }
  unsigned long long GetIndexFromFreq(double f) const;
  double GetFreqFromIndex(unsigned long long i) const { return static_cast<double>(i) * GetResolutionHz(); }
  double GetTrueFreqFromFreq(double f) const { return GetFreqFromIndex(GetIndexFromFreq(f)); }
  std::string GetDSPWindowStr() const { return m_macro->GetDSPWindowStr(); }
  bool SetDSPWindowStr(char const* name);
  std::vector<double> const& GetDSPWindow() const { return m_window; }
  bool IsComputed() const { return m_computed; }
  // Counts every computation and reset of the spectra: a view that noted it
  // knows, when it differs, that what it shows is no longer these spectra.
  unsigned long long GetChanges() const { return m_changes; }
  // True while the spectra are being computed (a progress box runs events).
  bool IsComputing() const { return m_computing; }
  double GetMaxFreq() const { return m_maxFreq; }
  XTimeList const& GetIntervals() const { return m_intervals; }
  MontageType const& GetMontage() const { return m_montage; }
  unsigned int GetNumSteps() const { return m_numSteps; }

  SpectraMacro const& GetMacro() const { return *m_macro; }
  SpectraMacro& GetMacro() { return *m_macro; }

  SpectrumSens const* GetSpectrum(SensorType const* sensor) const;
  SpectrumChn const* GetSpectrum(ChnType const* channel) const;
  SensSpectra const& GetSensSpectra() const { return m_sens; }
  // The sensors with an averaged spectrum in the recording's sensor order
  // (those the computation did not list come last, by name): the order of
  // columns and lines every table of sensor spectra uses.
  std::vector<SensorType const*> GetSensorsInOrder() const;
  ChnSpectra const& GetChnSpectra() const { return m_chn; }
  SpectrumSens const* GetSpeCartoon(unsigned long long step, SensorType const* sensor) const;
  SpectrumChn const* GetSpeCartoon(unsigned long long step, ChnType const* channel) const;
  // -10 for a null channel, -20 for a step past the last; else 0.
  int GetSpeCartoon(std::vector<double>& out, unsigned long long step, ChnType const* channel) const;
  unsigned long long GetSpeCartoonSensLen() const { return m_cartoonSens.size(); }
  unsigned long long GetSpeCartoonChnLen() const { return m_cartoonChn.size(); }
  std::vector<double> const* GetDominantFreq(ChnType const* channel) const;
  std::vector<double> const* GetDominantRelPow(ChnType const* channel) const;

  // The spectra file content into the node: 0.
  int SaveSpectra(GenericPlatform const* platform, EEGFileInfoType const* file, pugi::xml_node& node,
                  SpectralComments const* comments) const;
  // The file lands in the sub-folder named after Protocol1 ("-" without
  // comments) of the path's folder, or in that folder itself when Protocol1 is
  // empty. 0; -1 when the folder or the file could not be written; -2 for a
  // Protocol1 that cannot name a folder. On a failure, reason (when given)
  // gets a sentence a user can act on.
  int SaveSpectra(GenericPlatform const* platform, EEGFileInfoType const* file, char const* path,
                  SpectralComments const* comments, std::string* reason = nullptr) const;
  int LoadSpectra(pugi::xml_node&) { return 0; }

  // The generator texts of spectra files.
  static char const* const kEditionName;
  static char const* const kFormatTag;
  static char const* const kProgramTag;
  static char const* const kAuthor;
  static char const* const kGeneratorComment;

 private:
  struct Window {
    unsigned int start;
    unsigned long long step;
  };
  // The steps of ComputeFFT.
  std::vector<Window> PlanWindows(EEGTraceInfoType const& tit, XTimeList const& intervals,
                                  unsigned long long D) const;
  void AddChannels(EEGFileInfoType* file, unsigned long long step, std::set<ChnType const*>& mirrored,
                   std::function<void(std::valarray<float> const*, Complexes&)> const& transform);
  void CombineSteps(std::set<unsigned long long> const& steps, std::set<ChnType const*> const& mirrored);
  void Describe(EEGTraceInfoType const& tit, unsigned long long D, unsigned int lastStart, bool cancelled);
  ChnType const* RecordingChannel(EEGFileInfoType* file, ChnType const* own) const;
  SpectrumChn const* FindChn(ChnSpectra const& map, ChnType const* channel) const;

  MontageType m_montage;
  std::list<SensorType const*> m_sensors;
  XTimeList m_intervals;
  unsigned int m_fftCount = 0;
  std::unique_ptr<SpectraMacro> m_macro;
  double m_maxFreq = 0.0;
  ChnSpectra m_chn;
  SensSpectra m_sens;
  std::map<unsigned long long, SensSpectra> m_cartoonSens;
  std::map<unsigned long long, ChnSpectra> m_cartoonChn;
  std::map<ChnType const*, std::vector<double>> m_domFreq;
  std::map<ChnType const*, std::vector<double>> m_domRelPow;
  std::map<SensorType const*, Complexes> m_fftBuffers;
  std::list<std::string> m_labels;
  std::vector<double> m_window;
  unsigned int m_dataSR = 0;
  unsigned long long m_fftSR = 1;
  unsigned long long m_N = 0;
  unsigned long long m_D = 0;
  bool m_computed = false;
  unsigned long long m_changes = 0;
  bool m_computing = false;
  bool m_numberIntervals = true;
  std::string m_description = "NONE";
  unsigned int m_numSteps = 0;
};

namespace freqstore {
// The smallest power of two not below n (1 for 0 and 1).
unsigned long long NextPow2(unsigned long long n);
// The points the spectral analysis' FFT engine transforms for a window of d
// samples: d when it can transform any length, else d padded to a power of
// two; 0 beyond what the engine is made for. d without an engine.
unsigned long long FFTPoints(unsigned long long d);
// True for a DSP window name that is a bare file name (no folder, no "..").
bool IsBareWindowName(std::string const& name);
// Reads a ".wnd" taper and resamples it to n values; false (window untouched)
// for a file that is absent, truncated or has a count outside 1..65536.
bool ReadDSPWindowFile(std::string const& path, unsigned long long n, std::vector<double>& window);
bool ParseDSPWindow(unsigned char const* data, size_t size, unsigned long long n,
                    std::vector<double>& window);
}  // namespace freqstore
