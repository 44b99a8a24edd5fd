// links: ScalpPlot
// The 3-D map's head files on arbitrary bytes, saved under each name the map
// reads (".xml", ".ply"): the map is made over them as a map window makes it,
// its weights and colours computed and a frame rendered. A mesh that does not
// read leaves no triangle that names a missing vertex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "scalpplot/map3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<ElectInfo> electrodes = {{"Fz", 0.0, 0.6, 0.8},  {"Cz", 0.0, 0.0, 1.0},
                                                    {"Pz", 0.0, -0.6, 0.8}, {"C3", -0.7, 0.0, 0.7},
                                                    {"C4", 0.7, 0.0, 0.7},  {"Oz", 0.0, -0.95, 0.3}};
  for (char const* name : {"head.xml", "head.ply"}) {
    const std::string path = fuzzfiles::Folder() + name;
    fuzzfiles::Write(path, data, size);
    Map3DX map(nullptr, electrodes, 4, path.c_str(), "Fuzz", 0);
    std::vector<std::int32_t> const& indexes = map.GetMeshIndexes();
    if (indexes.size() % 3 != 0) std::abort();
    for (std::int32_t i : indexes)
      if (i < 0 || static_cast<size_t>(i) >= map.GetMeshVertices().size()) std::abort();
    map.ComputeWeights();
    map.RecomputeColors();
    map.Render();
  }
  // The weight tables are kept by vertex count: one a run would pile up.
  AbstractMap::ClearWeightCache();
  return 0;
}
