#pragma once
// Sample-major rows of 32-bit floats (the sample file's layout) into
// one array a sensor, four sensors by four samples at a time where the
// processor has the vector registers for it. On a little-endian machine a
// stored float is its own bytes, so the values only change places; a NaN
// read becomes 0, as every reader of the file makes it.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace qexformat {

// Whether the vector paths below apply: floats in memory as in the file.
constexpr bool kFloatRowsAsStored = std::endian::native == std::endian::little;

// rows x sensors floats from p (row after row) into out[k][at + j]; a NaN
// becomes 0. Returns false (nothing done) where the values would need
// their bytes turned.
inline bool RowsToSensors(unsigned char const* p, size_t rows, size_t sensors, float* const* out, size_t at) {
  if constexpr (!kFloatRowsAsStored) return false;
  const size_t stride = sensors * sizeof(float);
  auto scalar = [&](size_t j, size_t k) {
    float v;
    std::memcpy(&v, p + j * stride + k * sizeof(float), sizeof v);
    out[k][at + j] = std::isnan(v) ? 0.0f : v;
  };
  // Blocks of rows short enough that each sensor's run is written in one
  // stretch while the rows read stay in the nearest cache.
  constexpr size_t kRows = 64;
  for (size_t j0 = 0; j0 < rows; j0 += kRows) {
    const size_t j1 = j0 + kRows < rows ? j0 + kRows : rows;
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= sensors; k += 4) {
      float* o0 = out[k] + at;
      float* o1 = out[k + 1] + at;
      float* o2 = out[k + 2] + at;
      float* o3 = out[k + 3] + at;
      size_t j = j0;
      for (; j + 4 <= j1; j += 4) {
        unsigned char const* q = p + j * stride + k * sizeof(float);
        __m128 r0 = _mm_loadu_ps(reinterpret_cast<float const*>(q));
        __m128 r1 = _mm_loadu_ps(reinterpret_cast<float const*>(q + stride));
        __m128 r2 = _mm_loadu_ps(reinterpret_cast<float const*>(q + 2 * stride));
        __m128 r3 = _mm_loadu_ps(reinterpret_cast<float const*>(q + 3 * stride));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        // An ordered comparison with itself is false only for a NaN.
        _mm_storeu_ps(o0 + j, _mm_and_ps(r0, _mm_cmpord_ps(r0, r0)));
        _mm_storeu_ps(o1 + j, _mm_and_ps(r1, _mm_cmpord_ps(r1, r1)));
        _mm_storeu_ps(o2 + j, _mm_and_ps(r2, _mm_cmpord_ps(r2, r2)));
        _mm_storeu_ps(o3 + j, _mm_and_ps(r3, _mm_cmpord_ps(r3, r3)));
      }
      for (; j < j1; ++j)
        for (size_t i = 0; i < 4; ++i) scalar(j, k + i);
    }
#endif
    for (; k < sensors; ++k)
      for (size_t j = j0; j < j1; ++j) scalar(j, k);
  }
  return true;
}

}  // namespace qexformat
