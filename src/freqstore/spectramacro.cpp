/*
 * Holds the settings of one spectral analysis, moves them to and from XML and judges whether they
 * can be computed. Creating an object reads the default file and destroying one may write it, so
 * even a short-lived object touches the disk. Load and LoadFromBuffer both end in ReadXML, which
 * replaces every setting but the name and path; SaveAs goes through WriteXML. ReadXML only bounds
 * a few values, and it is MacroFault that decides whether the whole is usable, giving a sentence
 * for the first fault or an empty string.
 */
#include "freqstore/spectramacro.h"

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "freqstore/spectresult.h"
#include "platform/os/dirlist.h"
#include "platform/os/folders.h"
#include "platform/os/readonly.h"
#include "syscore/filepath.h"
#include "syscore/xmlfile.h"

namespace {

// Clears first, so a loaded list replaces the old one instead of adding to it. Being a set, two
// children with the same Name give one entry.
void FillSet(pugi::xml_node const& node, char const* name, SpectraMacro::NameSet& set) {
  set.clear();
  for (pugi::xml_node child : node.children(name)) set.insert(child.attribute("Name").as_string());
}

}  // namespace

std::string SpectraMacro::DefaultMacroPath() {
  return std::string(QexAppFolder("MACRO").GetFolder()) + "Default.smx";
}

SpectraMacro::SpectraMacro() {
  Load(DefaultMacroPath().c_str());
  // Must be mended here because MacroFault with asDefault skips the overlap, as it does the steps
  // and epochs set below.
  if (m_overlapPerc >= 100) m_overlapPerc = 0;
  m_numSteps = 1;
  m_stepsIncMS = 100;
  m_evSelMode = AllEpochs;
  m_numEpochs = 1;
  // A default that cannot be computed (written by hand, or before such
  // macros were refused) would start every analysis from it.
  if (!freqstore::MacroFault(*this, true).empty()) Reset();
}

SpectraMacro::~SpectraMacro() {
  // A macro of a file of its own ("S2.smx") is remembered there: writing it
  // as "Default.smx" would replace the user's macro listed as "Default".
  const std::string fallback = DefaultMacroPath();
  // Copies carry the same path and run this destructor too, so each copy of a macro tied to the
  // default file, or to a file that is gone, writes the default again.
  if (!m_path.empty() && m_path != fallback && access(m_path.c_str(), F_OK) == 0) return;
  if (freqstore::MacroFault(*this, true).empty()) SaveAs(fallback.c_str());
}

void SpectraMacro::SetFileName(char const* path) {
  // The path is set before Load opens the file, which is why a failed load still leaves the new
  // path and name behind.
  m_path = path ? path : "";
  m_name = FilePath(m_path.c_str()).GetFile();
}

int SpectraMacro::Load(char const* path) {
  SetFileName(path);
  pugi::xml_document doc;
  if (!doc.load_file(m_path.c_str())) return 0;
  pugi::xml_node root = doc.first_child();
  if (!root) return 0;
  return ReadXML(root);
}

// These values repeat the member initialisers in the header. A new setting has to be added in both
// places, or Reset leaves it as the rejected file had it.
void SpectraMacro::Reset() {
  const std::string path = m_path, name = m_name;
  SpectraMacro& self = *this;
  // The members' own initial values, without the file a constructor reads.
  self.m_color = self.m_storedColor = 0xFF0000;
  self.m_numSteps = 1;
  self.m_stepsIncMS = 100;
  self.m_window = "Rectangular";
  self.m_fixedDurationSec = 120;
  self.m_overlapPerc = 0;
  self.m_numEpochs = 1;
  self.m_preTriggerMS = 0;
  self.m_trgDurationMS = 1000;
  self.m_contrastValue = 0;
  self.m_fftSeconds = 1.0;
  self.m_selMode = ByStateEvents;
  self.m_evSelMode = AllEpochs;
  self.m_reject = {"Artefact", "Artifact"};
  self.m_acceptState.clear();
  self.m_acceptSpot.clear();
  m_path = path;
  m_name = name;
}

