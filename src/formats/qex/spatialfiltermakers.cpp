#include "formats/qex/spatialfiltermakers.h"

#include <map>

#include "syscore/textconv.h"

namespace qexformat {

namespace {

std::map<std::string, SpatialFilterMaker>& Makers() {
  static std::map<std::string, SpatialFilterMaker> makers;
  return makers;
}

}  // namespace

bool SetSpatialFilterMaker(char const* family, SpatialFilterMaker maker) {
  const std::string key = ToUpperStr(family ? family : "");
  if (key != "ICA" && key != "CSP") return false;
  if (maker)
    Makers()[key] = std::move(maker);
  else
    Makers().erase(key);
  return true;
}

SpatialFilterMaker FindSpatialFilterMaker(std::string const& type) {
  auto it = Makers().find(ToUpperStr(type));
  return it == Makers().end() ? SpatialFilterMaker() : it->second;
}

}  // namespace qexformat
