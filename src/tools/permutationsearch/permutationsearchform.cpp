/*
 * Rates encoders by the efficiency they reach with one confusion matrix, a loaded semantic
 * alphabet and the chosen error correction. FormActivate fills the matrix and encoder lists once.
 * Changing the matrix, the correction or the alphabet runs Evaluate, which rates the encoders as
 * they stand; BitBtnOptimizeClick runs the longer search as a job and hands its rows to the
 * results model. Both bind the corrector and matrix to m_control first and then set one encoder
 * after another.
 */
#include "tools/permutationsearch/permutationsearchform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <string>

#include "formkit/helpers/screenfit.h"
#include "formkit/speller/codingform.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/searchresults.h"
#include "spellerkit/toolwidgets.h"
#include "toolkit/jobrunner.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"

namespace permutationsearch {

using speller::Q;

namespace {

std::string F(double v, int p, int d) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, p, d); }

// This tool's cost is the code's: the selections one semantic symbol takes
// (the inverse of the efficiency), not the matrix's cost per selection.
constexpr const char* kCostCaption = "ESC per semantic symbol";

// What an order of the logical alphabet gives the user: each semantic
// symbol's codeword as the symbols' texts, and the undo symbol. Orders that
// differ only in where the undo symbol stands give the same code.
std::string Assignment(const Vx::TEncoder& e) {
  // The separators keep different splits apart: without them the codewords "ab", "c" and "a", "bc"
  // would give one key, and the second code would be dropped as a duplicate. A null symbol adds an
  // empty text.
  std::string key;
  for (const auto& s : *e.GetSSA()) {
    for (const Vx::VxLogicalSymbol* l : e.EncodeOne(s.get(), false)) key += (l ? l->GetText() : "") + '\x1f';
    key += '\x1e';
  }
  if (const Vx::VxLogicalSymbol* undo = e.GetUndoSymbol()) key += undo->GetText();
  return key;
}

}  // namespace

// Builds the controls and their connections; the folder is not scanned here but at the first
// activation.
TOptimizerMainForm::TOptimizerMainForm(QWidget* parent, std::string folder)
    : ToolForm(parent),
      m_folder(std::move(folder)),
      m_ssa(std::make_unique<Vx::VxSemanticAlphabet>("Semantic", new Vx::TSemanticSymbolCreator<char>())) {
  if (m_folder.empty()) m_folder = speller::WorkingFolder();
  setWindowTitle("Vx++ Toy: Optimizer");
  auto* layout = new QVBoxLayout(this);

  auto* gbSSA = new QGroupBox("Semantic Alphabet (SA)", this);
  {
    auto* h = new QHBoxLayout(gbSSA);
    BtnLoadSSA = speller::MakeButton(gbSSA, "BtnLoadSSA", "Load ...");
    ebSSA = speller::ReadOnlyBox(gbSSA, "ebSSA");
    ebSSASize = speller::ReadOnlyBox(gbSSA, "ebSSASize", 60);
    h->addWidget(BtnLoadSSA);
    h->addWidget(ebSSA, 1);
    h->addWidget(new QLabel("Size", gbSSA));
    h->addWidget(ebSSASize);
  }
  layout->addWidget(gbSSA);

  layout->addWidget(speller::MakeMatrixGroup(this, lvConfusionMat, BitBtnConfusionMatView));

  auto* gbEncoding = new QGroupBox("Encoders", this);
  {
    auto* l = new QVBoxLayout(gbEncoding);
    lvEncoders = speller::MakeReportList(gbEncoding, "lvEncoders",
                                         {"Name", "FileName", "SSA", "LSA", "Efficiency", kCostCaption},
                                         {150, 200, 100, 100, 65, 0}, true);
    lvEncoders->headerItem()->setTextAlignment(4, Qt::AlignRight);
    lvEncoders->headerItem()->setTextAlignment(5, Qt::AlignRight);
    lvEncoders->setColumnWidth(5, std::max(140, lvEncoders->header()->sectionSizeHint(5)));
    l->addWidget(lvEncoders);
    BitBtnEncodingView = speller::MakeButton(gbEncoding, "BitBtnEncodingView", "View...");
    l->addWidget(BitBtnEncodingView, 0, Qt::AlignRight);
  }
  layout->addWidget(gbEncoding, 1);

  auto* GroupBox1 = new QGroupBox("Simulations", this);
  {
    auto* g = new QGridLayout(GroupBox1);
    cbAllPermutations = new QCheckBox("Test all LA permutations", GroupBox1);
    cbAllPermutations->setObjectName("cbAllPermutations");
    cbAllPermutations->setChecked(true);
    BitBtnOptimize = speller::MakeButton(GroupBox1, "BitBtnOptimize", "Evaluate...");
    auto* settings = new QVBoxLayout;
    settings->addWidget(cbAllPermutations);
    settings->addWidget(speller::MakeCorrectionGroup(GroupBox1, rgErrorCorrection));
    settings->addWidget(BitBtnOptimize);
    settings->addStretch();
    g->addLayout(settings, 0, 0, 2, 1);
    m_results = new speller::SearchResultsModel(kCostCaption, this);
    lvResults = speller::MakeResultsView(GroupBox1, m_results);
    lvResults->setColumnWidth(5, lvResults->horizontalHeader()->sectionSizeHint(5));
    g->addWidget(lvResults, 0, 1);
    BitBtnResults = speller::MakeButton(GroupBox1, "BitBtnResults", "View...");
    g->addWidget(BitBtnResults, 1, 1, Qt::AlignRight);
    g->setColumnStretch(1, 1);
  }
  layout->addWidget(GroupBox1, 1);

  layout->addLayout(speller::MakeBottomBar(this, BitBtn2, lblVersion));
  formkit::FitToScreen(this, QSize(960, 820));

  connect(BtnLoadSSA, &QPushButton::clicked, this, [this] {
    if (std::string path; speller::ChooseAlphabetFile(this, false, path)) LoadSSA(path);
  });
  // A new matrix changes the figures, so the encoders are rated again; selecting encoders further
  // down only changes which buttons are enabled.
  connect(lvConfusionMat, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateButtons();
    Evaluate();
  });
  connect(rgErrorCorrection, &QButtonGroup::idClicked, this, [this] { Evaluate(); });
  connect(lvEncoders, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(lvResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });
  // A model reset clears the selection without a selectionChanged signal, so the buttons need this
  // second trigger.
  connect(m_results, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  connect(BitBtnConfusionMatView, &QPushButton::clicked, this,
          [this] { speller::ViewMatrix(this, SelectedMatrix()); });
  connect(BitBtnEncodingView, &QPushButton::clicked, this, [this] { BitBtnEncodingViewClick(); });
  connect(BitBtnResults, &QPushButton::clicked, this, [this] { BitBtnEncodingViewClick(); });
  connect(BitBtnOptimize, &QPushButton::clicked, this, [this] { BitBtnOptimizeClick(); });
  UpdateButtons();
}

