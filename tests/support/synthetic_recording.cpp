/*
 * Feeds the recording classes from a spec held in memory and counts the calls they make.
 * LoadSensors turns the spec's sensors into trace sensors and keeps their pointers in m_sensors;
 * DoLoadData later walks that list to fill each signal, so it writes nothing until the sensors are
 * loaded. Samples come from the stored rows first, then from Value. Several hooks first return
 * their fail code when a test has set one. The GUI class at the end records message texts and
 * gives a preset answer.
 */
#include "support/synthetic_recording.h"

#include <algorithm>
#include <memory>

#include "syscore/progress.h"

namespace qextest {

// Numbers start at 1, so a count of 3 gives E1, E2, E3; zero or a negative count gives an empty
// list. The explicit type makes LoadSensors skip its lookup by name.
std::vector<SyntheticSensor> EEGSensors(int n, char const* prefix) {
  std::vector<SyntheticSensor> sensors;
  for (int i = 1; i <= n; ++i) sensors.push_back({prefix + std::to_string(i), tracecore::TypeCode::EEG, 0});
  return sensors;
}

SyntheticRecording::SyntheticRecording(SyntheticSpec spec) : m_spec(std::move(spec)) {}

SyntheticRecording::~SyntheticRecording() = default;

int SyntheticRecording::Open(std::string const& name, int mode) {
  SetMainFileName(name);
  CreateObjects();
  return FileOpen(name.c_str(), mode);
}

// A stored sample wins, then the spec's function, then the formula: sensor 2, sample 5 gives 2005.
// An index outside the stored rows is no error but falls through to the next source.
float SyntheticRecording::Value(int sensor, long long sample) const {
  if (m_spec.stored && sensor >= 0 && static_cast<size_t>(sensor) < m_spec.stored->size() && sample >= 0 &&
      static_cast<unsigned long long>(sample) < (*m_spec.stored)[sensor].size())
    return (*m_spec.stored)[sensor][static_cast<size_t>(sample)];
  if (m_spec.value) return m_spec.value(sensor, sample);
  return static_cast<float>(sensor * 1000 + sample);
}

SensorType* SyntheticRecording::Sensor(int i) const {
  return i >= 0 && static_cast<size_t>(i) < m_sensors.size() ? m_sensors[i] : nullptr;
}

bool SyntheticRecording::IsFileCapableOf(Vx::File::Caps caps) const { return m_spec.caps.count(caps) != 0; }

int SyntheticRecording::BeforeOpen(char const*) {
  if (failBeforeOpen) return failBeforeOpen;
  SetSR(m_spec.rate, true);
  return LoadLength();
}

// The default spec gives 256 * 10 + 0 = 2560 samples. CreateRecordingTime computes the same
// length, so the two must change together.
int SyntheticRecording::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT()) trace->SetRecLenSmpl(m_spec.rate * m_spec.seconds + m_spec.extraSamples, 0);
  return 0;
}

int SyntheticRecording::LoadSensors() {
  if (failLoadSensors) return failLoadSensors;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace || !GetObjBuilder()) return -1;
  FillDefaultSensorTypes();
  // Starting empty keeps position i here equal to the trace index i, also when sensors are loaded
  // again.
  m_sensors.clear();
  int index = 0;
  for (SyntheticSensor const& s : m_spec.sensors) {
    const int type = s.type ? s.type : GetDefaultSensorType(s.name.c_str());
    const unsigned int rate = s.acqRate ? s.acqRate : m_spec.rate;
    SensorType* sensor = GetObjBuilder()->CreateSensor(s.name.c_str(), rate, type, true, Sensor::Physical);
    trace->AddSensor(index++, sensor);
    m_sensors.push_back(sensor);
  }
  return 0;
}

int SyntheticRecording::CreateVirtualSensors() {
  if (failVirtualSensors) return failVirtualSensors;
  return EEGFileInfoType::CreateVirtualSensors();
}

