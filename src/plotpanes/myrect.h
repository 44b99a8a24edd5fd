#pragma once
// Per-sensor plot boxes on a scalp layout: MyRect is a small integer
// rectangle held by its centre and size; Get2DViewRegions gives every sensor
// of a list one box inside a frame, placed after the sensors' 2-D head
// coordinates, none overlapping another, as large as that allows (a dense
// cap's on a grid of cells near their places).

#include <list>
#include <map>
#include <string>

class SensorType;

class MyRect {
 public:
  MyRect() = default;
  MyRect(int cx, int cy, int width, int height) : m_cx(cx), m_cy(cy), m_width(width), m_height(height) {}
  MyRect(const MyRect&) = default;
  MyRect& operator=(const MyRect& other) = default;
  void Copy(const MyRect& other) { *this = other; }

  // Edges truncate toward zero: a width of 1 has Left = Right.
  int GetLeft() const { return m_cx - m_width / 2; }
  int GetRight() const { return m_cx + m_width / 2; }
  int GetTop() const { return m_cy - m_height / 2; }
  int GetBottom() const { return m_cy + m_height / 2; }
  bool ContainsX(int x) const { return GetLeft() <= x && x <= GetRight(); }
  bool ContainsY(int y) const { return GetTop() <= y && y <= GetBottom(); }
  bool Contains(int x, int y) const { return ContainsX(x) && ContainsY(y); }
  bool Contains(const MyRect& r) const {
    return ContainsX(r.GetLeft()) && ContainsX(r.GetRight()) && ContainsY(r.GetTop()) &&
           ContainsY(r.GetBottom());
  }
  // The stretch a..b meets [Left, Right]; touching counts.
  bool OverlapX(int a, int b) const {
    return ContainsX(a) || ContainsX(b) || (a < GetLeft() && GetLeft() < b) ||
           (a < GetRight() && GetRight() < b);
  }
  bool OverlapY(int a, int b) const {
    return ContainsY(a) || ContainsY(b) || (a < GetTop() && GetTop() < b) ||
           (a < GetBottom() && GetBottom() < b);
  }
  bool Overlap(const MyRect& r) const {
    return OverlapX(r.GetLeft(), r.GetRight()) && OverlapY(r.GetTop(), r.GetBottom());
  }

  int m_cx = 0;
  int m_cy = 0;
  int m_width = 0;
  int m_height = 0;
};

// Fills the boxes of the listed sensors (entries of other sensors stay);
// the number of entries. With at most one sensor nothing is placed. Sensors
// that share one x (or one y) stand on the frame's centre line. The boxes
// take the size the spacing of most sensors allows: a few that stand much
// closer than the others (two electrodes at one position) overlap instead of
// shrinking every box. A dense cap, whose boxes at their exact places would
// be too small for a curve, gets a grid of touching cells instead, each
// sensor in a cell of its own at most two cells from its place.
int Get2DViewRegions(std::map<const SensorType*, MyRect>& regions,
                     const std::list<const SensorType*>& sensors, const MyRect& frame);
// The same keyed by sensor name; the map is emptied first.
int Get2DViewRegions(std::map<std::string, MyRect>& regions, const std::list<const SensorType*>& sensors,
                     const MyRect& frame);
