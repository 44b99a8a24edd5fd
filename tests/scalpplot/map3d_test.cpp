/*
 * Checks the head map from its mesh files up to the painted picture. Small meshes are written to
 * the test directory or handed to the readers as text, and return codes and list sizes tell how
 * each was taken. The geometry test compares the built-in head with the PLY data it comes from.
 * The drawing tests run Setup first, then change view, transparency, threshold or range, and look
 * at vertex colours or at pixels of an off-screen image.
 */
#include "scalpplot/map3d.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screenshot_util.h"
#include "support/test_support.h"

namespace {

// The 10-10 positions written for the built-in head (head_1010.xml).
std::vector<ElectInfo> HeadElectrodes() {
  // Each element's tag serves as the electrode name. A line that does not yield all four fields is
  // skipped, and a file that cannot be opened gives an empty list, so a caller has to check the
  // size.
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/../../src/scalpplot/data/head_1010.xml");
  std::vector<ElectInfo> out;
  std::string line;
  while (std::getline(in, line)) {
    char name[32];
    double x, y, z;
    // The leading blank in the format skips any indentation, and the width 31 leaves room in the
    // buffer for the closing zero.
    if (std::sscanf(line.c_str(), " <%31s X=\"%lf\" Y=\"%lf\" Z=\"%lf\"", name, &x, &y, &z) == 4)
      out.emplace_back(name, x, y, z);
  }
  return out;
}

class Map3dTest : public ::testing::Test {
 protected:
  void SetUp() override { AbstractMap::SetUserCfgFileName(""); }
};

TEST_F(Map3dTest, BuiltinHeadIsClosedAndInTheMapsFrame) {
  Map3DX map(nullptr, {}, 4, "", "Head", 2);
  scalpplot::Mesh const& head = scalpplot::BuiltinHead();
  // Both loads fail on the map whose scalp entries are counted at the end, so that count also
  // shows that a failed load leaves the head in place.
  EXPECT_EQ(map.LoadFile(""), -20);
  EXPECT_EQ(map.LoadFile("head.stl"), -20);
  EXPECT_EQ(head.vertices.size(), 13536u);
  // As many vertices as indexes: each triangle corner has a vertex of its own, 13536 / 3 = 4512
  // triangles.
  EXPECT_EQ(head.indexes.size(), head.vertices.size());
  float lowY = 1e9f, highY = -1e9f;
  for (CUSTOMVERTEX const& v : head.vertices) {
    lowY = std::min(lowY, v.y);
    highY = std::max(highY, v.y);
  }
  EXPECT_NEAR(highY, 6.1f, 0.01f);
  EXPECT_NEAR(lowY, -4.5f, 0.01f);
  // The nose points to -z, the first record negated; the top's normal points up.
  scalpplot::Mesh file;
  ASSERT_EQ(scalpplot::ReadPlyMesh(scalpplot::BuiltinHeadPly(), file), 0);
  CUSTOMVERTEX const& first = file.vertices[file.indexes[0]];
  // Negating x and z together is a half turn about the vertical axis, so the head is turned round
  // and not mirrored.
  EXPECT_EQ(head.vertices[0].x, -first.x);
  EXPECT_EQ(head.vertices[0].z, -first.z);
  EXPECT_GT(head.vertices[0].ny, 0.9f);
  // Every edge of the shared mesh is used twice: the surface is closed.
  std::map<std::pair<int, int>, int> edges;
  // The edges are counted on the file's mesh, where triangles share vertex indexes; in the
  // expanded head no two triangles would have an edge in common.
  for (size_t t = 0; t < file.indexes.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      int a = file.indexes[t + k], b = file.indexes[t + (k + 1) % 3];
      // The smaller index goes first, so both directions of an edge share one key: triangle 5, 2,
      // 9 counts {2,5}, {2,9} and {5,9}. A count of 1 would mean a hole.
      ++edges[{std::min(a, b), std::max(a, b)}];
    }
  for (auto const& [edge, count] : edges) ASSERT_EQ(count, 2);
  // The scalp limits pick the upper head and the back, not the face.
  EXPECT_GT(map.GetCacheEntry().size(), 4000u);
  EXPECT_LT(map.GetCacheEntry().size(), 10000u);
}

TEST_F(Map3dTest, TransparencyViewsAndMarkers) {
  auto electrodes = HeadElectrodes();
  ASSERT_GT(electrodes.size(), 80u);
  Map3DX map(nullptr, electrodes, 4, "", "Head", 2);
  map.Setup(nullptr);
  // False comes back for 100 on a fresh map as well as for values outside 0 to 100.
  EXPECT_FALSE(map.SetTransp(100));
  EXPECT_FALSE(map.SetTransp(101));
  EXPECT_FALSE(map.SetTransp(-1));
  EXPECT_TRUE(map.SetTransp(50));
  // The top byte is the alpha: 50 percent of 255 is 127.5, cut to 127.
  for (std::uint32_t c : map.GetArgbColors()) ASSERT_EQ(c >> 24, 127u);
  map.ViewTop();
  EXPECT_EQ(map.GetSpinYaw(), 0.0f);
  EXPECT_EQ(map.GetSpinPitch(), 90.0f);
  map.ShowElectrodes(true);
  auto const& indexes = map.GetRenderIndexes();
  // The markers' indexes are appended behind those of the head, 240 for each electrode.
  // GetNumFaces serves here as a count of indexes, not of triangles.
  ASSERT_EQ(indexes.size(), static_cast<size_t>(map.GetNumFaces()) + 240 * electrodes.size());
  // Marker vertices follow the head's in the same numbering, so the first marker index equals the
  // number of head vertices.
  EXPECT_EQ(indexes[map.GetNumFaces()], map.GetNumVertices());
  EXPECT_EQ(indexes.back(), map.GetNumVertices() + 240 * static_cast<int>(electrodes.size()) - 1);
  const float zoom = map.GetZoom();
  map.ZoomIn();
  EXPECT_EQ(map.GetZoom(), zoom + 1.0f);
}

TEST_F(Map3dTest, RejectedVerticesKeepTheirColour) {
  // With a single electrode and one nearest neighbour, every scalp vertex takes the value 1.0, so
  // any cache entry will do for the check.
  Map3DX map(nullptr, {ElectInfo("Cz", 0, 6.1, 0)}, 1, "", "Reject", 2);
  map.Setup(nullptr);
  // The value 1.0 lies below 100, so the whole scalp is rejected.
  map.SetThresholdValue(AbstractMap::ThreshAbove, 100.0);
  map.Draw(nullptr, QRect(0, 0, 64, 64), {1.0});
  auto const& entry = map.GetCacheEntry();
  ASSERT_FALSE(entry.empty());
  // An entry of this map's cache is a FaceInfo, whose vertex is an index into the head vertices.
  const int vertex = static_cast<FaceInfo const&>(*entry.front()).vertex;
  // Palette 2 rejects in grey RGB(128, 128, 128), opaque.
  EXPECT_EQ(map.GetHeadVertices()[vertex].color, 0xFF808080u);
  map.SetThresholdValue(AbstractMap::ThreshNone, 0);
  // A fixed range of 0 to 1 puts the value 1.0 at its upper end, which must give the last palette
  // entry and not one beyond it.
  map.SetRange(0.0, 1.0, false, false);
  map.Draw(nullptr, QRect(0, 0, 64, 64), {1.0});
  EXPECT_EQ(map.GetHeadVertices()[vertex].color, map.GetArgbColors().back());
}

TEST_F(Map3dTest, TopViewShowsTheColouredScalp) {
  auto electrodes = HeadElectrodes();
  std::vector<double> values;
  for (ElectInfo const& e : electrodes) values.push_back(-e.z);  // front high, back low
  Map3DX map(nullptr, electrodes, 4, "", "Top", 1);
  map.Setup(nullptr);
  map.ViewTop();
  QImage window(512, 512, QImage::Format_RGB32);
  // The white fill makes the black corner below a proof that Draw paints its own background.
  window.fill(Qt::white);
  QPainter painter(&window);
  map.Draw(&painter, QRect(0, 0, 512, 512), values);
  // The painter has to be finished before the image is saved and read.
  painter.end();
  SaveScreenshot(window, "head_top");
  // Corners: black background. Middle: the head, reddish in the front
  // (upper half of the picture? the nose side) and bluish at the back.
  EXPECT_EQ(window.pixel(2, 2) & 0xFFFFFF, 0u);
  const QColor centre(window.pixel(256, 256));
  // A sum above 60 tells the head from the black background without fixing its shade.
  EXPECT_GT(centre.red() + centre.green() + centre.blue(), 60);
  // Find front and back of the head along the vertical centre line.
  int top = -1, bottom = -1;
  for (int y = 0; y < 512; ++y)
    if ((window.pixel(256, y) & 0xFFFFFF) != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  // With more than 150 rows between the ends, the two samples taken 40 rows inside them are at
  // least 71 rows apart. A column that is all black stops the test here too.
  ASSERT_GT(bottom - top, 150);
  const QColor upper(window.pixel(256, top + 40)), lower(window.pixel(256, bottom - 40));
  // Palette 1: blue (low) to red (high); the nose side is high.
  const bool noseUp = upper.red() > upper.blue();
  // Only a difference between the two ends is required, so the test does not depend on which way
  // up the nose is shown.
  EXPECT_NE(noseUp, lower.red() > lower.blue());

  // The side and front views reuse the same map, so the markers switched on here also appear in
  // the front picture. Both pictures are only saved, not checked.
  map.ViewLeft();
  map.ShowElectrodes(true);
  map.SetTransp(60);
  QImage side(512, 512, QImage::Format_RGB32);
  QPainter p2(&side);
  map.Draw(&p2, QRect(0, 0, 512, 512), values);
  p2.end();
  SaveScreenshot(side, "head_left");
  map.ViewFront();
  map.SetTransp(100);
  QImage front(512, 512, QImage::Format_RGB32);
  QPainter p3(&front);
  map.Draw(&p3, QRect(0, 0, 512, 512), values);
  p3.end();
  SaveScreenshot(front, "head_front");
}

// The sizes count only when the code is 0; after an error the mesh lists have to be empty.
struct ReaderCase {
  const char* name;
  const char* text;
  int code;
  size_t vertices, indexes;
};

TEST_F(Map3dTest, MeshReaderCodes) {
  // The file extension chooses the reader, in upper or lower case. The inputs cover wrong headers,
  // oversized counts and face indexes beyond the vertices: g.ply names vertex 7 of 3, and k.xml
  // claims a billion vertices but holds one, so its index 5 is refused.
  const ReaderCase cases[] = {
      {"a.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       0, 3, 3},
      {"b.PLY", "PLY\nformat binary_little_endian 1.0\nend_header\n", -12, 0, 0},
      {"c.ply", "ply\nformat binary_big_endian 1.0\nend_header\n", -13, 0, 0},
      {"d.ply", "solid\n", -11, 0, 0},
      {"e.ply", "ply\nformat ascii 1.0\nelement face 1\nend_header\n", -14, 0, 0},
      {"f.ply", "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nend_header\n0\n", -15, 0, 0},
      {"g.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
       -16, 0, 0},
      // A quad becomes two triangles.
      {"h.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n",
       0, 4, 6},
      {"i.xml", "<DOC><Vertices Count=\"3\"><Vertex X=\"1\"/><Vertex Y=\"2\"/><Vertex Z=\"3\"/></Vertices></DOC>", 0, 3, 0},
      {"j.XML", "<DOC><Vertices", -20, 0, 0},
      {"k.xml", "<DOC><Vertices Count=\"1000000000\"><Vertex/></Vertices><Faces Count=\"1\"><Face X=\"0\" Y=\"0\" Z=\"5\"/></Faces></DOC>",
       -16, 0, 0},
      {"l.obj", "v 0 0 0\n", -10, 0, 0},
  };
  for (ReaderCase const& c : cases) {
    const std::string path = qextest::TestRoot() + c.name;
    qextest::WriteFile(path, c.text);
    Map3DX map(nullptr, {}, 1, path.c_str(), "Reader", 2);
    // The constructor has already been given this path; loading again yields the code, and the
    // sizes show that a second load replaces the mesh instead of adding to it.
    EXPECT_EQ(map.LoadFile(path.c_str()), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(map.GetMeshVertices().size(), c.vertices) << c.name;
      EXPECT_EQ(map.GetMeshIndexes().size(), c.indexes) << c.name;
    } else {
      EXPECT_TRUE(map.GetMeshVertices().empty()) << c.name;  // a fresh map keeps its empty lists
    }
  }
}

TEST_F(Map3dTest, PlyNormalsAreTakenByName) {
  const std::string header = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n";
  // Colours stand in the columns where the other text has normals. A reader going by position
  // would take 200 as nx.
  const std::string colours = header + "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n1 2 3 200 100 50\n";
  const std::string normals = header + "property float nx\nproperty float ny\nproperty float nz\nend_header\n1 2 3 0 0 1\n";
  scalpplot::Mesh mesh;
  ASSERT_EQ(scalpplot::ReadPlyMesh(colours, mesh), 0);
  EXPECT_EQ(mesh.vertices[0].nx, 0.0f);
  EXPECT_EQ(mesh.vertices[0].z, 3.0f);
  ASSERT_EQ(scalpplot::ReadPlyMesh(normals, mesh), 0);
  EXPECT_EQ(mesh.vertices[0].nz, 1.0f);
  // The XML reader takes counts only as far as the file holds elements.
  const char xml[] = "<DOC><Vertices Count=\"2\"><Vertex X=\"1\"/><Vertex X=\"2\"/><Vertex X=\"3\"/></Vertices></DOC>";
  // One less than the array size leaves out the closing zero. The mesh still holds the vertex read
  // before, so a size of exactly 2 shows that the old contents are replaced.
  ASSERT_EQ(scalpplot::ReadXmlMesh(xml, sizeof xml - 1, mesh), 0);
  EXPECT_EQ(mesh.vertices.size(), 2u);
}

TEST_F(Map3dTest, MeshWithoutScalpColoursEveryVertex) {
  const std::string path = qextest::TestRoot() + "low.xml";
  // All three points lie at heights 0 to 1, where no vertex counts as scalp; the map then gives
  // each of them a cache entry, already on construction.
  qextest::WriteFile(path, "<DOC><Vertices Count=\"3\"><Vertex X=\"0\" Y=\"0\" Z=\"0\"/><Vertex X=\"1\"/><Vertex Y=\"1\"/></Vertices>"
                           "<Faces Count=\"1\"><Face X=\"0\" Y=\"1\" Z=\"2\"/></Faces></DOC>");
  Map3DX map(nullptr, {ElectInfo("A", 0, 0, 0)}, 1, path.c_str(), "Low", 2);
  EXPECT_EQ(map.GetCacheEntry().size(), 3u);
  std::vector<CUSTOMVERTEX> moved(map.GetHeadVertices(), map.GetHeadVertices() + 3);
  // An empty list is refused, while one with as many vertices as the head is taken.
  EXPECT_EQ(map.UpdateVertices({}), -20);
  EXPECT_EQ(map.UpdateVertices(moved), 0);
}

}  // namespace
