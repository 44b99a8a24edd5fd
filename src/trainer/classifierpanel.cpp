#include "trainer/classifierpanel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <sstream>
#include <string>

#include "formkit/helpers/columnfit.h"
#include "platform/os/atomicfile.h"
#include "spellerkit/confusionmatform.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "toolkit/numbertext.h"
#include "trainer/classifierselect.h"
#include "trainer/resultfiles.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QTreeWidget* List(QWidget* parent, const char* name, const QStringList& columns) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setHeaderLabels(columns);
  return l;
}

std::string SymbolText(const Vx::VxLogicalSymbol* s) { return s ? s->GetText() : std::string("-"); }

QColor FromBGR(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

ClassifierPanel::ClassifierPanel(QWidget* parent, bool erpForm) : QWidget(parent), m_erp(erpForm) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  // The ERP form adds what a speller makes of the decisions: the share that
  // spelled the asked symbol (every flash of its codeword chosen right).
  lvClassifiers = List(this, "lvClassifiers",
                       m_erp ? QStringList{"Type", "Info", "Corr", "Err", "Abst", "ESC", "Spelled"}
                             : QStringList{"Type", "Info", "Corr", "Err", "Abst", "ESC"});
  lvClassifiers->setColumnWidth(1, m_erp ? 250 : 188);
  for (int c = 2; c < 6; ++c) {
    lvClassifiers->setColumnWidth(c, m_erp ? 42 : 40);
    if (!m_erp) lvClassifiers->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The stepwise discriminant's settings ("P(0.05, 0.1) | Max Iter. : 60")
  // read whole; the list scrolls sideways to the figures.
  if (m_erp) lvClassifiers->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  auto* top = new QHBoxLayout;
  top->addWidget(lvClassifiers, 1);
  auto* commands = new QVBoxLayout;
  BtnAddClassifier = Button(this, "Add...", "BtnAddClassifier");
  BtnCfgClassifier = Button(this, "Configure...", "BtnCfgClassifier");
  BtnRemoveClassifier = Button(this, "Remove...", "BtnRemoveClassifier");
  BitBtnConfMat = Button(this, "View ECM...", "BitBtnConfMat");
  BitBtnClearECM = Button(this, m_erp ? "Clear ECMs" : "Clear All ECM", "BitBtnClearECM");
  BtnRemoveClassifier->setEnabled(false);
  for (QPushButton* b :
       {BtnAddClassifier, BtnCfgClassifier, BtnRemoveClassifier, BitBtnConfMat, BitBtnClearECM})
    commands->addWidget(b);
  commands->addStretch(1);
  top->addLayout(commands);
  root->addLayout(top, 2);

  m_chart = new QChart;
  m_chart->legend()->hide();
  m_chart->setMargins(QMargins(2, 2, 2, 2));
  // The bars keep room for their labels (DrawChart): the chart scrolls
  // sideways in a box of its own rather than pushing over the memo.
  ScoreBox = new QScrollArea(this);
  ScoreBox->setObjectName("ScoreBox");
  ScoreBox->setWidgetResizable(true);
  ScoreBox->setFrameShape(QFrame::NoFrame);
  ScoreBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Score = new QChartView(m_chart, ScoreBox);
  Score->setObjectName("Score");
  Score->setMinimumHeight(150);
  ScoreBox->setWidget(Score);
  ScoreBox->setMinimumHeight(150 + ScoreBox->horizontalScrollBar()->sizeHint().height());
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  // The newest scores and notes in sight after every run, also when the
  // memo was scrolled back to an earlier one.
  // The text is laid out after it is added: the bar is moved when its range grows.
  QScrollBar* memoBar = Memo1->verticalScrollBar();
  connect(memoBar, &QScrollBar::rangeChanged, this, [memoBar](int, int most) { memoBar->setValue(most); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [memoBar] { memoBar->setValue(memoBar->maximum()); });
  // The ERP form's twelve flash types take the panel's whole width below the
  // memo; the memo keeps the same width, its words whole.
  MemoAndScore = new QSplitter(m_erp ? Qt::Vertical : Qt::Horizontal, this);
  MemoAndScore->setObjectName("MemoAndScore");
  MemoAndScore->setChildrenCollapsible(false);
  if (m_erp) {
    MemoAndScore->addWidget(Memo1);
    MemoAndScore->addWidget(ScoreBox);
  } else {
    MemoAndScore->addWidget(ScoreBox);
    MemoAndScore->addWidget(Memo1);
  }
  MemoAndScore->setStretchFactor(0, 1);
  MemoAndScore->setStretchFactor(1, 1);
  root->addWidget(MemoAndScore, m_erp ? 3 : 2);

  lvResults = List(this, "lvResults",
                   m_erp ? QStringList{"Classifier", "Asked", "Class", "Status", "Symbol", "Spelled"}
                         : QStringList{"Classifier", "Asked", "Class", "Status"});
  if (!m_erp) {
    lvResults->setColumnWidth(0, 230);
    for (int c = 1; c < 4; ++c) lvResults->setColumnWidth(c, 45);
  } else {
    // Each row's classifier text and the speller's symbol names
    // ("StimulusCode_07") whole; the list scrolls sideways to them.
    formkit::FitColumnsToText(lvResults);
  }
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lvResults, 1);
  auto* listCommands = new QVBoxLayout;
  BtnSaveClassList = Button(this, "Save Results...", "BtnSaveClassList");
  BtnClearList = Button(this, "Clear List", "BtnClearList");
  listCommands->addWidget(BtnSaveClassList);
  listCommands->addWidget(BtnClearList);
  listCommands->addStretch(1);
  bottom->addLayout(listCommands);
  root->addLayout(bottom, 2);

  connect(BtnAddClassifier, &QPushButton::clicked, this, [this] { BtnAddClassifierClick(); });
  connect(BtnCfgClassifier, &QPushButton::clicked, this, [this] { BtnCfgClassifierClick(); });
  connect(BtnRemoveClassifier, &QPushButton::clicked, this, [this] { BtnRemoveClassifierClick(); });
  connect(BitBtnConfMat, &QPushButton::clicked, this, [this] { BitBtnConfMatClick(); });
  connect(BitBtnClearECM, &QPushButton::clicked, this, [this] { BitBtnClearECMClick(); });
  connect(BtnSaveClassList, &QPushButton::clicked, this, [this] { BtnSaveClassListClick(); });
  connect(BtnClearList, &QPushButton::clicked, this, [this] { BtnClearListClick(); });
  connect(lvClassifiers, &QTreeWidget::itemSelectionChanged, this, [this] {
    BtnRemoveClassifier->setEnabled(GetClassifier() != nullptr);
    if (UpdateControls) UpdateControls();
  });
  connect(lvClassifiers, &QTreeWidget::itemDoubleClicked, this, [this] { BtnCfgClassifierClick(); });
  connect(lvResults, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    auto* r = reinterpret_cast<Vx::ClassifierResult*>(item->data(0, Qt::UserRole).value<quintptr>());
    if (r) UpdateChartResults(*r);
  });
}

