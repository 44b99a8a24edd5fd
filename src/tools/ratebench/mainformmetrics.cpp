/*
 * Loads one or more confusion matrices through one of four readers, tests each against a p-value
 * threshold and shows their sum. A load runs through LoadFiles: ReadOne turns each path into a
 * matrix, FillChiSquareList lists the tests, and the matrices are added up into m_ecm. UpdateECM
 * then derives the count grid and both alphabets from that sum, and the two alphabet lines are
 * printed from the result. Changing the threshold only refills the list from the matrices kept in
 * m_loaded. Viewing and saving work on the sum, not on a single loaded matrix.
 */
#include "tools/ratebench/mainformmetrics.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <map>

#include "formkit/helpers/columnfit.h"
#include "syscore/filepath.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"
#include "tools/ratebench/kestrindecision.h"
#include "spellerkit/alphabeteditform.h"
#include "spellerkit/alphabetline.h"
#include "spellerkit/confusionmatform.h"
#include "spellerkit/countgrid.h"
#include "spellerkit/toolwidgets.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string F4(double v) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, 4, 4); }

QIcon Square(const QColor& colour) {
  QPixmap p(16, 16);
  p.fill(colour);
  return QIcon(p);
}

// A group with the alphabet line, its size and an "Edit..." button.
QGroupBox* AlphabetGroup(QWidget* parent, const char* title, QLineEdit*& line, const char* lineName,
                         QLineEdit*& size, const char* sizeName, QPushButton*& edit, const char* editName) {
  auto* box = new QGroupBox(title, parent);
  auto* row = new QHBoxLayout(box);
  // The three pointers are references to the caller's own, so this call is what sets the form's
  // members. The widgets are created under the group box, and Qt deletes them with it.
  line = speller::ReadOnlyBox(box, lineName);
  size = speller::ReadOnlyBox(box, sizeName, 50);
  edit = speller::NamedButton(box, "Edit...", editName);
  row->addWidget(line, 1);
  row->addWidget(new QLabel("Size", box));
  row->addWidget(size);
  row->addWidget(edit);
  return box;
}

// Indexed by the reader number minus one, so the order has to match both the reader numbers and
// the name filters in BtnLoadECMClick. Reader 2, for example, takes the entry at index 1, the
// two-column list.
const char* const kReaderNames[] = {"a confusion matrix", "a two-column list of asked and classified symbols",
                                    "a matrix of counts", "a decision log"};

}  // namespace

