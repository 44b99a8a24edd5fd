#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/vxengine/point3d.h"

// One electrode of a map: its position, name and whether it takes part. For a
// 2-D map x and y run from -1 to 1 (x = -1 at the left edge, y = -1 at the top
// edge of the picture) and z is not read; for the 3-D head they are in the
// frame of the head mesh.
class ElectInfo : public Vx::Point3D {
 public:
  ElectInfo() = default;
  ElectInfo(char const* electName, double px, double py, double pz);
  ElectInfo(ElectInfo const& other) : Vx::Point3D() { Copy(other); }
  ElectInfo& operator=(ElectInfo const& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  ~ElectInfo() = default;
  void Copy(ElectInfo const& other);

  std::string name;
  bool on = true;
};

namespace scalpplot {
// Whether the electrode has a place on the plane of the head: coordinates
// that are numbers within reach of the unit disc. A sensor without a
// position carries a far-off mark in its coordinates.
bool HasPlanePosition(ElectInfo const& electrode);
// Whether any electrode of the list has one.
bool AnyPlanePosition(std::vector<ElectInfo> const& electrodes);
// What a map window shows in place of maps when no electrode has a place.
inline constexpr char const* kNoPositionsText =
    "No channel of this recording has a position on the head, so there is nothing to map.";
// The fewest placed electrodes a map is made of: the setting "Maps"/"NumElectMin".
inline constexpr int kDefaultMinElectrodes = 6;
// What a map window shows in place of maps when fewer electrodes than needed
// have a place on the head (some do).
inline std::string NotEnoughElectrodesText(int placed, int needed) {
  return "Not enough electrodes to compute map: " + std::to_string(placed) +
         (placed == 1 ? " channel of this recording has" : " channels of this recording have") +
         " a position on the head, at least " + std::to_string(needed) + " are needed.";
}
}  // namespace scalpplot

// An electrode with two further numbers that travel with it.
class ElectValueInfo : public ElectInfo {
 public:
  ElectValueInfo() = default;
  ElectValueInfo(ElectValueInfo const& other) : ElectInfo(other) { Copy(other); }
  ElectValueInfo& operator=(ElectValueInfo const& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  ~ElectValueInfo() = default;
  void Copy(ElectValueInfo const& other);

  std::int64_t m_value1 = 0;
  std::int64_t m_value2 = 0;
};

// The interpolation algorithms: inverse distance, squared distance and
// distance to the power 1.5 of the squared distance (cubed distance).
class Interpolator {
 public:
  enum Algo : std::int32_t { Linear = 0, Quadratic = 1, Cubic = 2 };
  // Filled with "Linear", "Quadratic" and "Cubic" by every map constructor.
  static std::map<Algo, std::string> AlgoNames;
};

// The configuration of one map; its name keys the shared weight table.
class AbstractMapCFG {
 public:
  AbstractMapCFG() = default;
  AbstractMapCFG(AbstractMapCFG const&) = default;
  AbstractMapCFG& operator=(AbstractMapCFG const&) = default;
  ~AbstractMapCFG() = default;

  // "<algorithm>-<nearest>-<file>-" then "<name>-" for every electrode switched
  // on; valid until the next call.
  char const* GetName() const;
  bool operator<(AbstractMapCFG const& other) const;

  Interpolator::Algo m_algo = Interpolator::Cubic;
  std::int64_t m_nearest = 0;
  char m_fileName[260] = {};
  std::vector<ElectInfo> m_electrodes;
  mutable std::string m_name;
};

using WeightList = std::vector<std::pair<std::int32_t, double>>;

// One interpolated point: the weights of its nearest electrodes and its value.
class ElementInfo {
 public:
  ElementInfo() = default;
  virtual ~ElementInfo() = default;
  void SetWeights(WeightList const& weights) { m_weights = weights; }
  void SetWeights(WeightList&& weights) { m_weights = std::move(weights); }
  WeightList const& GetWeights() const { return m_weights; }
  // Sum of weight x value over the weights; stored and returned. Indexes
  // outside the values add nothing.
  double ComputeValue(std::vector<double> const& values);
  double GetValue() const { return m_value; }
  void SetValue(double value) { m_value = value; }

 protected:
  double m_value = 0.0;
  WeightList m_weights;
};

// A point of the 2-D weight grid.
class PixelInfo : public ElementInfo {
 public:
  PixelInfo(int px, int py) : x(px), y(py) {}
  int x;
  int y;
};

// A vertex of the 3-D head with its coordinates.
class FaceInfo : public ElementInfo {
 public:
  FaceInfo(int v, float px, float py, float pz) : vertex(v), position(px, py, pz) {}
  int vertex;
  Vx::Point3D position;
};