void SyntheticRecording::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  // Widened before the multiplication, so that a long recording's product is not cut to 32 bits.
  const long long length = static_cast<long long>(m_spec.rate) * m_spec.seconds + m_spec.extraSamples;
  XTime64 begin(0, m_spec.rate);
  XTime64 end(length, m_spec.rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int SyntheticRecording::LoadEvents() {
  if (failLoadEvents) return failLoadEvents;
  EventsManager* events = FileInfo::GetEvMgr();
  if (!events) return 0;
  for (SyntheticEvent const& e : m_spec.events) {
    XEventType* type = FindOrCreateEventType(e.label.c_str(), e.cls, Event::BuildMode::Editable, "");
    // The interval is owned here and freed after each round; the event is built from a reference
    // to it. An event without a type or an interval is skipped.
    std::unique_ptr<XTimeInterval> interval(CreateTimeInterval(e.sample, e.length));
    if (type && interval) events->FastAddSingleEvent(CreateNewSingleEvent(type, *interval, nullptr));
  }
  return 0;
}

int SyntheticRecording::LoadMontages() {
  if (failLoadMontages) return failLoadMontages;
  return EEGFileInfoType::LoadMontages();
}

int SyntheticRecording::DoLoadData() {
  // Counted before the failure check, so failed loads count too, while loadRanges gets an entry
  // only when the load goes on.
  ++loads;
  if (failDoLoadData) return failDoLoadData;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -1;
  const int begin = trace->m_nViewStartSmpl;
  const unsigned int length = trace->m_nViewLenSmpl;
  loadRanges.emplace_back(begin, length);
  AllocMemory(length);
  for (size_t i = 0; i < m_sensors.size(); ++i) {
    std::valarray<float>& x = m_sensors[i]->Signal();
    unsigned int p = 0;
    if (m_spec.stored && i < m_spec.stored->size() && begin >= 0) {
      std::vector<float> const& row = (*m_spec.stored)[i];
      const size_t from = static_cast<size_t>(begin);
      if (from < row.size()) {
        // Copies no more than the request, the signal buffer and the rest of the row allow. With a
        // row of 1000 samples, begin 900 and length 256, at most 100 are copied.
        p = static_cast<unsigned int>(std::min({static_cast<size_t>(length), x.size(), row.size() - from}));
        std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(from), p, std::begin(x));
      }
    }
    // Goes on where the copy stopped, or from 0 when nothing was copied, as with a negative begin.
    for (; p < length && p < x.size(); ++p)
      x[p] = Value(static_cast<int>(i), static_cast<long long>(begin) + p);
  }
  trace->m_nLoadedSmpl = length;
  return 0;
}

int SyntheticRecording::BeforeClose() {
  ++closes;
  return 0;
}

int SyntheticRecording::AfterOpen() {
  ++afterOpens;
  return EEGFileInfoType::AfterOpen();
}

// Saving only counts the call and reports success; the counter is mutable because this hook is
// const.
int SyntheticRecording::SaveEvents() const {
  ++eventSaves;
  return 0;
}

int SyntheticRecording::SaveProcessors() {
  ++processorSaves;
  return 0;
}

int SyntheticRecording::SaveMontages() {
  ++montageSaves;
  return 0;
}

int AnsweringGUI::MsgBoxOk(GenericWindow const*, char const* text, char const*) const {
  // A null text is kept as an empty string, since a std::string must not be built from a null
  // pointer.
  asked.emplace_back(text ? text : "");
  return 1;
}

bool AnsweringGUI::MsgBoxYesNo(GenericWindow const*, char const* text, char const*) const {
  asked.emplace_back(text ? text : "");
  return answer;
}

bool AnsweringGUI::MsgBoxOkCancel(GenericWindow const*, char const* text, char const*) const {
  asked.emplace_back(text ? text : "");
  return answer;
}

GenericProgress* AnsweringGUI::CreateProgress(GenericWindow* parent, bool, char const* caption) const {
  return new GenericProgress(parent, this, caption);
}

}  // namespace qextest
