/*
 * Checks the colour arithmetic, the packed hue, lightness and saturation form, and the two drawing
 * helpers. Conversions are tested on colours whose result is known, then HLS_TRANSFORM is tested
 * against the plain conversion there and back. The drawing test paints into a small image and
 * reads back the corners.
 */
#include "widgets/widgetextras/colors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

// The packed value holds hue in the low byte, lightness in the next and saturation in the third,
// so pure red is 0xFF7FFF.
unsigned long Hue(unsigned long hls) { return hls & 0xFF; }
unsigned long Light(unsigned long hls) { return (hls >> 8) & 0xFF; }
unsigned long Sat(unsigned long hls) { return (hls >> 16) & 0xFF; }

TEST(Colors, ChannelArithmetic) {
  // Channels stop at the ends of the range: 250 + 10 gives 255 and 5 - 10 gives 0.
  EXPECT_EQ(LightenColor(QColor(250, 10, 0), 10), QColor(255, 20, 10));
  EXPECT_EQ(DarkenColor(QColor(5, 100, 200), 10), QColor(0, 90, 190));
  // The result is 127, not 128, as when each channel is halved in whole numbers before adding: 127
  // + 0.
  EXPECT_EQ(MergeColors(QColor(255, 255, 255), QColor(1, 1, 1)), QColor(127, 127, 127));
  EXPECT_EQ(LightenColor2(QColor(0, 0, 0)), QColor(127, 127, 127));
  EXPECT_EQ(DarkenColor2(QColor(255, 9, 2)), QColor(127, 4, 1));
}

TEST(Colors, HlsOfPureColoursAndGreys) {
  const unsigned long red = RGB2HLS(QColor(255, 0, 0));
  EXPECT_EQ(Hue(red), 255u);  // 360 degrees is not taken back to 0
  EXPECT_EQ(Light(red), 127u);
  EXPECT_EQ(Sat(red), 255u);
  // The circle is scaled to 255, so 120 degrees gives 85 and 240 gives 170.
  EXPECT_EQ(Hue(RGB2HLS(QColor(0, 255, 0))), 85u);
  EXPECT_EQ(Hue(RGB2HLS(QColor(0, 0, 255))), 170u);
  for (int v : {0, 77, 200, 255}) {
    const unsigned long grey = RGB2HLS(QColor(v, v, v));
    EXPECT_EQ(Hue(grey), 0u);
    EXPECT_EQ(Sat(grey), 0u);
    // With saturation 0 the hue, here 123, has no effect and each channel equals the lightness.
    EXPECT_EQ(HLS2RGB((static_cast<unsigned long>(v) << 8) | 123), QColor(v, v, v));
  }
}

TEST(Colors, TransformMovesLightnessAndSaturation) {
  for (const QColor c : {QColor(10, 200, 30), QColor(255, 0, 0), QColor(90, 90, 90), QColor(12, 34, 250)}) {
    // Compared with the converted colour and not with c, because packing into bytes can lose
    // precision.
    EXPECT_EQ(HLS_TRANSFORM(c, 0, 0), HLS2RGB(RGB2HLS(c)));
    // Full lightness is white, up to the single-precision arithmetic.
    const QColor white = HLS_TRANSFORM(c, 100, 0);
    EXPECT_GE(std::min({white.red(), white.green(), white.blue()}), 254);
    EXPECT_EQ(HLS_TRANSFORM(c, -100, 0), QColor(0, 0, 0));
  }
  // A light tint of the highlight keeps its hue.
  const QColor tint = HLS_TRANSFORM(QColor(48, 140, 198), 70, -57);
  EXPECT_GT(tint.lightness(), 200);
  EXPECT_NEAR(tint.hue(), QColor(48, 140, 198).hue(), 6);
}

TEST(Colors, FrameAndFill) {
  QImage image(10, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // The frame covers x 1 to 6 and y 1 to 5.
  Draw3dRect(&p, 1, 1, 6, 5, Qt::red, Qt::blue);
  FillSolidRect(&p, QRect(3, 3, 2, 1), Qt::green);
  // The fill leaves its colour as the painter's background. This is read before end(), while the
  // painter still has its state.
  EXPECT_EQ(p.background().color(), QColor(Qt::green));
  p.end();
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));    // top-left corner
  EXPECT_EQ(image.pixelColor(5, 1), QColor(Qt::red));    // top edge
  EXPECT_EQ(image.pixelColor(6, 1), QColor(Qt::blue));   // top-right corner belongs to the right edge
  EXPECT_EQ(image.pixelColor(1, 4), QColor(Qt::red));    // left edge
  EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::blue));   // bottom-left corner belongs to the bottom edge
  EXPECT_EQ(image.pixelColor(7, 3), QColor(Qt::white));  // outside
  EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(5, 3), QColor(Qt::white));
  Draw3dRect(nullptr, 0, 0, 1, 1, Qt::red, Qt::red);  // nothing without a painter
  FillSolidRect(nullptr, 0, 0, 1, 1, Qt::red);
}

TEST(Colors, SettingsValues) {
  // Red sits in the lowest byte and blue in the third.
  EXPECT_EQ(widgetextras::ColorRef(QColor(1, 2, 3)), 0x030201ul);
  EXPECT_EQ(widgetextras::FromColorRef(0x030201ul), QColor(1, 2, 3));
}

}  // namespace
