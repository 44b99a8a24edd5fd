/*
 * Edits an alphabet, handed in by pointer, in a table with one row for each symbol and, for a
 * semantic alphabet, a second column of percentages. FormActivate fills the table from the
 * alphabet and the spin box sets the number of rows. Changes live only in the table until Save,
 * which parses the rows into a copy, asks for a path, and only then rebuilds the real alphabet and
 * writes it. Close ends the dialog without applying the table.
 */
#include "spellerkit/alphabeteditform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <set>

#include "platform/vxengine/alphabet.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "spellerkit/toolwidgets.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Symbol cells of a "char" alphabet take one character.
class SymbolDelegate : public QStyledItemDelegate {
 public:
  // The delegate reads the form whenever an editor opens. Its parent is the form's own grid, so
  // the pointer stays valid for as long as the delegate is used.
  SymbolDelegate(const TFormEditAlphabet* form, QObject* parent)
      : QStyledItemDelegate(parent), m_form(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // The base class picks the editor for the cell's data. The length limit applies only if that
    // is a line edit in column 0; percentages in column 1 stay unlimited.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && index.column() == 0 && m_form->OneCharacterSymbols())
      line->setMaxLength(1);
    return editor;
  }

 private:
  const TFormEditAlphabet* m_form;
};

// A cell that was never filled has no item in a QTableWidget and counts as empty text.
std::string Cell(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text().toStdString() : std::string();
}

// Copies by the dynamic type, and gives null for a kind other than these two; saving is then
// refused.
std::unique_ptr<Vx::VxAlphabet> CopyOf(const Vx::VxAlphabet& a) {
  if (auto* s = dynamic_cast<const Vx::VxSemanticAlphabet*>(&a)) return s->Copy();
  if (auto* l = dynamic_cast<const Vx::VxLogicalAlphabet*>(&a)) return l->Copy();
  return nullptr;
}

}  // namespace

TFormEditAlphabet::TFormEditAlphabet(QWidget* owner, Vx::VxAlphabet* alphabet)
    : QDialog(owner), m_alphabet(alphabet) {
  setWindowTitle("Alphabet Editor");
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Number of symbols", this));
  udNumSymbols = new QSpinBox(this);
  udNumSymbols->setObjectName("udNumSymbols");
  udNumSymbols->setRange(1, 256);
  udNumSymbols->setValue(1);
  top->addWidget(udNumSymbols);
  top->addStretch(1);
  BtnEqualProb = new QPushButton("Equal Probabilities", this);
  BtnEqualProb->setObjectName("BtnEqualProb");
  BtnEqualProb->setAutoDefault(false);
  BtnEqualProb->setToolTip("Gives every symbol the same probability, 100 % divided by the number of symbols");
  top->addWidget(BtnEqualProb);
  root->addLayout(top);

  sgAlphabet = new QTableWidget(1, 1, this);
  sgAlphabet->setObjectName("sgAlphabet");
  sgAlphabet->verticalHeader()->setDefaultSectionSize(20);
  sgAlphabet->verticalHeader()->hide();
  // The view does not take ownership of a delegate, so the grid is also passed as its parent to
  // have it deleted.
  sgAlphabet->setItemDelegate(new SymbolDelegate(this, sgAlphabet));
  sgAlphabet->setEditTriggers(QAbstractItemView::AllEditTriggers);
  sgAlphabet->setTabKeyNavigation(true);
  root->addWidget(sgAlphabet, 1);

  auto* buttons = new QHBoxLayout;
  BitBtnSave = new QPushButton("Save Alphabet ...", this);
  BitBtnSave->setObjectName("BitBtnSave");
  BitBtnClose = new QPushButton("Close", this);
  BitBtnClose->setObjectName("BitBtnClose");
  buttons->addWidget(BitBtnSave);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnClose);
  root->addLayout(buttons);
  // Return ends the typing in a box and presses no button: in "Number of
  // symbols" it would save an alphabet whose rows are still empty.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnEqualProb, &QPushButton::clicked, this, [this] { BtnEqualProbClick(); });
  connect(udNumSymbols, &QSpinBox::valueChanged, this, [this] { ebNumSymbolsChange(); });
  resize(360, 480);
  // Runs last because it uses the widgets created above and the connection that sizes the table.
  FormActivate();
}

bool TFormEditAlphabet::IsSemantic() const {
  return dynamic_cast<Vx::VxSemanticAlphabet*>(m_alphabet) != nullptr;
}

bool TFormEditAlphabet::OneCharacterSymbols() const {
  return m_alphabet && m_alphabet->GetSymbolType() == "char";
}

void TFormEditAlphabet::FormActivate() {
  const int size = m_alphabet ? static_cast<int>(m_alphabet->size()) : 0;
  udNumSymbols->setValue(size > 0 ? size : 1);
  // setValue emits no signal when the number is unchanged, as for an alphabet of one symbol in a
  // box already at 1, so the row count is set explicitly.
  ebNumSymbolsChange();
  auto* semantic = dynamic_cast<Vx::VxSemanticAlphabet*>(m_alphabet);
  sgAlphabet->setColumnCount(semantic ? 2 : 1);
  sgAlphabet->setHorizontalHeaderLabels(semantic ? QStringList{"Symbol", "Probability [%]"}
                                                 : QStringList{"Symbol"});
  for (int c = 0; c < sgAlphabet->columnCount(); ++c) sgAlphabet->setColumnWidth(c, 140);
  setWindowTitle(semantic ? "Semantic Alphabet Editor" : "Logical Alphabet Editor");
  BtnEqualProb->setVisible(semantic != nullptr);
  if (!m_alphabet) return;
  std::map<std::string, double> probs;
  double sum = 0;
  if (semantic) {
    // The sum runs over the alphabet's symbols and not over the map, so entries for texts that are
    // not in the alphabet do not distort the percentages.
    probs = semantic->GetSymbolsProb();
    for (const auto& s : *m_alphabet) {
      const auto it = probs.find(s->GetText());
      if (it != probs.end()) sum += it->second;
    }
  }
  for (int r = 0; r < size; ++r) {
    const std::string text = m_alphabet->GetSymbol(r)->GetText();
    sgAlphabet->setItem(r, 0, new QTableWidgetItem(Q(text)));
    // Shares are scaled to the sum: weights of 1 and 3 show as 25.0000 and 75.0000. With a sum of
    // 0 the column is left blank.
    if (semantic && sum > 0) {
      const auto it = probs.find(text);
      const double p = it == probs.end() ? 0.0 : it->second;
      sgAlphabet->setItem(
          r, 1,
          new QTableWidgetItem(Q(toolkit::FloatToStrF(p / sum * 100, toolkit::NumberFormat::Fixed, 8, 4))));
    }
  }
}