// The path and name are not touched, so a later Save still writes to the file the macro was tied
// to before.
int SpectraMacro::LoadFromBuffer(void const* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return -1;
  pugi::xml_node root = doc.first_child();
  if (!root) return -1;
  return ReadXML(root);
}

int SpectraMacro::SaveAs(char const* path) {
  std::string target = path ? path : "";
  // Tested before anything is built or written. A target that does not exist yet skips the
  // write-protection test.
  if (access(target.c_str(), F_OK) == 0 && platform::IsMarkedReadOnly(target)) return -11;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  int err = WriteXML(root);
  if (err != 0) return err;
  if (!syscore::SaveXmlDocument(doc, target)) return -1;
  // Only a successful write ties the macro to the new file; after a failure Save still goes to the
  // earlier one.
  SetFileName(target.c_str());
  return 0;
}

int SpectraMacro::WriteXML(pugi::xml_node& node) const {
  // Both enums are stored as numbers, so renumbering them would change the meaning of existing
  // files.
  node.append_attribute("SelectionMode") = static_cast<int>(m_selMode);
  node.append_attribute("nFixedDurationSec") = m_fixedDurationSec;
  node.append_attribute("szDSPWindowName") = m_window.c_str();
  node.append_attribute("PreTriggerMS") = m_preTriggerMS;
  node.append_attribute("TrgDurationMS") = m_trgDurationMS;
  node.append_attribute("NumSteps") = m_numSteps;
  node.append_attribute("StepsIncMS") = m_stepsIncMS;
  node.append_attribute("nOverlapPerc") = m_overlapPerc;
  node.append_attribute("fFFTSeconds") = m_fftSeconds;
  // The shown colour may be a temporary one from SetShownColor; writing m_color here would make it
  // permanent.
  node.append_attribute("Color") = m_storedColor;
  node.append_attribute("ContrastValue") = m_contrastValue;
  node.append_attribute("EvSelMode") = static_cast<int>(m_evSelMode);
  node.append_attribute("EpochsToUse") = m_numEpochs;
  for (auto const& n : m_acceptState) node.append_child("Accept").append_attribute("Name") = n.c_str();
  for (auto const& n : m_acceptSpot) node.append_child("SpotAccept").append_attribute("Name") = n.c_str();
  for (auto const& n : m_reject) node.append_child("Reject").append_attribute("Name") = n.c_str();
  return 0;
}

// pugixml gives 0 or an empty string for an absent attribute, so a sparse file does not keep the
// earlier values: without fFFTSeconds the length becomes 0, which FFTSecondsFault refuses.
int SpectraMacro::ReadXML(pugi::xml_node const& node) {
  // A selection mode outside the four known ones reads as the whole recording.
  int mode = node.attribute("SelectionMode").as_int();
  m_selMode = mode >= 0 && mode <= 3 ? static_cast<TimeIntervalSelectMode>(mode) : AllRecording;
  // Goes through the setter for its upper bound: 5000 in the file becomes 3600.
  SetFixedDurationSec(node.attribute("nFixedDurationSec").as_uint());
  m_window = node.attribute("szDSPWindowName").as_string();
  m_preTriggerMS = node.attribute("PreTriggerMS").as_int();
  m_trgDurationMS = node.attribute("TrgDurationMS").as_int();
  m_numSteps = node.attribute("NumSteps").as_int();
  m_stepsIncMS = node.attribute("StepsIncMS").as_int();
  m_overlapPerc = node.attribute("nOverlapPerc").as_uint();
  m_fftSeconds = node.attribute("fFFTSeconds").as_double();
  // Infinity or NaN becomes 0, a value that MacroFault reports as a fault.
  if (!std::isfinite(m_fftSeconds)) m_fftSeconds = 0.0;
  m_color = m_storedColor = node.attribute("Color").as_uint();
  m_contrastValue = node.attribute("ContrastValue").as_int();
  int ev = node.attribute("EvSelMode").as_int();
  m_evSelMode = ev >= 0 && ev <= 2 ? static_cast<EpochsSelectionMode>(ev) : AllEpochs;
  m_numEpochs = node.attribute("EpochsToUse").as_uint();
  FillSet(node, "Accept", m_acceptState);
  FillSet(node, "SpotAccept", m_acceptSpot);
  FillSet(node, "Reject", m_reject);
  return 0;
}

