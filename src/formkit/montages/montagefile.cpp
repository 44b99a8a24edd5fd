/*
 * Moves montages between XML files and memory and adds the user's chosen ones to a recording.
 * Reading has two stages: ReadMontageFile or ReadMontageText fills a MontageFileData with plain
 * names, then one of the two MontageFromFile functions looks these up among a recording's sensors.
 * Traces whose sensors are absent are left out and collected, and LeftOutTracesText words the list
 * for the user. AutoLoadMontages runs the whole chain for each name in the profile.
 */
#include "formkit/montages/montagefile.h"

#include <pugixml.hpp>
#include <set>

#include "syscore/filepath.h"
#include "syscore/user.h"
#include "syscore/xmlfile.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

// Compares byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 127 have where char is signed.
bool SameNoCase(std::string const& a, std::string const& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An attribute, or the older one when it is missing or empty.
std::string AttrOr(pugi::xml_node node, char const* name, char const* older) {
  // A trace with Left="Fp1" and no Pos therefore reads as one with Pos="Fp1".
  std::string value = node.attribute(name).as_string();
  if (value.empty()) value = node.attribute(older).as_string();
  return value;
}

// Missing nodes are no error in pugixml: they yield empty strings and empty loops. Well-formed XML
// without DOC/Montage thus gives an empty name and no traces, and the callers still return 0.
void ReadDocument(pugi::xml_document const& doc, MontageFileData& data) {
  pugi::xml_node montage = doc.child("DOC").child("Montage");
  data.name = montage.child("Name").text().as_string();
  for (pugi::xml_node trace : montage.children("Trace"))
    data.traces.push_back(
        {trace.attribute("Name").as_string(), AttrOr(trace, "Pos", "Left"), AttrOr(trace, "Neg", "Right")});
  for (pugi::xml_node ar : montage.children("AR"))
    data.avgSensors.emplace_back(ar.attribute("Sensor").as_string());
}

// The search does not stop at the first match, so of several sensors whose names differ only in
// case, or not at all, the last in the list counts.
SensorType const* LastByNameNoCase(std::list<SensorType const*> const& sensors, std::string const& name) {
  SensorType const* found = nullptr;
  for (SensorType const* s : sensors)
    if (s && SameNoCase(s->GetName(), name)) found = s;
  return found;
}

// A name without a matching sensor is passed over silently; the lists of left-out traces do not
// mention it.
void AddAvgSensors(MontageFileData const& data, std::list<SensorType const*> const& sensors,
                   MontageType& out) {
  for (std::string const& name : data.avgSensors)
    if (SensorType const* s = LastByNameNoCase(sensors, name)) out.AddAvgSensor(s);
}

// True (and the trace listed) when a sensor the trace names is not there.
template <class Has>
bool LeftOut(MontageFileData::Trace const& t, Has has, std::vector<LeftOutTrace>* leftOut) {
  // An empty name does not count as missing, since a trace may have one side only. The caller
  // supplies the lookup through has, so this test agrees with the way it finds sensors.
  LeftOutTrace left;
  for (std::string const* name : {&t.pos, &t.neg})
    if (!name->empty() && !has(*name)) left.missing.push_back(*name);
  if (left.missing.empty()) return false;
  // A trace without a label is called by its sensors, as in "Fp1-A1".
  left.label = t.label.empty() ? t.pos + "-" + t.neg : t.label;
  if (leftOut) leftOut->push_back(std::move(left));
  return true;
}

}  // namespace

// With one of three traces left out for want of A1, the text reads: Montage "X": 1 of 3 traces
// left out, as a sensor it names is not in this recording: Fp1-A1 (no A1). The plural follows the
// total, not the number left out.
std::string LeftOutTracesText(std::string const& montage, std::vector<LeftOutTrace> const& leftOut,
                              size_t traces, bool loaded) {
  if (leftOut.empty()) return {};
  std::string list;
  for (LeftOutTrace const& t : leftOut) {
    std::string names;
    for (std::string const& n : t.missing) names += (names.empty() ? "" : ", ") + n;
    list += (list.empty() ? "" : ", ") + t.label + " (no " + names + ")";
  }
  const std::string why = "a sensor it names is not in this recording";
  if (!loaded)
    return "Montage \"" + montage + "\" not loaded: none of its traces can be shown, as " + why + ": " +
           list + ".";
  return "Montage \"" + montage + "\": " + std::to_string(leftOut.size()) + " of " + std::to_string(traces) +
         (traces == 1 ? " trace" : " traces") + " left out, as " + why + ": " + list + ".";
}

// Writes the newer attribute names Pos and Neg only. A missing path and a failed save both give
// -10, success gives 0.
int WriteMontageFile(MontageType const& montage, char const* path) {
  if (!path || !*path) return -10;
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("DOC").append_child("Montage");
  node.append_child("Name").text().set(montage.GetName().c_str());
  for (auto it = montage.BeginChn(); it != montage.EndChn(); ++it) {
    pugi::xml_node trace = node.append_child("Trace");
    trace.append_attribute("Name").set_value(it->GetLabel().c_str());
    trace.append_attribute("Pos").set_value(it->GetLabelPos().c_str());
    trace.append_attribute("Neg").set_value(it->GetLabelNeg().c_str());
    trace.append_attribute("PolarityUp").set_value(it->GetPolarity() ? "Positive" : "Negative");
  }
  for (SensorType const* s : montage.GetAvgSensors())
    if (s) node.append_child("AR").append_attribute("Sensor").set_value(s->GetName().c_str());
  return syscore::SaveXmlDocument(doc, path, "\t", pugi::format_default, pugi::encoding_auto) ? 0 : -10;
}