ClassifierPanel::~ClassifierPanel() {
  m_ECMs.clear();
  m_Results.clear();
  for (Vx::ClassifierBase* c : m_Classifiers) delete c;
  m_Classifiers.clear();
}

int ClassifierPanel::LoadBuilders(const std::string& folder) {
  return LoadClassifierBuilders(this, m_ClassifierBuilders, folder);
}

std::string ClassifierPanel::Info(const Vx::ClassifierBase* c, bool shortInfo) {
  std::ostringstream os;
  if (c) {
    if (shortInfo)
      c->GetShortInfo(os);
    else
      c->GetInfo(os);
  }
  return os.str();
}

void ClassifierPanel::NameMatrix(Vx::ClassifierBase* c, Vx::ConfusionMatrix& cm) const {
  if (!m_erp) return;
  cm.SetName(m_recordingName + "_" + c->GetLongName() + "_" +
             (m_encoder ? m_encoder->GetName() : std::string()) + "_Iter" + std::to_string(m_iterToUse));
}

void ClassifierPanel::SetEncoder(const Vx::TEncoder* encoder) {
  m_encoder = encoder;
  const Vx::VxLogicalAlphabet* lsa = encoder ? encoder->GetLSA() : nullptr;
  if (!m_erp || !lsa || lsa->size() == 0) return;
  // An ERP decision scores the flash types, the encoder's logical symbols:
  // the chart below the memo gets the room of all of them before a test is run.
  QStringList names;
  for (std::size_t k = 0; k < lsa->size(); ++k) names << Q(lsa->GetSymbol(static_cast<int>(k))->GetText());
  const QMargins around = layout()->contentsMargins();
  setMinimumWidth(std::max(minimumWidth(), ChartWidth(names) + around.left() + around.right()));
}

