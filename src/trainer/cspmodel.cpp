/*
 * Learns spatial filters that separate two classes of trials and turns filtered trials into
 * log-variance features. ComputeScalingRange must run before ScaleData, which normalises trials
 * with the range kept in the model. ComputeCSPFilters builds a scatter matrix for each class,
 * whitens their sum and takes the eigenvectors of the whitened class 1 matrix as filters.
 * ApplyCSPFilters then writes the filtered trials into the data set, and ComputeFeatures reads
 * them from there, so that order matters too. The inner loops work on the row-major storage of the
 * matrices directly.
 */
#include "trainer/cspmodel.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/os/random.h"
#include "platform/vxengine/classifier.h"
#include "tracecore/statistics/meanvar.h"
#include "trainer/cspdataset.h"

namespace trainer {

namespace {

// out (r x r) += d d', d of r contiguous rows of n values. Tiles of 2 x 4
// rows keep eight sums in registers and read each row once a tile; only the
// tiles on and below the diagonal are formed, the rest is mirrored.
void AddGram(const double* d, int r, int n, double* out) {
  // The tiles are summed here and not in out, because some reach above the diagonal and those
  // extra sums must not be added.
  std::vector<double> g(static_cast<size_t>(r) * r, 0.0);
  for (int i = 0; i < r; i += 2) {
    const int pi = std::min(2, r - i);
    // The bound i + 1 covers the diagonal element of the tile's second row. With r = 6 and i = 4,
    // j takes 0 and 4, and the tile at 4 is only two columns wide.
    for (int j = 0; j <= i + 1 && j < r; j += 4) {
      const int pj = std::min(4, r - j);
      if (pi == 2 && pj == 4) {
        const double* a0 = d + static_cast<size_t>(i) * n;
        const double* a1 = a0 + n;
        const double* b0 = d + static_cast<size_t>(j) * n;
        const double* b1 = b0 + n;
        const double* b2 = b1 + n;
        const double* b3 = b2 + n;
        double s00 = 0, s01 = 0, s02 = 0, s03 = 0, s10 = 0, s11 = 0, s12 = 0, s13 = 0;
        for (int t = 0; t < n; ++t) {
          const double x0 = a0[t], x1 = a1[t];
          s00 += x0 * b0[t];
          s01 += x0 * b1[t];
          s02 += x0 * b2[t];
          s03 += x0 * b3[t];
          s10 += x1 * b0[t];
          s11 += x1 * b1[t];
          s12 += x1 * b2[t];
          s13 += x1 * b3[t];
        }
        double* g0 = &g[static_cast<size_t>(i) * r + j];
        double* g1 = g0 + r;
        g0[0] += s00, g0[1] += s01, g0[2] += s02, g0[3] += s03;
        g1[0] += s10, g1[1] += s11, g1[2] += s12, g1[3] += s13;
      } else {
        // Tiles cut off by the edge of the matrix take the plain loop, with the same sums.
        for (int p = 0; p < pi; ++p)
          for (int q = 0; q < pj; ++q) {
            const double* a = d + static_cast<size_t>(i + p) * n;
            const double* b = d + static_cast<size_t>(j + q) * n;
            double s = 0;
            for (int t = 0; t < n; ++t) s += a[t] * b[t];
            g[static_cast<size_t>(i + p) * r + j + q] += s;
          }
      }
    }
  }
  for (int i = 0; i < r; ++i)
    for (int j = 0; j <= i; ++j) {
      out[static_cast<size_t>(i) * r + j] += g[static_cast<size_t>(i) * r + j];
      // The diagonal is skipped here, or it would be added twice.
      if (j != i) out[static_cast<size_t>(j) * r + i] += g[static_cast<size_t>(i) * r + j];
    }
}

// The scatter matrix of one class: the trials with the class's row means
// removed, each zero-padded to t columns (a padding column contributes the
// mean alone), summed over the trials without any division.
NEWMAT::Matrix ClassScatter(const std::vector<const NEWMAT::Matrix*>& trials, int c, int t) {
  std::vector<double> mean(c, 0.0);
  for (const NEWMAT::Matrix* x : trials) {
    const double* p = x->Store();
    for (int i = 0; i < c; ++i)
      for (int k = 0; k < x->Ncols(); ++k) mean[i] += *p++;
  }
  // Padding columns count in the mean: two trials of 3 and 5 columns with t = 5 divide by 10, not
  // by 8. The caller ensures that t and the number of trials are above zero.
  const double columns = static_cast<double>(t) * static_cast<double>(trials.size());
  for (double& m : mean) m /= columns;
  NEWMAT::Matrix s(c, c);
  s = 0.0;
  double* out = s.Store();
  std::vector<double> centred;
  long long padding = 0;
  for (const NEWMAT::Matrix* x : trials) {
    const int n = x->Ncols();
    padding += t - n;
    centred.resize(static_cast<size_t>(c) * n);
    const double* p = x->Store();
    for (int i = 0; i < c; ++i)
      for (int k = 0; k < n; ++k) centred[static_cast<size_t>(i) * n + k] = *p++ - mean[i];
    if (n > 0) AddGram(centred.data(), c, n, out);
  }
  // A zero column minus the mean is -mean, and its product with itself is mean times mean'. The
  // padding columns are therefore added in one step, without storing them; for lengths 3 and 5
  // with t = 5 there are 2.
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < c; ++j) out[static_cast<size_t>(i) * c + j] += padding * mean[i] * mean[j];
  return s;
}

NEWMAT::SymmetricMatrix Symmetric(const NEWMAT::Matrix& m) {
  NEWMAT::SymmetricMatrix s(m.Nrows());
  for (int i = 1; i <= m.Nrows(); ++i)
    for (int j = 1; j <= i; ++j) s(i, j) = 0.5 * (m(i, j) + m(j, i));
  return s;
}

// Sum of squares of each row of w times x (w of c columns, x of c rows).
void FilteredPowers(const NEWMAT::Matrix& w, const NEWMAT::Matrix& x, std::vector<double>& scratch,
                    std::vector<double>& powers) {
  const int r = w.Nrows(), n = x.Ncols();
  scratch.resize(static_cast<size_t>(r) * n);
  MultiplyRows(w.Store(), r, x.Store(), w.Ncols(), n, scratch.data());
  powers.assign(r, 0.0);
  for (int i = 0; i < r; ++i) {
    const double* f = &scratch[static_cast<size_t>(i) * n];
    double s = 0;
    for (int k = 0; k < n; ++k) s += f[k] * f[k];
    // A sum and not a mean, so a longer trial counts with more power.
    powers[i] = s;
  }
}

// Element floor(count / 2) of the ascending values: the upper middle one.
std::vector<double> MedianPowers(const NEWMAT::Matrix& w, const std::vector<const NEWMAT::Matrix*>& trials) {
  const int r = w.Nrows();
  std::vector<std::vector<double>> byRow(r);
  std::vector<double> scratch, powers;
  for (const NEWMAT::Matrix* x : trials) {
    FilteredPowers(w, *x, scratch, powers);
    for (int i = 0; i < r; ++i) byRow[i].push_back(powers[i]);
  }
  std::vector<double> med(r, 0.0);
  for (int i = 0; i < r; ++i) {
    std::vector<double>& v = byRow[i];
    if (v.empty()) continue;
    // A full sort is not needed to place one element. For powers 1, 2, 3 and 9 the index is 2 and
    // the median is 3.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    med[i] = v[v.size() / 2];
  }
  return med;
}

}  // namespace

