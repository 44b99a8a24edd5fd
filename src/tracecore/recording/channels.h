#pragma once
// Channels (one displayed trace: an active sensor minus a reference sensor, with
// its display settings), the sensitivity steps of the trace windows, and the
// per-user colour table of the channel types.
//
// Colours are 0x00BBGGRR values: red in the low byte, then green, then blue.
// The colour table is kept in "TraceColors.xml" in the user's own folder, one
// section a type name with the keys "R", "G", "B" (0 to 255).

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "tracecore/recording/sensorcodes.h"

class SensorType;

// The colour of each channel type name, as a map whose every change (an entry
// written, the table cleared or replaced) is counted: a channel's colour,
// looked up for every channel of every montage, is remembered until the next.
class ChnColorTable {
 public:
  using Map = std::map<std::string, unsigned long>;

  ChnColorTable() = default;
  ChnColorTable(ChnColorTable const& other) : m_map(other.m_map) {}
  ChnColorTable& operator=(ChnColorTable const& other) {
    Changed();
    m_map = other.m_map;
    return *this;
  }
  ChnColorTable& operator=(Map const& map) {
    Changed();
    m_map = map;
    return *this;
  }

  // The entry, made when missing; it may then be written.
  unsigned long& operator[](std::string const& name) {
    Changed();
    return m_map[name];
  }
  void clear() {
    Changed();
    m_map.clear();
  }
  Map::size_type count(std::string const& name) const { return m_map.count(name); }
  Map::const_iterator find(std::string const& name) const { return m_map.find(name); }
  Map::const_iterator begin() const { return m_map.begin(); }
  Map::const_iterator end() const { return m_map.end(); }
  Map const& map() const { return m_map; }
  bool operator==(Map const& map) const { return m_map == map; }

  // Counts the changes of every table.
  static unsigned Changes() { return s_changes.load(std::memory_order_relaxed); }

 private:
  static void Changed() { s_changes.fetch_add(1, std::memory_order_relaxed); }

  Map m_map;
  static inline std::atomic<unsigned> s_changes{0};
};

namespace Sens {

// The display sensitivity steps, 0 to 34. TypeDefault, where a step is
// expected, means the default step of the channel's type.
enum ep_height : int {
  TypeDefault = -1,
  nV1 = 0,
  nV2,
  nV5,
  nV7,
  nV10,
  nV14,
  nV20,
  nV50,
  nV70,
  uV0_1,
  uV0_2,
  uV0_5,
  uV0_7,
  uV1,
  uV1_4,
  uV2,
  uV5,
  uV7,
  uV10,
  uV14,
  uV20,
  uV50,
  uV70,
  uV100,
  uV140,
  uV200,
  mV0_5,
  mV0_7,
  mV1,
  mV2,
  mV5,
  mV10,
  mV50,
  mV100,
  mV500,
};

constexpr int kStepCount = 35;
// The label of each step (UTF-8) and its value in microvolts per millimetre.
extern char const* const szPageHeight[kStepCount];
extern double const fSensVal[kStepCount];

// The step's index in the two tables.
inline int GetSensIndex(ep_height step) { return static_cast<int>(step); }

}  // namespace Sens

class ChnType {
 public:
  // A default channel: no sensors, type 0x10000, red, step 17.
  ChnType();
  // Active and reference sensor; label, type, colour and step follow from them.
  ChnType(SensorType const* active, SensorType const* reference);
  // Takes everything but the extra reference and ground sensors (the copy has none).
  ChnType(ChnType const& other);
  // As the copy; the target keeps its own extra reference and ground sensors.
  ChnType& operator=(ChnType const& other);
  // As the copy and its assignment, the label and unit moved.
  ChnType(ChnType&& other) noexcept;
  ChnType& operator=(ChnType&& other) noexcept;
  virtual ~ChnType();

