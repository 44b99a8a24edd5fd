#pragma once
// The spatial-filter families a native header can bring back: "ICA" and "CSP",
// matched without regard to case. The decomposing filters live in the signal
// processing library; here is how to make an empty filter of each kind, which
// then reads its own "SpatialFilter" element. Both families have makers from
// the start; a family without a maker is skipped when a header is read.

#include <functional>
#include <list>
#include <string>

class SensorType;
class SpatialFilter;

namespace qexformat {

// A new, enabled filter of the family with that name over the sensors and an
// empty description; the caller owns it. Null when none can be made.
using SpatialFilterMaker =
    std::function<SpatialFilter*(char const* name, std::list<SensorType const*> const& sensors)>;

// Sets (or, with an empty maker, removes) the maker of "ICA" or "CSP"; other
// family names are not read from headers and are refused: false.
bool SetSpatialFilterMaker(char const* family, SpatialFilterMaker maker);
// The maker of the family named by a header's "Type" (any case); empty when none.
SpatialFilterMaker FindSpatialFilterMaker(std::string const& type);

}  // namespace qexformat
