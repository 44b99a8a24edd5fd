#pragma once
// Writing back the markers of a file that names each marker twice (a
// BrainVision marker's type and description, read as two events over the same
// stretch): each such marker is written once.

#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "tracecore/events/singleevent.h"

namespace qexdrv {

class MarkersOnce {
 public:
  // False for an event whose marker (its two names over the same stretch)
  // was written already; true for the first and for any other event.
  bool First(XSingleEvent const& event, long long begin, long long end) {
    Attributes const* a = event.GetAttributes();
    if (!a || !a->IsMarker()) return true;
    return m_seen.emplace(a->GetMarkerType(), a->GetMarkerDescription(), begin, end).second;
  }

 private:
  std::set<std::tuple<std::string, std::string, long long, long long>> m_seen;
};

// The marker's type and description; the event's name twice for an event
// that is no such marker.
inline std::pair<std::string, std::string> MarkerNames(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  if (a && a->IsMarker()) return {a->GetMarkerType(), a->GetMarkerDescription()};
  const std::string name = event.GetName() ? event.GetName() : "";
  return {name, name};
}

// An annotation's text as MNE names a BrainVision marker ("Stimulus/S253");
// the event's name for any other event.
inline std::string AnnotationText(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  if (a && a->IsMarker()) return a->GetMarkerType() + "/" + a->GetMarkerDescription();
  return event.GetName() ? event.GetName() : "";
}

}  // namespace qexdrv
