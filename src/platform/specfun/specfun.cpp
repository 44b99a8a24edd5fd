#include "platform/specfun/specfun.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Continued fraction of the incomplete beta function.
constexpr int kBetacfMaxIterations = 4096;
constexpr double kBetacfEps = 3e-20;  // in double: until the value stops changing
// Smallest normal double divided by the double epsilon (2^-970): keeps the
// modified Lentz recurrences away from zero divisors.
constexpr double kFpMin = 1.0020841800044864e-292;

// The series and the continued fraction of the incomplete gamma function need
// about 9 sqrt(a) steps where x is near a, so their limit grows with a; a
// failure is reported, never read as a probability.
long long GammaIterationLimit(double a, long long least) {
  const double limit = static_cast<double>(least) + 20.0 * std::sqrt(a);
  return limit < 1e8 ? static_cast<long long>(limit) : 100000000LL;
}

// The series for P(a, x): 0 and P in gamser, -10 for x < 0 (nothing written),
// -20 when it does not converge.
int gser(double& gamser, double a, double x, double& gln) {
  if (x < 0.0) return -10;
  gln = gammln(a);
  if (x == 0.0) {
    gamser = 0.0;
    return 0;
  }
  const long long limit = GammaIterationLimit(a, 100);
  double ap = a;
  double sum = 1.0 / a;
  double del = sum;
  for (long long n = 1; n <= limit; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * 3e-20) {
      gamser = sum * std::exp(-x + a * std::log(x) - gln);
      return 0;
    }
  }
  return -20;
}

// The continued fraction for Q(a, x) (modified Lentz): 0 and Q in gammcf, or
// -10 when it does not converge (nothing written).
int gcf(double& gammcf, double a, double x, double& gln) {
  gln = gammln(a);
  const long long limit = GammaIterationLimit(a, 1000);
  double b = x + 1.0 - a;
  double c = 1.0 / kFpMin;
  double d = 1.0 / b;
  double h = d;
  for (long long i = 1; i <= limit; ++i) {
    const double an = -static_cast<double>(i) * (static_cast<double>(i) - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = b + an / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    // Near 1 the factor can alternate between neighbouring doubles forever;
    // one epsilon is the end of double precision.
    if (std::fabs(del - 1.0) <= DBL_EPSILON) {
      gammcf = std::exp(-x + a * std::log(x) - gln) * h;
      return 0;
    }
  }
  return -10;
}

}  // namespace

double gammln(double x) {
  static const double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                -1.231739572450155, 0.001208650973866179, -5.395239384953e-6};
  double y = x;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  for (double c : cof) ser += c / ++y;
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

double betacf(double a, double b, double x) {
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  double bm = 1.0, az = 1.0, am = 1.0, aold = 0.0;
  for (int m = 1; m <= kBetacfMaxIterations; ++m) {
    const double em = m;
    const double tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kBetacfEps * std::fabs(az)) return az;
  }
  // Still moving by a rounding step or two counts as converged.
  if (std::fabs(az - aold) <= 4.0 * DBL_EPSILON * std::fabs(az)) return az;
  return kNaN;
}

namespace {

// I_x(a, b) with the gamma terms given (evaluated left to right as one sum,
// the same in every caller).
double BetaiWith(double a, double b, double x, double lnGammas) {
  if (!(x >= 0.0 && x <= 1.0) || !(a > 0.0) || !(b > 0.0)) return kNaN;
  const double bt =
      (x == 0.0 || x == 1.0) ? 0.0 : std::exp(lnGammas + a * std::log(x) + b * std::log(1.0 - x));
  if (x < (a + 1.0) / (a + b + 2.0)) return bt * betacf(a, b, x) / a;
  return 1.0 - bt * betacf(b, a, 1.0 - x) / b;
}

double LnGammas(double a, double b) { return gammln(a + b) - gammln(a) - gammln(b); }

}  // namespace

double betai(double a, double b, double x) {
  if (!(x >= 0.0 && x <= 1.0) || !(a > 0.0) || !(b > 0.0)) return kNaN;
  return BetaiWith(a, b, x, (x == 0.0 || x == 1.0) ? 0.0 : LnGammas(a, b));
}

IncompleteBeta::IncompleteBeta(double a, double b)
    : m_a(a), m_b(b), m_lnGammas(a > 0.0 && b > 0.0 ? LnGammas(a, b) : kNaN) {}

double IncompleteBeta::operator()(double x) const { return BetaiWith(m_a, m_b, x, m_lnGammas); }

namespace {

// The vectors of IncompleteBeta::Many: two doubles (SSE2, every x86-64
// processor) or four (AVX), with the masks their comparisons give.
using Vec2 = double __attribute__((vector_size(16)));
using Mask2 = long long __attribute__((vector_size(16)));
using Vec4 = double __attribute__((vector_size(32)));
using Mask4 = long long __attribute__((vector_size(32)));
constexpr int kLanes = 16;

// The continued fractions of betacf for the points of x, kLanes at a time in
// vectors of W doubles. Each lane does the steps of betai and betacf in their
// order, with the same operations (never a fused multiply-add), so that its
// value is theirs to the bit. The points that start below the split (x <
// (a + 1) / (a + b + 2)) go first: for the t test (b = 1/2, a large) theirs
// are the long fractions, and the short ones left for the end keep lanes from
// idling while the last fractions finish.
template <class V, class Mask, int W>
[[gnu::always_inline]] inline void ManyFractions(double a0, double b0, double lnGammas, double const* x,
                                                 double* out, size_t n) {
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// AVX brings four doubles to a vector, and no fused multiply-add.
__attribute__((target("avx"))) void ManyFractionsAvx(double a, double b, double lnGammas, double const* x,
                                                     double* out, size_t n) {
  ManyFractions<Vec4, Mask4, 4>(a, b, lnGammas, x, out, n);
}
#endif

}  // namespace

void IncompleteBeta::Many(double const* x, double* out, size_t n) const {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return ManyFractionsAvx(m_a, m_b, m_lnGammas, x, out, n);
#endif
  ManyFractions<Vec2, Mask2, 2>(m_a, m_b, m_lnGammas, x, out, n);
}

double gammq(double a, double x) {
  if (std::isnan(a) || std::isnan(x)) return kNaN;
  if (a <= 0.0 || x < 0.0) return 0.0;
  if (x == 0.0) return 1.0;
  if (std::isinf(x)) return 0.0;
  if (std::isinf(a)) return 1.0;
  double gln = 0.0;
  if (x < a + 1.0) {
    double p = 0.0;
    if (gser(p, a, x, gln) != 0) return kNaN;
    return 1.0 - p;
  }
  double q = 0.0;
  if (gcf(q, a, x, gln) != 0) return kNaN;
  return q;
}
