#pragma once
// PermutationSearch: the encoders of the working folder rated against one
// confusion matrix, each with its present assignment of logical symbols or
// with every following one.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/alphabet.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "spellerkit/folderscan.h"
#include "spellerkit/searchresults.h"
#include "spellerkit/toolwidgets.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace permutationsearch {

class TOptimizerMainForm : public speller::ToolForm {
  Q_OBJECT
 public:
  // folder: the encoders and matrices (the shared "Rodi" folder when empty).
  explicit TOptimizerMainForm(QWidget* parent = nullptr, std::string folder = {});
  ~TOptimizerMainForm() override;

  void FormActivate() override;
  void LoadSSA(const std::string& path);
  void UpdateButtons();
  // Rates each listed encoder that fits the matrix and the semantic alphabet.
  void Evaluate();
  // The search; false when it was cancelled.
  bool BitBtnOptimizeClick();
  void BitBtnEncodingViewClick();

  QLineEdit *ebSSA = nullptr, *ebSSASize = nullptr;
  QPushButton *BtnLoadSSA = nullptr, *BitBtnConfusionMatView = nullptr, *BitBtnEncodingView = nullptr,
              *BitBtnOptimize = nullptr, *BitBtnResults = nullptr, *BitBtn2 = nullptr;
  QTreeWidget *lvConfusionMat = nullptr, *lvEncoders = nullptr;
  QCheckBox* cbAllPermutations = nullptr;
  QButtonGroup* rgErrorCorrection = nullptr;
  QTableView* lvResults = nullptr;
  speller::SearchResultsModel* m_results = nullptr;
  QLabel* lblVersion = nullptr;

 private:
  void BindCorrectorAndMatrix();
  const Vx::ConfusionMatrix* SelectedMatrix() const;
  bool Fits(const Vx::TEncoder& e, const Vx::ConfusionMatrix* m) const;

  std::string m_folder;
  std::vector<speller::Loaded<Vx::TEncoder>> m_encoders;
  std::vector<speller::Loaded<Vx::ConfusionMatrix>> m_matrices;
  Vx::VxControlInterface m_control;
  std::unique_ptr<Vx::VxSemanticAlphabet> m_ssa;
  std::unique_ptr<Vx::ErrorCorrector> m_corrector;
};

}  // namespace permutationsearch
