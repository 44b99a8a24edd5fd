#pragma once
#include <newmat/newmatap.h>

#include "platform/vxengine/classifier.h"

namespace Vx {

// A linear classifier: weights and a bias turn a feature vector into a score.
class WeightedClassifier : public ClassifierBase {
 public:
  WeightedClassifier(const std::string& shortName, const std::string& longName);
  ~WeightedClassifier() override;

  void GetShortInfo(std::ostringstream& os) const override;
  // Writes one weight a line, then the bias on a last, unterminated line,
  // through a temporary file: 0, or -1 when the file cannot be written.
  int SaveToFile(const char* path) override;
  bool CanClassify() const override;
  void GetTrainingInfo(std::ostringstream& os) const override;
  // -1.0 when the vector's length differs from the weights'.
  double GetScore(const NEWMAT::RowVector& x) override;
  void SortScoresFirstBest(ScoreList& scores) override;

  virtual const NEWMAT::ColumnVector& GetWeights() const;
  virtual double DoGetScore(const NEWMAT::RowVector& x);
  // 0: inverse; 1: through singular values; 2: (M'M)^-1 M'. Other modes leave out.
  virtual NEWMAT::Matrix& ComputeInverse(const NEWMAT::Matrix& m, NEWMAT::Matrix& out);

 protected:
  int m_InvMode = 0;
  bool m_Scalar = true;
  NEWMAT::ColumnVector m_Weights;
  double m_W0 = 0.0;
};

}  // namespace Vx

// Rows of X whose label equals value, into out; returns their count.
int GetMatrixByLabel(NEWMAT::Matrix& out, const NEWMAT::Matrix& X, const NEWMAT::ColumnVector& labels,
                     double value);
// Column means of X; returns X's row count.
int GetFeaturesMean(NEWMAT::RowVector& out, const NEWMAT::Matrix& X);
// Covariance of X's columns (denominator n - 1); returns the column count.
int GetCovariance(NEWMAT::Matrix& out, const NEWMAT::Matrix& X);
// Sample variance; -1.0 for fewer than two elements.
double GetVariance(const NEWMAT::RowVector& v);
double GetVariance(const NEWMAT::ColumnVector& v);
