/*
 * Checks the colour scales and the drawing helpers around them by painting into small images and
 * reading pixels back, then the screen check and the palette dialog. The shared palette and the
 * dialog's chosen index are global state, so the tests set what they rely on. Message boxes are
 * caught by a scoped BoxSink that gives a fixed answer, which lets a test see both the question
 * and what follows from the answer.
 */
#include "widgets/panekit/palette.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <vector>

#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "widgets/panekit/palettedlg.h"
#include "widgets/panekit/panekitmodule.h"

namespace {

// The library's module is made before any test points the program folder
// elsewhere, so it reads the table shipped beside the programs.
class ModuleFirst : public testing::Environment {
 public:
  void SetUp() override { PaneKitModule(); }
};
// Registered while static objects are set up, so that SetUp runs before the first test. GoogleTest
// owns the environment and deletes it.
const auto* const kModuleFirst = testing::AddGlobalTestEnvironment(new ModuleFirst);

// Catches message boxes for the length of a scope: each request is recorded and gets the same
// answer, and the destructor puts the previous sink back. The installed function holds this
// object's address, so the object must stay where it was made.
class BoxSink {
 public:
  explicit BoxSink(platform::BoxAnswer answer) {
    m_previous = platform::SetBoxSink([this, answer](const platform::BoxRequest& r) {
      boxes.push_back(r);
      return answer;
    });
  }
  ~BoxSink() { platform::SetBoxSink(m_previous); }
  std::vector<platform::BoxRequest> boxes;

 private:
  platform::BoxSink m_previous;
};

// Starts and ends without a shared palette: InitPalette makes it and ClosePalette takes it away
// again, so the pointer from GetMyPal is good only between the two.
TEST(SharedPalette, LayoutAndScales) {
  EXPECT_EQ(GetMyPal(), nullptr);
  InitPalette();
  ASSERT_NE(GetMyPal(), nullptr);
  const std::vector<QColor>& pal = *GetMyPal();
  ASSERT_EQ(pal.size(), 256u);
  struct Entry {
    int index;
    QColor color;
  };
  // Each scale fills 78 entries: 10 to 87, 88 to 165 and 166 to 243. The rows test the first and
  // last entry of each, the band edges inside the rainbow, and the fixed entries around them.
  const Entry entries[] = {
      {10, QColor(0, 0, 0)},           {87, QColor(255, 255, 255)},       // grey: black to white
      {88, QColor(0, 4, 255)},         {165, QColor(251, 4, 4)},          // blue to red
      {166, QColor(250, 51, 51)},      {166 + 24, QColor(250, 250, 51)},  // rainbow band edges
      {166 + 42, QColor(51, 250, 51)}, {166 + 60, QColor(51, 250, 250)}, {166 + 77, QColor(51, 62, 250)},
      {244, QColor(0, 0, 0)},          {245, QColor(0, 0, 0)},           {0, QColor(0, 0, 0)},
      {255, QColor(255, 255, 255)},
  };
  for (const Entry& e : entries) EXPECT_EQ(pal[static_cast<size_t>(e.index)], e.color) << e.index;
  ClosePalette();
  EXPECT_EQ(GetMyPal(), nullptr);
}

// Neighbouring chunks share a point so that the line has no gap where they meet. The first chunk
// holds up to 1024 points, later ones up to 1025: the shared point and 1024 new ones. For 3000
// points that is 0 to 1023, 1023 to 2047 and 2047 to 2999. With 1025 points the last chunk still
// has two, enough for a segment.
TEST(SafePolyline, ChunksOverlapByOnePoint) {
  using Chunks = std::vector<std::pair<int, int>>;
  EXPECT_EQ(panekit::PolylineChunks(2000), (Chunks{{0, 1024}, {1023, 977}}));
  EXPECT_EQ(panekit::PolylineChunks(1024), (Chunks{{0, 1024}}));
  EXPECT_EQ(panekit::PolylineChunks(1025), (Chunks{{0, 1024}, {1023, 2}}));
  EXPECT_EQ(panekit::PolylineChunks(3000), (Chunks{{0, 1024}, {1023, 1025}, {2047, 953}}));
  EXPECT_TRUE(panekit::PolylineChunks(0).empty());
  EXPECT_TRUE(panekit::PolylineChunks(-3).empty());
}

TEST(SafePolygon, FillsUnderTheCurveAndOutlinesIt) {
  // A 3000-point curve from the base line up a ramp: every chunk is filled.
  std::vector<QPoint> curve;
  // Ten points fall on each x, and y = 90 - x / 4. At x = 150 the curve is at y = 53, so 85 lies
  // under it and 20 above; at x = 200 it is at y = 40, the outline pixel read below. x = 250
  // starts at point 2500, past the last chunk's start at 2047.
  for (int i = 0; i < 3000; ++i) curve.emplace_back(i / 10, 90 - (i / 10) / 4);
  QImage image(320, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 200, 0));
  MySafePolygon(p, curve);
  p.end();
  EXPECT_EQ(image.pixelColor(150, 85), QColor(0, 200, 0));  // under the curve
  EXPECT_EQ(image.pixelColor(250, 80), QColor(0, 200, 0));  // in the last chunk
  EXPECT_EQ(image.pixelColor(150, 20), QColor(Qt::white));  // above it
  EXPECT_EQ(image.pixelColor(200, 40), QColor(Qt::black));  // on the outline
}

