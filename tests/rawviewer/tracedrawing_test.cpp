// The recording trace window draws its traces straight into the window's
// pixels: every column still spans its samples' rows, as the painter's
// polylines drew them, and a spike one sample wide is still drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "plotpanes/traxbase.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/traceinfo.h"
#include "tracewindow_fixture.h"
#include "widgets/widgetextras/colors.h"

namespace {

constexpr long long kSpikeEvery = 211;

float Value(int sensor, long long k) {
  const float wave = static_cast<float>(8.0 * std::sin(0.03 * static_cast<double>(k) * (sensor + 1)));
  return k % kSpikeEvery == 100 ? wave + (sensor % 2 ? -45.0f : 45.0f) : wave;
}

// The first and last row of `color` in column x between rows top and bottom
// (both included); {-1, -1} when there is none.
std::pair<int, int> Extent(QImage const& image, int x, int top, int bottom, QRgb color) {
  std::pair<int, int> e{-1, -1};
  for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
    if (image.pixel(x, y) == color) {
      if (e.first < 0) e.first = y;
      e.second = y;
    }
  return e;
}

TEST(TraceDrawing, WindowKeepsEveryColumnOfThePolylinesAndOneSampleSpikes) {
  rawtest::TraceWindow w(60, 4, [](qextest::SyntheticSpec& spec) { spec.value = Value; });
  TraxBase* trax = w.window->GetTrax();
  ASSERT_TRUE(trax);
  w.window->repaint();
  const QImage after = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // What the window showed before its traces went straight to pixels: the
  // painter's polylines (a clip keeps the renderer off the pixels).
  QImage before(w.window->size(), QImage::Format_RGB32);
  before.fill(Qt::white);
  {
    QPainter dc(&before);
    dc.setClipRect(before.rect());
    trax->Paint(dc, "", "", false);
  }
  const QRect grid = trax->GetGridRect();
  const TraxBase::ChnToDrawParams params = trax->GetChnToDrawParamsMap();
  std::vector<const ChnType*> shown(trax->GetDisplayed().begin(), trax->GetDisplayed().end());
  ASSERT_GE(shown.size(), 4u);
  std::sort(shown.begin(), shown.end(), [&](const ChnType* a, const ChnType* b) {
    return params.at(a).m_Origin.y() < params.at(b).m_Origin.y();
  });
  const std::vector<QPoint>& points = trax->GetTracePoints();
  const int first = std::max(0, w.trace()->m_nViewStartSmpl);
  int spikes = 0;
  const QRect inside = grid.adjusted(1, 1, -1, -1);
  for (size_t i = 0; i < shown.size(); ++i) {
    const ChnType* c = shown[i];
    const std::valarray<float>* data = w.trace()->GetChnData(c);
    if (!data || data->size() < points.size()) continue;
    const QRgb color = widgetextras::FromColorRef(c->GetColor()).rgb();
    const ChnDrawParams& p = params.at(c);
    const int origin = p.m_Origin.y();
    const double scale = c->GetPolarity() ? -p.m_PixPerUnit : p.m_PixPerUnit;
    // The channel's band: half way to its neighbours.
    const int top = i == 0 ? inside.top() : (params.at(shown[i - 1]).m_Origin.y() + origin) / 2 + 1;
    const int bottom =
        i + 1 == shown.size() ? inside.bottom() : (origin + params.at(shown[i + 1]).m_Origin.y()) / 2;
    auto row = [&](size_t k) {
      return std::clamp(plotpanes::ClampPixel((*data)[k] * scale) + origin, top, bottom);
    };
    // Column by column: the rows of the column's own samples, and those
    // reached by the steps to its neighbours.
    for (size_t k = 0; k < points.size();) {
      const int x = points[k].x();
      size_t e = k;
      int lo = row(k), hi = lo;
      for (; e < points.size() && points[e].x() == x; ++e)
        lo = std::min(lo, row(e)), hi = std::max(hi, row(e));
      int reachLo = lo, reachHi = hi;
      for (size_t n : {k > 0 ? k - 1 : k, e < points.size() ? e : e - 1})
        reachLo = std::min(reachLo, row(n)), reachHi = std::max(reachHi, row(n));
      k = e;
      if (x <= inside.left() || x >= inside.right()) continue;
      const auto b = Extent(before, x, top, bottom, color);
      const auto a = Extent(after, x, top, bottom, color);
      ASSERT_GE(b.first, 0) << c->GetLabel() << " column " << x;
      ASSERT_GE(a.first, 0) << c->GetLabel() << " column " << x;
      // Every row between the column's lowest and highest sample is drawn,
      // nothing beyond where the steps to the neighbours go.
      EXPECT_LE(a.first, lo) << c->GetLabel() << " column " << x;
      EXPECT_GE(a.second, hi) << c->GetLabel() << " column " << x;
      EXPECT_GE(a.first, reachLo) << c->GetLabel() << " column " << x;
      EXPECT_LE(a.second, reachHi) << c->GetLabel() << " column " << x;
      for (int y = lo; y <= hi; ++y)
        ASSERT_EQ(after.pixel(x, y), color) << c->GetLabel() << " " << x << "," << y;
      EXPECT_LE(b.first, lo);
      EXPECT_GE(b.second, hi);
    }
    // The tip of every spike is drawn in both.
    for (size_t k = 0; k < points.size(); ++k) {
      if ((first + static_cast<long long>(k)) % kSpikeEvery != 100 || c->GetLabel().rfind("E", 0) != 0)
        continue;
      const QPoint tip(points[k].x(), plotpanes::ClampPixel((*data)[k] * scale) + origin);
      if (!inside.contains(tip)) continue;
      EXPECT_EQ(after.pixel(tip), color) << c->GetLabel() << " sample " << k;
      EXPECT_EQ(before.pixel(tip), color) << c->GetLabel() << " sample " << k;
      ++spikes;
    }
  }
  EXPECT_GT(spikes, 16);
}

// The window paints every pixel of its area, the grid's by the grid's own
// fill and the rest with the background: a page comes out the same over
// whatever its surface held before, at the window's size and at others
// (down to the smallest it paints at all).
TEST(TraceDrawing, PageCoversWhateverTheSurfaceHeld) {
  rawtest::TraceWindow w(60, 4, [](qextest::SyntheticSpec& spec) { spec.value = Value; });
  for (const QSize size : {w.window->size(), QSize(523, 311), QSize(90, 40), QSize(12, 9)}) {
    QImage magenta(size, QImage::Format_RGB32), green(size, QImage::Format_RGB32);
    magenta.fill(qRgb(255, 0, 255));
    green.fill(qRgb(0, 255, 0));
    for (QImage* image : {&magenta, &green}) {
      QPainter dc(image);
      QRect area(QPoint(0, 0), size);
      w.window->PaintInto(dc, area, true);
    }
    EXPECT_EQ(magenta, green) << size.width() << " x " << size.height();
  }
  TraxBase* trax = w.window->GetTrax();
  ASSERT_TRUE(trax);
  w.window->repaint();
  EXPECT_EQ(trax->OpaqueArea(), trax->GetGridRect()) << "the grid is filled once, by the renderer";
}

}  // namespace