void MultiplyRows(const double* w, int rw, const double* x, int c, int n, double* out) {
  // The rows are accumulated from zero, so out must not overlap w or x.
  std::fill(out, out + static_cast<size_t>(rw) * n, 0.0);
  // Four output rows at a time: each input row is read once for four filters.
  int r = 0;
  for (; r + 4 <= rw; r += 4) {
    double* o0 = out + static_cast<size_t>(r) * n;
    double* o1 = o0 + n;
    double* o2 = o1 + n;
    double* o3 = o2 + n;
    for (int k = 0; k < c; ++k) {
      const double w0 = w[static_cast<size_t>(r) * c + k], w1 = w[static_cast<size_t>(r + 1) * c + k],
                   w2 = w[static_cast<size_t>(r + 2) * c + k], w3 = w[static_cast<size_t>(r + 3) * c + k];
      const double* xk = x + static_cast<size_t>(k) * n;
      for (int j = 0; j < n; ++j) {
        const double v = xk[j];
        o0[j] += w0 * v;
        o1[j] += w1 * v;
        o2[j] += w2 * v;
        o3[j] += w3 * v;
      }
    }
  }
  // Takes the rows left over from the blocks of four: with rw = 6, rows 4 and 5.
  for (; r < rw; ++r) {
    double* o = out + static_cast<size_t>(r) * n;
    for (int k = 0; k < c; ++k) {
      const double wk = w[static_cast<size_t>(r) * c + k];
      const double* xk = x + static_cast<size_t>(k) * n;
      for (int j = 0; j < n; ++j) o[j] += wk * xk[j];
    }
  }
}

