/*
 * Computes three colour scales and a 256-entry colour table, draws a scale as a labelled bar,
 * draws long curves in pieces, and judges whether the screen is large enough. ScaleColor is the
 * source of the scale colours: PaletteColors copies its results into the table that InitPalette
 * keeps, while DrawPalette calls it directly and so works without the table. The screen check runs
 * from CheckDisplayRes to SetScreenMode, and each may put a question to the user. The table and
 * the dialog's palette index are plain globals without locking.
 */
#include "widgets/panekit/palette.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/os/msgsink.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"

namespace {

// Null until InitPalette and again after ClosePalette. A second InitPalette replaces the vector,
// so a pointer got from GetMyPal must not be kept across either call.
std::unique_ptr<std::vector<QColor>> g_palette;
int g_dlgPalIndex = 2;

// Counts the new points in a piece. A polyline piece after the first also repeats one point and
// can reach 1025.
constexpr int kChunk = 1024;

// The 20 standard colours of a desktop palette: the first ten and the last ten.
const QColor kSystemFirst[10] = {QColor(0, 0, 0),      QColor(128, 0, 0),     QColor(0, 128, 0),
                                 QColor(128, 128, 0),  QColor(0, 0, 128),     QColor(128, 0, 128),
                                 QColor(0, 128, 128),  QColor(192, 192, 192), QColor(192, 220, 192),
                                 QColor(166, 202, 240)};
const QColor kSystemLast[10] = {QColor(255, 251, 240), QColor(160, 160, 164), QColor(128, 128, 128),
                                QColor(255, 0, 0),     QColor(0, 255, 0),     QColor(255, 255, 0),
                                QColor(0, 0, 255),     QColor(255, 0, 255),   QColor(0, 255, 255),
                                QColor(255, 255, 255)};

QColor RainbowColor(int step) {
  const int n = panekit::kScaleLength;
  const float g = static_cast<float>(n) / 64.0f;
  // With 78 steps g is 1.21875, and cutting to whole numbers gives the edges 0, 24, 42, 60 and 78.
  // The last edge must equal the scale length, or the top steps would fall through to black.
  const int edges[5] = {0, static_cast<int>(20 * g), static_cast<int>(35 * g), static_cast<int>(50 * g),
                        static_cast<int>(64 * g)};
  for (int band = 0; band < 4; ++band) {
    if (step < edges[band] || step >= edges[band + 1]) continue;
    const int d = edges[band + 1] - edges[band];
    // t starts at 0 and stays below 199, so the moving channel keeps between 51 and 250. In the
    // first band step 12 gives 99.5, and green becomes 150.
    const float t = 199.0f * static_cast<float>(step - edges[band]) / static_cast<float>(d);
    auto v = [](float x) { return static_cast<int>(x); };
    switch (band) {
      case 0:
        return QColor(250, v(51 + t), 51);
      case 1:
        return QColor(v(250 - t), 250, 51);
      case 2:
        return QColor(51, 250, v(51 + t));
      default:
        return QColor(51, v(250 - t), 250);
    }
  }
  return QColor(0, 0, 0);
}

// Draws text at a reference point after the text-alignment flags.
void DrawAligned(QPainter& dc, int x, int y, const QString& text, unsigned int align) {
  const QFontMetrics metrics(dc.font());
  const int w = metrics.horizontalAdvance(text);
  int left = x;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole mask is compared, and before the
  // right-hand test; otherwise centred text would end at x.
  if ((align & TA_CENTER) == TA_CENTER)
    left = x - w / 2;
  else if (align & TA_RIGHT)
    left = x - w;
  // QPainter places text by its baseline, so a y that means the top of the text moves down by the
  // ascent. TA_BASELINE (24) likewise contains TA_BOTTOM (8) and is tested first.
  int baseline = y + metrics.ascent();
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = y;
  else if (align & TA_BOTTOM)
    baseline = y - metrics.descent();
  dc.drawText(left, baseline, text);
}

bool Ask(QWidget* owner, const std::string& text, platform::BoxIcon icon, platform::BoxAnswer fallback) {
  platform::BoxRequest request;
  request.caption = "Warning";
  request.text = text;
  request.buttons = platform::BoxButtons::YesNo;
  request.icon = icon;
  request.defaultAnswer = fallback;
  const MSWindow window(owner);
  return syscore::ShowBox(request, &window) == platform::BoxAnswer::Yes;
}

}  // namespace

