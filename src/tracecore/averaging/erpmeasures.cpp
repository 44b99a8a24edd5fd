/*
 * Gives a measure its settings and its storage: copying, the texts and units of its quantities,
 * and the mapping to and from XML. Saving and loading go through shared templates that call
 * WriteXML or ReadXML on the document root and set path and name through SetFileName. On reading,
 * sensors may come from an older single attribute or from listed elements, and both forms end in
 * the same lists. The text tables are indexed by the plain integers of type, mode and peak kind,
 * so their order must match those constants.
 */
#include "tracecore/averaging/erpmeasures.h"

#include "syscore/filepath.h"
#include "tracecore/averaging/macrofile.h"
#include "tracecore/recording/xmlside.h"

namespace {

char const* const kTypeShort[] = {"Amp", "Lat", "AD", "TD", "Area", "Mean"};
char const* const kTypeLong[] = {"Amplitude",          "Latency", "Amplitude Difference",
                                 "Latency Difference", "Area",    "Mean"};
char const* const kTypeUnit[] = {"µV", "ms", "µV", "ms", "µV·ms", "µV"};
char const* const kModeLong[] = {"1 Sensor, 1 Time",   "1 Sensor, 2 Times",    "2 Sensors, 1 Time",
                                 "2 Sensors, 2 Times", "Selected Mtg, 1 Time", "Selected Mtg, 2 Times"};
// Mode 4 (smallest absolute value) has long been shown as "MinVal"; stored
// files and users' habits keep the text.
char const* const kPeakNames[] = {"None", "MaxVal", "MinVal", "MaxAbs", "MinVal"};

// Smpl receives the manual sample or, when manual is off, the sample last found: a found sample
// 130 is stored as 130 with Manual false.
void WritePeak(pugi::xml_node parent, char const* name, MeasPeakMode const& peak) {
  pugi::xml_node e = parent.append_child(name);
  e.append_attribute("Mode").set_value(peak.GetPeakMode());
  e.append_attribute("Time").set_value(peak.GetTime());
  e.append_attribute("Range").set_value(peak.GetRange());
  e.append_attribute("Manual").set_value(peak.IsManual());
  e.append_attribute("Smpl").set_value(peak.GetMeasureSmpl());
}

// A missing element is a null node whose attributes read as 0 and false, so the mode becomes None
// rather than the default MaxVal. Smpl goes to the manual sample even when Manual is false; the
// found sample keeps its value until the next search.
void ReadPeak(pugi::xml_node const& e, MeasPeakMode& peak) {
  peak.SetPeakMode(e.attribute("Mode").as_int());
  peak.SetTime(e.attribute("Time").as_int());
  peak.SetRange(e.attribute("Range").as_int());
  peak.SetManual(e.attribute("Manual").as_bool());
  peak.SetManualSmpl(e.attribute("Smpl").as_int());
}

// The older one-sensor attribute first (when set), then the listed sensors
// except a repeat of it.
void ReadSensors(pugi::xml_node const& e, char const* single, char const* child,
                 std::list<std::string>& names) {
  // Example: a single sensor Cz with listed elements Cz and Pz gives Cz, Pz. The comparison is
  // exact, so a listed cz would stay as a second entry.
  names.clear();
  const std::string first = e.attribute(single).as_string();
  if (!first.empty()) names.push_back(first);
  for (pugi::xml_node s = e.child(child); s; s = s.next_sibling(child)) {
    const std::string name = s.attribute("Name").as_string();
    // An element without a name names no sensor; the old single-sensor form
    // repeats its sensor as the first element.
    if (!name.empty() && name != first) names.push_back(name);
  }
}

}  // namespace

// Types read from a file are not range checked, so the test has to come before the table is
// indexed.
char const* GetMeasTypeLongName(ErpMeas::Type type) { return type >= 0 && type <= 5 ? kTypeLong[type] : ""; }
char const* GetMeasModeLongName(ErpMeas::Mode mode) { return mode >= 0 && mode <= 5 ? kModeLong[mode] : ""; }
char const* GetMeasTypeUnit(ErpMeas::Type type) { return type >= 0 && type <= 5 ? kTypeUnit[type] : ""; }

// ---------------------------------------------------------------------------
// MeasPeakMode

