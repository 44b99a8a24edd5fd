#include "plotpanes/myrect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tracecore/sensors.h"

namespace {

// The height of boxes of `aspect` (width over height) that sensors at
// `where` (0 - 1 across the frame each way) can have apart. Every box gives
// the size at which it would touch its nearest neighbour; a low percentile
// of these decides, so that a few close pairs (two electrodes at one
// position, the denser rows of a 10-5 cap) overlap a little instead of
// shrinking every box to a dot.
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
  for (size_t i = 0; i < list.size(); ++i)
    regions[list[i]] = MyRect(static_cast<int>(std::lround(left + where[i][0] * spanX)),
                              static_cast<int>(std::lround(top + where[i][1] * spanY)), w, h);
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
