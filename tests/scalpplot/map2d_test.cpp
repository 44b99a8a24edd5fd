#include "scalpplot/map2d.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "screenshot_util.h"
#include "support/test_support.h"

namespace {

class Map2dTest : public ::testing::Test {
 protected:
  void SetUp() override { AbstractMap::SetUserCfgFileName(""); }
};

std::map<std::pair<int, int>, PixelInfo const*> ByPixel(Map2d const& map) {
  std::map<std::pair<int, int>, PixelInfo const*> out;
  for (auto const& e : map.GetCacheEntry()) {
    auto const* p = static_cast<PixelInfo const*>(e.get());
    out[{p->x, p->y}] = p;
  }
  return out;
}

// The value of every head point as the map's last draw made it.
std::map<std::pair<int, int>, double> ValuesByPixel(Map2d const& map) {
  std::map<std::pair<int, int>, double> out;
  auto const& entry = map.GetCacheEntry();
  for (size_t i = 0; i < entry.size() && i < map.GetPointValues().size(); ++i) {
    auto const* p = static_cast<PixelInfo const*>(entry[i].get());
    out[{p->x, p->y}] = map.GetPointValues()[i];
  }
  return out;
}

// Weights of 64-electrode maps against scipy's cKDTree (make_weights_reference.py).
TEST_F(Map2dTest, WeightsMatchTheKdTreeReference) {
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/weights_reference.txt");
  ASSERT_TRUE(in) << "weights_reference.txt";
  std::vector<ElectInfo> electrodes;
  std::vector<double> values;
  std::map<std::tuple<int, int>, std::unique_ptr<Map2d>> maps;
  std::map<std::tuple<int, int>, std::map<std::pair<int, int>, PixelInfo const*>> pixelsOf;
  std::map<std::tuple<int, int>, std::map<std::pair<int, int>, double>> valuesOf;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "map") {
      electrodes.clear();
      maps.clear();
      pixelsOf.clear();
      valuesOf.clear();
    } else if (tag == "e") {
      std::string name;
      double x, y;
      s >> name >> x >> y;
      electrodes.emplace_back(name.c_str(), x, y, 0.0);
      values.assign(electrodes.size(), 0.0);
      for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(0.7 * i) * 20.0;
    } else if (tag == "w") {
      int algo, k, x, y;
      s >> algo >> k >> x >> y;
      auto& map = maps[{algo, k}];
      auto& pixels = pixelsOf[{algo, k}];
      if (!map) {
        map = std::make_unique<Map2d>(nullptr, electrodes, k, "", "Weights", 2);
        map->SetComputationAlgo(static_cast<Interpolator::Algo>(algo), false);
        map->Setup(nullptr);
        map->Draw(nullptr, QRect(0, 0, 512, 512), values);
        ASSERT_EQ(map->GetWidth(), 512);
        pixels = ByPixel(*map);
        valuesOf[{algo, k}] = ValuesByPixel(*map);
      }
      auto it = pixels.find({x, y});
      ASSERT_NE(it, pixels.end()) << x << "," << y;
      std::map<int, double> want;
      double sum = 0.0;
      for (int j = 0; j < k; ++j) {
        int index;
        double w;
        s >> index >> w;
        want[index] = w;
        sum += w * values[index];
      }
      std::map<int, double> got(it->second->GetWeights().begin(), it->second->GetWeights().end());
      ASSERT_EQ(got.size(), want.size()) << line;
      for (auto const& [index, w] : want) {
        ASSERT_TRUE(got.count(index)) << line;
        EXPECT_NEAR(got[index], w, 1e-12) << line;
      }
      const double value = valuesOf[{algo, k}].at({x, y});
      EXPECT_NEAR(value, sum, 1e-9);
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
}

TEST_F(Map2dTest, DrawnMaskHasTheEggShape) {
  Map2d map(nullptr, {}, 4, "", "Mask", 2);
  map.Setup(nullptr);
  map.InitVisual(nullptr, QRect());
  ASSERT_EQ(map.GetWidth(), 512);
  // a = 230, cx = 256, hTop = 294: widest at row 294, from x = 26 to 485.
  EXPECT_TRUE(map.IsHeadPoint(26, 294));
  EXPECT_FALSE(map.IsHeadPoint(25, 294));
  EXPECT_TRUE(map.IsHeadPoint(485, 294));
  EXPECT_FALSE(map.IsHeadPoint(486, 294));
  EXPECT_TRUE(map.IsHeadPoint(256, 1));
  EXPECT_TRUE(map.IsHeadPoint(256, 511));
  EXPECT_FALSE(map.IsHeadPoint(30, 20));
}

TEST_F(Map2dTest, UnreadableMaskWarnsAndDrawsTheHead) {
  qextest::BoxRecorder boxes;
  const std::string missing = qextest::TestRoot() + "nowhere/mask.bmp";
  Map2d map(nullptr, {ElectInfo("Cz", 0, 0, 0)}, 4, missing.c_str(), "Mask", 2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 100, 100), {1.0});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Unable to load the file");
  EXPECT_EQ(boxes.boxes[0].text, missing);
  EXPECT_EQ(map.GetWidth(), 512);
  // A file that is no bitmap: the drawn head without a word.
  const std::string junk = qextest::TestRoot() + "junk.bmp";
  qextest::WriteFile(junk, "not a bitmap");
  Map2d other(nullptr, {ElectInfo("Cz", 0, 0, 0)}, 4, junk.c_str(), "Mask", 2);
  other.Setup(nullptr);
  other.Draw(nullptr, QRect(0, 0, 100, 100), {1.0});
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(other.IsHeadPoint(256, 256));
}

