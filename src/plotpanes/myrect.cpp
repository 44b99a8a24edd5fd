#include "plotpanes/myrect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "tracecore/sensors.h"

namespace {

// The height of boxes of `aspect` (width over height) that sensors at
// `where` (0 - 1 across the frame each way) can have apart. Every box gives
// the size at which it would touch its nearest neighbour; a low percentile
// of these decides, so that a few close pairs (two electrodes at one
// position, the denser rows of a 10-5 cap) do not shrink every box to a
// dot; boxes that would overlap there make way for a grid of cells.
double BoxHeight(const std::vector<std::array<double, 2>>& where, double aspect, const MyRect& frame) {
  const size_t n = where.size();
  double height = std::min(frame.m_height, static_cast<int>(frame.m_width / aspect)) / 3.0;
  std::vector<double> nearest(n);
  for (int round = 0; round < 30; ++round) {
    // The spans the centres take once the boxes keep inside the frame.
    const double spanX = std::max(0.0, frame.m_width - height * aspect - 2.0);
    const double spanY = std::max(0.0, frame.m_height - height - 2.0);
    for (size_t i = 0; i < n; ++i) {
      double best = HUGE_VAL;
      for (size_t j = 0; j < n; ++j)
        if (j != i)
          best = std::min(best, std::max(std::abs(where[i][0] - where[j][0]) * spanX / aspect,
                                         std::abs(where[i][1] - where[j][1]) * spanY));
      nearest[i] = best;
    }
    std::vector<double> sorted = nearest;
    std::sort(sorted.begin(), sorted.end());
    // A tenth of the boxes may stand closer than the size: caps of mixed
    // spacing (10-5 positions among 10-10 ones) and electrodes listed twice.
    const auto apart = std::find_if(sorted.begin() + static_cast<std::ptrdiff_t>(n / 10), sorted.end(),
                                    [](double d) { return d > 0; });
    double next = apart != sorted.end() ? *apart : HUGE_VAL;
    // Every sensor in one place: boxes of a row of them.
    if (!std::isfinite(next))
      next = std::min(static_cast<double>(frame.m_height), frame.m_width / aspect) / (n + 1);
    next = std::min(next, std::min(static_cast<double>(frame.m_height), frame.m_width / aspect) / 2.0);
    if (std::abs(next - height) < 0.25) {
      height = next;
      break;
    }
    height = next;
  }
  return height;
}

// A grid of `rows` by `cols` cells over the frame, each sensor in a cell of
// its own near its place: a dense cap's electrodes stand too close for boxes
// at their exact places to hold a readable curve, while the cells of a grid
// tile the frame with boxes that touch.
struct Grid {
  int rows = 0, cols = 0;
  std::vector<int> cell;  // by sensor: row * cols + col
};

// How far sensor i's place lies from each cell, in cells.
std::vector<double> CellDistances(const std::vector<std::array<double, 2>>& where, int rows, int cols) {
  std::vector<double> d(where.size() * static_cast<size_t>(rows * cols));
  for (size_t i = 0; i < where.size(); ++i) {
    // The place's cell coordinates: 0 - 1 across the frame reaches from the
    // first cell's centre to the last's.
    const double x = where[i][0] * (cols - 1), y = where[i][1] * (rows - 1);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        d[i * static_cast<size_t>(rows * cols) + static_cast<size_t>(r * cols + c)] =
            std::hypot(x - c, y - r);
  }
  return d;
}

// Whether every sensor can have a cell of its own within `limit` cells of
// its place (augmenting paths over the cells near each sensor).
bool CellsWithin(const std::vector<double>& dist, size_t n, int cells, double limit) {
  std::vector<std::vector<int>> near(n);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < cells; ++k)
      if (dist[i * static_cast<size_t>(cells) + static_cast<size_t>(k)] <= limit) near[i].push_back(k);
  std::vector<int> owner(static_cast<size_t>(cells), -1);
  std::vector<int> seen(static_cast<size_t>(cells), -1);
  // Iterative search for an augmenting path from sensor `start`.
  auto augment = [&](int start) {
    std::vector<std::pair<int, size_t>> stack{{start, 0}};
    std::vector<int> via;  // the cell each stacked sensor came through
    while (!stack.empty()) {
      auto& [i, next] = stack.back();
      if (next == near[static_cast<size_t>(i)].size()) {
        stack.pop_back();
        if (!via.empty()) via.pop_back();
        continue;
      }
      const int k = near[static_cast<size_t>(i)][next++];
      if (seen[static_cast<size_t>(k)] == start) continue;
      seen[static_cast<size_t>(k)] = start;
      if (owner[static_cast<size_t>(k)] < 0) {
        // Shift every sensor of the path into the cell it reached.
        via.push_back(k);
        for (size_t s = 0; s < stack.size(); ++s) owner[static_cast<size_t>(via[s])] = stack[s].first;
        return true;
      }
      via.push_back(k);
      stack.push_back({owner[static_cast<size_t>(k)], 0});
    }
    return false;
  };
  for (size_t i = 0; i < n; ++i)
    if (near[i].empty() || !augment(static_cast<int>(i))) return false;
  return true;
}

