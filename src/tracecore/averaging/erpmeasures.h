#pragma once
// Measures of an average: one quantity (an amplitude, a latency, their
// differences between two time points, an area or a mean between two time
// points) read off an average on one sensor, on the difference of two sensors,
// or on each channel of the montage the average is mounted on. Each time point
// is a peak setting: a nominal time with a search range and the kind of peak
// sought, or a sample fixed by hand.
//
// A measure file is XML: root "DOC" with "MacroVersion" 65536 and one
// "Measure" element; the averaging macro keeps its measures in "Meas"
// elements of the same form. Texts are UTF-8 in memory ("µV", "±").
//
// The evaluation against an average lives in measureeval.cpp.

#include <list>
#include <ostream>
#include <pugixml.hpp>
#include <string>

class AverageTypeBase;
class AvgBuffer;

namespace ErpMeas {
// The quantity.
using Type = int;
constexpr Type Amplitude = 0;      // "Amp", µV, one time point
constexpr Type Latency = 1;        // "Lat", ms, one time point
constexpr Type AmplitudeDiff = 2;  // "AD", µV, two time points
constexpr Type LatencyDiff = 3;    // "TD", ms, two time points
constexpr Type Area = 4;           // "Area", µV·ms, two time points
constexpr Type Mean = 5;           // "Mean", µV, two time points

// Where it is taken: bit 0 two time points, bit 1 the difference of two
// sensors, bit 2 the channels of the average's montage.
using Mode = int;
constexpr Mode TwoTimes = 1;
constexpr Mode TwoSensors = 2;
constexpr Mode Montage = 4;

// The kind of peak sought around the nominal time.
using Peak = int;
constexpr Peak None = 0;  // the sample at the nominal time
constexpr Peak MaxVal = 1;
constexpr Peak MinVal = 2;
constexpr Peak MaxAbs = 3;
constexpr Peak MinAbs = 4;
}  // namespace ErpMeas

// The file version written into every measure and macro element.
namespace tracecore {
constexpr int kMacroVersion = 0x10000;
}

class MeasPeakMode {
 public:
  MeasPeakMode() = default;
  MeasPeakMode(MeasPeakMode const& other) = default;
  // Copies every setting except the manual sample, which the target keeps.
  MeasPeakMode& operator=(MeasPeakMode const& other);
  ~MeasPeakMode() = default;

  ErpMeas::Peak GetPeakMode() const { return m_peakMode; }
  void SetPeakMode(ErpMeas::Peak mode) { m_peakMode = mode; }
  // ms relative to the trigger.
  int GetTime() const { return m_time; }
  void SetTime(int ms) { m_time = ms; }
  // ms on each side of the time.
  int GetRange() const { return m_range; }
  void SetRange(int ms) { m_range = ms; }
  bool IsManual() const { return m_manual; }
  void SetManual(bool manual) { m_manual = manual; }
  double GetPeakValue() const { return m_peakValue; }
  int GetFoundSmpl() const { return m_foundSmpl; }

  // Writes the name of the peak mode into the string (a mode without a name
  // leaves it as it was) and returns its text.
  char const* GetPeakModeName(std::string& name) const;
  // The manual sample when manual is set, else the sample last found.
  int GetMeasureSmpl() const { return m_manual ? m_manualSmpl : m_foundSmpl; }
  int SetManualSmpl(int sample) {
    m_manualSmpl = sample;
    return 0;
  }
  int GetManualSmpl() const { return m_manualSmpl; }

  // The peak search on the buffer's means: the found sample, or -1 when the
  // nominal time lies outside the buffer. Stores the found sample (and the
  // manual sample unless manual is set); GetPeakMeas also the peak value.
  int GetPeakMeas(AverageTypeBase const* average, AvgBuffer const* buffer);
  int GetComputedSmpl2(AverageTypeBase const* average, AvgBuffer const* buffer);
  // GetPeakMeas, giving back the peak value and the latency of the found sample.
  int GetComputedMeas_(AverageTypeBase const* average, AvgBuffer const* buffer, double& value,
                       double& latency);
  // The mean at the sample (absolute for MaxAbs and MinAbs) into value: 0, or
  // -10 for a sample outside the buffer (value 0).
  int GetPeakMeas2(AverageTypeBase const* average, AvgBuffer const* buffer, int sample, double& value);
  // GetPeakMeas2 at the sample GetComputedSmpl2 finds; 0 when it finds none.
  double GetErpMeas2(AverageTypeBase const* average, AvgBuffer const* buffer);
  // The latency of a sample in ms: pre-trigger time + sample * 1000 / rate.
  double SmplToTime(AverageTypeBase const* average, int sample) const;

 private:
  int Search(AverageTypeBase const* average, AvgBuffer const* buffer, bool storeValue);

  ErpMeas::Peak m_peakMode = ErpMeas::MaxVal;
  int m_time = 0;
  int m_range = 50;
  double m_peakValue = 0.0;
  int m_foundSmpl = 0;
  int m_manualSmpl = 0;
  bool m_manual = false;
};

