#pragma once
// The manual encoder editor: the user builds each semantic symbol's codeword
// by appending logical symbols; OK hands the whole coding to the encoder
// under the algorithm name "Manual", Cancel leaves the encoder untouched.
#include <QDialog>
#include <vector>

#include "platform/vxengine/encoder.h"

class QPushButton;
class QTableWidget;
class QTreeWidget;

class TFormManualEncoder : public QDialog {
  Q_OBJECT
 public:
  // The encoder stays the caller's and must outlive the dialog.
  TFormManualEncoder(QWidget* owner, Vx::TEncoder* encoder);

  void BitBtnAddClick();
  void BitBtnClearClick();
  void BitBtn1Click();
  const Vx::SymbolCodingMap& GetCoding() const { return m_coding; }

  QTableWidget* sgCoding = nullptr;
  QTreeWidget* lvLSA = nullptr;
  QPushButton* BitBtnAdd = nullptr;
  QPushButton* BitBtnClear = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

 private:
  void Fill();
  void Refresh();
  void UpdateButtons();
  const Vx::VxSemanticSymbol* CurrentSymbol() const;

  Vx::TEncoder* m_encoder;
  Vx::SymbolCodingMap m_coding;
  std::vector<const Vx::VxSemanticSymbol*> m_rows;
  std::vector<const Vx::VxLogicalSymbol*> m_items;
};
