#include "trainer/classifycsp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "formkit/filters/cspmaps.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/helpers/wheelscroll.h"
#include "formkit/sensors/electrodes.h"
#include "platform/os/muldiv.h"
#include "platform/os/random.h"
#include "syscore/filepath.h"
#include "syscore/intl.h"
#include "syscore/platformobject.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "trainer/classifierpanel.h"
#include "trainer/dataloader.h"
#include "trainer/resultfiles.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QTreeWidget* List(QWidget* parent, const char* name, const QStringList& columns,
                  const std::vector<int>& widths, bool rightCount) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setHeaderLabels(columns);
  l->setAllColumnsShowFocus(true);
  for (size_t i = 0; i < widths.size(); ++i) l->setColumnWidth(static_cast<int>(i), widths[i]);
  if (rightCount) l->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  // State names of a BCI2000 run ("PhaseInSequence_01" and its look-alikes)
  // differ at their ends: each column takes its longest entry.
  formkit::FitColumnsToText(l);
  return l;
}

QLineEdit* CountEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setMaximumWidth(60);
  return e;
}

template <class T>
T* ItemData(QTreeWidgetItem* item) {
  return reinterpret_cast<T*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// A results text file to write; empty when the user cancels.
std::string AskTextFile(QWidget* owner, const char* title) {
  QFileDialog dialog(owner, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter("Text File (*.txt)");
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

int SelectedCount(QTreeWidget* list) { return static_cast<int>(list->selectedItems().size()); }

// The selected rows in row order (selectedItems follows the order of clicks).
std::vector<QTreeWidgetItem*> SelectedRows(QTreeWidget* list) {
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) rows.push_back(list->topLevelItem(i));
  return rows;
}

// Why a training was refused, for the user.
std::string TrainingFailure(int code) {
  switch (code) {
    case -50:
      return "Each state needs at least one trial: the selection or the rejection leaves a state without "
             "events.";
    case -51:
      return "The covariance of the selected channels is singular (channels that depend on each other, such "
             "as a flat channel or a copy of another): deselect them.";
    case -11:
      return "A trial gives no variance in the CSP filters (too short or flat).";
    case -10:
      return "The CSP order is above half the number of channels, or the trials differ in their channel "
             "count.";
    default:
      return "The CSP filters cannot be computed (" + std::to_string(code) + ").";
  }
}

// What the form's controls say, taken on the window's thread for a run.
struct Choices {
  std::list<SensorType const*> sensors;
  std::list<XEventType*> state1, state2;
  int decimation = 1;
  bool decimateMean = false;
  int rejectMode = 0;
  int scale = 1;
  int order = 4;
  bool optimize = false;
  bool saveDataSet = false;
};

}  // namespace

TFormClassifyCSP::TFormClassifyCSP(QWidget* owner, FileInfo* recording, UserType* user)
    : QDialog(owner), m_Recording(recording), m_user(user), m_Encoder("CSP") {
  setWindowTitle("CSP Classify / Export Data (beta)");
  Build();
  panel->LoadBuilders();
  panel->m_ControlInterface.SetErrorCorrector(&m_Corrector);
  panel->SetEncoder(&m_Encoder);
  panel->SetDataSet(&m_TrainingSet);
  panel->UpdateControls = [this] { UpdateControls(); };
  FillLists();
  FitForm();
  UpdateControls();
}

TFormClassifyCSP::~TFormClassifyCSP() = default;

void TFormClassifyCSP::Build() {
  // The lists, the commands and the classifier panel scroll as one body on a
  // screen smaller than they need; Close stays below it, always in view.
  auto* outer = new QVBoxLayout(this);
  auto* body = new QWidget(this);
  auto* root = new QVBoxLayout(body);
  root->setContentsMargins(0, 0, 0, 0);
  Body = formkit::ScrollingBody(this, body);
  outer->addWidget(Body, 1);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 3);
  top->addLayout(BuildChannels());
  top->addLayout(BuildStates(), 3);
  BuildCommands(top);

  panel = new ClassifierPanel(this, false);
  panel->lvResults->setColumnWidth(1, 60);
  panel->lvResults->setColumnWidth(2, 60);
  panel->lvClassifiers->setColumnWidth(2, 48);
  root->addWidget(panel, 4);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  BitBtnClose = new QPushButton("&Close", this);
  bottom->addWidget(BitBtnClose);
  outer->addLayout(bottom);

  ConnectControls();
}

// The channel list and its count.
QLayout* TFormClassifyCSP::BuildChannels() {
  auto* channels = new QVBoxLayout;
  lvChannels = List(this, "lvChannels", {"Channel", "Type"}, {95, 45}, false);
  lvChannels->setMinimumWidth(170);
  leChannels = CountEdit(this, "leChannels");
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("Selected count:  ", this));
  countRow->addWidget(leChannels);
  countRow->addStretch(1);
  channels->addWidget(lvChannels, 1);
  channels->addLayout(countRow);
  return channels;
}

// The two state lists with their counts, the reject mode and its list.
QLayout* TFormClassifyCSP::BuildStates() {
  auto* states = new QGridLayout;
  lvState1 = List(this, "lvState1", {"State 1", "Count"}, {128, 40}, true);
  lvState2 = List(this, "lvState2", {"State 2", "Count"}, {128, 40}, true);
  lvReject = List(this, "lvReject", {"Rejected Event", "Count"}, {128, 40}, true);
  leState1Count = CountEdit(this, "leState1Count");
  leState2Count = CountEdit(this, "leState2Count");
  states->addWidget(lvState1, 0, 0);
  states->addWidget(lvState2, 0, 1);
  auto* c1 = new QHBoxLayout;
  c1->addWidget(new QLabel("Selected:  ", this));
  c1->addWidget(leState1Count);
  c1->addStretch(1);
  auto* c2 = new QHBoxLayout;
  c2->addWidget(new QLabel("Selected:", this));
  c2->addWidget(leState2Count);
  c2->addStretch(1);
  states->addLayout(c1, 1, 0);
  states->addLayout(c2, 1, 1);
  auto* rejectBox = new QGroupBox("Reject Mode", this);
  auto* rejectLayout = new QVBoxLayout(rejectBox);
  rgRejectMode = new QButtonGroup(this);
  const char* modes[] = {"None", "Event contains asked", "Event intersects asked"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(modes[i], rejectBox);
    rgRejectMode->addButton(b, i);
    rejectLayout->addWidget(b);
  }
  rgRejectMode->button(0)->setChecked(true);
  LabelNoStates = new QLabel(this);
  LabelNoStates->setObjectName("LabelNoStates");
  LabelNoStates->setWordWrap(true);
  LabelNoStates->setVisible(false);
  states->addWidget(LabelNoStates, 3, 0, 1, 2);
  states->addWidget(rejectBox, 2, 0);
  states->addWidget(lvReject, 2, 1);
  states->setRowStretch(0, 3);
  states->setRowStretch(2, 2);
  for (QTreeWidget* l : {lvState1, lvState2, lvReject}) l->setMinimumWidth(175);
  lvReject->setEnabled(false);
  lvReject->setVisible(false);
  return states;
}

