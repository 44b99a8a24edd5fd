/*
 * Builds the inspector dialog and fills it from a confusion matrix. The constructor only lays out
 * widgets and sets the controls; each show event runs UpdateECM, which writes the matrix views and
 * figures and calls UpdateEOM for everything that depends on the corrector. Changes of the undo,
 * probability, correction and mode controls call UpdateEOM alone. UpdateECM has to run first,
 * because it sets the column headings of lvEOM. Copying reads the text back from lvMatrix, while
 * saving goes to the matrix itself. With a null matrix both update methods return at once and the
 * views stay empty.
 */
#include "spellerkit/confusionmatform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/helpers/wheelscroll.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/metrics.h"
#include "syscore/filedialogs.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"

namespace {

using toolkit::NumberFormat;

// F writes fixed-point text, G the general form that UpdateECM uses for p values: with four fixed
// decimals 0.00000272 would read as 0.0000, while the general form keeps its leading digits.
std::string F(double v, int p, int d) { return toolkit::FloatToStrF(v, NumberFormat::Fixed, p, d); }
std::string G(double v, int p, int d) { return toolkit::FloatToStrF(v, NumberFormat::General, p, d); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QTreeWidget* MakeList(QWidget* parent, const char* name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every symbol's name ("StimulusCode_01" among eleven others) and every
  // figure whole: a cut p value ("2.72" of "2.72E-6") would read as another.
  formkit::FitColumnsToText(list);
  list->setMinimumHeight(200);
  return list;
}

QLineEdit* Box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  // Wide enough for a figure of eight digits with its sign and point.
  const int wide = e->fontMetrics().horizontalAdvance("-0000.000000") + 16;
  // The maximum can't fall below the minimum: a computed width of 90 lets the box range from 90 to
  // 110, and a width of 130 fixes it at 130.
  e->setMinimumWidth(wide);
  e->setMaximumWidth(std::max(110, wide));
  return e;
}

// Two labelled read-only figures, one a row, added to the group's layout.
void AddTwoFigures(QWidget* group, QBoxLayout* layout, const char* label1, QLineEdit* box1,
                   const char* label2, QLineEdit* box2) {
  auto* grid = new QGridLayout;
  auto* first = new QLabel(label1, group);
  auto* second = new QLabel(label2, group);
  first->setBuddy(box1);
  second->setBuddy(box2);
  grid->addWidget(first, 0, 0);
  grid->addWidget(box1, 0, 1);
  grid->addWidget(second, 1, 0);
  grid->addWidget(box2, 1, 1);
  layout->addLayout(grid);
}

// Button ids count up from 0 in the order of the items, and the first button starts checked.
// UpdateEOM tests these ids by number, so inserting or reordering captions changes what a choice
// computes unless the tests there change too. The button group is a child of the group box and is
// deleted with it.
QButtonGroup* Radios(QWidget* parent, QBoxLayout* layout, const char* title,
                     std::initializer_list<const char*> items, const char* name) {
  auto* box = new QGroupBox(title, parent);
  auto* v = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  int id = 0;
  for (const char* item : items) {
    auto* r = new QRadioButton(item, box);
    group->addButton(r, id);
    if (id++ == 0) r->setChecked(true);
    v->addWidget(r);
  }
  layout->addWidget(box);
  return group;
}

// Every figure box shows its text from the first character.
void ShowFromStart(QWidget* form) {
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) e->setCursorPosition(0);
}

// The figure of a kernel call, or "***" when it fails or is not defined.
template <class Fn>
std::string Figure(Fn fn, int p, int d) {
  // The kernel call comes in as a function so that it runs, and may throw, inside this try. One
  // figure that can't be computed then reads "***" and the remaining ones are still filled.
  try {
    const double v = fn();
    if (!std::isfinite(v)) return "***";
    return F(v, p, d);
  } catch (...) {
    return "***";
  }
}