namespace panekit {

QColor ScaleColor(int scale, int step) {
  const int n = kScaleLength;
  // Steps outside the scale take the colour of the nearer end, which also keeps RainbowColor
  // within its bands.
  step = std::clamp(step, 0, n - 1);
  switch (scale) {
    case 0: {
      // Dividing by 77 lets the last step reach full white; step 38 gives 125.
      const int v = 255 * step / (n - 1);
      return QColor(v, v, v);
    }
    case 1: {
      // Dividing by 78 keeps red short of 255: step 77 gives red 251 and blue 4.
      const int red = 255 * step / n;
      return QColor(red, 4, 255 - red);
    }
    case 2:
      return RainbowColor(step);
    default:
      return QColor(0, 0, 0);
  }
}

std::vector<QColor> PaletteColors() {
  std::vector<QColor> colors(kPaletteSize, QColor(0, 0, 0));
  for (int i = 0; i < kReservedEntries; ++i) {
    colors[i] = kSystemFirst[i];
    colors[kPaletteSize - kReservedEntries + i] = kSystemLast[i];
  }
  // The starts lie exactly one scale length apart, so the scales fill 10 to 243 without overlap,
  // and entries 244 and 245 keep the black they were created with.
  for (int scale = 0; scale < 3; ++scale)
    for (int step = 0; step < kScaleLength; ++step)
      colors[kScaleStart[scale] + step] = ScaleColor(scale, step);
  return colors;
}

// For 3000 points the pieces are (0, 1024), (1023, 1025) and (2047, 953). A count of zero or less
// gives no pieces.
std::vector<std::pair<int, int>> PolylineChunks(int count) {
  std::vector<std::pair<int, int>> chunks;
  if (count <= 0) return chunks;
  int start = 0;
  int end = std::min(count, kChunk);
  chunks.emplace_back(start, end - start);
  while (end < count) {
    // Stepping back one point draws the segment that joins two pieces; without it the curve would
    // show a gap.
    start = end - 1;
    end = std::min(count, start + kChunk + 1);
    chunks.emplace_back(start, end - start);
  }
  return chunks;
}

}  // namespace panekit

void InitPalette() { g_palette = std::make_unique<std::vector<QColor>>(panekit::PaletteColors()); }

void ClosePalette() { g_palette.reset(); }

const std::vector<QColor>* GetMyPal() { return g_palette.get(); }

// A painter without a device counts as colour. For images the depth must exceed 8, so an 8-bit
// image gets black from AdjustColor.
bool HasColor(const QPainter& dc) {
  const QPaintDevice* device = dc.device();
  if (!device) return true;
  switch (device->devType()) {
    case QInternal::Widget:
    case QInternal::Pixmap:
      return true;
    case QInternal::Printer:
      // A device can report the printer type without being a QPrinter; its depth then decides.
      if (auto* printer = dynamic_cast<const QPrinter*>(device))
        return printer->colorMode() == QPrinter::Color;
      return device->depth() > 8;
    default:
      return device->depth() > 8;
  }
}

QColor AdjustColor(const QPainter& dc, const QColor& color) { return HasColor(dc) ? color : QColor(0, 0, 0); }

