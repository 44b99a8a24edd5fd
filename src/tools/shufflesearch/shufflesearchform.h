#pragma once
// ShuffleSearch: random fixed-length codings of the loaded alphabets rated
// against one confusion matrix; the best is kept in "best_eff.tmp" and the
// efficiencies and selection costs are drawn as histograms.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "spellerkit/folderscan.h"
#include "spellerkit/searchresults.h"
#include "spellerkit/toolwidgets.h"

class QAreaSeries;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace shufflesearch {

class TOptimizerMainForm : public speller::ToolForm {
  Q_OBJECT
 public:
  // folder: the matrices and "best_eff.tmp" (the shared "Rodi" folder when empty).
  explicit TOptimizerMainForm(QWidget* parent = nullptr, std::string folder = {});
  ~TOptimizerMainForm() override;

  void FormActivate() override;
  void LoadSSA(const std::string& path);
  void LoadLSA(const std::string& path);
  void lbUndoLSAClick();
  void Button1Click();
  void UpdateButtons();
  // The search; false when it was cancelled or could not run.
  bool BitBtnOptimizeClick();
  void BitBtnResultsClick();
  // The encoder of a result row, made again from its random state.
  std::unique_ptr<Vx::TEncoder> ResultEncoder(int row) const;
  // What the search kept as best, read back from "best_eff.tmp"; null when
  // this search found no efficiency above 0.
  std::unique_ptr<Vx::TEncoder> BestEncoder() const;
  std::string BestFile() const;

  QLineEdit *ebSSA = nullptr, *ebSSASize = nullptr, *ebLSA = nullptr, *ebLSASize = nullptr;
  QPushButton *BtnLoadSSA = nullptr, *BtnLoadLSA = nullptr, *Button1 = nullptr,
              *BitBtnConfusionMatView = nullptr, *BitBtnOptimize = nullptr, *BitBtnResults = nullptr,
              *BitBtn2 = nullptr;
  QListWidget* lbUndoLSA = nullptr;
  QTreeWidget* lvConfusionMat = nullptr;
  QCheckBox *cbAllPermutations = nullptr, *CBFillResults = nullptr;
  QButtonGroup* rgErrorCorrection = nullptr;
  QSpinBox* CSEIterations = nullptr;
  // The histograms' page and the result list's page.
  QTabWidget* pcResults = nullptr;
  QTableView* lvResults = nullptr;
  speller::SearchResultsModel* m_results = nullptr;
  QAreaSeries *Series1 = nullptr, *AreaSeries1 = nullptr;
  QLineEdit *leEffMin = nullptr, *leEffMax = nullptr, *leEffMean = nullptr, *leEffMedian = nullptr,
            *leEffSD = nullptr;
  QLineEdit *leESCMin = nullptr, *leESCMax = nullptr, *leESCMean = nullptr, *leESCMedian = nullptr,
            *leESCSD = nullptr;
  QLabel* lblVersion = nullptr;

 private:
  void UpdateCorrector();
  void ShowHistogram(const std::vector<double>& values, QAreaSeries* series, QLineEdit* const edits[5],
                     const QColor& colour);
  const Vx::ConfusionMatrix* SelectedMatrix() const;

  std::string m_folder;
  std::vector<speller::Loaded<Vx::ConfusionMatrix>> m_matrices;
  Vx::VxControlInterface m_control;
  Vx::TEncoder m_encoder{"Encoder"};
  std::unique_ptr<Vx::ErrorCorrector> m_corrector;
  bool m_foundBest = false;
};

}  // namespace shufflesearch
