/*
 * Describes recording channels: name, type code, rates, gain, range, coordinates and a sample
 * buffer, with their form as XML attributes. Type codes and type names are translated through two
 * static maps that BuildTypeStrings fills, and WriteXML and ReadXML rely on them to store a type
 * by name. BuildTypeStrings therefore has to run before sensors are read or written; until then
 * names are not recognised. The derived kinds only preset constructor arguments and add a few
 * members, and the free functions at the end classify a sensor by type code, name or unit.
 */
#include "tracecore/sensors.h"

#include <iterator>
#include <string_view>

#include "platform/os/numconv.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/xmlside.h"

// Ordered by code, which also fixes the numbering that GetTypeStringFromIndex uses.
std::map<int, std::string> SensorType::s_mapCode2Str;
std::map<std::string, int> SensorType::s_mapStr2Code;

namespace {

std::string WithoutLeadingSpaces(char const* text) {
  if (!text) return {};
  while (*text == ' ') ++text;
  return text;
}

double ReadDouble(pugi::xml_attribute const& attr) { return platform::ToDouble(attr.as_string()); }

// Seventeen significant digits are what a double needs to come back from text with exactly the
// same value.
void WriteDouble(pugi::xml_node& node, char const* name, double value) {
  GetAttributeOrAppend(node, name).set_value(platform::FormatDouble(value, 17).c_str());
}

void WriteText(pugi::xml_node& node, char const* name, std::string const& value) {
  GetAttributeOrAppend(node, name).set_value(value.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// SensorType

SensorType::SensorType(char const* name, unsigned int acqSR, int type, bool isSignal, Sensor::Class cls)
    : m_name(name ? name : ""), m_type(type), m_acqSR(acqSR), m_isSignal(isSignal), m_class(cls) {}

// Called from a constructor, ReadXML is always SensorType's own version, even for a derived
// object. Members it does not set keep their initial values.
SensorType::SensorType(pugi::xml_node const& node) { ReadXML(node); }

SensorType::SensorType(SensorType const& other) = default;

// Members are copied one by one, so a new member must be added to this list by hand; the defaulted
// copy constructor above picks it up by itself.
SensorType& SensorType::operator=(SensorType const& other) {
  if (this != &other) {
    // The buffer keeps its storage when the lengths agree (valarray's own
    // assignment needs equal lengths).
    if (m_signal.size() != other.m_signal.size()) m_signal.resize(other.m_signal.size());
    m_signal = other.m_signal;
    m_bits = other.m_bits;
    m_gain = other.m_gain;
    m_dynMax = other.m_dynMax;
    m_dynMin = other.m_dynMin;
    m_offset = other.m_offset;
    m_tag = other.m_tag;
    m_name = other.m_name;
    m_alias = other.m_alias;
    m_description = other.m_description;
    m_mu = other.m_mu;
    m_adType = other.m_adType;
    m_type = other.m_type;
    m_acqSR = other.m_acqSR;
    m_memSR = other.m_memSR;
    m_coords3D = other.m_coords3D;
    m_coords2D = other.m_coords2D;
    m_isSignal = other.m_isSignal;
    m_class = other.m_class;
  }
  return *this;
}

void SensorType::Copy(SensorType const& other) { *this = other; }

SensorType::~SensorType() = default;

bool SensorType::DecimateData(int, int, Signal::Decimation::Mode) { return false; }

void SensorType::SetName(char const* name) { m_name = WithoutLeadingSpaces(name); }

// One coordinate left at kNoCoord is enough for the whole position to count as missing, and
// WriteXML then writes no coordinate element.
bool SensorType::HasCoords2D() const { return m_coords2D[0] != kNoCoord && m_coords2D[1] != kNoCoord; }

bool SensorType::HasCoords3D() const {
  return m_coords3D[0] != kNoCoord && m_coords3D[1] != kNoCoord && m_coords3D[2] != kNoCoord;
}

// Unlike TypeStringOfCode, a code missing from the table gives an empty text here, not the name
// for Unknown. WriteXML stores that empty text, and reading it back yields the Unknown code.
std::string SensorType::GetTypeString() const {
  auto it = s_mapCode2Str.find(m_type);
  return it == s_mapCode2Str.end() ? std::string() : it->second;
}

void SensorType::SetSignal(std::valarray<float> const& samples) {
  if (&samples == &m_signal) return;
  // Resizing clears the buffer, which does no harm because every sample is overwritten next. Equal
  // lengths skip it and reuse the storage.
  if (m_signal.size() != samples.size()) m_signal.resize(samples.size());
  m_signal = samples;
}

void SensorType::SetSignal(std::valarray<float> const* samples) {
  if (samples) SetSignal(*samples);
}

// valarray's resize does not preserve contents: after this call all samples are 0, even when the
// length grew or stayed the same.
void SensorType::ReSize(unsigned long long n) { m_signal.resize(static_cast<size_t>(n), 0.0f); }

// Attributes are looked up before being appended, so writing twice into one node updates the
// values instead of doubling them. Offset, tag, description and the m_memSR rate are not written,
// so they do not survive a round trip.
int SensorType::WriteXML(pugi::xml_node& node) const {
  WriteText(node, "Name", m_name);
  WriteText(node, "AliasName", GetAliasName());
  WriteDouble(node, "Gain", m_gain);
  GetAttributeOrAppend(node, "ADbits").set_value(m_bits);
  WriteText(node, "ADType", m_adType);
  WriteDouble(node, "DynMax", m_dynMax);
  WriteDouble(node, "DynMin", m_dynMin);
  GetAttributeOrAppend(node, "AcqSR").set_value(m_acqSR);
  WriteText(node, "UsedMeasureUnit", m_mu);
  // This unit and the ratio below are the same for every sensor, and ReadXML does not read them
  // back.
  WriteText(node, "MainMeasureUnitUnit", "V");
  WriteDouble(node, "MainUsedMeasureRatio", 1000000.0);
  WriteText(node, "Type", GetTypeString());
  WriteText(node, "Attribute", m_class == Sensor::Virtual ? "Virtual" : "Physical");
  if (HasCoords2D()) {
    pugi::xml_node c = GetChildOrAppend(node, "Coords2D");
    WriteDouble(c, "X", m_coords2D[0]);
    WriteDouble(c, "Y", m_coords2D[1]);
  }
  if (HasCoords3D()) {
    pugi::xml_node c = GetChildOrAppend(node, "Coords3D");
    WriteDouble(c, "X", m_coords3D[0]);
    WriteDouble(c, "Y", m_coords3D[1]);
    WriteDouble(c, "Z", m_coords3D[2]);
  }
  return 0;
}

int SensorType::ReadXML(pugi::xml_node const& node) {
  m_name = WithoutLeadingSpaces(node.attribute("Name").as_string());
  m_alias = node.attribute("AliasName").as_string();
  m_mu = node.attribute("UsedMeasureUnit").as_string();
  // A missing coordinate element leaves the present coordinates alone, while the plain attributes
  // are overwritten even when absent: ADbits and AcqSR then become 0.
  if (pugi::xml_node c = node.child("Coords3D")) {
    m_coords3D = {ReadDouble(c.attribute("X")), ReadDouble(c.attribute("Y")), ReadDouble(c.attribute("Z"))};
  }
  if (pugi::xml_node c = node.child("Coords2D")) {
    m_coords2D = {ReadDouble(c.attribute("X")), ReadDouble(c.attribute("Y"))};
  }
  m_type = GetTypeCodeFromString(node.attribute("Type").as_string());
  const std::string_view cls = node.attribute("Attribute").as_string();
  // Any other text, or none, keeps the class the sensor already has. The comparison is
  // case-sensitive.
  if (cls == "Physical")
    m_class = Sensor::Physical;
  else if (cls == "Virtual")
    m_class = Sensor::Virtual;
  m_adType = node.attribute("ADType").as_string();
  m_bits = node.attribute("ADbits").as_ullong();
  m_gain = ReadDouble(node.attribute("Gain"));
  m_dynMax = ReadDouble(node.attribute("DynMax"));
  m_dynMin = ReadDouble(node.attribute("DynMin"));
  m_acqSR = node.attribute("AcqSR").as_uint();
  return 0;
}

// ---------------------------------------------------------------------------
// The type table

void SensorType::BuildTypeStrings() {
  static const std::pair<int, char const*> kTypes[] = {
      {0x20001, "EEG"},          {0x20002, "MEG"},        {0x20003, "NIRS"},        {0x40000, "Poly"},
      {0x40002, "EOG"},          {0x40003, "EMG"},        {0x40004, "ECG"},         {0x40005, "SpO2"},
      {0x40006, "PPG"},          {0x40007, "GSR"},        {0x40008, "Respiration"}, {0x40009, "Temperature"},
      {0x80001, "ICA"},          {0x80002, "CSP"},        {0x100001, "Speed"},      {0x100002, "Accel"},
      {0x200001, "Force"},       {0x400000, "Auxiliary"}, {0x400001, "PushButton"}, {0x400002, "Trigger"},
      {0x800000, "System"},      {0x800001, "Clock"},     {0x1000001, "Number"},    {0x1000002, "EventNum"},
      {0x1000003, "Percentage"}, {0x2000000, "Unknown"},  {0x4000FFFF, "Mixed"},
  };
  // Assigning by key makes a second call harmless. The reverse map is built from the finished
  // first one in ascending code order, so if two codes shared a name, the larger would win.
  for (auto const& [code, name] : kTypes) s_mapCode2Str[code] = name;
  for (auto const& [code, name] : s_mapCode2Str) s_mapStr2Code[name] = code;
}

unsigned long long SensorType::GetTypesCount() { return s_mapCode2Str.size(); }

std::string SensorType::GetTypeStringFromCode(int code) { return TypeStringOfCode(code); }

std::string const& SensorType::TypeStringOfCode(int code) {
  // The result is a reference, so the fallback needs storage that outlives the call. It is used
  // only while the table lacks even the Unknown entry.
  static const std::string kNone;
  auto it = s_mapCode2Str.find(code);
  if (it == s_mapCode2Str.end()) it = s_mapCode2Str.find(tracecore::TypeCode::Unknown);
  return it == s_mapCode2Str.end() ? kNone : it->second;
}

int SensorType::GetTypeCodeFromString(char const* name) {
  // A null name is looked up as an empty one. Matching is exact, so "eeg" does not find "EEG" and
  // gives Unknown.
  auto it = s_mapStr2Code.find(name ? name : "");
  return it == s_mapStr2Code.end() ? tracecore::TypeCode::Unknown : it->second;
}

std::string SensorType::GetTypeStringFromIndex(unsigned long long n) {
  // Indices count from 0 in ascending code order: with the table built, 0 is "EEG" (0x20001) and 3
  // is "Poly" (0x40000). The walk is linear in n.
  if (n >= s_mapCode2Str.size()) return GetTypeStringFromCode(tracecore::TypeCode::Unknown);
  auto it = s_mapCode2Str.begin();
  std::advance(it, static_cast<long>(n));
  return it->second;
}

bool IsReference(SensorType const& sensor) {
  // Both tests must hold: a reference type under another name does not count, nor does a channel
  // called "rf" of another type.
  return tracecore::TypeCode::IsReferenceType(sensor.GetType()) &&
         tracecore::EqualsNoCase(sensor.GetName(), "RF");
}

bool IsMappable(SensorType const& sensor) { return (sensor.GetType() & tracecore::TypeCode::Mappable) != 0; }

// ---------------------------------------------------------------------------

IndexedSensorType::IndexedSensorType(int index, char const* name, unsigned int acqSR, int type, bool isSignal,
                                     Sensor::Class cls)
    : SensorType(name, acqSR, type, isSignal, cls), m_index(index) {}

// Name and index swap places on the way to the base class, and the signal flag is false here,
// whereas ComponentType passes true.
VirtualSensorType::VirtualSensorType(char const* name, int index, unsigned int acqSR, int type)
    : IndexedSensorType(index, name, acqSR, type, false, Sensor::Virtual) {}

// The original name is kept apart from m_name, so a later SetName leaves it as it was. It also
// keeps leading spaces, which SetName strips.
ComponentType::ComponentType(char const* name, SpatialFilter const* parent, unsigned int acqSR, int type)
    : SensorType(name, acqSR, type, true, Sensor::Virtual),
      m_parent(parent),
      m_originalName(name ? name : "") {}

namespace tracecore {

bool IsCodeChannel(SensorType const& sensor) {
  switch (sensor.GetType()) {
    case 0x400001:  // PushButton
    case 0x400002:  // Trigger
    case TypeCode::System:
    case 0x800001:   // Clock
    case 0x1000001:  // Number
    case 0x1000002:  // EventNum
      return true;
    default:
      // Types outside the list are judged by unit alone: an Auxiliary channel (0x400000) counts
      // only if its unit is exactly "n/a", while a Trigger counts whatever its unit.
      return sensor.GetMU() == "n/a";
  }
}

}  // namespace tracecore