// Why a symbol's super-tax cost has no finite value: the walk of selections
// and undos that ends with the symbol never ends, for it or for the mean over
// the asked symbols that each cost counts in.
std::string NoCostReason(const Vx::ConfusionMatrix& cm, int undoRow, int row,
                         const std::vector<std::string>& names) {
  // The matrix is read as n rows with n + 1 columns: cell [r][r] holds the right answers of row r,
  // column n its abstentions. The checks below run in a fixed order, the undo row first, then the
  // symbol's own row, then the other rows, and the first one that applies gives the text.
  const EasyMat<int>& m = cm.GetMatrix();
  const int n = static_cast<int>(m.size());
  auto total = [&](int r) {
    long long t = 0;
    for (int v : m[r]) t += v;
    return t;
  };
  auto name = [&](int r) {
    return r >= 0 && r < static_cast<int>(names.size()) ? names[r] : std::to_string(r);
  };
  if (undoRow >= 0 && undoRow < n) {
    const long long t = total(undoRow);
    // A row's total is right + wrong + abstained, so this holds when the right answers do not
    // outnumber the wrong ones. With 4 right, 4 wrong and 2 abstained, 2 * 4 + 2 = 10 <= 10 is
    // true; with 5 right, 4 wrong and 1 abstained, 11 <= 10 is false. An undo row without trials
    // is reported as well.
    if (t == 0 || 2 * m[undoRow][undoRow] + m[undoRow][n] <= t)
      return "The undo symbol " + name(undoRow) + " is classified right in " +
             std::to_string(m[undoRow][undoRow]) + " of its " + std::to_string(t) +
             " trials: too rarely for a wrong selection to be undone, so no cost has a bound.";
  }
  if (row >= 0 && row < n && m[row][row] == 0)
    return name(row) + " is never classified right: its selection never ends.";
  // An abstention selects nothing and is not counted as wrong: without an undo row, 10 trials with
  // 7 right and 1 abstained leave 2 wrong.
  auto wrong = [&](int r) { return total(r) - m[r][r] - m[r][n] - (undoRow >= 0 ? m[r][undoRow] : 0); };
  if (undoRow < 0 && row >= 0 && row < n && wrong(row) > 0)
    return "Without an undo symbol (Undo unticked) a wrong selection of " + name(row) +
           " is never corrected: its cost has no bound.";
  // The symbol's own row has given no reason, so the cause is looked for among the rows that enter
  // the mean. Rows without trials have no part in it, and the undo row has already been tested
  // above.
  for (int r = 0; r < n; ++r) {
    if (r == undoRow || total(r) == 0) continue;
    if (m[r][r] == 0 || (undoRow < 0 && wrong(r) > 0))
      return "Each cost counts in the mean over the asked symbols, and the selection of " + name(r) +
             " never ends (" +
             (m[r][r] == 0 ? "never classified right"
                           : "a wrong selection, without an undo symbol, is never corrected") +
             ").";
  }
  return "The costs of this matrix have no bound.";
}

}  // namespace

TFormConfusionMat::TFormConfusionMat(QWidget* owner, const Vx::ConfusionMatrix* matrix, int undoRow)
    : QDialog(owner), m_ecm(matrix) {
  setWindowTitle("Extended Confusion Matrix (ECM) Inspector");
  // The matrices and the figures scroll as one body on a screen smaller than
  // they need; the buttons stay below it, always in view.
  auto* outer = new QVBoxLayout(this);
  auto* body = new QWidget(this);
  auto* root = new QVBoxLayout(body);
  root->setContentsMargins(0, 0, 0, 0);
  auto* scroll = formkit::ScrollingBody(this, body);
  outer->addWidget(scroll, 1);

  // The pages and groups are created with the dialog as parent, but adding them to the layout of
  // body makes them children of body. That is why they scroll, while the buttons, added to outer,
  // do not.
  root->addWidget(BuildMatrixPages(), 2);
  auto* lower = new QHBoxLayout;
  lower->addWidget(BuildMetricsBox());
  lower->addWidget(BuildEfficiencyBox());
  lower->addWidget(BuildReliabilityBox());
  root->addLayout(lower, 1);
  outer->addLayout(BuildButtons());

  const int rows = m_ecm ? m_ecm->GetRowCount() : 0;
  udUndo->setMinimum(0);
  udUndo->setMaximum(std::max(0, rows - 1));
  // Without an undo symbol the index is preset to the last row, ready for when Undo is ticked.
  // With no rows the value would be -1, which the spin box holds at its minimum of 0.
  udUndo->setValue(undoRow >= 0 ? undoRow : rows - 1);
  if (undoRow < 0) {
    cbUndo->setChecked(false);
    PanelUndo->setVisible(false);
  }
  // The signals are connected after the starting values are set, so setting those does not run
  // UpdateEOM on a half-built dialog. The first fill comes with showEvent.
  connect(cbUndo, &QCheckBox::toggled, this, [this](bool on) {
    PanelUndo->setVisible(on);
    UpdateEOM();
  });
  connect(udUndo, &QSpinBox::valueChanged, this, [this] { UpdateEOM(); });
  // idClicked follows clicks by the user, not setChecked from code, so code that switches one of
  // these choices has to call UpdateEOM itself.
  for (QButtonGroup* g : {rgLSProb, rgErrorCorrection, rgEOMMode})
    connect(g, &QButtonGroup::idClicked, this, [this] { UpdateEOM(); });
  formkit::FitToScreen(this, QSize(1100, 900));
}

