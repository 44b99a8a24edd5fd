/*
 * Shows the code an encoder gives to each symbol, with its length figures and symbol counts, and
 * saves the encoder to a file. The constructor builds the widgets and then calls Fill, which reads
 * the encoder once; later changes to the encoder appear only after another Fill. Saving runs from
 * BitBtnSaveClick through ChooseFile to SaveTo, starting in the folder that FormActivate looks up.
 * The encoder may be null: the tables then stay empty and nothing is written.
 */
#include "formkit/speller/codingform.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "formkit/formkit.h"
#include "formkit/helpers/numbertext.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filedialogs.h"
#include "syscore/filepath.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "TFormCoding";

QString Msg(char const* key) { return QString::fromStdString(FormKitModule()->GetMsg2(kSection, key)); }

// A null symbol gives an empty text, so callers may pass on what a look-up returned without
// testing it.
QString Text(Vx::VxSymbol const* symbol) {
  std::string out;
  if (symbol) symbol->TextOut(out);
  return QString::fromStdString(out);
}

// Fixed with two decimals in the user's notation.
// An undefined amount (nothing to measure) shows no number.
QString TwoDecimals(double value) {
  return std::isfinite(value) ? formkit::FixedText(value, 15, 2) : QString("--");
}

QTreeWidget* MakeTable(QWidget* parent, char const* name, QStringList const& columns) {
  auto* table = new QTreeWidget(parent);
  table->setObjectName(name);
  table->setRootIsDecorated(false);
  table->setHeaderLabels(columns);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return table;
}

// Blocks typing only: Fill can still set the text, and the user can select and copy it.
QLineEdit* ReadOnly(QWidget* parent, char const* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

TFormCoding::TFormCoding(QWidget* owner, Vx::TEncoder* encoder) : QDialog(owner), m_encoder(encoder) {
  setObjectName("TFormCoding");
  // Without an encoder the title ends after the caption text.
  setWindowTitle(Msg("Encoder: ") + QString::fromStdString(encoder ? encoder->GetName() : std::string()));
  resize(818, 586);

  lvCoding = MakeTable(this, "lvCoding", {"SS", "Prob", "LS Seq", "Length"});
  lvCoding->setColumnWidth(0, 80);
  lvCoding->setColumnWidth(1, 70);
  lvCoding->setColumnWidth(2, 250);
  lvCoding->headerItem()->setTextAlignment(1, Qt::AlignRight);
  ebMinLength = ReadOnly(this, "ebMinLength");
  ebMaxLength = ReadOnly(this, "ebMaxLength");
  ebMeanLength = ReadOnly(this, "ebMeanLength");
  ebCodingEfficiency = ReadOnly(this, "ebCodingEfficiency");
  lvLSA = MakeTable(this, "lvLSA", {"LS", "Count", "Prob"});
  lvLSA->setColumnWidth(0, 150);
  lbUndoSymbols = new QListWidget(this);
  lbUndoSymbols->setObjectName("lbUndoSymbols");
  BitBtnSave = new QPushButton(Msg("Save As..."), this);
  BitBtnSave->setObjectName("BitBtnSave");
  BitBtnClose = new QPushButton(Msg("Close"), this);
  BitBtnClose->setObjectName("BitBtnClose");

  auto* figures = new QGridLayout;
  int row = 0;
  for (auto [label, edit] :
       {std::pair{"Min Codeword Length", ebMinLength}, std::pair{"Max Codeword Length", ebMaxLength},
        std::pair{"Mean Codeword Length", ebMeanLength},
        std::pair{"Coding Efficiency", ebCodingEfficiency}}) {
    figures->addWidget(new QLabel(Msg(label), this), row, 0);
    // The row advances only here, after the label was placed, so a label and its field share a
    // row: the minimum length is in row 0, the efficiency in row 3.
    figures->addWidget(edit, row++, 1);
  }
  auto* side = new QVBoxLayout;
  side->addLayout(figures);
  side->addWidget(new QLabel(Msg("LSA Occurrences in encoding"), this));
  side->addWidget(lvLSA, 2);
  side->addWidget(new QLabel(Msg("Undo LSs"), this));
  side->addWidget(lbUndoSymbols, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtnSave);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnClose);
  side->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(lvCoding, 3);
  layout->addLayout(side, 2);

  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
  // Needs every table and field above to exist, as it writes to them all.
  Fill();
}

