#pragma once
// Special functions of the t and chi-square distributions, the pooled
// two-sample t test on two accumulators, a normal-distribution probability and
// small descriptive functions on vectors of doubles.

#include <map>
#include <vector>

#include "tracecore/statistics/meanvar.h"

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

// Student's t of the pooled-variance two-sample test, A minus B; -1.0 with
// fewer than three values in both together.
double ComputeUnpairedTTestT(const MeanAndVar& A, const MeanAndVar& B);
// Its two-tailed p value; -1.0 with fewer than three values in both together.
double ComputeUnpairedTTestP(const MeanAndVar& A, const MeanAndVar& B);

// Every value but OneTail counts as two tails.
// Any value but OneTail counts as two tails, so the type holds every int.
enum Tails : int { OneTail = 0, TwoTails = 1 };

// Two tails: the probability of |Z| < |z|; one tail: that of Z < z, for the
// standard normal Z (a rectangle sum of 20000 steps, good to about 1e-4).
double GetPFromZ(double z, Tails tails);

// 0 for an empty vector.
double GetMean(const std::vector<double>& v);
// Population standard deviation (divisor n); 0 for an empty vector.
double GetSD(const std::vector<double>& v);
// Smallest and largest value; -1 (min and max untouched) for an empty vector.
int GetRange(std::vector<double> values, double& min, double& max);
// Each distinct value (exact equality) with its share of the vector in percent.
std::map<double, double> GetIstogram(const std::vector<double>& v);
