#include "platform/vxengine/metrics.h"

#include <cmath>
#include <limits>

#include "platform/vxengine/corrector.h"
#include "platform/specfun/specfun.h"

namespace Vx {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The counts as doubles when the matrix has a usable shape (N >= 1, N + 1
// columns, trials), else empty.
EasyMat<double> Counts(const ConfusionMatrix& cm, double& total) {
  const EasyMat<int>& m = cm.GetMatrix();
  total = 0.0;
  EasyMat<double> d(m.size(), m.size() + 1, 0.0);
  if (m.empty()) return {};
  for (std::size_t r = 0; r < m.size(); ++r) {
    if (m[r].size() != m.size() + 1) return {};
    for (std::size_t c = 0; c < m[r].size(); ++c) {
      if (m[r][c] < 0) return {};
      d[r][c] = m[r][c];
      total += m[r][c];
    }
  }
  if (total <= 0.0) return {};
  return d;
}

double Entropy(const std::vector<double>& counts, double total, double base) {
  double h = 0.0;
  for (double c : counts)
    if (c > 0) h -= c / total * std::log(c / total);
  return h / std::log(base);
}

bool BadBase(double base) { return !(base > 0.0) || base == 1.0 || !std::isfinite(base); }
}  // namespace

double GetHMax(const ConfusionMatrix& cm, double base) {
  const std::size_t n = cm.GetMatrix().size();
  if (n == 0 || BadBase(base)) return kNaN;
  return std::log(static_cast<double>(n)) / std::log(base);
}

double GetAskedH(const ConfusionMatrix& cm, double base) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty() || BadBase(base)) return kNaN;
  std::vector<double> rows;
  for (const auto& r : c) {
    double s = 0;
    for (double v : r) s += v;
    rows.push_back(s);
  }
  return Entropy(rows, t, base);
}

double GetMutualInformation(const ConfusionMatrix& cm, double base) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty() || BadBase(base)) return kNaN;
  std::vector<double> rows(c.size(), 0.0), cols(c.GetColCount(), 0.0);
  for (std::size_t r = 0; r < c.size(); ++r)
    for (std::size_t k = 0; k < c[r].size(); ++k) {
      rows[r] += c[r][k];
      cols[k] += c[r][k];
    }
  double mi = 0.0;
  for (std::size_t r = 0; r < c.size(); ++r)
    for (std::size_t k = 0; k < c[r].size(); ++k)
      if (c[r][k] > 0) mi += c[r][k] / t * std::log(c[r][k] * t / (rows[r] * cols[k]));
  mi /= std::log(base);
  return mi < 0.0 ? 0.0 : mi;
}

double GetE(const ConfusionMatrix& cm, double base) {
  return GetAskedH(cm, base) - GetMutualInformation(cm, base);
}

double GetITR_Wolpaw(const ConfusionMatrix& cm) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  const double n = static_cast<double>(c.size());
  if (c.empty() || n < 2) return kNaN;
  double diag = 0;
  for (std::size_t r = 0; r < c.size(); ++r) diag += c[r][r];
  const double p = diag / t;
  double b = std::log2(n);
  if (p > 0) b += p * std::log2(p);
  if (p < 1) b += (1 - p) * std::log2((1 - p) / (n - 1));
  return b;
}

double GetITR_Nykopp(const ConfusionMatrix& cm) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty()) return kNaN;
  // Transition rows of the symbols that were asked.
  std::vector<std::vector<double>> w;
  for (const auto& row : c) {
    double s = 0;
    for (double v : row) s += v;
    if (s <= 0) continue;
    std::vector<double> p(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) p[k] = row[k] / s;
    w.push_back(std::move(p));
  }
  const std::size_t m = w.size(), k = w[0].size();
  if (m < 2) return 0.0;
  std::vector<double> px(m, 1.0 / m), q(k), d(m);
  double lower = 0.0;
  for (int it = 0; it < 100000; ++it) {
    std::fill(q.begin(), q.end(), 0.0);
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < k; ++j) q[j] += px[i] * w[i][j];
    double mean = 0.0, dmax = -1.0;
    for (std::size_t i = 0; i < m; ++i) {
      d[i] = 0.0;
      for (std::size_t j = 0; j < k; ++j)
        if (w[i][j] > 0) d[i] += w[i][j] * std::log2(w[i][j] / q[j]);
      mean += px[i] * d[i];
      dmax = std::max(dmax, d[i]);
    }
    lower = mean;
    // The capacity lies between the mean and the largest divergence.
    if (dmax - mean < 1e-12) break;
    double z = 0.0;
    for (std::size_t i = 0; i < m; ++i) z += px[i] *= std::exp2(d[i]);
    for (double& p : px) p /= z;
  }
  return lower < 0.0 ? 0.0 : lower;
}

