// The shipped 3-D electrode positions as the recording viewer hands them to a
// 3-D scalp map: every electrode of a recording with 10-20 names sits on the
// map's built-in head, on its own side.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "formkit/sensors/electrodes.h"
#include "platform/os/folders.h"
#include "scalpplot/headmesh.h"
#include "scalpplot/map3d.h"
#include "scalpplot/screenshot_util.h"
#include "support/synthetic_recording.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/rawviewer.h"

namespace {

using Vec = std::array<double, 3>;

Vec Sub(Vec a, Vec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Along(Vec a, Vec d, double t) { return {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}; }

// The point of triangle abc nearest to p (regions of the triangle's plane, as
// in Ericson's "Real-Time Collision Detection").
Vec NearestOnTriangle(Vec p, Vec a, Vec b, Vec c) {
  const Vec ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec bp = Sub(p, b);
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Along(a, ab, d1 / (d1 - d3));
  const Vec cp = Sub(p, c);
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Along(a, ac, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return Along(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1.0 / (va + vb + vc);
  return Along(Along(a, ab, vb * denom), ac, vc * denom);
}

// Distance from p to the built-in head's triangles. The positions were cast on
// the smooth surface the mesh approximates, so "on the head" is within 0.1
// (about 2 mm): the flat triangles cut the curves near the ears by about that.
double DistanceToHead(Vec p) {
  scalpplot::Mesh const& head = scalpplot::BuiltinHead();
  double best = std::numeric_limits<double>::max();
  auto at = [&](size_t k) {
    CUSTOMVERTEX const& v = head.vertices[head.indexes[k]];
    return Vec{v.x, v.y, v.z};
  };
  for (size_t t = 0; t + 2 < head.indexes.size(); t += 3) {
    const Vec q = NearestOnTriangle(p, at(t), at(t + 1), at(t + 2));
    best = std::min(best, std::sqrt(Dot(Sub(p, q), Sub(p, q))));
  }
  return best;
}

// The channel names of the BrainVision test recording (tests/data/peer):
// 28 electrodes, "FP1" and "FP2" in capitals, and four without a position.
const std::vector<std::string> kVhdrNames = {
    "FP1", "FP2", "F3",  "F4",  "C3",  "C4",  "P3",  "P4",  "O1",  "O2",  "F7",  "F8", "P7", "P8", "Fz", "FCz",
    "Cz",  "CPz", "Pz",  "POz", "FC1", "FC2", "CP1", "CP2", "FC5", "FC6", "CP5", "CP6", "HL", "HR", "Vb", "ReRef"};

// The side of the head a 10-05 name names: odd numbers left, even right,
// "z" the midline (a trailing "h", a half step, does not count). +1 is left:
// the map's frame has +x to the left ear.
int Side(std::string name) {
  if (name.size() > 1 && name.back() == 'h') name.pop_back();
  const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
  if (last == 'z') return 0;
  return (last - '0') % 2 ? 1 : -1;
}

void ExpectOnItsSide(rawviewer::ElectInfo const& e) {
  switch (Side(e.name)) {
    case 0: EXPECT_LT(std::abs(e.x), 0.1) << e.name; break;
    case 1: EXPECT_GT(e.x, 0.15) << e.name << " is on the left"; break;
    default: EXPECT_LT(e.x, -0.15) << e.name << " is on the right"; break;
  }
}

class HeadElectrodes : public testing::Test {
 protected:
  void SetUp() override {
    m_savedFolder = platform::ProgramFolder();
    platform::SetProgramFolder(QEX_PROGRAM_DIR);  // the shipped electrode files
    AbstractMap::SetUserCfgFileName("");
    qextest::SyntheticSpec spec;
    spec.sensors.clear();
    for (std::string const& name : kVhdrNames) spec.sensors.push_back({name, 0x20001});
    m_recording = std::make_unique<qextest::SyntheticRecording>(spec);
    ASSERT_EQ(m_recording->Open(), 0);
  }
  void TearDown() override {
    m_recording->FileClose();
    platform::SetProgramFolder(m_savedFolder);
  }

  // What the viewer's open does: positions from the files, then the 3-D map's
  // electrode records.
  std::vector<rawviewer::ElectInfo> Records() {
    std::list<SensorType const*> sensors;
    m_recording->GetTIT()->GetSensorsListOfType(sensors, rawviewer::kPositionedSensors, Sensor::Physical);
    std::list<SensorType*> targets;
    for (SensorType const* s : sensors) targets.push_back(const_cast<SensorType*>(s));
    WinPlatform platform;
    EXPECT_EQ(LoadElectrodesPositions(&platform, targets), 0);
    std::list<SensorType const*> positioned;
    for (SensorType const* s : sensors)
      if (s->HasCoords3D()) positioned.push_back(s);
    return rawviewer::MakeElectrodes(positioned, true);
  }

  std::unique_ptr<qextest::SyntheticRecording> m_recording;
  std::string m_savedFolder;
};

}  // namespace

TEST_F(HeadElectrodes, TenTwentyNamesLieOnTheBuiltInHeadOnTheirSide) {
  const auto records = Records();
  std::vector<std::string> names;
  for (auto const& e : records) names.push_back(e.name);
  // Upper-case "FP1" finds the file's "Fp1"; the four other channels have no position.
  const std::vector<std::string> electrodes(kVhdrNames.begin(), kVhdrNames.end() - 4);
  ASSERT_EQ(names, electrodes);
  for (auto const& e : records) {
    EXPECT_LT(DistanceToHead({e.x, e.y, e.z}), 0.1) << e.name;
    ExpectOnItsSide(e);
  }
  auto find = [&](char const* name) {
    return *std::find_if(records.begin(), records.end(), [&](auto const& e) { return e.name == name; });
  };
  // Cz at the top of the head (the vertex at y = 6.1), FP1 in front (the nose
  // points to -z), O1 at the back, C3 and F7 further left than C3 is high.
  EXPECT_GT(find("Cz").y, 5.8);
  EXPECT_LT(find("FP1").z, -3.0);
  EXPECT_GT(find("O1").z, 3.0);
  EXPECT_GT(find("F7").x, find("C3").x);
  EXPECT_LT(find("F7").y, find("C3").y);
}

TEST_F(HeadElectrodes, EveryShippedPositionLiesOnTheBuiltInHead) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((std::string(QEX_PROGRAM_DIR) + "/eeg_pos_3d.xml").c_str()));
  std::vector<std::unique_ptr<SensorType>> sensors;
  for (pugi::xml_node e : doc.child("DOC").children())
    sensors.push_back(std::make_unique<SensorType>(e.name(), 256, 0x20001, true, Sensor::Physical));
  ASSERT_GT(sensors.size(), 300u);
  std::list<SensorType*> targets;
  std::list<SensorType const*> all;
  for (auto const& s : sensors) {
    targets.push_back(s.get());
    all.push_back(s.get());
  }
  WinPlatform platform;
  ASSERT_EQ(LoadElectrodesPositions(&platform, targets), 0);
  for (auto const& e : rawviewer::MakeElectrodes(all, true)) {
    EXPECT_LT(DistanceToHead({e.x, e.y, e.z}), 0.1) << e.name;
    ExpectOnItsSide(e);
  }
}

TEST_F(HeadElectrodes, ThreeDMapShowsThemOnTheHead) {
  std::vector<ElectInfo> electrodes;
  std::vector<double> values;
  for (auto const& e : Records()) {
    electrodes.emplace_back(e.name.c_str(), e.x, e.y, e.z);
    values.push_back(e.x);  // high on the left
  }
  Map3DX map(nullptr, electrodes, 4, "", "VhdrHead", 1);
  map.Setup(nullptr);
  map.ShowElectrodes(true);
  struct View {
    char const* name;
    void (Map3DX::*turn)();
  } views[] = {{"vhdr_head_left", &Map3DX::ViewLeft},
               {"vhdr_head_top", &Map3DX::ViewTop},
               {"vhdr_head_front", &Map3DX::ViewFront}};
  for (View const& v : views) {
    (map.*v.turn)();
    QImage picture(512, 512, QImage::Format_RGB32);
    QPainter painter(&picture);
    map.Draw(&painter, QRect(0, 0, 512, 512), values);
    painter.end();
    SaveScreenshot(picture, v.name);
    // The markers are yellow-ish: some show in every view.
    int markers = 0;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const QColor c(picture.pixel(x, y));
        if (c.red() > 100 && c.green() > 100 && c.blue() < c.red() / 2) ++markers;
      }
    EXPECT_GT(markers, 50) << v.name;
  }
}