  bool operator==(ChnType const& other) const;
  bool operator!=(ChnType const& other) const { return !(*this == other); }
  // Equal in every setting and in the active and reference sensors (the extra
  // reference and ground play no part); a NaN offset is never equal.
  virtual bool IsEqualTo(ChnType const* other) const;
  // As operator=; false (nothing done) for a null source or for itself.
  virtual bool Copy(ChnType const* other);
  // Stores the two sensors; an empty label becomes "active-reference" (the
  // active sensor's name alone without reference); type and colour follow from
  // the sensors; Sens::TypeDefault picks the step of the type.
  virtual void SetSensors(SensorType const* active, SensorType const* reference, Sens::ep_height step,
                          char const* label);
  // The last sensor of the list with each name (any case), else the fallback; then SetSensors.
  virtual void SetSensorsByLabel(std::list<SensorType const*> const& sensors, SensorType const* fallback,
                                 char const* activeName, char const* referenceName, Sens::ep_height step,
                                 char const* label);
  virtual SensorType const* GetSensorPos() const { return m_pos; }
  virtual SensorType const* GetSensorNeg() const { return m_neg; }
  // Stores the extra reference and makes it the reference (label, type and colour rebuilt).
  virtual void SetSensorRef(SensorType const* sensor);
  virtual void SetSensorGnd(SensorType const* sensor) { m_gnd = sensor; }
  virtual SensorType const* GetSensorRef() const { return m_ref; }
  virtual SensorType const* GetSensorGnd() const { return m_gnd; }
  virtual int GetType() const { return m_type; }
  // A brain-signal type whose sensors are not virtual (a reference-type reference aside).
  virtual bool IsMappable() const;
  // Both sensors present and neither of a reference type.
  virtual bool IsBipolar() const;
  // The name is the active or the reference sensor's (any case).
  virtual bool HasSensor(char const* name) const;

  // The type rule: the active sensor's type, the reference's against the "RF"
  // placeholder, "Mixed" against a sensor of another type. Stored in the type;
  // the result carries no meaning.
  int ComputeType();
  // The colour of the type's name from the table; black for a name without entry.
  void ComputeColor();

  std::string GetLabelPos() const;
  std::string GetLabelNeg() const;
  // "Unknown" for a code not in the table.
  std::string GetTypeString() const;

  std::string const& GetLabel() const { return m_label; }
  void SetLabel(char const* label) { m_label = label ? label : ""; }
  std::string const& GetMU() const { return m_mu; }
  void SetMU(char const* mu) { m_mu = mu ? mu : ""; }
  bool GetPolarity() const { return m_polarity; }
  void SetPolarity(bool value) { m_polarity = value; }
  bool GetRectify() const { return m_rectify; }
  void SetRectify(bool value) { m_rectify = value; }
  bool GetShow() const { return m_show; }
  void SetShow(bool value) { m_show = value; }
  int GetMUExp() const { return m_muExp; }
  void SetMUExp(int value) { m_muExp = value; }
  float GetOffset() const { return m_offset; }
  void SetOffset(float value) { m_offset = value; }
  Sens::ep_height GetSens() const { return m_sens; }
  void SetSens(Sens::ep_height step) { m_sens = step; }
  unsigned long GetColor() const { return m_color; }
  void SetColor(unsigned long color) { m_color = static_cast<std::uint32_t>(color); }
  unsigned int GetSR() const { return m_sr; }
  // An opaque value for the owner.
  unsigned long long GetUserValue() const { return m_user; }
  void SetUserValue(unsigned long long value) { m_user = value; }

  // Colour of each type name (byte order), shared by the whole process.
  static ChnColorTable s_mapStrType2Color;
  // Defaults, then the user's colour file over them. 0.
  static int LoadChnColors();
  // Every entry into the user's colour file, replacing it whole (written
  // aside, then renamed), but only when a colour differs from the table last
  // loaded or saved. 0, also when nothing needed writing; -1 when the file could
  // not be written (not reported).
  static int SaveChnColors();
  // The full path of the user's colour file.
  static std::string ColorFilePath();

 private:
  void CopyFrom(ChnType const& other);
  void CopyNumbersFrom(ChnType const& other);

  unsigned long long m_user = 0;
  std::uint32_t m_color = 0x0000FF;
  Sens::ep_height m_sens = Sens::uV7;
  unsigned int m_sr = 0;
  int m_type = 0x10000;
  std::string m_label;
  std::string m_mu;
  bool m_polarity = false;
  bool m_rectify = false;
  bool m_show = true;
  int m_muExp = 1;
  float m_offset = 0.0f;
  SensorType const* m_pos = nullptr;  // the sensors are the trace's
  SensorType const* m_neg = nullptr;
  SensorType const* m_ref = nullptr;
  SensorType const* m_gnd = nullptr;
};
