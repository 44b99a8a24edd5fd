#pragma once
// Where the largest value shows in the picture of a map window: each sampled
// pixel of the map is read against the colour bar (its left end the minimum,
// its right end the maximum), and the pixels that read within 3 % of the top
// are averaged. The scale's hues run one way, from red to blue.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qextest {

struct MapExtreme {
  QPointF at{-1, -1};  // (-1, -1) when no pixel reads as a bar colour
  double top = -1;     // the highest reading, 0 at the bar's left end, 1 at its right
  // The pixels (every second one of every second row) reading within 10 %
  // of either end of the bar, and where they lie on average.
  int lowCount = 0, highCount = 0;
  QPointF low{-1, -1}, high{-1, -1};
};

inline MapExtreme ExtremeOnScreen(QImage const& shot, QRect const& map, QRect const& bar) {
  std::vector<std::pair<QColor, double>> scale;
  const int y = bar.center().y();
  for (int x = bar.left() + 2; x < bar.right() - 2; ++x)
    scale.emplace_back(shot.pixelColor(x, y), double(x - bar.left()) / bar.width());
  // By hue, which the light on a 3-D head leaves as it is.
  auto read = [&](QColor const& c) {
    double best = 1e9, at = -1;
    for (auto const& [colour, where] : scale) {
      const int d = std::abs(c.hsvHue() - colour.hsvHue());
      if (d < best) best = d, at = where;
    }
    return best <= 4 ? at : -1.0;
  };
  std::vector<std::pair<QPoint, double>> read_;
  MapExtreme out;
  for (int py = map.top(); py < map.bottom(); py += 2)
    for (int px = map.left(); px < map.right(); px += 2) {
      const QColor c = shot.pixelColor(px, py);
      if (c.hsvSaturation() < 120 || c.value() < 60) continue;  // background, skin, lines and text
      const double v = read(c);
      if (v < 0) continue;
      read_.emplace_back(QPoint(px, py), v);
      out.top = std::max(out.top, v);
    }
  double sx = 0, sy = 0, lx = 0, ly = 0, hx = 0, hy = 0;
  int n = 0;
  for (auto const& [p, v] : read_) {
    if (v >= out.top - 0.03) sx += p.x(), sy += p.y(), ++n;
    if (v <= 0.1) lx += p.x(), ly += p.y(), ++out.lowCount;
    if (v >= 0.9) hx += p.x(), hy += p.y(), ++out.highCount;
  }
  if (n) out.at = QPointF(sx / n, sy / n);
  if (out.lowCount) out.low = QPointF(lx / out.lowCount, ly / out.lowCount);
  if (out.highCount) out.high = QPointF(hx / out.highCount, hy / out.highCount);
  return out;
}

}  // namespace qextest