TOptimizerMainForm::~TOptimizerMainForm() {
  // From here on UpdateButtons returns at once and no longer reads the lists.
  m_closing = true;
  // m_corrector is declared after m_control and so destroyed before it; the control must not keep
  // a pointer to it.
  m_control.SetErrorCorrector(nullptr);
}

void TOptimizerMainForm::FormActivate() {
  toolkit::RefreshVersionLabel(lblVersion);
  UpdateButtons();
  // The folder is listed at the first activation only, so each file appears once.
  if (!FirstActivation()) return;
  m_matrices = speller::ScanMatrices(m_folder, speller::ScanWarner(this, m_folder, "a confusion matrix"));
  speller::ListMatrices(lvConfusionMat, m_matrices);
  m_encoders = speller::ScanEncoders(m_folder, speller::ScanWarner(this, m_folder, "an encoder"));
  for (std::size_t i = 0; i < m_encoders.size(); ++i) {
    const Vx::TEncoder& e = *m_encoders[i].object;
    auto* item = new QTreeWidgetItem(QStringList{Q(e.GetName()), Q(m_encoders[i].fileName),
                                                 Q(e.GetSSA() ? e.GetSSA()->GetName() : ""),
                                                 Q(e.GetLSA() ? e.GetLSA()->GetName() : ""), "-", "-"});
    // The index into m_encoders travels with the item, so a lookup does not depend on the item's
    // place in the list.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setTextAlignment(4, Qt::AlignRight);
    item->setTextAlignment(5, Qt::AlignRight);
    lvEncoders->addTopLevelItem(item);
  }
}

const Vx::ConfusionMatrix* TOptimizerMainForm::SelectedMatrix() const {
  return speller::SelectedMatrix(lvConfusionMat, m_matrices);
}

void TOptimizerMainForm::UpdateButtons() {
  if (m_closing) return;
  const int encoders = static_cast<int>(lvEncoders->selectedItems().size());
  BitBtnOptimize->setEnabled(m_ssa && SelectedMatrix() && encoders > 0 && m_ssa->size() > 1);
  BitBtnConfusionMatView->setEnabled(SelectedMatrix() != nullptr);
  BitBtnEncodingView->setEnabled(encoders == 1);
  BitBtnResults->setEnabled(lvResults->selectionModel()->hasSelection());
}

void TOptimizerMainForm::LoadSSA(const std::string& path) {
  // Read into a local first: a file that cannot be read leaves the present alphabet and its
  // figures in place.
  auto read = Vx::CreateSemanticAlphabetFromFile(path.c_str());
  if (!read) {
    speller::WarnUnread(this, "Load Semantic Alphabet", path, "a semantic alphabet");
    return;
  }
  m_ssa = std::move(read);
  ebSSASize->setText(QString::number(m_ssa->size()));
  ebSSA->setText(Q(speller::AlphabetLine(*m_ssa)));
  Evaluate();
  UpdateButtons();
}

