#include "tools/transcodewizard/sensorlayout.h"

#include <algorithm>
#include <cmath>

namespace sensorlayout {

int Columns(int placed, int rows) {
  if (rows < 1) rows = 1;
  // A grid has at least one column, even before a sensor is placed in it.
  return std::max(1, placed / rows + (rows * (placed / rows) < placed ? 1 : 0));
}

Grid Propose(int placed) {
  Grid g;
  g.rows = std::max(1, static_cast<int>(std::sqrt(placed + 1.0)));
  g.cols = Columns(placed, g.rows);
  return g;
}

std::vector<std::pair<double, double>> Apply(int n, Layout const& l) {
  std::vector<std::pair<double, double>> out;
  const int rows = std::max(1, l.rows);
  const int cols = std::max(1, Columns(n, rows));
  const double a = l.angleDegrees * M_PI / 180.0;
  for (int i = 0; i < n; ++i) {
    const int r = i / cols, c = i % cols;
    double x = cols > 1 ? c * l.width / (cols - 1) - l.width / 2 : 0.0;
    double y = rows > 1 ? r * l.height / (rows - 1) - l.height / 2 : 0.0;
    if (l.mirrorX) x = -x;
    if (l.mirrorY) y = -y;
    const double dx = l.cx - x, dy = l.cy - y;
    out.emplace_back(std::cos(a) * dx - std::sin(a) * dy, std::cos(a) * dy + std::sin(a) * dx);
  }
  return out;
}

}  // namespace sensorlayout
