// The map window: layout of map, label and colour bar, the notices to its
// parent, the 2-D and 3-D behaviours and the head's orientation.
#include "plotpanes/mapwindow.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "plotpanes/map_fixture.h"
#include "support/test_shots.h"
#include "syscore/platformobject.h"

namespace {

class MapWindowTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running on a montage with the wrong
  // electrodes.
  void SetUp() override {
    AbstractMap::SetUserCfgFileName("");
    electrodes = qextest::MontageElectrodes("standard_1020");
    ASSERT_EQ(electrodes.size(), 19u);
  }
  std::vector<ElectInfo> electrodes;
};

TEST_F(MapWindowTest, ViewportAndLabelFollowTheColourBar) {
  TMapWindow w(nullptr, nullptr, electrodes, false, true, 4, qextest::MaskFile().c_str(), 3, 2);
  // The window's name ends with its map number, the 3 given above.
  EXPECT_STREQ(w.GetName(), "PlotSheet_3");
  w.show();
  // With the bar: 300 - 300 / 10 = 270 wide and 240 - 240 / 12 = 220 high.
  w.resize(300, 240);
  // With the colour bar the map loses a tenth of the width, always a twelfth of the height.
  EXPECT_EQ(w.GetViewport(), QRect(0, 0, 270, 220));
  const int th = QFontMetrics(w.GetFont()).height();
  // With the bar the label's x is 300 / 2.2, cut to 136; without it, half the width, 150. A font
  // 16 pixels high gives y = 240 - (19 - 8) / 2 = 235, in integer arithmetic.
  EXPECT_EQ(w.ComputeLabelPos(), QPoint(static_cast<int>(300 / 2.2), 240 - (240 - 1 - 220 - th / 2) / 2));
  w.ShowPalette(false);
  EXPECT_EQ(w.GetViewport(), QRect(0, 0, 300, 220));
  EXPECT_EQ(w.ComputeLabelPos().x(), 150);
  w.ReSize(QRect(0, 0, 120, 120));
  // The bar is off, so the full width of 120 stays and the height loses 120 / 12 = 10.
  EXPECT_EQ(w.GetViewport(), QRect(0, 0, 120, 110));
  // The colour bar: the middle third of the height, near the right edge.
  w.ShowPalette(true);
  const QRect bar = w.PaletteRect().normalized();
  EXPECT_LT(w.PaletteRect().height(), 0);  // drawn from the bottom up
  // ReSize changed the viewport and not the window, so the bar is still placed by the window's 300
  // by 240.
  EXPECT_EQ(bar.left(), 300 - 15);
  EXPECT_GT(bar.top(), 240 / 4);
  EXPECT_LT(bar.bottom(), 3 * 240 / 4);
}

TEST_F(MapWindowTest, TwoDimensionalMapNeverTurns) {
  TMapWindow w(nullptr, nullptr, electrodes, false, true, 4, qextest::MaskFile().c_str(), 0, 2);
  EXPECT_FALSE(w.Is3D());
  EXPECT_TRUE(w.SetTransp(50));
  EXPECT_FALSE(w.SetPosition({0, 0, 0}));
  // A non-zero position is accepted on a flat map but has no effect: the sum below would be 1 if
  // it had been stored.
  EXPECT_TRUE(w.SetPosition({1, 0, 0}));
  const scalpplot::Vec3 p = w.GetPosition();
  EXPECT_EQ(p.x + p.y + p.z, 0.0f);
  EXPECT_EQ(w.GetDiag(), 0.0);
  // Starting from 9 shows that GetOrientation really writes its results, since zeros would look
  // the same as untouched vectors.
  scalpplot::Vec3 spin{9, 9, 9}, extra{9, 9, 9};
  EXPECT_TRUE(w.GetOrientation(spin, extra));
  EXPECT_EQ(spin.x, 0.0f);
}

TEST_F(MapWindowTest, StringsAreCutAndANullLabelKeepsTheOldOne) {
  TMapWindow w(nullptr, nullptr, electrodes, false, false, 4, std::string(400, 'f').c_str(), 0, 2);
  // The lengths kept are 259, 255 and 63 characters, one less than 260, 256 and 64, which leaves
  // room for the closing null.
  EXPECT_EQ(std::string(w.GetFileName()).size(), 259u);
  std::vector<double> v(electrodes.size(), 1.0);
  w.SetValues(v, std::string(300, 'L').c_str(), true);
  EXPECT_EQ(std::string(w.GetLabel()).size(), 255u);
  w.SetValues(v, "Cz peak", false);
  // A null label means no new label, while the values of the same call are still taken.
  w.SetValues(v, nullptr, false);
  EXPECT_STREQ(w.GetLabel(), "Cz peak");
  w.SetMeasureUnit(std::string(100, 'u').c_str());
  EXPECT_EQ(std::string(w.GetMeasureUnit()).size(), 63u);
  EXPECT_EQ(w.GetValues(), v);
}

struct Notices {
  std::vector<std::pair<TMapWindow::Notice, int>> got;
  // The callback holds the address of this object, so it must stay in place for as long as the
  // window sends notices.
  void Attach(TMapWindow& w) {
    w.SetNotify([this](TMapWindow::Notice n, int number) { got.emplace_back(n, number); });
  }
};