// The cells of least total squared displacement, none farther than `limit`
// (the assignment method of successive shortest paths with potentials).
std::vector<int> AssignCells(const std::vector<double>& dist, size_t n, int cells, double limit) {
  const size_t m = static_cast<size_t>(cells);
  auto cost = [&](size_t i, size_t k) {
    const double d = dist[i * m + k];
    return d <= limit ? d * d : 1e9;
  };
  // 1-based rows (sensors) and columns (cells); column 0 is the free start.
  std::vector<double> u(n + 1, 0.0), v(m + 1, 0.0);
  std::vector<size_t> p(m + 1, 0), way(m + 1, 0);
  for (size_t i = 1; i <= n; ++i) {
    p[0] = i;
    size_t j0 = 0;
    std::vector<double> minv(m + 1, HUGE_VAL);
    std::vector<bool> used(m + 1, false);
    do {
      used[j0] = true;
      const size_t i0 = p[j0];
      double delta = HUGE_VAL;
      size_t j1 = 0;
      for (size_t j = 1; j <= m; ++j)
        if (!used[j]) {
          const double cur = cost(i0 - 1, j - 1) - u[i0] - v[j];
          if (cur < minv[j]) {
            minv[j] = cur;
            way[j] = j0;
          }
          if (minv[j] < delta) {
            delta = minv[j];
            j1 = j;
          }
        }
      for (size_t j = 0; j <= m; ++j)
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const size_t j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0);
  }
  std::vector<int> cell(n, 0);
  for (size_t j = 1; j <= m; ++j)
    if (p[j]) cell[p[j] - 1] = static_cast<int>(j - 1);
  return cell;
}

// The grid of the largest cells (a little wider than high, as the boxes at
// the sensors' places) in which no sensor stands more than two cells from
// its place, so that the head keeps its shape; none when its cells are not
// larger than `area`.
Grid FindCellGrid(const std::vector<std::array<double, 2>>& where, const MyRect& frame, double area) {
  const size_t n = where.size();
  const double W = frame.m_width, H = frame.m_height;
  struct Size {
    double area;
    int rows, cols;
  };
  std::vector<Size> sizes;
  for (int rows = 1; rows <= static_cast<int>(n); ++rows)
    for (int cols = std::max(1, static_cast<int>(std::ceil(W * rows / (2.0 * H))));
         cols <= static_cast<int>(n); ++cols) {
      if (W * rows < H * cols) break;  // narrower than high
      if (static_cast<size_t>(rows) * static_cast<size_t>(cols) < n) continue;
      const double cellArea = (W / cols) * (H / rows);
      if (cellArea <= area) break;
      sizes.push_back({cellArea, rows, cols});
    }
  std::sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) { return a.area > b.area; });
  constexpr double kLimit = 2.0;
  for (const Size& s : sizes) {
    const std::vector<double> dist = CellDistances(where, s.rows, s.cols);
    if (!CellsWithin(dist, n, s.rows * s.cols, kLimit)) continue;
    return {s.rows, s.cols, AssignCells(dist, n, s.rows * s.cols, kLimit)};
  }
  return {};
}

// The last grid found: a window that is drawn again or moved asks for the
// same layout, which a cap of hundreds of sensors takes a while to find.
Grid CellGrid(const std::vector<std::array<double, 2>>& where, const MyRect& frame, double area) {
  struct Last {
    std::vector<std::array<double, 2>> where;
    int width = -1, height = -1;
    double area = 0;
    Grid grid;
  };
  thread_local Last last;
  if (last.where != where || last.width != frame.m_width || last.height != frame.m_height ||
      last.area != area)
    last = {where, frame.m_width, frame.m_height, area, FindCellGrid(where, frame, area)};
  return last.grid;
}

}  // namespace