TEST_F(Map2dTest, BitmapMaskFitsPositionsWithoutLeavingTheProfiles) {
  // A wide, short bitmap with a blot in a corner: the fitting indexes stay inside.
  QImage bitmap(120, 40, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  for (int x = 0; x < 10; ++x)
    for (int y = 30; y < 40; ++y) bitmap.setPixel(x, y, qRgb(0, 0, 0));
  const std::string path = qextest::TestRoot() + "odd.bmp";
  ASSERT_TRUE(bitmap.save(QString::fromStdString(path), "BMP"));
  Map2d map(nullptr, {ElectInfo("A", -0.99, 0.99, 0), ElectInfo("B", 0.9, -0.9, 0)}, 2, path.c_str(), "Odd",
            2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 100, 100), {1.0, 2.0});
  EXPECT_EQ(map.GetWidth(), 120);
  EXPECT_TRUE(map.IsHeadPoint(5, 35));
  EXPECT_TRUE(map.IsHeadPoint(114, 35));  // mirrored
  EXPECT_FALSE(map.IsHeadPoint(60, 10));

  // A picture wider than any drawn head is no mask: the head is drawn instead.
  QImage wide(5000, 4, QImage::Format_RGB32);
  wide.fill(Qt::black);
  const std::string widePath = qextest::TestRoot() + "wide.bmp";
  ASSERT_TRUE(wide.save(QString::fromStdString(widePath), "BMP"));
  Map2d drawn(nullptr, {ElectInfo("A", 0, 0, 0)}, 1, widePath.c_str(), "Wide", 2);
  drawn.Setup(nullptr);
  drawn.Draw(nullptr, QRect(0, 0, 100, 100), {1.0});
  EXPECT_EQ(drawn.GetWidth(), 512);
}

// Equal names with other positions must not share the weights.
TEST_F(Map2dTest, WeightsAreSharedOnlyByEqualPositionsAndSizes) {
  std::vector<ElectInfo> left = {ElectInfo("A", -0.5, 0, 0), ElectInfo("B", 0.5, 0, 0)};
  std::vector<ElectInfo> swapped = {ElectInfo("A", 0.5, 0, 0), ElectInfo("B", -0.5, 0, 0)};
  Map2d a(nullptr, left, 1, "", "Share", 2), b(nullptr, left, 1, "", "Share", 2),
      c(nullptr, swapped, 1, "", "Share", 2);
  for (Map2d* m : {&a, &b, &c}) {
    m->Setup(nullptr);
    m->Draw(nullptr, QRect(0, 0, 512, 512), {1.0, 2.0});
  }
  EXPECT_EQ(&a.GetCacheEntry(), &b.GetCacheEntry());
  EXPECT_NE(&a.GetCacheEntry(), &c.GetCacheEntry());
  const auto pa = ByPixel(a), pc = ByPixel(c);
  // A point near the left side takes A on the first map and B on the third.
  EXPECT_EQ(pa.at({128, 256})->GetWeights().at(0).first, 0);
  EXPECT_EQ(pc.at({128, 256})->GetWeights().at(0).first, 1);
}

