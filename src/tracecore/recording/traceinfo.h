#pragma once
// The trace information of a recording: the trace cursor, the sensors (owned,
// by index) with one sample buffer each, and the processor chain run over every
// loaded block. The EEG form adds the current montage with one buffer a
// channel, and the average-reference and global-field-power samples.
//
// Sensor indexes: the physical sensors from 0 up in the driver's order; the
// recording's virtual sensors at -1 "RF" (reference placeholder), -2 "TM" (time
// marker), -3 "AR" (average reference), -5 "GFP" (global field power); spatial
// filter components are further virtual sensors.

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <valarray>
#include <vector>

#include "tracecore/processors.h"
#include "tracecore/recording/decimation.h"
#include "tracecore/recording/flags.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/sensors.h"

class ChnType;
class GenericPlatform;
class MontageType;

namespace tracecore {
constexpr int kSensorIndexRF = -1;
constexpr int kSensorIndexTM = -2;
constexpr int kSensorIndexAR = -3;
constexpr int kSensorIndexGFP = -5;
}  // namespace tracecore

class TraceInfoType : public TraceCursorType {
 public:
  // Reset cursor, no sensors, the chain "Unipolar Processors List".
  TraceInfoType();
  // The cursor and the processor chain (which then owns none of its
  // processors); the copy starts without sensors.
  TraceInfoType(TraceInfoType const& other);
  // The cursor and the chain; the target keeps its own sensors.
  TraceInfoType& operator=(TraceInfoType const& other);
  // The cursor part only.
  TraceInfoType& operator=(TraceCursorType const& other);
  // Destroys every sensor it holds, then the chain (its processors are left to
  // ProcessingClose).
  ~TraceInfoType() override;

  // Takes the sensor under the index (the trace owns it from then on); a sensor
  // the index held before is destroyed. A null sensor changes nothing. The
  // number of sensors held.
  unsigned long long AddSensor(int index, SensorType* sensor);
  // The same for a sensor just made, which the trace cannot hold yet: no
  // search for it under another index (a driver adding thousands of sensors
  // stays linear).
  unsigned long long AddNewSensor(int index, SensorType* sensor);
  // Destroys the sensor held under the index, when it is `sensor` (any sensor
  // when `sensor` is null). True when one was destroyed.
  bool RemoveSensor(int index, SensorType const* sensor = nullptr);

  // The first sensor in index order with that name (any case), or null.
  SensorType* GetSensorByName(char const* name);
  SensorType const* GetSensorByName(char const* name) const;
  // -1000 when there is none.
  int TODO_REMOVE_GetSensorIndex(char const* name) const;
  SensorType* TODO_REMOVE_GetSensorByIndex(int index);
  SensorType const* TODO_REMOVE_GetSensorByIndex(int index) const;
  SensorType* GetSensorRef() { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexRF); }
  SensorType const* GetSensorRef() const { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexRF); }
  SensorType* GetSensorTM() { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexTM); }
  SensorType const* GetSensorTM() const { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexTM); }
  SensorType* GetSensorAR() { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexAR); }
  SensorType const* GetSensorAR() const { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexAR); }
  SensorType* GetSensorGFP() { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexGFP); }
  SensorType const* GetSensorGFP() const { return TODO_REMOVE_GetSensorByIndex(tracecore::kSensorIndexGFP); }

  // Append in index order: All every sensor, Virtual or Physical that class,
  // any other value none.
  void GetSensorsList(std::list<SensorType const*>& list, Sensor::Class cls) const;
  // The same, sensors that carry samples only.
  void GetSignalsList(std::list<SensorType const*>& list, Sensor::Class cls) const;
  // Sensors of the type code; a code with bit 0x20000 also takes every
  // brain-signal sensor with 2-D coordinates. Virtual or Physical keep that
  // class, any other value both.
  void GetSensorsListOfType(std::list<SensorType const*>& list, int type, Sensor::Class cls) const;
  void GetSignalsListOfType(std::list<SensorType const*>& list, int type, Sensor::Class cls) const;
  // Whether the sensor is of the type code as the lists above take it.
  static bool IsOfType(SensorType const& sensor, int type);
  // The same four into a vector.
  void GetSensorsList(std::vector<SensorType const*>& list, Sensor::Class cls) const;
  void GetSignalsList(std::vector<SensorType const*>& list, Sensor::Class cls) const;
  void GetSensorsListOfType(std::vector<SensorType const*>& list, int type, Sensor::Class cls) const;
  void GetSignalsListOfType(std::vector<SensorType const*>& list, int type, Sensor::Class cls) const;
  unsigned long long GetNumSensors(Sensor::Class cls) const;
  unsigned long long GetNumSignals(Sensor::Class cls) const;

  // The sensor type table; 0.
  int BuildSensorsTypeMap();

  // Every sensor's buffer becomes n zeros; the memory size n. 0.
  virtual int AllocMemory(unsigned long long n);
  // As AllocMemory, but a physical sensor's buffer that holds n samples
  // already keeps them: for a reader that then writes every sample of every
  // physical sensor, which need not be cleared first.
  int AllocMemoryForOverwrite(unsigned long long n);
  // The buffers keep their samples; memory size and view start 0. 0.
  virtual int FreeMemory();
  // Passed to every sensor that is not virtual; true.
  virtual bool DecimateData(int shift, int start, Signal::Decimation::Mode mode);
  // The chain over this trace, then the time-marker samples; the chain's result.
  virtual int ProcessingExecute();

  int ProcessingInit(GenericPlatform const* platform);
  int ProcessingReset();
  int ProcessingClose();

  // The chain "Unipolar Processors List".
  ProcessorsListType& GetProcessors() { return m_processors; }
  ProcessorsListType const& GetProcessors() const { return m_processors; }

 protected:
  // Writes the -50 pulse of the first 1/64 second of every second into "TM".
  void ComputeTimeMarker();

 private:
  using SensorSlot = std::pair<int, std::unique_ptr<SensorType>>;

  ProcessorsListType m_processors;
  // By index, in index order (a sorted vector: a recording adds its sensors
  // once, in order, and reads them many times).
  std::vector<SensorSlot> m_sensors;
  // The first slot whose index is not below `index`.
  std::vector<SensorSlot>::iterator SlotAt(int index);
  std::vector<SensorSlot>::const_iterator SlotAt(int index) const;
  // AllocMemory; keepPhysical: AllocMemoryForOverwrite.
  int Resize(unsigned long long n, bool keepPhysical);
};

