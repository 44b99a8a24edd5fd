/*
 * Checks the settings, names and value handling that the map base class keeps apart from any real
 * window: parents and painters are null throughout. The fixture sets the class-wide settings file
 * name before each of its tests, and the last test installs a file of its own and then resets the
 * name. Most maps are checked straight after construction; where colours or head state matter,
 * Setup runs first, and Draw takes the values.
 */
#include "scalpplot/abstractmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "support/test_support.h"

namespace {

// Positions step by (0.2, 0.1) from (-0.5, 0), so no two electrodes coincide: for n = 3 they are
// (-0.5, 0), (-0.3, 0.1) and (-0.1, 0.2).
std::vector<ElectInfo> Electrodes(int n) {
  std::vector<ElectInfo> list;
  for (int i = 0; i < n; ++i) list.emplace_back(("E" + std::to_string(i)).c_str(), -0.5 + 0.2 * i, 0.1 * i, 0.0);
  return list;
}

class NoSettingsFile : public ::testing::Test {
 protected:
  // The name is set through the class and outlives each map, so a path installed by another test
  // would otherwise still apply here.
  void SetUp() override { AbstractMap::SetUserCfgFileName(""); }
};

TEST_F(NoSettingsFile, ConfigurationNamesAndTheirOrder) {
  AbstractMap map(nullptr, {}, 8, "", "S", 2);  // fills the algorithm names
  AbstractMapCFG cfg;
  cfg.m_algo = Interpolator::Cubic;
  cfg.m_nearest = 8;
  cfg.m_electrodes = {ElectInfo("Fz", 0, -0.3, 0), ElectInfo("Cz", 0, 0, 0), ElectInfo("Pz", 0, 0.3, 0)};
  cfg.m_electrodes[2].on = false;
  // Two dashes meet because no mask file name is set, and Pz is missing because it is switched
  // off.
  EXPECT_STREQ(cfg.GetName(), "Cubic-8--Fz-Cz-");

  // Fz changes its place and the switched-off Pz its name. Neither configuration sorts before the
  // other, so an ordered container would treat them as the same key.
  AbstractMapCFG moved = cfg;
  moved.m_electrodes[0].x = 0.5;
  moved.m_electrodes[2].name = "Oz";
  EXPECT_FALSE(cfg < moved);
  EXPECT_FALSE(moved < cfg);

  AbstractMapCFG none;
  none.m_algo = Interpolator::Linear;
  none.m_nearest = 3;
  std::snprintf(none.m_fileName, sizeof none.m_fileName, "mask.bmp");
  EXPECT_STREQ(none.GetName(), "Linear-3-mask.bmp-");

  ElementInfo empty;
  EXPECT_EQ(empty.ComputeValue({1.0, 2.0}), 0.0);
  PixelInfo p(1, 2);
  p.SetWeights({{0, 0.25}, {1, 0.75}, {7, 1.0}});  // an index without value adds nothing
  // 0.25 * 4 + 0.75 * 8 = 7.
  EXPECT_DOUBLE_EQ(p.ComputeValue({4.0, 8.0}), 7.0);

  ElectValueInfo v;
  v.name = "T7";
  v.m_value1 = 5;
  ElectValueInfo& self = v;
  v = self;
  EXPECT_EQ(v.name, "T7");
  EXPECT_EQ(v.m_value1, 5);
}

TEST_F(NoSettingsFile, SetRangeCases) {
  struct Case {
    double min, max;
    bool autoScale, zeroMin;
    bool result;
    double gotMin, gotMax;
    bool gotAuto, gotZero;
  };
  const double nan = std::nan("");
  // Swapped limits are put in order, and a negative maximum with a zero minimum is kept as given;
  // both return false and turn automatic scaling on.
  for (const Case& c : {Case{10, 5, false, false, false, 5, 10, true, false},
                        Case{-5, -1, false, true, false, -5, -1, true, true},
                        Case{-5, 5, false, false, true, -5, 5, false, false},
                        Case{0, 5, true, true, true, 0, 5, true, true}}) {
    AbstractMap map(nullptr, Electrodes(3), 3, "", "S", 2);
    EXPECT_EQ(map.SetRange(c.min, c.max, c.autoScale, c.zeroMin), c.result) << c.min << " " << c.max;
    EXPECT_EQ(map.GetMin(), c.gotMin);
    EXPECT_EQ(map.GetMax(), c.gotMax);
    EXPECT_EQ(map.GetAutoScale(), c.gotAuto);
    EXPECT_EQ(map.GetZeroMin(), c.gotZero);
    EXPECT_FALSE(map.AreColorsReady());
  }
  AbstractMap map(nullptr, Electrodes(3), 3, "", "S", 2);
  map.SetRange(-1, 1, false, false);
  // A limit that is no number is refused and switches scaling back to automatic, although the call
  // before had turned it off.
  EXPECT_FALSE(map.SetRange(nan, 1, false, false));
  EXPECT_TRUE(map.GetAutoScale());
}

TEST_F(NoSettingsFile, DefaultsIsoLevelsAndNearestCount) {
  AbstractMap map(nullptr, Electrodes(5), 8, "", "S", 2);
  EXPECT_EQ(map.GetMin(), -50.0);
  EXPECT_EQ(map.GetMax(), 50.0);
  EXPECT_TRUE(map.GetAutoScale());
  EXPECT_EQ(map.GetIsoCurves(), 0);
  EXPECT_EQ(map.GetComputationAlgo(), Interpolator::Cubic);
  map.SetIsoCurves(3);
  // Three levels split the 256 palette entries at i * 256 / 3: 0, 85.33 and 170.67, rounded to the
  // nearest entry.
  EXPECT_EQ(map.GetIsoValues(), (std::vector<double>{0, 85, 171}));
  // The count is held between 1 and the number of electrodes, here 5; the constructor applies the
  // lower limit too, as the map built with 0 shows.
  EXPECT_EQ(map.SetNumNearest(20, false), 5);
  EXPECT_EQ(map.SetNumNearest(0, false), 1);
  AbstractMap open(nullptr, Electrodes(5), 0, "", "S", 2);
  EXPECT_EQ(open.GetNumNearest(), 1);
  EXPECT_EQ(map.GetValueFromElectIndex(9), 0.0);
  EXPECT_STREQ(map.FindElectrodeName(QPoint(1, 1)), "");
}

TEST_F(NoSettingsFile, SetValuesReportsChangesOnly) {
  AbstractMap map(nullptr, Electrodes(3), 3, "", "S", 2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 10, 10), {1, 2, 3});
  EXPECT_TRUE(map.IsHeadReady());
  EXPECT_TRUE(map.AreColorsReady());
  // Equal values leave the computed head valid. One changed value must drop it, or the next draw
  // would show the old picture.
  EXPECT_FALSE(map.SetValues({1, 2, 3}));
  EXPECT_TRUE(map.IsHeadReady());
  EXPECT_TRUE(map.SetValues({1, 2, 4}));
  EXPECT_FALSE(map.IsHeadReady());
  EXPECT_EQ(map.GetValueFromElectIndex(2), 4.0);
}

