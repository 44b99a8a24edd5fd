/*
 * Scores feature vectors from a stored weight vector and a bias, and offers matrix helpers for
 * selecting rows by label, means, covariance and inversion. One flag decides whether the weights
 * act as a linear projection or as a centre to measure distance from; scoring and sorting both
 * read it, so their idea of the best score must stay in step. The methods here only read the
 * weights, bias and modes. Element access through newmat counts from 1.
 */
#include "classifiers/StepDiscriminant/weightedclassifier.h"

#include <cmath>
#include <sstream>

#include "platform/os/atomicfile.h"

namespace Vx {

WeightedClassifier::WeightedClassifier(const std::string& shortName, const std::string& longName)
    : ClassifierBase(shortName, longName) {}
WeightedClassifier::~WeightedClassifier() = default;

void WeightedClassifier::GetShortInfo(std::ostringstream& os) const {
  ClassifierBase::GetShortInfo(os);
  if (m_Scalar) os << "Scalar ";
}

int WeightedClassifier::SaveToFile(const char* path) {
  if (!path) return -1;
  std::ostringstream os;
  for (int i = 1; i <= m_Weights.Nrows(); ++i) os << m_Weights(i) << "\n";
  os << m_W0;
  return platform::WriteFileAtomic(path, os.str()) ? 0 : -1;
}

bool WeightedClassifier::CanClassify() const { return m_Weights.Nrows() > 0; }

void WeightedClassifier::GetTrainingInfo(std::ostringstream& os) const {
  ClassifierBase::GetTrainingInfo(os);
  static const char* const modes[] = {"Normal Mode", "SVD Mode", "Regular Inverse Mode"};
  os << "Covariance Matrix Inversion Mode: ";
  // The range check guards the index into the three mode names.
  if (m_InvMode >= 0 && m_InvMode <= 2) os << modes[m_InvMode] << "\n";
  os << "W0: " << m_W0 << "\n";
  os << "Weights:";
  for (int i = 1; i <= m_Weights.Nrows(); ++i) os << "\t   " << m_Weights(i) << "\n";
  os << "\n";
}

double WeightedClassifier::GetScore(const NEWMAT::RowVector& x) {
  // DoGetScore indexes both vectors by the weights' length without checking, so the lengths are
  // compared here first.
  if (x.Ncols() != m_Weights.Nrows()) return -1.0;
  return DoGetScore(x);
}

void WeightedClassifier::SortScoresFirstBest(ScoreList& scores) {
  // A linear score is better when larger, a distance when smaller, so the flag that picks the
  // formula in DoGetScore also picks the order.
  if (m_Scalar)
    SortScoresDescending(scores);
  else
    SortScoresAscending(scores);
}

const NEWMAT::ColumnVector& WeightedClassifier::GetWeights() const { return m_Weights; }

double WeightedClassifier::DoGetScore(const NEWMAT::RowVector& x) {
  const int n = m_Weights.Nrows();
  double s = 0.0;
  // Dot product plus bias: weights (2, -1), bias 0.5 and x (3, 4) give 6 - 4 + 0.5 = 2.5.
  if (m_Scalar) {
    for (int i = 1; i <= n; ++i) s += x(i) * m_Weights(i);
    return s + m_W0;
  }
  // Here the weights are a point and the score is the Euclidean distance to it, with the bias
  // added under the root: weights (0, 0), bias 0 and x (3, 4) give 5.
  for (int i = 1; i <= n; ++i) s += (x(i) - m_Weights(i)) * (x(i) - m_Weights(i));
  return std::sqrt(s + m_W0);
}

NEWMAT::Matrix& WeightedClassifier::ComputeInverse(const NEWMAT::Matrix& m, NEWMAT::Matrix& out) {
  if (m_InvMode == 0) {
    out = m.i();
  } else if (m_InvMode == 2) {
    // Left inverse for a matrix with more rows than columns; its columns must be linearly
    // independent, or M'M has no inverse.
    out = (m.t() * m).i() * m.t();
  } else if (m_InvMode == 1) {
    // Pseudo-inverse V D^-1 U' with the vanishing singular values left out.
    NEWMAT::DiagonalMatrix d(m.Ncols());
    NEWMAT::Matrix u(m.Nrows(), m.Ncols()), v(m.Ncols(), m.Ncols());
    d = 0.0;
    u = 0.0;
    v = 0.0;
    NEWMAT::SVD(m, d, u, v, true, true);
    // The cut-off is relative to the largest singular value: for 4 and 1e-13 it is 4e-12, so the
    // first becomes 0.25 and the second 0 instead of a huge reciprocal.
    const double tol = 1e-12 * (d.Nrows() ? d.MaximumAbsoluteValue() : 0.0);
    for (int i = 1; i <= d.Nrows(); ++i) d(i) = d(i) > tol ? 1.0 / d(i) : 0.0;
    out = v * d * u.t();
  }
  return out;
}

}  // namespace Vx

int GetMatrixByLabel(NEWMAT::Matrix& out, const NEWMAT::Matrix& X, const NEWMAT::ColumnVector& labels,
                     double value) {
  const int n = std::min(X.Nrows(), labels.Nrows());
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (labels(i) == value) ++count;
  // Counting first lets the result be sized once; no match gives a matrix of zero rows.
  if (out.Nrows() != count || out.Ncols() != X.Ncols()) out.ReSize(count, X.Ncols());
  out = 0.0;
  int r = 0;
  for (int i = 1; i <= n; ++i)
    if (labels(i) == value) {
      ++r;
      for (int j = 1; j <= X.Ncols(); ++j) out(r, j) = X(i, j);
    }
  return count;
}

int GetFeaturesMean(NEWMAT::RowVector& out, const NEWMAT::Matrix& X) {
  out.ReSize(X.Ncols());
  out = 0.0;
  for (int i = 1; i <= X.Nrows(); ++i)
    for (int j = 1; j <= X.Ncols(); ++j) out(j) += X(i, j);
  // Without rows the means stay 0 and the division by zero is avoided.
  if (X.Nrows() > 0) out /= X.Nrows();
  return X.Nrows();
}

int GetCovariance(NEWMAT::Matrix& out, const NEWMAT::Matrix& X) {
  NEWMAT::RowVector mean;
  GetFeaturesMean(mean, X);
  NEWMAT::Matrix xc = X;
  for (int i = 1; i <= xc.Nrows(); ++i) xc.Row(i) -= mean;
  out = xc.t() * xc;
  // A single row centres to zeros, so its covariance stays 0 undivided. A column holding 1 and 3
  // centres to -1 and 1, giving 2 / 1 = 2.
  if (X.Nrows() > 1) out /= (X.Nrows() - 1);
  return X.Ncols();
}

namespace {
double Variance(const NEWMAT::GeneralMatrix& v) {
  // For a row or column vector the storage size is the element count, so one loop over the raw
  // store serves both.
  const int n = v.Storage();
  if (n < 2) return -1.0;
  const NEWMAT::Real* p = v.Store();
  double mean = 0.0;
  for (int i = 0; i < n; ++i) mean += p[i];
  mean /= n;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (p[i] - mean) * (p[i] - mean);
  return s / (n - 1);
}
}  // namespace

double GetVariance(const NEWMAT::RowVector& v) { return Variance(v); }
double GetVariance(const NEWMAT::ColumnVector& v) { return Variance(v); }