// Called at the start of each rating round, so m_control works with the present matrix and
// correction and not with those of an earlier round.
void TOptimizerMainForm::BindCorrectorAndMatrix() {
  speller::BindCorrector(m_control, rgErrorCorrection, SelectedMatrix(), m_corrector);
}

// Compares sizes only: the logical alphabet needs one symbol for each matrix row, the semantic one
// as many symbols as the loaded alphabet. With a 6-row matrix and 30 loaded symbols, an encoder
// with 6 logical and 30 semantic symbols fits. A null matrix or a missing alphabet gives false, so
// callers can use them after a true answer.
bool TOptimizerMainForm::Fits(const Vx::TEncoder& e, const Vx::ConfusionMatrix* m) const {
  return m && e.GetLSA() && e.GetSSA() && static_cast<int>(e.GetLSA()->size()) == m->GetRowCount() &&
         e.GetSSA()->size() == m_ssa->size();
}

void TOptimizerMainForm::Evaluate() {
  BindCorrectorAndMatrix();
  const Vx::ConfusionMatrix* m = SelectedMatrix();
  for (int i = 0; i < lvEncoders->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEncoders->topLevelItem(i);
    // Both columns are reset before the checks, so an encoder that does not fit, or has no figure,
    // does not keep one from an earlier matrix.
    item->setText(4, "-");
    item->setText(5, "-");
    for (int column : {4, 5}) item->setToolTip(column, {});
    const Vx::TEncoder& e = *m_encoders[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())].object;
    if (!Fits(e, m)) continue;
    m_control.SetEncoder(&e);
    const double eff = m_control.GetEfficiency();
    if (const std::string why = speller::NoFigureReason(e, eff); !why.empty()) {
      for (int column : {4, 5}) item->setToolTip(column, Q(why));
      continue;
    }
    // An efficiency of 0.25 is shown as 0.250000 and its inverse as 4.000 selections.
    item->setText(4, Q(F(eff, 6, 6)));
    item->setText(5, Q(F(1.0 / eff, 4, 3)));
  }
}

// Rates the selected encoders order by order and shows the rows. Selection, matrix and checkbox
// are read before the job starts, so the job body itself touches no widgets. A stop ends the job
// with 1; the rows collected until then are still shown, and the result is false.
bool TOptimizerMainForm::BitBtnOptimizeClick() {
  m_results->Clear();
  BindCorrectorAndMatrix();
  const Vx::ConfusionMatrix* m = SelectedMatrix();
  std::vector<int> chosen;
  for (int i = 0; i < lvEncoders->topLevelItemCount(); ++i)
    if (lvEncoders->topLevelItem(i)->isSelected())
      chosen.push_back(lvEncoders->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  const bool all = cbAllPermutations->isChecked();
  std::vector<speller::SearchResult> rows;
  const int rc = toolkit::RunJob(this, "Rating symbol orders", [&](toolkit::JobContext& job) {
    for (std::size_t n = 0; n < chosen.size(); ++n) {
      job.Progress(static_cast<unsigned long>(n), static_cast<unsigned long>(chosen.size()));
      Vx::TEncoder& e = *m_encoders[static_cast<std::size_t>(chosen[n])].object;
      if (!Fits(e, m)) continue;
      int k = 0;
      // Each distinct code once, however many orders give it.
      std::set<std::string> seen;
      // The present order is rated first, and without the checkbox it is the only one.
      // next_permutation_LSA is called on the listed encoder itself, not on a copy.
      do {
        if (job.StopRequested()) return 1;
        // In a do-while loop `continue` goes to the condition, so a duplicate still moves on to
        // the next order. `k` is raised only after this check and numbers the distinct codes of
        // one encoder from 1.
        if (!seen.insert(Assignment(e)).second) continue;
        speller::SearchResult r;
        r.name = e.GetName();
        r.index = ++k;
        r.ssa = e.GetSSA()->GetName();
        Vx::LogicalSequence order;
        int rank = -1;  // the order's place among all orders, no symbol's
        e.GetPermutationInfo(order, rank);
        r.order = speller::PermutationText(order, e.GetUndoIndex());
        m_control.SetEncoder(&e);
        r.efficiency = m_control.GetEfficiency();
        r.why = speller::NoFigureReason(e, r.efficiency);
        // The position in m_encoders, not in `chosen`.
        r.encoder = chosen[n];
        rows.push_back(std::move(r));
      } while (all && e.next_permutation_LSA());
    }
    return 0;
  });
  m_results->SetResults(std::move(rows));
  m_results->sort(5);
  return rc == 0;
}

// The View buttons of both the encoder list and the results come here. The results button is
// enabled without regard to the encoder selection, so the count is checked again before the first
// item is used.
void TOptimizerMainForm::BitBtnEncodingViewClick() {
  const QList<QTreeWidgetItem*> selected = lvEncoders->selectedItems();
  if (selected.size() != 1) return;
  TFormCoding view(
      this,
      m_encoders[static_cast<std::size_t>(selected.first()->data(0, Qt::UserRole).toInt())].object.get());
  view.exec();
}

}  // namespace permutationsearch