bool DrawPalette(QPainter& dc, GenericPlatform* platform, int scale, const QRect& rect, int border,
                 const QFont& font, bool labels, bool reversed, const char* unit, double first, double second,
                 unsigned int align) {
  const int n = panekit::kScaleLength;
  // A square counts as vertical. The sizes are compared without sign because a rectangle may be
  // given backwards.
  const bool horizontal = std::abs(rect.width()) > std::abs(rect.height());
  QImage bar(horizontal ? n : 1, horizontal ? 1 : n, QImage::Format_RGB32);
  for (int i = 0; i < n; ++i) {
    // Only the position is turned round: step 0 lands on pixel 77 when reversed, and the labels
    // keep their places.
    const int pixel = reversed ? n - 1 - i : i;
    const QRgb color = panekit::ScaleColor(scale, i).rgb();
    bar.setPixel(horizontal ? pixel : 0, horizontal ? 0 : pixel, color);
  }
  // Rectangles as left, top to right, bottom (right and bottom excluded); a
  // rectangle given backwards runs the scale backwards.
  const int l = rect.left();
  const int t = rect.top();
  // QRect::right() would be one pixel short of the excluded edge, so the edge is worked out from
  // the width.
  const int r = rect.left() + rect.width();
  const int b = rect.top() + rect.height();

  dc.save();
  if (labels && platform) {
    char text1[64] = "";
    char text2[64] = "";
    // One decimal, or as many more as a narrow range needs for its two ends
    // to read apart (0.167 to 0.205, not 0.2 to 0.2).
    const double span = std::abs(second - first);
    // A span of 0.038 gives ceil(1.42) + 1 = 3 decimals, while a span of 10 gives 0 and is raised
    // to 1. A zero span has no usable logarithm and keeps one decimal.
    int decimals = 1;
    if (span > 0 && std::isfinite(span))
      decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(span))) + 1, 1, 6);
    platform->FloatToStrLoc(text1, sizeof text1, first, decimals);
    platform->FloatToStrLoc(text2, sizeof text2, second, decimals);
    // Different values may still print alike, as with a span of 0.0000001 at the limit of 6
    // decimals. Decimals are added until the texts differ or there are 9 of them.
    while (first != second && std::strcmp(text1, text2) == 0 && decimals < 9) {
      ++decimals;
      platform->FloatToStrLoc(text1, sizeof text1, first, decimals);
      platform->FloatToStrLoc(text2, sizeof text2, second, decimals);
    }
    const QString v1 = QString::fromUtf8(text1);
    const QString v2 = QString::fromUtf8(text2);
    const QString unitLabel = unit ? QStringLiteral("[%1]").arg(QString::fromUtf8(unit)) : QString();
    dc.setFont(font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(v1);
    const int hgt = metrics.height();
    if (horizontal) {
      const unsigned int a = align | TA_BASELINE;
      // The caller's left, right or centre choice is dropped, since each end picks its own side;
      // only the vertical flags remain.
      const unsigned int vertical = a & ~TA_CENTER;
      const int leftX = l - border - w / 2;
      const int rightX = r + border + w / 2;
      if (l < r) {
        DrawAligned(dc, leftX, b, v1, vertical | TA_RIGHT);
        DrawAligned(dc, rightX, b, v2, vertical | TA_LEFT);
      } else {
        DrawAligned(dc, leftX, b, v2, vertical | TA_LEFT);
        DrawAligned(dc, rightX, b, v1, vertical | TA_RIGHT);
      }
    } else {
      // The whole value is compared, not single bits, so TA_RIGHT combined with a vertical flag
      // takes the middle position.
      const int x = align == TA_LEFT    ? l + border / 2
                    : align == TA_RIGHT ? r + border / 2
                                        : (l + r) / 2 + border;
      auto at = [](double y) { return static_cast<int>(y); };
      const bool withUnit = unit != nullptr;
      if (t < b) {
        if (withUnit) {
          // Value and unit stack as two lines above the bar: with a top of 100 and a line height
          // of 20 they go to 58 and 78.
          DrawAligned(dc, x, at(t - 2.1 * hgt), v1, align);
          DrawAligned(dc, x, at(t - 1.1 * hgt), unitLabel, align);
          DrawAligned(dc, x, b, v2, align);
          DrawAligned(dc, x, at(b + 1.1 * hgt), unitLabel, align);
        } else {
          DrawAligned(dc, x, at(t - 1.1 * hgt), v1, align);
          DrawAligned(dc, x, b, v2, align);
        }
      } else if (withUnit) {
        // In a rectangle given upwards b is the upper edge, so the second value goes above the bar
        // and the first below it.
        DrawAligned(dc, x, at(b - 2.1 * hgt), v2, align);
        DrawAligned(dc, x, at(b - 1.1 * hgt), unitLabel, align);
        DrawAligned(dc, x, t, v1, align);
        DrawAligned(dc, x, at(t + 1.1 * hgt), unitLabel, align);
      } else {
        DrawAligned(dc, x, t, v1, align);
        DrawAligned(dc, x, at(b - 1.1 * hgt), v2, align);
      }
    }
  }
  // The bar is stretched from its first 77 pixels.
  const QRect source = horizontal ? QRect(0, 0, n - 1, 1) : QRect(0, 0, 1, n - 1);
  // The target rectangle is always drawn with positive sizes, so a backwards rectangle has to be
  // expressed by mirroring the image instead.
  QImage stretched = bar.copy(source).mirrored(r < l, b < t);
  dc.drawImage(QRect(QPoint(std::min(l, r), std::min(t, b)), QSize(std::abs(r - l), std::abs(b - t))),
               stretched);
  if (border > 0) {
    dc.setPen(QPen(QColor(0, 0, 0), border));
    dc.setBrush(Qt::NoBrush);
    const QPoint outline[5] = {QPoint(l, t), QPoint(l, b), QPoint(r, b), QPoint(r, t), QPoint(l, t)};
    dc.drawPolyline(outline, 5);
  }
  dc.restore();
  return true;
}