class EEGTraceInfoType : public TraceInfoType {
 public:
  using ChnMemory = std::map<ChnType const*, std::valarray<float>>;

  // Loads the channel colour table; no montage.
  EEGTraceInfoType();
  // The base, the channel memory, the flag and the current montage.
  EEGTraceInfoType(EEGTraceInfoType const& other);
  EEGTraceInfoType& operator=(EEGTraceInfoType const& other);
  // The cursor part only.
  EEGTraceInfoType& operator=(TraceCursorType const& other);
  // Saves the channel colour table and frees the memory.
  ~EEGTraceInfoType() override;

  // The cursor's reset; no current montage.
  void Reset() override;

  // Channel buffers for the montage (kept when it is current already), the
  // montage becomes current, then m_mfMtgSelChange is raised for everyone but
  // the listener.
  void SetMtg(MontageType const* montage, FlagListener* listener);
  MontageType const* GetMtg() const { return m_pMtg; }
  // 0 without a montage.
  unsigned long long GetNumTraces() const;
  // Channel n of the current montage; null without a montage or out of range.
  ChnType const* GetChn(unsigned int n) const;
  ChnType* GetChn(unsigned int n);

  int AllocMemory(unsigned long long n) override;
  int FreeMemory() override;
  // Nothing for the current montage; otherwise every channel of the montage
  // gets n zeros (a null montage or n of 0 leaves no channel buffers). 0.
  virtual int AllocBipolarMemory(unsigned int n, MontageType const* montage);
  virtual int FreeBipolarMemory();

  // The channel's sample at memory position n; 0 for a channel without buffer
  // or a position past it.
  float GetCircData(ChnType* channel, unsigned int n) const;
  // The channel's own buffer, made empty when missing (the recording fills
  // it); a channel that read a sensor's samples stops doing so, and one
  // computed on demand is computed first.
  std::valarray<float>& ChnData(ChnType const* channel);
  // The channel's samples: its own buffer, or the buffer of the sensor it
  // reads (ShareSensorData); a channel computed on demand is computed whole
  // now. Null for a channel without any.
  std::valarray<float> const* GetChnData(ChnType const* channel) const;
  // The channel's samples are the sensor's (a channel whose reference carries
  // no samples): the channel reads the sensor's buffer instead of holding a
  // copy, and its own buffer goes.
  void ShareSensorData(ChnType const* channel, SensorType const* sensor);
  // The sensor whose buffer the channel reads; null when it has its own.
  SensorType const* GetSharedSensor(ChnType const* channel) const;
  // The channel (active minus reference) is computed when it is read, for the
  // samples read, instead of being held whole: for long blocks. Its own
  // buffer goes. Rectify: the first `rectified` samples read as absolute values.
  void ComputeChnOnDemand(ChnType const* channel, unsigned int rectified = 0);
  bool IsChnOnDemand(ChnType const* channel) const { return m_chnOnDemand.count(channel) != 0; }
  // Samples first .. first + count - 1 of the channel into out (those past
  // its samples are left alone): what GetChnData would hold there, without
  // holding the whole channel. The number written.
  size_t ReadChn(ChnType const* channel, size_t first, size_t count, float* out) const;

  // The base's processing, then the average reference ("AR") and the global
  // field power ("GFP") of the current montage's averaged sensors (all
  // physical EEG sensors without montage): their mean and root mean square.
  int ProcessingExecute() override;
  // Whether ProcessingExecute computes "AR" and "GFP" (by default it does):
  // a reader that uses neither saves the work.
  void SetAverageComputed(bool computed) { m_averageComputed = computed; }
  bool IsAverageComputed() const { return m_averageComputed; }

  ManagedFlag m_mfMtgSelChange;

 private:
  void ComputeAverageReference();

  // Filled on demand by the const readers too.
  mutable ChnMemory m_chnMemory;
  // Channels that read a sensor's buffer (they have no entry in m_chnMemory).
  std::map<ChnType const*, SensorType const*> m_chnShared;
  // Channels computed when read, with the count of leading samples that read
  // as absolute values (rectified channels); no entry in m_chnMemory either.
  mutable std::map<ChnType const*, unsigned int> m_chnOnDemand;
  MontageType const* m_pMtg = nullptr;  // a montage of the recording's list
  bool m_averageComputed = true;
};
