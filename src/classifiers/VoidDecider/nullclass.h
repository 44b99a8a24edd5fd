#pragma once
#include "platform/vxengine/classifier.h"

// The null classifier: every class scores 0, so its decisions show what chance
// alone gives.
class NULLClass : public Vx::ClassifierBase {
 public:
  NULLClass();
  ~NULLClass() override;
  void GetShortInfo(std::ostringstream& os) const override;
  bool CanClassify() const override;
  double GetScore(const NEWMAT::RowVector& features) override;
  void SortScoresFirstBest(Vx::ScoreList& scores) override;
  int DoTrain(NEWMAT::Matrix& data, NEWMAT::ColumnVector& labels, ClassifierProgress* progress,
              std::list<std::string>& messages) override;
};