QTabWidget* TFormConfusionMat::BuildMatrixPages() {
  PageControl1 = new QTabWidget(this);
  // Each entry holds the address of the member it belongs to, so a single loop can build the pages
  // and store every list in its own field. The order here is the order of the tabs.
  struct Tab {
    const char* caption;
    const char* name;
    QTreeWidget** list;
  } tabs[] = {{"Extended Confusion Matrix", "lvMatrix", &lvMatrix},
              {"Probability Matrix", "lvMatrix100", &lvMatrix100},
              {"Performance Matrix", "lvMatrixPerSymbol", &lvMatrixPerSymbol},
              {"Extended Overtime Matrix", "lvEOM", &lvEOM},
              {"Misclassification Probability Matrix", "lvMPM", &lvMPM}};
  for (const Tab& t : tabs) {
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    auto* cols = new QLabel("Classified/Predicted", page);
    cols->setAlignment(Qt::AlignCenter);
    auto* rows = new QLabel("Actual", page);
    grid->addWidget(cols, 0, 1);
    grid->addWidget(rows, 1, 0);
    *t.list = MakeList(page, t.name);
    grid->addWidget(*t.list, 1, 1);
    PageControl1->addTab(page, t.caption);
  }
  return PageControl1;
}

QGroupBox* TFormConfusionMat::BuildMetricsBox() {
  // Figures of the matrix.
  auto* metrics = new QGroupBox("Metrics", this);
  auto* mg = new QGridLayout(metrics);
  mg->setVerticalSpacing(2);
  int r = 0;
  // Places one row of up to five cells. A null argument leaves its cell empty, and r, captured by
  // reference, moves on, so the order of the calls is the order of the rows.
  auto line = [&](const char* label, QLineEdit* count, QLineEdit* perc, const char* unit, const char* note) {
    mg->addWidget(new QLabel(label, metrics), r, 0);
    if (count) mg->addWidget(count, r, 1);
    if (perc) mg->addWidget(perc, r, 2);
    if (unit) mg->addWidget(new QLabel(unit, metrics), r, 3);
    if (note) mg->addWidget(new QLabel(note, metrics), r, 4);
    ++r;
  };
  ebAsked = Box(metrics, "ebAsked");
  ebCorrectCount = Box(metrics, "ebCorrectCount");
  ebCorrectPerc = Box(metrics, "ebCorrectPerc");
  ebWrongCount = Box(metrics, "ebWrongCount");
  ebWrongPerc = Box(metrics, "ebWrongPerc");
  ebIndetCount = Box(metrics, "ebIndetCount");
  ebIndetPerc = Box(metrics, "ebIndetPerc");
  line("Asked", ebAsked, nullptr, nullptr, nullptr);
  line("Correct", ebCorrectCount, ebCorrectPerc, "[%]", "(Accuracy)");
  line("Wrong", ebWrongCount, ebWrongPerc, "[%]", "(Error Rate)");
  line("Abstens.", ebIndetCount, ebIndetPerc, "[%]", nullptr);
  struct Bits {
    const char* label;
    const char* name;
    QLineEdit** box;
  } bits[] = {{"H max", "ebHMax", &ebHMax},
              {"H Asked", "ebAskedH", &ebAskedH},
              {"Mutual Information", "ebMI", &ebMI},
              {"ITR (Wolpaw)", "ebITRWolpaw", &ebITRWolpaw},
              {"ITR (Nykopp)", "ebITRNykopp", &ebITRNykopp},
              {"Channel Capacity", "ebCapacity", &ebCapacity},
              {"Equivocation", "ebE", &ebE}};
  for (const Bits& b : bits) {
    *b.box = Box(metrics, b.name);
    line(b.label, nullptr, *b.box, "bits/symbol", nullptr);
  }
  ebKappa = Box(metrics, "ebKappa");
  line("Cohen's Kappa (Ignore Abstens.)", nullptr, ebKappa, nullptr, nullptr);
  ebSensitivity = Box(metrics, "ebSensitivity");
  ebSpecificity = Box(metrics, "ebSpecificity");
  const int tprRow = r;
  line("True Positive Rate", nullptr, ebSensitivity, "[%]", "(Sensitivity)");
  line("True Negative Rate", nullptr, ebSpecificity, "[%]", "(Specificity)");
  // Greys out both rate rows together with their labels and units. The test for null is needed
  // because these rows have no count box, which leaves their column 1 empty. UpdateECM still
  // writes the two boxes, as a disabled box accepts setText.
  for (int row = tprRow; row < r; ++row)
    for (int c = 0; c < 5; ++c)
      if (auto* item = mg->itemAtPosition(row, c); item && item->widget()) item->widget()->setEnabled(false);
  return metrics;
}

