/*
 * Gives the same answer whatever the input: a constant score, and training that returns 0 at once
 * without touching data, labels or messages.
 */
#include "classifiers/VoidDecider/nullclass.h"

#include "platform/vxengine/plugin.h"

NULLClass::NULLClass() : ClassifierBase("Null", "Null Classifier") {
  SetCredits("Null classifier: scores every class 0, a baseline for chance.");
}

NULLClass::~NULLClass() = default;

void NULLClass::GetShortInfo(std::ostringstream& os) const {
  ClassifierBase::GetShortInfo(os);
  os << "Null";
}

// True even before training, since scoring uses no learned state.
bool NULLClass::CanClassify() const { return true; }
double NULLClass::GetScore(const NEWMAT::RowVector&) { return 0.0; }
void NULLClass::SortScoresFirstBest(Vx::ScoreList& scores) { SortScoresDescending(scores); }

int NULLClass::DoTrain(NEWMAT::Matrix&, NEWMAT::ColumnVector&, ClassifierProgress*, std::list<std::string>&) {
  return 0;
}

VX_CLASSIFIER_PLUGIN(NULLClass)