class ErpMeasMacro {
 public:
  // Name and file path both the given text; everything else default.
  explicit ErpMeasMacro(char const* name);
  // A default measure, then Copy (so its manual samples start at 0).
  ErpMeasMacro(ErpMeasMacro const& other);
  ErpMeasMacro& operator=(ErpMeasMacro const& other);
  ~ErpMeasMacro();

  // Name, path, mode, type, sensors, peak settings (with MeasPeakMode's
  // assignment) and the bound average; not the info text.
  void Copy(ErpMeasMacro const& other);
  // A new copy owned by the caller.
  ErpMeasMacro* Clone() const { return new ErpMeasMacro(*this); }

  char const* GetAltName() const { return m_name.c_str(); }
  void SetAltName(char const* name) { m_name = name ? name : ""; }
  char const* GetFileName() const { return m_filePath.c_str(); }

  ErpMeas::Mode GetMeasMode() const { return m_mode; }
  void SetMeasMode(ErpMeas::Mode mode) { m_mode = mode; }
  ErpMeas::Type GetMeasType() const { return m_type; }
  void SetMeasType(ErpMeas::Type type) { m_type = type; }

  void SetSensP(std::list<std::string> const& names) { m_sensP = names; }
  void SetSensN(std::list<std::string> const& names) { m_sensN = names; }
  void GetSensP(std::list<std::string>& names) const { names = m_sensP; }
  void GetSensN(std::list<std::string>& names) const { names = m_sensN; }

  MeasPeakMode& Peak1() { return m_peak1; }
  MeasPeakMode const& Peak1() const { return m_peak1; }
  MeasPeakMode& Peak2() { return m_peak2; }
  MeasPeakMode const& Peak2() const { return m_peak2; }
  void SetPeakMode1(MeasPeakMode& peak) { m_peak1 = peak; }
  void SetPeakMode2(MeasPeakMode& peak) { m_peak2 = peak; }

  // Writes the short type name into the string (a type without a name leaves
  // it as it was) and returns its text.
  char const* GetMeasTypeName(std::string& name) const;

  // Stores the path, and as name the file part of the path.
  void SetFileName(char const* path);
  // SaveAs with the stored path.
  int Save();
  // Writes the measure file: 0; -11 for an existing file that may not be
  // written, -1 when the file could not be written (the old file stays whole).
  // On failure path and name are kept.
  int SaveAs(char const* path);
  // Reads a measure file: 0; -1 for a file that cannot be read, -2 for one
  // that is not well-formed XML, -3 for a document without a "DOC" root. On
  // failure the measure is left as it was.
  int Load(char const* path);
  // Always 0.
  int WriteXML(pugi::xml_node& element) const;
  int ReadXML(pugi::xml_node const& element);

  // --- evaluation against an average (measureeval.cpp) ---

  AverageTypeBase const* GetAverage() const { return m_average; }
  // True when that average was already the bound one.
  bool SetAverage(AverageTypeBase const* average);
  // The number of values: positive x negative sensors (bit 1), the channels of
  // the bound average's montage (bit 2; 1 without an average), else the
  // positive sensors.
  int GetMeasCount() const;
  int GetSensPosIndex(int i) const;
  int GetSensNegIndex(int i) const;

  // The text of value i (number and/or unit, or an error text) in the buffer,
  // cut to size - 1 bytes; null (buffer untouched) without a bound average or
  // for i not below GetMeasCount().
  char* GetMeasString(unsigned long long i, char* buffer, unsigned long long size, bool withValue,
                      bool withUnit);
  char* GetMeasValueAndUnit(unsigned long long i, char* buffer, unsigned long long size) {
    return GetMeasString(i, buffer, size, true, true);
  }
  char* GetMeasValue(unsigned long long i, char* buffer, unsigned long long size) {
    return GetMeasString(i, buffer, size, true, false);
  }
  char* GetMeasUnit(unsigned long long i, char* buffer, unsigned long long size) {
    return GetMeasString(i, buffer, size, false, true);
  }

  // The descriptions of value i (below GetMeasCount()).
  void GetShortDescrStr(std::ostream& os, int i) const;
  void GetLongDescrStr(std::ostream& os, int i, char const* lineEnd, char const* indent) const;
  // The name when it is not empty, else the short description of value i.
  char const* GetInfo(int i);

 private:
  // The labels of value i (channel labels in the montage modes; without an
  // average the short form shows "Mtg", the long form nothing).
  void GetLabels(int i, bool forLong, std::string& pos, std::string& neg) const;

  std::string m_name;
  std::string m_filePath;
  ErpMeas::Mode m_mode = 0;
  ErpMeas::Type m_type = 0;
  std::list<std::string> m_sensP;
  std::list<std::string> m_sensN;
  MeasPeakMode m_peak1;
  MeasPeakMode m_peak2;
  AverageTypeBase const* m_average = nullptr;  // not owned
  std::string m_info;
};

// The long names of a quantity and of a mode; empty for a value above 5.
char const* GetMeasTypeLongName(ErpMeas::Type type);
char const* GetMeasModeLongName(ErpMeas::Mode mode);
// The unit of a quantity; empty for a value above 5.
char const* GetMeasTypeUnit(ErpMeas::Type type);