// Two columns of commands: the model and the validation mode, then training,
// testing and optimization; the normalization below both.
void TFormClassifyCSP::BuildCommands(QBoxLayout* top) {
  auto* commands = new QVBoxLayout;
  auto* commands2 = new QVBoxLayout;
  auto* csp = new QGroupBox("CSP", this);
  auto* cspLayout = new QGridLayout(csp);
  udCSPIndex = new QSpinBox(csp);
  udCSPIndex->setObjectName("udCSPIndex");
  udCSPIndex->setRange(1, 32767);
  udCSPIndex->setValue(4);
  CBCSPOptimize = new QCheckBox("Optimize", csp);
  BtnFiltersView = new QPushButton("View Filters...", csp);
  cspLayout->addWidget(new QLabel("Order:", csp), 0, 0);
  cspLayout->addWidget(udCSPIndex, 0, 1);
  cspLayout->addWidget(CBCSPOptimize, 1, 0, 1, 2);
  cspLayout->addWidget(BtnFiltersView, 2, 0, 1, 2);
  commands->addWidget(csp);

  auto* mode = new QGroupBox("Validation Mode", this);
  auto* modeLayout = new QVBoxLayout(mode);
  rbVMManual = new QRadioButton("Manual", mode);
  rbAutomatic = new QRadioButton("Automatic (n-Fold)", mode);
  rbVMManual->setChecked(true);
  BtnValidationConfigure = new QPushButton("Configure...", mode);
  modeLayout->addWidget(rbVMManual);
  modeLayout->addWidget(rbAutomatic);
  modeLayout->addWidget(BtnValidationConfigure);
  commands->addWidget(mode);

  auto* training = new QGroupBox("Training", this);
  auto* trainingLayout = new QGridLayout(training);
  BitBtnManualTrain = new QPushButton("Learn...", training);
  BitBtnTrainingLoad = new QPushButton("Load...", training);
  BitBtnWeightsSave = new QPushButton("Save...", training);
  // What Learn... computes (the spatial filters, the scaling ranges and the
  // trained classifiers) lives as long as the form: no file holds it, so
  // neither button has anything to act on and both stay off, saying why.
  BitBtnTrainingLoad->setEnabled(false);
  BitBtnWeightsSave->setEnabled(false);
  BitBtnTrainingLoad->setToolTip(
      "Not available: a CSP training is not kept in a file, so there is none to load. Learn... trains "
      "the selected classifiers again.");
  BitBtnWeightsSave->setToolTip(
      "Not available: a CSP training (its spatial filters and the trained classifiers) cannot be saved "
      "to a file, and no Load... could read one back. \"Save dataset\" keeps the training features.");
  CBSaveTrainingDataSet = new QCheckBox("Save dataset", training);
  trainingLayout->addWidget(BitBtnManualTrain, 0, 0, 1, 2);
  trainingLayout->addWidget(BitBtnTrainingLoad, 1, 0);
  trainingLayout->addWidget(BitBtnWeightsSave, 1, 1);
  trainingLayout->addWidget(CBSaveTrainingDataSet, 2, 0, 1, 2);
  commands2->addWidget(training);

  auto* testing = new QGroupBox("Testing", this);
  auto* testingLayout = new QVBoxLayout(testing);
  BitBtnManualTest = new QPushButton("Manual", testing);
  BitBtnManualTest->setEnabled(false);
  CBSaveTestingDataSet = new QCheckBox("Save dataset", testing);
  CBSaveTestingDataSet->setEnabled(false);
  BtnAutoTest = new QPushButton("Automatic (n-Fold)", testing);
  testingLayout->addWidget(BitBtnManualTest);
  testingLayout->addWidget(CBSaveTestingDataSet);
  testingLayout->addWidget(BtnAutoTest);
  commands2->addWidget(testing);
  auto* optimization = new QGroupBox("Optimization", this);
  auto* optimizationLayout = new QVBoxLayout(optimization);
  BitBtnOptimize = new QPushButton("Optimize...", optimization);
  BitBtnOptimize->setEnabled(false);
  auto* saveEncoder = new QCheckBox("Save Encoder", optimization);
  saveEncoder->setEnabled(false);
  optimizationLayout->addWidget(BitBtnOptimize);
  optimizationLayout->addWidget(saveEncoder);
  commands2->addWidget(optimization);
  commands2->addStretch(1);

  auto* scaleBox = new QGroupBox("Normalization", this);
  auto* scaleLayout = new QGridLayout(scaleBox);
  rgScale = new QButtonGroup(this);
  const char* scales[] = {"None", "Scale data (min-max [-1; +1])", "Scale data (min-max [0; +1])",
                          "Scale data (std. dev. = 1)"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(scales[i], scaleBox);
    rgScale->addButton(b, i);
    scaleLayout->addWidget(b, i, 0);
  }
  rgScale->button(1)->setChecked(true);
  scaleBox->setEnabled(false);
  commands->addStretch(1);
  // The normalization's long choices span both columns below them, so that
  // they do not widen the first column past its buttons.
  auto* grid = new QGridLayout;
  grid->addLayout(commands, 0, 0);
  grid->addLayout(commands2, 0, 1);
  grid->addWidget(scaleBox, 1, 0, 1, 2);
  grid->setRowStretch(0, 1);
  top->addLayout(grid);
}

