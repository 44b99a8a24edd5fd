/*
 * Decides which event of a doubly named marker brings that marker into the output. The constructor
 * tallies the marker events by names and sample positions; Write then advances those tallies, so
 * an instance serves one writing pass and takes each event once.
 */
#include "tracecore/events/markerpairs.h"

#include <algorithm>
#include <utility>

MarkerPairs::MarkerPairs(EventsManager const& events, Position position) : m_position(std::move(position)) {
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    if (*it && OfMarker(**it)) ++m_counts[KeyOf(**it)].held[static_cast<size_t>(Slot(**it))];
}

bool MarkerPairs::OfMarker(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  if (!a || !a->IsMarker()) return false;
  const std::string name = event.GetName() ? event.GetName() : "";
  return name == a->GetMarkerType() || name == a->GetMarkerDescription();
}

int MarkerPairs::Slot(XSingleEvent const& event) {
  Attributes const* a = event.GetAttributes();
  const std::string name = event.GetName() ? event.GetName() : "";
  return name == a->GetMarkerType() ? 0 : 1;
}

MarkerPairs::Key MarkerPairs::KeyOf(XSingleEvent const& event) const {
  Attributes const* a = event.GetAttributes();
  return {a->GetMarkerType(), a->GetMarkerDescription(), m_position(event.GetBeginTime()),
          m_position(event.GetEndTime())};
}

bool MarkerPairs::Write(XSingleEvent const& event) {
  if (!OfMarker(event)) return true;
  Attributes const* a = event.GetAttributes();
  auto found = m_counts.find(KeyOf(event));
  if (found == m_counts.end()) return false;
  Count& c = found->second;
  // The names a marker is read as: an empty one makes no event.
  const bool type = !a->GetMarkerType().empty();
  const bool description =
      !a->GetMarkerDescription().empty() && a->GetMarkerDescription() != a->GetMarkerType();
  // For type "Stimulus" and description "S1", held {2, 1} gives min(max(2, 1), 2, 1) = 1 whole
  // marker.
  long long whole = std::max(c.held[0], c.held[1]);
  if (type) whole = std::min(whole, c.held[0]);
  if (description) whole = std::min(whole, c.held[1]);
  const size_t slot = static_cast<size_t>(Slot(event));
  // Continuing with whole = 1 and the order type, description, type: the first has seen 1 >
  // written 0 and is written, the second has seen 1 <= written 1 as its twin, the third has seen 2
  // but finds written already at whole.
  if (++c.seen[slot] <= c.written || c.written >= whole) return false;
  ++c.written;
  return true;
}