TEST_F(NoSettingsFile, PaletteEnds) {
  using scalpplot::MakeRgb;
  struct Case {
    int palette;
    scalpplot::ColorRef first, last;
  };
  for (const Case& c : {Case{0, MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)},
                        Case{1, MakeRgb(0, 0, 255), MakeRgb(255, 0, 0)},
                        Case{2, MakeRgb(250, 51, 51), MakeRgb(51, 54, 250)}}) {
    AbstractMap map(nullptr, Electrodes(3), 3, "", "S", c.palette);
    map.Setup(nullptr);
    const auto colors = map.GetColors();
    ASSERT_EQ(colors.size(), 256u);
    EXPECT_EQ(colors.front(), c.first) << c.palette;
    EXPECT_EQ(colors.back(), c.last) << c.palette;
    if (c.palette == 2) { EXPECT_EQ(colors[79], MakeRgb(250, 247, 51)); }
    map.SetInvertPalette(true);
    EXPECT_EQ(map.GetColors().front(), c.last);
    // Switching the inversion off must give back the whole table, not just its ends.
    map.SetInvertPalette(false);
    EXPECT_EQ(map.GetColors(), colors);
  }
}

TEST(MapSettings, RangeAndIsoLinesComeFromTheUserFile) {
  const std::string path = qextest::TestRoot() + "maps.ini";
  qextest::WriteFile(path, "[Trace]\nMinVal=-12.5\nMaxVal=7.250000\nAutoRange=0\nIsoCurves=4\n");
  // The name has to be set before the map is built, since the settings are checked right after
  // construction. The section read is the one named by the map's fifth argument.
  AbstractMap::SetUserCfgFileName(path.c_str());
  AbstractMap map(nullptr, Electrodes(3), 3, "", "Trace", 2);
  EXPECT_EQ(map.GetMin(), -12.5);
  EXPECT_EQ(map.GetMax(), 7.25);
  EXPECT_FALSE(map.GetAutoScale());
  EXPECT_EQ(map.GetIsoCurves(), 4);
  {
    // The guard lasts for this block only. While it is active the number must survive writing and
    // reading back, and the file must still hold a decimal point.
    qextest::CommaLocale comma;
    EXPECT_TRUE(AbstractMap::WriteProfileDouble("Trace", "MinVal", -50.0, 3, path.c_str()));
    EXPECT_EQ(AbstractMap::ReadProfileDouble("Trace", "MinVal", 0.0, 3, path.c_str()), -50.0);
  }
  EXPECT_NE(qextest::ReadFile(path).find("MinVal=-50.000000\n"), std::string::npos);
  AbstractMap::SetUserCfgFileName("");
}

}  // namespace
