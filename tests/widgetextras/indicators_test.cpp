#include "widgets/widgetextras/indicators.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QApplication>
#include <QStatusBar>
#include <QWidget>
#include <string>

namespace {

// A strip 100 pixels wide from x = 10 over a page of 1000 samples from 0.
const QRect kStrip(10, 0, 100, 50);

TEST(Indicator, MapsPixelsAndSamplesBothWays) {
  Cursors2 ind(0, 1000, kStrip, 1000, 0, nullptr);
  struct Case {
    int x;
    int sample;
  };
  for (const Case& c : {Case{110, 999}, Case{60, 500}, Case{10, 0}, Case{-40, 0}, Case{500, 999}})
    EXPECT_EQ(ind.GetPageSmplFromPnt(QPoint(c.x, 5)), c.sample) << c.x;
  ind.SetSmpl(999, 1);
  EXPECT_EQ(ind.GetPixel(1), 110);
  ind.SetSmpl(5000, 1);
  EXPECT_EQ(ind.GetPixel(1), 110);  // kept inside the strip
  // A one-sample page puts the bar at the left edge.
  ind.SetSizeVars2(0, 1, kStrip, 0);
  EXPECT_EQ(ind.GetPixel(0), 10);
}

TEST(Indicator, KindsPlaceTheirBarsAndNameThemselves) {
  Cursors2 two(0, 10, kStrip, 1000, 0, nullptr);
  EXPECT_EQ(two.GetSmpl(0), 3);
  EXPECT_EQ(two.GetSmpl(1), 6);
  BarMap one(500, 1000, kStrip, 1000, 0, nullptr, QPoint(-1, -1));
  EXPECT_EQ(one.GetSmpl(0), 1000);
  BarMap under(0, 1000, kStrip, 1000, 0, nullptr, QPoint(60, 3));
  EXPECT_EQ(under.GetSmpl(0), 500);
  char name[32];
  two.GetName(name, sizeof name);
  EXPECT_STREQ(name, "Cursors2");
  one.GetName(name, 4);
  EXPECT_STREQ(name, "Bar");

  SelCursors sel(0, 1000, kStrip, 1000, 0, 2000, QPoint(80, 1), QPoint(20, 1), nullptr);
  EXPECT_EQ(sel.GetIniSmpl(), 2100);  // crossed bars: the smaller first
  EXPECT_EQ(sel.GetEndSmpl(), 2700);
  sel.SetIniSmpl(2050);
  EXPECT_EQ(sel.GetSmpl(0), 50);
  SelBar bar(0, 1000, kStrip, 1000, 0, 100, QPoint(60, 1), nullptr);
  EXPECT_EQ(bar.GetSmpl(), 600);
  bar.SetSmpl(150);
  EXPECT_EQ(bar.GetSmpl(0), 50);
}

TEST(Indicator, CatchZoneFollowsTheTolerance) {
  // A bar at sample 400 of 1001 lies at x = 50.
  Cursors2 ind(0, 1001, QRect(10, 0, 100, 50), 1000, 0, nullptr);
  ind.SetSmpl(400, 0);
  ind.SetSmpl(900, 1);
  ind.UpdateRegion();
  ASSERT_EQ(ind.GetPixel(0), 50);
  EXPECT_EQ(ind.Catch_(QPoint(41, 10)), -1);
  EXPECT_EQ(ind.Catch_(QPoint(42, 10)), 0);
  EXPECT_EQ(ind.Catch_(QPoint(57, 10)), 0);
  EXPECT_EQ(ind.Catch_(QPoint(58, 10)), -1);
  ind.SetTolerance(2);
  EXPECT_EQ(ind.Catch_(QPoint(47, 10)), -1);
}

TEST(Indicator, DragMovesTheCaughtBarInsideTheStrip) {
  QWidget window;
  window.resize(200, 60);
  Cursors2 ind(0, 1001, QRect(10, 0, 100, 50), 1000, 0, nullptr);
  ind.SetSmpl(400, 0);
  ind.UpdateRegion();
  EXPECT_EQ(ind.MouseUp(window, QPoint(0, 0)), -1);  // nothing caught
  EXPECT_FALSE(ind.MouseDown(window, QPoint(90, 10)));
  ASSERT_TRUE(ind.MouseDown(window, QPoint(52, 10)));
  EXPECT_TRUE(ind.IsCatched());
  ind.MouseMove(window, QPoint(85, 10));
  EXPECT_EQ(ind.GetSmpl(0), 751);
  ind.MouseMove(window, QPoint(500, 10));  // past the strip: the last sample
  EXPECT_EQ(ind.GetSmpl(0), 1000);
  EXPECT_EQ(ind.MouseUp(window, QPoint(500, 10)), 0);
  EXPECT_FALSE(ind.IsCatched());
  EXPECT_EQ(ind.Catch_(QPoint(110, 10)), 0);  // the zone moved with the bar
}

TEST(Indicator, TimeTextsFollowTheFlags) {
  // 1000 Hz: a sample is a millisecond; the time offset is added.
  Cursors2 ind(0, 1000, kStrip, 1000, -1500, nullptr);
  ind.SetSmpl(0, 0);
  EXPECT_EQ(ind.GetTime(0, true, true, true, true), "-00:00:01,500");
  ind.SetSmpl(1500 + 307250, 0);  // 5 min 7.25 s
  EXPECT_EQ(ind.GetTime(0, false, true, true, true), ":05:07,250");
  ind.SetSmpl(1500 + 3600000 + 1001, 0);
  EXPECT_EQ(ind.GetTime(0, true, true, true, true), "01:00:01,001");
  EXPECT_EQ(ind.GetTime(0, true, false, false, false), "01");
}

TEST(Indicator, StatusFieldsShowTimeAndRange) {
  QMainWindow frame;
  QStatusBar* bar = frame.statusBar();
  {
    Cursors2 ind(0, 100000, kStrip, 1000, 0, bar);
    EXPECT_EQ(bar->findChildren<QLabel*>().size(), 2);
    ind.SetSmpl(1500, 0);
    ind.SetSmpl(1500 + 15250, 1);
    EXPECT_EQ(ind.GetStatusText(1), "");  // empty until painted
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter p(&image);
      ind.Paint(p);
    }
    EXPECT_EQ(ind.GetStatusText(0), "00:00:01,500");
    EXPECT_EQ(ind.GetStatusText(1), "Range: 15,250");
    // Painted over the picture in the bars' colours.
    EXPECT_EQ(image.pixelColor(ind.GetPixel(0), 30), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(ind.GetPixel(1), 30), QColor(0, 255, 128));
    // From one minute on the range carries its minutes.
    ind.MoveAndUpdate(nullptr, 1500 + 75250, 1);
    EXPECT_EQ(ind.GetStatusText(1), "Range: 01:15,250");
    ind.KillFocus();
    EXPECT_FALSE(ind.GetStatusText(0).empty());
    ind.SetFocus();
    // Focus taken twice keeps one entry a field: the bar must not hold a
    // second one that outlives the indicator.
    ind.SetFocus();
  }
  EXPECT_TRUE(bar->findChildren<QLabel*>().empty());  // the fields leave with the indicator
  frame.show();
  bar->showMessage("after");
  QApplication::processEvents();
}

}  // namespace
