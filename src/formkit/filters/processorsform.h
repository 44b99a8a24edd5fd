#pragma once
// The processors of a trace in the order they run: name, family, description
// and version of each, switched on or off with a check mark, moved up or down,
// and edited with their own editors. Moves take effect at once; the check
// marks only when the user closes with "&Close" (not with the window frame).
#include <QDialog>

class EEGFileInfoType;
class ProcBase;
class QLabel;
class QPushButton;
class QTreeWidget;

class TFormProcessors : public QDialog {
 public:
  TFormProcessors(QWidget* owner, EEGFileInfoType* recording);
  ~TFormProcessors() override;

  void FillMonopolarList();
  void UpdateMonoButtons();
  void BtnMonoEditClick();
  void BtnMonoUpClick();
  void BtnMonoDownClick();
  // Applies the check marks to the processors and closes.
  void BitBtnCloseClick();

  ProcBase* SelectedProcessor() const;

  QLabel* Label1 = nullptr;
  QTreeWidget* lvMonopolar = nullptr;
  QPushButton* BtnMonoEdit = nullptr;
  QPushButton* BtnMonoUp = nullptr;
  QPushButton* BtnMonoDown = nullptr;
  QPushButton* BitBtn1 = nullptr;

 private:
  EEGFileInfoType* m_pRecording;  // not owned
  QWidget* m_owner;
};

// Shows the processors of the recording's trace modally over the window; 0.
int ViewProcessors(QWidget* owner, EEGFileInfoType* recording);