void TFormClassifyCSP::ConnectControls() {
  connect(lvChannels, &QTreeWidget::itemSelectionChanged, this, [this] {
    const int n = SelectedCount(lvChannels);
    leChannels->setText(QString::number(n));
    m_limitingOrder = true;
    udCSPIndex->setMaximum(std::max(1, n / 2));
    udCSPIndex->setValue(std::min(m_askedOrder, udCSPIndex->maximum()));
    m_limitingOrder = false;
  });
  connect(udCSPIndex, &QSpinBox::valueChanged, this, [this](int value) {
    if (!m_limitingOrder) m_askedOrder = value;
  });
  connect(lvState1, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(lvState1); });
  connect(lvState2, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(lvState2); });
  connect(lvReject, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(lvState2); });
  connect(rgRejectMode, &QButtonGroup::idClicked, this, [this](int id) {
    lvReject->setEnabled(id != 0);
    lvReject->setVisible(id != 0);
  });
  connect(rbVMManual, &QRadioButton::toggled, this, [this](bool on) {
    m_params.m_enValidateMode = on ? 0 : 1;
    UpdateControls();
  });
  connect(BtnValidationConfigure, &QPushButton::clicked, this, [this] { BtnValidationConfigureClick(); });
  connect(BtnFiltersView, &QPushButton::clicked, this, [this] { BtnFiltersViewClick(); });
  connect(BitBtnManualTrain, &QPushButton::clicked, this, [this] { BitBtnManualTrainClick(); });
  connect(BitBtnManualTest, &QPushButton::clicked, this, [this] { BitBtnManualTestClick(); });
  connect(BitBtnOptimize, &QPushButton::clicked, this, [this] { BitBtnManualTestClick(); });
  connect(BtnAutoTest, &QPushButton::clicked, this, [this] { BtnAutoTestClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, [this] {
    lvState1->clear();
    lvState2->clear();
    panel->BtnClearListClick();
    panel->Memo1->clear();
    close();
  });
}

// Sized once the lists hold their names: wide enough for them and the panel
// unscrolled where the screen has room. Where the body is taller than the
// screen allows, its vertical scroll bar comes beside it and needs room of
// its own, or the body would scroll sideways and cut the buttons at its
// right edge.
void TFormClassifyCSP::FitForm() {
  const QMargins margins = layout()->contentsMargins();
  const QSize body = Body->widget()->minimumSizeHint();
  QSize whole(body.width() + margins.left() + margins.right(), body.height() + margins.top() +
                                                                   margins.bottom() + layout()->spacing() +
                                                                   BitBtnClose->sizeHint().height());
  if (QScreen* screen = this->screen()) {
    const int room = screen->availableGeometry().height() - formkit::kWindowFrame.height();
    if (whole.height() > room) whole.rwidth() += Body->verticalScrollBar()->sizeHint().width();
  }
  formkit::FitToScreen(this, whole.expandedTo(QSize(1023, 737)));
}

void TFormClassifyCSP::FillLists() {
  lvChannels->clear();
  lvState1->clear();
  lvState2->clear();
  lvReject->clear();
  if (!m_Recording || !m_Recording->GetTIT()) return;
  std::list<SensorType const*> sensors;
  m_Recording->GetTIT()->GetSignalsList(sensors, Sensor::All);
  {
    // One change of the selection once the list is full, so that the order
    // is not clamped by the first rows on their way.
    const QSignalBlocker quiet(lvChannels);
    for (SensorType const* s : sensors) {
      auto* item = new QTreeWidgetItem(lvChannels, {Q(s->GetName()), Q(s->GetTypeString())});
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(s)));
      item->setSelected(!s->IsVirtual() && s->GetType() == 0x20001);
    }
  }
  Q_EMIT lvChannels->itemSelectionChanged();
  EventsManager::CountMap counts;
  if (EventsManager* events = m_Recording->GetEvMgr())
    events->GetEventsCountMap(counts, Event::Class::State, false);
  for (QTreeWidget* list : {lvState2, lvState1, lvReject}) {
    for (const auto& [type, count] : counts) {
      auto* item = new QTreeWidgetItem(list, {type->GetLabel(), QString::number(count)});
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(type)));
    }
    list->sortItems(0, Qt::AscendingOrder);
    formkit::WidenToColumns(list);
  }
  formkit::WidenToColumns(lvChannels);
  // The two classes are two types of state events: without them the lists
  // stay empty and "Learn..." off, which says nothing by itself.
  if (counts.size() < 2) {
    const QString has =
        counts.empty() ? QString("this recording has none")
                       : QString("this recording has only \"%1\"").arg(counts.begin()->first->GetLabel());
    const QString text =
        "State 1 and State 2 need two types of state events (the stretches of the two tasks), and " + has +
        ". State events come with the recording (the states of a BCI2000 file, markers with a duration) "
        "or are added in \"Events...\" of the Classifier Manager (imported from a list, or made by the "
        "Events Calculator) before this form is opened.";
    LabelNoStates->setText(text);
    BitBtnManualTrain->setToolTip(text);
  }
  LabelNoStates->setVisible(counts.size() < 2);
}

void TFormClassifyCSP::SelectionChanged(QTreeWidget* list) {
  QLineEdit* count = list == lvState1 ? leState1Count : leState2Count;
  const int n = SelectedCount(list);
  count->setText(QString::number(n));
  if (n != 0) CreateEncoder();
}

void TFormClassifyCSP::closeEvent(QCloseEvent* event) {
  panel->lvClassifiers->clear();
  QDialog::closeEvent(event);
}

int TFormClassifyCSP::Order() const { return udCSPIndex->value(); }

int TFormClassifyCSP::CheckValidSelection() {
  auto fail = [this](const std::string& text, int code) {
    toolkit::ShowMessage(this, "Error", text, platform::BoxIcon::Critical);
    return code;
  };
  if (SelectedCount(lvState1) == 0) return fail("Invalid lvState1 Selection", -10);
  if (SelectedCount(lvChannels) == 0) return fail("Invalid Channels Selection", -20);
  if (SelectedCount(lvState2) == 0) return fail("Invalid lvState2 Selection", -30);
  // A type in both states would stand twice among the trials, once in each
  // class: refuse it.
  std::list<XEventType*> s1, s2;
  GetSelectedEvT(lvState1, s1);
  GetSelectedEvT(lvState2, s2);
  for (XEventType* t : s1)
    if (std::find(s2.begin(), s2.end(), t) != s2.end())
      return fail(std::string("The event type \"") + t->GetLabel() +
                      "\" is selected both as State 1 and as State 2: select it in one list only.",
                  -40);
  return 0;
}

