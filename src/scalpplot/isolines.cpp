// Iso lines of the 2-D scalp map: the colour table is divided into as many
// equal bands as there are iso levels; the line of a band runs through its head
// points that touch a point of a lower band, chained greedily by nearest
// neighbour and drawn as black polylines two pixels wide.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/os/muldiv.h"
#include "scalpplot/map2d.h"

namespace {

long long Dist2(QPoint const& a, QPoint const& b) {
  const long long dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy;
}

// The points of one band with a bucket grid, so that the nearest remaining
// point is found without looking at every point. Ties go to the point that came
// first in the band's list (the scan order, x outer and y inner).
class BandPoints {
 public:
  BandPoints(std::vector<QPoint> const& points, int width, int height) : m_points(points) {
    m_cols = std::max(1, (width + kCell - 1) / kCell);
    m_rows = std::max(1, (height + kCell - 1) / kCell);
    m_cells.assign(static_cast<size_t>(m_cols) * m_rows, {});
    m_alive.assign(points.size(), 1);
    for (size_t i = 0; i < points.size(); ++i) m_cells[Cell(points[i])].push_back(static_cast<int>(i));
    m_left = points.size();
  }
  bool Empty() const { return m_left == 0; }
  QPoint const& At(int i) const { return m_points[i]; }
  int First() const {
    for (size_t i = 0; i < m_alive.size(); ++i)
      if (m_alive[i]) return static_cast<int>(i);
    return -1;
  }
  // The point leaves its cell too, so that later searches do not pass over it
  // again (the order within a cell does not matter: ties go by index).
  void Remove(int i) {
    if (!m_alive[i]) return;
    m_alive[i] = 0;
    --m_left;
    std::vector<int>& cell = m_cells[Cell(m_points[i])];
    const auto it = std::find(cell.begin(), cell.end(), i);
    if (it != cell.end()) {
      *it = cell.back();
      cell.pop_back();
    }
  }
  // The remaining point nearest to p with 0 < d < limit (squared), or -1.
  int Nearest(QPoint const& p, long long limit) const {
    int best = -1;
    long long bestD = limit;
    const int cx = std::clamp(p.x() / kCell, 0, m_cols - 1), cy = std::clamp(p.y() / kCell, 0, m_rows - 1);
    const int maxRing = std::max(m_cols, m_rows);
    for (int ring = 0; ring <= maxRing; ++ring) {
      // Every point of a farther ring lies at least (ring - 1) cells away.
      if (best >= 0 && ring >= 1) {
        const long long reach = static_cast<long long>(ring - 1) * kCell;
        if (reach * reach > bestD) break;
      }
      // The cells of the ring only: its top and bottom rows whole, then the
      // two side columns between them.
      auto look = [&](int gx, int gy) {
        if (gx < 0 || gy < 0 || gx >= m_cols || gy >= m_rows) return;
        for (int i : m_cells[static_cast<size_t>(gx) * m_rows + gy]) {
          const long long d = Dist2(p, m_points[i]);
          if (d <= 0 || d >= limit) continue;
          if (d < bestD || (d == bestD && best >= 0 && i < best)) {
            bestD = d;
            best = i;
          }
        }
      };
      if (ring == 0) {
        look(cx, cy);
        continue;
      }
      for (int gx = std::max(0, cx - ring); gx <= std::min(m_cols - 1, cx + ring); ++gx) {
        look(gx, cy - ring);
        look(gx, cy + ring);
      }
      for (int gy = std::max(0, cy - ring + 1); gy <= std::min(m_rows - 1, cy + ring - 1); ++gy) {
        look(cx - ring, gy);
        look(cx + ring, gy);
      }
    }
    return best;
  }

 private:
  static constexpr int kCell = 8;
  size_t Cell(QPoint const& p) const {
    return static_cast<size_t>(std::clamp(p.x() / kCell, 0, m_cols - 1)) * m_rows +
           std::clamp(p.y() / kCell, 0, m_rows - 1);
  }
  std::vector<QPoint> const& m_points;
  std::vector<std::vector<int>> m_cells;
  std::vector<char> m_alive;
  size_t m_left = 0;
  int m_cols = 1, m_rows = 1;
};

}  // namespace

