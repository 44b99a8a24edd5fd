#pragma once
// The BCI2000 input form, shown before a BCI2000 recording opens: the channel
// names from a text file (one name a line; BCI2000 files often carry none), an
// optional speller encoder for the symbol events, whether the symbols are
// deduced, the encoder's code table and the P300 events inserter.
//
// The two chosen files are kept in the user's profile (section
// "TBCI2KInputForm", keys "odSensorList" and "odEncoding") when the form is
// confirmed, and loaded again when it is first shown; a file that does not
// load opens its file dialog.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class BCI2KFileInfoType;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTreeWidget;
class UserType;

namespace Vx {
class TEncoder;
}

class TBCI2KInputForm : public QDialog {
 public:
  // The profile may be null. "Deduce and Insert Semantic Symbols" is enabled
  // only while the recording's encoder can encode.
  TBCI2KInputForm(QWidget* owner, UserType* user, BCI2KFileInfoType* recording);

  // The profile's file names, then both loads; a load that fails opens its
  // file dialog when `ask` is set. Runs once, when the form is first shown.
  void FormActivate(bool ask = true);
  // Reads the names file: 0, -10 when it cannot be opened or -12 when it is a
  // binary file (nothing changes), or -11 when it holds no names (the names
  // list is then empty).
  int LoadSensorsListFile(char const* path);
  // The names of a names file, one a line, trailing blanks removed down to
  // one character, empty lines skipped (a line of any length is read whole).
  // False when the file cannot be opened or is a binary file (`binary` then set).
  static bool ReadSensorsList(char const* path, std::vector<std::string>& names, bool* binary = nullptr);
  // Reads the encoder from the encoder file name: 0, or -11 when the file is
  // not a readable encoder (nothing changes).
  int LoadEncoderFile();
  void BitBtnSensorsLoadClick();
  // Asks for an encoder file and loads it; one that cannot be read is
  // reported and changes nothing.
  void BitBtnEncoderLoadClick();
  void BitBtnEncoderViewClick();
  void BitBtn1Click();
  // Hands the two choices to the recording and stores the file names in the
  // profile.
  void BitBtnOkClick();

  // The encoder as the form describes it: "algorithm - name ( semantic
  // alphabet -> logical alphabet)".
  static QString EncoderDescription(Vx::TEncoder const& encoder);
  // How the driver runs the form before an open: by default modally, or,
  // without anyone to answer, loading what the profile names and confirming.
  // A runner returns the dialog's result (QDialog::Accepted or Rejected);
  // an empty one restores the default. Tests answer the form this way.
  using Runner = std::function<int(TBCI2KInputForm&)>;
  static void SetRunner(Runner runner);
  static int Run(TBCI2KInputForm& form);
  QString SensorListFileName() const { return m_sensorListFile; }
  QString EncodingFileName() const { return m_encodingFile; }

  QLineEdit* leSensorsList;
  // How many names the list gives beside the file's source channels.
  QLabel* lbSensorsCount;
  QPushButton* BitBtnSensorsLoad;
  QLineEdit* leEncoder;
  QPushButton* BitBtnEncoderLoad;
  QPushButton* BitBtnEncoderView;
  QGroupBox* GroupBox1;
  QCheckBox* CBSemanticTrial;
  QCheckBox* CBSemanticSymbol;
  QTreeWidget* lvEvents;
  QPushButton* BitBtn1;
  QPushButton* BitBtnOk;
  QPushButton* BitBtnCancel;
  QFileDialog* odSensorList;
  QFileDialog* odEncoding;

 protected:
  void showEvent(QShowEvent* event) override;
  // Runs an open dialog starting at `file`; the chosen file, or an empty
  // text when cancelled or when no one can answer.
  virtual QString ExecuteOpenDialog(QFileDialog* dialog, QString const& file);
  // Shows a dialog modally (the encoder view, the events inserter).
  virtual void ExecuteDialog(QDialog* dialog);

 private:
  void ShowEncoder();
  void ShowSensorsCount(size_t names);

  UserType* m_user;
  BCI2KFileInfoType* m_recording;
  QString m_sensorListFile, m_encodingFile;
  // The channel names the file's header gives, which the open uses.
  std::vector<std::string> m_headerNames;
  bool m_activated = false;
};
