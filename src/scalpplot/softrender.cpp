/*
 * Supplies the matrix helpers for placing a scene and a software rasteriser that paints
 * screen-space triangles into a QImage. Begin stores a pointer to the image and resets the depth
 * buffer to its size; the DrawTriangles calls that follow share that buffer, so separate batches
 * hide each other correctly. The image must therefore stay alive and keep its size until the last
 * draw.
 */
#include "scalpplot/softrender.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace scalpplot {

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// With row vectors the left factor acts first: Multiply(a, b) applies a to a vertex and then b.
Matrix Multiply(Matrix const& a, Matrix const& b) {
  Matrix out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      out[i * 4 + j] = sum;
    }
  return out;
}

// Angles are in radians. A quarter turn takes the y axis (0, 1, 0) to the z axis (0, 0, 1).
Matrix RotationX(float t) {
  const float c = std::cos(t), s = std::sin(t);
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
Matrix RotationY(float t) {
  const float c = std::cos(t), s = std::sin(t);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
Matrix RotationZ(float t) {
  const float c = std::cos(t), s = std::sin(t);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
Matrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
Matrix Scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }
Matrix YawPitchRoll(float yaw, float pitch, float roll) {
  return Multiply(Multiply(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

void SoftRenderer::Begin(QImage& target, std::uint32_t clearArgb) {
  m_target = &target;
  target.fill(clearArgb);
  // Infinity lets the first fragment at any finite depth pass the test in Triangle.
  m_depth.assign(static_cast<size_t>(target.width()) * target.height(), std::numeric_limits<float>::infinity());
}

void SoftRenderer::DrawTriangles(std::vector<ScreenVertex> const& vertices, std::vector<std::int32_t> const& indexes) {
  if (!m_target) return;
  // One or two indexes left over at the end are ignored.
  const size_t count = indexes.size() / 3;
  auto valid = [&](size_t t) {
    for (int k = 0; k < 3; ++k)
      if (indexes[3 * t + k] < 0 || static_cast<size_t>(indexes[3 * t + k]) >= vertices.size()) return false;
    return true;
  };
  const bool translucent =
      std::any_of(vertices.begin(), vertices.end(), [](ScreenVertex const& v) { return v.a < 0.999f; });
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  if (translucent) {
    // Sorting is by the farthest corner: depths of 9 and 7 draw the 9 first. It is needed because
    // Triangle writes depth for translucent pixels too, so a near triangle drawn first would block
    // the one that should show through it. Opaque triangles can go in any order.
    std::vector<float> far(count, 0.0f);
    for (size_t t = 0; t < count; ++t)
      if (valid(t))
        for (int k = 0; k < 3; ++k) far[t] = std::max(far[t], vertices[indexes[3 * t + k]].depth);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return far[a] > far[b]; });
  }
  for (size_t t : order)
    if (valid(t)) Triangle(vertices[indexes[3 * t]], vertices[indexes[3 * t + 1]], vertices[indexes[3 * t + 2]]);
}

void SoftRenderer::Triangle(ScreenVertex const& a, ScreenVertex const& b, ScreenVertex const& c) {
  const int w = m_target->width(), h = m_target->height();
  // Behind the camera, or not finite: not drawn.
  for (ScreenVertex const* v : {&a, &b, &c})
    if (!(v->depth > 0.0f) || !std::isfinite(v->x) || !std::isfinite(v->y)) return;
  // Twice the signed area. Dividing the weights by it cancels the sign, so both windings are
  // drawn; slivers near zero are dropped before the division.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-12f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  if (x0 > x1 || y0 > y1) return;
  const float inv = 1.0f / area;
  auto* bits = reinterpret_cast<std::uint32_t*>(m_target->bits());
  // Counts in 32-bit pixels, so the target needs a format of four bytes per pixel with alpha, red,
  // green and blue from the high byte down.
  const qsizetype stride = m_target->bytesPerLine() / 4;
  for (int y = y0; y <= y1; ++y) {
    const float py = y + 0.5f;
    for (int x = x0; x <= x1; ++x) {
      const float px = x + 0.5f;
      // Barycentric weights of the pixel centre.
      const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
      const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
      const float wc = 1.0f - wa - wb;
      // For corners (0,0), (4,0), (0,4) the pixel at 1,1 has its centre at 1.5,1.5 and weights
      // 0.25, 0.375 and 0.375, so it is inside.
      if (wa < 0 || wb < 0 || wc < 0) continue;
      const float depth = wa * a.depth + wb * b.depth + wc * c.depth;
      float& stored = m_depth[static_cast<size_t>(y) * w + x];
      // At equal depth the first fragment stays, which normally keeps pixels on an edge shared by
      // two triangles from being blended twice.
      if (depth >= stored) continue;
      stored = depth;
      const float alpha = std::clamp(wa * a.a + wb * b.a + wc * c.a, 0.0f, 1.0f);
      const float r = std::clamp(wa * a.r + wb * b.r + wc * c.r, 0.0f, 1.0f);
      const float g = std::clamp(wa * a.g + wb * b.g + wc * c.g, 0.0f, 1.0f);
      const float bl = std::clamp(wa * a.b + wb * b.b + wc * c.b, 0.0f, 1.0f);
      std::uint32_t& pixel = bits[y * stride + x];
      const float dr = ((pixel >> 16) & 0xFF) / 255.0f, dg = ((pixel >> 8) & 0xFF) / 255.0f, db = (pixel & 0xFF) / 255.0f;
      const auto mix = [alpha](float s, float d) {
        return static_cast<std::uint32_t>(std::lround((s * alpha + d * (1.0f - alpha)) * 255.0f));
      };
      // The result is stored opaque; alpha only weighs the colours. A channel of 1.0 at alpha 0.25
      // over black gives 64.
      pixel = 0xFF000000u | (mix(r, dr) << 16) | (mix(g, dg) << 8) | mix(bl, db);
    }
  }
}

}  // namespace scalpplot
