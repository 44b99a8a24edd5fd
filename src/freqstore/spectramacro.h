#pragma once
// The spectral macro: the recipe of one spectral analysis (FFT window length,
// overlap, taper, which parts of a recording are analysed, how many epochs,
// the contrast value), stored as a small ".smx" XML file in the shared data
// folder "MACRO". "Default.smx" there remembers the last macro used: every
// macro object without a file of its own rewrites it when it is destroyed,
// unless it cannot be computed (see freqstore::MacroFault).

#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>

class SpectraMacro {
 public:
  enum TimeIntervalSelectMode : int { AllRecording = 0, ByDuration = 1, ByStateEvents = 2, BySpotEvents = 3 };
  enum EpochsSelectionMode : int { AllEpochs = 0, FirstEpochs = 1, ShuffledEpochs = 2 };
  using NameSet = std::set<std::string>;

  // The defaults, then "Default.smx" of the folder "MACRO" when it parses and
  // can be computed.
  SpectraMacro();
  SpectraMacro(SpectraMacro const& other) = default;
  SpectraMacro& operator=(SpectraMacro const& other) = default;
  // Saves the macro as "Default.smx" of the folder "MACRO", unless it cannot
  // be computed (an impossible macro never becomes the next default) or it
  // belongs to another macro file that exists (the user's "Default" macro is
  // not replaced by the one picked after it).
  ~SpectraMacro();

  // 0; an absent or unparsable file changes only the remembered path and Name.
  int Load(char const* path);
  // Every setting back to the built-in defaults; the path and Name stay.
  void Reset();
  // 0; -11 when the file exists and is write-protected, -1 when it could not
  // be written (the old file stays whole in both cases).
  int SaveAs(char const* path);
  int Save() { return SaveAs(m_path.c_str()); }
  // Reads a macro document held in memory: 0, or -1 (nothing changed) when it
  // is not XML or has no root element.
  int LoadFromBuffer(void const* data, size_t size);
  int WriteXML(pugi::xml_node& node) const;
  int ReadXML(pugi::xml_node const& node);
  void SetFileName(char const* path);
  std::string const& GetFileName() const { return m_path; }

  TimeIntervalSelectMode GetTimeIntervalSelectMode() const { return m_selMode; }
  void SetTimeIntervalSelectMode(TimeIntervalSelectMode mode) { m_selMode = mode; }
  unsigned int GetFixedDurationSec() const { return m_fixedDurationSec; }
  // At most 3600.
  void SetFixedDurationSec(unsigned int sec) { m_fixedDurationSec = sec < 3600 ? sec : 3600; }
  int GetPreTriggerMS() const { return m_preTriggerMS; }
  void SetPreTriggerMS(int ms) { m_preTriggerMS = ms; }
  int GetTrgDurationMS() const { return m_trgDurationMS; }
  void SetTrgDurationMS(int ms) { m_trgDurationMS = ms; }
  int GetNumSteps() const { return m_numSteps; }
  void SetNumSteps(int n) { m_numSteps = n; }
  int GetStepsIncMS() const { return m_stepsIncMS; }
  void SetStepsIncMS(int ms) { m_stepsIncMS = ms; }
  int GetContrastValue() const { return m_contrastValue; }
  void SetContrastValue(int value) { m_contrastValue = value; }
  double GetFFTSeconds() const { return m_fftSeconds; }
  bool SetFFTSeconds(double seconds) {
    m_fftSeconds = seconds;
    return true;
  }
  unsigned int GetOverlapPerc() const { return m_overlapPerc; }
  // Refused above 100 and when unchanged.
  bool SetOverlapPerc(unsigned int p);
  EpochsSelectionMode GetEpochsSelMode() const { return m_evSelMode; }
  void SetEpochsSelMode(EpochsSelectionMode mode) { m_evSelMode = mode; }
  unsigned int GetNumEpochsToUse() const { return m_numEpochs; }
  void SetNumEpochsToUse(unsigned long long n) { m_numEpochs = static_cast<unsigned int>(n); }
  // The colour the spectrum is drawn in; SetColor makes it the one a file
  // of the macro gets as well.
  unsigned int GetColor() const { return m_color; }
  void SetColor(unsigned int color) { m_color = m_storedColor = color; }
  // Draws the spectrum in another colour than the macro's own (a compared
  // spectrum told apart from the others on screen) and leaves the colour a
  // file of the macro gets as it was.
  void SetShownColor(unsigned int color) { m_color = color; }
  std::string const& GetName() const { return m_name; }
  void SetName(char const* name) { m_name = name ? name : ""; }
  char const* GetDSPWindowName() const { return m_window.c_str(); }
  void SetDSPWindowName(char const* name) { m_window = name ? name : ""; }
  std::string GetDSPWindowStr() const { return m_window; }
  // True when the name differs from the current one without regard to case.
  bool SetDSPWindowStr(char const* name);