int TFormClassifyCSP::GetSelectedSensors(std::list<SensorType const*>& sensors) const {
  for (QTreeWidgetItem* item : SelectedRows(lvChannels)) sensors.push_back(ItemData<SensorType const>(item));
  return static_cast<int>(sensors.size());
}

int TFormClassifyCSP::GetSelectedEvT(QTreeWidget* list, std::list<XEventType*>& types) const {
  for (QTreeWidgetItem* item : SelectedRows(list)) types.push_back(ItemData<XEventType>(item));
  return static_cast<int>(types.size());
}

int TFormClassifyCSP::GetSelectedRejSE(std::list<XSingleEvent*>& events) const {
  EventsManager* manager = m_Recording ? m_Recording->GetEvMgr() : nullptr;
  if (!manager) return 0;
  for (QTreeWidgetItem* item : SelectedRows(lvReject))
    manager->GetEventsOfType(events, ItemData<XEventType>(item), false);
  events.sort(MyEventsSort());
  return static_cast<int>(events.size());
}

int TFormClassifyCSP::GetSelectedSEv(QTreeWidget* list, std::list<XSingleEvent*>& events) const {
  EventsManager* manager = m_Recording ? m_Recording->GetEvMgr() : nullptr;
  if (!manager) return 0;
  std::list<XSingleEvent*> collected, rejected;
  for (QTreeWidgetItem* item : SelectedRows(list))
    manager->GetEventsOfType(collected, ItemData<XEventType>(item), false);
  collected.sort(MyEventsSort());
  GetSelectedRejSE(rejected);
  XTimeList times;
  for (XSingleEvent* r : rejected)
    if (r->GetTimeInterval()) times.Append(*r->GetTimeInterval());
  for (XSingleEvent* e : collected)
    if (e->GetTimeInterval() && !times.Contains(*e->GetTimeInterval(), XTimeInterval::Closed))
      events.push_back(e);
  return static_cast<int>(events.size());
}

namespace {
Choices TakeChoices(const TFormClassifyCSP& form) {
  Choices c;
  form.GetSelectedSensors(c.sensors);
  form.GetSelectedEvT(form.lvState1, c.state1);
  form.GetSelectedEvT(form.lvState2, c.state2);
  c.rejectMode = form.rgRejectMode->checkedId();
  c.scale = form.rgScale->checkedId();
  c.order = form.udCSPIndex->value();
  c.optimize = form.CBCSPOptimize->isChecked();
  c.saveDataSet = form.CBSaveTrainingDataSet->isChecked();
  return c;
}

void ApplyChoices(const Choices& c, CSPDataSetInfo& set) {
  set.Decimation = c.decimation;
  set.TrgOffsetBeg = set.TrgOffsetEnd = 0;
  set.DecimateMean = c.decimateMean;
  set.FixedFeatures = false;
  set.RejectMode = c.rejectMode;
  set.m_State1Types = c.state1;
  set.m_State2Types = c.state2;
}
}  // namespace

int TFormClassifyCSP::GetDataSetInfo(CSPDataSetInfo& set) const {
  ApplyChoices(TakeChoices(*this), set);
  return 0;
}

int TFormClassifyCSP::CreateEncoder() {
  if (SelectedCount(lvState1) == 0 || SelectedCount(lvState2) == 0) return -1;
  Vx::VxLogicalAlphabet* lsa = m_Encoder.GetLSA();
  if (lsa)
    lsa->ClearSymbolsList();
  else
    lsa = new Vx::VxLogicalAlphabet("LSA", new Vx::TLogicalSymbol<std::string>("?"),
                                    new Vx::TLogicalSymbolCreator<std::string>());
  Vx::VxSemanticAlphabet* ssa = m_Encoder.GetSSA();
  if (ssa)
    ssa->ClearSymbolsList();
  else
    ssa = new Vx::VxSemanticAlphabet("SSA", new Vx::TSemanticSymbolCreator<std::string>());
  Vx::SymbolCodingMap coding;
  std::map<std::string, double> probs;
  std::vector<Vx::VxSymbol*> semantic;
  for (const char* text : {"Class 1", "Class 2"}) {
    Vx::VxSymbol* l = lsa->NewSymbol();
    Vx::VxSymbol* s = ssa->NewSymbol();
    l->TextIn(text);
    s->TextIn(text);
    lsa->AddSymbol(l);
    ssa->AddSymbol(s);
    coding[static_cast<const Vx::VxSemanticSymbol*>(s)] = {static_cast<const Vx::VxLogicalSymbol*>(l)};
    semantic.push_back(s);
    probs[text] = 0.5;
  }
  m_LabelToSS.clear();
  for (QTreeWidgetItem* item : SelectedRows(lvState1)) m_LabelToSS[item->text(0).toStdString()] = semantic[0];
  for (QTreeWidgetItem* item : SelectedRows(lvState2)) m_LabelToSS[item->text(0).toStdString()] = semantic[1];
  ssa->SetSymbolsProb(probs);
  m_Encoder.SetLSA(lsa);
  m_Encoder.SetSSA(ssa);
  m_Encoder.SetSymbolCodingMap("Identity", coding);
  // The matrices count over the new alphabet.
  panel->ResetClassifiersResults();
  UpdateControls();
  return 0;
}

