#pragma once
// The extended confusion-matrix inspector: one matrix in five tabulated views
// (counts, probabilities, per-row performance, extended overtime matrix,
// misclassification probabilities), its information and agreement figures, a
// chi-square test per asked symbol, and the error-correction figures for a
// chosen corrector. Copies the counts as text and saves the matrix (".cm").
#include <QColor>
#include <QDialog>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QWidget;
class QButtonGroup;

class TFormConfusionMat : public QDialog {
  Q_OBJECT
 public:
  // The matrix stays the caller's and must outlive the dialog. The undo row is
  // the row of the undo symbol, or -1 when there is none.
  TFormConfusionMat(QWidget* owner, const Vx::ConfusionMatrix* matrix, int undoRow);
  ~TFormConfusionMat() override;

  // Fills the views, the figures and the reliability test (done when shown).
  void UpdateECM();
  // Fills the error-correction views (on every change of their controls).
  void UpdateEOM();
  // The undo row the error-correction figures use: -1 without "Undo".
  int GetUndoIndex() const;
  // The count view as text: captions and cells separated by TAB, rows by CR LF.
  std::string CountsText() const;
  // The colour of a count cell: white for 0, else a green (diagonal) or red
  // shade that deepens with the cell's share of its row.
  static QColor CellColour(int count, int rowTotal, bool diagonal);

  QTreeWidget* lvMatrix = nullptr;
  QTreeWidget* lvMatrix100 = nullptr;
  QTreeWidget* lvMatrixPerSymbol = nullptr;
  QTreeWidget* lvEOM = nullptr;
  QTreeWidget* lvMPM = nullptr;
  QTreeWidget* lvCostVector = nullptr;
  QTreeWidget* lvLSTests = nullptr;
  QLineEdit *ebAsked = nullptr, *ebCorrectCount = nullptr, *ebCorrectPerc = nullptr, *ebWrongCount = nullptr,
            *ebWrongPerc = nullptr, *ebIndetCount = nullptr, *ebIndetPerc = nullptr, *ebHMax = nullptr,
            *ebAskedH = nullptr, *ebMI = nullptr, *ebITRWolpaw = nullptr, *ebITRNykopp = nullptr,
            *ebCapacity = nullptr, *ebE = nullptr, *ebKappa = nullptr, *ebSensitivity = nullptr,
            *ebSpecificity = nullptr, *ebEfficiency = nullptr, *ebESC = nullptr, *ebChiSquare = nullptr,
            *ebChiPVal = nullptr;
  QCheckBox* cbUndo = nullptr;
  QWidget* PanelUndo = nullptr;
  QSpinBox* udUndo = nullptr;
  QButtonGroup* rgLSProb = nullptr;
  QButtonGroup* rgErrorCorrection = nullptr;
  QButtonGroup* rgEOMMode = nullptr;
  QTabWidget* PageControl1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The matrices' pages, the three groups of figures below them, the buttons.
  QTabWidget* BuildMatrixPages();
  QGroupBox* BuildMetricsBox();
  QGroupBox* BuildEfficiencyBox();
  QGroupBox* BuildReliabilityBox();
  QHBoxLayout* BuildButtons();
  void BitBtn2Click();
  void BitBtnSaveClick();
  std::vector<std::string> Names() const;

  const Vx::ConfusionMatrix* m_ecm;  // not owned
};