void Map2d::ComputeIsoCurves() {
  const int levels = GetIsoCurves();
  if (levels == 0 || m_picture.isNull()) return;
  const int w = m_width, h = m_height;
  std::fill(m_bands.begin(), m_bands.end(), 0);
  auto at = [h](int x, int y) { return static_cast<size_t>(x) * h + y; };
  // Band of each colour index, the multiply-divide rule worked out once.
  std::vector<int> bandOf(static_cast<size_t>(std::max(m_numColors, 1)));
  for (int i = 0; i < static_cast<int>(bandOf.size()); ++i) bandOf[i] = MulDiv(i, levels, m_numColors);
  for (int x = 1; x < w - 1; ++x)
    for (int y = 1; y < h - 1; ++y)
      if (m_mask[at(x, y)]) {
        const int index = static_cast<int>(m_colorIndex[at(x, y)]);
        m_bands[at(x, y)] = index >= 0 && index < static_cast<int>(bandOf.size()) ? bandOf[index]
                                                                                  : MulDiv(index, levels, m_numColors);
      }

  std::vector<std::vector<QPoint>> lists(static_cast<size_t>(levels) + 3);
  for (int x = 1; x < w - 1; ++x)
    for (int y = 1; y < h - 1; ++y) {
      if (!m_mask[at(x, y)]) continue;
      const int band = m_bands[at(x, y)];
      const int nx[4] = {x, x, x - 1, x + 1}, ny[4] = {y - 1, y + 1, y, y};
      for (int k = 0; k < 4; ++k)
        if (m_mask[at(nx[k], ny[k])] && m_bands[at(nx[k], ny[k])] < band) {
          if (band >= 0 && band < static_cast<int>(lists.size())) lists[band].emplace_back(x, y);
          break;
        }
    }

  const long long limit = static_cast<long long>(h) * h;
  for (auto const& list : lists) {
    if (list.empty()) continue;
    BandPoints band(list, w, h);
    std::vector<QPoint> path;
    // The first point stays in the list, so that the chain closes on its start.
    path.push_back(list.front());
    while (!band.Empty()) {
      const int next = band.Nearest(path.back(), limit);
      if (next < 0) break;  // no remaining point qualifies: the chain ends here
      path.push_back(band.At(next));
      band.Remove(next);
    }
    DrawPath(path);
  }
}

void Map2d::DrawPath(std::vector<QPoint> const& path) {
  if (path.empty()) return;
  // Black lines two pixels wide: each point of a segment sets a 2 x 2 block.
  auto* bits = reinterpret_cast<QRgb*>(m_picture.bits());
  const qsizetype stride = m_picture.bytesPerLine() / 4;
  const int w = m_picture.width(), h = m_picture.height();
  auto plot = [&](int x, int y) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h) bits[(y + dy) * stride + x + dx] = 0xFF000000u;
  };
  auto line = [&](QPoint a, QPoint const& b) {
    const int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
    const int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      plot(a.x(), a.y());
      if (a == b) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        a.rx() += sx;
      }
      if (e2 <= dx) {
        err += dx;
        a.ry() += sy;
      }
    }
  };
  QPoint current = path[0];
  for (size_t m = 1; m < path.size(); ++m) {
    if (Dist2(path[m], path[m - 1]) < 5) {
      line(current, path[m]);
    } else {
      // A jump: close the finished piece towards the nearest earlier point.
      long long best = Dist2(path[m], path[m - 1]);
      QPoint target = path[m - 1];
      for (size_t j = 0; j + 2 <= m; ++j) {
        const long long d = Dist2(path[j], path[m - 1]);
        if (d < best) {
          best = d;
          target = path[j];
        }
      }
      line(current, target);
    }
    current = path[m];
  }
}
