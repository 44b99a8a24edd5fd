// links: ScalpPlot
// The text PLY head-mesh reader on arbitrary bytes: it answers with a result
// code, and a mesh it reads has three indexes a triangle, each naming a vertex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scalpplot/headmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scalpplot::Mesh mesh;
  const int code = scalpplot::ReadPlyMesh(std::string_view(reinterpret_cast<const char*>(data), size), mesh);
  if (code == 0) {
    if (mesh.indexes.size() % 3 != 0) std::abort();
    for (std::int32_t i : mesh.indexes)
      if (i < 0 || static_cast<size_t>(i) >= mesh.vertices.size()) std::abort();
  } else if (!mesh.vertices.empty() || !mesh.indexes.empty()) {
    std::abort();  // a failed read leaves the lists as they were
  }
  return 0;
}
