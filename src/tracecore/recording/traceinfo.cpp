/*
 * Holds a recording's sensors in a vector sorted by index, sizes their sample buffers, and runs
 * the processor chain over each loaded block. The time marker is written after the chain, and the
 * EEG class then adds the mean and root mean square of the averaged sensors. The EEG class also
 * serves montage channels from one of three places: an own buffer, a sensor's buffer, or a
 * difference computed when read. Three maps keyed by channel pointer record which one applies, and
 * a channel moved to a new place must leave the others. Const readers may change these maps too.
 */
#include "tracecore/recording/traceinfo.h"

#include <algorithm>
#include <cmath>

#include "platform/os/muldiv.h"
#include "tracecore/processing/workers.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/nocase.h"
#include "vectorkernels/sumsquares.h"

namespace {

// Sample buffers at least this long in all are made by a few threads.
constexpr size_t kThreadedAllocation = size_t{1} << 22;

// Any class value outside the three named ones matches no sensor, whereas OfClassOrBoth lets such
// a value match all of them.
bool OfClass(SensorType const& s, Sensor::Class cls) {
  switch (cls) {
    case Sensor::All:
      return true;
    case Sensor::Virtual:
      return s.IsVirtual();
    case Sensor::Physical:
      return !s.IsVirtual();
    default:
      return false;
  }
}

// The type queries keep one class, or both for any other value.
bool OfClassOrBoth(SensorType const& s, Sensor::Class cls) {
  if (cls == Sensor::Virtual) return s.IsVirtual();
  if (cls == Sensor::Physical) return !s.IsVirtual();
  return true;
}

// An exact type match is enough by itself, coordinates or not. Otherwise the requested code and
// the sensor's code must both carry the Mappable bit, and the sensor must have 2-D coordinates.
bool OfType(SensorType const& s, int type) {
  if (s.GetType() == type) return true;
  return (type & tracecore::TypeCode::Mappable) && (s.GetType() & tracecore::TypeCode::Mappable) &&
         s.HasCoords2D();
}

}  // namespace

// ---------------------------------------------------------------------------
// TraceInfoType

TraceInfoType::TraceInfoType() : m_processors("Unipolar Processors List") {}

// m_sensors is left out on purpose of the initializer list: its slots are unique_ptrs, so two
// traces cannot hold the same sensors, and the copy begins with an empty vector.
TraceInfoType::TraceInfoType(TraceInfoType const& other)
    : TraceCursorType(other), m_processors(other.m_processors) {}

TraceInfoType& TraceInfoType::operator=(TraceInfoType const& other) {
  if (this == &other) return *this;
  TraceCursorType::Copy(other);
  m_processors = other.m_processors;
  return *this;
}

TraceInfoType& TraceInfoType::operator=(TraceCursorType const& other) {
  TraceCursorType::Copy(other);
  return *this;
}

TraceInfoType::~TraceInfoType() = default;

// The binary search relies on m_sensors being sorted by index. The result may be end() or a slot
// with a higher index, so a caller must check both before it treats the slot as a match.
std::vector<TraceInfoType::SensorSlot>::iterator TraceInfoType::SlotAt(int index) {
  return std::lower_bound(m_sensors.begin(), m_sensors.end(), index,
                          [](SensorSlot const& slot, int i) { return slot.first < i; });
}

std::vector<TraceInfoType::SensorSlot>::const_iterator TraceInfoType::SlotAt(int index) const {
  return std::lower_bound(m_sensors.begin(), m_sensors.end(), index,
                          [](SensorSlot const& slot, int i) { return slot.first < i; });
}

unsigned long long TraceInfoType::AddSensor(int index, SensorType* sensor) {
  if (!sensor) return m_sensors.size();
  // A sensor held under another index moves: the trace must never hold (and
  // so destroy) one sensor twice.
  for (auto it = m_sensors.begin(); it != m_sensors.end(); ++it) {
    // A sensor already held under this same index is left in place here; AddNewSensor then finds
    // the same pointer in the slot and changes nothing.
    if (it->second.get() == sensor && it->first != index) {
      // Ownership is given up before the slot is erased. Without the release, erase would destroy
      // the very sensor that is about to be stored under its new index.
      it->second.release();
      m_sensors.erase(it);
      break;
    }
  }
  return AddNewSensor(index, sensor);
}

