#include "tools/shufflesearch/shufflesearchform.h"

#include <QAreaSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "formkit/helpers/screenfit.h"
#include "formkit/speller/codingform.h"
#include "platform/os/random.h"
#include "spellerkit/codinggenerator.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/randomsearch.h"
#include "spellerkit/searchresults.h"
#include "spellerkit/simulation.h"
#include "spellerkit/toolwidgets.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"

namespace shufflesearch {

using speller::Q;

namespace {

QChartView* MakeChart(QWidget* parent, const char* name, const char* title, const char* seriesName,
                      QAreaSeries*& series) {
  series = new QAreaSeries;
  series->setUpperSeries(new QLineSeries(series));  // the area does not own its line
  series->setName(seriesName);
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->hide();
  chart->addSeries(series);
  chart->setMargins(QMargins(2, 2, 2, 2));
  auto* view = new QChartView(chart, parent);
  view->setObjectName(name);
  view->setMinimumHeight(150);
  return view;
}

std::string G(double v) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::General, 6, 0); }

}  // namespace

TOptimizerMainForm::TOptimizerMainForm(QWidget* parent, std::string folder)
    : ToolForm(parent), m_folder(std::move(folder)) {
  if (m_folder.empty()) m_folder = speller::WorkingFolder();
  setWindowTitle("Vx++ Toy: Optimizer");
  auto* layout = new QVBoxLayout(this);

  speller::AlphabetBoxes semantic, logical;
  layout->addLayout(speller::MakeAlphabetGroups(this, semantic, logical));
  BtnLoadSSA = semantic.load, ebSSA = semantic.line, ebSSASize = semantic.size;
  BtnLoadLSA = logical.load, ebLSA = logical.line, ebLSASize = logical.size;
  Button1 = logical.none, lbUndoLSA = logical.undo;

  layout->addWidget(speller::MakeMatrixGroup(this, lvConfusionMat, BitBtnConfusionMatView));

  auto* GroupBox1 = new QGroupBox("Simulations", this);
  {
    auto* g = new QGridLayout(GroupBox1);
    cbAllPermutations = new QCheckBox("Test all LA permutations", GroupBox1);
    cbAllPermutations->setObjectName("cbAllPermutations");
    cbAllPermutations->setEnabled(false);
    CSEIterations = new QSpinBox(GroupBox1);
    CSEIterations->setObjectName("CSEIterations");
    CSEIterations->setRange(10, 1000000);
    CSEIterations->setSingleStep(100);
    CSEIterations->setValue(1000);
    CBFillResults = new QCheckBox("Fill Results List View", GroupBox1);
    CBFillResults->setObjectName("CBFillResults");
    BitBtnOptimize = speller::MakeButton(GroupBox1, "BitBtnOptimize", "Evaluate...");
    auto* settings = new QVBoxLayout;
    settings->addWidget(cbAllPermutations);
    settings->addWidget(speller::MakeCorrectionGroup(GroupBox1, rgErrorCorrection));
    auto* iterations = new QFormLayout;
    iterations->addRow("Iterations", CSEIterations);
    settings->addLayout(iterations);
    settings->addWidget(CBFillResults);
    settings->addWidget(BitBtnOptimize);
    settings->addStretch();
    g->addLayout(settings, 0, 0);

    // Beside the settings, as in the permutation search, the result list; the histograms take
    // a page of their own beside it, so that the form keeps within a 768-pixel screen.
    pcResults = new QTabWidget(GroupBox1);
    pcResults->setObjectName("pcResults");
    auto* histograms = new QWidget(pcResults);
    histograms->setObjectName("tsHistograms");
    auto* list = new QWidget(pcResults);
    list->setObjectName("tsResults");
    {
      auto* l = new QVBoxLayout(list);
      m_results = new speller::SearchResultsModel("SS Cost", this);
      lvResults = speller::MakeResultsView(list, m_results);
      l->addWidget(lvResults, 1);
      BitBtnResults = speller::MakeButton(list, "BitBtnResults", "View...");
      l->addWidget(BitBtnResults, 0, Qt::AlignRight);
    }
    {
      // Each chart with its statistics in a column at its right.
      auto statistics = [&](QLineEdit*(&edits)[5], const char* prefix) {
        auto* column = new QFormLayout;
        const char* labels[] = {"min", "Max", "mean", "med.", "SD"};
        const char* names[] = {"Min", "Max", "Mean", "Median", "SD"};
        for (int i = 0; i < 5; ++i) {
          const std::string name = std::string(prefix) + names[i];
          edits[i] = speller::ReadOnlyBox(histograms, name.c_str(), 90);
          edits[i]->setMinimumWidth(62);
          column->addRow(labels[i], edits[i]);
        }
        return column;
      };
      QLineEdit* eff[5];
      QLineEdit* esc[5];
      auto* charts = new QHBoxLayout(histograms);
      charts->addWidget(MakeChart(histograms, "Chart1", "Efficiency", "Efficiency", Series1), 1);
      charts->addLayout(statistics(eff, "leEff"));
      charts->addWidget(MakeChart(histograms, "Chart2", "Expected Mean Selection Cost", "EMSC", AreaSeries1),
                        1);
      charts->addLayout(statistics(esc, "leESC"));
      leEffMin = eff[0], leEffMax = eff[1], leEffMean = eff[2], leEffMedian = eff[3], leEffSD = eff[4];
      leESCMin = esc[0], leESCMax = esc[1], leESCMean = esc[2], leESCMedian = esc[3], leESCSD = esc[4];
    }
    // The histograms come first: every search draws them, the list is filled only on request.
    pcResults->addTab(histograms, "Histograms");
    pcResults->addTab(list, "Results");
    g->addWidget(pcResults, 0, 1);
    g->setColumnStretch(1, 1);
  }
  layout->addWidget(GroupBox1, 1);

  layout->addLayout(speller::MakeBottomBar(this, BitBtn2, lblVersion));
  formkit::FitToScreen(this, QSize(1000, 860));

  connect(BtnLoadSSA, &QPushButton::clicked, this, [this] {
    if (std::string path; speller::ChooseAlphabetFile(this, false, path)) LoadSSA(path);
  });
  connect(BtnLoadLSA, &QPushButton::clicked, this, [this] {
    if (std::string path; speller::ChooseAlphabetFile(this, true, path)) LoadLSA(path);
  });
  connect(lbUndoLSA, &QListWidget::itemClicked, this, [this] { lbUndoLSAClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(lvConfusionMat, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateButtons();
    UpdateCorrector();
  });
  connect(rgErrorCorrection, &QButtonGroup::idClicked, this, [this] { UpdateCorrector(); });
  connect(lvResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });
  connect(m_results, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  connect(BitBtnConfusionMatView, &QPushButton::clicked, this,
          [this] { speller::ViewMatrix(this, SelectedMatrix()); });
  connect(BitBtnOptimize, &QPushButton::clicked, this, [this] { BitBtnOptimizeClick(); });
  connect(BitBtnResults, &QPushButton::clicked, this, [this] { BitBtnResultsClick(); });
  UpdateCorrector();
  UpdateButtons();
}

TOptimizerMainForm::~TOptimizerMainForm() {
  m_closing = true;
  m_control.SetErrorCorrector(nullptr);
}

void TOptimizerMainForm::FormActivate() {
  toolkit::RefreshVersionLabel(lblVersion);
  UpdateButtons();
  // The folder is listed at the first activation only, so each matrix appears once.
  if (!FirstActivation()) return;
  m_matrices = speller::ScanMatrices(m_folder, [this](const std::string& file) {
    toolkit::ShowMessage(this, file, "Error reading file", platform::BoxIcon::Warning);
  });
  speller::ListMatrices(lvConfusionMat, m_matrices);
}

const Vx::ConfusionMatrix* TOptimizerMainForm::SelectedMatrix() const {
  return speller::SelectedMatrix(lvConfusionMat, m_matrices);
}

void TOptimizerMainForm::UpdateButtons() {
  if (m_closing) return;
  const Vx::VxSemanticAlphabet* ssa = m_encoder.GetSSA();
  const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
  BitBtnOptimize->setEnabled(ssa && SelectedMatrix() && ssa->size() > 1 && lsa && lsa->size() > 1);
  BitBtnConfusionMatView->setEnabled(SelectedMatrix() != nullptr);
  BitBtnResults->setEnabled(lvResults->selectionModel()->hasSelection());
}

void TOptimizerMainForm::UpdateCorrector() {
  speller::BindCorrector(m_control, rgErrorCorrection, SelectedMatrix(), m_corrector);
}

void TOptimizerMainForm::LoadSSA(const std::string& path) {
  if (!m_encoder.ReadSSA(path.c_str())) {
    speller::WarnUnread(this, "Load Semantic Alphabet", path, "a semantic alphabet");
    return;
  }
  if (const Vx::VxSemanticAlphabet* ssa = m_encoder.GetSSA()) {
    ebSSASize->setText(QString::number(ssa->size()));
    ebSSA->setText(Q(speller::AlphabetLine(*ssa)));
  }
  UpdateCorrector();
  UpdateButtons();
}

void TOptimizerMainForm::LoadLSA(const std::string& path) {
  if (!m_encoder.ReadLSA(path.c_str())) {
    speller::WarnUnread(this, "Load Logical Alphabet", path, "a logical alphabet");
    return;
  }
  const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
  ebLSASize->setText(QString::number(lsa ? lsa->size() : 0));
  m_encoder.SetUndo(nullptr);
  speller::FillUndoList(lbUndoLSA, m_encoder);
  if (lsa) ebLSA->setText(Q(speller::AlphabetLine(*lsa, m_encoder.GetUndoSymbol())));
  UpdateButtons();
}

void TOptimizerMainForm::lbUndoLSAClick() {
  m_encoder.SetUndo(speller::SelectedUndo(lbUndoLSA, m_encoder));
  UpdateButtons();
}

void TOptimizerMainForm::Button1Click() {
  speller::ClearUndo(lbUndoLSA, m_encoder);
  UpdateButtons();
}

std::string TOptimizerMainForm::BestFile() const {
  std::string folder = m_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "best_eff.tmp";
}

std::unique_ptr<Vx::TEncoder> TOptimizerMainForm::BestEncoder() const {
  if (!m_foundBest) return nullptr;
  auto best = std::make_unique<Vx::TEncoder>("Best");
  if (best->Read(BestFile().c_str()) != 0) return nullptr;
  return best;
}

bool TOptimizerMainForm::BitBtnOptimizeClick() {
  QLineEdit* const effEdits[5] = {leEffMin, leEffMax, leEffMean, leEffMedian, leEffSD};
  QLineEdit* const escEdits[5] = {leESCMin, leESCMax, leESCMean, leESCMedian, leESCSD};
  // A matrix of another number of logical symbols than the alphabet rates no
  // coding at all: the pair is refused before anything is searched. The last
  // search's results list stays; its histograms, which would pass for this
  // pair's, are emptied before the box shows.
  if (const Vx::ConfusionMatrix* chosen = SelectedMatrix(); chosen && m_encoder.GetLSA())
    if (const std::string unfit = Vx::UnfitPair(m_encoder, *chosen); !unfit.empty()) {
      ShowHistogram({}, Series1, effEdits, Qt::red);
      ShowHistogram({}, AreaSeries1, escEdits, Qt::yellow);
      toolkit::ShowMessage(this, "Vx++ Toy: Optimizer",
                           "The logical alphabet must have as many symbols as the selected matrix. This pair "
                           "does not fit; nothing was searched:\n  " +
                               unfit,
                           platform::BoxIcon::Warning);
      return false;
    }
  m_results->Clear();
  Series1->upperSeries()->clear();
  AreaSeries1->upperSeries()->clear();
  UpdateCorrector();
  const Vx::ConfusionMatrix* matrix = SelectedMatrix();
  const long long iterations = CSEIterations->value();
  const bool fill = CBFillResults->isChecked();
  const std::string bestFile = BestFile();
  std::vector<double> efficiencies, costs;
  efficiencies.reserve(static_cast<std::size_t>(iterations));
  costs.reserve(static_cast<std::size_t>(iterations));
  std::vector<speller::SearchResult> rows;
  m_foundBest = false;
  // Each candidate is rated as the control loop rates the encoder with that
  // coding; only the best so far and the last one are put into the encoder.
  speller::RandomCodingSearch search(m_encoder);
  if (matrix) search.Prepare(*matrix, m_corrector.get());
  const bool fits =
      matrix && m_encoder.GetLSA() && static_cast<int>(m_encoder.GetLSA()->size()) == matrix->GetRowCount();
  bool drawn = false;
  const int rc = toolkit::RunJob(this, "Evaluating random codings", [&](toolkit::JobContext& job) {
    double best = 0;
    for (long long i = 0; i < iterations; ++i) {
      if (job.StopRequested()) return 1;
      job.Progress(static_cast<unsigned long>(i), static_cast<unsigned long>(iterations));
      if (!matrix) continue;
      const std::uint32_t seed = platform::GlobalRandom().State();
      // No coding to rate when the alphabets leave too few symbols to code with.
      if (!search.Next()) continue;
      drawn = true;
      if (!fits) continue;
      const double eff = search.Efficiency();
      if (fill) {
        speller::SearchResult r;
        r.name = m_encoder.GetName();
        r.ssa = m_encoder.GetSSA()->GetName();
        Vx::LogicalSequence order;
        int rank = -1;  // the order's place among all orders, no symbol's
        m_encoder.GetPermutationInfo(order, rank);
        r.order = speller::PermutationText(order, m_encoder.GetUndoIndex());
        r.efficiency = eff;
        r.why = speller::NoFigureReason(m_encoder, eff);
        r.seed = seed;
        rows.push_back(std::move(r));
      }
      efficiencies.push_back(eff);
      costs.push_back(1.0 / eff);
      if (eff > best && search.Install() && m_encoder.Write(bestFile.c_str())) {
        best = eff;
        m_foundBest = true;
      }
    }
    return 0;
  });
  // The encoder carries the last coding drawn.
  if (drawn) search.Install();
  m_results->SetResults(std::move(rows));
  ShowHistogram(efficiencies, Series1, effEdits, Qt::red);
  ShowHistogram(costs, AreaSeries1, escEdits, Qt::yellow);
  m_results->sort(5);
  if (rc != 0) return false;
  if (std::unique_ptr<Vx::TEncoder> best = BestEncoder()) {
    TFormCoding view(this, best.get());
    view.exec();
  } else {
    // Nothing found: no histogram of this search stands behind the box as if
    // it had rated codings.
    ShowHistogram({}, Series1, effEdits, Qt::red);
    ShowHistogram({}, AreaSeries1, escEdits, Qt::yellow);
    // Without an undo symbol no coding has an efficiency: the box says so.
    std::string text = "No coding with an efficiency above 0 was found";
    if (!m_encoder.GetUndoSymbol()) text += ".\n" + speller::NoFigureReason(m_encoder, 0);
    toolkit::ShowMessage(this, "Vx++ Toy: Optimizer", text, platform::BoxIcon::Information);
  }
  return true;
}

void TOptimizerMainForm::ShowHistogram(const std::vector<double>& values, QAreaSeries* series,
                                       QLineEdit* const edits[5], const QColor& colour) {
  const speller::Histogram h = speller::MakeHistogram(values, CSEIterations->value());
  QLineSeries* upper = series->upperSeries();
  upper->clear();
  // Equal values have no spread: the one bin gets a small width of its own.
  const double w = h.width > 0 ? h.width : std::max(std::fabs(h.min) * 0.01, 1e-3);
  for (std::size_t b = 0; b < h.counts.size(); ++b) {
    const double left = h.centres[b] - 0.5 * w, right = h.centres[b] + 0.5 * w;
    if (b == 0) upper->append(left, 0);
    upper->append(left, h.counts[b]);
    upper->append(right, h.counts[b]);
    if (b + 1 == h.counts.size()) upper->append(right, 0);
  }
  series->setColor(colour);
  series->setBorderColor(colour.darker());
  // A series without points or axes would still draw its border at the
  // chart's left edge.
  series->setVisible(!h.counts.empty());
  if (QChart* chart = series->chart()) {
    // Axes taken off a chart stay its children: they are deleted, so that an
    // empty histogram shows neither the last search's axes nor their ticks.
    for (QAbstractAxis* axis : chart->axes()) {
      chart->removeAxis(axis);
      delete axis;
    }
    if (!h.counts.empty()) {
      chart->createDefaultAxes();
      // The axes span the bins and the tallest one.
      const int tallest = *std::max_element(h.counts.begin(), h.counts.end());
      const QList<QAbstractAxis*> x = chart->axes(Qt::Horizontal), y = chart->axes(Qt::Vertical);
      if (!x.isEmpty()) x.first()->setRange(h.centres.front() - w, h.centres.back() + w);
      // Each chart has about a quarter of the form's width: three values along the bins keep
      // their labels whole where the default five would be cut.
      if (auto* values = x.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(x.first()))
        values->setTickCount(3);
      if (!y.isEmpty()) y.first()->setRange(0, tallest * 1.1);
    }
  }
  const double figures[5] = {h.min, h.max, h.mean, h.median, h.sd};
  for (int i = 0; i < 5; ++i) {
    const bool shown = h.valid && (i < 4 || h.sdValid);
    edits[i]->setText(shown ? Q(G(figures[i])) : QString("-"));
    edits[i]->setCursorPosition(0);
  }
}

std::unique_ptr<Vx::TEncoder> TOptimizerMainForm::ResultEncoder(int row) const {
  if (row < 0 || row >= m_results->rowCount()) return nullptr;
  // The coding is made again from the random state its iteration started with.
  auto encoder = std::make_unique<Vx::TEncoder>(m_encoder);
  platform::Random& random = platform::GlobalRandom();
  const std::uint32_t saved = random.State();
  random.Seed(m_results->At(row).seed);
  Vx::CodingGeneratorFixedRnd generator(encoder.get());
  const bool ok = generator.Generate();
  random.Seed(saved);
  return ok ? std::move(encoder) : nullptr;
}

void TOptimizerMainForm::BitBtnResultsClick() {
  const QModelIndexList rows = lvResults->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  if (std::unique_ptr<Vx::TEncoder> encoder = ResultEncoder(rows.first().row())) {
    TFormCoding view(this, encoder.get());
    view.exec();
  }
}

}  // namespace shufflesearch