TEST_F(Map2dTest, AllElectrodesOffLeaveEveryPointAtZero) {
  std::vector<ElectInfo> list = {ElectInfo("A", -0.5, 0, 0), ElectInfo("B", 0.5, 0, 0)};
  list[0].on = list[1].on = false;
  Map2d map(nullptr, list, 2, "", "Off", 2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 512, 512), {3.0, 4.0});
  for (auto const& e : map.GetCacheEntry()) ASSERT_TRUE(e->GetWeights().empty());
  ASSERT_EQ(map.GetPointValues().size(), map.GetCacheEntry().size());
  for (double v : map.GetPointValues()) ASSERT_EQ(v, 0.0);
}

TEST_F(Map2dTest, PickingFindsElectrodesWithinFivePixels) {
  Map2d map(nullptr, {ElectInfo("Cz", 0, 0, 0), ElectInfo("Pz", 0, 0.5, 0)}, 2, "", "Pick", 2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 512, 512), {0.0, 1.0});  // picture and window of one size
  EXPECT_EQ(map.GetElectrodePositions()[0], QPoint(256, 256));
  // The head leaves room on every side for the nose and the ears.
  const int m = map.GetMarginX();
  EXPECT_EQ(map.GetMarginY(), m);
  EXPECT_GT(m, 512 / 20);
  const double scale = (512 - 2.0 * m) / 512;
  auto at = [&](double px, double py) {
    return QPoint(static_cast<int>(std::lround(m + px * scale)),
                  static_cast<int>(std::lround(m + py * scale)));
  };
  EXPECT_EQ(map.FindElectrode(at(256 + 4.4, 256)), 0);
  EXPECT_EQ(map.FindElectrode(at(256 + 5.6, 256)), -20);
  EXPECT_STREQ(map.FindElectrodeName(at(256, 384 + 4.4)), "Pz");
  EXPECT_STREQ(map.FindElectrodeName(at(256, 384 + 5.6)), "");
  EXPECT_EQ(map.GetCoords(QPoint(m, m)), "(0, 0)");
  // A window wider than the picture: equal side margins, the extra width all at the sides.
  map.Draw(nullptr, QRect(0, 0, 712, 512), {0.0, 1.0});
  EXPECT_EQ(map.GetMarginX() - map.GetMarginY(), 100);
  EXPECT_EQ(map.GetMarginY(), m);
  EXPECT_EQ(map.FindElectrode(QPoint(356, 256)), 0);
}

QRgb ColorAt(AbstractMap const& map, double index) {
  const auto c = map.GetColors()[static_cast<size_t>(index)];
  return qRgb(scalpplot::RedOf(c), scalpplot::GreenOf(c), scalpplot::BlueOf(c));
}

TEST_F(Map2dTest, GradientPictureAndIsoLines) {
  // Left to right rising values: a known gradient.
  std::vector<ElectInfo> list;
  std::vector<double> values;
  for (int i = 0; i < 5; ++i) {
    list.emplace_back(("E" + std::to_string(i)).c_str(), -0.8 + 0.4 * i, 0.0, 0.0);
    values.push_back(10.0 * i);
  }
  Map2d map(nullptr, list, 2, "", "Gradient", 1);
  map.Setup(nullptr);
  map.SetIsoCurves(1);
  map.Draw(nullptr, QRect(0, 0, 512, 512), values);
  EXPECT_NEAR(map.GetMin(), 0.0, 1e-6);  // automatic range: smallest to largest value
  EXPECT_NEAR(map.GetMax(), 40.0, 1e-6);
  QImage const& picture = map.GetPicture();
  // At each electrode the value is (almost) its own: palette entry of its value.
  for (int i : {0, 1, 3, 4}) {  // the line of the one band runs through E2
    const QPoint p = map.GetElectrodePositions()[i];
    const double index =
        std::min(255.0, (values[i] - map.GetMin()) / ((map.GetMax() - map.GetMin()) / 256.0));
    EXPECT_NEAR(map.GetColorIndex(p.x(), p.y()), index, 1.0) << i;
    EXPECT_EQ(picture.pixel(p), ColorAt(map, map.GetColorIndex(p.x(), p.y()))) << i;
  }
  // Band 1 (the upper half of the table) starts at the middle electrode (value 20): a black line about two
  // pixels wide there.
  int black = 0, firstBlack = -1;
  for (int x = 200; x < 312; ++x)
    if ((picture.pixel(x, 300) & 0xFFFFFF) == 0) {
      if (firstBlack < 0) firstBlack = x;
      ++black;
    }
  EXPECT_GE(black, 2);
  EXPECT_LE(black, 3);
  EXPECT_NEAR(firstBlack, 256, 3);
  // The picture's border never carries a line.
  for (int y = 0; y < 512; ++y) EXPECT_NE(picture.pixel(0, y) & 0xFFFFFF, 0u);
  // Markers: drawn in the electrode colour (palette 1: white).
  map.ShowElectrodes(true);
  map.Draw(nullptr, QRect(0, 0, 512, 512), values);
  EXPECT_EQ(map.GetPicture().pixel(map.GetElectrodePositions()[0]) & 0xFFFFFF, 0xFFFFFFu);

  // The picture goes into the painter's rectangle with its proportions.
  QImage window(200, 100, QImage::Format_RGB32);
  window.fill(Qt::green);
  QPainter painter(&window);
  map.Draw(&painter, QRect(0, 0, 200, 100), values);
  painter.end();
  EXPECT_EQ(window.pixel(10, 50), QColor(Qt::green).rgb());
  EXPECT_NE(window.pixel(100, 50), QColor(Qt::green).rgb());
}

