/*
 * Widens a running minimum and maximum over an array while checking that every value is finite.
 * Whole vectors go first, then a plain loop takes the tail, starting from the bounds the vectors
 * left. An empty array returns true with the bounds untouched.
 */
#include "vectorkernels/finiterange.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/finiterange.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

bool FiniteRangeOn(float const* in, size_t count, float& lo, float& hi) {
  const hn::ScalableTag<float> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  if (count >= lanes) {
    auto l = hn::Set(d, lo), h = hn::Set(d, hi);
    // Zero equals zero in every lane, so the mask starts all true.
    auto finite = hn::Eq(hn::Zero(d), hn::Zero(d));
    for (; i + lanes <= count; i += lanes) {
      const auto v = hn::LoadU(d, in + i);
      l = hn::Min(l, v);
      h = hn::Max(h, v);
      finite = hn::And(finite, hn::IsFinite(v));
    }
    // Tested once after the loop, before lo and hi are written; whatever a NaN did to l and h is
    // thrown away here.
    if (!hn::AllTrue(d, finite)) return false;
    const float vl = hn::GetLane(hn::MinOfLanes(d, l)), vh = hn::GetLane(hn::MaxOfLanes(d, h));
    lo = vl < lo ? vl : lo;
    hi = hi < vh ? vh : hi;
  }
  bool finite = true;
  for (; i < count; ++i) {
    const float v = in[i];
    finite = finite && std::isfinite(v);
    lo = v < lo ? v : lo;
    hi = hi < v ? v : hi;
  }
  return finite;
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(FiniteRangeOn);

bool FiniteRange(float const* in, size_t count, float& lo, float& hi) {
  return HWY_DYNAMIC_DISPATCH(FiniteRangeOn)(in, count, lo, hi);
}

}  // namespace vectorkernels
#endif
