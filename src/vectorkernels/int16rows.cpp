#include "vectorkernels/int16rows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "vectorkernels/dispatchtargets.h"
#include "vectorkernels/fourlanes.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/int16rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

using lanes::F4;
using lanes::S4;
using lanes::V4;

// One sample: each step is an exact conversion or one IEEE rounding.
[[gnu::always_inline]] inline float ScaledInt16(unsigned char const* bytes, double gain, double offset) {
  int16_t v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, bytes, 2);
  } else {
    v = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
  }
  return static_cast<float>(v * gain + offset);
}

void ScaleInt16ToFloatOn(unsigned char const* bytes, size_t count, double gain, double offset, float* dest) {
  for (size_t t = 0; t < count; ++t) dest[t] = ScaledInt16(bytes + 2 * t, gain, offset);
}

// Rows are filled a few at a time, so that the rows being filled stay in the nearest cache while
// every signal adds its values.
constexpr long long kTileRows = 32;

void ScaleInt16ToRowsOn(unsigned char const* record, long long const* byteOffsets, double const* gains,
                        double const* offsets, size_t s, long long t0, long long t1, float* out) {
  for (long long r0 = t0; r0 < t1; r0 += kTileRows) {
    const long long r1 = std::min(t1, r0 + kTileRows);
    size_t c = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four samples of four signals at a time: each signal's four values are made in double lanes
      // (the same arithmetic, rounded the same way, as one at a time) and turned round into the
      // four rows' values.
      for (; c + 4 <= s; c += 4) {
        unsigned char const* b[4];
        V4 gain[4], offset[4];
        for (size_t l = 0; l < 4; ++l) {
          b[l] = record + byteOffsets[c + l];
          gain[l] = V4{} + gains[c + l];
          offset[l] = V4{} + offsets[c + l];
        }
        long long t = r0;
        for (; t + 4 <= r1; t += 4) {
          F4 v[4];
          for (size_t l = 0; l < 4; ++l) {
            S4 raw;
            std::memcpy(&raw, b[l] + 2 * t, sizeof raw);
            v[l] = __builtin_convertvector(__builtin_convertvector(raw, V4) * gain[l] + offset[l], F4);
          }
          lanes::Turn(v[0], v[1], v[2], v[3]);
          float* row = out + static_cast<size_t>(t - t0) * s + c;
          for (size_t k = 0; k < 4; ++k) std::memcpy(row + k * s, &v[k], sizeof(F4));
        }
        for (; t < r1; ++t)
          for (size_t l = 0; l < 4; ++l)
            out[static_cast<size_t>(t - t0) * s + c + l] =
                ScaledInt16(b[l] + 2 * t, gains[c + l], offsets[c + l]);
      }
    }
    for (; c < s; ++c)
      for (long long t = r0; t < r1; ++t)
        out[static_cast<size_t>(t - t0) * s + c] =
            ScaledInt16(record + byteOffsets[c] + 2 * t, gains[c], offsets[c]);
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(ScaleInt16ToFloatOn);
HWY_EXPORT(ScaleInt16ToRowsOn);

void ScaleInt16ToFloat(unsigned char const* bytes, size_t count, double gain, double offset, float* dest) {
  HWY_DYNAMIC_DISPATCH(ScaleInt16ToFloatOn)(bytes, count, gain, offset, dest);
}

void ScaleInt16ToRows(unsigned char const* record, long long const* byteOffsets, double const* gains,
                      double const* offsets, size_t signals, long long t0, long long t1, float* out) {
  HWY_DYNAMIC_DISPATCH(ScaleInt16ToRowsOn)(record, byteOffsets, gains, offsets, signals, t0, t1, out);
}

}  // namespace vectorkernels
#endif
