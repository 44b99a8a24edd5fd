#pragma once

namespace Vx {

// A point (or vector) of three doubles; a plain value without virtual operations.
class Point3D {
 public:
  constexpr Point3D() = default;
  constexpr Point3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

}  // namespace Vx
