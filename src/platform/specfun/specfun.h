#pragma once
// Special functions of the gamma and beta families, under the t, chi-square and
// F distributions of the statistics and of the speller kernel's figures.

#include <cstddef>

// ln Gamma(x) for x > 0 (Lanczos approximation).
double gammln(double x);
// The regularized incomplete beta function I_x(a, b) for 0 <= x <= 1; NaN for
// x outside [0, 1], for a or b not above 0, and when the continued fraction
// does not converge.
double betai(double a, double b, double x);
// betai for many x at one a and b (the t test of every sample of a trace):
// the gamma terms worked out once; each value equals betai(a, b, x).
class IncompleteBeta {
 public:
  IncompleteBeta(double a, double b);
  double operator()(double x) const;
  // The values of n points into out, each equal to operator()(x[i]); out
  // must not overlap x. Sixteen continued fractions run side by side in vector
  // registers (four to a register where the processor has AVX, two
  // otherwise), and a lane takes the next point as soon as its fraction ends,
  // so that neither the divisions of one point nor a long fraction hold up
  // the others.
  void Many(double const* x, double* out, size_t n) const;
  double A() const { return m_a; }
  double B() const { return m_b; }

 private:
  double m_a;
  double m_b;
  double m_lnGammas;  // ln Gamma(a + b) - ln Gamma(a) - ln Gamma(b)
};
// The continued fraction under betai; NaN when it does not converge.
double betacf(double a, double b, double x);
// The regularized upper incomplete gamma function Q(a, x) = 1 - P(a, x): 0 for
// a <= 0 or x < 0, exactly 1 for x = 0, and NaN when the series or the
// continued fraction fails to converge, so that a failure never reads as a
// probability.
double gammq(double a, double x);
