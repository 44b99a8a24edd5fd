#pragma once
#include <vector>

#include "classifiers/StepDiscriminant/weightedclassifier.h"

// Stepwise linear discriminant: least-squares regression of the labels (+1,
// -1) on the features, built one feature at a time by entry and removal p values.
class SWLDA : public Vx::WeightedClassifier {
 public:
  SWLDA();
  ~SWLDA() override;

  void GetShortInfo(std::ostringstream& os) const override;
  void GetTrainingInfo(std::ostringstream& os) const override;
  bool CanClassify() const override;
  bool CanEdit() const override;
  int DoEdit() override;
  int WriteClassifier(pugi::xml_node& node) override;
  int ReadClassifier(const pugi::xml_node& node) override;
  int WriteCfg(pugi::xml_node& node) override;
  int ReadCfg(const pugi::xml_node& node) override;
  // "Count", then its entries in "IN" and "Weights"; fails (untrained) when either
  // holds fewer numbers than the count or the count is negative.
  int WriteInfo(pugi::xml_node& node) override;
  int ReadInfo(const pugi::xml_node& node) override;
  // 0, -1 when stopped through the progress reporter (untrained then), or -10
  // when a step cannot be computed (too few trials, collinear selection).
  int DoTrain(NEWMAT::Matrix& X, NEWMAT::ColumnVector& y, ClassifierProgress* progress,
              std::list<std::string>& messages) override;

  // One regression over the selected features: coefficient and p value of every
  // feature (a not-selected one as if it were added). 0 or -10.
  int StepCalc(const NEWMAT::Matrix& X, const NEWMAT::ColumnVector& y, const std::vector<unsigned char>& in,
               std::vector<double>& B, std::vector<double>& P);
  // The feature to toggle next, -1 for none.
  void SelectNextStep(const std::vector<unsigned char>& in, const std::vector<double>& P, int& next) const;
  std::vector<unsigned char> GetSelection() const { return m_In; }

  int SetP(double pEnter, double pRemove);
  int SetMaxIter(int maxIter);
  double GetPEnter() const { return m_pEnter; }
  double GetPRemove() const { return m_pRemove; }
  int GetMaxIter() const { return m_MaxIter; }
  double GetW0() const { return m_W0; }

 private:
  double m_pEnter = 0.05;
  double m_pRemove = 0.1;
  std::vector<unsigned char> m_In;
  int m_MaxIter = 300;
  NEWMAT::Matrix m_PosRows, m_NegRows;
  NEWMAT::Matrix m_Design, m_Others;
};
