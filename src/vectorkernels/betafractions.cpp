#include "vectorkernels/betafractions.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#include "vectorkernels/dispatchtargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/betafractions.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The continued fraction's limit and its tolerance (in double: until the
// value stops changing), as the scalar function has them.
constexpr int kBetacfMaxIterations = 4096;
constexpr double kBetacfEps = 3e-20;

// The vectors of the fractions: four doubles where the instruction set holds
// them (AVX2), two otherwise, with the masks their comparisons give.
using Vec2 = double __attribute__((vector_size(16)));
using Mask2 = long long __attribute__((vector_size(16)));
using Vec4 = double __attribute__((vector_size(32)));
using Mask4 = long long __attribute__((vector_size(32)));
constexpr bool kWide = (HWY_TARGET & (HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL)) != 0;
using V = std::conditional_t<kWide, Vec4, Vec2>;
using Mask = std::conditional_t<kWide, Mask4, Mask2>;
constexpr int W = kWide ? 4 : 2;
constexpr int kLanes = 16;

// The continued fractions of betacf for the points of x, kLanes at a time in
// vectors of W doubles. Each lane does the steps of the scalar incomplete beta function and its continued
// fraction in their order, with the same operations (never a fused multiply-add), so that its value is theirs
// to the bit. The points that start below the split (x < (a + 1) / (a + b + 2)) go first: for the t test (b =
// 1/2, a large) theirs are the long fractions, and the short ones left for the end keep lanes from idling
// while the last fractions finish.
void IncompleteBetaOfManyOn(double a0, double b0, double lnGammas, double const* x, double* out, size_t n) {
  constexpr int kGroups = kLanes / W;
  V a[kGroups], b[kGroups], xs[kGroups], qab[kGroups], qap[kGroups], qam[kGroups];
  V bz[kGroups], bm[kGroups], az[kGroups], am[kGroups], aold[kGroups], em[kGroups];
  double bt[kLanes];
  size_t at[kLanes];
  bool upper[kLanes], busy[kLanes];
  const double split = (a0 + 1.0) / (a0 + b0 + 2.0);
  const bool valid = a0 > 0.0 && b0 > 0.0;
  // A lane without a point works on x = 0, which keeps its numbers at 1.
  for (int g = 0; g < kGroups; ++g)
    for (int l = 0; l < W; ++l) {
      a[g][l] = b[g][l] = qab[g][l] = qap[g][l] = 2.0;
      qam[g][l] = 1.0;
      xs[g][l] = 0.0;
      bz[g][l] = bm[g][l] = az[g][l] = am[g][l] = em[g][l] = 1.0;
      aold[g][l] = 0.0;
    }
  size_t next = 0;
  int pass = 0;  // 0: the points below the split, 1: the others
  int active = 0;
  // Puts the next point of the pass into lane i; false when none is left.
  auto load = [&](int i) -> bool {
    const int g = i / W, l = i % W;
    for (; pass < 2; ++pass, next = 0)
      while (next < n) {
        const size_t k = next++;
        const double v = x[k];
        if (!(v >= 0.0 && v <= 1.0) || !valid) {
          if (pass == 0) out[k] = kNaN;
          continue;
        }
        const bool up = !(v < split);
        if (up != (pass == 1)) continue;
        bt[i] = (v == 0.0 || v == 1.0) ? 0.0 : std::exp(lnGammas + a0 * std::log(v) + b0 * std::log(1.0 - v));
        upper[i] = up;
        const double la = up ? b0 : a0, lb = up ? a0 : b0, lx = up ? 1.0 - v : v;
        a[g][l] = la;
        b[g][l] = lb;
        xs[g][l] = lx;
        qab[g][l] = la + lb;
        qap[g][l] = la + 1.0;
        qam[g][l] = la - 1.0;
        bz[g][l] = 1.0 - qab[g][l] * lx / qap[g][l];
        bm[g][l] = az[g][l] = am[g][l] = em[g][l] = 1.0;
        aold[g][l] = 0.0;
        at[i] = k;
        return true;
      }
    return false;
  };
  for (int i = 0; i < kLanes; ++i) {
    busy[i] = load(i);
    active += busy[i];
  }
  V one, eps, last;
  Mask magnitude;
  for (int l = 0; l < W; ++l) {
    one[l] = 1.0;
    eps[l] = kBetacfEps;
    last[l] = kBetacfMaxIterations;
    magnitude[l] = 0x7fffffffffffffffLL;  // clears the sign: fabs
  }
  while (active > 0) {
    Mask ended[kGroups];
    Mask any = {};
    for (int g = 0; g < kGroups; ++g) {
      const V m = em[g];
      const V tem = m + m;
      V d = m * (b[g] - m) * xs[g] / ((qam[g] + tem) * (a[g] + tem));
      const V ap = az[g] + d * am[g];
      const V bp = bz[g] + d * bm[g];
      d = -(a[g] + m) * (qab[g] + m) * xs[g] / ((qap[g] + tem) * (a[g] + tem));
      const V app = ap + d * az[g];
      const V bpp = bp + d * bz[g];
      aold[g] = az[g];
      am[g] = ap / bpp;
      bm[g] = bp / bpp;
      az[g] = app / bpp;
      bz[g] = one;
      const V change = (V)((Mask)(az[g] - aold[g]) & magnitude);
      ended[g] = (change < eps * (V)((Mask)az[g] & magnitude)) | (m >= last);
      any |= ended[g];
      em[g] = m + one;
    }
    bool someEnded = false;
    for (int l = 0; l < W; ++l) someEnded |= any[l] != 0;
    if (!someEnded) continue;
    for (int i = 0; i < kLanes; ++i) {
      const int g = i / W, l = i % W;
      if (!ended[g][l] || !busy[i]) continue;
      const double z = az[g][l], zold = aold[g][l], la = a[g][l];
      double result = z;
      // Still moving by a rounding step or two at the last step counts as converged.
      if (!(std::fabs(z - zold) < kBetacfEps * std::fabs(z)))
        result = std::fabs(z - zold) <= 4.0 * DBL_EPSILON * std::fabs(z) ? z : kNaN;
      // la is the first parameter of the fraction: a below the split, b above it.
      out[at[i]] = upper[i] ? 1.0 - bt[i] * result / la : bt[i] * result / la;
      busy[i] = load(i);
      if (!busy[i]) {
        --active;
        xs[g][l] = 0.0;
        bz[g][l] = bm[g][l] = az[g][l] = am[g][l] = 1.0;
      }
    }
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(IncompleteBetaOfManyOn);

void IncompleteBetaOfMany(double a, double b, double lnGammas, double const* x, double* out, size_t n) {
  HWY_DYNAMIC_DISPATCH(IncompleteBetaOfManyOn)(a, b, lnGammas, x, out, n);
}

}  // namespace vectorkernels
#endif
