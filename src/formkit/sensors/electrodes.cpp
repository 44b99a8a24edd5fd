#include "formkit/sensors/electrodes.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>

#include "platform/os/numconv.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/textconv.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/sensors.h"

namespace {

constexpr double kUnsetMarker = -9876543210.0;
constexpr double kMissingMarker = -1001.0;
constexpr char kDefault2d[] = "eeg_pos_2d.xml";
constexpr char kDefault3d[] = "eeg_pos_3d.xml";

// A coordinate as strtod reads the attribute's text (a text that starts with
// no number reads 0 and counts as present); the marker when it is missing.
double ReadCoord(pugi::xml_node element, char const* key, double marker) {
  pugi::xml_attribute attr = element.attribute(key);
  if (!attr) return marker;
  return platform::ToDouble(attr.value());
}

bool LoadFile(std::string const& path, pugi::xml_document& doc) {
  return static_cast<bool>(doc.load_file(path.c_str()));
}

// The element named exactly as asked, else the first whose name differs only in
// the case of ASCII letters: "FP1" of a recording finds "Fp1" of the 3-D file,
// as it finds "FP1" of the 2-D one.
pugi::xml_node NamedElectrode(pugi::xml_document const& doc, std::string const& name) {
  if (name.empty()) return {};
  pugi::xml_node root = doc.child("DOC");
  if (pugi::xml_node exact = root.child(name.c_str())) return exact;
  const std::string upper = ToUpperStr(name);
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element && ToUpperStr(e.name()) == upper) return e;
  return {};
}

// The electrode of a label, or where the label as it stands names none, of
// the label without the signal type clinical and sleep systems write before
// it ("EEG Fp2-Ref") and the reference they write after it ("O1-LE").
pugi::xml_node Electrode(pugi::xml_document const& doc, std::string const& name) {
  if (pugi::xml_node e = NamedElectrode(doc, name)) return e;
  const std::string bare = formkit::ElectrodeOfLabel(name);
  return bare == name ? pugi::xml_node() : NamedElectrode(doc, bare);
}

void Report(GenericPlatform* platform, char const* text) { platform->MsgBoxOk(nullptr, text, "Error"); }

}  // namespace

namespace formkit {

namespace {

// Whether `word` is nothing but reference names, however they are joined:
// "Ref", "M1Ref", "A1A2", "A1+A2", "M1_M2" (any case).
bool IsReferenceWord(std::string_view word) {
  static constexpr std::string_view kReferences[] = {"REF", "AVG", "AVE", "CAR", "LE", "RE",
                                                     "AR",  "RF",  "M1",  "M2",  "A1", "A2"};
  if (word.empty()) return false;
  for (std::string_view reference : kReferences) {
    if (word.size() < reference.size() || strncasecmp(word.data(), reference.data(), reference.size()) != 0)
      continue;
    std::string_view rest = word.substr(reference.size());
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '/' || rest[0] == '_')) rest.remove_prefix(1);
    if (rest.empty() || IsReferenceWord(rest)) return true;
  }
  return false;
}

}  // namespace

std::string ElectrodeOfLabel(std::string const& label) {
  static constexpr char const* kTypes[] = {"EEG", "EOG"};
  std::string name = label;
  for (char const* type : kTypes) {
    const size_t n = std::strlen(type);
    if (name.size() > n && strncasecmp(name.c_str(), type, n) == 0 && name[n] == ' ') {
      const size_t start = name.find_first_not_of(' ', n);
      if (start != std::string::npos) name.erase(0, start);
      break;
    }
  }
  // The electrode before the last dash, when what follows it names the
  // reference ("Fp1-M1Ref", "C3-A1A2"), not a second electrode ("Fp1-Fp2").
  const size_t dash = name.rfind('-');
  if (dash != std::string::npos && dash > 0 && IsReferenceWord(std::string_view(name).substr(dash + 1)))
    name.erase(dash);
  return name;
}

std::string ElectrodeFilePath(GenericPlatform const& platform, bool twoD) {
  char const* fallback = twoD ? kDefault2d : kDefault3d;
  std::string name = platform.ReadCfgStdString("Maps", twoD ? "Electrodes2d" : "Electrodes3d", fallback);
  // The files lie in the program folder: a setting that names another place is
  // not followed.
  if (!tracecore::IsBareFileName(name) || name.size() > 258) name = fallback;
  return std::string(ModuleFilePath().GetFolder()) + name;
}

}  // namespace formkit

int LoadElectrodesPositions(GenericPlatform* platform, std::list<SensorType*> const& sensors) {
  if (!platform) return -10;
  pugi::xml_document doc2;
  if (LoadFile(formkit::ElectrodeFilePath(*platform, true), doc2)) {
    for (SensorType* sensor : sensors) {
      if (!sensor) continue;
      std::string name = sensor->GetName();
      ToUpperVoid(name);
      pugi::xml_node e = Electrode(doc2, name);
      const std::array<double, 2> xy{ReadCoord(e, "X", kUnsetMarker), ReadCoord(e, "Y", kUnsetMarker)};
      if (xy[0] != kUnsetMarker && xy[1] != kUnsetMarker) sensor->SetCoords2D(xy);
    }
  } else {
    Report(platform, "Unable to find 2-D electrodes coordinate file");
  }
  pugi::xml_document doc3;
  if (LoadFile(formkit::ElectrodeFilePath(*platform, false), doc3)) {
    for (SensorType* sensor : sensors) {
      if (!sensor) continue;
      pugi::xml_node e = Electrode(doc3, sensor->GetName());
      const std::array<double, 3> xyz{ReadCoord(e, "X", kUnsetMarker), ReadCoord(e, "Y", kUnsetMarker),
                                      ReadCoord(e, "Z", kUnsetMarker)};
      if (xyz[0] != kUnsetMarker && xyz[1] != kUnsetMarker && xyz[2] != kUnsetMarker)
        sensor->SetCoords3D(xyz);
    }
  } else {
    Report(platform, "Unable to find 3-D electrodes coordinate file");
  }
  return 0;
}

namespace {

// Steps of one file for the single-name readers: 0, -30 or -50.
int ReadOne(GenericPlatform* platform, char const* name, bool twoD, std::vector<double>& out) {
  out.clear();
  pugi::xml_document doc;
  if (!LoadFile(formkit::ElectrodeFilePath(*platform, twoD), doc)) return -30;
  pugi::xml_node e = Electrode(doc, name ? name : "");
  static constexpr char const* kKeys[3] = {"X", "Y", "Z"};
  const int count = twoD ? 2 : 3;
  out.assign(count, 0.0);
  for (int i = 0; i < count; ++i) {
    out[i] = ReadCoord(e, kKeys[i], kMissingMarker);
    if (out[i] == kMissingMarker) {
      out.clear();
      return -50;
    }
  }
  return 0;
}

}  // namespace

int GetElectrodePositions(GenericPlatform* platform, char const* name, std::vector<double>& xy,
                          std::vector<double>& xyz) {
  if (!platform) return -10;
  const int r2 = ReadOne(platform, name, true, xy);
  if (r2 == -30) return -30;
  const int r3 = ReadOne(platform, name, false, xyz);
  if (r3 == -30) return -30;
  return (xy.empty() || xyz.empty()) ? -50 : 0;
}

int GetElectrodePosition2D(GenericPlatform* platform, char const* name, std::vector<double>& xy) {
  if (!platform) return -10;
  return ReadOne(platform, name, true, xy);
}

int GetElectrodePosition3D(GenericPlatform* platform, char const* name, std::vector<double>& xyz) {
  if (!platform) return -10;
  return ReadOne(platform, name, false, xyz);
}
