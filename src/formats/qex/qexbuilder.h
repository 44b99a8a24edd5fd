#pragma once
// The objects builder of native recordings: it hands out the native helper,
// plain event types and plain channels.

#include "tracecore/recording/builders.h"

class QexObjectsBuilder : public EEGObjectsBuilder {
 public:
  QexObjectsBuilder() = default;
  ~QexObjectsBuilder() override;

  // A plain XEventType.
  XEventType* CreateEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                              char const* comment) override;
  // A QexHelper for a recording: Recording, External, Binary, BySample, Real4
  // (the recording is not used).
  ZizoderezHelper* CreateFileHelper(FileInfo* recording) override;
  // A plain channel.
  ChnType* CreateChn() override;
};
