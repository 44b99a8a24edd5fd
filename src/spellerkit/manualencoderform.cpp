/*
 * Lets the user put together a codeword for each semantic symbol by picking logical symbols from a
 * list. Fill loads both lists once and keeps m_rows and m_items parallel to them, so that a row
 * number leads back to its symbol. Add and Clear change only m_coding, after which Refresh redraws
 * the codeword columns from it. The encoder is written to in BitBtn1Click alone. The symbol
 * pointers are borrowed from the encoder's alphabets, which must stay in place while the dialog is
 * open.
 */
#include "spellerkit/manualencoderform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "toolkit/numbertext.h"
#include "formkit/helpers/screenfit.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/toolwidgets.h"

using speller::Q;

TFormManualEncoder::TFormManualEncoder(QWidget* owner, Vx::TEncoder* encoder)
    : QDialog(owner), m_encoder(encoder) {
  setWindowTitle("Manual Encoding Generation Form");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  sgCoding = new QTableWidget(0, 4, this);
  sgCoding->setObjectName("sgCoding");
  sgCoding->setHorizontalHeaderLabels({"Sem. Sym.", "Prob. [%]", "LS Seq.", "Code Length"});
  for (int c = 0; c < 4; ++c) sgCoding->setColumnWidth(c, 120);
  sgCoding->verticalHeader()->setDefaultSectionSize(18);
  sgCoding->verticalHeader()->hide();
  sgCoding->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgCoding->setSelectionMode(QAbstractItemView::SingleSelection);
  sgCoding->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(sgCoding, 1);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  BitBtnAdd = new QPushButton("<", this);
  BitBtnAdd->setObjectName("BitBtnAdd");
  BitBtnClear = new QPushButton("Clear", this);
  BitBtnClear->setObjectName("BitBtnClear");
  middle->addWidget(BitBtnAdd);
  middle->addWidget(BitBtnClear);
  middle->addStretch();
  top->addLayout(middle);

  lvLSA = new QTreeWidget(this);
  lvLSA->setObjectName("lvLSA");
  lvLSA->setColumnCount(1);
  lvLSA->setHeaderLabels({"Logical Symbol"});
  lvLSA->setColumnWidth(0, 100);
  lvLSA->setRootIsDecorated(false);
  lvLSA->setSelectionMode(QAbstractItemView::SingleSelection);
  lvLSA->setMaximumWidth(160);
  top->addWidget(lvLSA);
  layout->addLayout(top, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Cancel", this);
  BitBtn2->setObjectName("BitBtn2");
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  layout->addLayout(bottom);

  // A double click on a logical symbol takes the same path as the button, but is not held back by
  // the button's disabled state, so BitBtnAddClick repeats the checks.
  connect(BitBtnAdd, &QPushButton::clicked, this, [this] { BitBtnAddClick(); });
  connect(lvLSA, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtnAddClick(); });
  connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(sgCoding, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
  connect(lvLSA, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Runs after the widgets are created and connected, because it fills both lists and sets the
  // buttons' first state.
  Fill();
  formkit::FitToScreen(this, QSize(836, 690));
}

// Shows the coding the encoder has now, without copying it into m_coding: editing starts from
// empty codewords, not from the ones displayed here.
void TFormManualEncoder::Fill() {
  if (!m_encoder) return;
  const Vx::VxLogicalSymbol* undo = m_encoder->GetUndoSymbol();
  if (const Vx::VxLogicalAlphabet* lsa = m_encoder->GetLSA())
    for (const auto& s : *lsa) {
      // The undo symbol is not offered for codewords. List positions can therefore differ from
      // alphabet positions: with undo, A, B in the alphabet, list index 1 is B. Clicks must be
      // resolved through m_items.
      if (s.get() == undo) continue;
      m_items.push_back(static_cast<const Vx::VxLogicalSymbol*>(s.get()));
      lvLSA->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(speller::ShownText(s.get()))}));
    }
  if (const Vx::VxSemanticAlphabet* ssa = m_encoder->GetSSA()) {
    sgCoding->setRowCount(static_cast<int>(ssa->size()));
    const bool encodes = m_encoder->CanEncode();
    for (int i = 0; i < static_cast<int>(ssa->size()); ++i) {
      const auto* s = static_cast<const Vx::VxSemanticSymbol*>(ssa->GetSymbol(i));
      m_rows.push_back(s);
      speller::SetCell(sgCoding, i, 0, speller::ShownText(s));
      speller::SetCell(sgCoding, i, 1,
                       toolkit::FloatToStrF(ssa->GetProb(s) * 100.0, toolkit::NumberFormat::Fixed, 7, 4));
      // An encoder that cannot encode yet leaves the sequence and length cells blank, which
      // differs from a length of 0.
      const Vx::LogicalSequence word = encodes ? m_encoder->EncodeOne(s, false) : Vx::LogicalSequence();
      speller::SetCell(sgCoding, i, 2, encodes ? speller::CodewordText(word) : std::string());
      speller::SetCell(sgCoding, i, 3, encodes ? std::to_string(word.size()) : std::string());
    }
  }
  UpdateButtons();
}

// The current row is -1 while nothing is chosen; the check against m_rows turns this into a null
// symbol that the callers test for.
const Vx::VxSemanticSymbol* TFormManualEncoder::CurrentSymbol() const {
  const int row = sgCoding->currentRow();
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row] : nullptr;
}

void TFormManualEncoder::UpdateButtons() {
  const bool row = CurrentSymbol() != nullptr;
  // Qt keeps the current item apart from the selection, so an item can be current without being
  // highlighted. Adding needs both.
  BitBtnAdd->setEnabled(row && lvLSA->currentItem() && lvLSA->currentItem()->isSelected());
  BitBtnClear->setEnabled(row);
}

void TFormManualEncoder::BitBtnAddClick() {
  const Vx::VxSemanticSymbol* s = CurrentSymbol();
  QTreeWidgetItem* item = lvLSA->currentItem();
  if (s && item && item->isSelected()) {
    const int index = lvLSA->indexOfTopLevelItem(item);
    // Appends to the end of the codeword and sets no limit on its length. The same symbol may be
    // added repeatedly.
    if (index >= 0 && index < static_cast<int>(m_items.size())) m_coding[s].push_back(m_items[index]);
  }
  Refresh();
}

void TFormManualEncoder::BitBtnClearClick() {
  // Empties the codeword of the current row only; the other rows keep what was built for them.
  if (const Vx::VxSemanticSymbol* s = CurrentSymbol()) m_coding[s].clear();
  Refresh();
}

void TFormManualEncoder::Refresh() {
  // Once edited, every row shows the coding being built: untouched rows get
  // an empty codeword, which is also what OK hands over for them.
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    // Indexing m_coding also creates the missing entries, so after the first edit the map holds an
    // entry for every row.
    const Vx::LogicalSequence& word = m_coding[m_rows[r]];
    speller::SetCell(sgCoding, r, 2, speller::CodewordText(word, " "));
    speller::SetCell(sgCoding, r, 3, std::to_string(word.size()));
  }
}

void TFormManualEncoder::BitBtn1Click() {
  // The coding is handed over before accept() ends the dialog, so a caller returning from exec()
  // already finds it in the encoder.
  if (m_encoder) m_encoder->SetSymbolCodingMap("Manual", m_coding);
  accept();
}