QGroupBox* TFormConfusionMat::BuildEfficiencyBox() {
  // Error-correction figures.
  auto* eff = new QGroupBox("Efficiency Metrics", this);
  auto* ev = new QVBoxLayout(eff);
  ebEfficiency = Box(eff, "ebEfficiency");
  ebESC = Box(eff, "ebESC");
  AddTwoFigures(eff, ev, "Efficiency", ebEfficiency, "Estimated Selection Cost (ESC) per selection", ebESC);
  auto* undoRowLayout = new QHBoxLayout;
  cbUndo = new QCheckBox("Undo", eff);
  cbUndo->setObjectName("cbUndo");
  // Ticked by default; the constructor unticks it and hides PanelUndo when the caller names no
  // undo row.
  cbUndo->setChecked(true);
  PanelUndo = new QWidget(eff);
  auto* pl = new QHBoxLayout(PanelUndo);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(new QLabel("Index", PanelUndo));
  udUndo = new QSpinBox(PanelUndo);
  udUndo->setObjectName("udUndo");
  pl->addWidget(udUndo);
  undoRowLayout->addWidget(cbUndo);
  undoRowLayout->addWidget(PanelUndo);
  ev->addLayout(undoRowLayout);
  auto* radios = new QHBoxLayout;
  // UpdateEOM compares the checked id of both groups with 1, which is "Equiprobable" here and
  // "Smart" in the next group.
  rgLSProb = Radios(eff, radios, "LS Probability", {"From ECM", "Equiprobable"}, "rgLSProb");
  rgErrorCorrection = Radios(eff, radios, "Error Correction", {"Standard", "Smart"}, "rgErrorCorrection");
  ev->addLayout(radios);
  auto* modes = new QHBoxLayout;
  rgEOMMode =
      Radios(eff, modes, "EOM Mode", {"EOM", "EOM Sel", "EOM ReSel", "EOM PrevSel", "EOM Undo"}, "rgEOMMode");
  ev->addLayout(modes);
  ev->addWidget(new QLabel("SuperTax Vector", eff));
  lvCostVector = MakeList(eff, "lvCostVector");
  lvCostVector->setHeaderLabels({"LS", "Cost"});
  ev->addWidget(lvCostVector);
  return eff;
}

QGroupBox* TFormConfusionMat::BuildReliabilityBox() {
  // Chi-square test.
  auto* rel = new QGroupBox("Reliability test", this);
  auto* rv = new QVBoxLayout(rel);
  ebChiSquare = Box(rel, "ebChiSquare");
  ebChiPVal = Box(rel, "ebChiPVal");
  AddTwoFigures(rel, rv, "Chi-Square", ebChiSquare, "p", ebChiPVal);
  lvLSTests = MakeList(rel, "lvLSTests");
  lvLSTests->setHeaderLabels({"LS", "Chi-square", "p"});
  rv->addWidget(lvLSTests);
  return rel;
}

