#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A vertex of the head lists: position, normal and colour (0xAARRGGBB).
struct CUSTOMVERTEX {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t color;
};

namespace scalpplot {

// Result codes of the mesh readers.
enum MeshCode : int {
  kMeshRead = 0,
  kMeshObjNotRead = -10,
  kPlyNotPly = -11,            // first line not "ply", or the file cannot be opened
  kPlyBinaryLittle = -12,
  kPlyBinaryBig = -13,
  kPlyFirstNotVertex = -14,
  kPlyTruncated = -15,         // fewer vertex or face lines than the header counts
  kMeshBadFace = -16,          // a face names no vertex (PLY and XML)
  kXmlNotRead = -20,           // the document does not load
  kBuiltinLoaded = -20,        // another extension: the built-in head was loaded
};

struct Mesh {
  std::vector<CUSTOMVERTEX> vertices;
  std::vector<std::int32_t> indexes;  // three per triangle
};

// Text PLY: vertices with x, y, z (and nx, ny, nz when present, taken by
// name), faces as vertex-index lists (more than three vertices are split into
// a fan of triangles). On failure the mesh is left as it was.
int ReadPlyMesh(std::string_view text, Mesh& mesh);
// XML mesh: DOC/Vertices/Vertex, DOC/Normals/Normal, DOC/Faces/Face; counts are
// bounded by the elements present. On failure the mesh is left as it was.
int ReadXmlMesh(const void* data, size_t size, Mesh& mesh);
// The built-in head, triangle by triangle without shared vertices, each
// triangle's normal repeated for its three vertices, in the frame of the 3-D map.
Mesh const& BuiltinHead();
// The text PLY the built-in head is made from (frame of the file: x to the right
// ear, z to the nose).
std::string_view BuiltinHeadPly();

}  // namespace scalpplot
