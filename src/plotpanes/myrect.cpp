#include "plotpanes/myrect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tracecore/sensors.h"

namespace {

// Every loop of the placement stops after this many rounds, whatever the input.
constexpr int kMaxRounds = 20000;

class Layout {
 public:
  Layout(std::vector<MyRect*> boxes, const MyRect& frame) : m_boxes(std::move(boxes)), m_frame(frame) {}

  bool Outside() const {
    for (const MyRect* r : m_boxes)
      if (!m_frame.ContainsX(r->GetLeft()) || !m_frame.ContainsX(r->GetRight()) ||
          !m_frame.ContainsY(r->GetTop()) || !m_frame.ContainsY(r->GetBottom()))
        return true;
    return false;
  }

  // Any two boxes overlap: a sweep over the boxes sorted by their left edge.
  bool Overlapping() {
    m_order.assign(m_boxes.begin(), m_boxes.end());
    std::sort(m_order.begin(), m_order.end(),
              [](const MyRect* a, const MyRect* b) { return a->GetLeft() < b->GetLeft(); });
    for (size_t i = 0; i < m_order.size(); ++i)
      for (size_t j = i + 1; j < m_order.size() && m_order[j]->GetLeft() <= m_order[i]->GetRight(); ++j)
        if (m_order[i]->Overlap(*m_order[j])) return true;
    return false;
  }

  void Pull(double f) {
    auto pull = [f](int centre, int& c) {
      const int d = centre - c;
      int d2 = static_cast<int>(d * f);
      if (d2 == d) d2 = f <= 1.0 ? d - 1 : d + 1;
      c = centre - d2;
    };
    for (MyRect* r : m_boxes) {
      pull(m_frame.m_cx, r->m_cx);
      pull(m_frame.m_cy, r->m_cy);
    }
  }

  void Grow(int dw, int dh) {
    for (MyRect* r : m_boxes) {
      r->m_width = std::max(1, r->m_width + dw);
      r->m_height = std::max(1, r->m_height + dh);
    }
  }

  bool Smallest() const {
    for (const MyRect* r : m_boxes)
      if (r->m_width <= 1 || r->m_height <= 1) return true;
    return false;
  }
  bool Widest() const {
    for (const MyRect* r : m_boxes)
      if (r->m_width > m_frame.m_width || r->m_height > m_frame.m_height) return true;
    return false;
  }

  void ShrinkWidths() {
    for (MyRect* r : m_boxes) {
      const int w = static_cast<int>(r->m_width * 0.95);
      r->m_width = std::max(1, w == r->m_width ? w - 1 : w);
    }
  }
  void ShrinkHeights() {
    for (MyRect* r : m_boxes) {
      const int h = static_cast<int>(r->m_height * 0.95);
      r->m_height = std::max(1, h == r->m_height ? h - 1 : h);
    }
  }

  void Place() {
    int guard = 0;
    auto more = [&guard] { return ++guard < kMaxRounds; };
    while (Outside() && more()) Pull(0.99);
    if (!Overlapping()) {
      for (int round = 0; round < kMaxRounds; ++round) {
        Pull(0.95);
        if (!Overlapping())
          while (!Overlapping() && !Widest() && more()) Grow(1, 1);
        while (Outside() && more()) Pull(0.95);
        if (Overlapping() || !more()) break;
      }
    }
    Grow(-1, -1);
    while (Outside() && more()) Pull(0.95);
    for (bool overlapped = true; overlapped && !Smallest() && more();) {
      overlapped = Overlapping();
      Grow(-1, 0);
      for (MyRect* r : m_boxes) r->m_height = std::max(1, r->m_height - 1);
    }
    while (!Overlapping() && !Widest() && more()) Grow(1, 0);
    Grow(-1, 0);
    while (Outside() && !Smallest() && more()) ShrinkWidths();
    while (!Overlapping() && !Widest() && more()) Grow(0, 1);
    Grow(0, -1);
    while (Outside() && !Smallest() && more()) ShrinkHeights();
  }

 private:
  std::vector<MyRect*> m_boxes;
  std::vector<const MyRect*> m_order;
  MyRect m_frame;
};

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
  const int n = static_cast<int>(list.size());
  const int w = frame.m_width / (n + 1);
  const int h = frame.m_height / (n + 1);
  std::vector<MyRect*> boxes;
  for (const SensorType* s : list) {
    std::array<double, 2> xy{};
    s->GetCoords2D(xy);
    // Sensors on one line (no spread) stand on the frame's centre line.
    const int cx =
        maxX > minX ? static_cast<int>((xy[0] - minX) * frame.m_width / (maxX - minX)) : frame.m_cx;
    const int cy =
        maxY > minY ? static_cast<int>((xy[1] - minY) * frame.m_height / (maxY - minY)) : frame.m_cy;
    MyRect& r = regions[s];
    r = MyRect(cx, cy, w, h);
    boxes.push_back(&r);
  }
  Layout(std::move(boxes), frame).Place();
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