bool SpectraMacro::SetOverlapPerc(unsigned int p) {
  if (p > 100 || p == m_overlapPerc) return false;
  m_overlapPerc = p;
  return true;
}

bool SpectraMacro::SetDSPWindowStr(char const* name) {
  std::string n = name ? name : "";
  // A name that differs only in case is dropped and the old spelling stays: "hanning" over
  // "Hanning" returns false.
  if (strcasecmp(n.c_str(), m_window.c_str()) == 0) return false;
  m_window = n;
  return true;
}

std::string SpectraMacro::GetProcEventString() const {
  std::string s;
  if (m_selMode == BySpotEvents)
    for (auto const& n : m_acceptSpot) s += "+" + n;
  else if (m_selMode == ByStateEvents)
    for (auto const& n : m_acceptState) s += "+" + n;
  // Rejected names are added in every mode, so a macro for the whole recording can still give
  // "-Artefact-Artifact".
  for (auto const& n : m_reject) s += "-" + n;
  return s;
}

void SpectraMacro::GetShortDescrStr(std::ostringstream& out) const { out << m_name << "\n"; }

void SpectraMacro::GetLongDescrStr(std::ostringstream& out) const {
  out << m_name << "\n";
  out << "\tFFT Seconds: " << m_fftSeconds << "\n";
  out << "\tOverlap: " << m_overlapPerc << "%"
      << "\n";
  out << "\tWindow: " << m_window << "\n";
  out << "\tMode: ";
  // Lists only the settings the current mode uses; accepted names of the other modes stay out of
  // the text.
  switch (m_selMode) {
    case AllRecording:
      out << "All Recording\n";
      break;
    case ByDuration:
      out << "By Duration (" << m_fixedDurationSec << " sec. )\n";
      break;
    case ByStateEvents:
      out << "By State Events: \n";
      for (auto const& n : m_acceptState) out << "\t\t" << n << "\n";
      break;
    case BySpotEvents:
      out << "By Spot Events\n";
      for (auto const& n : m_acceptSpot) out << "\t\t" << n << "\n";
      break;
  }
  if (!m_reject.empty()) {
    out << "\tRejected Events: \n";
    for (auto const& n : m_reject) out << "\t\t" << n << "\n";
  }
  out << "Contrast Value: " << m_contrastValue << "\n";
}

// At 250 samples per second and 0.25 s the product is 62.5, which adding 0.5 and flooring turns
// into 63.
unsigned long long SpectraMacro::GetDataSamples(int sr) const {
  double v = std::floor(sr * m_fftSeconds + 0.5);
  // Negative or absurd lengths (a corrupt macro) count as no samples.
  if (!(v > 0.0) || v > 1e12) return 0;
  // The check above also catches NaN, since the comparison is negated. Converting a NaN, negative
  // or oversized double to an unsigned integer would be undefined.
  return static_cast<unsigned long long>(v);
}

// Divides by the rounded count, not by the seconds: 250 samples per second over 63 samples gives
// about 3.97 Hz, where 0.25 s alone would suggest 4.
double SpectraMacro::GetResolution(int sr) const {
  unsigned long long n = GetDataSamples(sr);
  return n ? static_cast<double>(sr) / static_cast<double>(n) : 0.0;
}

