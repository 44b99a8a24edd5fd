#pragma once
// A start that a reader keeps twice: as the spot a user averages on and as
// the state it opens (a GDF start closed by its end mark), two events of one
// name at one onset. A format that stores an event once, with its duration
// (an EDF+ annotation, a BrainVision marker and its size), writes the state
// alone: the spot is its onset.

#include <set>
#include <string>
#include <utility>

#include "tracecore/events/singleevent.h"

namespace qexdrv {

class SpotsOfStates {
 public:
  // Notes an event to be written, from `begin` to `end` in the writer's units.
  void Note(XSingleEvent const& event, long long begin, long long end) {
    if (end > begin) m_states.emplace(Name(event), begin);
  }
  // True for a spot at the onset of a noted state of its name.
  bool Covered(XSingleEvent const& event, long long begin, long long end) const {
    return end <= begin && m_states.count({Name(event), begin}) != 0;
  }

 private:
  static std::string Name(XSingleEvent const& event) { return event.GetName() ? event.GetName() : ""; }
  std::set<std::pair<std::string, long long>> m_states;
};

}  // namespace qexdrv
