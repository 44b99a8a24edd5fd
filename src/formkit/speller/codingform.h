#pragma once
// The code table of a speller encoder: every semantic symbol with its
// probability, codeword and codeword length; the shortest, longest and mean
// codeword length and the coding efficiency; how often each logical symbol
// occurs in the code and with which probability; the undo symbol. The table
// is a snapshot taken when the form is made; "Save As..." has the encoder
// write itself to an encoder file (".enc").

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace Vx {
class TEncoder;
}

class TFormCoding : public QDialog {
 public:
  // The caption is "Encoder: " and the encoder's name; a null encoder shows
  // an empty table.
  TFormCoding(QWidget* owner, Vx::TEncoder* encoder);
  ~TFormCoding() override;

  // The folder the save dialog starts in: the shared data folder "Rodi".
  void FormActivate();
  // Asks for a file name and saves there; a cancelled dialog does nothing.
  void BitBtnSaveClick();
  // Writes the encoder to the file, with the extension ".enc" when the name
  // has none; the name written, or an empty text when the encoder could not
  // be written.
  QString SaveTo(QString const& path);
  QString GetStartFolder() const { return m_startFolder; }

  QTreeWidget* lvCoding;
  QLineEdit* ebMinLength;
  QLineEdit* ebMaxLength;
  QLineEdit* ebMeanLength;
  QLineEdit* ebCodingEfficiency;
  QTreeWidget* lvLSA;
  QListWidget* lbUndoSymbols;
  QPushButton* BitBtnSave;
  QPushButton* BitBtnClose;

 protected:
  void showEvent(QShowEvent* event) override;
  // The file the user chose in the save dialog; empty when cancelled.
  virtual QString ChooseFile();

 private:
  void Fill();

  Vx::TEncoder* m_encoder;  // not owned
  QString m_startFolder;
};