namespace freqstore {

namespace {

// The longest FFT window and analysed duration a macro may ask for, in seconds.
constexpr double kMaxSeconds = 3600.0;

// With %g a length reads "3600" or "0.5"; std::to_string would pad it to six decimals.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::string FFTSecondsFault(double seconds) {
  // The finite test is needed for NaN, which would pass both range comparisons. Exactly 3600 s is
  // still accepted.
  if (!std::isfinite(seconds) || seconds <= 0.0)
    return "The FFT window length (" + Number(seconds) + " s) must be a positive number of seconds.";
  if (seconds > kMaxSeconds)
    return "The FFT window length (" + Number(seconds) + " s) is longer than the longest one taken (" +
           Number(kMaxSeconds) + " s).";
  return {};
}

std::string OverlapFault(unsigned int percent) {
  // Windows overlapping by 100 % never move on.
  if (percent > 99) return "The overlap (" + std::to_string(percent) + " %) must lie between 0 and 99 %.";
  return {};
}

std::string WindowFault(std::string const& name) {
  const std::string folder = platform::ProgramFolder();
  // The name is joined to the folder only once IsBareWindowName accepts it. No separator is added,
  // so the folder text has to end in one.
  if (IsBareWindowName(name) && platform::IsReadable(folder + name + ".wnd")) return {};
  std::string known;
  // Runs only for the error text. Cutting four characters removes ".wnd", so "Hanning.wnd" is
  // listed as "Hanning".
  for (std::string const& file : platform::ListFiles(folder, "*.wnd"))
    known += (known.empty() ? "" : ", ") + file.substr(0, file.size() - 4);
  return "The DSP window \"" + name + "\" is not one of the windows installed" +
         (known.empty() ? std::string(".") : " (" + known + ").");
}

std::string DurationFault(unsigned int seconds) {
  if (seconds == 0) return "The duration to analyse (0 s) must be at least one second.";
  return {};
}

std::string SpotFault(int durationMS, int steps, int stepIncrementMS) {
  if (durationMS <= 0)
    return "The duration after each spot event (" + std::to_string(durationMS) + " ms) must be positive.";
  if (steps < 1) return "The number of latency steps (" + std::to_string(steps) + ") must be at least 1.";
  if (stepIncrementMS < 1)
    return "The latency step (" + std::to_string(stepIncrementMS) + " ms) must be positive.";
  return {};
}

std::string EpochsFault(unsigned int count) {
  if (count == 0) return "The number of epochs to analyse (0) must be at least 1.";
  return {};
}

// Each check runs only while no fault has been found, so the order here decides which message the
// user sees. WindowFault applies in every mode and looks at the disk on each call.
std::string MacroFault(SpectraMacro const& macro, bool asDefault) {
  std::string fault = FFTSecondsFault(macro.GetFFTSeconds());
  // A macro saved as default with an overlap of 100 passes here, and the constructor turns it into
  // 0 when it reads the file back.
  if (fault.empty() && !asDefault) fault = OverlapFault(macro.GetOverlapPerc());
  if (fault.empty()) fault = WindowFault(macro.GetDSPWindowStr());
  if (fault.empty() && macro.GetTimeIntervalSelectMode() == SpectraMacro::ByDuration)
    fault = DurationFault(macro.GetFixedDurationSec());
  // As a default, the steps and increment are judged as 1 and 100, the values the constructor
  // sets, so only the duration can fail.
  if (fault.empty() && macro.GetTimeIntervalSelectMode() == SpectraMacro::BySpotEvents)
    fault = asDefault ? SpotFault(macro.GetTrgDurationMS(), 1, 100)
                      : SpotFault(macro.GetTrgDurationMS(), macro.GetNumSteps(), macro.GetStepsIncMS());
  if (fault.empty() && !asDefault && macro.GetEpochsSelMode() != SpectraMacro::AllEpochs)
    fault = EpochsFault(macro.GetNumEpochsToUse());
  return fault;
}

}  // namespace freqstore
