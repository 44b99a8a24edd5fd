#pragma once
// Special functions of the t and chi-square distributions, the pooled
// two-sample t test on two accumulators, a normal-distribution probability and
// small descriptive functions on vectors of doubles.

#include <map>
#include <vector>

#include "platform/specfun/specfun.h"
#include "tracecore/statistics/meanvar.h"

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