TEST_F(MapWindowTest, PressAndReleaseAreReportedWithTheNumber) {
  for (bool notifyMouse : {true, false}) {
    TMapWindow w(nullptr, nullptr, electrodes, false, notifyMouse, 4, qextest::MaskFile().c_str(), 7, 2);
    w.resize(200, 200);
    Notices n;
    n.Attach(w);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 50));
    // The first press and release give one notice, the press. After this call the release is
    // reported too, so the second pair gives two, three in all.
    w.NotifyMouseMove(1);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 50));
    if (notifyMouse) {
      ASSERT_EQ(n.got.size(), 3u);
      EXPECT_EQ(n.got[0], std::make_pair(TMapWindow::MsgActiveMap, 7));
      EXPECT_EQ(n.got[1], std::make_pair(TMapWindow::MsgActiveMap, 7));
      EXPECT_EQ(n.got[2], std::make_pair(TMapWindow::MsgMouseUp, 7));
    } else {
      // Without notifyMouse the window stays silent, even though NotifyMouseMove was switched on.
      EXPECT_TRUE(n.got.empty());
    }
  }
}

// A drag turns the head; the turn survives GetOrientation / SetOrientation so
// that a second head can be locked to the first.
TEST_F(MapWindowTest, DragTurnsTheHeadAndOrientationCarriesOver) {
  TMapWindow a(nullptr, nullptr, electrodes, true, true, 4, "", 0, 2);
  TMapWindow b(nullptr, nullptr, electrodes, true, true, 4, "", 1, 2);
  a.resize(200, 200);
  scalpplot::Vec3 spin0{}, extra0{};
  ASSERT_TRUE(a.GetOrientation(spin0, extra0));
  EXPECT_EQ(spin0.y, 90.0f);  // the top view
  QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(100, 100));
  // Built by hand so that the event carries the left button as held, which makes the move a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(80, 100), QPointF(80, 100), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&a, &move);
  QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(80, 100));
  scalpplot::Vec3 spin{}, extra{};
  a.GetOrientation(spin, extra);
  // The head turns half a degree per pixel: 20 pixels to the left add 10 degrees.
  EXPECT_FLOAT_EQ(spin.x, spin0.x + 10.0f);
  static_cast<Map3DX*>(a.GetMap())->ZoomIn();
  // Read again after the zoom, so that b receives the state after both the drag and the zoom.
  a.GetOrientation(spin, extra);
  EXPECT_TRUE(b.SetOrientation(spin, extra, true));
  scalpplot::Vec3 spinB{}, extraB{};
  b.GetOrientation(spinB, extraB);
  EXPECT_FLOAT_EQ(spinB.x, spin.x);
  EXPECT_FLOAT_EQ(spinB.y, spin.y);
  EXPECT_FLOAT_EQ(extraB.x, extra.x);
  EXPECT_GT(b.GetDiag(), 0.0);
}

TEST_F(MapWindowTest, PaintsMapLabelAndColourBar) {
  for (bool is3D : {false, true}) {
    // Declared before the window that gets its address, and so destroyed after it.
    WinPlatform platform;
    TMapWindow w(nullptr, &platform, electrodes, is3D, false, 4, is3D ? "" : qextest::MaskFile().c_str(), 0,
                 2);
    w.resize(320, 300);
    std::vector<double> v;
    // A tilted plane over the head spreads the values, so the map shows many colours and not one
    // flat tone.
    for (auto const& e : electrodes) v.push_back(20.0 * e.x - 10.0 * e.y);
    int painted = 0;
    w.SetNotify([&](TMapWindow::Notice n, int) { painted += n == TMapWindow::CmPaintMap; });
    w.SetMeasureUnit("uV");
    w.SetValues(v, "P300 at 312 ms", true);
    w.SetActive(true);
    const QImage shot = w.grab().toImage();
    qextest::SaveShot(shot, is3D ? "mapwindow_3d" : "mapwindow_2d");
    // Painting may happen more than once, so only the lower limit is fixed.
    EXPECT_GE(painted, 1);
    // Coloured pixels inside the map's viewport.
    int coloured = 0;
    // The limit of 288 is 320 less a tenth, which keeps the colour bar out of the count. Every
    // third pixel gives 96 * 90 = 8640 samples.
    for (int y = 0; y < 270; y += 3)
      for (int x = 0; x < 288; x += 3) {
        const QColor c = shot.pixelColor(x, y);
        coloured += c.saturation() > 80;
      }
    EXPECT_GT(coloured, 500);
  }
}

}  // namespace

namespace {

// Head files named in the settings are looked for in the program's folder
// only: a folder or drive in the setting is dropped.
TEST(MapFiles, OnlyTheFileNameOfASettingIsUsed) {
  const std::string folder = platform::ProgramFolder();
  // The cases cover a bare name, a full path, a drive without a slash, a relative path with
  // forward slashes and a network share. What follows the last slash, backslash or colon has to
  // remain.
  const std::pair<const char*, const char*> cases[] = {
      {"mask.bmp", "mask.bmp"},
      {"C:\\Program Files\\Qex\\smile2.x", "smile2.x"},
      {"D:mask200.bmp", "mask200.bmp"},
      {"../../etc/head.ply", "head.ply"},
      {"\\\\server\\share\\head.drv", "head.drv"},
  };
  // The name is joined without a separator, so the program folder must already end with one.
  for (auto [setting, name] : cases) EXPECT_EQ(plotpanes::ProgramDataFile(setting), folder + name) << setting;
}

}  // namespace
