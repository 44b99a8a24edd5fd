#pragma once
// "ECM Manual Editor": the counts of a confusion matrix in an editable grid,
// rows and columns captioned with the symbols of a logical alphabet.
#include <QDialog>

namespace Vx {
class ConfusionMatrix;
class VxLogicalAlphabet;
}  // namespace Vx

class QPushButton;
class QTableWidget;

class TFormECMManual : public QDialog {
  Q_OBJECT
 public:
  // The matrix and the alphabet stay the caller's; the alphabet may be null
  // (no captions then).
  TFormECMManual(QWidget* owner, Vx::ConfusionMatrix& ecm, const Vx::VxLogicalAlphabet* lsa);

  // Shows the counts (done when the dialog is made).
  void FormActivate();
  // Stores the grid's counts into the matrix and closes; a cell that is not a
  // count is reported, changes nothing and keeps the dialog open.
  bool BitBtnOkClick();

  QTableWidget* sgECM = nullptr;
  QPushButton* BitBtnOk = nullptr;

 private:
  Vx::ConfusionMatrix& m_ecm;
  const Vx::VxLogicalAlphabet* m_lsa;
};
