#pragma once
// "Single Trials Selection": the trials of one average with their rejection
// marks, counts and strips; the user accepts or rejects selected trials by
// hand. The changes are made on a copy and reach the average's trials only
// with OK, so that a cancel leaves the trials as the average was computed.

#include <QDialog>
#include <vector>

class AverageTypeBase;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

class TFormSelectTrials : public QDialog {
 public:
  TFormSelectTrials(QWidget* parent, AverageTypeBase* average);

  QTreeWidget* lvTrials = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* UserAcceptSelected1 = nullptr;
  QAction* UserRejectSelected1 = nullptr;
  QLineEdit* ebArtifactRejected = nullptr;
  QLineEdit* ebUserRejected = nullptr;
  QLineEdit* ebTotalRejected = nullptr;
  QLineEdit* ebTotalAccepted = nullptr;
  QLabel* ImageArtifact = nullptr;
  QLabel* ImageUser = nullptr;
  QLabel* ImageTotal = nullptr;
  QPushButton* BitBtnOK = nullptr;
  QPushButton* BitBtn2 = nullptr;

  void UserAcceptSelected1Click() { SetSelected(false); }
  void UserRejectSelected1Click() { SetSelected(true); }
  void lvTrialsColumnClick(int column);
  // The discard bits as edited, trial by trial.
  std::vector<int> const& Bits() const { return m_bits; }
  void accept() override;

 private:
  void FillList();
  void UpdateCounts();
  void SetSelected(bool reject);
  AverageTypeBase* m_average;
  std::vector<int> m_bits;
  int m_sortColumn = 0;
};

// The form for the average, shown modally: true (and the trials changed)
// on OK.
bool SelectTrials(QWidget* parent, AverageTypeBase* average);
