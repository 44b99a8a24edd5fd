#pragma once
// Writing back the markers of a file that names each marker twice (a
// BrainVision marker's type and description, read as two events over the same
// stretch): each such marker is written once (MarkerPairs), under these names.

#include <string>
#include <utility>

#include "tracecore/events/markerpairs.h"
#include "tracecore/events/singleevent.h"

namespace qexdrv {

// The marker's type and description; the event's name twice for an event
// that is no such marker.
inline std::pair<std::string, std::string> MarkerNames(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  if (MarkerPairs::OfMarker(event)) return {a->GetMarkerType(), a->GetMarkerDescription()};
  const std::string name = event.GetName() ? event.GetName() : "";
  return {name, name};
}

// An annotation's text as MNE names a BrainVision marker ("Stimulus/S253");
// the event's name for any other event.
inline std::string AnnotationText(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  if (MarkerPairs::OfMarker(event)) return a->GetMarkerType() + "/" + a->GetMarkerDescription();
  return event.GetName() ? event.GetName() : "";
}

}  // namespace qexdrv