void TFormClassifyCSP::UpdateControls() {
  panel->BitBtnConfMat->setEnabled(panel->GetClassifier() != nullptr);
  const bool manual = rbVMManual->isChecked();
  bool canClassify = false;
  for (Vx::ClassifierBase* c : panel->m_Classifiers) canClassify = canClassify || c->CanClassify();
  const bool ready = m_Encoder.CanEncode() && !panel->m_Classifiers.empty();
  BitBtnManualTest->setEnabled(manual && canClassify && m_TrainingSet.Trained);
  BtnAutoTest->setEnabled(!manual && ready);
  BitBtnManualTrain->setEnabled(manual && ready);
  BtnFiltersView->setEnabled(BitBtnManualTest->isEnabled());
  Vx::ClassifierBase* s = panel->GetClassifier();
  panel->BtnRemoveClassifier->setEnabled(s != nullptr);
  panel->BtnCfgClassifier->setEnabled(s && s->CanEdit());
}

void TFormClassifyCSP::Memo(const std::string& line) { panel->Memo1->appendPlainText(Q(line)); }

std::unique_ptr<ClassifierProgress> TFormClassifyCSP::MakeProgress() {
  if (m_params.bSaveMemory) return std::make_unique<NullProgress>();
  return std::make_unique<MemoProgress>(panel->Memo1);
}

// ---------------------------------------------------------------- training

void TFormClassifyCSP::TrainClassifiers(ClassifierProgress& progress) {
  NEWMAT::ColumnVector labels;
  m_TrainingSet.GetLabels(&m_Encoder, labels);
  for (Vx::ClassifierBase* c : panel->m_Classifiers) {
    const auto start = std::chrono::steady_clock::now();
    std::list<std::string> names;
    NEWMAT::Matrix features = m_TrainingSet.m_Features;
    NEWMAT::ColumnVector y = labels;
    c->Train2(features, y, &progress, names);
    const double seconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
    std::ostringstream os;
    os << "Elapsed time: " << seconds;
    progress.Report(os.str());
  }
}

namespace {
// Labels of both classes among the trials.
bool BothClasses(const NEWMAT::ColumnVector& labels) {
  bool one = false, two = false;
  for (int i = 0; i < labels.Nrows(); ++i) (labels.element(i) > 0 ? one : two) = true;
  return one && two;
}
}  // namespace

int TFormClassifyCSP::DoTraining(std::list<XSingleEvent*>& state1, std::list<XSingleEvent*>& state2,
                                 std::list<XSingleEvent*>& rejected, int scale,
                                 ClassifierProgress& progress) {
  // The set was reset and set up by the caller; a refused training keeps the
  // previous model and ranges.
  const trainer::CspModel previous = m_model;
  auto refuse = [&](int code) {
    m_model = previous;
    return code;
  };
  const int loaded = m_TrainingSet.Load(m_Recording, state1, state2, rejected, progress);
  if (loaded != 0) return -10;
  if (scale == CSPDataSetInfo::scMinMax)
    trainer::ComputeScalingRange(m_model, m_TrainingSet.m_Trials, progress);
  progress.Report("Data Loaded...");
  if (scale == CSPDataSetInfo::scMinMax) trainer::ScaleData(m_model, m_TrainingSet.m_Trials, progress);
  NEWMAT::ColumnVector labels;
  m_TrainingSet.GetLabels(&m_Encoder, labels);
  progress.Report("Computing CSP weights ...");
  const int csp = trainer::ComputeCSPFilters(m_model, m_TrainingSet.m_Trials, labels, m_optimize);
  if (csp != 0) return refuse(csp);
  progress.Report("CSP DONE! ...");
  trainer::ApplyCSPFilters(m_model.W, m_TrainingSet);
  const int features = trainer::ComputeFeatures(m_TrainingSet, m_order);
  if (features != 0) return refuse(features);
  TrainClassifiers(progress);
  m_modelSensors = m_TrainingSet.GetSensors();
  m_modelOrder = m_order;
  m_TrainingSet.Trained = true;
  return 0;
}

void TFormClassifyCSP::BitBtnManualTrainClick() {
  Memo("Loading data...");
  if (CheckValidSelection() != 0) return;
  const Choices choices = TakeChoices(*this);
  std::list<XSingleEvent*> s1, s2, rejected;
  GetSelectedSEv(lvState1, s1);
  GetSelectedSEv(lvState2, s2);
  GetSelectedRejSE(rejected);
  const bool wasTrained = m_TrainingSet.Trained;
  m_TrainingSet.Reset();
  m_TrainingSet.SetSensors(choices.sensors);
  ApplyChoices(choices, m_TrainingSet);
  m_order = choices.order;
  m_optimize = choices.optimize;
  const bool silent = m_params.bSaveMemory;
  const int result = toolkit::RunJob(
      this, "Learning",
      [&](toolkit::JobContext& job) {
        NullProgress none;
        return DoTraining(s1, s2, rejected, choices.scale,
                          silent ? static_cast<ClassifierProgress&>(none) : *job.Reporter());
      },
      [this](const std::string& line) { Memo(line); });
  if (result != 0) {
    // The classifiers and the model keep the last training.
    m_TrainingSet.Trained = wasTrained;
    toolkit::ShowMessage(this, "Error",
                         m_TrainingSet.m_Trials.empty()
                             ? "No trial to train on: every selected event was rejected."
                             : TrainingFailure(result),
                         platform::BoxIcon::Critical);
  } else if (choices.saveDataSet) {
    ExportDataSet(m_TrainingSet);
  }
  UpdateControls();
}

// ----------------------------------------------------------------- testing

int TFormClassifyCSP::PrepareTestingData(XSingleEvent* event, std::list<XSingleEvent*>& rejected, int scale,
                                         ClassifierProgress& progress) {
  m_TestingSet.Reset();
  std::list<SensorType const*> sensors;
  GetSelectedSensors(sensors);
  m_TestingSet.SetSensors(sensors);
  GetDataSetInfo(m_TestingSet);
  std::list<XSingleEvent*> one{event}, none;
  const int loaded = m_TestingSet.Load(m_Recording, one, none, rejected, progress);
  if (loaded != 0) return loaded;
  if (scale == CSPDataSetInfo::scMinMax) trainer::ScaleData(m_model, m_TestingSet.m_Trials, progress);
  const int applied = trainer::ApplyCSPFilters(m_model.W, m_TestingSet);
  if (applied != 0) return applied;
  return trainer::ComputeFeatures(m_TestingSet, m_order);
}