TFormMetrics::TFormMetrics(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Extended Confusion Matrix Performance Evaluation");
  auto* root = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  BtnLoadECM = speller::NamedButton(this, "ECM Load...", "BtnLoadECM");
  top->addWidget(BtnLoadECM);
  top->addStretch(1);
  top->addWidget(new QLabel("Threshold (p-value)", this));
  leThreshold = new QLineEdit("0.05", this);
  leThreshold->setObjectName("leThreshold");
  leThreshold->setMaximumWidth(80);
  top->addWidget(leThreshold);
  root->addLayout(top);

  auto* middle = new QHBoxLayout;
  sgECM = new QTableWidget(this);
  sgECM->setObjectName("sgECM");
  sgECM->verticalHeader()->setDefaultSectionSize(18);
  sgECM->setEditTriggers(QAbstractItemView::NoEditTriggers);
  middle->addWidget(sgECM, 1);
  lvChiSquared = new QTreeWidget(this);
  lvChiSquared->setObjectName("lvChiSquared");
  lvChiSquared->setRootIsDecorated(false);
  lvChiSquared->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvChiSquared->setHeaderLabels({"ECM Name", "Chi-square", "p-value"});
  // The matrices' names ("L3Weighted First Errors-E10") and figures whole; the
  // rows' own figures beyond them scroll sideways.
  formkit::FitColumnsToText(lvChiSquared);
  middle->addWidget(lvChiSquared, 1);
  root->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  Button1 = speller::NamedButton(this, "Copy To Clipboard", "Button1");
  BtnView = speller::NamedButton(this, "ECM View/Metrics...", "BtnView", false);
  BitBtnSaveConfusionMat = speller::NamedButton(this, "ECM Save...", "BitBtnSaveConfusionMat", false);
  for (QPushButton* b : {Button1, BtnView, BitBtnSaveConfusionMat}) buttons->addWidget(b);
  buttons->addStretch(1);
  root->addLayout(buttons);

  root->addWidget(AlphabetGroup(this, "Logical Alphabet (LA)", ebLSA, "ebLSA", ebLSASize, "ebLSASize",
                                BitBtn3, "BitBtn3"));
  root->addWidget(AlphabetGroup(this, "Semantic Alphabet (SA)", ebSSA, "ebSSA", ebSSASize, "ebSSASize",
                                BitBtn5, "BitBtn5"));

  lblVersion = speller::AddCloseBar(this, root, BitBtn1, "BitBtn1");

  connect(BtnLoadECM, &QPushButton::clicked, this, [this] { BtnLoadECMClick(); });
  // Connected after the box has received its "0.05", so the initial text triggers no refill of the
  // list.
  connect(leThreshold, &QLineEdit::textChanged, this, [this] { leThresholdChange(); });
  // Return in the box belongs to the box, not to the dialog's first button (the load dialog).
  leThreshold->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(BtnView, &QPushButton::clicked, this, [this] {
    // The inspector gets a pointer to the form's own sum, not a copy. It runs modally, so no load
    // started from this form can replace m_ecm while it is open.
    TFormConfusionMat inspector(this, &m_ecm, -1);
    inspector.exec();
  });
  connect(BitBtnSaveConfusionMat, &QPushButton::clicked, this, [this] { BitBtnSaveConfusionMatClick(); });
  // The alphabet pointer is fetched at the time of the click. UpdateECM replaces both alphabet
  // objects on each load, so a pointer captured here once would be left dangling.
  connect(BitBtn3, &QPushButton::clicked, this, [this] { EditAlphabet(m_lsa.get()); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { EditAlphabet(m_ssa.get()); });
  resize(900, 600);
}

TFormMetrics::~TFormMetrics() = default;

void TFormMetrics::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(lblVersion);
  QDialog::showEvent(event);
}

// Return and Enter are swallowed by returning true, otherwise QDialog would press its default
// button. They check the text each time, while losing the focus checks it only if it differs from
// the text checked last.
bool TFormMetrics::eventFilter(QObject* watched, QEvent* event) {
  if (watched == leThreshold && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      leThresholdEntered();
      return true;
    }
  } else if (watched == leThreshold && event->type() == QEvent::FocusOut &&
             leThreshold->text() != m_checkedThreshold) {
    // Once for each text: the message box itself takes the focus away.
    leThresholdEntered();
  }
  return QDialog::eventFilter(watched, event);
}

void TFormMetrics::EditAlphabet(Vx::VxAlphabet* alphabet) {
  TFormEditAlphabet editor(this, alphabet);
  editor.exec();
}

void TFormMetrics::BtnLoadECMClick() {
  std::vector<std::string> paths;
  int filterIndex = ReaderCM;
  if (m_open) {
    if (!m_open(paths, filterIndex)) return;
  } else {
    const QStringList filters = {"Confusion Matrix (*.cm)", "Asked/Classified 2 columns (*.txt)",
                                 "ASCII Matrix File (*.txt)", "Decision Log (*.csv)"};
    // Several files may be picked at once, but they share one name filter and so are read by the
    // same reader.
    QFileDialog dialog(this, "ECM Load", Q(QexAppFolder("Rodi").GetFolder()));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted) return;
    // The reader follows the position of the chosen name filter.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    // indexOf gives -1 for a filter that is not in the list, which becomes 0 after the addition
    // and is raised to the first reader here. "Decision Log (*.csv)", at position 3, gives reader
    // 4.
    if (filterIndex < ReaderCM) filterIndex = ReaderCM;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(f.toStdString());
  }
  if (!paths.empty()) LoadFiles(paths, filterIndex);
}