void MySafePolyline(QPainter& dc, const QPoint* points, int count) {
  if (!points) return;
  for (const auto& [start, length] : panekit::PolylineChunks(count)) dc.drawPolyline(points + start, length);
}

void MySafePolyline(QPainter& dc, const std::vector<QPoint>& points) {
  MySafePolyline(dc, points.data(), static_cast<int>(points.size()));
}

void MySafePolygon(QPainter& dc, const QPoint* points, int count) {
  if (!points || count <= 0) return;
  // The colours are read before the painter is changed, because the outline at the end needs the
  // caller's pen colour.
  const QColor penColor = dc.pen().color();
  const QColor brushColor = dc.brush().color();
  dc.save();
  // The edges of the filled pieces take the brush colour, so the seams between pieces do not
  // appear as lines in the pen colour.
  dc.setPen(QPen(brushColor, 1));
  dc.setBrush(brushColor);
  const int base = points[0].y();
  std::vector<QPoint> area;
  for (int start = 0; start < count; start += kChunk) {
    const int end = std::min(count, start + kChunk);
    area.clear();
    if (start > 0) area.emplace_back(points[start - 1].x(), base);
    area.insert(area.end(), points + start, points + end);
    // Drops from the last point to the base line, and the polygon closes itself along it. The
    // curve (0,50), (10,20), (20,40) gets the extra corner (20,50).
    area.emplace_back(points[end - 1].x(), base);
    dc.drawPolygon(area.data(), static_cast<int>(area.size()));
  }
  dc.setPen(QPen(penColor, 1));
  MySafePolyline(dc, points, count);
  dc.restore();
}

void MySafePolygon(QPainter& dc, const std::vector<QPoint>& points) {
  MySafePolygon(dc, points.data(), static_cast<int>(points.size()));
}

// X11 and Wayland report a true-colour screen (32 bits a pixel in memory) as
// depth 24: that is the "32 bits" the check asks for.
constexpr int kTrueColourDepth = 24;

bool CheckDisplayRes(QWidget* owner, const QSize& screen, int depth) {
  if (screen.width() >= 1024 && screen.height() >= 768 && depth >= kTrueColourDepth) return true;
  // Answering No means going on with the screen as it is, hence true. Only Yes leads to
  // SetScreenMode, whose answer then decides.
  if (!Ask(owner,
           "A resolution of at least 1024 x 768 pixels and 32 bits colors depth is required.\n"
           "Do you want to try to set it now?",
           platform::BoxIcon::Warning, platform::BoxAnswer::No))
    return true;
  // A side that is already large enough keeps its size: 1280 x 720 asks for 1280 x 768.
  return SetScreenMode(static_cast<unsigned long>(std::max(screen.width(), 1024)),
                       static_cast<unsigned long>(std::max(screen.height(), 768)), 32, owner);
}

namespace {
// The screen's size in its own pixels: Qt gives it in device-independent
// pixels, which a scaled desktop (1.5 on a 1600 x 1000 screen) makes fewer.
QSize DevicePixels(QScreen const* screen) {
  const qreal ratio = screen->devicePixelRatio();
  return QSize(qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio));
}
}  // namespace

bool CheckDisplayRes(QWidget* owner) {
  // Without a GUI application or a screen there is nothing to measure, and the check passes
  // without asking.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return true;
  return CheckDisplayRes(owner, DevicePixels(screen), screen->depth());
}

bool SetScreenMode(unsigned long width, unsigned long height, unsigned long bitsPerPixel, QWidget* owner) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  // A request for 32 bits is lowered to 24 before comparing, since a true-colour screen reports 24
  // and would otherwise fail.
  if (screen && static_cast<unsigned long>(DevicePixels(screen).width()) >= width &&
      static_cast<unsigned long>(DevicePixels(screen).height()) >= height &&
      static_cast<unsigned long>(screen->depth()) >=
          std::min(bitsPerPixel, static_cast<unsigned long>(kTrueColourDepth)))
    return true;
  // The display settings belong to the desktop, not to a program: no mode can
  // be set from here.
  return Ask(owner, "Unable to perform the required operation\nDo you wish to run the application anyway?",
             platform::BoxIcon::Information, platform::BoxAnswer::Yes);
}

int GetDlgPalIndex() { return g_dlgPalIndex; }

// The index is stored unchecked; PaletteDlg and TheChild::ChoosePalette test its range themselves.
void SetDlgPalIndex(int index) { g_dlgPalIndex = index; }
