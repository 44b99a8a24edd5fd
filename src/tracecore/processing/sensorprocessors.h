#pragma once
// Processors that change each sensor's samples on its own with a small
// per-sensor setting: the amplitude adjuster (gain, then offset), the mean
// remover and the trend remover. The settings also work alone on one buffer.
//
// Each processor keeps a public map from sensor to its setting, which the
// editors change entry by entry. The per-sensor switch of ProcBySensors is not
// consulted: the adjuster always applies its entries, the removers follow the
// enable flag of their own entries.
//
// Sample arithmetic is in single precision unless said otherwise; doubles are
// converted to single precision before they touch a sample.

#include <map>
#include <valarray>

#include "tracecore/processors.h"

class SensorType;
class TraceInfoType;

class SensorAdjuster {
 public:
  SensorAdjuster() = default;
  SensorAdjuster(double gain, double offset) : m_gain(gain), m_offset(offset) {}

  double GetGain() const { return m_gain; }
  double GetOffset() const { return m_offset; }
  void SetGain(double gain) { m_gain = gain; }
  void SetOffset(double offset) { m_offset = offset; }
  // Gain 1, offset 0. 0.
  int Reset();
  // Every sample times the gain, then plus the offset. The trace is not used. 0.
  int Execute(TraceInfoType* trace, std::valarray<float>* samples) const;

 private:
  double m_gain = 1.0;
  double m_offset = 0.0;
};

class SensorDeOffset {
 public:
  double GetOffset() const { return m_offset; }
  void SetOffset(double offset) { m_offset = offset; }
  int SetEnable(bool enable) {
    m_enable = enable;
    return 0;
  }
  bool GetEnable() const { return m_enable; }
  // Offset 0, off. 0.
  int Reset();
  // Removes the mean of the samples the trace's last load filled (the whole
  // buffer without a trace or a load) and keeps it as the offset: 0; -10
  // when off, -20 for an empty buffer (the buffer is left alone).
  int Execute(TraceInfoType* trace, std::valarray<float>* samples);
  // Execute on the first n samples (n > 0), their sum (added in their
  // order) given.
  void RemoveMean(std::valarray<float>& samples, float sum, size_t n);

 private:
  double m_offset = 0.0;  // the mean removed last
  bool m_enable = false;
};

class SensorDeTrend {
 public:
  double GetSlope() const { return m_slope; }
  void SetSlope(double slope) { m_slope = slope; }
  double GetIntercept() const { return m_intercept; }
  void SetIntercept(double intercept) { m_intercept = intercept; }
  int SetEnable(bool enable) {
    m_enable = enable;
    return 0;
  }
  bool GetEnable() const { return m_enable; }
  // Slope 0, intercept 0, off. 0.
  int Reset();
  // Removes the least-squares line over the sample index from the samples
  // the trace's last load filled (the whole buffer without a trace or a
  // load) and keeps its slope and intercept: 0; -10 when off, -20 for an
  // empty buffer.
  int Execute(TraceInfoType* trace, std::valarray<float>* samples);

 private:
  double m_slope = 0.0;
  double m_intercept = 0.0;
  bool m_enable = false;
};

// "Adjuster", family "Amplitude Modifier".
class ProcAdjustSensorsList : public ProcBySensors {
 public:
  using Map = std::map<SensorType const*, SensorAdjuster>;

  ProcAdjustSensorsList(char const* description, bool enable);
  // Name, family, description, version and enable state, and the map; the
  // editor, flags, signal list and per-sensor switches start afresh.
  ProcAdjustSensorsList(ProcAdjustSensorsList const& other);
  // The map only.
  ProcAdjustSensorsList& operator=(ProcAdjustSensorsList const& other);
  ~ProcAdjustSensorsList() override;

  // The base's refill of the signal list, then gain 1 and offset 0 for every
  // signal (entries of sensors gone from the trace stay as they are).
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  // Every entry back to gain 1, offset 0; the signal list is not refreshed. 0.
  int Reset(TraceInfoType* trace) override;
  // Every entry of a sensor the trace holds on its samples, in map order (entries
  // of sensors the trace has replaced since Init are skipped). 0.
  int Execute(TraceInfoType* trace) override;
  // The same gain and offset for every entry. 0.
  virtual int SetAll(SensorAdjuster const& value);

  void Copy(ProcAdjustSensorsList const& other) { m_mapSensors = other.m_mapSensors; }
  // Every entry back to the neutral value; the entries stay.
  void Clear();

  Map m_mapSensors;
};

// "Mean remover", family "Cephalic Processor".
class ProcDeOffsetSensorsList : public ProcBySensors {
 public:
  using Map = std::map<SensorType const*, SensorDeOffset>;

  ProcDeOffsetSensorsList(char const* description, bool enable);
  ProcDeOffsetSensorsList(ProcDeOffsetSensorsList const& other);
  ProcDeOffsetSensorsList& operator=(ProcDeOffsetSensorsList const& other);
  ~ProcDeOffsetSensorsList() override;

  // The base's refill, then every signal's entry zeroed and switched on for the
  // brain-signal and polygraphic types (type bits 0x60000), off for the others.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  // Every entry zeroed and off: the processor does nothing until the next Init. 0.
  int Reset(TraceInfoType* trace) override;
  // The enabled entries with samples; the entries' own codes are ignored. 0.
  int Execute(TraceInfoType* trace) override;

  void Copy(ProcDeOffsetSensorsList const& other) { m_mapSensors = other.m_mapSensors; }
  void Clear();

  Map m_mapSensors;
};

// "Trend Remover", family "Cephalic Processor".
class ProcDeTrendSensorsList : public ProcBySensors {
 public:
  using Map = std::map<SensorType const*, SensorDeTrend>;

  ProcDeTrendSensorsList(char const* description, bool enable);
  ProcDeTrendSensorsList(ProcDeTrendSensorsList const& other);
  ProcDeTrendSensorsList& operator=(ProcDeTrendSensorsList const& other);
  ~ProcDeTrendSensorsList() override;

  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  int Reset(TraceInfoType* trace) override;
  int Execute(TraceInfoType* trace) override;

  void Copy(ProcDeTrendSensorsList const& other) { m_mapSensors = other.m_mapSensors; }
  void Clear();

  Map m_mapSensors;
};