TFormCoding::~TFormCoding() = default;

// Clears the tables first, so a repeated call replaces the rows instead of adding to them. With a
// null encoder it stops there and leaves the four figure fields as they are.
void TFormCoding::Fill() {
  lvCoding->clear();
  lvLSA->clear();
  lbUndoSymbols->clear();
  if (!m_encoder) return;
  if (Vx::VxSemanticAlphabet const* ssa = m_encoder->GetSSA()) {
    for (size_t i = 0; i < ssa->size(); ++i) {
      Vx::VxSymbol const* symbol = ssa->GetSymbol(static_cast<int>(i));
      auto* item = new QTreeWidgetItem(lvCoding);
      item->setText(0, Text(symbol));
      // The probability is scaled to percent: 0.125 is shown as 12.50, with the user's decimal
      // sign.
      item->setText(1, TwoDecimals(ssa->GetProb(symbol) * 100.0));
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      const Vx::LogicalSequence code = m_encoder->EncodeOne(symbol, false);
      QStringList parts;
      for (Vx::VxLogicalSymbol const* ls : code)
        if (ls) parts << Text(ls);
      item->setText(2, parts.join(' '));
      // Counts the whole sequence, including null entries, which the loop above leaves out of the
      // text.
      item->setText(3, QString::number(code.size()));
    }
  }
  // The figures stand outside the alphabet's branch, so they are shown even when the encoder has
  // no alphabet to list.
  ebMinLength->setText(QString::number(m_encoder->GetMinCodeWordLength()));
  ebMaxLength->setText(QString::number(m_encoder->GetMaxCodeWordLength()));
  ebMeanLength->setText(TwoDecimals(m_encoder->GetMeanCodeWordLength()));
  // Shown as the encoder returns it, without the factor 100 used for the probabilities: 0.95 stays
  // 0.95.
  ebCodingEfficiency->setText(TwoDecimals(m_encoder->GetCodeEfficiency()));
  // Fetched once before the loop; its entries are matched to the used symbols by their text.
  const std::map<std::string, double> probs = m_encoder->GetProbMapLS();
  for (auto const& [text, count] : m_encoder->GetUsedLS()) {
    auto* item = new QTreeWidgetItem(lvLSA);
    item->setText(0, QString::fromStdString(text));
    item->setText(1, QString::number(count));
    auto it = probs.find(text);
    // A used symbol missing from the probability map shows zero, not the "--" of an undefined
    // amount.
    item->setText(2, TwoDecimals((it == probs.end() ? 0.0 : it->second) * 100.0));
  }
  // At most one entry; without an undo symbol the list stays empty.
  if (Vx::VxLogicalSymbol const* undo = m_encoder->GetUndoSymbol()) lbUndoSymbols->addItem(Text(undo));
}

void TFormCoding::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs at every show event, so the start folder is looked up anew when the form is shown again.
  FormActivate();
}

void TFormCoding::FormActivate() { m_startFolder = QString::fromStdString(QexAppFolder("Rodi").GetFolder()); }

QString TFormCoding::ChooseFile() {
  syscore::SuffixSaveDialog dialog(this, Msg("Save As..."), m_startFolder, "enc");
  dialog.setNameFilters({Msg("Encoding File") + " (*.enc)", Msg("All Files") + " (*)"});
  // Cancelling gives an empty string, which BitBtnSaveClick takes as "do not save".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void TFormCoding::BitBtnSaveClick() {
  // The folder is normally set when the form is shown; this covers a call made before that.
  if (m_startFolder.isEmpty()) FormActivate();
  const QString path = ChooseFile();
  if (!path.isEmpty()) SaveTo(path);
}

// Returns the path actually written, which can differ from the one passed in because of the
// suffix. An empty result means that there was no encoder, no path, or that the encoder's Write
// failed.
QString TFormCoding::SaveTo(QString const& path) {
  if (!m_encoder || path.isEmpty()) return {};
  QString target = path;
  target = syscore::WithSuffix(target, "enc");
  return m_encoder->Write(target.toStdString().c_str()) ? target : QString();
}