  NameSet GetRejectEventsList() const { return m_reject; }
  NameSet GetAcceptStateList() const { return m_acceptState; }
  NameSet GetAcceptSpotList() const { return m_acceptSpot; }
  void SetRejectEventsList(NameSet const& names) { m_reject = names; }
  void SetAcceptStateList(NameSet const& names) { m_acceptState = names; }
  void SetAcceptSpotList(NameSet const& names) { m_acceptSpot = names; }

  // "+A+B-Artefact-Artifact": accepted names of the mode, then rejected ones.
  std::string GetProcEventString() const;
  void GetShortDescrStr(std::ostringstream& out) const;
  void GetLongDescrStr(std::ostringstream& out) const;

  // SR x FFT seconds, rounded (halves up).
  unsigned long long GetDataSamples(int sr) const;
  unsigned long long GetFFTSamples(int sr) const { return GetDataSamples(sr); }
  // Hz per bin; 0 for no samples.
  double GetResolution(int sr) const;
  double GetPaddingPerc(int sr) const { return 0.0; }

  // The folder file "Default.smx" of the shared folder "MACRO".
  static std::string DefaultMacroPath();

 private:
  unsigned int m_color = 0xFF0000;
  unsigned int m_storedColor = 0xFF0000;
  int m_numSteps = 1;
  int m_stepsIncMS = 100;
  std::string m_window = "Rectangular";
  std::string m_name = "Macro";
  std::string m_path = "Default.smx";
  unsigned int m_fixedDurationSec = 120;
  unsigned int m_overlapPerc = 0;
  unsigned int m_numEpochs = 1;
  int m_preTriggerMS = 0;
  int m_trgDurationMS = 1000;
  int m_contrastValue = 0;
  double m_fftSeconds = 1.0;
  TimeIntervalSelectMode m_selMode = ByStateEvents;
  EpochsSelectionMode m_evSelMode = AllEpochs;
  NameSet m_reject{"Artefact", "Artifact"};
  NameSet m_acceptState;
  NameSet m_acceptSpot;
};

namespace freqstore {

// Why a setting of a spectral macro cannot be computed, in words that name
// the setting and its value; empty when it can. They judge what a user types
// as well as what a macro file holds.
std::string FFTSecondsFault(double seconds);
std::string OverlapFault(unsigned int percent);
// The taper must be a ".wnd" file of the program folder, named as the file is.
std::string WindowFault(std::string const& name);
// "By Duration": the seconds analysed from the current position.
std::string DurationFault(unsigned int seconds);
// "By Spot Events": the stretch after each event and its latency steps.
std::string SpotFault(int durationMS, int steps, int stepIncrementMS);
// Epochs selection modes 1 and 2: how many epochs are used.
std::string EpochsFault(unsigned int count);
// The first fault of the macro, judging only what its selection mode uses.
// With `asDefault` the settings that reading the default sets again itself
// (overlap, latency steps, epochs) are not judged.
std::string MacroFault(SpectraMacro const& macro, bool asDefault = false);

}  // namespace freqstore
