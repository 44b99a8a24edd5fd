/*
 * Adds samples and their squares across many rows to one pair of sums per sample position, for the
 * Highway target picked at run time. The outer loop walks along the samples and the inner one down
 * the rows, so that a position's sums stay in registers until the last row is in. Positions short
 * of two vectors go through a scalar loop in the same row order.
 */
#include "vectorkernels/sumsquares.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/sumsquares.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void AccumulateSumAndSquaresOn(float const* const* rows, float const* const* subtracted, size_t rowCount,
                               size_t from, size_t count, double* sum, double* sumSq) {
  const hn::ScalableTag<double> d;
  // A float vector with as many lanes as the double one, so that one load widens to exactly one
  // vector of doubles.
  const hn::Rebind<float, decltype(d)> df;
  const size_t lanes = hn::Lanes(d);
  const size_t end = from + count;
  size_t k = from;
  // Two vectors of samples a step: two chains of additions side by side, each sum's own chain
  // unchanged.
  for (; k + 2 * lanes <= end; k += 2 * lanes) {
    // Rows are indexed by the absolute sample, the sums from zero: with from = 100 and k = 108,
    // the samples at 108 go to sum[8].
    double* s = sum + (k - from);
    double* q = sumSq + (k - from);
    auto s0 = hn::LoadU(d, s), s1 = hn::LoadU(d, s + lanes);
    auto q0 = hn::LoadU(d, q), q1 = hn::LoadU(d, q + lanes);
    for (size_t g = 0; g < rowCount; ++g) {
      auto x0 = hn::PromoteTo(d, hn::LoadU(df, rows[g] + k));
      auto x1 = hn::PromoteTo(d, hn::LoadU(df, rows[g] + k + lanes));
      // The difference is taken after widening, so that it is not rounded to float before being
      // squared.
      if (subtracted) {
        x0 = hn::Sub(x0, hn::PromoteTo(d, hn::LoadU(df, subtracted[g] + k)));
        x1 = hn::Sub(x1, hn::PromoteTo(d, hn::LoadU(df, subtracted[g] + k + lanes)));
      }
      s0 = hn::Add(s0, x0);
      s1 = hn::Add(s1, x1);
      q0 = hn::Add(q0, hn::Mul(x0, x0));
      q1 = hn::Add(q1, hn::Mul(x1, x1));
    }
    hn::StoreU(s0, d, s);
    hn::StoreU(s1, d, s + lanes);
    hn::StoreU(q0, d, q);
    hn::StoreU(q1, d, q + lanes);
  }
  // With four lanes and a count of 19, the vector loop takes 16 samples and this one the last 3.
  for (; k < end; ++k) {
    double s = sum[k - from], q = sumSq[k - from];
    for (size_t g = 0; g < rowCount; ++g) {
      double x = static_cast<double>(rows[g][k]);
      if (subtracted) x -= static_cast<double>(subtracted[g][k]);
      s += x;
      q += x * x;
    }
    sum[k - from] = s;
    sumSq[k - from] = q;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(AccumulateSumAndSquaresOn);

void AccumulateSumAndSquares(float const* const* rows, float const* const* subtracted, size_t rowCount,
                             size_t from, size_t count, double* sum, double* sumSq) {
  HWY_DYNAMIC_DISPATCH(AccumulateSumAndSquaresOn)(rows, subtracted, rowCount, from, count, sum, sumSq);
}

}  // namespace vectorkernels
#endif
