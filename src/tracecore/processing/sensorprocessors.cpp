#include "tracecore/processing/sensorprocessors.h"

#include <algorithm>
#include <set>

#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

// The brain-signal and polygraphic types (EEG, MEG, NIRS, EOG, EMG, ECG,
// respiration...): the sensors whose mean and trend the removers take out.
constexpr int kCephalicMask = 0x60000;

bool IsCephalic(SensorType const* sensor) { return sensor && (sensor->GetType() & kCephalicMask) != 0; }

// The samples of a buffer that the last load filled: memory may hold more
// (a format reads whole data records around the samples asked for), and a
// mean or a trend taken over those would shift a page, or a trial, by what
// lies around it. A buffer without a load behind it (no trace, or none
// loaded) is taken whole.
size_t Loaded(TraceInfoType const* trace, std::valarray<float> const& x) {
  if (!trace || trace->m_nLoadedSmpl == 0) return x.size();
  return std::min<size_t>(trace->m_nLoadedSmpl, x.size());
}

// The processors change the samples of the trace's own sensors.
std::valarray<float>* Samples(SensorType const* sensor) {
  return sensor ? const_cast<SensorType*>(sensor)->GetSignalPtr() : nullptr;
}

// Every entry of a sensor that the trace holds, in map order; entries of
// sensors it has replaced since Init stay as they are.
template <class Map>
void ExecuteHeld(TraceInfoType* trace, Map& map, std::set<SensorType const*> const& held) {
  for (auto& [sensor, entry] : map)
    if (held.count(sensor)) entry.Execute(trace, Samples(sensor));
}

}  // namespace

// ---------------------------------------------------------------------------
// Per-sensor settings

int SensorAdjuster::Reset() {
  m_gain = 1.0;
  m_offset = 0.0;
  return 0;
}

int SensorAdjuster::Execute(TraceInfoType*, std::valarray<float>* samples) const {
  if (!samples || samples->size() == 0) return 0;
  const float gain = static_cast<float>(m_gain);
  const float offset = static_cast<float>(m_offset);
  std::valarray<float>& x = *samples;
  for (size_t i = 0; i < x.size(); ++i) x[i] *= gain;
  for (size_t i = 0; i < x.size(); ++i) x[i] += offset;
  return 0;
}

int SensorDeOffset::Reset() {
  m_offset = 0.0;
  m_enable = false;
  return 0;
}

int SensorDeOffset::Execute(TraceInfoType* trace, std::valarray<float>* samples) {
  if (!m_enable) return -10;
  const size_t n = samples ? Loaded(trace, *samples) : 0;
  if (n == 0) return -20;
  std::valarray<float>& x = *samples;
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += x[i];
  RemoveMean(x, sum, n);
  return 0;
}

void SensorDeOffset::RemoveMean(std::valarray<float>& x, float sum, size_t n) {
  const float mean = sum / static_cast<float>(n);
  m_offset = mean;
  for (size_t i = 0; i < n; ++i) x[i] -= mean;
}

int SensorDeTrend::Reset() {
  m_slope = 0.0;
  m_intercept = 0.0;
  m_enable = false;
  return 0;
}

int SensorDeTrend::Execute(TraceInfoType* trace, std::valarray<float>* samples) {
  if (!m_enable) return -10;
  const size_t count = samples ? Loaded(trace, *samples) : 0;
  if (count == 0) return -20;
  std::valarray<float>& y = *samples;
  float sx = 0.0f, sy = 0.0f, sxy = 0.0f, sxx = 0.0f;
  for (size_t j = 0; j < count; ++j) {
    const float x = static_cast<float>(j);
    sx += x;
    sy += y[j];
    sxy += x * y[j];
    sxx += x * x;
  }
  const float n = static_cast<float>(count);
  const float d = sxx * n - sx * sx;
  float slope = 0.0f;
  if (d != 0.0f) slope = (sxy * n - sx * sy) / d;
  m_slope = slope;
  m_intercept = (static_cast<double>(sy) - static_cast<double>(sx) * m_slope) / static_cast<double>(count);
  for (size_t j = 0; j < count; ++j)
    y[j] = static_cast<float>(y[j] - (static_cast<double>(j) * m_slope + m_intercept));
  return 0;
}

// ---------------------------------------------------------------------------
// ProcAdjustSensorsList

ProcAdjustSensorsList::ProcAdjustSensorsList(char const* description, bool enable)
    : ProcBySensors("Adjuster", "Amplitude Modifier", description, 1, 0, enable) {}

ProcAdjustSensorsList::ProcAdjustSensorsList(ProcAdjustSensorsList const& other)
    : ProcBySensors(other.GetName(), other.GetFamilyName(), other.GetDescr(), other.GetVersionMaj(),
                    other.GetVersionMin(), other.GetEnable()),
      m_mapSensors(other.m_mapSensors) {}

ProcAdjustSensorsList& ProcAdjustSensorsList::operator=(ProcAdjustSensorsList const& other) {
  m_mapSensors = other.m_mapSensors;
  return *this;
}

ProcAdjustSensorsList::~ProcAdjustSensorsList() = default;

int ProcAdjustSensorsList::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  const int r = ProcBySensors::Init(platform, trace);
  for (SensorType const* s : m_signals) m_mapSensors[s].Reset();
  return r;
}

