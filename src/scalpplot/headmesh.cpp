/*
 * Turns text PLY or XML into vertex and triangle lists, and builds the built-in head from its PLY
 * text. Both readers fill a local mesh and move it to the caller's as the last step, so an early
 * return leaves the caller's mesh alone. The PLY reader takes the header word by word, then the
 * body line by line, through one scanner whose position carries over from one to the other. Face
 * indexes are checked against the vertex count before they are stored, which lets the head builder
 * use them unchecked.
 */
#include "scalpplot/headmesh.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace scalpplot {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Words and lines of a text, without copying it.
class Scanner {
 public:
  // The scanner and the views it returns point into the caller's text, which must outlive them.
  explicit Scanner(std::string_view text) : m_text(text) {}
  std::string_view Line() {
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    std::string_view line = m_text.substr(m_pos, end - m_pos);
    // The position stops at the text's size when the last line has no newline; one past it would
    // make the next substr throw.
    m_pos = std::min(end + 1, m_text.size());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  // Newlines count as space, so a word may come from a later line. An empty result means that the
  // text has run out, which is what ends the loops over words.
  std::string_view Word() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    const size_t begin = m_pos;
    while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    return m_text.substr(begin, m_pos - begin);
  }
  bool AtEnd() const { return m_pos >= m_text.size(); }
  size_t Left() const { return m_text.size() - m_pos; }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  Scanner s(line);
  for (std::string_view w = s.Word(); !w.empty(); w = s.Word()) out.push_back(w);
  return out;
}

bool ToDouble(std::string_view w, double& v) {
  // strtod needs a terminated string and a view has none, hence the copy. The end check rejects
  // trailing characters, as in "1.5x".
  std::string text(w);
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return end && *end == 0 && !text.empty();
}

bool ToCount(std::string_view w, long long& v) {
  auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  // The whole word must be a number in range: "3.0" stops at the point and fails, as do "-1" and a
  // value too large for long long.
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && v >= 0;
}

// One header element with its property names in file order; a name's place in the list is its
// column in the element's lines.
struct Element {
  std::string name;
  long long count = 0;
  std::vector<std::string> properties;
};

}  // namespace