int ComputeCSPFilters(CspModel& model, const std::vector<NEWMAT::Matrix>& trials,
                      const NEWMAT::ColumnVector& labels, bool optimize) {
  const int n = static_cast<int>(trials.size());
  if (n != labels.Nrows()) return -1000;
  if (n == 0) return -50;
  const int c = trials.front().Nrows();
  if (c < 1) return -10;
  int t = 0;
  std::vector<const NEWMAT::Matrix*> class1, class2;
  for (int k = 0; k < n; ++k) {
    if (trials[k].Nrows() != c) return -10;
    t = std::max(t, trials[k].Ncols());
    (labels.element(k) > 0 ? class1 : class2).push_back(&trials[k]);
  }
  // Both classes need a trial, and t == 0 means that no trial has a sample.
  if (class1.empty() || class2.empty() || t == 0) return -50;

  try {
    const NEWMAT::Matrix c1 = ClassScatter(class1, c, t);
    const NEWMAT::Matrix c2 = ClassScatter(class2, c, t);
    NEWMAT::DiagonalMatrix lambda;
    NEWMAT::Matrix v;
    NEWMAT::EigenValues(Symmetric(c1 + c2), lambda, v);
    // Dependent channels leave an eigenvalue at rounding level: no whitening.
    const double largest = lambda.element(c - 1);
    // Written as negated comparisons so that NaN fails as well. With a largest value of 4, the
    // smallest must exceed 4e-12, or the reciprocal roots below would blow up rounding noise.
    if (!(largest > 0) || !(lambda.element(0) > largest * 1e-12)) return -51;
    NEWMAT::DiagonalMatrix root(c);
    for (int i = 0; i < c; ++i) root.element(i) = 1.0 / std::sqrt(lambda.element(i));
    // p whitens the composite: p (c1 + c2) p' is the identity.
    const NEWMAT::Matrix p = root * v.t();
    NEWMAT::DiagonalMatrix lambda1;
    NEWMAT::Matrix b;
    // After whitening the two class matrices add up to the identity, so a direction holding 0.9 of
    // class 1 holds 0.1 of class 2. With ascending eigenvalues the first filters favour class 2
    // and the last class 1, which is why ComputeFeatures takes rows from both ends.
    NEWMAT::EigenValues(Symmetric(p * c1 * p.t()), lambda1, b);
    NEWMAT::Matrix w = b.t() * p;
    for (int r = 0; r < c; ++r) {
      double s = 0;
      for (int k = 0; k < c; ++k) s += w.element(r, k) * w.element(r, k);
      // Unit length makes the rows comparable. The scores below are unaffected, since both medians
      // of a row scale by the same factor.
      const double norm = std::sqrt(s);
      for (int k = 0; k < c; ++k) w.element(r, k) /= norm;
    }

    // Every filter gets its score, the share of class 1 in its median powers,
    // so that the maps can show it; "Optimize" only sorts the filters by it.
    std::vector<FilterScore> scores(c);
    const std::vector<double> med1 = MedianPowers(w, class1), med2 = MedianPowers(w, class2);
    for (int r = 0; r < c; ++r) {
      const double sum = med2[r] + med1[r];
      // Medians of 3 for class 1 and 1 for class 2 give 0.75; a filter without power in either
      // class gets 0.
      scores[r] = {r, sum > 0 ? med1[r] / sum : 0.0};
    }
    if (optimize) {
      // Ascending like the eigenvalues, so class 2 filters stay at the top; the stable sort keeps
      // equal scores in their former order.
      std::stable_sort(scores.begin(), scores.end(),
                       [](const FilterScore& x, const FilterScore& y) { return x.score < y.score; });
      NEWMAT::Matrix sorted(c, c);
      for (int r = 0; r < c; ++r)
        for (int k = 0; k < c; ++k) sorted.element(r, k) = w.element(scores[r].row, k);
      w = sorted;
    }
    // Inverted after the sorting, so that column i of A belongs to row i of W.
    NEWMAT::Matrix a = w.i();
    for (int i = 0; i < c * c; ++i)
      if (!std::isfinite(a.Store()[i]) || !std::isfinite(w.Store()[i])) return -51;
    // The model is first touched here, after the checks, so an earlier failure leaves the previous
    // training in place.
    model.W = w;
    model.A = a;
    model.FilterScores = std::move(scores);
  } catch (...) {
    // newmat reports a singular matrix (or a failed decomposition) by an exception.
    return -51;
  }
  return 0;
}