// A result below zero means failure and comes with a reason in why. The first reader fills out
// directly; the other three work on the file's text and assign out only after success. Only the
// decision-log reader uses choice, and LoadFiles passes the same object for each file of a load,
// so what is set for one log is still there for the next.
int TFormMetrics::ReadOne(const std::string& path, int filterIndex, ratebench::KestrinChoice& choice,
                          Vx::ConfusionMatrix& out, std::string& why) {
  if (filterIndex == ReaderCM) {
    if (!out.Read(path.c_str())) {
      why = "it cannot be read as a confusion matrix";
      return ratebench::kNoLine;
    }
    return ratebench::kReadOk;
  }
  std::string text;
  if (!ratebench::ReadText(path, text)) {
    why = "it cannot be opened";
    return ratebench::kNoLine;
  }
  ratebench::Deduced d;
  int r = ratebench::kNoLine;
  if (filterIndex == ReaderSeq) {
    r = ratebench::DeduceFromSeqText(text, d);
  } else if (filterIndex == ReaderMat) {
    r = ratebench::DeduceFromMatText(text, d);
  } else {
    ratebench::RulePicker pick = m_pick;
    if (!pick) {
      // Stands in when no picker was set from outside. Cancel and OK without a selected rule give
      // different codes, because LoadFiles stays silent on the first and reports the second. The
      // int casts keep one deduced return type for the lambda's exits.
      pick = [this](const std::vector<std::string>& rules, ratebench::KestrinChoice& c) {
        TFormKestrinSelectDecision dialog(this, rules);
        if (dialog.exec() != QDialog::Accepted) return int(ratebench::kRuleCancelled);
        const QList<QListWidgetItem*> chosen = dialog.lbRule->selectedItems();
        if (chosen.isEmpty()) return int(ratebench::kNoRuleChosen);
        c.rule = chosen.front()->text().toStdString();
        c.binary = dialog.CBBinary->isChecked();
        // The button ids run from 0 to 2 while rowCol counts from 1, so "Rows" gives 1, "Columns"
        // 2 and "Character" 3.
        c.rowCol = dialog.rgRC->checkedId() + 1;
        return 0;
      };
    }
    r = ratebench::DeduceFromKestrinText(text, choice, pick, d);
  }
  if (r < 0) {
    why = d.error;
    return r;
  }
  out = d.ecm;
  return r;
}

// Without a why pointer the check is silent, which leThresholdChange relies on while the user
// types. The range test is a negated "inside" condition, so a NaN, for which both comparisons are
// false, is refused as well. 0.05 passes; 0 and 1 do not.
bool TFormMetrics::Threshold(double& t, std::string* why) const {
  const std::string text = "The threshold \"" + leThreshold->text().toStdString() + "\"";
  if (!toolkit::ReadUserNumber(leThreshold->text().toStdString(), t)) {
    if (why) *why = text + " is not a number";
    return false;
  }
  // At 0 or below no test is significant, at 1 or above every test is.
  if (!(t > 0.0 && t < 1.0)) {
    if (why) *why = text + " is no p-value: it must lie between 0 and 1 (both excluded)";
    return false;
  }
  return true;
}

// All or nothing: the first file that fails ends the load with its code, before any member is
// changed. The threshold is checked ahead of the files because the list cannot be coloured without
// it. A reader number out of range falls back to the first reader.
int TFormMetrics::LoadFiles(const std::vector<std::string>& paths, int filterIndex) {
  const char* caption = "ECM Load";
  double threshold = 0;
  if (std::string why; !Threshold(threshold, &why)) {
    toolkit::ShowMessage(this, caption, why + ".", platform::BoxIcon::Warning);
    return ratebench::kBadLine;
  }
  if (filterIndex < ReaderCM || filterIndex > ReaderKestrin) filterIndex = ReaderCM;
  // The files are read first: a file that fails leaves what is shown as it was.
  std::vector<Loaded> loaded;
  ratebench::KestrinChoice choice;
  for (const std::string& path : paths) {
    // The list shows the file name without folder and last extension: "data/run1.cm" appears as
    // "run1".
    Loaded one{std::filesystem::path(path).stem().string(), Vx::ConfusionMatrix()};
    std::string why;
    const int r = ReadOne(path, filterIndex, choice, one.ecm, why);
    if (r < 0) {
      // Cancelling the decision-rule dialog needs no message.
      if (r != ratebench::kRuleCancelled)
        toolkit::ShowMessage(
            this, caption,
            path + " is not read as " + kReaderNames[filterIndex - 1] + ": " + why + ". Nothing was loaded.",
            platform::BoxIcon::Warning);
      return r;
    }
    loaded.push_back(std::move(one));
  }
  m_loaded = std::move(loaded);
  FillChiSquareList(threshold);
  if (choice.repetitions > 0)
    toolkit::ShowMessage(this, "Repetition", std::to_string(choice.repetitions),
                         platform::BoxIcon::Information);

  // These pointers refer to elements of m_loaded, so that vector must not change until the sum is
  // made. They are pushed in its order, which is why an index in refused also finds the name in
  // m_loaded.
  std::vector<const Vx::ConfusionMatrix*> matrices;
  for (const Loaded& l : m_loaded) matrices.push_back(&l.ecm);
  std::vector<int> refused;
  m_ecm = ratebench::SumMatrices(matrices, refused);
  if (!refused.empty()) {
    std::string names;
    for (int k : refused) names += "\n  " + m_loaded[k].name;
    toolkit::ShowMessage(this, caption,
                         "These matrices have other symbols or another shape than " + m_loaded.front().name +
                             " and are left out of the sum:" + names,
                         platform::BoxIcon::Warning);
  }
  // UpdateECM has to come first: it builds the alphabets that the next two calls print.
  UpdateECM();
  UpdateLSA();
  UpdateSSA();
  BtnView->setEnabled(m_ecm.IsValid());
  BitBtnSaveConfusionMat->setEnabled(m_ecm.IsValid());
  return ratebench::kReadOk;
}