unsigned long long TraceInfoType::AddNewSensor(int index, SensorType* sensor) {
  if (!sensor) return m_sensors.size();
  // Sensors mostly come in the order of their indices: placed at the end.
  if (m_sensors.empty() || m_sensors.back().first < index) {
    // An index above the last one goes to the end without a search, which keeps the vector sorted.
    m_sensors.emplace_back(index, sensor);
    return m_sensors.size();
  }
  auto it = SlotAt(index);
  if (it != m_sensors.end() && it->first == index) {
    // Resetting a unique_ptr to the pointer it already holds would delete the sensor and keep a
    // dangling pointer, hence the comparison first.
    if (it->second.get() != sensor) it->second.reset(sensor);
  } else {
    // Inserting before the first higher index keeps the order. With 0, 1 and 2 held, a new sensor
    // at -2 lands at the front and the others shift up by one.
    m_sensors.emplace(it, index, sensor);
  }
  return m_sensors.size();
}

bool TraceInfoType::RemoveSensor(int index, SensorType const* sensor) {
  auto it = SlotAt(index);
  // The index must match exactly, since SlotAt may return a neighbour. A non-null sensor that
  // differs from the one held leaves the trace unchanged.
  if (it == m_sensors.end() || it->first != index || (sensor && it->second.get() != sensor)) return false;
  m_sensors.erase(it);
  return true;
}

SensorType* TraceInfoType::GetSensorByName(char const* name) {
  // The search lives in the const overload alone. Casting const away is valid because this object
  // is itself not const.
  return const_cast<SensorType*>(static_cast<TraceInfoType const*>(this)->GetSensorByName(name));
}

SensorType const* TraceInfoType::GetSensorByName(char const* name) const {
  if (!name) return nullptr;
  for (auto const& [index, s] : m_sensors)
    if (tracecore::EqualsNoCase(s->GetName(), name)) return s.get();
  return nullptr;
}

int TraceInfoType::TODO_REMOVE_GetSensorIndex(char const* name) const {
  // -1 could not stand for "not found", because the virtual sensors use small negative indexes and
  // -1 is the reference placeholder.
  if (!name) return -1000;
  for (auto const& [index, s] : m_sensors)
    if (tracecore::EqualsNoCase(s->GetName(), name)) return index;
  return -1000;
}

SensorType* TraceInfoType::TODO_REMOVE_GetSensorByIndex(int index) {
  auto it = SlotAt(index);
  return it == m_sensors.end() || it->first != index ? nullptr : it->second.get();
}

SensorType const* TraceInfoType::TODO_REMOVE_GetSensorByIndex(int index) const {
  auto it = SlotAt(index);
  return it == m_sensors.end() || it->first != index ? nullptr : it->second.get();
}

