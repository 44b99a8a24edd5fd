/*
 * Turns raw sample bytes into floats, either value by value for one stored type or as calibrated
 * int16 frames spread over one array per channel. The value converters run whole vectors first and
 * finish the tail with the scalar helpers, which round the same way, so a value's result does not
 * depend on its position. The calibrating kernel has no tail loop: it returns how many frames it
 * did and leaves the rest to its caller. Each public function forwards to the build chosen at run
 * time.
 */
#include "vectorkernels/conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each further target, so it must keep naming this very
// source; code that must exist once sits behind the guard below or HWY_ONCE.
#define HWY_TARGET_INCLUDE "vectorkernels/conversions.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef VECTORKERNELS_CONVERSIONS_ONCE
#define VECTORKERNELS_CONVERSIONS_ONCE
namespace vectorkernels::plain {

// Reads through memcpy, since the bytes may lie at any address and a cast pointer would need
// alignment.
template <typename T>
T Load(unsigned char const* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The range is tested before the cast because casting a finite double beyond the float range is
// undefined in C++. So 1e39 gives +infinity and -1e39 gives -infinity, while a NaN fails the
// comparison and passes through the cast as a NaN.
inline float Narrow(double v) {
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::signbit(v) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace vectorkernels::plain
#endif

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void Int16ToFloatOn(unsigned char const* in, size_t count, float* out) {
  const hn::ScalableTag<float> df;
  const hn::Rebind<int32_t, decltype(df)> di;
  const hn::Rebind<int16_t, decltype(df)> d16;
  const size_t lanes = hn::Lanes(df);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    // d16 has as many lanes as df, so this reads half a float vector's bytes, two for each value
    // converted. Every int16 fits a float's 24-bit significand, so nothing is rounded.
    const auto v = hn::LoadU(d16, reinterpret_cast<int16_t const*>(in + 2 * i));
    hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, v)), df, out + i);
  }
  for (; i < count; ++i) out[i] = static_cast<float>(plain::Load<int16_t>(in + 2 * i));
}

void Uint16ToFloatOn(unsigned char const* in, size_t count, float* out) {
  const hn::ScalableTag<float> df;
  const hn::Rebind<int32_t, decltype(df)> di;
  const hn::Rebind<uint16_t, decltype(df)> d16;
  const size_t lanes = hn::Lanes(df);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto v = hn::LoadU(d16, reinterpret_cast<uint16_t const*>(in + 2 * i));
    // Promotion from an unsigned type fills with zeros, so 65535 stays 65535 in the signed lane
    // instead of becoming -1.
    hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, v)), df, out + i);
  }
  for (; i < count; ++i) out[i] = static_cast<float>(plain::Load<uint16_t>(in + 2 * i));
}

// Values beyond 2^24 in magnitude may round: 16777217 becomes 16777216.0f under the default
// rounding mode, in the vector loop and the tail alike.
void Int32ToFloatOn(unsigned char const* in, size_t count, float* out) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const size_t lanes = hn::Lanes(df);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes)
    hn::StoreU(hn::ConvertTo(df, hn::LoadU(di, reinterpret_cast<int32_t const*>(in + 4 * i))), df, out + i);
  for (; i < count; ++i) out[i] = static_cast<float>(plain::Load<int32_t>(in + 4 * i));
}

void Uint32ToFloatOn(unsigned char const* in, size_t count, float* out) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const hn::RebindToUnsigned<decltype(df)> du;
  const size_t lanes = hn::Lanes(df);
  // hi 65536 + lo: both parts and the product exact in a float, so the one rounding of the sum is
  // the rounding of the value itself.
  const auto low16 = hn::Set(du, 0xFFFFu);
  const auto k65536 = hn::Set(df, 65536.0f);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto v = hn::LoadU(du, reinterpret_cast<uint32_t const*>(in + 4 * i));
    // Both halves are below 65536, so the signed conversion is correct even for values from 2^31
    // up. For 16777219, hi is 256 and lo is 3; 16777216 + 3 lies midway between two floats and
    // rounds once, to 16777220.
    const auto hi = hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<16>(v)));
    const auto lo = hn::ConvertTo(df, hn::BitCast(di, hn::And(v, low16)));
    hn::StoreU(hn::Add(hn::Mul(hi, k65536), lo), df, out + i);
  }
  for (; i < count; ++i) out[i] = static_cast<float>(plain::Load<uint32_t>(in + 4 * i));
}

void DoubleToFloatOn(unsigned char const* in, size_t count, float* out) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<float, decltype(d)> df;
  const size_t lanes = hn::Lanes(d);
  const auto largest = hn::Set(d, static_cast<double>(std::numeric_limits<float>::max()));
  const auto one = hn::Set(d, 1.0);
  const auto infinity = hn::Set(df, std::numeric_limits<float>::infinity());
  const auto zero = hn::Zero(df);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto v = hn::LoadU(d, reinterpret_cast<double const*>(in + 8 * i));
    // Beyond the float range: narrowed as 0 and marked by its sign as +-1, which becomes the
    // infinity (a narrowing of its own may stop at the largest float). A NaN compares false and
    // stays a NaN.
    const auto beyond = hn::Gt(hn::Abs(v), largest);
    const auto narrow = hn::DemoteTo(df, hn::IfThenZeroElse(beyond, v));
    const auto sign = hn::DemoteTo(df, hn::IfThenElseZero(beyond, hn::CopySign(one, v)));
    // In-range lanes have sign 0, and their product 0 x infinity is a NaN that the selection
    // discards. For lanes 1e39 and -2.5, narrow is 0 and -2.5, sign is 1 and 0, and the result is
    // infinity and -2.5.
    hn::StoreU(hn::IfThenElse(hn::Ne(sign, zero), hn::Mul(sign, infinity), narrow), df, out + i);
  }
  for (; i < count; ++i) out[i] = plain::Narrow(plain::Load<double>(in + 8 * i));
}

