#pragma once
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace scalpplot {

// 4 x 4 single-precision matrices, row-major, row vectors (v' = v x M).
using Matrix = std::array<float, 16>;
Matrix Identity();
Matrix Multiply(Matrix const& a, Matrix const& b);
Matrix RotationX(float t);
Matrix RotationY(float t);
Matrix RotationZ(float t);
Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
// RotZ(roll) x RotX(pitch) x RotY(yaw).
Matrix YawPitchRoll(float yaw, float pitch, float roll);

// A vertex ready for the screen: pixel position, depth (camera distance) and
// its lit colour with alpha, each 0 to 1.
struct ScreenVertex {
  float x, y, depth;
  float r, g, b, a;
};

// A small rasteriser: triangles with a depth buffer, colours interpolated over
// each triangle (Gouraud) and blended by their alpha over what lies behind.
class SoftRenderer {
 public:
  void Begin(QImage& target, std::uint32_t clearArgb);
  // Triangles given by vertex indexes, three per triangle. When any vertex is
  // translucent the triangles are drawn from the farthest to the nearest.
  void DrawTriangles(std::vector<ScreenVertex> const& vertices, std::vector<std::int32_t> const& indexes);

 private:
  void Triangle(ScreenVertex const& a, ScreenVertex const& b, ScreenVertex const& c);
  QImage* m_target = nullptr;
  std::vector<float> m_depth;
};

}  // namespace scalpplot
