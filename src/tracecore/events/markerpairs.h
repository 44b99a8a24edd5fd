#pragma once
// Writing back markers that a file names twice (a BrainVision marker's type
// and description): such a marker is read as one event of each name over the
// same stretch, both carrying the marker (Attributes::SetMarker). A writer
// writes each marker once, with its two names, and only while the recording
// holds every event it was read as: an event of a pair removed removes the
// marker, its twin is not written on its own.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "tracecore/events/eventsmanager.h"

class MarkerPairs {
 public:
  // The sample a time lies at in the file being written.
  using Position = std::function<long long(XTime const*)>;

  // Counts the marker events of `events`, their ends placed by `position`.
  MarkerPairs(EventsManager const& events, Position position);

  // The event is one of a marker's pair: it carries the marker and is named
  // by the marker's type or description (a copy renamed is an event of its
  // own).
  static bool OfMarker(XSingleEvent const& event);

  // Whether to write `event`, taken in writing order: true for an event that
  // is no marker's; for a marker's event, true when it is the first of its
  // marker (another marker of the same names and stretch counts apart) and
  // the recording holds the marker's other event too.
  bool Write(XSingleEvent const& event);

 private:
  using Key = std::tuple<std::string, std::string, long long, long long>;
  // Which of the marker's names the event bears: 0 its type, 1 its
  // description (a marker whose two names are one has only the type's).
  static int Slot(XSingleEvent const& event);
  Key KeyOf(XSingleEvent const& event) const;

  struct Count {
    std::array<long long, 2> held{0, 0};
    std::array<long long, 2> seen{0, 0};
    long long written = 0;
  };
  Position m_position;
  std::map<Key, Count> m_counts;
};
