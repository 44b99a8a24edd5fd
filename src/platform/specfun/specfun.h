#pragma once
// Special functions of the gamma and beta families, under the t, chi-square and
// F distributions of the statistics and of the speller kernel's figures.

// ln Gamma(x) for x > 0 (Lanczos approximation).
double gammln(double x);
// The regularized incomplete beta function I_x(a, b) for 0 <= x <= 1; NaN for
// x outside [0, 1], for a or b not above 0, and when the continued fraction
// does not converge.
double betai(double a, double b, double x);
// The continued fraction under betai; NaN when it does not converge.
double betacf(double a, double b, double x);
// The regularized upper incomplete gamma function Q(a, x) = 1 - P(a, x): 0 for
// a <= 0 or x < 0, exactly 1 for x = 0, and NaN when the series or the
// continued fraction fails to converge, so that a failure never reads as a
// probability.
double gammq(double a, double x);