int TFormClassifyCSP::ClassifyOne(XSingleEvent* event, Vx::ClassifierResult& result) {
  Vx::ClassifierBase* c = result.classifier;
  const Vx::VxLogicalAlphabet* lsa = m_Encoder.GetLSA();
  if (c) {
    const NEWMAT::Matrix& features = m_TestingSet.m_Features;
    NEWMAT::RowVector x(features.Nrows() * features.Ncols());
    for (int i = 0; i < x.Ncols(); ++i) x.element(i) = features.Store()[i];
    const double f = c->GetScore(x);
    result.classified =
        lsa ? dynamic_cast<const Vx::VxLogicalSymbol*>(lsa->FindSymbol(f > 0 ? "Class 1" : "Class 2", true))
            : nullptr;
    result.scores = {{"Class 1", f}, {"Class 2", -f}};
    Vx::ScoreList list{{"Class 1", f}, {"Class 2", -f}};
    c->SortScoresFirstBest(list);
    result.bestScore = list.front().second;
    result.abstention = c->IsAbstention(list);
  } else {
    result.abstention = true;
  }
  const auto asked = event ? m_LabelToSS.find(event->GetName()) : m_LabelToSS.end();
  if (asked != m_LabelToSS.end()) {
    const Vx::LogicalSequence word = m_Encoder.EncodeOne(asked->second, false);
    result.asked = word.empty() ? nullptr : word.front();
  }
  if (result.abstention) result.classified = m_Encoder.GetAbstentionSymbol();
  Vx::ConfusionMatrix& cm = panel->MatrixOf(c);
  if (!cm.GetLSA()) cm.SetLSA(lsa, false);
  cm.TableInc(result.asked, result.classified);
  return 0;
}

void TFormClassifyCSP::BitBtnManualTestClick() {
  if (CheckValidSelection() != 0) return;
  std::list<SensorType const*> selected;
  GetSelectedSensors(selected);
  if (selected != m_modelSensors) {
    // The filters weigh the channels they were learned on, in that order.
    toolkit::ShowMessage(this, "Error",
                         "The selected channels differ from those the filters were learned on: select them "
                         "again or learn again.",
                         platform::BoxIcon::Critical);
    return;
  }
  if (udCSPIndex->value() != m_modelOrder) {
    // The classifiers weigh as many features as the order they were trained
    // with gave: another order would feed them fewer or more.
    toolkit::ShowMessage(this, "Error",
                         "The order differs from the one the filters were learned with (" +
                             std::to_string(m_modelOrder) + "): set it back or learn again.",
                         platform::BoxIcon::Critical);
    return;
  }
  panel->ResetClassifiersResults();
  std::list<XSingleEvent*> events, s2, rejected;
  GetSelectedSEv(lvState1, events);
  GetSelectedSEv(lvState2, s2);
  events.splice(events.end(), s2);
  events.sort(MyEventsSort());
  GetSelectedRejSE(rejected);
  const int scale = rgScale->checkedId();
  m_order = m_modelOrder;
  auto progress = MakeProgress();
  for (XSingleEvent* e : events) {
    if (PrepareTestingData(e, rejected, scale, *progress) != 0) continue;
    for (Vx::ClassifierBase* c : panel->m_Classifiers) {
      Vx::ClassifierResult result(c);
      ClassifyOne(e, result);
      if (!m_params.bSaveMemory) {
        panel->m_Results.push_back(result);
        panel->UpdateResults(panel->m_Results.back());
      }
    }
  }
  panel->UpdateClassifiersResults();
  UpdateControls();
  if (!m_params.bSaveValidationECMs) return;
  const std::string base = GetValidationFileName("");
  if (base.empty()) return;
  ResultFileReport report(this);
  int position = 0;
  for (Vx::ClassifierBase* c : panel->m_Classifiers) {
    Vx::ConfusionMatrix& cm = panel->MatrixOf(c);
    panel->m_ControlInterface.SetConfusionMatrix(&cm);
    panel->m_ControlInterface.SetEncoder(&m_Encoder);
    std::ostringstream info;
    c->GetInfo(info);
    const std::string name = MatrixFileName(base, position++, info.str(), "_M.cm");
    if (name.empty() || !cm.Write(name.c_str())) report.Failed(name.empty() ? base + " (matrix)" : name);
  }
}

std::string TFormClassifyCSP::GetValidationFileName(const char* suffix) {
  std::vector<std::string> labels;
  for (QTreeWidget* list : {lvState1, lvState2})
    for (QTreeWidgetItem* item : SelectedRows(list)) labels.push_back(item->text(0).toStdString());
  if (m_params.bAutoNamingScheme && m_Recording)
    return AutoResultName(m_Recording->GetMainFileName(), labels, suffix ? suffix : "");
  return AskTextFile(this, "Validations Results File Name");
}

// ------------------------------------------------------------------ export

std::string TFormClassifyCSP::ExportName(const CSPDataSetInfo& set, int filterIndex) const {
  FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
  std::string suffix = "_" + m_Encoder.GetName() + "_b" +
                       std::to_string(MulDiv(set.TrgOffsetBeg, 1000, set.GetSR())) + "e" +
                       std::to_string(MulDiv(set.TrgOffsetEnd, 1000, set.GetSR()));
  if (set.Decimation > 1)
    suffix += std::string("_Dec") + (set.DecimateMean ? "M" : "") + std::to_string(set.Decimation);
  if (m_params.nIterToUse > 0) {
    char iter[32];
    std::snprintf(iter, sizeof iter, "_Iter%02d", m_params.nIterToUse);
    suffix += iter;
  }
  const char* ext = filterIndex == 1 ? ".bin" : filterIndex == 3 ? ".txt" : ".arff";
  if (m_params.bByFolder) return std::string(rec.GetFolder()) + suffix + "/" + rec.GetFile() + ext;
  return std::string(rec.GetFolder()) + rec.GetFile() + suffix + ext;
}

