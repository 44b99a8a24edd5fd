#pragma once
// Sensors of a recording and the sensor type table; with channels.h (channels,
// sensitivity steps, channel colours) and montage.h (montages and the montage
// list) the whole sensor side of the data model.
//
// A sensor is one recorded or computed signal source: an electrode, a coil, a
// polygraphic input, a trigger line, or a computed signal (the reference
// placeholder, the average reference, the global field power, a spatial-filter
// component). Every format driver derives its own sensor class from SensorType;
// the trace information of the recording owns all sensors.

#include <array>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <valarray>

#include "tracecore/recording/decimation.h"
#include "tracecore/recording/sensorcodes.h"

class SpatialFilter;

class SensorType {
 public:
  // A coordinate equal to this is not set.
  static constexpr double kNoCoord = -9876543210.0;

  // Name (leading blanks kept), acquisition rate, type code, carries samples, class.
  SensorType(char const* name, unsigned int acqSR, int type, bool isSignal, Sensor::Class cls);
  // A sensor that carries samples, then ReadXML of the element.
  explicit SensorType(pugi::xml_node const& node);
  SensorType(SensorType const& other);
  SensorType& operator=(SensorType const& other);
  void Copy(SensorType const& other);
  virtual ~SensorType();

  // The base does nothing: false. Format drivers override it.
  virtual bool DecimateData(int shift, int start, Signal::Decimation::Mode mode);
  virtual void* GetTag() const { return m_tag; }
  // Both return 0.
  virtual int WriteXML(pugi::xml_node& node) const;
  virtual int ReadXML(pugi::xml_node const& node);

  std::string const& GetName() const { return m_name; }
  // Stores the name without its leading spaces.
  void SetName(char const* name);
  // The alias, or the name when the alias is empty.
  std::string const& GetAliasName() const { return m_alias.empty() ? m_name : m_alias; }
  void SetAliasName(char const* alias) { m_alias = alias ? alias : ""; }
  std::string const& GetDescription() const { return m_description; }
  void SetDescription(char const* text) { m_description = text ? text : ""; }
  std::string const& GetMU() const { return m_mu; }
  void SetMU(char const* mu) { m_mu = mu ? mu : ""; }
  std::string const& GetADType() const { return m_adType; }
  void SetADType(char const* text) { m_adType = text ? text : ""; }
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  unsigned long long GetBits() const { return m_bits; }
  void SetBits(unsigned long long bits) { m_bits = bits; }
  double GetGain() const { return m_gain; }
  void SetGain(double gain) { m_gain = gain; }
  double GetOffset() const { return m_offset; }
  void SetOffset(double offset) { m_offset = offset; }
  double GetMaxDynamics() const { return m_dynMax; }
  void SetMaxDynamics(double value) { m_dynMax = value; }
  double GetMinDynamics() const { return m_dynMin; }
  void SetMinDynamics(double value) { m_dynMin = value; }
  unsigned int GetAcqSR() const { return m_acqSR; }
  void SetAcqSR(unsigned int rate) { m_acqSR = rate; }
  unsigned int GetMemSR() const { return m_memSR; }
  void SetMemSR(unsigned int rate) { m_memSR = rate; }
  void SetTag(void* tag) { m_tag = tag; }
  Sensor::Class GetClassType() const { return m_class; }
  bool IsVirtual() const { return m_class == Sensor::Virtual; }
  // Carries samples (false only for placeholders such as "RF").
  bool IsSignal() const { return m_isSignal; }

  void SetCoords3D(std::array<double, 3> const& xyz) { m_coords3D = xyz; }
  void SetCoords2D(std::array<double, 2> const& xy) { m_coords2D = xy; }
  void GetCoords3D(std::array<double, 3>& xyz) const { xyz = m_coords3D; }
  void GetCoords2D(std::array<double, 2>& xy) const { xy = m_coords2D; }
  bool HasCoords2D() const;
  bool HasCoords3D() const;

  // The name of the type code; empty for a code not in the table.
  std::string GetTypeString() const;

