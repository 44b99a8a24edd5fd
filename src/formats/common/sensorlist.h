#pragma once
// Steps of the open that several drivers share.

#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace formats {

// One sensor a record, made by make(record, memory rate), its type taken
// from the default-type table by the sensor's name, added at the record's
// index. 0; -10 without trace information.
template <class Records, class Make>
int AddTypedSensors(EEGFileInfoType& rec, Records const& records, Make make) {
  rec.FillDefaultSensorTypes();
  TraceInfoType* trace = rec.GetTIT();
  if (!trace) return -10;
  const unsigned int rate = trace->GetMemDataSR();
  int index = 0;
  for (auto const& record : records) {
    SensorType* s = make(record, rate);
    s->SetType(rec.GetDefaultSensorType(s->GetName().c_str()));
    trace->AddNewSensor(index++, s);
  }
  return 0;
}

// The events' rate becomes the trace's memory rate (after the base open).
inline void EventsAtMemoryRate(FileInfo& rec) {
  if (EventsManager* ev = rec.GetEvMgr())
    if (TraceInfoType* trace = rec.GetTIT()) ev->SetEventsSR(trace->GetMemDataSR());
}

}  // namespace formats
