/*
 * Creates the event types, file helper and channels of native recordings, each as a new object
 * handed over by raw pointer; the builder keeps no reference to what it makes, so releasing it is
 * up to the receiver.
 */
#include "formats/qex/qexbuilder.h"

#include "formats/qex/qexhelper.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/channels.h"

QexObjectsBuilder::~QexObjectsBuilder() = default;

XEventType* QexObjectsBuilder::CreateEventType(char const* name, Event::Class::enClass cls,
                                               Event::BuildMode::enMode mode, char const* comment) {
  return new XEventType(name, cls, mode, comment);
}

ZizoderezHelper* QexObjectsBuilder::CreateFileHelper(FileInfo*) {
  return new QexHelper(Qex::Format::Type::Recording, Qex::Format::Link::External, Qex::Format::File::Binary,
                       Qex::Format::Sort::BySample, Qex::Format::Data::Real4);
}

ChnType* QexObjectsBuilder::CreateChn() { return new ChnType(); }
