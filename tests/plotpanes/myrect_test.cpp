/*
 * Checks the integer rectangle that is described by centre and size, and the placement of one box
 * per sensor inside a frame. Montage builds the sensors, from the positions file or by hand, and
 * Get2DViewRegions fills a map from its list of pointers. The resulting maps are keyed by those
 * pointers, so the Montage must live as long as its regions. Most placements are then judged by
 * one shared rule: boxes lie inside the frame and do not overlap.
 */
#include "plotpanes/myrect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tracecore/sensors.h"

namespace {

TEST(MyRect, EdgesContainmentAndOverlap) {
  // Half the size is an integer division: 7 / 2 = 3 gives 10 - 3 and 10 + 3.
  const MyRect r(10, 20, 7, 5);  // 7 - 13 by 18 - 22
  EXPECT_EQ(r.GetLeft(), 7);
  EXPECT_EQ(r.GetRight(), 13);
  EXPECT_EQ(r.GetTop(), 18);
  EXPECT_EQ(r.GetBottom(), 22);
  const MyRect one(4, 4, 1, 1);
  // Both edges belong to the rectangle, so a width of 1 has the same left and right. For the same
  // reason a rectangle contains itself and its corner point 13, 22.
  EXPECT_EQ(one.GetLeft(), one.GetRight());
  EXPECT_TRUE(r.Contains(r));
  EXPECT_TRUE(r.Contains(13, 22));
  EXPECT_FALSE(r.Contains(14, 22));
  struct Case {
    MyRect other;
    bool overlap;
  };
  // An even width of 6 also reaches 3 to the left: 16 - 3 = 13 still touches the right edge 13,
  // while 17 - 3 = 14 does not. Sharing an edge counts as overlap because edges are inclusive.
  for (const Case& c : {Case{MyRect(16, 20, 6, 4), true},   // shares the edge x = 13
                        Case{MyRect(17, 20, 6, 4), false},  // one pixel apart
                        Case{MyRect(10, 20, 40, 1), true},  // crosses it
                        Case{MyRect(10, 26, 2, 4), false},  // top 24 below the bottom 22
                        Case{MyRect(10, 10, 2, 2), false}}) {
    EXPECT_EQ(r.Overlap(c.other), c.overlap) << c.other.m_cx << "," << c.other.m_cy;
  }
  MyRect copy;
  copy = r;
  auto const& self_copy = copy;  // the same object, under another name
  // Assigning an object to itself must leave it whole; the second name keeps the compiler from
  // warning about it.
  copy = self_copy;
  EXPECT_EQ(copy.m_width, 7);
}

// owned keeps the sensors alive and list holds plain pointers to them, in the same order. The
// sensors are on the heap, so the pointers stay valid when a Montage is returned by value.
struct Montage {
  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<const SensorType*> list;
  void Add(const std::string& name, double x, double y) {
    owned.push_back(std::make_unique<SensorType>(name.c_str(), 256, 0x20001, true, Sensor::Physical));
    owned.back()->SetCoords2D({x, y});
    list.push_back(owned.back().get());
  }
  // Gives the first sensor of that name, or null if there is none.
  const SensorType* Find(const std::string& name) const {
    for (const auto& s : owned)
      if (s->GetName() == name) return s.get();
    return nullptr;
  }
};

// Positions projected from MNE's montages by make_montage_positions.py.
Montage Load(const std::string& which) {
  Montage m;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/montage_positions.txt");
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string montage, name;
    double x = 0, y = 0;
    // Lines that do not parse and lines of other montages are skipped, so one file can serve
    // several montages.
    if (fields >> montage >> name >> x >> y && montage == which) m.Add(name, x, y);
  }
  return m;
}

void ExpectSeparateBoxesInside(const std::map<const SensorType*, MyRect>& regions, const MyRect& frame) {
  for (auto a = regions.begin(); a != regions.end(); ++a) {
    EXPECT_TRUE(frame.Contains(a->second)) << a->first->GetName();
    EXPECT_GT(a->second.m_width, 2);
    // Starting after a compares a pair once and keeps a box from being compared with itself.
    for (auto b = std::next(a); b != regions.end(); ++b)
      EXPECT_FALSE(a->second.Overlap(b->second)) << a->first->GetName() << " " << b->first->GetName();
  }
}

TEST(ScalpRegions, ClassicAndBiosemiMontagesGetSeparateBoxesInTheFrame) {
  struct Case {
    const char* montage;
    size_t count;
  };
  for (const Case& c : {Case{"standard_1020", 19}, Case{"biosemi64", 64}}) {
    SCOPED_TRACE(c.montage);
    const Montage m = Load(c.montage);
    ASSERT_EQ(m.list.size(), c.count);
    const MyRect frame(400, 300, 800, 600);
    std::map<const SensorType*, MyRect> regions;
    EXPECT_EQ(Get2DViewRegions(regions, m.list, frame), static_cast<int>(c.count));
    ExpectSeparateBoxesInside(regions, frame);
    // The boxes keep the head's arrangement.
    EXPECT_LT(regions[m.Find("Fp1")].m_cy, regions[m.Find("Cz")].m_cy);
    // Screen y grows downwards, so the front of the head has the smaller values and O1 lies below
    // Cz.
    EXPECT_LT(regions[m.Find("Cz")].m_cy, regions[m.Find("O1")].m_cy);
    EXPECT_LT(regions[m.Find("T7")].m_cx, regions[m.Find("Cz")].m_cx);
    EXPECT_LT(regions[m.Find("Cz")].m_cx, regions[m.Find("T8")].m_cx);
  }
}