MeasPeakMode& MeasPeakMode::operator=(MeasPeakMode const& other) {
  if (this == &other) return *this;
  m_peakMode = other.m_peakMode;
  m_time = other.m_time;
  m_range = other.m_range;
  m_peakValue = other.m_peakValue;
  m_foundSmpl = other.m_foundSmpl;
  m_manual = other.m_manual;
  return *this;
}

// The text lives in the caller's string, so the returned pointer holds only while that string is
// unchanged.
char const* MeasPeakMode::GetPeakModeName(std::string& name) const {
  if (m_peakMode >= 0 && m_peakMode <= 4) name = kPeakNames[m_peakMode];
  return name.c_str();
}

// ---------------------------------------------------------------------------
// ErpMeasMacro

ErpMeasMacro::ErpMeasMacro(char const* name) : m_name(name ? name : ""), m_filePath(m_name) {}

ErpMeasMacro::ErpMeasMacro(ErpMeasMacro const& other) { Copy(other); }

ErpMeasMacro& ErpMeasMacro::operator=(ErpMeasMacro const& other) {
  if (this != &other) Copy(other);
  return *this;
}

ErpMeasMacro::~ErpMeasMacro() = default;

// The average is copied as a bare pointer: both measures then refer to the same object, which
// neither owns.
void ErpMeasMacro::Copy(ErpMeasMacro const& other) {
  if (this == &other) return;
  m_name = other.m_name;
  m_filePath = other.m_filePath;
  m_mode = other.m_mode;
  m_type = other.m_type;
  m_sensP = other.m_sensP;
  m_sensN = other.m_sensN;
  m_peak1 = other.m_peak1;
  m_peak2 = other.m_peak2;
  m_average = other.m_average;
}

char const* ErpMeasMacro::GetMeasTypeName(std::string& name) const {
  if (m_type >= 0 && m_type <= 5) name = kTypeShort[m_type];
  return name.c_str();
}

void ErpMeasMacro::SetFileName(char const* path) {
  m_filePath = path ? path : "";
  m_name = FilePath(m_filePath.c_str()).GetFile();
}

int ErpMeasMacro::Save() {
  // A local copy keeps the argument independent of m_filePath, which SetFileName assigns when the
  // save succeeds.
  const std::string path = m_filePath;
  return SaveAs(path.c_str());
}

int ErpMeasMacro::SaveAs(char const* path) { return tracecore::SaveObjectFile(*this, path); }

// The template calls SetFileName before ReadXML, so the name stored in the file replaces the one
// taken from the path.
int ErpMeasMacro::Load(char const* path) { return tracecore::LoadObjectFile(*this, path); }

// Each call appends another Measure element while ReadXML takes only the first, so the element
// passed in should not hold one yet. Path and bound average are not written.
int ErpMeasMacro::WriteXML(pugi::xml_node& element) const {
  GetAttributeOrAppend(element, "MacroVersion").set_value(tracecore::kMacroVersion);
  pugi::xml_node m = element.append_child("Measure");
  m.append_attribute("Name").set_value(m_name.c_str());
  m.append_attribute("Mode").set_value(m_mode);
  m.append_attribute("Type").set_value(m_type);
  for (std::string const& s : m_sensP) m.append_child("SensP").append_attribute("Name").set_value(s.c_str());
  for (std::string const& s : m_sensN) m.append_child("SensN").append_attribute("Name").set_value(s.c_str());
  WritePeak(m, "Peak1", m_peak1);
  WritePeak(m, "Peak2", m_peak2);
  return 0;
}

// Without a Measure element the reads hit a null node: name and sensor lists become empty, mode
// and type 0, and the result is still 0.
int ErpMeasMacro::ReadXML(pugi::xml_node const& element) {
  pugi::xml_node m = element.child("Measure");
  m_name = m.attribute("Name").as_string();
  m_mode = m.attribute("Mode").as_int();
  m_type = m.attribute("Type").as_int();
  ReadSensors(m, "Sens1", "SensP", m_sensP);
  ReadSensors(m, "Sens2", "SensN", m_sensN);
  ReadPeak(m.child("Peak1"), m_peak1);
  ReadPeak(m.child("Peak2"), m_peak2);
  return 0;
}