QHBoxLayout* TFormConfusionMat::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(toolkit::MakeVersionLabel(this));
  buttons->addStretch(1);
  auto* copy = new QPushButton("Copy ECM to Clipboard", this);
  auto* save = new QPushButton("Save ECM...", this);
  auto* close = new QPushButton("Close", this);
  buttons->addWidget(copy);
  buttons->addWidget(save);
  buttons->addWidget(close);
  connect(copy, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(save, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  return buttons;
}

// Nothing is freed by hand: the widgets are deleted by their Qt parents, and the matrix stays the
// caller's.
TFormConfusionMat::~TFormConfusionMat() = default;

// Each showing reads the matrix again, so changes the caller made while the dialog was hidden
// appear then. Changes made while it is open need a call of UpdateECM.
void TFormConfusionMat::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateECM();
}

int TFormConfusionMat::GetUndoIndex() const { return cbUndo->isChecked() ? udUndo->value() : -1; }

// Every row first gets its number as a name, then the index map replaces it by the symbol's text.
// A row the map doesn't mention keeps its number, and indices outside the matrix are ignored. The
// matrix must not be null; both update methods check that before calling.
std::vector<std::string> TFormConfusionMat::Names() const {
  const int n = m_ecm->GetRowCount();
  std::vector<std::string> names(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) names[static_cast<size_t>(i)] = std::to_string(i);
  for (const auto& [text, index] : m_ecm->GetIndexMap())
    if (index >= 0 && index < n) names[static_cast<size_t>(index)] = text;
  return names;
}

QColor TFormConfusionMat::CellColour(int count, int rowTotal, bool diagonal) {
  if (count == 0) return QColor(255, 255, 255);
  int s = 0;
  if (rowTotal != 0) {
    // The share of the row is taken off the two fading channels: 5 of 20 gives 63.75, cut to 63,
    // so s = 192 and the cell is (192, 255, 192) on the diagonal or (255, 192, 192) off it. A full
    // share gives s = 0, the deepest shade. The mask keeps s within 0 to 255 even if the count
    // exceeds the total.
    const float share = static_cast<float>(count) / static_cast<float>(rowTotal) * 255.0f;
    s = (255 - static_cast<int>(share)) & 0xFF;
  }
  return diagonal ? QColor(s, 255, s) : QColor(255, s, s);
}