void TFormEditAlphabet::BtnEqualProbClick() {
  if (!IsSemantic()) return;
  // The spin box starts at 1, so the division below never meets zero. Three symbols get
  // 33.3333333333 each.
  const int n = udNumSymbols->value();
  // Ten decimals: the shares of any number of symbols then add up to 100 %
  // within what the alphabet accepts.
  const QString share = Q(toolkit::FloatToStrF(100.0 / n, toolkit::NumberFormat::Fixed, 15, 10));
  for (int r = 0; r < n; ++r) speller::SetCell(sgAlphabet, r, 1, share.toStdString());
}

// Lowering the count discards the rows at the end with their text; raising it again brings back
// empty rows.
void TFormEditAlphabet::ebNumSymbolsChange() { sgAlphabet->setRowCount(udNumSymbols->value()); }

// Empties the target first and stops at the first refused row, so a failure leaves it partly
// filled. That is why BitBtnSaveClick tries a copy before the real alphabet. The reason is set
// only on failure.
bool TFormEditAlphabet::Rebuild(Vx::VxAlphabet& target, std::string& why) const {
  const int n = udNumSymbols->value();
  const bool semantic = IsSemantic();
  std::map<std::string, double> probs;
  std::set<std::string> seen;
  target.ClearSymbolsList();
  for (int r = 0; r < n; ++r) {
    const std::string row = "Row " + std::to_string(r + 1);
    // Held by a unique_ptr so that the early returns below free a symbol that was not added.
    std::unique_ptr<Vx::VxSymbol> symbol(target.NewSymbol());
    if (!symbol) continue;
    const std::string text = Cell(sgAlphabet, r, 0);
    if (!symbol->TextIn(text)) {
      why = row + ": \"" + text + "\" is not a symbol of type " + target.GetSymbolType() +
            (target.GetSymbolType() == "char" ? " (one character)." : ".");
      return false;
    }
    // Duplicates are judged by the text the symbol gives back after parsing, not by what was
    // typed. The probabilities use the same text as key, so a duplicate would overwrite an earlier
    // entry.
    if (!seen.insert(symbol->GetText()).second) {
      why = row + ": the symbol \"" + text + "\" is already in the alphabet.";
      return false;
    }
    if (semantic) {
      double percent = 0;
      const std::string cell = Cell(sgAlphabet, r, 1);
      if (!toolkit::ReadUserNumber(cell, percent) || percent < 0) {
        why = row + ": the probability \"" + cell + "\" is not a percentage.";
        return false;
      }
      // The table holds percent and the alphabet fractions: 25 becomes 0.25.
      probs[symbol->GetText()] = percent / 100.0;
    }
    target.AddSymbol(symbol.release());
  }
  // The cast holds because the target is either m_alphabet itself or a copy of the same kind, and
  // the flag was taken from m_alphabet. It waits until the loop has added every symbol and
  // gathered the complete map.
  if (semantic && !static_cast<Vx::VxSemanticAlphabet&>(target).SetSymbolsProb(probs)) {
    why = "The probabilities must add up to 100 %.";
    return false;
  }
  return true;
}

bool TFormEditAlphabet::BitBtnSaveClick() {
  const char* caption = "Save Alphabet";
  if (!m_alphabet) {
    toolkit::ShowMessage(this, caption, "There is no alphabet to save.", platform::BoxIcon::Warning);
    return false;
  }
  // Every row is checked on a copy, so a refused row leaves the alphabet as it was.
  std::string why;
  std::unique_ptr<Vx::VxAlphabet> trial = CopyOf(*m_alphabet);
  if (!trial || !Rebuild(*trial, why)) {
    toolkit::ShowMessage(this, caption, "The alphabet is not saved. " + why, platform::BoxIcon::Warning);
    return false;
  }
  std::string path;
  const bool semantic = IsSemantic();
  // A chooser that has been set replaces the file dialog. Either one fills the path and returns
  // false on cancel, at which point the alphabet is still unchanged.
  if (m_chooser
          ? !m_chooser(path)
          : !speller::ChooseSaveFile(this, caption,
                                     semantic ? QStringList{"Semantic Alphabet (*.abs)", "All Files (*)"}
                                              : QStringList{"Logical Alphabet (*.abl)", "All Files (*)"},
                                     semantic ? "abs" : "abl", std::string(), path))
    return false;
  // The same rows have just passed on the copy, so the result is not tested again.
  Rebuild(*m_alphabet, why);
  // If writing fails, the alphabet in memory already holds the new rows; only the file is missing
  // them.
  if (!m_alphabet->Write(path.c_str())) {
    toolkit::ShowMessage(this, caption, "The alphabet could not be written to " + path + ".",
                         platform::BoxIcon::Warning);
    return false;
  }
  return true;
}