int ReadMontageFile(char const* path, MontageFileData& data) {
  // Emptied before anything can fail, so after -10 the caller holds no leftovers of an earlier
  // read.
  data = {};
  pugi::xml_document doc;
  if (!path || !doc.load_file(path)) return -10;
  ReadDocument(doc, data);
  return 0;
}

// The text needs no terminating zero, as size bounds it, and may be freed afterwards: data holds
// its own strings.
int ReadMontageText(char const* text, size_t size, MontageFileData& data) {
  data = {};
  pugi::xml_document doc;
  if (!text || !doc.load_buffer(text, size)) return -10;
  ReadDocument(doc, data);
  return 0;
}

// Looks sensors up in the given list, ignoring case. A trace with an empty side passes the test
// and goes on to SetSensorsByLabel together with the fallback. The order of the remaining traces
// is kept.
MontageType MontageFromFileByLabel(MontageFileData const& data, std::list<SensorType const*> const& sensors,
                                   SensorType const* fallback, std::vector<LeftOutTrace>* leftOut) {
  MontageType out(data.name.c_str());
  for (auto const& t : data.traces) {
    if (LeftOut(t, [&](std::string const& name) { return LastByNameNoCase(sensors, name) != nullptr; },
                leftOut))
      continue;
    ChnType channel;
    channel.SetSensorsByLabel(sensors, fallback, t.pos.c_str(), t.neg.c_str(), Sens::TypeDefault,
                              t.label.c_str());
    out.AppendChannel(channel);
  }
  AddAvgSensors(data, sensors, out);
  return out;
}

// Differs from the lookup by label in asking the recording's trace information for the sensors;
// the list serves only the average reference.
MontageType MontageFromFileByName(MontageFileData const& data, TraceInfoType const& trace,
                                  std::list<SensorType const*> const& sensors,
                                  std::vector<LeftOutTrace>* leftOut) {
  MontageType out(data.name.c_str());
  for (auto const& t : data.traces) {
    if (LeftOut(t, [&](std::string const& name) { return trace.GetSensorByName(name.c_str()) != nullptr; },
                leftOut))
      continue;
    // An empty side becomes null without a lookup. A trace with Pos "Fp1" and no Neg is kept and
    // gets a null second sensor.
    SensorType const* pos = t.pos.empty() ? nullptr : trace.GetSensorByName(t.pos.c_str());
    SensorType const* neg = t.neg.empty() ? nullptr : trace.GetSensorByName(t.neg.c_str());
    // A trace that names no sensor at all shows nothing.
    if (!pos && !neg) continue;
    ChnType channel;
    channel.SetSensors(pos, neg, Sens::TypeDefault, t.label.c_str());
    out.AppendChannel(channel);
  }
  AddAvgSensors(data, sensors, out);
  return out;
}

namespace formkit {

// Callers append the file name directly, so the returned folder has to end with a separator.
std::string MontageFolder() { return QexAppFolder("Montage").GetFolder(); }

// On false the path is left empty, so an earlier value cannot be used by mistake. The name goes in
// without its extension: "Alpha" leads to "Alpha.mnt" in the montage folder.
bool MontageFilePath(std::string const& name, std::string& path) {
  path.clear();
  if (!tracecore::IsBareFileName(name)) return false;
  path = MontageFolder() + name + ".mnt";
  return true;
}

int AutoLoadMontages(EEGFileInfoType& recording, UserType const& user,
                     std::list<SensorType const*> const& avgSensors, std::string* report) {
  TraceInfoType const* trace = recording.GetTIT();
  if (!trace) return 0;
  // The set drops duplicates and sorts, so montages are added in name order and not in the order
  // stored: B, A, B loads A and then B.
  std::set<std::string> names;
  const int count = user.GetInt("MontageAutoLoad", "Count", 0);
  for (int i = 0; i < count; ++i) {
    // Holds names of up to 127 bytes and the terminating zero, the same size the dialog reads
    // with.
    char name[128] = "";
    const std::string key = "Item_" + std::to_string(i);
    user.GetString("MontageAutoLoad", key.c_str(), name, sizeof name, "");
    names.insert(name);
  }
  int added = 0;
  for (std::string const& name : names) {
    std::string path;
    MontageFileData data;
    // A name from the profile must not lead out of the montage folder.
    if (!MontageFilePath(name, path) || ReadMontageFile(path.c_str(), data) != 0) continue;
    std::vector<LeftOutTrace> leftOut;
    const MontageType montage = MontageFromFileByName(data, *trace, avgSensors, &leftOut);
    // Worded before the test for an empty montage, so that one with no usable trace is reported
    // too. A file without a name inside is called by its file name.
    const std::string said =
        LeftOutTracesText(data.name.empty() ? name : data.name, leftOut, data.traces.size(), montage.GetNumTraces() > 0);
    // Added to what the caller's string already holds, one line per montage.
    if (report && !said.empty()) *report += (report->empty() ? "" : "\n") + said;
    if (montage.GetNumTraces() == 0) continue;
    recording.GetMontageList().AppendUserMontage(montage);
    recording.ChangeMntg(0, false, nullptr);
    // Counts the montages really added; unreadable files and those without a trace are not among
    // them.
    ++added;
  }
  return added;
}

}  // namespace formkit
