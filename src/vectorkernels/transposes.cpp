/*
 * Converts between interleaved frames of floats and one row per channel, in both directions. Both
 * ways move 4 x 4 blocks through the same transpose and leave what does not fill a block to plain
 * copies. Reading frames turns NaNs into zeros, while writing them copies the values as they are.
 * On Highway's scalar target the vector parts drop out and the plain copies do all the work.
 */
#include "vectorkernels/transposes.h"

#include <cmath>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/transposes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using F4 = hn::Full128<float>;
using V4 = hn::Vec<F4>;

// The 4 x 4 block of floats in a, b, c, e transposed in place.
HWY_INLINE void Transpose4x4(V4& a, V4& b, V4& c, V4& e) {
  const F4 d;
  const hn::Full128<double> d2;
  // Interleaving a and b gives a0 b0 a1 b1, and c and e give c0 e0 c1 e1. Seen as doubles, each
  // pair moves as one unit, so joining the lower halves gives a0 b0 c0 e0, the first column.
  const auto ab0 = hn::BitCast(d2, hn::InterleaveLower(d, a, b)),
             ab1 = hn::BitCast(d2, hn::InterleaveUpper(d, a, b));
  const auto ce0 = hn::BitCast(d2, hn::InterleaveLower(d, c, e)),
             ce1 = hn::BitCast(d2, hn::InterleaveUpper(d, c, e));
  a = hn::BitCast(d, hn::InterleaveLower(d2, ab0, ce0));
  b = hn::BitCast(d, hn::InterleaveUpper(d2, ab0, ce0));
  c = hn::BitCast(d, hn::InterleaveLower(d2, ab1, ce1));
  e = hn::BitCast(d, hn::InterleaveUpper(d2, ab1, ce1));
}
#endif

void FramesToRowsNaNAsZeroOn(unsigned char const* in, size_t stride, size_t frames, size_t channels,
                             float* const* out, size_t at) {
  auto plain = [&](size_t f, size_t c) {
    float v;
    // Copied bytewise because neither the input pointer nor the stride has to be a multiple of a
    // float's alignment.
    std::memcpy(&v, in + f * stride + c * sizeof(float), sizeof v);
    out[c][at + f] = std::isnan(v) ? 0.0f : v;
  };
  // Blocks of frames short enough that each channel's run is written in one stretch while the
  // frames read stay in the nearest cache.
  constexpr size_t kFrames = 64;
  for (size_t f0 = 0; f0 < frames; f0 += kFrames) {
    // 150 frames make blocks of 64, 64 and 22.
    const size_t f1 = f0 + kFrames < frames ? f0 + kFrames : frames;
    size_t c = 0;
#if HWY_TARGET != HWY_SCALAR
    const F4 d;
    auto clean = [&](V4 v) { return hn::IfThenZeroElse(hn::IsNaN(v), v); };
    for (; c + 4 <= channels; c += 4) {
      float* o0 = out[c] + at;
      float* o1 = out[c + 1] + at;
      float* o2 = out[c + 2] + at;
      float* o3 = out[c + 3] + at;
      size_t f = f0;
      for (; f + 4 <= f1; f += 4) {
        // Each load takes the 16 bytes of four channels from one frame, so nothing beyond the
        // frame's last channel is read.
        unsigned char const* q = in + f * stride + c * sizeof(float);
        auto r0 = hn::LoadU(d, reinterpret_cast<float const*>(q));
        auto r1 = hn::LoadU(d, reinterpret_cast<float const*>(q + stride));
        auto r2 = hn::LoadU(d, reinterpret_cast<float const*>(q + 2 * stride));
        auto r3 = hn::LoadU(d, reinterpret_cast<float const*>(q + 3 * stride));
        Transpose4x4(r0, r1, r2, r3);
        hn::StoreU(clean(r0), d, o0 + f);
        hn::StoreU(clean(r1), d, o1 + f);
        hn::StoreU(clean(r2), d, o2 + f);
        hn::StoreU(clean(r3), d, o3 + f);
      }
      // A last block of 22 frames leaves two here after five groups of four.
      for (; f < f1; ++f)
        for (size_t i = 0; i < 4; ++i) plain(f, c + i);
    }
#endif
    // Continues from the c reached above: with six channels, the last two come here. On the scalar
    // target c is still 0, so all channels do.
    for (; c < channels; ++c)
      for (size_t f = f0; f < f1; ++f) plain(f, c);
  }
}

// Writes just 16 bytes in each frame and leaves the rest of the stride untouched, so that wider
// frames can be filled four channels at a time by moving the output pointer on.
void FourRowsToFramesOn(float const* const* rows, size_t frames, unsigned char* out, size_t stride) {
  size_t f = 0;
#if HWY_TARGET != HWY_SCALAR
  const F4 d;
  for (; f + 4 <= frames; f += 4) {
    auto a = hn::LoadU(d, rows[0] + f);
    auto b = hn::LoadU(d, rows[1] + f);
    auto c = hn::LoadU(d, rows[2] + f);
    auto e = hn::LoadU(d, rows[3] + f);
    Transpose4x4(a, b, c, e);
    hn::StoreU(a, d, reinterpret_cast<float*>(out + f * stride));
    hn::StoreU(b, d, reinterpret_cast<float*>(out + (f + 1) * stride));
    hn::StoreU(c, d, reinterpret_cast<float*>(out + (f + 2) * stride));
    hn::StoreU(e, d, reinterpret_cast<float*>(out + (f + 3) * stride));
  }
#endif
  // Takes the last one to three frames, or all of them on the scalar target.
  for (; f < frames; ++f)
    for (size_t k = 0; k < 4; ++k)
      std::memcpy(out + f * stride + k * sizeof(float), rows[k] + f, sizeof(float));
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(FramesToRowsNaNAsZeroOn);
HWY_EXPORT(FourRowsToFramesOn);

void FramesToRowsNaNAsZero(unsigned char const* in, size_t stride, size_t frames, size_t channels,
                           float* const* out, size_t at) {
  HWY_DYNAMIC_DISPATCH(FramesToRowsNaNAsZeroOn)(in, stride, frames, channels, out, at);
}

void FourRowsToFrames(float const* const* rows, size_t frames, unsigned char* out, size_t stride) {
  HWY_DYNAMIC_DISPATCH(FourRowsToFramesOn)(rows, frames, out, stride);
}

}  // namespace vectorkernels
#endif