TEST(ScalpRegions, DenseCapsStaySeparate) {
  // 257 electrodes evenly over the upper head (a golden-angle spiral).
  Montage cap;
  // The golden angle, about 2.4 rad or 137.5 degrees, keeps successive points from lining up in
  // spokes.
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < 257; ++i) {
    // Equal steps in height give equal areas on a sphere, hence the even spacing. i = 0 is the
    // pole, and i = 256 gives acos(1 / 257) = 1.567, just short of the equator.
    const double theta = std::acos(1.0 - i / 257.0);
    cap.Add("E" + std::to_string(i + 1), theta * std::cos(golden * i), -theta * std::sin(golden * i));
  }
  const MyRect frame(960, 540, 1920, 1080);
  std::map<const SensorType*, MyRect> regions;
  EXPECT_EQ(Get2DViewRegions(regions, cap.list, frame), 257);
  // The few closer pairs (at the spiral's pole) would overlap at the exact
  // places: the boxes stand in a grid, apart.
  ExpectSeparateBoxesInside(regions, frame);
  for (const auto& [s, r] : regions) EXPECT_GT(r.m_height, 20) << s->GetName();
}

// A second electrode at one position (T3 beside T7, as caps of both
// namings list) or a pair far closer than the cap's spacing leaves the
// boxes the size of the cap without it, and apart.
TEST(ScalpRegions, CloseOrCoincidentElectrodesDoNotShrinkTheBoxes) {
  const MyRect frame(800, 500, 1600, 1000);
  Montage plain = Load("biosemi64");
  std::map<const SensorType*, MyRect> alone;
  Get2DViewRegions(alone, plain.list, frame);
  // The size of a box without the extra electrode is the measure for both cases below.
  const MyRect usual = alone[plain.Find("Cz")];
  // Boxes this large make the 10 % allowance more than a rounding error of a pixel or two.
  ASSERT_GT(usual.m_height, 40);
  struct Case {
    const char* what;
    double dx, dy;
  };
  for (const Case& c : {Case{"coincident", 0, 0}, Case{"close", 0.004, 0.002}}) {
    SCOPED_TRACE(c.what);
    Montage m = Load("biosemi64");
    std::array<double, 2> t7{};
    m.Find("T7")->GetCoords2D(t7);
    // T3 goes exactly onto T7 in the first case and a tiny step beside it in the second, making 65
    // sensors.
    m.Add("T3", t7[0] + c.dx, t7[1] + c.dy);
    std::map<const SensorType*, MyRect> regions;
    EXPECT_EQ(Get2DViewRegions(regions, m.list, frame), 65);
    for (const auto& [s, r] : regions) {
      EXPECT_TRUE(frame.Contains(r)) << s->GetName();
      // At least 90 % of the usual height, written with integers: a usual height of 50 allows 45.
      EXPECT_GE(r.m_height * 10, usual.m_height * 9) << s->GetName();
      EXPECT_GE(r.m_width * 10, usual.m_width * 9) << s->GetName();
    }
    ExpectSeparateBoxesInside(regions, frame);
  }
}

TEST(ScalpRegions, SmallListsAndTheNameKeyedForm) {
  Montage m;
  m.Add("A", 0, 0);
  // The odd entry with a null key is there to show whether a call with a single sensor touches the
  // map.
  std::map<const SensorType*, MyRect> regions{{nullptr, MyRect(1, 1, 1, 1)}};
  EXPECT_EQ(Get2DViewRegions(regions, m.list, MyRect(50, 50, 100, 100)), 1);  // unchanged
  m.Add("B", 1, 1);
  std::map<std::string, MyRect> byName{{"old", MyRect()}};
  EXPECT_EQ(Get2DViewRegions(byName, m.list, MyRect(150, 150, 300, 300)), 2);
  // With two sensors the map is filled afresh, and entries from before the call are removed.
  EXPECT_EQ(byName.count("old"), 0u);
  EXPECT_TRUE(MyRect(150, 150, 300, 300).Contains(byName["A"]));
  EXPECT_FALSE(byName["A"].Overlap(byName["B"]));
  EXPECT_LT(byName["A"].m_cx, byName["B"].m_cx);
}

TEST(ScalpRegions, SensorsOnOneLineStandOnTheCentreLine) {
  Montage column;
  // There is no spread in x to scale by, so the boxes must go to the frame's centre, x = 200, and
  // differ in y alone.
  for (int i = 0; i < 5; ++i) column.Add("C" + std::to_string(i), 0.3, i * 0.1);  // all one x
  const MyRect frame(200, 300, 400, 600);
  std::map<const SensorType*, MyRect> regions;
  EXPECT_EQ(Get2DViewRegions(regions, column.list, frame), 5);
  ExpectSeparateBoxesInside(regions, frame);
  for (const auto& [s, r] : regions) EXPECT_EQ(r.m_cx, 200) << s->GetName();

  Montage same;  // every sensor in one place: boxes shrink to nothing, the placement ends
  for (int i = 0; i < 3; ++i) same.Add("S" + std::to_string(i), 1, 1);
  regions.clear();
  EXPECT_EQ(Get2DViewRegions(regions, same.list, frame), 3);
  // Coincident sensors cannot be told apart by position, so the frame is the one thing required
  // here and not separation.
  for (const auto& [s, r] : regions) EXPECT_TRUE(frame.Contains(r));
}

}  // namespace
