#include "tracecore/statistics/distributions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Degrees of freedom and t of the pooled-variance test (t = 0 when the pooled
// variance is not above 0); false with fewer than three values in all.
bool PooledT(const MeanAndVar& A, const MeanAndVar& B, int& df, double& t) {
  const int nA = static_cast<int>(A.Count());
  const int nB = static_cast<int>(B.Count());
  df = nA + nB - 2;
  if (df <= 0) return false;
  const double s2 = ((nB - 1) * B.GetVar() + (nA - 1) * A.GetVar()) / df;
  t = s2 <= 0.0 ? 0.0 : (A.GetMean() - B.GetMean()) / std::sqrt(s2 * (1.0 / nA + 1.0 / nB));
  return true;
}

}  // namespace

double ComputeUnpairedTTestT(const MeanAndVar& A, const MeanAndVar& B) {
  int df = 0;
  double t = 0.0;
  return PooledT(A, B, df, t) ? t : -1.0;
}

double ComputeUnpairedTTestP(const MeanAndVar& A, const MeanAndVar& B) {
  int df = 0;
  double t = 0.0;
  if (!PooledT(A, B, df, t)) return -1.0;
  const double dof = df;
  return betai(0.5 * dof, 0.5, dof / (dof + t * t));
}

// ------------------------------------------------------- normal and descriptive

double GetPFromZ(double z, Tails tails) {
  if (std::isnan(z)) return kNaN;
  const double az = std::fabs(z);
  double area = 0.5;
  if (std::isfinite(az)) {
    // Rectangle sum of the density from 0 to |z|. At z = 0 (and for |z| so small
    // that the step underflows) the area is 0.
    const double h = az / 20000.0;
    area = 0.0;
    if (h > 0.0) {
      double sum = 0.0;
      for (double t = 0.0; t <= az; t += h) sum += std::exp(-t * t / 2.0);
      area = std::min(0.5, h * sum / 2.5066282746310002);
    }
  }
  if (tails != OneTail) return 2.0 * area;
  return z >= 0.0 ? 0.5 + area : 0.5 - area;
}

double GetMean(const std::vector<double>& v) {
  if (v.empty()) return 0.0;
  double sum = 0.0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double GetSD(const std::vector<double>& v) {
  if (v.empty()) return 0.0;
  const double mean = GetMean(v);
  double ss = 0.0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / static_cast<double>(v.size()));
}

int GetRange(std::vector<double> values, double& min, double& max) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  min = values.front();
  max = values.back();
  return 0;
}

std::map<double, double> GetIstogram(const std::vector<double>& v) {
  std::map<double, double> shares;
  const double step = v.empty() ? 0.0 : 100.0 / static_cast<double>(v.size());
  for (double x : v) shares[x] += step;
  return shares;
}