TEST(AdjustColor, BlackWhereTheDeviceHasNoColour) {
  QImage mono(8, 8, QImage::Format_Mono);
  QPainter onMono(&mono);
  EXPECT_FALSE(HasColor(onMono));
  EXPECT_EQ(AdjustColor(onMono, Qt::red), QColor(Qt::black));
  onMono.end();
  QImage colour(8, 8, QImage::Format_RGB32);
  QPainter onColour(&colour);
  EXPECT_TRUE(HasColor(onColour));
  EXPECT_EQ(AdjustColor(onColour, Qt::red), QColor(Qt::red));
  onColour.end();
  QPrinter printer(QPrinter::ScreenResolution);
  // A file name ending in .pdf makes Qt write a PDF, so no real printer is needed.
  printer.setOutputFileName(QString::fromStdString(qextest::MakeTempDir("print") + "grey.pdf"));
  printer.setColorMode(QPrinter::GrayScale);
  QPainter onPrinter(&printer);
  EXPECT_EQ(AdjustColor(onPrinter, Qt::red), QColor(Qt::black));
}

TEST(DrawPalette, OrientationAndDirection) {
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  const QFont font;
  // The first two calls differ only in the rectangle and the reverse flag, so the bar's direction
  // follows from the rectangle's shape.
  EXPECT_TRUE(
      DrawPalette(p, nullptr, 1, QRect(10, 10, 20, 200), 0, font, false, false, nullptr, 0, 1, TA_LEFT));
  EXPECT_TRUE(
      DrawPalette(p, nullptr, 1, QRect(50, 10, 200, 20), 0, font, false, true, nullptr, 0, 1, TA_LEFT));
  EXPECT_TRUE(
      DrawPalette(p, nullptr, 0, QRect(50, 100, 200, 20), 2, font, false, false, nullptr, 0, 1, TA_LEFT));
  p.end();
  // The bar is stretched: near its ends are the first and last steps.
  auto blueEnd = [](const QColor& c) { return c.blue() > 240 && c.red() < 12; };
  EXPECT_TRUE(blueEnd(image.pixelColor(20, 10))) << "vertical: the first colour at the top";
  EXPECT_GT(image.pixelColor(20, 205).red(), 200) << "and red at the bottom";
  EXPECT_TRUE(blueEnd(image.pixelColor(249, 20))) << "reversed horizontal: the first colour at the far end";
  EXPECT_GT(image.pixelColor(51, 20).red(), 200);
  // Half way along, the grey scale itself would be mid grey, so black on the top edge can only be
  // the outline.
  EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::black)) << "outline";
  EXPECT_LT(image.pixelColor(60, 110).lightness(), 40) << "grey starts black";
}