double GetKappa(const ConfusionMatrix& cm) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty()) return kNaN;
  const std::size_t n = c.size();
  std::vector<double> rows(n, 0.0), cols(n, 0.0);
  double tot = 0.0, diag = 0.0;
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < n; ++k) {
      rows[r] += c[r][k];
      cols[k] += c[r][k];
      tot += c[r][k];
      if (r == k) diag += c[r][k];
    }
  if (tot <= 0) return kNaN;
  double pe = 0.0;
  for (std::size_t i = 0; i < n; ++i) pe += rows[i] * cols[i];
  pe /= tot * tot;
  if (pe >= 1.0) return kNaN;
  return (diag / tot - pe) / (1.0 - pe);
}

double GetAccuracy(const ConfusionMatrix& cm) {
  const long long asked = cm.GetAskedCount();
  if (!cm.IsValid() || asked <= 0) return kNaN;
  return static_cast<double>(cm.GetCorrectCount()) / static_cast<double>(asked);
}

double GetTPR(const ConfusionMatrix& cm) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty()) return kNaN;
  double sum = 0.0;
  int rows = 0;
  for (std::size_t r = 0; r < c.size(); ++r) {
    double s = 0;
    for (double v : c[r]) s += v;
    if (s <= 0) continue;
    sum += c[r][r] / s;
    ++rows;
  }
  return rows ? sum / rows : kNaN;
}

double GetTNR(const ConfusionMatrix& cm) {
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty() || c.size() < 2) return kNaN;
  const std::size_t n = c.size();
  double tot = 0.0;
  std::vector<double> rows(n, 0.0), cols(n, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < n; ++k) {
      rows[r] += c[r][k];
      cols[k] += c[r][k];
      tot += c[r][k];
    }
  double sum = 0.0;
  int used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double negatives = tot - rows[i];
    if (negatives <= 0) continue;
    const double tn = tot - rows[i] - cols[i] + c[i][i];
    sum += tn / negatives;
    ++used;
  }
  return used ? sum / used : kNaN;
}

namespace {
double Chi2CorrectVsChance(double correct, double trials, double n) {
  if (trials <= 0 || n < 2) return kNaN;
  const double e1 = trials / n, e0 = trials - e1;
  const double o0 = trials - correct;
  return (correct - e1) * (correct - e1) / e1 + (o0 - e0) * (o0 - e0) / e0;
}
}  // namespace

double GetChi2Vector(const ConfusionMatrix& cm, std::vector<double>& perRow) {
  const EasyMat<int>& m = cm.GetMatrix();
  perRow.assign(m.size(), kNaN);
  double t;
  EasyMat<double> c = Counts(cm, t);
  if (c.empty()) return kNaN;
  const double n = static_cast<double>(c.size());
  double correct = 0.0;
  for (std::size_t r = 0; r < c.size(); ++r) {
    double s = 0;
    for (double v : c[r]) s += v;
    perRow[r] = Chi2CorrectVsChance(c[r][r], s, n);
    correct += c[r][r];
  }
  return Chi2CorrectVsChance(correct, t, n);
}

double GetESC(const ConfusionMatrix& cm, int undoRow, bool equiprobable) {
  return GetESC(cm, StandardCorrector(), undoRow, equiprobable);
}

double GetESC(const ConfusionMatrix& cm, const ErrorCorrector& corrector, int undoRow, bool equiprobable) {
  detail::WalkCosts costs;
  if (!detail::SolveWalk(cm, undoRow, equiprobable, corrector.UndoCancelsPrevious(), costs)) return kNaN;
  return costs.mean;
}

double GetESC(const ConfusionMatrix& cm, const ErrorCorrector& corrector, int undoRow,
              const std::vector<double>& weights) {
  detail::WalkCosts costs;
  if (!detail::SolveWalk(cm, undoRow, weights, corrector.UndoCancelsPrevious(), costs)) return kNaN;
  return costs.mean;
}

double GetChi2P(double chi2) {
  if (!std::isfinite(chi2) || chi2 < 0) return kNaN;
  return gammq(0.5, chi2 / 2.0);
}

}  // namespace Vx
