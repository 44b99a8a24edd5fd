#pragma once
// The rectangular layout of the sensor editor: how many rows and columns a
// number of placed sensors suggests, and their map coordinates on a rotated,
// optionally mirrored grid.
#include <utility>
#include <vector>

namespace sensorlayout {

struct Grid {
  int rows = 1;
  int cols = 1;
};
// rows = integer square root of (placed + 1); cols = placed / rows rounded up,
// at least 1.
Grid Propose(int placed);
// Columns for a row count: placed / rows rounded up, at least 1 (0 rows count as 1).
int Columns(int placed, int rows);

struct Layout {
  int rows = 1;
  double width = 1.0, height = 1.0, cx = 0.0, cy = 0.0;
  int angleDegrees = 0;
  bool mirrorX = true, mirrorY = false;
};
// The (x, y) of each of n placed sensors in row order. With one row or one
// column that axis has no spread: its offset is 0.
std::vector<std::pair<double, double>> Apply(int n, Layout const& layout);

}  // namespace sensorlayout