void TFormConfusionMat::UpdateECM() {
  if (!m_ecm) return;
  const auto& M = m_ecm->GetMatrix();
  const int N = m_ecm->GetRowCount();
  const int cols = N > 0 ? static_cast<int>(M[0].size()) : 0;
  const std::vector<std::string> names = Names();
  const std::vector<int> A = m_ecm->GetAskedVector();
  const std::vector<int> C = m_ecm->GetClassifiedVector();
  const long long T = m_ecm->GetAskedCount();
  const EasyMat<double> P = m_ecm->GetPerfMat();

  // Clears the rows, so a repeated UpdateECM does not append to old ones, and sets the headings.
  // "Input" takes column 0, which shifts matrix column j to list column j + 1 throughout this
  // file.
  auto header = [&](QTreeWidget* list, const char* last) {
    list->clear();
    QStringList labels{"Input"};
    for (const auto& n : names) labels << Q(n);
    labels << "Abstentions";
    if (last) labels << last;
    list->setHeaderLabels(labels);
    for (int c = 1; c < labels.size(); ++c)
      list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  };
  auto addRow = [](QTreeWidget* list, const QString& caption, const std::vector<std::string>& cells) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, caption);
    for (size_t c = 0; c < cells.size(); ++c) {
      item->setText(static_cast<int>(c) + 1, Q(cells[c]));
      item->setTextAlignment(static_cast<int>(c) + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
  };
  header(lvMatrix, "ASKED");
  header(lvMatrix100, "ASKED");
  header(lvMatrixPerSymbol, "ASKED");
  header(lvMPM, "WRONG");
  header(lvEOM, nullptr);

  // Counts, with the cells coloured by their share of the row.
  for (int i = 0; i < N; ++i) {
    std::vector<std::string> cells;
    for (int j = 0; j < cols; ++j) cells.push_back(std::to_string(M[i][j]));
    cells.push_back(std::to_string(A[i]));
    QTreeWidgetItem* item = addRow(lvMatrix, Q(names[i]), cells);
    // Only the symbol columns are coloured; the abstentions and the "ASKED" total stay plain.
    for (int j = 0; j < N && j < cols; ++j) item->setBackground(j + 1, CellColour(M[i][j], A[i], j == i));
  }
  {
    // The closing row holds the column totals and gets no "ASKED" cell. CountsText relies on this
    // row being the last.
    std::vector<std::string> cells;
    for (int v : C) cells.push_back(std::to_string(v));
    addRow(lvMatrix, "CLASS.", cells);
  }
  // Probabilities over all trials.
  for (int i = 0; i < N; ++i) {
    std::vector<std::string> cells;
    // Multiplying by 100.0 first makes the division a floating-point one: 3 of 120 trials gives
    // 2.50. With no trials there is no share, so the cells read "-".
    for (int j = 0; j < cols; ++j) cells.push_back(T < 1 ? "-" : F(M[i][j] * 100.0 / T, 7, 2));
    cells.push_back(T < 1 ? "-" : F(A[i] * 100.0 / T, 7, 2));
    addRow(lvMatrix100, Q(names[i]), cells);
  }
  {
    std::vector<std::string> cells;
    for (int v : C) cells.push_back(T < 1 ? "-" : F(v * 100.0 / T, 7, 2));
    addRow(lvMatrix100, "CLASS.", cells);
  }
  // Per-row performance and misclassification probabilities.
  for (int i = 0; i < N; ++i) {
    std::vector<std::string> perf, mis;
    float wrong = 0.0f;
    for (int j = 0; j < cols; ++j) {
      // A symbol that was never asked has no shares of its own, so its cells read "-" instead of a
      // figure.
      if (A[i] == 0) {
        perf.push_back("-");
        mis.push_back("-");
        continue;
      }
      perf.push_back(F(P[i][j] * 100.0, 7, 2));
      // The diagonal is set to zero and left out of the sum, so "WRONG" adds up every other cell
      // of the row, the abstention column included: shares of 0.7 right, 0.2 wrong and 0.1
      // abstained give 30.00.
      if (j == i) {
        mis.push_back("0.00");
      } else {
        mis.push_back(F(P[i][j] * 100.0, 7, 2));
        wrong += static_cast<float>(P[i][j]);
      }
    }
    perf.push_back(A[i] == 0 ? "-" : F(A[i] * 100.0 / A[i], 7, 2));
    mis.push_back(A[i] == 0 ? "-" : F(static_cast<double>(wrong * 100.0f), 7, 2));
    addRow(lvMatrixPerSymbol, Q(names[i]), perf);
    addRow(lvMPM, Q(names[i]), mis);
  }

  // Runs after the headings of lvEOM are set above, since UpdateEOM writes only its rows.
  UpdateEOM();

  ebAsked->setText(QString::number(T));
  const Vx::ConfusionMatrix& cm = *m_ecm;
  ebHMax->setText(Q(Figure([&] { return Vx::GetHMax(cm, 2); }, 8, 5)));
  ebAskedH->setText(Q(Figure([&] { return Vx::GetAskedH(cm, 2); }, 8, 5)));
  ebMI->setText(Q(Figure([&] { return Vx::GetMutualInformation(cm, 2); }, 8, 5)));
  ebE->setText(Q(Figure([&] { return Vx::GetE(cm, 2); }, 8, 5)));
  ebITRWolpaw->setText(Q(Figure([&] { return Vx::GetITR_Wolpaw(cm); }, 8, 5)));
  ebITRNykopp->setText(Q(Figure([&] { return Vx::GetITR_Nykopp(cm); }, 8, 5)));
  // Nykopp's rate is the capacity of the channel the matrix describes, with
  // abstention as one more output.
  ebCapacity->setText(ebITRNykopp->text());
  ebKappa->setText(Q(Figure([&] { return Vx::GetKappa(cm); }, 8, 5)));
  // The two rates stand beside "[%]": the kernel's fractions in percent.
  ebSensitivity->setText(Q(Figure([&] { return Vx::GetTPR(cm) * 100.0; }, 8, 5)));
  ebSpecificity->setText(Q(Figure([&] { return Vx::GetTNR(cm) * 100.0; }, 8, 5)));

  // The shares below divide by T, so a matrix without trials gets empty boxes instead.
  if (T != 0) {
    ebIndetCount->setText(QString::number(m_ecm->GetAbstCount()));
    ebCorrectCount->setText(QString::number(m_ecm->GetCorrectCount()));
    ebWrongCount->setText(QString::number(m_ecm->GetWrongCount()));
    ebIndetPerc->setText(Q(F(m_ecm->GetAbstCount() * 100.0 / T, 8, 5)));
    ebCorrectPerc->setText(Q(F(m_ecm->GetCorrectCount() * 100.0 / T, 8, 5)));
    ebWrongPerc->setText(Q(F(m_ecm->GetWrongCount() * 100.0 / T, 8, 5)));
    std::vector<double> perRow;
    // One call returns the statistic of the whole matrix and fills perRow with one value per row
    // for the list below.
    const double chi2 = Vx::GetChi2Vector(cm, perRow);
    // A row nobody was asked for (or a matrix of one symbol) has no test:
    // it reads "-" as in the other views.
    auto chi = [](double x) { return std::isfinite(x) ? Q(F(x, 6, 4)) : QString("-"); };
    auto p = [](double x) { return std::isfinite(x) ? Q(G(Vx::GetChi2P(x), 6, 4)) : QString("-"); };
    ebChiSquare->setText(chi(chi2));
    ebChiPVal->setText(p(chi2));
    lvLSTests->clear();
    for (int i = 0; i < N; ++i) {
      // A row beyond the end of perRow is given NaN, which chi and p both turn into "-".
      const double x = i < static_cast<int>(perRow.size()) ? perRow[i] : std::nan("");
      auto* item = new QTreeWidgetItem(lvLSTests);
      item->setText(0, Q(names[i]));
      item->setText(1, chi(x));
      item->setText(2, p(x));
    }
    formkit::WidenToColumns(lvLSTests);
  } else {
    for (QLineEdit* e : {ebIndetCount, ebCorrectCount, ebWrongCount, ebIndetPerc, ebCorrectPerc, ebWrongPerc})
      e->clear();
  }
  ShowFromStart(this);
}