// A map shown smaller than its mask computes its picture on a grid of the size
// it is shown at (the mask resampled), and on the mask's grid again once the
// window is large enough.
TEST_F(Map2dTest, SmallWindowComputesOnASmallerGrid) {
  std::vector<ElectInfo> list;
  std::vector<double> values;
  for (int i = 0; i < 5; ++i) {
    list.emplace_back(("E" + std::to_string(i)).c_str(), -0.6 + 0.3 * i, 0.1 * (i % 2), 0.0);
    values.push_back(10.0 * i);
  }
  Map2d map(nullptr, list, 1, "", "Small", 2);
  map.Setup(nullptr);
  struct Case {
    QRect rect;
    int side;
  } const cases[] = {{QRect(0, 0, 128, 64), 64},
                     {QRect(5, 5, 100, 300), 100},
                     {QRect(0, 0, 3, 3), 8},
                     {QRect(0, 0, 712, 512), 512},
                     {QRect(0, 0, 90, 90), 90}};
  for (Case const& c : cases) {
    map.Draw(nullptr, c.rect, values);
    ASSERT_EQ(map.GetWidth(), 512);
    ASSERT_EQ(map.GetGridWidth(), c.side) << c.rect.width();
    ASSERT_EQ(map.GetGridHeight(), c.side) << c.rect.width();
    ASSERT_EQ(map.GetPicture().size(), QSize(c.side, c.side));
  }
  // 90 x 90: the head fills the middle, the corner is outside it; with one
  // nearest electrode each electrode's own pixel takes the palette entry of its value.
  EXPECT_TRUE(map.IsGridHeadPoint(45, 45));
  EXPECT_FALSE(map.IsGridHeadPoint(0, 0));
  EXPECT_TRUE(map.IsHeadPoint(26, 294));  // the mask itself keeps its size
  QImage const& picture = map.GetPicture();
  for (int i = 0; i < 5; ++i) {
    const QPoint p = map.GetElectrodePositions()[i];
    ASSERT_TRUE(map.IsGridHeadPoint(p.x(), p.y())) << i;
    const double index =
        std::min(255.0, (values[i] - map.GetMin()) / ((map.GetMax() - map.GetMin()) / 256.0));
    EXPECT_NEAR(map.GetColorIndex(p.x(), p.y()), index, 1e-6) << i;
    EXPECT_EQ(picture.pixel(p), ColorAt(map, index)) << i;
  }
  // Every grid size has its own weights: one entry for every head point of the small grid.
  int head = 0;
  for (int x = 0; x < 90; ++x)
    for (int y = 0; y < 90; ++y) head += map.IsGridHeadPoint(x, y);
  EXPECT_EQ(map.GetCacheEntry().size(), static_cast<size_t>(head));
}

TEST_F(Map2dTest, SinglePointBandsEndTheirChain) {
  // One electrode far above the rest: its band holds a lone point or a few.
  std::vector<ElectInfo> list = {ElectInfo("A", 0, 0, 0), ElectInfo("B", 0.5, 0.5, 0)};
  Map2d map(nullptr, list, 1, "", "Lone", 2);
  map.Setup(nullptr);
  map.SetIsoCurves(128);
  map.Draw(nullptr, QRect(0, 0, 512, 512), {0.0, 1.0});
  EXPECT_EQ(map.GetIsoCurves(), 128);
}

