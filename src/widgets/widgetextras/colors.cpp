/*
 * Shades colours channel by channel, converts them to and from a packed hue, lightness and
 * saturation value, and paints one-pixel frames and solid rectangles. HLS_TRANSFORM chains the
 * conversions: RGB2HLS packs the colour, lightness and saturation are moved as bytes, and HLS2RGB
 * rebuilds it through one ToRGB call per channel. Fractions are cut rather than rounded on the
 * way, so a round trip can come back slightly darker. The functions share no state; FillSolidRect
 * alone leaves a painter setting changed.
 */
#include "widgets/widgetextras/colors.h"

#include <QPainter>
#include <algorithm>

namespace {

// The mask wraps instead of clamping (256 would become 0), so callers limit their channels first.
// Alpha is not carried over: results are opaque.
QColor Rgb(int r, int g, int b) { return QColor(r & 0xFF, g & 0xFF, b & 0xFF); }

}  // namespace

QColor LightenColor(const QColor& c, unsigned char amount) {
  auto up = [amount](int v) { return std::min(v + amount, 255); };
  return Rgb(up(c.red()), up(c.green()), up(c.blue()));
}

QColor LightenColor2(const QColor& c) {
  return Rgb((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

QColor DarkenColor(const QColor& c, unsigned char amount) {
  auto down = [amount](int v) { return v < amount ? 0 : v - amount; };
  return Rgb(down(c.red()), down(c.green()), down(c.blue()));
}

QColor DarkenColor2(const QColor& c) { return Rgb(c.red() / 2, c.green() / 2, c.blue() / 2); }

// Halving before adding drops a half from each odd channel: white merged with white gives 254, not
// 255.
QColor MergeColors(const QColor& a, const QColor& b) {
  return Rgb(a.red() / 2 + b.red() / 2, a.green() / 2 + b.green() / 2, a.blue() / 2 + b.blue() / 2);
}

unsigned long RGB2HLS(const QColor& color) {
  const float r = static_cast<float>(color.red());
  const float g = static_cast<float>(color.green());
  const float b = static_cast<float>(color.blue());
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float sum = mx + mn;
  const float l = sum / 510.0f;
  float h = 0.0f;
  float s = 0.0f;
  // Greys skip this block, which would divide by zero; they keep hue 0 and saturation 0.
  if (mx != mn) {
    const float d = mx - mn;
    s = l <= 0.5f ? d / sum : d / (510.0f - sum);
    const float rc = (mx - r) / d;
    const float gc = (mx - g) / d;
    const float bc = (mx - b) / d;
    // Later tests win on ties.
    if (r == mx) h = (6.0f + bc - gc) * 60.0f;
    if (g == mx) h = (2.0f + rc - bc) * 60.0f;
    if (b == mx) h = (4.0f + gc - rc) * 60.0f;
    // Reds leaning to yellow land above a full turn: (255, 128, 0) gives about 390 degrees, stored
    // as 30. Exactly 360 stays and packs as 255.
    if (h > 360.0f) h -= 360.0f;
  }
  const unsigned long hue = static_cast<unsigned long>(static_cast<int>(h * 255.0f / 360.0f)) & 0xFF;
  const unsigned long light = static_cast<unsigned long>(static_cast<int>(l * 255.0f)) & 0xFF;
  const unsigned long sat = static_cast<unsigned long>(static_cast<int>(s * 255.0f)) & 0xFF;
  return hue | (light << 8) | (sat << 16);
}

namespace widgetextras {

// m1 is the channel's low level and m2 its high one; the hue ramps between them. A single turn is
// added or removed, enough for the -120 to 480 degrees HLS2RGB passes.
int ToRGB(float m1, float m2, float hue) {
  if (hue > 360.0f) hue -= 360.0f;
  if (hue < 0.0f) hue += 360.0f;
  float v = m1;
  if (hue < 60.0f)
    v = m1 + (m2 - m1) * hue / 60.0f;
  else if (hue < 180.0f)
    v = m2;
  else if (hue < 240.0f)
    v = m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  return static_cast<int>(v * 255.0f) & 0xFF;
}

unsigned long ColorRef(const QColor& color) {
  return static_cast<unsigned long>(color.red()) | (static_cast<unsigned long>(color.green()) << 8) |
         (static_cast<unsigned long>(color.blue()) << 16);
}

QColor FromColorRef(unsigned long ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}

}  // namespace widgetextras

QColor HLS2RGB(unsigned long hls) {
  const int hueByte = static_cast<int>(hls & 0xFF);
  const int lightByte = static_cast<int>((hls >> 8) & 0xFF);
  const int satByte = static_cast<int>((hls >> 16) & 0xFF);
  const float h = static_cast<float>(hueByte) * 360.0f / 255.0f;
  const float l = static_cast<float>(lightByte) / 255.0f;
  const float s = static_cast<float>(satByte) / 255.0f;
  if (s == 0.0f) return Rgb(lightByte, lightByte, lightByte);
  // m1 and m2 lie evenly around the lightness: l = 0.5 with s = 1 gives 1 and 0, the widest
  // spread.
  const float m2 = l <= 0.5f ? l + l * s : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  return Rgb(widgetextras::ToRGB(m1, m2, h + 120.0f), widgetextras::ToRGB(m1, m2, h),
             widgetextras::ToRGB(m1, m2, h - 120.0f));
}

QColor HLS_TRANSFORM(const QColor& color, int pl, int ps) {
  const unsigned long hls = RGB2HLS(color);
  int light = static_cast<int>((hls >> 8) & 0xFF);
  int sat = static_cast<int>((hls >> 16) & 0xFF);
  // Moves by a share of the remaining distance: 100 becomes 177 at +50 and 50 at -50. Percentages
  // within -100..100 keep the byte in range, so the masks below change nothing.
  auto move = [](int v, int percent) {
    if (percent > 0) return v + (255 - v) * percent / 100;
    if (percent < 0) return v * (100 + percent) / 100;
    return v;
  };
  light = move(light, pl) & 0xFF;
  sat = move(sat, ps) & 0xFF;
  return HLS2RGB((hls & 0xFF) | (static_cast<unsigned long>(light) << 8) |
                 (static_cast<unsigned long>(sat) << 16));
}

void Draw3dRect(QPainter* p, int x, int y, int cx, int cy, const QColor& topLeft, const QColor& bottomRight) {
  if (!p) return;
  // Rectangles as left, top to right, bottom, the right and bottom edges excluded.
  auto band = [p](int l, int t, int r, int b, const QColor& c) {
    if (r > l && b > t) p->fillRect(QRect(l, t, r - l, b - t), c);
  };
  // The first two bands stop one pixel short, leaving the top right and bottom left corners to the
  // second colour.
  band(x, y, x + cx - 1, y + 1, topLeft);
  band(x, y, x + 1, y + cy - 1, topLeft);
  band(x + cx - 1, y, x + cx, y + cy, bottomRight);
  band(x, y + cy - 1, x + cx, y + cy, bottomRight);
}

void Draw3dRect(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  Draw3dRect(p, r.left(), r.top(), r.width(), r.height(), topLeft, bottomRight);
}

void FillSolidRect(QPainter* p, int x, int y, int cx, int cy, const QColor& color) {
  if (!p) return;
  // Set before the size check, so even an empty rectangle changes the background.
  p->setBackground(QBrush(color));
  if (cx > 0 && cy > 0) p->fillRect(QRect(x, y, cx, cy), color);
}

void FillSolidRect(QPainter* p, const QRect& r, const QColor& color) {
  FillSolidRect(p, r.left(), r.top(), r.width(), r.height(), color);
}
