#pragma once
// The BCI events inserter: prepares a P300 speller recording for averaging.
// The recording holds a state event a selection (typed by the item the user
// was asked to select) and a spot event a stimulus (typed by the flashed
// group). A speller encoder tells which groups code each item; every stimulus
// inside a selection is a target when its group is part of the item's
// codeword, a non-target ("standard") otherwise. The form counts both and, on
// request, adds copies of the stimuli under two spot types, by default
// "Target" and "Standard".
//
// Encoders come from encoder files, and from a native recording's side
// document (each R2731/ControlInterface/Encoder element one encoder).

#include <QDialog>
#include <QString>
#include <list>
#include <vector>

class EEGFileInfoType;
class EventsManager;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UserType;
class XSingleEvent;

namespace Vx {
class TEncoder;
}

class TInserterBCIForm : public QDialog {
 public:
  TInserterBCIForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  ~TInserterBCIForm() override;

  // Reads the encoders stored in a native recording, then fills the list.
  void FormCreate();
  // Asks for an encoder file and loads it (LoadEncoderFile).
  void BitBtnEncoderLoadClick();
  // Loads the encoder file as a new encoder named "P300", makes it current
  // and lists it; with "Add to file", also copies the file's elements into a
  // native recording's side document. 0, or -11 when the file is not an
  // encoder (nothing changes).
  int LoadEncoderFile(QString const& path);
  void cblEncoderSelect();
  void BitBtnEncoderViewClick();
  void cbAdd2FileClick();
  // Adds the copies of the targets and the non-targets whose boxes are
  // checked, each kind as one group.
  void BitBtnSaveAndCloseClick();
  void FillEncoderList();
  // Sorts the stimuli of the current encoder into targets and non-targets.
  void ClassifyStimuli();
  // For a recording whose events are not read yet (a form shown before the
  // open): the counts show "-" and the form says why in these words.
  void SetCountsPending(QString const& why);

  std::list<XSingleEvent*> const& GetTargets() const { return m_targets; }
  std::list<XSingleEvent*> const& GetNonTargets() const { return m_nonTargets; }
  std::vector<Vx::TEncoder*> const& GetEncoders() const { return m_encoders; }
  Vx::TEncoder* GetCurrentEncoder() const { return m_current; }

  QComboBox* cblEncoder;
  QPushButton* BitBtnEncoderLoad;
  QPushButton* BitBtnEncoderView;
  QCheckBox* cbAdd2File;
  QCheckBox* CBOverwrite;
  QRadioButton* rbP300;
  QCheckBox* cbTarget;
  QLineEdit* ebTarget;
  QCheckBox* cbNonTarget;
  QLineEdit* ebNonTarget;
  QLineEdit* ebTargetCount;
  QLineEdit* ebNonTargetCount;
  QLabel* lbCountsPending;  // hidden unless the counts are pending
  QPushButton* BitBtnSaveAndClose;
  QPushButton* BitBtnClose;
  QFileDialog* odEncoding;

 protected:
  // Runs the open dialog; false when cancelled or when no one can answer.
  virtual bool ExecuteOpenDialog(QFileDialog* dialog);
  // Shows a dialog modally (the encoder view).
  virtual void ExecuteDialog(QDialog* dialog);

 private:
  EEGFileInfoType* m_file;
  UserType* m_user;
  EventsManager* m_events;
  std::vector<Vx::TEncoder*> m_encoders;  // owned
  Vx::TEncoder* m_current = nullptr;
  std::list<XSingleEvent*> m_targets, m_nonTargets;
  QString m_pending;  // why the counts cannot be given yet; empty when they can
};