TEST_F(Map2dTest, ZeroMinimumWithNegativeValues) {
  Map2d map(nullptr, {ElectInfo("A", -0.5, 0, 0), ElectInfo("B", 0.5, 0, 0)}, 2, "", "Neg", 0);
  map.Setup(nullptr);
  map.SetZeroMin(true);
  map.Draw(nullptr, QRect(0, 0, 512, 512), {-3.0, -1.0});
  EXPECT_EQ(map.GetMin(), 0.0);
  EXPECT_EQ(map.GetMax(), 0.00001);
  // Below the threshold: the reject colour of palette 0 (red); above it: coloured.
  map.SetZeroMin(false);
  map.SetThresholdValue(AbstractMap::ThreshAbove, -2.0);
  map.Draw(nullptr, QRect(0, 0, 512, 512), {-3.0, -1.0});
  const QPoint low = map.GetElectrodePositions()[0], high = map.GetElectrodePositions()[1];
  EXPECT_EQ(map.GetPicture().pixel(low) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(map.GetColorIndex(low.x(), low.y()), 0.0);
  EXPECT_NE(map.GetPicture().pixel(high) & 0xFFFFFF, 0xFF0000u);
}

// The shipped masks are the drawn head of the default settings.
TEST_F(Map2dTest, ShippedMasksEqualTheDrawnHead) {
  for (auto [file, size] : {std::pair{"mask.bmp", 512}, std::pair{"mask200.bmp", 200}}) {
    const std::string path = std::string(QEX_TEST_SOURCE_DIR) + "/../../src/scalpplot/data/" + file;
    Map2d fromFile(nullptr, {}, 4, path.c_str(), "Mask", 2);
    fromFile.InitVisual(nullptr, QRect());
    ASSERT_EQ(fromFile.GetWidth(), size) << file;
    Map2d drawn(nullptr, {}, 4, "", "Mask", 2);
    if (size == 512) {
      drawn.InitVisual(nullptr, QRect());
      for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
          ASSERT_EQ(fromFile.IsHeadPoint(x, y), drawn.IsHeadPoint(x, y)) << x << "," << y;
    }
  }
}

// A map as a user sees it: the shipped mask, 32 electrodes, a dipole-like
// pattern, the rainbow palette, eight iso lines and the electrode marks.
TEST_F(Map2dTest, MapWithIsoLinesOnTheShippedMask) {
  std::vector<ElectInfo> list;
  std::vector<double> values;
  for (int ring = 1; ring <= 3; ++ring)
    for (int k = 0; k < 4 * ring + 2; ++k) {
      const double a = 2 * M_PI * k / (4 * ring + 2), r = 0.27 * ring;
      const double x = r * std::sin(a), y = -r * std::cos(a);
      list.emplace_back(("E" + std::to_string(list.size())).c_str(), x, y, 0.0);
      values.push_back(30.0 * std::exp(-((x + 0.3) * (x + 0.3) + (y + 0.3) * (y + 0.3)) * 4) -
                       25.0 * std::exp(-((x - 0.4) * (x - 0.4) + (y - 0.2) * (y - 0.2)) * 4));
    }
  const std::string mask = std::string(QEX_TEST_SOURCE_DIR) + "/../../src/scalpplot/data/mask.bmp";
  Map2d map(nullptr, list, 4, mask.c_str(), "Shot", 2);
  map.Setup(nullptr);
  map.SetIsoCurves(8);
  map.ShowElectrodes(true);
  QImage window(640, 512, QImage::Format_RGB32);
  window.fill(Qt::white);
  QPainter painter(&window);
  map.Draw(&painter, QRect(0, 0, 640, 512), values);
  painter.end();
  SaveScreenshot(window, "map2d_isolines");
  EXPECT_EQ(map.GetMarginX() - map.GetMarginY(), 64);
  // Inside the head some pixels are black (lines), most are coloured.
  int black = 0, coloured = 0;
  for (int x = 0; x < 512; ++x)
    for (int y = 0; y < 512; ++y)
      if (map.IsHeadPoint(x, y)) ((map.GetPicture().pixel(x, y) & 0xFFFFFF) == 0 ? black : coloured)++;
  EXPECT_GT(black, 1000);
  EXPECT_GT(coloured, 10 * black);
}

}  // namespace