int ApplyCSPFilters(const NEWMAT::Matrix& W, CSPDataSetInfo& set) {
  if (set.m_Trials.empty()) return -10;
  set.m_FilteredTrials.assign(set.m_Trials.size(), NEWMAT::Matrix());
  int result = 0;
  for (size_t i = 0; i < set.m_Trials.size(); ++i) {
    const NEWMAT::Matrix& x = set.m_Trials[i];
    NEWMAT::Matrix& f = set.m_FilteredTrials[i];
    f.ReSize(x.Nrows(), x.Ncols());
    f = 0.0;
    // As many filters are applied as the trial has rows, so W may have more rows than that but not
    // fewer. A trial that does not fit stays zero in its own shape, and the others are still
    // filtered.
    if (x.Nrows() != W.Ncols() || x.Nrows() > W.Nrows()) {
      result = -10;
      continue;
    }
    if (x.Ncols() > 0) MultiplyRows(W.Store(), x.Nrows(), x.Store(), W.Ncols(), x.Ncols(), f.Store());
  }
  return result;
}

int ComputeFeatures(CSPDataSetInfo& set, int m) {
  const int trials = static_cast<int>(set.m_FilteredTrials.size());
  set.m_Features.ReSize(trials, std::max(0, 2 * m));
  set.m_Features = 0.0;
  int result = 0;
  for (int t = 0; t < trials; ++t) {
    const NEWMAT::Matrix& f = set.m_FilteredTrials[t];
    const int r = f.Nrows(), n = f.Ncols();
    // Checked for each trial because row counts may differ; rows from this trial on stay zero.
    if (m < 1 || 2 * m > r) return -10;
    auto variance = [&](int row) {
      MeanAndVar mv;
      const double* x = f.Store() + static_cast<size_t>(row) * n;
      for (int k = 0; k < n; ++k) mv.Add(x[k]);
      return mv.GetVar();
    };
    double sum = 0;
    for (int j = 0; j < m; ++j) {
      set.m_Features.element(t, j) = variance(j);
      // Filling the upper half from the right keeps the filter order. With m = 2 and r = 6,
      // columns 0 to 3 hold the variances of rows 0, 1, 4 and 5.
      set.m_Features.element(t, 2 * m - 1 - j) = variance(r - 1 - j);
    }
    for (int j = 0; j < 2 * m; ++j) sum += set.m_Features.element(t, j);
    if (!(sum > 0)) {
      for (int j = 0; j < 2 * m; ++j) set.m_Features.element(t, j) = 0.0;
      result = -11;
      continue;
    }
    for (int j = 0; j < 2 * m; ++j) {
      // Dividing by the sum removes the trial's overall amplitude: variances 1 and 3 become ln
      // 0.25 = -1.386 and ln 0.75 = -0.288. The sum is complete before this loop overwrites the
      // variances.
      const double v = set.m_Features.element(t, j);
      // A filter that passes nothing would give ln 0: keep the row finite.
      set.m_Features.element(t, j) = v > 0 ? std::log(v / sum) : std::log(std::numeric_limits<double>::min());
    }
  }
  return result;
}