// The pointers added still belong to the trace and dangle once their sensor is removed or
// replaced. Entries already in the list stay.
void TraceInfoType::GetSensorsList(std::list<SensorType const*>& list, Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (OfClass(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSignalsList(std::list<SensorType const*>& list, Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (s->IsSignal() && OfClass(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSensorsListOfType(std::list<SensorType const*>& list, int type,
                                         Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (OfType(*s, type) && OfClassOrBoth(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSignalsListOfType(std::list<SensorType const*>& list, int type,
                                         Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (s->IsSignal() && OfType(*s, type) && OfClassOrBoth(*s, cls)) list.push_back(s.get());
}

bool TraceInfoType::IsOfType(SensorType const& sensor, int type) { return OfType(sensor, type); }

void TraceInfoType::GetSensorsList(std::vector<SensorType const*>& list, Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (OfClass(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSignalsList(std::vector<SensorType const*>& list, Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (s->IsSignal() && OfClass(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSensorsListOfType(std::vector<SensorType const*>& list, int type,
                                         Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (OfType(*s, type) && OfClassOrBoth(*s, cls)) list.push_back(s.get());
}

void TraceInfoType::GetSignalsListOfType(std::vector<SensorType const*>& list, int type,
                                         Sensor::Class cls) const {
  for (auto const& [index, s] : m_sensors)
    if (s->IsSignal() && OfType(*s, type) && OfClassOrBoth(*s, cls)) list.push_back(s.get());
}

unsigned long long TraceInfoType::GetNumSensors(Sensor::Class cls) const {
  unsigned long long n = 0;
  for (auto const& [index, s] : m_sensors)
    if (OfClass(*s, cls)) ++n;
  return n;
}

unsigned long long TraceInfoType::GetNumSignals(Sensor::Class cls) const {
  unsigned long long n = 0;
  for (auto const& [index, s] : m_sensors)
    if (s->IsSignal() && OfClass(*s, cls)) ++n;
  return n;
}

int TraceInfoType::BuildSensorsTypeMap() {
  SensorType::BuildTypeStrings();
  return 0;
}

int TraceInfoType::AllocMemory(unsigned long long n) { return Resize(n, false); }

int TraceInfoType::AllocMemoryForOverwrite(unsigned long long n) { return Resize(n, true); }

int TraceInfoType::Resize(unsigned long long n, bool keepPhysical) {
  // Long buffers are made (and zeroed) by a few threads at once.
  std::vector<SensorType*> sensors;
  // The raw pointers are borrowed for the call only. Each work item resizes one sensor, so no two
  // threads touch the same buffer.
  sensors.reserve(m_sensors.size());
  for (auto& entry : m_sensors) sensors.push_back(entry.second.get());
  tracecore::ForEachShared(sensors.size(), static_cast<size_t>(n), kThreadedAllocation, [&](size_t k) {
    SensorType* s = sensors[k];
    // Old samples survive only if the length is already exactly n. Virtual sensors are resized in
    // either mode, since a reader that fills the physical ones does not write them.
    if (keepPhysical && !s->IsVirtual() && s->Signal().size() == n) return;
    s->ReSize(n);
  });
  m_nMemSizeSmpl = static_cast<unsigned int>(n);
  return 0;
}

int TraceInfoType::FreeMemory() {
  for (auto& [index, s] : m_sensors) s->Clear();
  // With a memory size of 0, ComputeTimeMarker returns early until memory is allocated again.
  m_nMemSizeSmpl = 0;
  m_nViewStartSmpl = 0;
  return 0;
}

bool TraceInfoType::DecimateData(int shift, int start, Signal::Decimation::Mode mode) {
  for (auto& [index, s] : m_sensors)
    if (!s->IsVirtual()) s->DecimateData(shift, start, mode);
  return true;
}

int TraceInfoType::ProcessingInit(GenericPlatform const* platform) {
  return m_processors.Init(platform, this);
}
int TraceInfoType::ProcessingReset() { return m_processors.Reset(this); }
int TraceInfoType::ProcessingClose() { return m_processors.Close(); }

int TraceInfoType::ProcessingExecute() {
  // The chain's result is kept aside so that the marker can be written after the processors have
  // run and the caller still gets their result.
  const int r = m_processors.Execute(this);
  ComputeTimeMarker();
  return r;
}

void TraceInfoType::ComputeTimeMarker() {
  SensorType* tm = GetSensorTM();
  // Both the size and the rate are divisors below, so a zero in either has to stop here.
  if (!tm || m_nMemSizeSmpl == 0 || m_nMemDataSR == 0) return;
  std::valarray<float>& marker = tm->Signal();
  // A pulse during the first 1/64 second of every second of stored samples.
  const long long k = MulDiv(2, static_cast<int>(m_nMemDataSR), 128);
  const long long rate = m_nMemDataSR;
  const long long first = GetDataLag();
  const long long size = m_nMemSizeSmpl;
  // The memory position and the phase within the second step along with the
  // sample (no division a sample); the phase starts again where the memory
  // wraps.
  auto phaseAt = [&](long long q) {
    // The remainder takes the sign of the dividend in C++, so a negative sum is moved up by one
    // second: -10 at a rate of 256 becomes 246.
    const long long phase = (q + m_nViewStartSmpl) % rate;
    return phase < 0 ? phase + rate : phase;
  };
  long long q = first % size;
  long long phase = phaseAt(q);
  const auto length = static_cast<long long>(marker.size());
  // Just the samples of the current load are written, starting at the data lag; the rest of the
  // marker buffer keeps its values.
  for (long long p = first; p < first + m_nLoadedSmpl; ++p) {
    // The marker's own buffer may be shorter than the memory size, so positions past its end are
    // stepped over, not written.
    if (q < length) marker[static_cast<size_t>(q)] = phase < k ? -50.0f : 0.0f;
    if (++q == size) {
      q = 0;
      // The memory need not hold whole seconds, so counting on would be wrong at the wrap. With
      // 1000 positions, a rate of 256 and view start 0, position 999 has phase 231 and position 0
      // has phase 0, not 232.
      phase = phaseAt(0);
    } else if (++phase == rate) {
      phase = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// EEGTraceInfoType

EEGTraceInfoType::EEGTraceInfoType() : m_mfMtgSelChange("m_mfMtgSelChange") {
  ChnType::LoadChnColors();
  EEGTraceInfoType::Reset();
}

// The copy holds no sensors of its own, so its shared channels go on reading the sensor objects
// the source pointed to. Those sensors must outlive the copy's use of them.
EEGTraceInfoType::EEGTraceInfoType(EEGTraceInfoType const& other)
    : TraceInfoType(other),
      m_mfMtgSelChange(other.m_mfMtgSelChange),
      m_chnMemory(other.m_chnMemory),
      m_chnShared(other.m_chnShared),
      m_chnOnDemand(other.m_chnOnDemand),
      m_pMtg(other.m_pMtg) {}

EEGTraceInfoType& EEGTraceInfoType::operator=(EEGTraceInfoType const& other) {
  if (this == &other) return *this;
  TraceInfoType::operator=(other);
  m_mfMtgSelChange = other.m_mfMtgSelChange;
  m_chnMemory = other.m_chnMemory;
  m_chnShared = other.m_chnShared;
  m_chnOnDemand = other.m_chnOnDemand;
  m_pMtg = other.m_pMtg;
  return *this;
}

EEGTraceInfoType& EEGTraceInfoType::operator=(TraceCursorType const& other) {
  TraceCursorType::Copy(other);
  return *this;
}

EEGTraceInfoType::~EEGTraceInfoType() {
  ChnType::SaveChnColors();
  // The sensors are still alive here, because the base class destroys them after this body ends;
  // the base part of FreeMemory can therefore walk them.
  EEGTraceInfoType::FreeMemory();
}

void EEGTraceInfoType::Reset() {
  TraceCursorType::Reset();
  // Only the pointer is dropped: sensors, sample buffers and channel maps stay as they are.
  m_pMtg = nullptr;
}

void EEGTraceInfoType::SetMtg(MontageType const* montage, FlagListener* listener) {
  // This must come before m_pMtg changes, because AllocBipolarMemory does nothing for the montage
  // that is already current. The flag is set last, so a listener that reacts finds the new montage
  // and its buffers in place.
  AllocBipolarMemory(m_nMemSizeSmpl, montage);
  m_pMtg = montage;
  m_mfMtgSelChange.Set(listener);
}

unsigned long long EEGTraceInfoType::GetNumTraces() const { return m_pMtg ? m_pMtg->GetNumTraces() : 0; }

ChnType const* EEGTraceInfoType::GetChn(unsigned int n) const { return m_pMtg ? m_pMtg->GetChn(n) : nullptr; }

ChnType* EEGTraceInfoType::GetChn(unsigned int n) {
  // The montage belongs to the recording's list, which lets its channels be changed.
  return const_cast<ChnType*>(static_cast<EEGTraceInfoType const*>(this)->GetChn(n));
}

int EEGTraceInfoType::AllocMemory(unsigned long long n) {
  TraceInfoType::AllocMemory(n);
  AllocBipolarMemory(static_cast<unsigned int>(n), m_pMtg);
  return 0;
}

int EEGTraceInfoType::FreeMemory() {
  TraceInfoType::FreeMemory();
  FreeBipolarMemory();
  return 0;
}

int EEGTraceInfoType::AllocBipolarMemory(unsigned int n, MontageType const* montage) {
  // Montages are compared by address. For the current one, shared and on-demand channels keep
  // their state along with the buffers.
  if (montage == m_pMtg) return 0;
  // The keys are channel pointers of the previous montage, so all three maps are emptied together.
  m_chnMemory.clear();
  m_chnShared.clear();
  m_chnOnDemand.clear();
  // No samples yet (a recording just opened): a channel without a buffer
  // reads as one without samples until a load gives it its own.
  if (!montage || n == 0) return 0;
  // The channels lie in order in memory: each goes at the end.
  for (auto it = montage->BeginChn(); it != montage->EndChn(); ++it)
    m_chnMemory.emplace_hint(m_chnMemory.end(), &*it, std::valarray<float>(0.0f, n));
  return 0;
}

int EEGTraceInfoType::FreeBipolarMemory() {
  m_chnMemory.clear();
  m_chnShared.clear();
  m_chnOnDemand.clear();
  return 0;
}

float EEGTraceInfoType::GetCircData(ChnType* channel, unsigned int n) const {
  float v = 0.0f;
  // Reading through ReadChn computes just this one sample of an on-demand channel and leaves the
  // channel on demand.
  return ReadChn(channel, GetCircSmpl(n), 1, &v) ? v : 0.0f;
}

std::valarray<float>& EEGTraceInfoType::ChnData(ChnType const* channel) {
  // For a shared channel this call copies nothing: once sharing ends below, the channel starts
  // with an empty buffer, not with the sensor's samples.
  GetChnData(channel);  // computes a channel computed on demand
  m_chnShared.erase(channel);
  return m_chnMemory[channel];
}

// Despite being const, this moves an on-demand channel into m_chnMemory, so threads reading the
// same trace need a lock around it. The returned pointer holds until the channel's entry is erased
// or its buffer is resized.
std::valarray<float> const* EEGTraceInfoType::GetChnData(ChnType const* channel) const {
  auto shared = m_chnShared.find(channel);
  if (shared != m_chnShared.end()) return &shared->second->Signal();
  if (m_chnOnDemand.count(channel)) {
    SensorType const* active = channel->GetSensorPos();
    std::valarray<float>& memory = m_chnMemory[channel];
    memory.resize(active ? active->Signal().size() : 0);
    // An empty buffer has no element 0 to take the address of, so it is skipped.
    if (memory.size()) ReadChn(channel, 0, memory.size(), &memory[0]);
    // The entry has to remain until ReadChn is done, because ReadChn computes the difference only
    // for channels found in this map. Erased earlier, it would read back the zeros of the new
    // buffer.
    m_chnOnDemand.erase(channel);
    return &memory;
  }
  auto it = m_chnMemory.find(channel);
  return it == m_chnMemory.end() ? nullptr : &it->second;
}

void EEGTraceInfoType::ShareSensorData(ChnType const* channel, SensorType const* sensor) {
  if (!channel || !sensor) return;
  // The channel leaves the other two maps so that it has one source. The sensor is borrowed, not
  // owned, and must live as long as the channel reads it.
  m_chnMemory.erase(channel);
  m_chnOnDemand.erase(channel);
  m_chnShared[channel] = sensor;
}

void EEGTraceInfoType::ComputeChnOnDemand(ChnType const* channel, unsigned int rectified) {
  if (!channel) return;
  m_chnMemory.erase(channel);
  m_chnShared.erase(channel);
  // A repeated call replaces the earlier rectified count.
  m_chnOnDemand[channel] = rectified;
}

size_t EEGTraceInfoType::ReadChn(ChnType const* channel, size_t first, size_t count, float* out) const {
  if (!channel || !out) return 0;
  auto demand = m_chnOnDemand.find(channel);
  if (demand == m_chnOnDemand.end()) {
    std::valarray<float> const* data = GetChnData(channel);
    // This test also keeps the unsigned subtraction below from wrapping. With 1000 samples, first
    // 990 and count 50, 10 samples are copied and 10 is returned.
    if (!data || first >= data->size()) return 0;
    const size_t n = std::min(count, data->size() - first);
    std::copy(&(*data)[first], &(*data)[first] + n, out);
    return n;
  }
  // As the recording computes a channel it holds: active minus reference
  // sample by sample (the active sample alone past the reference's end),
  // then the absolute value of the rectified samples.
  SensorType const* active = channel->GetSensorPos();
  SensorType const* reference = channel->GetSensorNeg();
  const size_t size = active ? active->Signal().size() : 0;
  if (first >= size) return 0;
  const size_t n = std::min(count, size - first);
  std::valarray<float> const& x = active->Signal();
  // m is where the reference ends: below it the difference is taken, from it on the active sample
  // stands alone. Without a reference m is 0.
  const size_t m = reference ? std::min(size, reference->Signal().size()) : 0;
  for (size_t i = first; i < first + n; ++i) out[i - first] = i < m ? x[i] - reference->Signal()[i] : x[i];
  // The rectified count is a position in the channel, not in out. With 100 rectified samples,
  // first 90 and count 20, the first ten values become absolute and the last ten keep their sign.
  for (size_t i = first; i < std::min<size_t>(first + n, demand->second); ++i)
    out[i - first] = std::fabs(out[i - first]);
  return n;
}

SensorType const* EEGTraceInfoType::GetSharedSensor(ChnType const* channel) const {
  auto it = m_chnShared.find(channel);
  return it == m_chnShared.end() ? nullptr : it->second;
}

int EEGTraceInfoType::ProcessingExecute() {
  // The chain goes first, so that the average is taken over the samples as the processors leave
  // them.
  TraceInfoType::ProcessingExecute();
  if (m_averageComputed) ComputeAverageReference();
  return 0;
}

void EEGTraceInfoType::ComputeAverageReference() {
  SensorType* ar = GetSensorAR();
  // Without "AR" the field power is not computed either, while a missing "GFP" only drops the
  // squares' output.
  if (!ar) return;
  SensorType* gfp = GetSensorGFP();

  std::list<SensorType const*> eeg;
  if (!m_pMtg) GetSensorsListOfType(eeg, tracecore::TypeCode::EEG, Sensor::Physical);
  std::vector<std::valarray<float> const*> averaged;
  auto add = [&](SensorType const* s) {
    // Null and virtual sensors are passed over, so computed signals such as the average itself do
    // not feed the average.
    if (s && !s->IsVirtual()) averaged.push_back(&s->Signal());
  };
  if (m_pMtg) {
    for (SensorType const* s : m_pMtg->GetAvgSensors()) add(s);
  } else {
    for (SensorType const* s : eeg) add(s);
  }

  std::valarray<float>& arData = ar->Signal();
  const size_t nAr = arData.size();
  const size_t nGfp = gfp ? gfp->Signal().size() : 0;
  // The mean and the root mean square of the averaged sensors; with none,
  // zeros. Summed a stretch at a time, so that the sums stay in the nearest
  // cache however long the block.
  // Long blocks are shared among a few threads, a run of stretches each.
  constexpr size_t kStretch = 1024;
  constexpr size_t kStretchesPerItem = 64;
  // The divisor is the number of averaged sensors at every sample, so a sensor with a short buffer
  // counts as zero past its end. With no sensors, 1 avoids dividing by zero.
  const double count = averaged.empty() ? 1.0 : static_cast<double>(averaged.size());
  const size_t total = std::max(nAr, nGfp);
  // Rounds up, at 1024 * 64 = 65536 samples an item: 100000 samples make two items, the second one
  // shorter.
  const size_t items = (total + kStretch * kStretchesPerItem - 1) / (kStretch * kStretchesPerItem);
  // Each item has its own sums and writes its own range of the output buffers, so items can run at
  // the same time without a lock.
  auto item = [&](size_t piece) {
    double sum[kStretch];
    double sumSq[kStretch];
    const size_t last = std::min(total, (piece + 1) * kStretch * kStretchesPerItem);
    for (size_t from = piece * kStretch * kStretchesPerItem; from < last; from += kStretch) {
      // The end may lie below from when one output is shorter than the other: with 1000 "AR"
      // samples and from at 1024, toAr is 1000 and the "AR" loops do not run.
      const size_t toAr = std::min(nAr, from + kStretch);
      const size_t toGfp = std::min(nGfp, from + kStretch);
      std::fill(sum, sum + kStretch, 0.0);
      std::fill(sumSq, sumSq + kStretch, 0.0);
      size_t next = 0;
      // Four sensors a pass where all cover the stretch: each sum is read and
      // stored once for four values, added in the same order as one by one.
      for (; next + 4 <= averaged.size(); next += 4) {
        float const* f[4];
        // The kernel adds values and squares over one common range, so both outputs must end at
        // the same place, unless there is no "GFP".
        bool whole = toAr == toGfp || !gfp;
        for (int k = 0; k < 4 && whole; ++k) {
          std::valarray<float> const* x = averaged[next + k];
          whole = x->size() >= std::max(toAr, toGfp);
          f[k] = whole ? &(*x)[0] : nullptr;
        }
        // Nothing of this group has been added yet, so the loop below takes over from its first
        // sensor. Ten full-length sensors give two passes of four, and two are added singly.
        if (!whole) break;
        const size_t n = std::max(toAr, toGfp);
        if (n > from) vectorkernels::AccumulateSumAndSquares(f, nullptr, 4, from, n - from, sum, sumSq);
      }
      for (size_t i = next; i < averaged.size(); ++i) {
        std::valarray<float> const* x = averaged[i];
        const size_t n = std::min(toAr, x->size());
        const size_t m = std::min(toGfp, x->size());
        // An empty sensor gets a null pointer that is not read, as n and m are then both 0.
        float const* f = x->size() ? &(*x)[0] : nullptr;
        if (n == m) {
          for (size_t j = from; j < n; ++j) {
            const double v = f[j];
            sum[j - from] += v;
            sumSq[j - from] += v * v;
          }
          continue;
        }
        // With different ends the two sums need separate loops. Without "GFP" m is 0, and the
        // squares are skipped.
        for (size_t j = from; j < n; ++j) sum[j - from] += f[j];
        for (size_t j = from; j < m; ++j) sumSq[j - from] += static_cast<double>(f[j]) * f[j];
      }
      for (size_t j = from; j < toAr; ++j) arData[j] = static_cast<float>(sum[j - from] / count);
      if (gfp) {
        std::valarray<float>& gfpData = gfp->Signal();
        // No mean is subtracted before squaring: values 3 and -1 give an average of 1 and a field
        // power of sqrt(10 / 2), about 2.24.
        for (size_t j = from; j < toGfp; ++j)
          gfpData[j] = static_cast<float>(std::sqrt(sumSq[j - from] / count));
      }
    }
  };
  // The work of an item is given as samples times sensors, with at least one sensor so that
  // writing plain zeros still counts as work.
  tracecore::ForEachShared(items, kStretch * kStretchesPerItem * std::max<size_t>(1, averaged.size()),
                           kThreadedAllocation, item);
}