void TFormClassifyCSP::ExportDataSet(CSPDataSetInfo& set) {
  std::string chosen;
  int filter = 2;
  const std::string proposed = ExportName(set, filter);
  if (chooseExportFile) {
    chosen = chooseExportFile(proposed);
  } else {
    QFileDialog dialog(this, "Save dataset");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters{"Binary File (*.bin)", "Weka (ARFF) File (*.arff)",
                              "Separate Text Files (*.txt)"};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[1]);
    dialog.setDefaultSuffix("bin");
    FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
    dialog.setDirectory(Q(rec.GetFolder()));
    // The sub-folder does not exist yet: propose it as part of the name.
    dialog.selectFile(Q(proposed.substr(std::min(proposed.size(), std::string(rec.GetFolder()).size()))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    chosen = dialog.selectedFiles().front().toStdString();
    filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  }
  if (chosen.empty()) return;
  if (filter != 2) return;  // the binary and text forms of this set hold nothing
  // The folder is made only once the user has confirmed the name.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(chosen).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (set.WriteARFF(chosen.c_str(), &m_Encoder, set.Decimation, set.GetSR(), m_params.bIntCodeLabels) != 0)
    toolkit::ShowMessage(this, "Error", "The data set could not be written:\n" + chosen,
                         platform::BoxIcon::Critical);
}

// -------------------------------------------------------------- validation

void TFormClassifyCSP::BtnAutoTestClick() {
  for (int step = 0; step < std::max(1, m_params.nSWSteps); ++step)
    if (!DoValidate(nullptr)) break;
}

int TFormClassifyCSP::ReDoTraining(CSPDataSetInfo& all, const std::vector<XSingleEvent*>& training,
                                   ClassifierProgress& progress) {
  const std::set<XSingleEvent*> wanted(training.begin(), training.end());
  unsigned count = 0;
  for (XSingleEvent* e : all.m_TrialEvents) count += wanted.count(e) ? 1 : 0;
  m_TrainingSet.m_State1Types = all.m_State1Types;
  m_TrainingSet.m_State2Types = all.m_State2Types;
  m_TrainingSet.m_TrialCount = count;
  m_TrainingSet.m_Features.ReSize(static_cast<int>(count), all.GetFeaturesCount());
  m_TrainingSet.m_Features = 0.0;
  m_TrainingSet.m_TrialEvents.clear();
  m_TrainingSet.m_Trials.clear();
  for (size_t i = 0; i < all.m_TrialEvents.size() && i < all.m_Trials.size(); ++i)
    if (wanted.count(all.m_TrialEvents[i])) {
      m_TrainingSet.m_Trials.push_back(all.m_Trials[i]);
      m_TrainingSet.m_TrialEvents.push_back(all.m_TrialEvents[i]);
    }
  progress.Report("Data Loaded...");
  trainer::ComputeScalingRange(m_model, m_TrainingSet.m_Trials, progress);
  trainer::ScaleData(m_model, m_TrainingSet.m_Trials, progress);
  NEWMAT::ColumnVector labels;
  m_TrainingSet.GetLabels(&m_Encoder, labels);
  // A fold may hold the events of one state only: nothing to learn from.
  if (!BothClasses(labels)) return -50;
  progress.Report("Computing CSP weights ...");
  const int csp = trainer::ComputeCSPFilters(m_model, m_TrainingSet.m_Trials, labels, m_optimize);
  if (csp != 0) return csp;
  progress.Report("CSP DONE! ...");
  trainer::ApplyCSPFilters(m_model.W, m_TrainingSet);
  const int features = trainer::ComputeFeatures(m_TrainingSet, m_order);
  if (features != 0) return features;
  if (m_saveDataSet) toolkit::OnUiThread([this] { ExportDataSet(m_TrainingSet); });
  TrainClassifiers(progress);
  m_modelSensors = all.GetSensors();
  m_modelOrder = m_order;
  m_TrainingSet.Trained = true;
  return 0;
}

int TFormClassifyCSP::RePrepareTestingData(CSPDataSetInfo& all, XSingleEvent* event,
                                           ClassifierProgress& progress) {
  unsigned count = 0;
  for (XSingleEvent* e : all.m_TrialEvents) count += e == event ? 1 : 0;
  if (count == 0) return -50;
  m_TestingSet.Decimation = all.Decimation;
  m_TestingSet.DecimateMean = all.DecimateMean;
  m_TestingSet.FixedFeatures = all.FixedFeatures;
  m_TestingSet.TrgOffsetBeg = all.TrgOffsetBeg;
  m_TestingSet.TrgOffsetEnd = all.TrgOffsetEnd;
  m_TestingSet.Trained = all.Trained;
  m_TestingSet.SetSensors(all.GetSensors());
  m_TestingSet.SetTrialsCount(count);
  m_TestingSet.featureSensors = all.featureSensors;
  m_TestingSet.m_Trials.clear();
  m_TestingSet.m_TrialEvents.clear();
  for (size_t i = 0; i < all.m_TrialEvents.size() && i < all.m_Trials.size(); ++i)
    if (all.m_TrialEvents[i] == event) {
      m_TestingSet.m_Trials.push_back(all.m_Trials[i]);
      m_TestingSet.m_TrialEvents.push_back(event);
    }
  progress.Report("Data Loaded...");
  trainer::ScaleData(m_model, m_TestingSet.m_Trials, progress);
  const int applied = trainer::ApplyCSPFilters(m_model.W, m_TestingSet);
  if (applied != 0) return applied;
  return trainer::ComputeFeatures(m_TestingSet, m_order);
}

bool TFormClassifyCSP::DoValidate(toolkit::JobContext*) {
  if (CheckValidSelection() != 0) return false;
  std::list<XSingleEvent*> e1, e2;
  GetSelectedSEv(lvState1, e1);
  GetSelectedSEv(lvState2, e2);
  std::vector<XSingleEvent*> events(e1.begin(), e1.end());
  events.insert(events.end(), e2.begin(), e2.end());
  const int folds = m_params.nFolds;
  if (events.empty() || folds < 1 || static_cast<int>(events.size()) < folds) return false;

  const Choices choices = TakeChoices(*this);
  ResultFileReport report(this);
  std::list<SensorSet> sets;
  GetListOfSensorsList(choices.sensors, m_params, sets);
  std::string validationFile;
  if (m_params.bSaveValidation) {
    validationFile = GetValidationFileName(".txt");
    if (!validationFile.empty() && !FileHasLine(validationFile) &&
        !AppendToFile(validationFile, ValidationHeader(choices.sensors, false)))
      report.Failed(validationFile);
  }
  std::string classificationFile;
  if (m_params.bSaveClassification) {
    if (chooseClassificationFile) {
      classificationFile = chooseClassificationFile();
    } else {
      classificationFile = AskTextFile(this, "Classifications Results File Name");
    }
    if (!classificationFile.empty() && !FileHasLine(classificationFile) &&
        !AppendToFile(classificationFile, ClassificationHeader(panel->m_Classifiers, {"Class 1", "Class 2"})))
      report.Failed(classificationFile);
  }
  const int rounds = m_params.bRnd ? std::max(1, m_params.nIter) : 1;
  std::list<XSingleEvent*> rejected;
  GetSelectedRejSE(rejected);
  m_order = choices.order;
  m_optimize = choices.optimize;
  m_saveDataSet = choices.saveDataSet;
  const ValidationParams params = m_params;
  std::vector<Vx::ClassifierResult> shown;
  repaint();

  const int result = toolkit::RunJob(
      this, "Automatic validation",
      [&](toolkit::JobContext& job) {
        NullProgress none;
        ClassifierProgress& progress =
            params.bSaveMemory ? static_cast<ClassifierProgress&>(none) : *job.Reporter();
        const unsigned long total = static_cast<unsigned long>(sets.size()) * rounds * folds;
        unsigned long done = 0;
        for (const SensorSet& sensors : sets) {
          toolkit::OnUiThread([&] {
            panel->ResetClassifiersResults();
            shown.clear();
          });
          CSPDataSetInfo all;
          all.SetSensors(sensors);
          ApplyChoices(choices, all);
          std::list<XSingleEvent*> list(events.begin(), events.end()), empty;
          all.Load(m_Recording, list, empty, rejected, progress);
          for (int r = 0; r < rounds; ++r) {
            std::vector<XSingleEvent*> a = events;
            if (params.bRnd && a.size() >= 2)
              for (size_t i = 2; i <= a.size(); ++i)
                std::swap(a[i - 1], a[trainer::UniformBelow(platform::GlobalRandom(), static_cast<int>(i))]);
            for (int v = 0; v < folds; ++v) {
              if (job.StopRequested()) return 1;
              job.Progress(done++, total);
              const std::pair<int, int> range = trainer::FoldRange(static_cast<int>(a.size()), v, folds);
              const int begin = range.first, end = range.second;
              std::vector<XSingleEvent*> fold(a.begin() + begin, a.begin() + end),
                  rest(a.begin(), a.begin() + begin);
              rest.insert(rest.end(), a.begin() + end, a.end());
              const std::vector<XSingleEvent*>& training = params.m_enAutoMode == 0 ? fold : rest;
              const std::vector<XSingleEvent*>& testing = params.m_enAutoMode == 0 ? rest : fold;
              const int trained = ReDoTraining(all, training, progress);
              if (trained != 0) {
                job.Line("Fold " + std::to_string(v + 1) + " skipped: " +
                         (trained == -50 ? std::string("its training events hold one state only.")
                                         : TrainingFailure(trained)));
                continue;
              }
              for (XSingleEvent* e : testing) {
                if (job.StopRequested()) return 1;
                progress.Report(e->GetName());
                if (RePrepareTestingData(all, e, progress) != 0) continue;
                for (Vx::ClassifierBase* c : panel->m_Classifiers) {
                  Vx::ClassifierResult one(c);
                  ClassifyOne(e, one);
                  if (!params.bSaveMemory) shown.push_back(one);
                  if (!classificationFile.empty())
                    WriteClassificationResults(classificationFile, panel->m_Classifiers, sensors, one, e,
                                               report);
                }
              }
            }
          }
          if (!validationFile.empty()) {
            ValidationContext context;
            context.encoder = &m_Encoder;
            context.control = &panel->m_ControlInterface;
            context.nIterToUse = params.nIterToUse;
            WriteValidationResults(validationFile, panel->m_Classifiers, sensors, panel->m_ECMs, context,
                                   report);
          }
        }
        job.Progress(total, total);
        return 0;
      },
      [this](const std::string& line) { Memo(line); });

  if (!validationFile.empty() && !AppendToFile(validationFile, "\n")) report.Failed(validationFile);
  for (Vx::ClassifierResult& one : shown) {
    panel->m_Results.push_back(one);
    if (params.bLiveOutput) panel->UpdateResults(panel->m_Results.back());
  }
  if (result == 1) Memo("Validation cancelled.");
  panel->UpdateClassifiersResults();
  UpdateControls();
  return result == 0;
}

// ----------------------------------------------------- filters and settings

void TFormClassifyCSP::BtnFiltersViewClick() {
  // The maps pair the filters with the channels they were learned on.
  std::list<SensorType const*> sensors = m_modelSensors;
  std::list<SensorType*> editable;
  for (SensorType const* s : sensors) editable.push_back(const_cast<SensorType*>(s));
  {
    TempNumEngLocale locale;
    WinPlatform platform;
    LoadElectrodesPositions(&platform, editable);
  }
  auto table = [](const NEWMAT::Matrix& m) {
    EasyMat<double> t(static_cast<size_t>(m.Nrows()), static_cast<size_t>(m.Ncols()));
    for (int i = 0; i < m.Nrows(); ++i)
      for (int j = 0; j < m.Ncols(); ++j) t[i][j] = m.element(i, j);
    return t;
  };
  TCSPFiltersMapForm::Scores scores;
  for (const trainer::FilterScore& s : m_model.FilterScores) scores.emplace_back(s.row, s.score);
  TCSPFiltersMapForm form(this, m_user, table(m_model.W), table(m_model.A), sensors, scores, m_modelOrder);
  form.exec();
}

void TFormClassifyCSP::BtnValidationConfigureClick() {
  m_params.m_enValidateMode = rbVMManual->isChecked() ? 0 : 1;
  TFormValidate form(this, &m_params, SelectedCount(lvChannels), SelectedCount(lvState2),
                     m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0);
  form.exec();
}

void RegisterCspForm() {
  TFormDataLoader::SetCspFormFactory([](QWidget* owner, UserType* user, FileInfo* recording) -> QDialog* {
    return new TFormClassifyCSP(owner, recording, user);
  });
}
