/*
 * Adds the power and amplitude of complex values, and the squares of both, to running sums that
 * the caller has set beforehand. The loop is compiled for several Highway targets and the wrapper
 * picks one at run time. Whole vectors are taken first, then a scalar loop finishes the tail with
 * the same formulas.
 */
#include "vectorkernels/powersums.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/powersums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void AccumulatePowerAndAmplitudeOn(double const* reIm, size_t count, double* power, double* powerSq,
                                   double* amplitude, double* amplitudeSq) {
  const hn::ScalableTag<double> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  // With four lanes and a count of 10, this loop covers 0 to 7 and the scalar one 8 and 9.
  for (; i + lanes <= count; i += lanes) {
    hn::Vec<decltype(d)> re, im;
    // Splits the pairs into a vector of real and one of imaginary parts; the offset doubles
    // because each value takes two doubles.
    hn::LoadInterleaved2(d, reIm + 2 * i, re, im);
    const auto p = hn::Add(hn::Mul(re, re), hn::Mul(im, im));
    const auto a = hn::Sqrt(p);
    hn::StoreU(hn::Add(hn::LoadU(d, power + i), p), d, power + i);
    hn::StoreU(hn::Add(hn::LoadU(d, powerSq + i), hn::Mul(p, p)), d, powerSq + i);
    hn::StoreU(hn::Add(hn::LoadU(d, amplitude + i), a), d, amplitude + i);
    hn::StoreU(hn::Add(hn::LoadU(d, amplitudeSq + i), hn::Mul(a, a)), d, amplitudeSq + i);
  }
  for (; i < count; ++i) {
    const double re = reIm[2 * i], im = reIm[2 * i + 1];
    const double p = re * re + im * im;
    const double a = std::sqrt(p);
    power[i] += p;
    powerSq[i] += p * p;
    amplitude[i] += a;
    amplitudeSq[i] += a * a;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(AccumulatePowerAndAmplitudeOn);

void AccumulatePowerAndAmplitude(double const* reIm, size_t count, double* power, double* powerSq,
                                 double* amplitude, double* amplitudeSq) {
  HWY_DYNAMIC_DISPATCH(AccumulatePowerAndAmplitudeOn)(reIm, count, power, powerSq, amplitude, amplitudeSq);
}

}  // namespace vectorkernels
#endif
