/*
 * Shows electrode values on a head mesh that is drawn in software into a QImage. The constructor
 * loads the mesh and InitD3D makes the frame, the lights and the vertices of head and markers.
 * RecomputeFacesOK chooses the vertices that take colours and ComputeWeights ties them to the
 * electrodes; RecomputeColors then writes the vertex colours, MakeRenderLists joins head and
 * markers, and Render projects, lights and draws them. Elements refer to vertices by number, so
 * the table must be filled again when the head's vertices are replaced.
 */
#include "scalpplot/map3d.h"

#include <QFile>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

#include "scalpplot/softrender.h"
#include "syscore/filepath.h"

namespace {

// Vertex colours are ARGB with the opacity in the top byte; both constants are fully opaque.
constexpr std::uint32_t kSkinColor = 0xFF7F7259;
constexpr std::uint32_t kMarkerColor = 0xFFB2B200;
// 20 faces, each split into 4 triangles of 3 corners: 20 * 4 * 3 = 240.
constexpr int kMarkerVertices = 240;

// An icosahedron whose faces are split in four: 80 triangles listed without
// sharing, radius about 0.77, with the normal of each triangle.
struct Marker {
  std::array<scalpplot::Vec3, kMarkerVertices> position;
  std::array<scalpplot::Vec3, kMarkerVertices> normal;
};

// Built on the first call and shared by all maps afterwards; InitGraphics moves and scales copies
// of it.
Marker const& MarkerTable() {
  static const Marker marker = [] {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<scalpplot::Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                      {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    // Pushes a point out to radius 0.77. Midpoints of edges lie inside the sphere, so they need
    // this as much as the corners do.
    auto scaled = [](scalpplot::Vec3 p) {
      const float n = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      return scalpplot::Vec3{p.x / n * 0.77f, p.y / n * 0.77f, p.z / n * 0.77f};
    };
    auto mid = [&](scalpplot::Vec3 a, scalpplot::Vec3 b) {
      return scaled({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    };
    Marker m{};
    int k = 0;
    auto add = [&](scalpplot::Vec3 a, scalpplot::Vec3 b, scalpplot::Vec3 c) {
      const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
      // The cross product of two edges stands upright on the triangle; the order of the corners
      // decides to which side it points.
      scalpplot::Vec3 n{uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
      const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      n = {n.x / len, n.y / len, n.z / len};
      // All three corners get the triangle's own normal, which gives flat facets and is why no
      // vertex is shared.
      for (auto const& p : {a, b, c}) {
        m.position[k] = p;
        m.normal[k++] = n;
      }
    };
    for (auto const& face : f) {
      const auto a = scaled(v[face[0]]), b = scaled(v[face[1]]), c = scaled(v[face[2]]);
      const auto ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      // Three triangles at the corners and one in the middle, all listed in the turning sense of
      // the original face so that their normals point to the same side.
      add(a, ab, ca);
      add(ab, b, bc);
      add(ca, bc, c);
      add(ab, bc, ca);
    }
    return m;
  }();
  return marker;
}

bool SameNoCase(std::string const& a, char const* b) {
  // The lengths are compared first, because std::equal reads as many characters of b as a has.
  return a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// A null path is treated as an empty one, which cannot be opened. The flag ok tells a file that
// failed to open from one that is merely empty.
std::string ReadWhole(char const* path, bool& ok) {
  std::ifstream in(path ? path : "", std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  if (ok) s << in.rdbuf();
  return s.str();
}

}  // namespace

Map3DX::Map3DX(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
               char const* section, int palette)
    : AbstractMap(window, electrodes, nearest, file, section, palette) {
  // Sized before InitD3D, whose colouring skips the vertices while this list is empty. The entries
  // stay 0 until SelectPalette fills them.
  m_argbColors.assign(m_colors.size(), 0);
  // Must come before InitD3D, which copies the loaded mesh into the head's vertices.
  LoadFile(file);
  InitD3D(window);
}

Map3DX::~Map3DX() { CleanD3D(); }

// Chooses the reader by the extension, ignoring case. A null name or another extension takes the
// built-in head.
int Map3DX::LoadFile(char const* file) {
  FilePath path(file ? file : "");
  const std::string ext = path.GetExt(false);
  if (SameNoCase(ext, "xml")) return LoadFileXML(file);
  if (SameNoCase(ext, "obj")) return LoadFileOBJ(file);
  if (SameNoCase(ext, "ply")) return LoadFilePLY(file);
  scalpplot::Mesh const& head = scalpplot::BuiltinHead();
  m_meshVertices = head.vertices;
  m_meshIndexes = head.indexes;
  return scalpplot::kBuiltinLoaded;
}

int Map3DX::LoadFileXML(char const* file) {
  bool ok = false;
  const std::string text = ReadWhole(file, ok);
  if (!ok) return scalpplot::kXmlNotRead;
  // Read into a local mesh first, so a failure returns its code and leaves the mesh held so far
  // untouched.
  scalpplot::Mesh mesh;
  const int code = scalpplot::ReadXmlMesh(text.data(), text.size(), mesh);
  if (code != scalpplot::kMeshRead) return code;
  m_meshVertices = std::move(mesh.vertices);
  m_meshIndexes = std::move(mesh.indexes);
  return code;
}

int Map3DX::LoadFilePLY(char const* file) {
  bool ok = false;
  const std::string text = ReadWhole(file, ok);
  // A file that cannot be opened gets this code too, not one of its own.
  if (!ok) return scalpplot::kPlyNotPly;
  scalpplot::Mesh mesh;
  const int code = scalpplot::ReadPlyMesh(text, mesh);
  if (code != scalpplot::kMeshRead) return code;
  m_meshVertices = std::move(mesh.vertices);
  m_meshIndexes = std::move(mesh.indexes);
  return code;
}

int Map3DX::LoadFileOBJ(char const*) { return scalpplot::kMeshObjNotRead; }

// Takes the window's size, or the viewport's when there is no window or it has an empty side. Each
// side is then limited on its own to 1 to 8192: 9000 by 600 becomes 8192 by 600.
QSize Map3DX::FrameSize() const {
  QSize size = m_hwnd ? m_hwnd->size() : m_viewport.size();
  if (size.width() < 1 || size.height() < 1) size = m_viewport.size();
  return size.boundedTo(QSize(8192, 8192)).expandedTo(QSize(1, 1));
}

void Map3DX::InitD3D(QWidget* window) {
  // A null window keeps the one already known.
  if (window) m_hwnd = window;
  m_frame = QImage(FrameSize(), QImage::Format_RGB32);
  m_frame.fill(0xFF000000);
  // Set before InitGraphics, which ends in Render; without the flag that would return at once and
  // leave the frame black.
  m_deviceReady = true;
  InitLight();
  InitGraphics();
}

// Render does nothing from here on until a new frame is made by InitD3D or Draw.
void Map3DX::CleanD3D() {
  m_deviceReady = false;
  m_frame = QImage();
}

void Map3DX::InitLight() {
  // Four white directional lights of half strength from the corners in front
  // of the head; a material of 0.1 ambient and 0.1 emissive under a white
  // ambient light.
  const scalpplot::Vec3 dirs[4] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}};
  for (int i = 0; i < 4; ++i) {
    // Each direction has the length of the square root of 3; Render's dot products need unit
    // vectors.
    const float n = std::sqrt(3.0f);
    m_lights[i] = {dirs[i].x / n, dirs[i].y / n, dirs[i].z / n};
  }
  m_lightDiffuse = 0.5f;
}

void Map3DX::InitGraphics() {
  // Colours are written into this copy, so the loaded mesh stays as it was read and each call
  // starts again from its positions.
  m_headVertices = m_meshVertices;
  m_headIndexes = m_meshIndexes;
  Marker const& marker = MarkerTable();
  m_markerVertices.clear();
  m_markerIndexes.clear();
  // Markers are made for all electrodes, also those switched off. The factor 0.1 makes their
  // radius about 0.077 around the electrode.
  for (size_t i = 0; i < m_cfg.m_electrodes.size(); ++i) {
    ElectInfo const& e = m_cfg.m_electrodes[i];
    for (int j = 0; j < kMarkerVertices; ++j) {
      m_markerVertices.push_back(CUSTOMVERTEX{static_cast<float>(e.x + 0.1 * marker.position[j].x),
                                              static_cast<float>(e.y + 0.1 * marker.position[j].y),
                                              static_cast<float>(e.z + 0.1 * marker.position[j].z),
                                              marker.normal[j].x, marker.normal[j].y, marker.normal[j].z,
                                              kMarkerColor});
      // Counted from the first marker vertex: electrode 2 starts at 480. MakeRenderLists adds the
      // number of head vertices.
      m_markerIndexes.push_back(static_cast<std::int32_t>(kMarkerVertices * i + j));
    }
  }
  RecomputeFacesOK();
  RecomputeColors();
}

void Map3DX::RecomputeFacesOK() {
  // The nearest count is part of the table's name: limit it before the look-up.
  AbstractMap::ComputeWeights();
  scalpplot::WeightTable& table = GetWeightTable();
  scalpplot::ElementList& entry = table.elements;
  // Filled anew on each call, since the positions of the vertices may have changed under the same
  // numbers.
  entry.clear();
  table.flat = false;
  // Vertices that are not chosen below get no colour from RecomputeColors and keep this one.
  for (CUSTOMVERTEX& v : m_headVertices) v.color = kSkinColor;
  for (size_t i = 0; i < m_headVertices.size(); ++i) {
    CUSTOMVERTEX const& v = m_headVertices[i];
    // A vertex must not lie below the low limit and must besides be above the high y limit or
    // beyond the z limit, so a low vertex counts only when its z is large enough.
    if (v.y >= m_lowY * m_scaleY && (v.y > m_highY * m_scaleY || v.z > m_highZ * m_scaleZ))
      entry.push_back(std::make_unique<FaceInfo>(static_cast<int>(i), v.x, v.y, v.z));
  }
  // A mesh that no vertex of which meets the limits is coloured as a whole instead of not at all.
  if (entry.empty())
    for (size_t i = 0; i < m_headVertices.size(); ++i) {
      CUSTOMVERTEX const& v = m_headVertices[i];
      entry.push_back(std::make_unique<FaceInfo>(static_cast<int>(i), v.x, v.y, v.z));
    }
  ComputeWeights();
}

// Works out the distance from each chosen vertex to the electrodes and lets NearestWeights turn
// the nearest ones into weights.
void Map3DX::ComputeWeights() {
  AbstractMap::ComputeWeights();
  const size_t n = m_cfg.m_electrodes.size();
  std::vector<std::pair<std::int32_t, double>> pairs(n);
  WeightList weights;
  for (auto& element : GetCacheEntry()) {
    auto& face = static_cast<FaceInfo&>(*element);
    for (size_t k = 0; k < n; ++k) {
      // An electrode that is switched off stays in the list at the largest distance, so that entry
      // k is still electrode k.
      double d = DBL_MAX;
      if (m_cfg.m_electrodes[k].on) {
        const double d2 = GetDistance2(face.position, m_cfg.m_electrodes[k]);
        // The distance comes in squared: 4 gives 2 for Linear, 8 for Cubic and 4 otherwise.
        d = m_cfg.m_algo == Interpolator::Linear ? std::sqrt(d2)
            : m_cfg.m_algo == Interpolator::Cubic ? std::pow(d2, 1.5)
                                                  : d2;
      }
      pairs[k] = {static_cast<std::int32_t>(k), d};
    }
    NearestWeights(pairs, static_cast<size_t>(m_cfg.m_nearest), weights);
    face.SetWeights(weights);
  }
  // The weights have changed, so a flattened copy of them no longer holds.
  GetWeightTable().flat = false;
}

void Map3DX::RecomputeHead() {
  if (m_values.empty()) return;
  AbstractMap::RecomputeHead();
}

void Map3DX::RecomputeColors() {
  AbstractMap::RecomputeColors();
  scalpplot::WeightTable& table = GetWeightTable();
  scalpplot::ElementList& entry = table.elements;
  AutoRangeFromElements();
  double step = (m_max - m_min) / m_numColors;
  // Equal ends of the range would make the division below one by zero.
  if (step == 0.0) step = 0.001;
  const int alpha = static_cast<int>(255 * m_opacity);
  for (size_t i = 0; i < entry.size(); ++i) {
    auto const& face = static_cast<FaceInfo const&>(*entry[i]);
    // The vertex number is used as an index, so one that does not fit the present head is skipped.
    if (face.vertex < 0 || static_cast<size_t>(face.vertex) >= m_headVertices.size()) continue;
    const double v = i < m_pointValues.size() ? m_pointValues[i] : 0.0;
    double scaled = (v - m_min) / step;
    // Limited before the cast, because a double outside the range of int has no defined result;
    // NaN and infinity take colour 0. With m_min = -10, a step of 1 and 20 colours, 10 gives 20
    // and ends at 19, and -50 ends at 0.
    int idx = std::isfinite(scaled) ? static_cast<int>(std::clamp(scaled, -1.0, static_cast<double>(m_numColors))) : 0;
    idx = std::clamp(idx, 0, m_numColors - 1);
    if (m_argbColors.empty()) continue;
    const int colour = ThresholdTest(v);
    // A negative result leaves the vertex the colour it already has.
    if (colour < 0) continue;
    // The reject colour is an RGB value: it goes into the vertex as ARGB with the opacity.
    m_headVertices[face.vertex].color =
        colour ? m_argbColors[std::min<size_t>(idx, m_argbColors.size() - 1)] : scalpplot::ToArgb(m_rejectColor, alpha);
  }
  // Render reads copies of the vertices, so new colours show only after the lists are made again.
  MakeRenderLists();
  Render();
}

void Map3DX::MakeRenderLists() {
  m_renderVertices = m_headVertices;
  m_renderIndexes = m_headIndexes;
  if (m_showElectrodes) {
    // The markers follow the head in one list, so their indexes move up by its size: behind 1000
    // head vertices, marker index 240 becomes 1240.
    const auto base = static_cast<std::int32_t>(m_headVertices.size());
    m_renderVertices.insert(m_renderVertices.end(), m_markerVertices.begin(), m_markerVertices.end());
    for (std::int32_t i : m_markerIndexes) m_renderIndexes.push_back(base + i);
  }
}

void Map3DX::Render() {
  if (!m_deviceReady || m_frame.isNull()) return;
  const float pi = 3.14159265358979f;
  // Points are row vectors, so the left matrix acts first: the head turns about its own origin and
  // is then shifted along z by m_zoom.
  const scalpplot::Matrix world = scalpplot::Multiply(
      scalpplot::YawPitchRoll(m_spinYaw * pi / 180.0f, m_spinPitch * pi / 180.0f, 0.0f),
      scalpplot::Translation(0.0f, 0.0f, m_zoom));
  // The camera: x mirrored, looking down the z axis from 25 units away; a
  // perspective of 45 degrees.
  scalpplot::Matrix view = scalpplot::Identity();
  view[0] = -1.0f;
  view[10] = -1.0f;
  view[14] = 25.0f;
  const scalpplot::Matrix all = scalpplot::Multiply(world, view);
  const int w = m_frame.width(), h = m_frame.height();
  // Remembered as the size FrameSize falls back on when the window has none.
  m_viewport = QRect(0, 0, w, h);
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  // The cotangent of half the viewing angle, about 2.414; it scales the height directly and the
  // width after division by the aspect.
  const float c = std::cos(pi / 8.0f) / std::sin(pi / 8.0f);

  std::vector<scalpplot::ScreenVertex> screen(m_renderVertices.size());
  for (size_t i = 0; i < m_renderVertices.size(); ++i) {
    CUSTOMVERTEX const& v = m_renderVertices[i];
    // The depth pz comes out as 25 minus the turned and shifted z, so larger values are farther
    // away.
    const float px = v.x * all[0] + v.y * all[4] + v.z * all[8] + all[12];
    const float py = v.x * all[1] + v.y * all[5] + v.z * all[9] + all[13];
    const float pz = v.x * all[2] + v.y * all[6] + v.z * all[10] + all[14];
    // Normals turn with the head (the world matrix); the lights stay put.
    float nx = v.nx * world[0] + v.ny * world[4] + v.nz * world[8];
    float ny = v.nx * world[1] + v.ny * world[5] + v.nz * world[9];
    float nz = v.nx * world[2] + v.ny * world[6] + v.nz * world[10];
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
      nx /= len;
      ny /= len;
      nz /= len;
    }
    float light = 0.0f;
    // The directions run from the light to the head, hence the minus sign; a light behind the
    // surface adds nothing instead of darkening it.
    for (auto const& l : m_lights) light += std::max(0.0f, -(nx * l.x + ny * l.y + nz * l.z));
    const float diffuse = m_lightDiffuse * light, base = 0.2f;  // ambient 0.1 + emissive 0.1
    const float r = ((v.color >> 16) & 0xFF) / 255.0f, g = ((v.color >> 8) & 0xFF) / 255.0f,
                b = (v.color & 0xFF) / 255.0f, a = ((v.color >> 24) & 0xFF) / 255.0f;
    scalpplot::ScreenVertex& s = screen[i];
    s.depth = pz;
    // A point at or behind the camera is put at the centre, which avoids dividing by zero or
    // mirroring it. With y = 1 at depth 25, sy is about 0.0966 and a frame 600 high puts it near
    // row 271.
    const float sx = pz > 0 ? c / aspect * px / pz : 0.0f, sy = pz > 0 ? c * py / pz : 0.0f;
    s.x = (sx + 1.0f) * 0.5f * w;
    // Turned over because picture rows count downwards.
    s.y = (1.0f - sy) * 0.5f * h;
    s.r = std::min(1.0f, r * diffuse + base);
    s.g = std::min(1.0f, g * diffuse + base);
    s.b = std::min(1.0f, b * diffuse + base);
    s.a = a;
  }
  scalpplot::SoftRenderer renderer;
  renderer.Begin(m_frame, 0xFF000000);
  renderer.DrawTriangles(screen, m_renderIndexes);
}

bool Map3DX::Draw(QPainter* painter, QRect const& rect, std::vector<double> const& values) {
  if (GetCacheEntry().empty()) RecomputeFacesOK();
  const QSize size = rect.size().boundedTo(QSize(8192, 8192));
  // The frame follows the rectangle, not the window. A new QImage has undefined contents; Render
  // clears it before drawing.
  if (size.width() > 0 && size.height() > 0 && m_frame.size() != size) {
    m_frame = QImage(size, QImage::Format_RGB32);
    m_deviceReady = true;
  }
  AbstractMap::Draw(painter, rect, values);
  // Needed even when no colour changed, as the frame may be new.
  Render();
  if (painter && !m_frame.isNull()) painter->drawImage(rect.topLeft(), m_frame);
  return true;
}

void Map3DX::ResizeViewport(QRect const& rect) {
  AbstractMap::ResizeViewport(rect);
  // Frame, vertices, weights and colours are all made again for the new size.
  CleanD3D();
  InitD3D(m_hwnd);
}

bool Map3DX::SelectPalette(int palette) {
  AbstractMap::SelectPalette(palette);
  // The opacity goes into the top byte: 0.5 becomes 127 shifted up by 24 bits. The colours are
  // fetched with an alpha of 0, so joining the bits does not disturb it.
  const std::uint32_t alpha = static_cast<std::uint32_t>(static_cast<int>(255 * m_opacity)) << 24;
  m_argbColors.resize(m_colors.size());
  for (size_t i = 0; i < m_colors.size(); ++i) m_argbColors[i] = alpha | (scalpplot::ToArgb(m_colors[i], 0));
  RecomputeColors();
  Render();
  return true;
}

void Map3DX::ChangeElectrode(std::vector<ElectInfo> const& electrodes, int nearest, bool recompute) {
  AbstractMap::ChangeElectrode(electrodes, nearest, recompute);
  // The markers follow the new electrodes.
  InitGraphics();
  // Goes through the colouring again, which joins the new markers to the render list.
  if (m_showElectrodes) ShowElectrodes(true);
}

bool Map3DX::ShowElectrodes(bool show) {
  const bool previous = AbstractMap::ShowElectrodes(show);
  RecomputeColors();
  Render();
  return previous;
}

// The percentage is the opacity, so 100 is fully opaque. A value out of range or equal to the
// present one changes nothing and returns false.
bool Map3DX::SetTransp(int percent) {
  if (percent < 0 || percent > 100 || percent / 100.0 == m_opacity) return false;
  m_opacity = percent / 100.0;
  // The alpha is part of the stored colours, so they are built anew and written to the vertices.
  SelectPalette(m_palette);
  Render();
  return true;
}

// Both angles are in degrees. Weights and colours do not depend on the view, so drawing again is
// enough.
void Map3DX::SetSpin(float yaw, float pitch) {
  m_spinYaw = yaw;
  m_spinPitch = pitch;
  Render();
}

int Map3DX::UpdateVertices(std::vector<CUSTOMVERTEX> const& vertices) {
  // The triangles name vertices by number, so the count must stay the same; otherwise nothing is
  // changed and -20 is returned.
  if (vertices.size() != m_headVertices.size()) return -20;
  m_headVertices = vertices;
  RecomputeFacesOK();
  RecomputeColors();
  return 0;
}

// The squared distance, without the root.
float Map3DX::GetDistance2D3D(scalpplot::Vec3 const& a, scalpplot::Vec3 const& b) const {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

void Map3DX::Get3DCoordsFrom2D(scalpplot::Vec3& vector, QPoint const&) const { vector = {0, 0, 0}; }

// Returns the index of the new point, 0 for the first.
int Map3DX::AddExtraPoint(ExtraPoint const& point) {
  m_extraPoints.push_back(point);
  return static_cast<int>(m_extraPoints.size()) - 1;
}