int ReadPlyMesh(std::string_view text, Mesh& mesh) {
  Scanner scan(text);
  std::string_view first = scan.Line();
  while (!first.empty() && std::isspace(static_cast<unsigned char>(first.back()))) first.remove_suffix(1);
  if (!SameNoCase(first.substr(0, 256), "ply")) return kPlyNotPly;
  std::string_view w;
  // Without a "format" word this runs to the end of the text; the header loop then finds no
  // element and the result is kPlyFirstNotVertex.
  do w = scan.Word(); while (!w.empty() && w != "format");
  w = scan.Word();
  if (w == "binary_little_endian") return kPlyBinaryLittle;
  if (w == "binary_big_endian") return kPlyBinaryBig;
  std::vector<Element> elements;
  for (w = scan.Word(); !w.empty() && w != "end_header"; w = scan.Word()) {
    if (w == "comment" || w == "obj_info") {
      // The rest of the line is dropped so that a word such as "element" inside a comment is not
      // taken for a declaration.
      scan.Line();
    } else if (w == "element") {
      Element e;
      e.name = std::string(scan.Word());
      if (!ToCount(scan.Word(), e.count)) return kPlyTruncated;
      // The body is read in header order and the vertices are taken from its start, so they must
      // be declared first.
      if (elements.empty() && !SameNoCase(e.name, "vertex")) return kPlyFirstNotVertex;
      elements.push_back(e);
    } else if (w == "property" && !elements.empty()) {
      std::string_view type = scan.Word();
      // A list has two type words, for its length and its items, before its name.
      if (type == "list") {
        scan.Word();
        scan.Word();
      }
      elements.back().properties.emplace_back(scan.Word());
    }
  }
  if (w != "end_header") return elements.empty() ? kPlyFirstNotVertex : kPlyTruncated;
  if (elements.empty()) return kPlyFirstNotVertex;
  scan.Line();  // the rest of the end_header line

  Element const& vertex = elements.front();
  auto find = [&](const char* name) {
    for (size_t i = 0; i < vertex.properties.size(); ++i)
      if (vertex.properties[i] == name) return static_cast<int>(i);
    return -1;
  };
  const int ix = find("x"), iy = find("y"), iz = find("z");
  const int inx = find("nx"), iny = find("ny"), inz = find("nz");
  // Normals are used only when all three columns exist; otherwise they stay zero.
  const bool normals = inx >= 0 && iny >= 0 && inz >= 0;
  // Every line holds at least two characters: a count beyond the file's size is false.
  if (static_cast<unsigned long long>(vertex.count) > scan.Left() / 2 + 1) return kPlyTruncated;
  Mesh read;
  read.vertices.resize(static_cast<size_t>(vertex.count));
  for (CUSTOMVERTEX& v : read.vertices) {
    if (scan.AtEnd()) return kPlyTruncated;
    const auto words = Words(scan.Line());
    double values[6] = {};
    // Columns are looked up by name: for x y z quality nx ny nz this holds 0, 1, 2, 4, 5, 6. A
    // column that is absent, or beyond the words of a line, leaves its value at zero.
    const int at[6] = {ix, iy, iz, inx, iny, inz};
    for (int k = 0; k < (normals ? 6 : 3); ++k)
      if (at[k] >= 0 && static_cast<size_t>(at[k]) < words.size() && !ToDouble(words[at[k]], values[k]))
        return kPlyTruncated;
    v = CUSTOMVERTEX{static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
                     static_cast<float>(values[3]), static_cast<float>(values[4]), static_cast<float>(values[5]), 0};
  }
  const long long nv = vertex.count;
  for (size_t e = 1; e < elements.size(); ++e) {
    Element const& el = elements[e];
    const bool faces = el.name == "face";
    // The same bound as for the vertices, against the text still left at this element.
    if (static_cast<unsigned long long>(el.count) > scan.Left() / 2 + 1) return kPlyTruncated;
    for (long long f = 0; f < el.count; ++f) {
      if (scan.AtEnd()) return kPlyTruncated;
      std::string_view line = scan.Line();
      // Lines of other elements are consumed but not parsed, which keeps the scanner in step for a
      // face element after them.
      if (!faces) continue;
      const auto words = Words(line);
      long long n = 0;
      // The line needs its count and that many indexes, so "3 0 1 2" has four words; further words
      // are ignored. This also bounds the allocation below by the length of the line.
      if (words.empty() || !ToCount(words[0], n) || n < 3 || words.size() < static_cast<size_t>(n) + 1)
        return kPlyTruncated;
      std::vector<std::int32_t> poly(static_cast<size_t>(n));
      for (long long k = 0; k < n; ++k) {
        long long index = 0;
        if (!ToCount(words[static_cast<size_t>(k) + 1], index) || index >= nv) return kMeshBadFace;
        poly[static_cast<size_t>(k)] = static_cast<std::int32_t>(index);
      }
      // The fan shares the first corner: 5 6 7 8 becomes (5, 6, 7) and (5, 7, 8), so n corners
      // give n - 2 triangles in the same winding.
      for (size_t k = 1; k + 1 < poly.size(); ++k) read.indexes.insert(read.indexes.end(), {poly[0], poly[k], poly[k + 1]});
    }
  }
  mesh = std::move(read);
  return kMeshRead;
}