// Recomputes everything that depends on the corrector, the undo row or the probability choice.
// Both lists are emptied first, as the rows are appended anew on each call.
void TFormConfusionMat::UpdateEOM() {
  if (!m_ecm) return;
  lvEOM->clear();
  lvCostVector->clear();
  std::unique_ptr<Vx::ErrorCorrector> corrector;
  if (rgErrorCorrection->checkedId() == 1)
    corrector = std::make_unique<Vx::SmartCorrector>();
  else
    corrector = std::make_unique<Vx::StandardCorrector>();
  // An index of -1 stands for no undo symbol and is handed on as it is to the corrector, to GetESC
  // and to NoCostReason.
  const int u = GetUndoIndex();
  EasyMat<double> eom;
  // The case numbers are the button ids from BuildEfficiencyBox: 1 is "EOM Sel", 4 is "EOM Undo",
  // and "EOM" with id 0 takes the default branch.
  switch (rgEOMMode->checkedId()) {
    case 1:
      eom = corrector->GetEOMSel(*m_ecm, u);
      break;
    case 2:
      eom = corrector->GetEOMReSel(*m_ecm, u);
      break;
    case 3:
      eom = corrector->GetEOMPrevSel(*m_ecm, u);
      break;
    case 4:
      eom = corrector->GetEOMUndo(*m_ecm, u);
      break;
    default:
      eom = corrector->GetEOM(*m_ecm, u);
      break;
  }
  const std::vector<double> S = corrector->GetSuperTaxVector(*m_ecm, u);
  const std::vector<std::string> names = Names();
  const std::vector<int> A = m_ecm->GetAskedVector();
  const int N = m_ecm->GetRowCount();
  for (size_t i = 0; i < S.size() && static_cast<int>(i) < N; ++i) {
    auto* item = new QTreeWidgetItem(lvEOM);
    item->setText(0, Q(names[i]));
    // Runs to N inclusive, because the abstentions follow the N symbols: with 3 symbols j goes
    // from 0 to 3 and fills list columns 1 to 4. The bounds in has let a smaller result show "-"
    // rather than be read past its end.
    for (int j = 0; j <= N; ++j) {
      const bool has = A[i] != 0 && i < eom.size() && j < static_cast<int>(eom[i].size());
      item->setText(j + 1, has ? Q(F(eom[i][j], 4, 2)) : "-");
      item->setTextAlignment(j + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  for (int i = 0; i < N; ++i) {
    auto* item = new QTreeWidgetItem(lvCostVector);
    item->setText(0, Q(names[i]));
    const bool has = A[i] != 0 && i < static_cast<int>(S.size());
    // Two cases read "-": a symbol never asked, or without an entry in S, gets no explanation,
    // while an asked one whose cost is not finite gets the reason as a tooltip on both of its
    // cells.
    if (has && !std::isfinite(S[i])) {
      item->setText(1, "-");
      item->setToolTip(1, Q(NoCostReason(*m_ecm, u, i, names)));
      item->setToolTip(0, item->toolTip(1));
    } else {
      item->setText(1, has ? Q(F(S[i], 4, 4)) : "-");
    }
  }
  formkit::WidenToColumns(lvCostVector);
  const double esc = Vx::GetESC(*m_ecm, *corrector, u, rgLSProb->checkedId() == 1);
  // Written as a negated comparison so that NaN is refused along with zero and negative costs.
  // Efficiency is the reciprocal of the cost, so a cost of 2.5 gives 0.4.
  if (!(esc > 0) || !std::isfinite(esc)) {
    ebESC->setText("***");
    ebEfficiency->setText("***");
  } else {
    ebESC->setText(Q(F(esc, 8, 5)));
    ebEfficiency->setText(Q(F(1.0 / esc, 8, 5)));
  }
  ShowFromStart(this);
}

// Reads the list widget, not the matrix, so the text is what UpdateECM last showed; before the
// first showing it holds no counts. For symbols A and B the first line is Input, A, B,
// Abstentions, ASKED, separated by tabs.
std::string TFormConfusionMat::CountsText() const {
  std::string text;
  QTreeWidgetItem* head = lvMatrix->headerItem();
  for (int c = 0; c < lvMatrix->columnCount(); ++c) {
    if (c) text += "\t";
    text += head->text(c).toStdString();
  }
  text += "\r\n";
  for (int r = 0; r < lvMatrix->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = lvMatrix->topLevelItem(r);
    text += item->text(0).toStdString();
    for (int c = 1; c < lvMatrix->columnCount(); ++c) {
      // Stopping here keeps the last line from ending in a stray tab. An empty cell anywhere else
      // is still written, so the columns stay aligned.
      if (item->text(c).isEmpty() && c == lvMatrix->columnCount() - 1 &&
          r == lvMatrix->topLevelItemCount() - 1)
        break;  // the "CLASS." row has no "ASKED" cell
      text += "\t" + item->text(c).toStdString();
    }
    text += "\r\n";
  }
  return text;
}

void TFormConfusionMat::BitBtn2Click() { QApplication::clipboard()->setText(Q(CountsText())); }

// The dialog proposes the matrix's own name as file name, and cancelling leaves without writing. A
// failed Write is reported with the full path and the inspector stays open, so the user can try
// another place.
void TFormConfusionMat::BitBtnSaveClick() {
  if (!m_ecm) return;
  syscore::SuffixSaveDialog dialog(this, "Save ECM", QString(), "cm");
  dialog.setNameFilters({"Confusion Matrix (*.cm)", "All Files (*)"});
  dialog.selectFile(Q(m_ecm->GetName()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = syscore::WithSuffix(dialog.selectedFiles().front(), "cm").toStdString();
  if (!m_ecm->Write(path.c_str())) {
    toolkit::ShowMessage(this, "Save ECM...", "The matrix could not be written to " + path,
                         platform::BoxIcon::Warning);
  }
}