Vx::ConfusionMatrix& ClassifierPanel::MatrixOf(Vx::ClassifierBase* c) { return m_ECMs[c]; }

void ClassifierPanel::CountResult(const Vx::ClassifierResult& result) {
  MatrixOf(result.classifier).TableInc(result.asked, result.classified);
  m_Spelled[result.classifier].Add(result);
}

std::string ClassifierPanel::SpelledText(Vx::ClassifierBase* c) const {
  auto it = m_Spelled.find(c);
  if (it == m_Spelled.end() || it->second.decisions == 0) return {};
  const SpellCount& n = it->second;
  return std::to_string(n.spelled) + " of " + std::to_string(n.decisions) + " (" +
         toolkit::FloatToStrF(n.spelled * 100.0 / n.decisions, toolkit::NumberFormat::Fixed, 5, 1) + " %)";
}

void ClassifierPanel::AddListViewClassifier(Vx::ClassifierBase* c) {
  auto* item = new QTreeWidgetItem(lvClassifiers);
  item->setText(0, Q(c->GetShortName()));
  item->setText(1, Q(Info(c, true)));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
}

void ClassifierPanel::AddClassifier(Vx::ClassifierBase* c) {
  m_Classifiers.push_back(c);
  m_ECMs[c].SetLSA(m_encoder ? m_encoder->GetLSA() : nullptr, false);
  AddListViewClassifier(c);
}

Vx::ClassifierBase* ClassifierPanel::GetClassifier() const {
  QTreeWidgetItem* item = lvClassifiers->currentItem();
  if (!item || !item->isSelected()) return nullptr;
  return reinterpret_cast<Vx::ClassifierBase*>(item->data(0, Qt::UserRole).value<quintptr>());
}

void ClassifierPanel::RebuildClassifierRows() {
  lvClassifiers->clear();
  for (Vx::ClassifierBase* c : m_Classifiers) AddListViewClassifier(c);
  BtnRemoveClassifier->setEnabled(GetClassifier() != nullptr);
  if (UpdateControls) UpdateControls();
}

void ClassifierPanel::BtnAddClassifierClick() {
  TFormSelectClassifier dialog(this, &m_Classifiers, &m_ClassifierBuilders, m_dataSet);
  if (dialog.exec() != QDialog::Accepted) return;
  RebuildClassifierRows();
}

void ClassifierPanel::BtnCfgClassifierClick() {
  QTreeWidgetItem* item = lvClassifiers->currentItem();
  Vx::ClassifierBase* c = GetClassifier();
  if (!item || !c) return;
  c->Edit();
  item->setText(1, Q(Info(c, true)));
}