int ProcAdjustSensorsList::Reset(TraceInfoType*) {
  Clear();
  return 0;
}

int ProcAdjustSensorsList::Execute(TraceInfoType* trace) {
  ExecuteHeld(trace, m_mapSensors, HeldSignals(trace));
  return 0;
}

int ProcAdjustSensorsList::SetAll(SensorAdjuster const& value) {
  for (auto& [sensor, adjuster] : m_mapSensors) adjuster = value;
  return 0;
}

void ProcAdjustSensorsList::Clear() {
  for (auto& [sensor, adjuster] : m_mapSensors) adjuster.Reset();
}

// ---------------------------------------------------------------------------
// ProcDeOffsetSensorsList

ProcDeOffsetSensorsList::ProcDeOffsetSensorsList(char const* description, bool enable)
    : ProcBySensors("Mean remover", "Cephalic Processor", description, 1, 0, enable) {}

ProcDeOffsetSensorsList::ProcDeOffsetSensorsList(ProcDeOffsetSensorsList const& other)
    : ProcBySensors(other.GetName(), other.GetFamilyName(), other.GetDescr(), other.GetVersionMaj(),
                    other.GetVersionMin(), other.GetEnable()),
      m_mapSensors(other.m_mapSensors) {}

ProcDeOffsetSensorsList& ProcDeOffsetSensorsList::operator=(ProcDeOffsetSensorsList const& other) {
  m_mapSensors = other.m_mapSensors;
  return *this;
}

ProcDeOffsetSensorsList::~ProcDeOffsetSensorsList() = default;

int ProcDeOffsetSensorsList::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  const int r = ProcBySensors::Init(platform, trace);
  for (SensorType const* s : m_signals) {
    SensorDeOffset& entry = m_mapSensors[s];
    entry.Reset();
    entry.SetEnable(IsCephalic(s));
  }
  return r;
}

int ProcDeOffsetSensorsList::Reset(TraceInfoType*) {
  Clear();
  return 0;
}

int ProcDeOffsetSensorsList::Execute(TraceInfoType* trace) {
  // A sum of floats added one after the other waits on each addition. Eight
  // sensors of one length are summed side by side instead, each in its own
  // order: the same means as one sensor at a time, in an eighth of the time.
  constexpr size_t kSide = 8;
  SensorDeOffset* entries[kSide];
  std::valarray<float>* buffers[kSide];
  size_t side = 0;
  auto flush = [&] {
    if (side == kSide) {
      float const* x[kSide];
      for (size_t k = 0; k < kSide; ++k) x[k] = &(*buffers[k])[0];
      float sum[kSide] = {};
      const size_t n = Loaded(trace, *buffers[0]);
      for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < kSide; ++k) sum[k] += x[k][i];
      for (size_t k = 0; k < kSide; ++k) entries[k]->RemoveMean(*buffers[k], sum[k], n);
    } else {
      for (size_t k = 0; k < side; ++k) entries[k]->Execute(trace, buffers[k]);
    }
    side = 0;
  };
  const std::set<SensorType const*> held = HeldSignals(trace);
  for (auto& [sensor, entry] : m_mapSensors) {
    if (!held.count(sensor)) continue;
    std::valarray<float>* x = Samples(sensor);
    if (!entry.GetEnable() || !x || Loaded(trace, *x) == 0) {
      entry.Execute(trace, x);  // refuses, leaving the samples alone
      continue;
    }
    if (side > 0 && x->size() != buffers[0]->size()) flush();
    entries[side] = &entry;
    buffers[side++] = x;
    if (side == kSide) flush();
  }
  flush();
  return 0;
}

void ProcDeOffsetSensorsList::Clear() {
  for (auto& [sensor, entry] : m_mapSensors) entry.Reset();
}

// ---------------------------------------------------------------------------
// ProcDeTrendSensorsList

ProcDeTrendSensorsList::ProcDeTrendSensorsList(char const* description, bool enable)
    : ProcBySensors("Trend Remover", "Cephalic Processor", description, 1, 0, enable) {}

ProcDeTrendSensorsList::ProcDeTrendSensorsList(ProcDeTrendSensorsList const& other)
    : ProcBySensors(other.GetName(), other.GetFamilyName(), other.GetDescr(), other.GetVersionMaj(),
                    other.GetVersionMin(), other.GetEnable()),
      m_mapSensors(other.m_mapSensors) {}

ProcDeTrendSensorsList& ProcDeTrendSensorsList::operator=(ProcDeTrendSensorsList const& other) {
  m_mapSensors = other.m_mapSensors;
  return *this;
}

ProcDeTrendSensorsList::~ProcDeTrendSensorsList() = default;

int ProcDeTrendSensorsList::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  const int r = ProcBySensors::Init(platform, trace);
  for (SensorType const* s : m_signals) {
    SensorDeTrend& entry = m_mapSensors[s];
    entry.Reset();
    entry.SetEnable(IsCephalic(s));
  }
  return r;
}

int ProcDeTrendSensorsList::Reset(TraceInfoType*) {
  Clear();
  return 0;
}

int ProcDeTrendSensorsList::Execute(TraceInfoType* trace) {
  ExecuteHeld(trace, m_mapSensors, HeldSignals(trace));
  return 0;
}

void ProcDeTrendSensorsList::Clear() {
  for (auto& [sensor, entry] : m_mapSensors) entry.Reset();
}
