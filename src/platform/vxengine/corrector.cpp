#include "platform/vxengine/corrector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vx {

namespace detail {

bool SolveWalk(const ConfusionMatrix& cm, int undoRow, bool equiprobable, bool undoCancelsPrevious,
               WalkCosts& out) {
  const EasyMat<int>& m = cm.GetMatrix();
  std::vector<double> weights(m.size(), 1.0);
  if (!equiprobable)
    for (std::size_t r = 0; r < m.size(); ++r) {
      weights[r] = 0.0;
      for (int v : m[r]) weights[r] += v;
    }
  return SolveWalk(cm, undoRow, weights, undoCancelsPrevious, out);
}

bool PrepareWalk(const ConfusionMatrix& cm, int undoRow, bool undoCancelsPrevious, WalkTerms& out) {
  const EasyMat<int>& m = cm.GetMatrix();
  const int n = static_cast<int>(m.size());
  if (n == 0 || undoRow >= n) return false;
  std::vector<double> rowSum(n, 0.0);
  for (int r = 0; r < n; ++r) {
    if (static_cast<int>(m[r].size()) != n + 1) return false;
    for (int v : m[r]) {
      if (v < 0) return false;
      rowSum[r] += v;
    }
  }
  auto p = [&](int r, int k) { return rowSum[r] > 0 ? m[r][k] / rowSum[r] : 0.0; };
  out.undo = 0.0;
  if (undoRow >= 0) {
    // A wrong output while selecting undo costs an undo for it and the undo again.
    const double denom = 2.0 * p(undoRow, undoRow) + p(undoRow, n) - 1.0;
    if (!(denom > 0.0)) return false;
    out.undo = 1.0 / denom;
  }
  // E_s = a_s + b_s E for the ordinary rows.
  out.a.assign(n, 0.0);
  out.b.assign(n, 0.0);
  out.rows.assign(n, WalkTerms::Skip);
  for (int s = 0; s < n; ++s) {
    if (s == undoRow || rowSum[s] <= 0.0) continue;
    const double pss = p(s, s);
    const double q = undoRow >= 0 ? p(s, undoRow) : 0.0;
    const double w = std::max(1.0 - pss - p(s, n) - q, 0.0);
    if (!(pss > 0.0) || (undoRow < 0 && w > 1e-15)) {
      out.rows[s] = WalkTerms::Endless;
      continue;
    }
    out.rows[s] = WalkTerms::Usable;
    out.a[s] = (1.0 + w * out.undo) / pss;
    out.b[s] = undoCancelsPrevious ? q / pss : 0.0;
  }
  return true;
}

double MeanWalkCost(const WalkTerms& terms, const double* weights, std::size_t n) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (n != terms.rows.size()) return nan;
  double weight = 0.0, am = 0.0, bm = 0.0;
  for (std::size_t s = 0; s < n; ++s) {
    if (terms.rows[s] == WalkTerms::Skip) continue;
    const double pi = std::isfinite(weights[s]) && weights[s] > 0.0 ? weights[s] : 0.0;
    if (pi == 0.0) continue;
    if (terms.rows[s] == WalkTerms::Endless) return nan;
    am += pi * terms.a[s];
    bm += pi * terms.b[s];
    weight += pi;
  }
  if (weight <= 0.0) return nan;
  am /= weight;
  bm /= weight;
  if (!(bm < 1.0)) return nan;
  return am / (1.0 - bm);
}

bool SolveWalk(const ConfusionMatrix& cm, int undoRow, const std::vector<double>& weights,
               bool undoCancelsPrevious, WalkCosts& out) {
  WalkTerms terms;
  if (static_cast<int>(weights.size()) != cm.GetRowCount() ||
      !PrepareWalk(cm, undoRow, undoCancelsPrevious, terms))
    return false;
  const double mean = MeanWalkCost(terms, weights.data(), weights.size());
  if (std::isnan(mean)) return false;
  out.undo = terms.undo;
  out.mean = mean;
  out.rows.assign(weights.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t s = 0; s < weights.size(); ++s)
    if (static_cast<int>(s) == undoRow)
      out.rows[s] = terms.undo;
    else if (terms.rows[s] == WalkTerms::Usable)
      out.rows[s] = terms.a[s] + terms.b[s] * mean;
  return true;
}

}  // namespace detail

ErrorCorrector::~ErrorCorrector() = default;

EasyMat<double> ErrorCorrector::Overtime(const ConfusionMatrix& cm, int undoRow, Part part) const {
  const int n = cm.GetRowCount();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EasyMat<double> o(n, n + 1, nan);
  detail::WalkCosts costs;
  if (!detail::SolveWalk(cm, undoRow, false, UndoCancelsPrevious(), costs)) return o;
  const EasyMat<double> p = cm.GetPerfMat();
  for (int r = 0; r < n; ++r) {
    const double er = costs.rows[r];
    for (int c = 0; c <= n; ++c) {
      const double prc = p[r][c];
      const bool abstention = c == n, correct = c == r;
      const bool unwantedUndo = !correct && c == undoRow;
      const bool wrong = !correct && !abstention && !unwantedUndo;
      const double sel = prc;
      const double resel = correct ? 0.0 : prc * er;
      const double undo = wrong ? prc * costs.undo : 0.0;
      const double prev = unwantedUndo && UndoCancelsPrevious() ? prc * costs.mean : 0.0;
      double v = 0.0;
      switch (part) {
        case Part::Sel:
          v = sel;
          break;
        case Part::ReSel:
          v = resel;
          break;
        case Part::Undo:
          v = undo;
          break;
        case Part::PrevSel:
          v = prev;
          break;
        case Part::All:
          v = sel + resel + undo + prev;
          break;
      }
      o[r][c] = std::isnan(er) ? nan : v;
    }
  }
  return o;
}

EasyMat<double> ErrorCorrector::GetEOM(const ConfusionMatrix& cm, int undoRow) const {
  return Overtime(cm, undoRow, Part::All);
}
EasyMat<double> ErrorCorrector::GetEOMSel(const ConfusionMatrix& cm, int undoRow) const {
  return Overtime(cm, undoRow, Part::Sel);
}
EasyMat<double> ErrorCorrector::GetEOMReSel(const ConfusionMatrix& cm, int undoRow) const {
  return Overtime(cm, undoRow, Part::ReSel);
}
EasyMat<double> ErrorCorrector::GetEOMPrevSel(const ConfusionMatrix& cm, int undoRow) const {
  return Overtime(cm, undoRow, Part::PrevSel);
}
EasyMat<double> ErrorCorrector::GetEOMUndo(const ConfusionMatrix& cm, int undoRow) const {
  return Overtime(cm, undoRow, Part::Undo);
}

std::vector<double> ErrorCorrector::GetSuperTaxVector(const ConfusionMatrix& cm, int undoRow) const {
  detail::WalkCosts costs;
  if (!detail::SolveWalk(cm, undoRow, false, UndoCancelsPrevious(), costs))
    return std::vector<double>(cm.GetRowCount(), std::numeric_limits<double>::quiet_NaN());
  return costs.rows;
}

StandardCorrector::StandardCorrector() = default;
StandardCorrector::~StandardCorrector() = default;
bool StandardCorrector::UndoCancelsPrevious() const { return true; }

SmartCorrector::SmartCorrector() = default;
SmartCorrector::~SmartCorrector() = default;
bool SmartCorrector::UndoCancelsPrevious() const { return false; }

}  // namespace Vx
