#include "vectorkernels/infomaxsteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vectorkernels/dispatchtargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/infomaxsteps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

// Rows k, k + step, ... of the lower triangle of sum over t of x_t x_t^T.
void CovarianceRowsOn(double const* xs, size_t n, size_t frames, size_t k, size_t step, double* acc) {
  for (size_t t = 0; t < frames; ++t) {
    double const* x = xs + t * n;
    for (size_t i = k; i < n; i += step) {
      double* a = acc + i * n;
      const double xi = x[i];
      for (size_t j = 0; j <= i; ++j) a[j] += xi * x[j];
    }
  }
}

// x_t <- m x_t (mT: m transposed) for samples begin .. end-1, also into
// data (n x frames).
void TransformSamplesOn(double* xs, double* data, double const* mT, size_t n, size_t frames, size_t begin,
                        size_t end) {
  std::vector<double> v(n);
  for (size_t t = begin; t < end; ++t) {
    double* x = xs + t * n;
    std::fill(v.begin(), v.end(), 0.0);
    for (size_t j = 0; j < n; ++j) {
      const double xj = x[j];
      double const* c = mT + j * n;
      for (size_t i = 0; i < n; ++i) v[i] += c[i] * xj;
    }
    for (size_t i = 0; i < n; ++i) {
      x[i] = v[i];
      data[i * frames + t] = v[i];
    }
  }
}

// Components i0 .. i1-1 of Engine::ComponentSums.
void ProjectedSumsOn(double const* xs, size_t n, double const* WT, size_t const* samples, size_t count,
                     size_t i0, size_t i1, bool moments, double* sums) {
  const size_t width = i1 - i0;
  std::vector<double> v(width);
  double* s1 = sums + i0;
  double* s4 = sums + n + i0;
  for (size_t t = 0; t < count; ++t) {
    double const* x = xs + (samples ? samples[t] : t) * n;
    std::fill(v.begin(), v.end(), 0.0);
    for (size_t j = 0; j < n; ++j) {
      const double xj = x[j];
      double const* w = WT + j * n + i0;
      for (size_t i = 0; i < width; ++i) v[i] += w[i] * xj;
    }
    if (moments)
      for (size_t i = 0; i < width; ++i) {
        s1[i] += v[i] * v[i];
        s4[i] += v[i] * v[i] * v[i] * v[i];
      }
    else
      for (size_t i = 0; i < width; ++i) s1[i] += v[i];
  }
}