void ClassifierPanel::BtnRemoveClassifierClick() {
  Vx::ClassifierBase* c = GetClassifier();
  if (!c) return;
  m_Classifiers.remove(c);
  // The matrix and the kept results of the classifier go with it, so that
  // nothing refers to the deleted object.
  m_ECMs.erase(c);
  m_Spelled.erase(c);
  for (int r = lvResults->topLevelItemCount() - 1; r >= 0; --r) {
    auto* res = reinterpret_cast<Vx::ClassifierResult*>(
        lvResults->topLevelItem(r)->data(0, Qt::UserRole).value<quintptr>());
    if (res && res->classifier == c) delete lvResults->takeTopLevelItem(r);
  }
  m_Results.remove_if([c](const Vx::ClassifierResult& r) { return r.classifier == c; });
  delete c;
  RebuildClassifierRows();
}

void ClassifierPanel::BitBtnConfMatClick() {
  Vx::ClassifierBase* c = GetClassifier();
  if (!c) return;
  Vx::ConfusionMatrix& cm = m_ECMs[c];
  NameMatrix(c, cm);
  TFormConfusionMat form(this, &cm, m_encoder ? m_encoder->GetUndoIndex() : -1);
  form.exec();
}

void ClassifierPanel::BitBtnClearECMClick() {
  for (auto& [c, cm] : m_ECMs)
    for (auto& row : cm.GetMatrix())
      for (int& v : row) v = 0;
  m_Spelled.clear();
  UpdateClassifiersResults();
}

void ClassifierPanel::ResetClassifiersResults() {
  m_ECMs.clear();
  m_Spelled.clear();
  lvResults->clear();
  m_Results.clear();
  if (m_erp && !m_encoder) return;
  for (Vx::ClassifierBase* c : m_Classifiers) {
    Vx::ConfusionMatrix& cm = m_ECMs[c];
    NameMatrix(c, cm);
    cm.SetLSA(m_encoder ? m_encoder->GetLSA() : nullptr, false);
  }
}

int ClassifierPanel::UpdateResults(Vx::ClassifierResult& result) {
  auto* item = new QTreeWidgetItem(lvResults);
  item->setText(0, Q(Info(result.classifier, false)).replace('\n', ' '));
  item->setText(1, Q(SymbolText(result.asked)));
  item->setText(2, Q(SymbolText(result.classified)));
  item->setText(3, result.abstention ? "Abst" : (result.IsCorrect() ? "" : "Error"));
  if (m_erp && !result.askedSymbol.empty()) {
    item->setText(4, Q(result.askedSymbol));
    item->setText(5, result.spelled.empty() ? "-" : Q(result.spelled));
  }
  Vx::ClassifierResult* kept = m_Results.empty() ? &result : &m_Results.back();
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(kept)));
  lvResults->scrollToItem(item);
  return UpdateChartResults(result);
}

int ClassifierPanel::UpdateChartResults(const Vx::ClassifierResult& result) {
  m_bars.clear();
  const std::string asked = result.asked ? result.asked->GetText() : std::string();
  Memo1->appendPlainText(Q((result.classifier ? result.classifier->GetShortName() : std::string()) + " - " +
                           Info(result.classifier, true) + " (" + SymbolText(result.asked) + ")"));
  const bool relative = m_erp && result.bestScore != 0.0;
  for (const auto& [name, score] : result.scores) {
    const double value = relative ? score / result.bestScore : score;
    if (relative)
      Memo1->appendPlainText(Q(name + ": " + StreamNumber(value) + " (" + StreamNumber(score) + ")"));
    else
      Memo1->appendPlainText(Q(name + ": " + StreamNumber(score)));
    unsigned colour = 0xFF0000;
    if (result.asked && name == asked)
      colour = result.IsCorrect() ? 0x8000 : (result.abstention ? 0xFFFF : 0xFF);
    m_bars.push_back({name, value, colour});
  }
  DrawChart();
  return 0;
}

