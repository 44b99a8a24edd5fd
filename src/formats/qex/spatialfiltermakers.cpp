/*
 * Keeps one process-wide table of filter makers, keyed by upper-case family name. Setting and
 * finding both convert the name first, so "ica" and "ICA" reach the same entry.
 */
#include "formats/qex/spatialfiltermakers.h"

#include <map>

#include "syscore/textconv.h"
#include "tracecore/spatialfilters.h"

namespace qexformat {

namespace {

// The two decomposing families of the signal-processing library, ready from
// the start; a caller may replace either.
std::map<std::string, SpatialFilterMaker>& Makers() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static std::map<std::string, SpatialFilterMaker> makers{
      {"ICA",
       [](char const* name, std::list<SensorType const*> const& sensors) -> SpatialFilter* {
         return new ICASpatialFilter(name, sensors, "", true);
       }},
      {"CSP",
       [](char const* name, std::list<SensorType const*> const& sensors) -> SpatialFilter* {
         return new CSPSpatialFilter(name, sensors, "", true);
       }},
  };
  return makers;
}

}  // namespace

bool SetSpatialFilterMaker(char const* family, SpatialFilterMaker maker) {
  const std::string key = ToUpperStr(family ? family : "");
  if (key != "ICA" && key != "CSP") return false;
  // An empty maker is erased, not stored, and the lookup then returns an empty one.
  if (maker)
    Makers()[key] = std::move(maker);
  else
    Makers().erase(key);
  return true;
}

// Returns a copy, which stays usable after the entry is replaced.
SpatialFilterMaker FindSpatialFilterMaker(std::string const& type) {
  auto it = Makers().find(ToUpperStr(type));
  return it == Makers().end() ? SpatialFilterMaker() : it->second;
}

}  // namespace qexformat