// Runs on each change of the text. Typing "0.05" passes through "0" and "0.0", which are refused
// without a message, and the list is refilled once the full number stands there.
void TFormMetrics::leThresholdChange() {
  double threshold = 0;
  // A text being typed that is no p-value yet keeps the list as it is.
  if (Threshold(threshold)) FillChiSquareList(threshold);
}

void TFormMetrics::leThresholdEntered() {
  double threshold = 0;
  // Stored before the message box opens. The box takes the focus from the edit, and the event
  // filter then finds the same text and does not call this method again.
  m_checkedThreshold = leThreshold->text();
  std::string why;
  if (Threshold(threshold, &why)) return;
  toolkit::ShowMessage(this, "Threshold (p-value)",
                       why + "; the list keeps the colours of the last threshold that was one.",
                       platform::BoxIcon::Warning);
  leThreshold->setFocus();
}

void TFormMetrics::FillChiSquareList(double threshold) {
  // Built on the first call rather than at program start, since a QPixmap needs the running
  // application object. The order matters: the number from test.Icon is used as the index.
  static const QIcon icons[] = {Square(Qt::green), Square(Qt::yellow), Square(Qt::red)};
  lvChiSquared->clear();
  QStringList headers = {"ECM Name", "Chi-square", "p-value"};
  // The symbol columns come from the first matrix alone. Two symbols give 3 + 2 * 2 = 7 columns,
  // and with nothing loaded only the three fixed ones remain.
  if (!m_loaded.empty())
    if (const Vx::VxLogicalAlphabet* lsa = m_loaded.front().ecm.GetLSA())
      for (const auto& s : *lsa) {
        headers << Q(s->GetText() + " (chi)") << Q(s->GetText() + " (p)");
      }
  lvChiSquared->setColumnCount(static_cast<int>(headers.size()));
  lvChiSquared->setHeaderLabels(headers);
  for (int c = 1; c < headers.size(); ++c) {
    lvChiSquared->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  for (const Loaded& l : m_loaded) {
    const ratebench::ChiSquareTest test = ratebench::TestMatrix(l.ecm);
    auto* item = new QTreeWidgetItem(lvChiSquared);
    item->setText(0, Q(l.name));
    item->setText(1, Q(F4(test.chi2)));
    item->setText(2, Q(F4(test.p)));
    // Symbol i uses columns 3 + 2i and 4 + 2i, and the bound tests the higher one. With 7 headers,
    // i = 1 ends at column 6 and fits, while i = 2 would need column 8 and stops the loop, so rows
    // beyond the first matrix's symbols are not shown. rowP must be at least as long as rowChi2.
    for (std::size_t i = 0; i < test.rowChi2.size() && 4 + 2 * static_cast<int>(i) < headers.size(); ++i) {
      item->setText(3 + 2 * static_cast<int>(i), Q(F4(test.rowChi2[i])));
      item->setText(4 + 2 * static_cast<int>(i), Q(F4(test.rowP[i])));
    }
    for (int c = 1; c < headers.size(); ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    const int icon = test.Icon(threshold);
    item->setIcon(0, icons[icon]);
    // The icon number is also kept as data, so a row's verdict can be read back without comparing
    // pictures.
    item->setData(0, Qt::UserRole, icon);
  }
  formkit::WidenToColumns(lvChiSquared, 3);
}

// Makes fresh alphabets from the sum, giving each symbol of its logical alphabet a counterpart
// with the same text in both. The previous alphabet objects are destroyed here. If the sum has no
// logical alphabet, both new ones get no symbols from it.
void TFormMetrics::UpdateECM() {
  m_lsa = std::make_unique<Vx::VxLogicalAlphabet>("Logical", new Vx::TLogicalSymbol<std::string>("?"),
                                                  new Vx::TLogicalSymbolCreator<std::string>());
  m_ssa = std::make_unique<Vx::VxSemanticAlphabet>("Semantic", new Vx::TSemanticSymbolCreator<std::string>());
  const std::vector<int> asked = m_ecm.GetAskedVector();
  const long long total = m_ecm.GetAskedCount();
  std::map<std::string, double> probs;
  if (const Vx::VxLogicalAlphabet* lsa = m_ecm.GetLSA()) {
    int i = 0;
    for (const auto& s : *lsa) {
      const std::string text = s->GetText();
      auto* l = m_lsa->NewSymbol();
      auto* m = m_ssa->NewSymbol();
      l->TextIn(text);
      m->TextIn(text);
      m_lsa->AddSymbol(l);
      m_ssa->AddSymbol(m);
      // A symbol's probability is its share of the asked symbols, with i following the alphabet's
      // order into the asked vector. Counts of 10 and 30 give 0.25 and 0.75; the cast keeps the
      // division from being cut to 0. A total of zero gives 0.0 instead of a division by zero. The
      // map is keyed by text, so of two symbols with equal text the later one counts.
      probs[text] =
          total > 0 && i < static_cast<int>(asked.size()) ? static_cast<double>(asked[i]) / total : 0.0;
      ++i;
    }
  }
  // Set after the loop, when all symbols have been added and the map is complete.
  m_ssa->SetSymbolsProb(probs);
  speller::FillCountGrid(sgECM, m_ecm.GetMatrix(), m_lsa.get());
}

void TFormMetrics::UpdateLSA() {
  ebLSA->setText(Q(speller::AlphabetLine(m_lsa.get())));
  if (m_lsa) ebLSASize->setText(QString::number(m_lsa->size()));
}

void TFormMetrics::UpdateSSA() {
  ebSSA->setText(Q(speller::AlphabetLine(m_ssa.get())));
  if (m_ssa) ebSSASize->setText(QString::number(m_ssa->size()));
}

void TFormMetrics::BitBtnSaveConfusionMatClick() {
  std::string path;
  // Either the chooser set from outside or the save dialog supplies the path. If the one in use
  // returns false, nothing is written and no message appears.
  if (m_save ? !m_save(path)
             : !speller::ChooseSaveFile(this, "ECM Save", {"Confusion Matrix (*.cm)", "All Files (*)"}, "cm",
                                        std::string(), path))
    return;
  if (!m_ecm.Write(path.c_str()))
    toolkit::ShowMessage(this, "ECM Save", "The matrix could not be written to " + path + ".",
                         platform::BoxIcon::Warning);
}

// Gives the list as tab-separated lines ending in CR LF, headers first, such as "ECM Name",
// "Chi-square" and "p-value" before any symbol columns. A cell never filled reads as empty text
// but still gets its tab, so the columns stay aligned for a matrix with fewer rows.
std::string TFormMetrics::ListText() const {
  std::string text;
  QTreeWidgetItem* head = lvChiSquared->headerItem();
  for (int c = 0; c < lvChiSquared->columnCount(); ++c) text += (c ? "\t" : "") + head->text(c).toStdString();
  text += "\r\n";
  for (int r = 0; r < lvChiSquared->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = lvChiSquared->topLevelItem(r);
    text += item->text(0).toStdString();
    for (int c = 1; c < lvChiSquared->columnCount(); ++c) text += "\t" + item->text(c).toStdString();
    text += "\r\n";
  }
  return text;
}

// Replaces the clipboard's content with plain text; the colour of a row's icon is not part of it.
void TFormMetrics::Button1Click() { QApplication::clipboard()->setText(Q(ListText())); }
