#pragma once
// The factories through which a recording object makes its parts, so that a
// format driver can substitute its own kinds of sensor, trace information,
// event type or side-document helper by deriving a builder. Every object made
// is new and belongs to the caller. Constructing any builder sets the class
// labels "Spot", "State" and "Unknown" of the event types.

#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/sensorcodes.h"

class ChnType;
class EventsManager;
class FileInfo;
class MontageType;
class SensorType;
class TraceInfoType;
class ZizoderezHelper;

class ObjectsBuilder {
 public:
  ObjectsBuilder();
  // Builders hold no data: copying copies nothing (the labels are set again).
  ObjectsBuilder(ObjectsBuilder const&);
  ObjectsBuilder& operator=(ObjectsBuilder const&) { return *this; }
  virtual ~ObjectsBuilder();

  // Name, acquisition rate, type code, carries samples, class.
  virtual SensorType* CreateSensor(char const* name, unsigned int rate, int type, bool isSignal,
                                   Sensor::Class cls);
  virtual XEventType* CreateEventType(char const* name, Event::Class::enClass cls,
                                      Event::BuildMode::enMode mode, char const* comment);
  // An empty events manager.
  virtual EventsManager* CreateRecInfo();
  virtual TraceInfoType* CreateTraceInfo();
  // A helper with an empty side document; the recording is not used here.
  virtual ZizoderezHelper* CreateFileHelper(FileInfo* recording);
};

class EEGObjectsBuilder : public ObjectsBuilder {
 public:
  EEGObjectsBuilder() = default;
  EEGObjectsBuilder(EEGObjectsBuilder const&) = default;
  EEGObjectsBuilder& operator=(EEGObjectsBuilder const&) = default;
  ~EEGObjectsBuilder() override;

  SensorType* CreateSensor(char const* name, unsigned int rate, int type, bool isSignal,
                           Sensor::Class cls) override;
  EventsManager* CreateRecInfo() override;
  // An EEGTraceInfoType.
  TraceInfoType* CreateTraceInfo() override;
  // A default channel.
  virtual ChnType* CreateChn();
  // An unnamed, empty montage.
  virtual MontageType* CreateMontage();
};