namespace {

// The part that every bar's name shares at its start, cut back to where a
// name's word or number begins ("StimulusCode_" of "StimulusCode_01" ..
// "StimulusCode_12"), so that each bar keeps a label of its own; empty when
// fewer than two names share one.
QString SharedStart(const QStringList& names) {
  if (names.size() < 2) return {};
  qsizetype n = names.front().size();
  for (const QString& name : names) {
    qsizetype k = 0;
    while (k < n && k < name.size() && name[k] == names.front()[k]) ++k;
    n = k;
  }
  auto boundary = [&names](qsizetype at) {
    for (const QString& name : names) {
      if (at >= name.size()) return false;  // a name would lose all of itself
      const QChar before = name[at - 1], after = name[at];
      if (before.isLetterOrNumber() && !(before.isLetter() && after.isDigit())) return false;
    }
    return true;
  };
  while (n > 0 && !boundary(n)) --n;
  return names.front().left(n);
}

}  // namespace

void ClassifierPanel::DrawChart() {
  m_chart->removeAllSeries();
  for (QAbstractAxis* a : m_chart->axes()) {
    m_chart->removeAxis(a);
    delete a;
  }
  if (m_bars.empty()) return;
  // One set a bar, stacked on its own category, so that every bar has its colour.
  auto* series = new QStackedBarSeries;
  QStringList categories;
  double lo = 0.0, hi = 0.0;
  for (size_t i = 0; i < m_bars.size(); ++i) {
    categories << Q(m_bars[i].label);
    auto* set = new QBarSet(Q(m_bars[i].label));
    for (size_t j = 0; j < m_bars.size(); ++j) *set << (i == j ? m_bars[i].value : 0.0);
    set->setColor(FromBGR(m_bars[i].colour));
    series->append(set);
    lo = std::min(lo, m_bars[i].value);
    hi = std::max(hi, m_bars[i].value);
  }
  m_chart->addSeries(series);
  // Look-alike names (the trigger types of a speller) would be cut to the
  // same "..." under narrow bars: the bars show what tells them apart and the
  // axis title what they share.
  const QString shared = SharedStart(categories);
  QStringList labels = categories;
  if (!shared.isEmpty())
    for (QString& c : labels) c.remove(0, shared.size());
  auto* x = new QBarCategoryAxis;
  x->append(labels);
  x->setTitleText(shared);
  auto* y = new QValueAxis;
  y->setRange(lo, hi > lo ? hi : lo + 1.0);
  m_chart->addAxis(x, Qt::AlignBottom);
  m_chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  // The chart cuts a label wider than its bar's stretch to "...": every bar
  // gets room for its label. The ERP form's panel has kept that room since its
  // encoder was set; bars it has no room for scroll sideways in their box
  // rather than widen the form under a user who scrolled it.
  Score->setMinimumWidth(ChartWidth(categories));
}

int ClassifierPanel::ChartWidth(const QStringList& categories) {
  if (!m_barLabelsFont) {
    // The theme gives an axis its fonts as it is added to the chart.
    auto* probe = new QBarCategoryAxis;
    m_chart->addAxis(probe, Qt::AlignBottom);
    m_barLabelsFont = probe->labelsFont();
    m_chart->removeAxis(probe);
    delete probe;
  }
  const QFontMetrics labels(*m_barLabelsFont);
  // The labels as the axis draws them: without the start they share.
  const qsizetype shared = SharedStart(categories).size();
  int widest = 0;
  for (const QString& c : categories) widest = std::max(widest, labels.horizontalAdvance(c.mid(shared)));
  // Beside the bars: the value axis's labels and the chart's margins.
  const int beside = labels.horizontalAdvance(QStringLiteral("-0.000")) + 3 * labels.height();
  return beside + static_cast<int>(categories.size()) * (widest + 2 * labels.averageCharWidth());
}