  // The current block of samples.
  std::valarray<float>& Signal() { return m_signal; }
  std::valarray<float> const& Signal() const { return m_signal; }
  std::valarray<float>* GetSignalPtr() { return &m_signal; }
  std::valarray<float> const* GetSignalPtr() const { return &m_signal; }
  // The buffer takes the source's length and samples (a null source changes nothing).
  void SetSignal(std::valarray<float> const& samples);
  void SetSignal(std::valarray<float> const* samples);
  // n zeros; the storage is kept when the length does not change.
  void ReSize(unsigned long long n);
  // Keeps the samples: the buffer lives until the next ReSize.
  void Clear() {}

  // The type table, shared by the whole process; empty until BuildTypeStrings.
  static std::map<int, std::string> s_mapCode2Str;
  static std::map<std::string, int> s_mapStr2Code;
  // Fills both tables with the 27 named types; running it again changes nothing.
  static void BuildTypeStrings();
  static unsigned long long GetTypesCount();
  // For a code not in the table, the name of 0x2000000 ("Unknown").
  static std::string GetTypeStringFromCode(int code);
  // The same, read where the table holds it (valid until the table changes).
  static std::string const& TypeStringOfCode(int code);
  // Exact comparison; 0x2000000 for a name not in the table.
  static int GetTypeCodeFromString(char const* name);
  // The n-th name in ascending code order; "Unknown" past the end.
  static std::string GetTypeStringFromIndex(unsigned long long n);

 private:
  std::valarray<float> m_signal;
  unsigned long long m_bits = 16;
  double m_gain = 1.0;
  double m_dynMax = 32767.0;
  double m_dynMin = -32767.0;
  double m_offset = 0.0;
  void* m_tag = nullptr;  // the owner's; never dereferenced here
  std::string m_name;
  std::string m_alias;
  std::string m_description;
  std::string m_mu;
  std::string m_adType;
  int m_type = tracecore::TypeCode::Unknown;
  unsigned int m_acqSR = 0;
  unsigned int m_memSR = 0;
  std::array<double, 3> m_coords3D{kNoCoord, kNoCoord, kNoCoord};
  std::array<double, 2> m_coords2D{kNoCoord, kNoCoord};
  bool m_isSignal = true;
  Sensor::Class m_class = Sensor::Physical;
};

// Type code 0x10000 to 0x1FFFF and the name "RF" (any case).
bool IsReference(SensorType const& sensor);
// Bit 0x20000 of the type code (EEG, MEG, NIRS).
bool IsMappable(SensorType const& sensor);

class IndexedSensorType : public SensorType {
 public:
  IndexedSensorType(int index, char const* name, unsigned int acqSR, int type, bool isSignal,
                    Sensor::Class cls);
  IndexedSensorType(IndexedSensorType const& other) = default;
  IndexedSensorType& operator=(IndexedSensorType const& other) = default;
  void Copy(IndexedSensorType const& other) { *this = other; }

  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }

 private:
  int m_index;
};

// An indexed sensor of class virtual that carries no samples.
class VirtualSensorType : public IndexedSensorType {
 public:
  VirtualSensorType(char const* name, int index, unsigned int acqSR, int type);
  VirtualSensorType(VirtualSensorType const& other) = default;
  VirtualSensorType(VirtualSensorType&& other) : IndexedSensorType(other) {}
  VirtualSensorType& operator=(VirtualSensorType const& other) = default;
  VirtualSensorType& operator=(VirtualSensorType&& other) {
    IndexedSensorType::operator=(other);
    return *this;
  }
};

// One output of a spatial filter: a virtual sensor that carries samples.
class ComponentType : public SensorType {
 public:
  ComponentType(char const* name, SpatialFilter const* parent, unsigned int acqSR, int type);
  ComponentType(ComponentType const& other) = default;
  ComponentType& operator=(ComponentType const& other) = default;

  SpatialFilter const* GetParent() const { return m_parent; }
  // The name given at construction.
  std::string const& GetOriginalName() const { return m_originalName; }
  void SetOriginalName(char const* name) { m_originalName = name ? name : ""; }

 private:
  SpatialFilter const* m_parent;  // not owned
  std::string m_originalName;
};

namespace tracecore {

// A channel whose values are codes, not a signal: a state (BCI2000's, with no
// unit: "n/a"), a trigger or push button, a system channel or a count. A
// filter or an artifact subtraction would change the codes and the events
// read from them: such channels are written as they are.
bool IsCodeChannel(SensorType const& sensor);

}  // namespace tracecore