size_t CalibrateInt16FramesOn(unsigned char const* in, size_t stride, size_t frames, float* const* out,
                              size_t at, float const* offsets, float const* gains, size_t channels) {
#if HWY_TARGET == HWY_SCALAR
  (void)in, (void)stride, (void)frames, (void)out, (void)at, (void)offsets, (void)gains, (void)channels;
  // This target's vectors hold a single lane, so no block can be transposed; returning 0 hands
  // every frame to the caller.
  return 0;
#else
  // An 8 x 8 block of samples (8 frames of 8 channels) is transposed in 128-bit registers so that
  // each channel gets 8 consecutive values in one store.
  if (channels < 8) return 0;
  const hn::Full128<int16_t> d16;
  const hn::Full128<int32_t> d32;
  const hn::Full128<int64_t> d64;
  const hn::Full64<int16_t> dh16;
  const hn::Full128<float> df;
  size_t f = 0;
  for (; f + 8 <= frames; f += 8, in += 8 * stride) {
    // Ten channels give groups starting at 0 and 2, so channels 2 to 7 are stored twice. The
    // subtraction below cannot wrap, since fewer than 8 channels returned earlier, and no load
    // reaches past a frame's last channel.
    for (size_t c0 = 0; c0 < channels; c0 += 8) {
      // The last group overlaps the one before when the channels are not a multiple of 8 (those
      // channels are written twice, the same values).
      const size_t c = std::min(c0, channels - 8);
      unsigned char const* q = in + 2 * c;
      hn::Vec<decltype(d16)> r[8];
      for (size_t k = 0; k < 8; ++k) r[k] = hn::LoadU(d16, reinterpret_cast<int16_t const*>(q + k * stride));
      hn::Vec<decltype(d32)> a[8];
      for (size_t k = 0; k < 4; ++k) {
        a[2 * k] = hn::BitCast(d32, hn::InterleaveLower(d16, r[2 * k], r[2 * k + 1]));
        a[2 * k + 1] = hn::BitCast(d32, hn::InterleaveUpper(d16, r[2 * k], r[2 * k + 1]));
      }
      // a[2k]: channels 0-3 of frames 2k and 2k + 1 side by side; a[2k + 1]: channels 4-7.
      const hn::Vec<decltype(d64)> b[8] = {hn::BitCast(d64, hn::InterleaveLower(d32, a[0], a[2])),
                                           hn::BitCast(d64, hn::InterleaveUpper(d32, a[0], a[2])),
                                           hn::BitCast(d64, hn::InterleaveLower(d32, a[1], a[3])),
                                           hn::BitCast(d64, hn::InterleaveUpper(d32, a[1], a[3])),
                                           hn::BitCast(d64, hn::InterleaveLower(d32, a[4], a[6])),
                                           hn::BitCast(d64, hn::InterleaveUpper(d32, a[4], a[6])),
                                           hn::BitCast(d64, hn::InterleaveLower(d32, a[5], a[7])),
                                           hn::BitCast(d64, hn::InterleaveUpper(d32, a[5], a[7]))};
      // b[m]: channels 2m and 2m + 1 of frames 0-3; b[m + 4]: the same of frames 4-7.
      for (size_t k = 0; k < 8; ++k) {
        // For k = 5 these are b[2] and b[6], which hold channels 4 and 5; the odd k takes the
        // upper halves, giving channel 5 of frames 0-3 followed by frames 4-7.
        const auto& early = b[k / 2];
        const auto& late = b[k / 2 + 4];
        const auto t = hn::BitCast(
            d16, (k % 2) ? hn::InterleaveUpper(d64, early, late) : hn::InterleaveLower(d64, early, late));
        const auto offset = hn::Set(df, offsets[c + k]), gain = hn::Set(df, gains[c + k]);
        const auto lo = hn::ConvertTo(df, hn::PromoteTo(d32, hn::LowerHalf(dh16, t)));
        const auto hi = hn::ConvertTo(df, hn::PromoteTo(d32, hn::UpperHalf(dh16, t)));
        float* o = out[c + k] + at + f;
        hn::StoreU(hn::Mul(hn::Sub(lo, offset), gain), df, o);
        hn::StoreU(hn::Mul(hn::Sub(hi, offset), gain), df, o + 4);
      }
    }
  }
  // With 20 frames this is 16; the last 4 frames of each output are left unwritten.
  return f;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(Int16ToFloatOn);
HWY_EXPORT(Uint16ToFloatOn);
HWY_EXPORT(Int32ToFloatOn);
HWY_EXPORT(Uint32ToFloatOn);
HWY_EXPORT(DoubleToFloatOn);
HWY_EXPORT(CalibrateInt16FramesOn);

void Int16ToFloat(unsigned char const* in, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(Int16ToFloatOn)(in, count, out);
}
void Uint16ToFloat(unsigned char const* in, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(Uint16ToFloatOn)(in, count, out);
}
void Int32ToFloat(unsigned char const* in, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(Int32ToFloatOn)(in, count, out);
}
void Uint32ToFloat(unsigned char const* in, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(Uint32ToFloatOn)(in, count, out);
}
void DoubleToFloat(unsigned char const* in, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(DoubleToFloatOn)(in, count, out);
}
size_t CalibrateInt16Frames(unsigned char const* in, size_t stride, size_t frames, float* const* out,
                            size_t at, float const* offsets, float const* gains, size_t channels) {
  return HWY_DYNAMIC_DISPATCH(CalibrateInt16FramesOn)(in, stride, frames, out, at, offsets, gains, channels);
}

}  // namespace vectorkernels
#endif