int ClassifierPanel::UpdateClassifiersResults() {
  const int rows = lvClassifiers->topLevelItemCount();
  for (int r = 0; r < rows; ++r) {
    QTreeWidgetItem* item = lvClassifiers->topLevelItem(r);
    auto* c = reinterpret_cast<Vx::ClassifierBase*>(item->data(0, Qt::UserRole).value<quintptr>());
    Vx::ConfusionMatrix& cm = m_ECMs[c];
    m_ControlInterface.SetConfusionMatrix(&cm);
    m_ControlInterface.SetEncoder(m_encoder);
    const long long asked = cm.GetAskedCount();
    if (asked != 0) {
      using toolkit::NumberFormat;
      item->setText(2,
                    Q(toolkit::FloatToStrF(cm.GetCorrectCount() * 100.0 / asked, NumberFormat::Fixed, 5, 1)));
      item->setText(3,
                    Q(toolkit::FloatToStrF(cm.GetWrongCount() * 100.0 / asked, NumberFormat::Fixed, 5, 1)));
      item->setText(4, Q(toolkit::FloatToStrF(cm.GetAbstCount() * 100.0 / asked, NumberFormat::Fixed, 5, 1)));
      const double esc = m_ControlInterface.GetESC();
      item->setText(5, std::isfinite(esc) ? Q(toolkit::FloatToStrF(esc, NumberFormat::Fixed, 5, 2)) : "***");
    } else {
      for (int col = 2; col < 6; ++col) item->setText(col, "-");
    }
    if (m_erp) {
      auto it = m_Spelled.find(c);
      const bool known = it != m_Spelled.end() && it->second.decisions > 0;
      item->setText(6, known ? Q(toolkit::FloatToStrF(it->second.spelled * 100.0 / it->second.decisions,
                                                      toolkit::NumberFormat::Fixed, 5, 1))
                             : "-");
      item->setToolTip(6, known ? Q(SpelledText(c) + " decisions spelled the asked symbol: every flash of "
                                                     "its codeword (a row and a column) scored best")
                                : QString());
    }
    if (!m_erp)
      for (int col = 2; col < 6; ++col) item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
  }
  return rows;
}

std::string ClassifierPanel::ResultsText() const {
  if (lvResults->topLevelItemCount() == 0) return {};
  std::string text = "CLASSIFIER\tAsked\tClassified\tAbstention\tCorrect";
  // The ERP form's speller columns: the semantic symbol asked and the one
  // the decision spells ("-" for none), 1 when they are the same.
  if (m_erp) text += "\tSymbol\tSpelled\tSpelledRight";
  auto resultAt = [this](int r) {
    return reinterpret_cast<const Vx::ClassifierResult*>(
        lvResults->topLevelItem(r)->data(0, Qt::UserRole).value<quintptr>());
  };
  if (const Vx::ClassifierResult* first = resultAt(0))
    for (const auto& [name, score] : first->scores) text += "\t" + name;
  for (int r = 0; r < lvResults->topLevelItemCount(); ++r) {
    const Vx::ClassifierResult* res = resultAt(r);
    if (!res) continue;
    text += "\n" + InfoField(res->classifier) + "\t" + SymbolText(res->asked) + "\t" +
            SymbolText(res->classified) + "\t" + (res->abstention ? "1" : "0") + "\t" +
            (res->classified && res->classified == res->asked ? "1" : "0");
    if (m_erp)
      text += "\t" + (res->askedSymbol.empty() ? std::string("-") : res->askedSymbol) + "\t" +
              (res->spelled.empty() ? std::string("-") : res->spelled) + "\t" +
              (res->IsSpelled() ? "1" : "0");
    for (const auto& [name, score] : res->scores) text += "\t" + StreamNumber(score);
  }
  return text;
}

bool ClassifierPanel::SaveResultsTo(const std::string& path) const {
  platform::AtomicFile file;
  return file.Open(path) && file.Write(ResultsText()) && file.Commit();
}

void ClassifierPanel::BtnSaveClassListClick() {
  if (lvResults->topLevelItemCount() == 0) return;
  QFileDialog dialog(this, "Classifications Results File Name");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("Text File (*.txt)");
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().front().toStdString();
  if (!SaveResultsTo(path)) ResultFileReport(this).Failed(path);
}

void ClassifierPanel::BtnClearListClick() {
  lvResults->clear();
  m_Results.clear();
  m_bars.clear();
  DrawChart();
  Memo1->clear();
}