TEST(DrawPalette, LabelsWithTheUsersLocale) {
  WinPlatform platform;
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QFont font;
  font.setPixelSize(12);
  // The bar covers x 120 to 139 and y 60 to 209. The strips searched below lie just above and just
  // under it, and the area to its left must stay blank.
  DrawPalette(p, &platform, 2, QRect(120, 60, 20, 150), 0, font, true, false, "uV", -12.5, 12.5, TA_LEFT);
  p.end();
  // The values and the unit sit above and below the bar.
  auto inked = [&](const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y).lightness() < 128) return true;
    return false;
  };
  EXPECT_TRUE(inked(QRect(120, 25, 60, 34)));
  EXPECT_TRUE(inked(QRect(120, 212, 60, 36)));
  EXPECT_FALSE(inked(QRect(0, 0, 100, 300)));
}

TEST(DisplayCheck, AsksOnlyBelowTheNeededScreen) {
  {
    // Answers No until the block ends, when the old sink returns and the Yes sink can take its
    // place.
    BoxSink sink(platform::BoxAnswer::No);
    EXPECT_TRUE(CheckDisplayRes(nullptr, QSize(1920, 1080), 32));
    EXPECT_TRUE(CheckDisplayRes(nullptr, QSize(1920, 1080), 24));  // true colour as X11 reports it
    EXPECT_TRUE(sink.boxes.empty());
    // Too few colours bring up one question. CheckDisplayRes returns true even after No, because
    // No only declines the change.
    EXPECT_TRUE(CheckDisplayRes(nullptr, QSize(1920, 1080), 16));
    ASSERT_EQ(sink.boxes.size(), 1u);
    sink.boxes.clear();
    EXPECT_TRUE(CheckDisplayRes(nullptr, QSize(800, 600), 32));  // No: go on as it is
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Warning");
    EXPECT_NE(sink.boxes[0].text.find("1024 x 768"), std::string::npos);
    // No screen can take this size, so the answer to the question becomes the result: false for No
    // here, true for Yes below.
    EXPECT_FALSE(SetScreenMode(100000, 100000, 32, nullptr));  // No to "run anyway"
    EXPECT_NE(sink.boxes.back().text.find("Do you wish to run the application anyway?"), std::string::npos);
  }
  BoxSink yes(platform::BoxAnswer::Yes);
  EXPECT_TRUE(SetScreenMode(100000, 100000, 32, nullptr));
  EXPECT_TRUE(SetScreenMode(1, 1, 1, nullptr));
}

TEST(PaletteDialog, TextsFromItsSectionAndTheChoice) {
  SetDlgPalIndex(1);
  PaletteDlg dialog(nullptr);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Palette");
  auto text = [&](int id) { return widgetextras::ItemText(widgetextras::FindItem(&dialog, id)); };
  EXPECT_EQ(text(PaletteDlg::kLabelGray), "Grey scale");
  EXPECT_EQ(text(PaletteDlg::kLabelRedBlue), "Blue to red");
  EXPECT_EQ(text(PaletteDlg::kLabelRainbow), "Rainbow");
  // The buttons' ids are 700 plus the palette index: 700 grey, 701 blue to red, 702 rainbow. The
  // index set before the dialog was made picks the checked one.
  auto* redBlue = dynamic_cast<QRadioButton*>(widgetextras::FindItem(&dialog, 701));
  auto* grey = dynamic_cast<QRadioButton*>(widgetextras::FindItem(&dialog, 700));
  ASSERT_TRUE(redBlue && grey);
  EXPECT_TRUE(redBlue->isChecked());
  grey->setChecked(true);
  dialog.reject();
  EXPECT_EQ(GetDlgPalIndex(), 1) << "Cancel leaves the index";

  PaletteDlg again(nullptr);
  again.show();
  dynamic_cast<QRadioButton*>(widgetextras::FindItem(&again, 702))->setChecked(true);
  // Only accepting stores the choice; the rejected dialog above left the index at 1.
  again.accept();
  EXPECT_EQ(GetDlgPalIndex(), 2);
  // The scales are drawn in their frames.
  const QImage shot = again.grab().toImage();
  QWidget* frame = widgetextras::FindItem(&again, 400);
  ASSERT_TRUE(frame);
  // The picture is of the whole dialog, so the point is mapped from the frame to the dialog. Six
  // pixels down gets past the frame's edge to the start of the scale.
  const QPoint top = frame->mapTo(&again, QPoint(frame->width() / 2, 6));
  EXPECT_LT(shot.pixelColor(top).lightness(), 40) << "the grey scale starts black";
}

}  // namespace