int ReadXmlMesh(const void* data, size_t size, Mesh& mesh) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return kXmlNotRead;
  pugi::xml_node root = doc.child("DOC");
  // Gathered into vectors for access by number; a missing parent is a null node and gives an empty
  // list.
  auto children = [](pugi::xml_node parent, const char* name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) out.push_back(n);
    return out;
  };
  pugi::xml_node verticesNode = root.child("Vertices");
  const auto vertexNodes = children(verticesNode, "Vertex");
  const auto normalNodes = children(root.child("Normals"), "Normal");
  pugi::xml_node facesNode = root.child("Faces");
  const auto faceNodes = children(facesNode, "Face");
  // Counts are bounded by the elements the file holds.
  const long long nv = std::clamp<long long>(verticesNode.attribute("Count").as_llong(0), 0,
                                             static_cast<long long>(vertexNodes.size()));
  // The smaller number wins: a Count of 10 with 8 elements reads 8, a Count of 5 reads the first
  // 5, and a missing Count reads none.
  const long long nf = std::clamp<long long>(facesNode.attribute("Count").as_llong(0), 0,
                                             static_cast<long long>(faceNodes.size()));
  Mesh read;
  read.vertices.assign(static_cast<size_t>(nv), CUSTOMVERTEX{0, 0, 0, 0, 0, 0, 0});
  for (long long k = 0; k < nv; ++k) {
    CUSTOMVERTEX& v = read.vertices[static_cast<size_t>(k)];
    v.x = vertexNodes[k].attribute("X").as_float();
    v.y = vertexNodes[k].attribute("Y").as_float();
    v.z = vertexNodes[k].attribute("Z").as_float();
    // Normals belong to vertices by position in the file; vertices beyond the last normal keep a
    // zero one.
    if (static_cast<size_t>(k) < normalNodes.size()) {
      v.nx = normalNodes[k].attribute("X").as_float();
      v.ny = normalNodes[k].attribute("Y").as_float();
      v.nz = normalNodes[k].attribute("Z").as_float();
    }
  }
  read.indexes.resize(static_cast<size_t>(nf) * 3);
  for (long long k = 0; k < nf; ++k) {
    const char* names[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) {
      const unsigned long long index = faceNodes[k].attribute(names[c]).as_ullong(0);
      // A missing attribute reads as index 0, which passes whenever there is a vertex; with no
      // vertices every face fails here.
      if (index >= static_cast<unsigned long long>(nv)) return kMeshBadFace;
      read.indexes[static_cast<size_t>(k) * 3 + c] = static_cast<std::int32_t>(index);
    }
  }
  mesh = std::move(read);
  return kMeshRead;
}

Mesh const& BuiltinHead() {
  // Built on the first call and shared by later ones. If the PLY text could not be read, the
  // shared mesh would stay empty and so would the head.
  static const Mesh head = [] {
    Mesh shared;
    ReadPlyMesh(BuiltinHeadPly(), shared);
    Mesh out;
    out.vertices.reserve(shared.indexes.size());
    for (size_t t = 0; t + 2 < shared.indexes.size(); t += 3) {
      CUSTOMVERTEX const& a = shared.vertices[shared.indexes[t]];
      CUSTOMVERTEX const& b = shared.vertices[shared.indexes[t + 1]];
      CUSTOMVERTEX const& c = shared.vertices[shared.indexes[t + 2]];
      const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
      const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      // The cross product of the edges a-b and a-c: its direction follows the corner order, its
      // length is twice the triangle's area.
      float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // A triangle without area has no direction; it keeps a zero normal instead of dividing by
      // zero.
      if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
      }
      // x and z negated: the file's frame turned into the map's.
      for (CUSTOMVERTEX const* v : {&a, &b, &c}) {
        // Taken before the vertex is added, so it is that vertex's own index; the list simply runs
        // 0, 1, 2 and on.
        out.indexes.push_back(static_cast<std::int32_t>(out.vertices.size()));
        // Negating two axes is a half turn about y, not a mirror image, so the winding still
        // agrees with the normal. Normals must turn with the positions: (0, 0, 1) becomes (0, 0,
        // -1).
        out.vertices.push_back(CUSTOMVERTEX{-v->x, v->y, -v->z, -nx, ny, -nz, 0});
      }
    }
    return out;
  }();
  return head;
}

}  // namespace scalpplot
