#pragma once
// The alphabet editor: the symbols of one logical or semantic alphabet in a
// grid (a semantic alphabet with each symbol's probability in percent), their
// number, texts and probabilities edited and written back into the alphabet,
// which is then saved as ".abl" (logical) or ".abs" (semantic).
#include <QDialog>
#include <functional>
#include <string>

namespace Vx {
class VxAlphabet;
}

class QPushButton;
class QSpinBox;
class QTableWidget;

class TFormEditAlphabet : public QDialog {
  Q_OBJECT
 public:
  // The alphabet stays the caller's; it may be null (nothing to save then).
  TFormEditAlphabet(QWidget* owner, Vx::VxAlphabet* alphabet);

  // Stand-in for the save dialog in tests: the chosen path; false: cancelled.
  using SaveChooser = std::function<bool(std::string& path)>;
  void SetSaveChooser(SaveChooser c) { m_chooser = std::move(c); }

  // Shows the alphabet's symbols (done when the dialog is made).
  void FormActivate();
  // Grid rows follow the number of symbols.
  void ebNumSymbolsChange();
  // "Equal Probabilities" (semantic alphabets): every row 100 % / number of symbols.
  void BtnEqualProbClick();
  // Checks every row, asks for the file, rebuilds the alphabet from the grid and
  // writes it. A row that cannot become a symbol, or probabilities the alphabet
  // refuses, are reported and change nothing; false then or when cancelled.
  bool BitBtnSaveClick();
  // Whether a symbol cell takes exactly one character (a "char" alphabet).
  bool OneCharacterSymbols() const;

  QSpinBox* udNumSymbols = nullptr;
  QTableWidget* sgAlphabet = nullptr;
  QPushButton* BitBtnSave = nullptr;
  QPushButton* BtnEqualProb = nullptr;
  QPushButton* BitBtnClose = nullptr;

 private:
  bool IsSemantic() const;
  // The grid's rows as a new alphabet's symbols, first into a copy: false, with
  // the reason, when a row does not fit.
  bool Rebuild(Vx::VxAlphabet& target, std::string& why) const;

  Vx::VxAlphabet* m_alphabet;  // not owned
  SaveChooser m_chooser;
};
