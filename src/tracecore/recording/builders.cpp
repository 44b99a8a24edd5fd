/*
 * Makes the parts of a recording with plain new, one virtual method for each kind, so a derived
 * builder can replace a single one. EEGObjectsBuilder changes the trace information and adds
 * channels and montages, while its sensors and events managers are built just as in the base.
 */
#include "tracecore/recording/builders.h"

#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

namespace {

// The labels are static and shared by all event types, so a label changed elsewhere is set back
// whenever another builder is constructed or copied.
void SetClassLabels() {
  XEventType::smClassLabel[Event::Class::Unknown] = "Unknown";
  XEventType::smClassLabel[Event::Class::Spot] = "Spot";
  XEventType::smClassLabel[Event::Class::State] = "State";
}

}  // namespace

ObjectsBuilder::ObjectsBuilder() { SetClassLabels(); }

ObjectsBuilder::ObjectsBuilder(ObjectsBuilder const&) { SetClassLabels(); }

ObjectsBuilder::~ObjectsBuilder() = default;

SensorType* ObjectsBuilder::CreateSensor(char const* name, unsigned int rate, int type, bool isSignal,
                                         Sensor::Class cls) {
  // A null name becomes an empty one, so the constructor never receives a null pointer.
  return new SensorType(name ? name : "", rate, type, isSignal, cls);
}

XEventType* ObjectsBuilder::CreateEventType(char const* name, Event::Class::enClass cls,
                                            Event::BuildMode::enMode mode, char const* comment) {
  return new XEventType(name ? name : "", cls, mode, comment ? comment : "");
}

EventsManager* ObjectsBuilder::CreateRecInfo() { return new EventsManager(); }

TraceInfoType* ObjectsBuilder::CreateTraceInfo() { return new TraceInfoType(); }

ZizoderezHelper* ObjectsBuilder::CreateFileHelper(FileInfo*) { return new ZizoderezHelper(); }

EEGObjectsBuilder::~EEGObjectsBuilder() = default;

SensorType* EEGObjectsBuilder::CreateSensor(char const* name, unsigned int rate, int type, bool isSignal,
                                            Sensor::Class cls) {
  // This override does not call the base method, so it needs its own null check.
  return new SensorType(name ? name : "", rate, type, isSignal, cls);
}

EventsManager* EEGObjectsBuilder::CreateRecInfo() { return new EventsManager(); }

TraceInfoType* EEGObjectsBuilder::CreateTraceInfo() { return new EEGTraceInfoType(); }

ChnType* EEGObjectsBuilder::CreateChn() { return new ChnType(); }

MontageType* EEGObjectsBuilder::CreateMontage() { return new MontageType(); }