int ComputeScalingRange(CspModel& model, const std::vector<NEWMAT::Matrix>& trials,
                        ClassifierProgress& progress) {
  if (trials.empty()) return -10;
  progress.Report("Computing Scaling factors...");
  const int c = trials.front().Nrows();
  model.ScaleMax.ReSize(c);
  model.ScaleMin.ReSize(c);
  // Starting from the opposite extremes lets the first sample replace both. A channel without
  // samples keeps its minimum above its maximum, and ScaleData then sets it to 0.
  model.ScaleMax = -std::numeric_limits<double>::max();
  model.ScaleMin = std::numeric_limits<double>::max();
  for (const NEWMAT::Matrix& x : trials) {
    const int n = x.Ncols();
    for (int i = 0; i < std::min(c, x.Nrows()); ++i) {
      const double* p = x.Store() + static_cast<size_t>(i) * n;
      for (int k = 0; k < n; ++k) {
        model.ScaleMin.element(i) = std::min(model.ScaleMin.element(i), p[k]);
        model.ScaleMax.element(i) = std::max(model.ScaleMax.element(i), p[k]);
      }
    }
  }
  progress.Report("...DONE!");
  return 0;
}

int ScaleData(const CspModel& model, NEWMAT::Matrix& trial, ClassifierProgress& progress) {
  if (trial.Nrows() != model.ScaleMin.Nrows() || trial.Nrows() != model.ScaleMax.Nrows()) return -10;
  progress.Report("Scaling data...");
  const int n = trial.Ncols();
  for (int i = 0; i < trial.Nrows(); ++i) {
    const double lo = model.ScaleMin.element(i), range = model.ScaleMax.element(i) - lo;
    double* p = trial.Store() + static_cast<size_t>(i) * n;
    // A flat channel carries nothing to tell the classes apart.
    if (!(range > 0) || !std::isfinite(range)) {
      std::fill(p, p + n, 0.0);
      continue;
    }
    // With a range from 2 to 6, the value 3 becomes -0.5. Values outside the training range are
    // not clamped: 8 becomes 2.
    for (int k = 0; k < n; ++k) p[k] = (p[k] - lo) * 2.0 / range - 1.0;
  }
  progress.Report("DONE!");
  return 0;
}

int ScaleData(const CspModel& model, std::vector<NEWMAT::Matrix>& trials, ClassifierProgress& progress) {
  progress.Report("Scaling data...");
  for (NEWMAT::Matrix& x : trials) ScaleData(model, x, progress);
  progress.Report("DONE!");
  return 0;
}

int UniformBelow(platform::Random& random, int n) {
  // Returns without drawing, so the generator does not advance.
  if (n <= 1) return 0;
  const std::uint64_t wanted = static_cast<std::uint64_t>(n);
  for (;;) {
    std::uint64_t value = 0, range = 1;
    // Each draw adds one base QEX_RAND_MAX + 1 digit until the range covers n.
    while (range < wanted) {
      value = value * (platform::QEX_RAND_MAX + 1ULL) + static_cast<std::uint64_t>(random.Next());
      range *= platform::QEX_RAND_MAX + 1ULL;
    }
    // Plain modulo would favour small results. With 15-bit draws and n = 10 the range is 32768, so
    // the values 32760 to 32767 are drawn again.
    if (value < range - range % wanted) return static_cast<int>(value % wanted);
  }
}

std::pair<int, int> FoldRange(int n, int v, int k) {
  if (k <= 0) return {0, 0};
  // The end of one fold uses the same formula as the start of the next, so folds neither overlap
  // nor leave gaps: n = 10 and k = 3 give 0-3, 3-6 and 6-10. The products are 64-bit so that they
  // cannot overflow.
  const long long a = static_cast<long long>(n) * v / k, b = static_cast<long long>(n) * (v + 1) / k;
  return {static_cast<int>(a), static_cast<int>(b)};
}

}  // namespace trainer
