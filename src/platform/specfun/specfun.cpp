#include "platform/specfun/specfun.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "vectorkernels/betafractions.h"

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

void IncompleteBeta::Many(double const* x, double* out, size_t n) const {
  vectorkernels::IncompleteBetaOfMany(m_a, m_b, m_lnGammas, x, out, n);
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