// out[k] = tanh(in[k]) for k < count, to within 3e-16 of std::tanh, in a loop
// without calls or branches that the compiler runs on vectors: tanh |x| =
// 1 - 2 / (e^(2|x|) + 1), the exponential as 2^k e^r with |r| <= ln 2 / 2 and
// e^r from its series to the 13th power. Beyond |x| = 20 the tanh is +-1 to the
// last bit; a value that is not a number stays one.
void TanhOn(double const* in, double* out, size_t count) {
  constexpr double kLog2e = 1.4426950408889634, kLn2Hi = 0.6931471803691238, kLn2Lo = 1.9082149292705877e-10;
  constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to a whole number
  for (size_t i = 0; i < count; ++i) {
    const double x = in[i];
    const double a = std::min(2.0 * std::fabs(x), 40.0);
    const double shifted = a * kLog2e + kShifter;
    const double k = shifted - kShifter;
    const double r = (a - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // 2^k from the low bits of `shifted`, which hold k.
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const uint64_t scaleBits = (bits + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    const double t = 1.0 - 2.0 / (p * scale + 1.0);
    out[i] = std::copysign(t, x);
  }
}

void TrainInfomaxBlockOn(InfomaxBlock const& b) {
  const size_t n = b.n, block = b.block;
  double *u = b.u, *y = b.y, *th = b.th, *grad = b.grad, *acc = b.acc, *W = b.W, *WT = b.WT;
  // u = W x + bias for each sample of the block.
  for (size_t t = 0; t < block; ++t) {
    double const* x = b.xs + b.samples[t] * n;
    double* ut = u + t * n;
    for (size_t i = 0; i < n; ++i) ut[i] = b.bias ? b.biasv[i] : 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double xj = x[j];
      double const* w = WT + j * n;
      for (size_t i = 0; i < n; ++i) ut[i] += w[i] * xj;
    }
  }
  // grad = block * I + phi(u) u^T, phi = 1 - 2 logistic(u), or -sign tanh(u) - u (extended)
  if (b.extended) TanhOn(u, th, n * block);
  for (size_t k = 0; k < n * block; ++k) {
    const double v = u[k];
    if (b.extended) {
      y[k] = -b.signs[k % n] * th[k] - v;
    } else {
      y[k] = 1.0 - 2.0 / (1.0 + std::exp(-v));
    }
  }
  for (size_t i = 0; i < n; ++i) {
    double* g = grad + i * n;
    for (size_t j = 0; j < n; ++j) g[j] = i == j ? static_cast<double>(block) : 0.0;
    for (size_t t = 0; t < block; ++t) {
      const double yi = y[t * n + i];
      double const* ut = u + t * n;
      for (size_t j = 0; j < n; ++j) g[j] += yi * ut[j];
    }
  }
  // W += lrate grad W + momentum (the step before), row by row. The rows of
  // W are needed as they were until the last row: the new rows wait in grad,
  // whose row i is not read again once row i is made.
  for (size_t i = 0; i < n; ++i) {
    std::fill(acc, acc + n, 0.0);
    double const* g = grad + i * n;
    for (size_t k = 0; k < n; ++k) {
      const double gk = g[k];
      double const* w = W + k * n;
      for (size_t j = 0; j < n; ++j) acc[j] += gk * w[j];
    }
    double* next = grad + i * n;
    double* prev = b.prevStep + i * n;
    for (size_t j = 0; j < n; ++j) {
      next[j] = b.lrate * acc[j] + b.momentum * prev[j];
      prev[j] = next[j];
    }
  }
  for (size_t k = 0; k < n * n; ++k) W[k] += grad[k];
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) WT[j * n + i] = W[i * n + j];
  if (b.bias) {
    double* bsum = b.bsum;
    std::fill(bsum, bsum + n, 0.0);
    if (b.extended)
      for (size_t t = 0; t < block; ++t)
        for (size_t i = 0; i < n; ++i) bsum[i] += -2.0 * th[t * n + i];
    else
      for (size_t t = 0; t < block; ++t)
        for (size_t i = 0; i < n; ++i) bsum[i] += y[t * n + i];
    for (size_t i = 0; i < n; ++i) b.biasv[i] += b.lrate * bsum[i];
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(CovarianceRowsOn);
HWY_EXPORT(TransformSamplesOn);
HWY_EXPORT(ProjectedSumsOn);
HWY_EXPORT(TrainInfomaxBlockOn);

void CovarianceRows(double const* xs, size_t n, size_t frames, size_t k, size_t step, double* acc) {
  HWY_DYNAMIC_DISPATCH(CovarianceRowsOn)(xs, n, frames, k, step, acc);
}

void TransformSamples(double* xs, double* data, double const* mT, size_t n, size_t frames, size_t begin,
                      size_t end) {
  HWY_DYNAMIC_DISPATCH(TransformSamplesOn)(xs, data, mT, n, frames, begin, end);
}

void ProjectedSums(double const* xs, size_t n, double const* WT, size_t const* samples, size_t count,
                   size_t i0, size_t i1, bool moments, double* sums) {
  HWY_DYNAMIC_DISPATCH(ProjectedSumsOn)(xs, n, WT, samples, count, i0, i1, moments, sums);
}

void TrainInfomaxBlock(InfomaxBlock const& b) { HWY_DYNAMIC_DISPATCH(TrainInfomaxBlockOn)(b); }

}  // namespace vectorkernels
#endif
