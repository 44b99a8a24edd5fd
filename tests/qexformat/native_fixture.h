#pragma once
// Writes small native recordings the way the tools do (a writer recording,
// FileSave with a sensor list, pages of samples appended from a source
// recording, FileClose) and opens them the way the plug-in manager does.

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qextime.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

namespace qextest {

struct NativeEvent {
  std::string label;
  Event::Class::enClass cls = Event::Class::Spot;
  int vsb = 0;
  int vse = 0;
  int par1 = -1;
};

struct NativeSpec {
  unsigned int rate = 256;
  unsigned int seconds = 4;
  std::vector<std::string> sensors{"Fp1", "Fp2", "Cz", "Pz"};
  int sensorType = tracecore::TypeCode::EEG;  // of every sensor not in `types`
  std::map<std::string, int> types;           // by sensor name
  Qex::Format::Data::Mode data = Qex::Format::Data::Real4;
  // Sample k of sensor i; empty gives i * 1000 + k.
  std::function<float(int, long long)> value;
  std::vector<NativeEvent> events;
  std::vector<std::pair<int, int>> pauses;  // stored samples from the start
  bool montage = false;
  std::string firstName, lastName, birthDate;
};

inline QexTimeWithOffset NativeBegin(unsigned int rate) {
  return QexTimeWithOffset(2021, 3, 7, 9, 5, 0, 0, 0, rate);
}

// The source the samples are copied from; it stays open for the caller.
inline std::unique_ptr<SyntheticRecording> NativeSource(NativeSpec const& spec) {
  SyntheticSpec s;
  s.rate = spec.rate;
  s.seconds = spec.seconds;
  s.sensors.clear();
  for (std::string const& name : spec.sensors)
    s.sensors.push_back({name, spec.types.count(name) ? spec.types.at(name) : spec.sensorType, 0});
  s.value = spec.value;
  auto source = std::make_unique<SyntheticRecording>(s);
  source->Open();
  return source;
}

inline std::list<SensorType const*> PhysicalSensors(FileInfo& recording) {
  std::list<SensorType const*> list;
  recording.GetTIT()->GetSensorsList(list, Sensor::Physical);
  return list;
}

// Prepares a writer recording with rate, length, times, pauses, events,
// montage and subject, ready for FileSave.
inline void PrepareWriter(QexFileInfoType& w, std::string const& path, NativeSpec const& spec,
                          SyntheticRecording& source) {
  w.SetMainFileName(path);
  w.CreateObjects();
  w.GetHelper()->SetFormatModeData(spec.data);
  w.SetSR(spec.rate, true);
  TraceInfoType* trace = w.GetTIT();
  const unsigned int n = spec.rate * spec.seconds;
  trace->SetRecLenSmpl(n, spec.rate);
  QexTimeWithOffset begin = NativeBegin(spec.rate);
  QexTimeWithOffset end(2021, 3, 7, 9, 5, 4, 0, 0, spec.rate);
  end.OffsetBySamples(static_cast<int>(n), spec.rate);
  XTimeList pauses;
  for (auto const& [b, e] : spec.pauses) {
    QexTimeWithOffset pb = begin, pe = begin;
    pb.OffsetBySamples(b, spec.rate);
    pe.OffsetBySamples(e, spec.rate);
    pauses.Append(XTimeInterval(&pb, &pe));
    end.OffsetBySamples(e - b, spec.rate);
  }
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
  trace->SetPauseList(pauses);

  w.GetEvMgr()->SetEventsSR(spec.rate);
  for (NativeEvent const& e : spec.events) {
    XEventType* type = w.FindEventType(e.label.c_str(), e.cls, "");
    if (!type) type = w.CreateNewEventType(e.label.c_str(), e.cls, Event::BuildMode::Editable, "");
    Attributes* attributes = nullptr;
    if (e.par1 != -1) {
      attributes = new Attributes();
      attributes->SetValue(e.par1);
    }
    w.AddEvent(type, XTime64(e.vsb, spec.rate), XTime64(e.vse, spec.rate), e.par1, attributes);
  }
  if (spec.montage) {
    MontageType m("Bipolar");
    ChnType c;
    c.SetSensors(source.Sensor(0), source.Sensor(1), Sens::TypeDefault, "Fp1-Fp2");
    m.AppendChannel(c);
    ChnType d;
    d.SetSensors(source.Sensor(2), source.Sensor(3), Sens::TypeDefault, "Cz-Pz");
    m.AppendChannel(d);
    m.AddAvgSensor(source.Sensor(0));
    m.AddAvgSensor(source.Sensor(2));
    w.GetMontageList().AppendUserMontage(m);
  }
  w.SetPatientFirstName(spec.firstName.c_str());
  w.SetPatientLastName(spec.lastName.c_str());
  w.SetPatientBirthDate(spec.birthDate.c_str());
}

// Appends the source's samples one second at a time; the last AppendData result.
inline int AppendAll(QexFileInfoType& w, SyntheticRecording& source, std::list<SensorType const*>& sensors) {
  TraceInfoType* t = source.GetTIT();
  const unsigned int n = t->GetNumSamples(Sample::Real, 0);
  const unsigned int page = t->GetMemDataSR();
  int r = 0;
  for (unsigned int p = 0; p < n; p += page) {
    t->m_nViewStartSmpl = static_cast<int>(p);
    t->m_nViewLenSmpl = std::min(page, n - p);
    source.LoadData();
    r = w.AppendData(&source, sensors, Signal::Decimation::First);
    if (r != 0) return r;
  }
  return r;
}

// Writes the recording; 0 when every step succeeded.
inline int WriteNative(std::string const& path, NativeSpec const& spec) {
  auto source = NativeSource(spec);
  QexFileInfoType w;
  PrepareWriter(w, path, spec, *source);
  std::list<SensorType const*> sensors = PhysicalSensors(*source);
  int r = w.FileSave(path.c_str(), sensors, nullptr);
  if (r != 0) return r;
  r = AppendAll(w, *source, sensors);
  if (r != 0) return r;
  return w.FileClose() == 1 ? 0 : -1;
}

// The plug-in manager's road: name, objects, open.
inline std::unique_ptr<QexFileInfoType> OpenNative(std::string const& path, int& result, int mode = 0) {
  auto r = std::make_unique<QexFileInfoType>();
  r->SetMainFileName(path);
  r->CreateObjects();
  result = r->FileOpen(path.c_str(), mode);
  return r;
}

inline std::valarray<float> const& SamplesOf(QexFileInfoType& r, int sensor) {
  return r.GetTIT()->TODO_REMOVE_GetSensorByIndex(sensor)->Signal();
}

}  // namespace qextest