int Get2DViewRegions(std::map<const SensorType*, MyRect>& regions,
                     const std::list<const SensorType*>& sensors, const MyRect& frame) {
  std::vector<const SensorType*> list;
  for (const SensorType* s : sensors)
    if (s) list.push_back(s);
  if (list.size() <= 1) return static_cast<int>(regions.size());
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (const SensorType* s : list) {
    std::array<double, 2> xy{};
    s->GetCoords2D(xy);
    minX = std::min(minX, xy[0]);
    maxX = std::max(maxX, xy[0]);
    minY = std::min(minY, xy[1]);
    maxY = std::max(maxY, xy[1]);
  }
  // Sensors on one line (no spread) stand on the frame's centre line.
  std::vector<std::array<double, 2>> where;
  for (const SensorType* s : list) {
    std::array<double, 2> xy{};
    s->GetCoords2D(xy);
    where.push_back({maxX > minX ? (xy[0] - minX) / (maxX - minX) : 0.5,
                     maxY > minY ? (xy[1] - minY) / (maxY - minY) : 0.5});
  }
  // The shape of box that is largest; boxes a little wider than high suit
  // the curves of a time axis.
  double aspect = 1.0, height = 0.0;
  for (double a : {1.0, 1.2, 1.4, 1.6, 1.8, 2.0}) {
    const double h = BoxHeight(where, a, frame);
    if (h * h * a > height * height * aspect) {
      aspect = a;
      height = h;
    }
  }
  const int h = std::max(1, static_cast<int>(height) - 2);
  const int w = std::max(1, static_cast<int>(height * aspect) - 2);
  const double spanX = std::max(0.0, frame.m_width - height * aspect - 2.0);
  const double spanY = std::max(0.0, frame.m_height - height - 2.0);
  const double left = frame.GetLeft() + (frame.m_width - spanX) / 2.0;
  const double top = frame.GetTop() + (frame.m_height - spanY) / 2.0;
  std::vector<MyRect> exact;
  for (size_t i = 0; i < list.size(); ++i)
    exact.emplace_back(static_cast<int>(std::lround(left + where[i][0] * spanX)),
                       static_cast<int>(std::lround(top + where[i][1] * spanY)), w, h);
  bool overlap = false;
  for (size_t i = 0; i < exact.size() && !overlap; ++i)
    for (size_t j = i + 1; j < exact.size() && !overlap; ++j) overlap = exact[i].Overlap(exact[j]);
  // Boxes at the exact places that overlap, or that a grid of cells would
  // give far more room (more than twice the area), make way for the grid:
  // no box covers another's curve or texts.
  if (minX < maxX && minY < maxY && list.size() > 2) {
    const Grid grid = CellGrid(where, frame, overlap ? 0.0 : 2.5 * height * height * aspect);
    if (grid.rows > 0) {
      const double cw = static_cast<double>(frame.m_width) / grid.cols;
      const double ch = static_cast<double>(frame.m_height) / grid.rows;
      const int cellW = std::max(1, static_cast<int>(cw) - 2);
      const int cellH = std::max(1, static_cast<int>(ch) - 2);
      for (size_t i = 0; i < list.size(); ++i) {
        const int row = grid.cell[i] / grid.cols, col = grid.cell[i] % grid.cols;
        regions[list[i]] = MyRect(static_cast<int>(frame.GetLeft() + (col + 0.5) * cw),
                                  static_cast<int>(frame.GetTop() + (row + 0.5) * ch), cellW, cellH);
      }
      return static_cast<int>(regions.size());
    }
  }
  for (size_t i = 0; i < list.size(); ++i) regions[list[i]] = exact[i];
  return static_cast<int>(regions.size());
}

int Get2DViewRegions(std::map<std::string, MyRect>& regions, const std::list<const SensorType*>& sensors,
                     const MyRect& frame) {
  std::map<const SensorType*, MyRect> bySensor;
  Get2DViewRegions(bySensor, sensors, frame);
  regions.clear();
  for (const auto& [s, r] : bySensor) regions[s->GetName()] = r;
  return static_cast<int>(regions.size());
}