namespace {

TEST_F(Map2dTest, HeadHasItsNoseUpAndItsEarsAtTheSides) {
  Map2d map(nullptr, {ElectInfo("Fz", 0, -0.4, 0), ElectInfo("Pz", 0, 0.4, 0), ElectInfo("Cz", 0, 0, 0)}, 3,
            "", "Nose", 2);
  map.Setup(nullptr);
  QImage window(400, 400, QImage::Format_RGB32);
  window.fill(Qt::white);
  QPainter painter(&window);
  map.Draw(&painter, QRect(0, 0, 400, 400), {1.0, -1.0, 0.0});
  painter.end();
  SaveScreenshot(window, "map2d_nose_and_ears");
  const int m = map.GetMarginY();
  auto outline = [&](QRect const& zone) {
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
      for (int x = zone.left(); x <= zone.right(); ++x) {
        const QColor c = window.pixelColor(x, y);
        n += c.value() < 140 && c.hsvSaturation() < 40;
      }
    return n;
  };
  EXPECT_GT(outline(QRect(180, 0, 40, m)), 10) << "no nose above the head";
  EXPECT_GT(outline(QRect(0, 170, m, 60)), 10) << "no left ear";
  EXPECT_GT(outline(QRect(400 - m, 170, m, 60)), 10) << "no right ear";
  EXPECT_EQ(outline(QRect(180, 400 - m, 40, m)), 0) << "the back of the head has no nose";
}

}  // namespace

// Sensors without a position (their coordinates hold the far-off mark of
// SensorType) and values that are no numbers, on the drawn head and on the
// shipped bitmap, which fits the positions to its outline: the electrodes
// without a place take part in no weight, and every pixel gets a colour of
// the palette.
TEST_F(Map2dTest, ElectrodesWithoutPlaceAndValuesThatAreNoNumbers) {
  constexpr double kFar = -9876543210.0;
  const double nan = std::nan(""), inf = HUGE_VAL;
  const std::string bitmap = std::string(QEX_TEST_SOURCE_DIR) + "/../../src/scalpplot/data/mask200.bmp";
  struct Case {
    char const* name;
    std::vector<std::pair<double, double>> positions;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"none placed", {{kFar, kFar}, {kFar, kFar}, {kFar, kFar}}, {1.0, 2.0, 3.0}},
      {"some placed", {{-0.5, 0.0}, {kFar, kFar}, {0.5, 0.0}, {nan, 0.2}, {0.0, -0.5}}, {1, 2, 3, 4, 5}},
      {"values no numbers", {{-0.5, 0.0}, {0.5, 0.0}, {0.0, -0.5}, {0.0, 0.5}}, {nan, inf, -inf, 1.0}},
      {"huge weights", {{-0.5, 0.0}, {0.5, 0.0}, {0.0, -0.5}}, {-1e308, 1e308, 1e308}},
  };
  for (char const* file : {"", bitmap.c_str()})
    for (Case const& c : cases) {
      std::vector<ElectInfo> electrodes;
      for (size_t i = 0; i < c.positions.size(); ++i)
        electrodes.emplace_back(("E" + std::to_string(i)).c_str(), c.positions[i].first,
                                c.positions[i].second, 0.0);
      Map2d map(nullptr, electrodes, static_cast<int>(electrodes.size()) / 2 + 1, file, "NoPlace", 2);
      map.Setup(nullptr);
      map.ShowElectrodes(true);
      map.SetIsoCurves(4);
      QImage target(200, 200, QImage::Format_RGB32);
      QPainter painter(&target);
      ASSERT_TRUE(map.Draw(&painter, QRect(0, 0, 200, 200), c.values)) << c.name;
      for (auto const& e : map.GetCacheEntry())
        for (auto const& [index, weight] : static_cast<PixelInfo const*>(e.get())->GetWeights()) {
          ASSERT_TRUE(scalpplot::HasPlanePosition(electrodes.at(static_cast<size_t>(index))))
              << c.name << " " << file << ": electrode " << index;
          ASSERT_TRUE(std::isfinite(weight)) << c.name;
        }
      for (int x = 0; x < map.GetWidth(); ++x)
        for (int y = 0; y < map.GetHeight(); ++y)
          ASSERT_TRUE(std::isfinite(map.GetColorIndex(x, y))) << c.name;
      EXPECT_EQ(map.FindElectrode(QPoint(0, 0)) >= 0, false) << c.name;
    }
}
