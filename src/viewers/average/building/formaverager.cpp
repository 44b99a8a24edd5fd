#include "viewers/average/building/formaverager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>

#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/macrofilename.h"
#include "formkit/sensors/sensordialogs.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"
#include "formkit/helpers/screenfit.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/sensors.h"
#include "viewers/average/building/formerpmeasures.h"

namespace {

QSpinBox* Spin(int low, int high, int value) {
  auto* s = new QSpinBox;
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

// A row of an event list, ordered by the list's sort column: the labels as
// text in any case, the counts as whole numbers, the times as numbers.
class EventRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(QTreeWidgetItem const& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    switch (column) {
      case 1:
        return text(1).toLongLong() < other.text(1).toLongLong();
      case 2:
        return text(2).toDouble() < other.text(2).toDouble();
      default:
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
  }
};

QTreeWidget* EventList(bool withTime) {
  auto* l = new QTreeWidget;
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::MultiSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList columns{QStringLiteral("Label"), QStringLiteral("Count")};
  if (withTime) columns << QStringLiteral("Time (s.)");
  l->setHeaderLabels(columns);
  // The state and spot names of a BCI2000 recording differ at their ends
  // ("StimulusCode_07", "SelectedColumn"): every label and count whole.
  formkit::FitColumnsToText(l);
  l->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  l->header()->setSectionsClickable(true);
  l->header()->setSortIndicatorShown(false);
  return l;
}

void AddRow(QTreeWidget* list, std::string const& label, QString const& count, QString const& time, bool selected) {
  auto* row = new EventRow(QStringList{QString::fromStdString(label), count});
  if (list->columnCount() > 2) row->setText(2, time);
  row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  list->addTopLevelItem(row);
  row->setSelected(selected);
}

// The labels of the selected rows.
tracecore::NameSet Selected(QTreeWidget* list) {
  tracecore::NameSet names;
  for (QTreeWidgetItem* item : list->selectedItems()) names.insert(item->text(0).toStdString());
  return names;
}

void Say(QWidget* owner, char const* caption, std::string const& text) {
  MSWindow window(owner);
  syscore::ShowWarning(caption, text, &window);
}

QColor FromBgr(unsigned int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

unsigned int ToBgr(QColor const& c) {
  return static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
         (static_cast<unsigned>(c.blue()) << 16);
}

// Three radio buttons in a titled group, laid out in a column.
QGroupBox* TitledRadios(char const* title, std::initializer_list<char const*> texts, QRadioButton** out) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  auto* layout = new QVBoxLayout(box);
  int i = 0;
  for (char const* t : texts) {
    out[i] = new QRadioButton(QString::fromUtf8(t));
    layout->addWidget(out[i]);
    ++i;
  }
  return box;
}

}  // namespace

TFormAverager::TFormAverager(QWidget* parent, std::string folder, ErpMacroType* macro, EventsManager* events,
                             std::list<SensorType const*> const& sensors, int mode)
    : QDialog(parent),
      m_folder(std::move(folder)),
      m_macro(macro),
      m_events(events),
      m_sensors(sensors),
      m_editable(events && mode != View),
      m_new(mode == New),
      m_color(macro->m_Color) {
  setWindowTitle(QStringLiteral("Average Builder"));
  // Side by side the five groups are wider and taller than the smallest screen the
  // workbench supports: which trials are taken on one page, what is done with them on
  // the other, the buttons below both.
  auto* outer = new QVBoxLayout(this);
  pgBuilder = new QTabWidget;
  outer->addWidget(pgBuilder);
  auto* trialsPage = new QWidget;
  auto* grid = new QGridLayout(trialsPage);
  auto* processingPage = new QWidget;
  auto* processing = new QGridLayout(processingPage);
  pgBuilder->addTab(trialsPage, QStringLiteral("Segmentation and Conditions"));
  pgBuilder->addTab(processingPage, QStringLiteral("Rejection, Baseline and Measures"));

  grid->addWidget(BuildSegmentationBox(), 0, 0, 2, 1);
  grid->addWidget(BuildConditionsBox(), 0, 1, 2, 1);
  processing->addWidget(BuildArtifactBox(), 0, 0, 2, 1);
  processing->addWidget(BuildBaselineBox(), 0, 1);
  processing->addWidget(BuildLineBox(), 2, 0, 1, 2);
  SetLineColor(m_color);
  processing->addWidget(BuildMeasuresBox(), 1, 1);
  for (auto const& meas : macro->m_Measures) m_measures.emplace_back(meas->Clone());
  FillMeasures();
  outer->addLayout(BuildButtons());
  outer->addWidget(BuildHiddenGroups());
  TakeMacroValues();
  formkit::FitToScreen(this, QSize(988, 595));
}

QGroupBox* TFormAverager::BuildSegmentationBox() {
  // Segmentation: the trial around each trigger.
  auto* seg = new QGroupBox(QStringLiteral("Segmentation"));
  auto* segLayout = new QGridLayout(seg);
  // Begin and Duration take whatever number is typed, so that one beyond the
  // limits is refused with the limits on saving rather than cut without a
  // word (a spin box would drop the digit too many, or put 0 back to the
  // value before).
  ebTriggerBegin = Spin(-kTypedLimit, kTypedLimit, std::clamp(m_macro->m_PreMS, -kTypedLimit, kTypedLimit));
  ebTriggerDuration =
      Spin(-kTypedLimit, kTypedLimit,
           static_cast<int>(std::min<unsigned long long>(m_macro->m_DurationMS, kTypedLimit)));
  teTriggerEnd = new QLineEdit;
  teTriggerEnd->setReadOnly(true);
  teTriggerEnd->setEnabled(false);
  ebTimeDivision = Spin(1, 32767, std::clamp(m_macro->m_DivisionLen, 1, 32767));
  auto* interval = new QGroupBox(QStringLiteral("Time Interval [ms]"));
  auto* intLayout = new QGridLayout(interval);
  intLayout->addWidget(new QLabel(QStringLiteral("Begin")), 0, 0);
  intLayout->addWidget(ebTriggerBegin, 1, 0);
  intLayout->addWidget(new QLabel(QStringLiteral("Duration")), 0, 1);
  intLayout->addWidget(ebTriggerDuration, 1, 1);
  intLayout->addWidget(new QLabel(QStringLiteral("End")), 0, 2);
  intLayout->addWidget(teTriggerEnd, 1, 2);
  segLayout->addWidget(interval, 0, 0, 1, 2);
  segLayout->addWidget(new QLabel(QStringLiteral("Time axis division duration")), 1, 0);
  segLayout->addWidget(ebTimeDivision, 1, 1);
  lvSpots = EventList(false);
  lvSegStates = EventList(true);
  segLayout->addWidget(new QLabel(QStringLiteral("Triggering Events")), 2, 0, 1, 2);
  segLayout->addWidget(lvSpots, 3, 0, 1, 2);
  segLayout->addWidget(new QLabel(QStringLiteral("Conditioning States")), 4, 0, 1, 2);
  segLayout->addWidget(lvSegStates, 5, 0, 1, 2);
  return seg;
}

QGroupBox* TFormAverager::BuildConditionsBox() {
  // Trial selection conditions on spots around the trigger and on states.
  auto* cond = new QGroupBox(QStringLiteral("Trial selection additional conditions"));
  auto* condLayout = new QVBoxLayout(cond);
  auto* spot = new QGroupBox(QStringLiteral("Spot"));
  auto* spotLayout = new QGridLayout(spot);
  spotLayout->addWidget(
      TitledRadios("What to do", {"Ignore", "Reject if...", "Accept if..."}, cond1Radios), 0, 0, 2, 1);
  auto* spotTime = new QGroupBox(QStringLiteral("Time Interval"));
  auto* spotTimeLayout = new QGridLayout(spotTime);
  ebCond1From = Spin(-32767, 32767, m_macro->m_CondSpot.m_FromMS);
  ebCond1To = Spin(-32767, 32767, m_macro->m_CondSpot.m_ToMS);
  spotTimeLayout->addWidget(new QLabel(QStringLiteral("From (ms)")), 0, 0);
  spotTimeLayout->addWidget(ebCond1From, 0, 1);
  spotTimeLayout->addWidget(new QLabel(QStringLiteral("To (ms)")), 1, 0);
  spotTimeLayout->addWidget(ebCond1To, 1, 1);
  spotLayout->addWidget(spotTime, 0, 1);
  cbResponseTime = new QCheckBox(QStringLiteral("Is a Response (e.g. push button)"));
  spotLayout->addWidget(cbResponseTime, 1, 1);
  lvCond1Spots = EventList(false);
  spotLayout->addWidget(new QLabel(QStringLiteral("Spots (Responses, Triggers)")), 2, 0, 1, 2);
  spotLayout->addWidget(lvCond1Spots, 3, 0, 1, 2);
  condLayout->addWidget(spot);
  auto* states = new QGroupBox(QStringLiteral("States"));
  auto* statesLayout = new QGridLayout(states);
  statesLayout->addWidget(
      TitledRadios("What to do", {"Ignore conditions", "Reject if...", "Accept if..."}, cond2Radios), 0, 0);
  lvCond2States = EventList(true);
  statesLayout->addWidget(new QLabel(QStringLiteral("Conditioning States")), 1, 0);
  statesLayout->addWidget(lvCond2States, 2, 0);
  condLayout->addWidget(states);
  return cond;
}

QGroupBox* TFormAverager::BuildArtifactBox() {
  // Artifact rejection.
  auto* art = new QGroupBox(QStringLiteral("Artifact Rejection"));
  auto* artLayout = new QGridLayout(art);
  char const* rejectTexts[5] = {"None", "Use all trial length", "User defined interval (ms)",
                                "Partial Trial by Event", "Partial Trial by Threshold"};
  for (int i = 0; i < 5; ++i) {
    rejectRadios[i] = new QRadioButton(QString::fromUtf8(rejectTexts[i]));
    connect(rejectRadios[i], &QRadioButton::toggled, this, [this] { UpdateArtifact(); });
  }
  artLayout->addWidget(rejectRadios[0], 0, 0, 1, 4);
  artLayout->addWidget(rejectRadios[1], 1, 0, 1, 4);
  artLayout->addWidget(rejectRadios[2], 2, 0, 1, 4);
  ebArtRejFrom = Spin(-32767, 32767, m_macro->m_ArtFromMS);
  ebArtRejTo = Spin(-32767, 32767, m_macro->m_ArtToMS);
  artLayout->addWidget(new QLabel(QStringLiteral("from")), 3, 0);
  artLayout->addWidget(ebArtRejFrom, 3, 1);
  artLayout->addWidget(new QLabel(QStringLiteral("to")), 3, 2);
  artLayout->addWidget(ebArtRejTo, 3, 3);
  artLayout->addWidget(rejectRadios[4], 4, 0, 1, 4);
  auto* amplitude = new QGroupBox(QStringLiteral("Amplitude Detection Settings"));
  auto* amplLayout = new QGridLayout(amplitude);
  cbArtAbsolute = new QCheckBox(QStringLiteral("Absolute Value"));
  cbArtAbsolute->setChecked(true);
  ebAmplitudeMax = Spin(-32767, 32767, m_macro->m_AmplMax);
  ebAmplitudeMin = Spin(-32767, 32767, m_macro->m_AmplMin);
  amplLayout->addWidget(cbArtAbsolute, 0, 0, 1, 2);
  amplLayout->addWidget(new QLabel(QString::fromUtf8("Max (\u00b5V)")), 1, 0);
  amplLayout->addWidget(ebAmplitudeMax, 1, 1);
  amplLayout->addWidget(new QLabel(QString::fromUtf8("Min (\u00b5V)")), 2, 0);
  amplLayout->addWidget(ebAmplitudeMin, 2, 1);
  artLayout->addWidget(amplitude, 5, 0, 1, 2);
  rejectionCriteria = new QGroupBox(QStringLiteral("Rejection criteria"));
  auto* chLayout = new QVBoxLayout(rejectionCriteria);
  rbRejAllEEGChannels = new QRadioButton(QStringLiteral("All EEG channels"));
  RadioRejectSpecificChannels = new QRadioButton(QStringLiteral("User defined Channels"));
  BitBtnArtChnChoose = new QPushButton(QStringLiteral("Choose..."));
  BitBtnArtChnChoose->setAutoDefault(false);
  chLayout->addWidget(rbRejAllEEGChannels);
  chLayout->addWidget(RadioRejectSpecificChannels);
  chLayout->addWidget(BitBtnArtChnChoose);
  artLayout->addWidget(rejectionCriteria, 5, 2, 1, 2);
  artLayout->addWidget(rejectRadios[3], 6, 0, 1, 4);
  lvArtRejEvents = EventList(true);
  artLayout->addWidget(lvArtRejEvents, 7, 0, 1, 4);
  connect(cbArtAbsolute, &QCheckBox::toggled, this, [this] { UpdateArtifact(); });
  connect(rbRejAllEEGChannels, &QRadioButton::toggled, this, [this] { UpdateArtifact(); });
  connect(RadioRejectSpecificChannels, &QRadioButton::toggled, this, [this] { UpdateArtifact(); });
  connect(BitBtnArtChnChoose, &QPushButton::clicked, this, [this] { BitBtnArtChnChooseClick(); });
  return art;
}

QGroupBox* TFormAverager::BuildBaselineBox() {
  // Baseline correction.
  auto* base = new QGroupBox(QStringLiteral("Baseline Correction"));
  auto* baseLayout = new QGridLayout(base);
  CheckBaselineEnable = new QCheckBox(QStringLiteral("Enable"));
  RadioBaselineAllLength = new QRadioButton(QStringLiteral("Use all trial length"));
  RadioBaselineUserDefined = new QRadioButton(QStringLiteral("User defined interval (ms)"));
  ebBaselineFrom = Spin(-32767, 32767, m_macro->m_BaselineFromMS);
  ebBaselineTo = Spin(-32767, 32767, m_macro->m_BaselineToMS);
  baseLayout->addWidget(CheckBaselineEnable, 0, 0, 1, 4);
  baseLayout->addWidget(RadioBaselineAllLength, 1, 0, 1, 4);
  baseLayout->addWidget(RadioBaselineUserDefined, 2, 0, 1, 4);
  baseLayout->addWidget(new QLabel(QStringLiteral("from")), 3, 0);
  baseLayout->addWidget(ebBaselineFrom, 3, 1);
  baseLayout->addWidget(new QLabel(QStringLiteral("to")), 3, 2);
  baseLayout->addWidget(ebBaselineTo, 3, 3);
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(CheckBaselineEnable),
                             static_cast<QAbstractButton*>(RadioBaselineAllLength),
                             static_cast<QAbstractButton*>(RadioBaselineUserDefined)})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateBaseline(); });
  return base;
}

QGroupBox* TFormAverager::BuildLineBox() {
  // Line attributes of the average.
  auto* line = new QGroupBox(QStringLiteral("Line Attributes"));
  auto* lineLayout = new QHBoxLayout(line);
  BtnErpColor = new QPushButton(QStringLiteral("Select..."));
  BtnErpColor->setAutoDefault(false);
  imErpColor = new QLabel;
  imErpColor->setFixedSize(40, 20);
  cbLineStyle = new QComboBox;
  cbLineStyle->addItems(
      {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"), QStringLiteral("Dash Dot")});
  cbLineStyle->setCurrentIndex(static_cast<int>(std::min(m_macro->m_Style, 3u)));
  ebThickness = Spin(1, 10, static_cast<int>(std::clamp(m_macro->m_Thickness, 1u, 10u)));
  lineLayout->addWidget(new QLabel(QStringLiteral("Color")));
  lineLayout->addWidget(imErpColor);
  lineLayout->addWidget(BtnErpColor);
  lineLayout->addWidget(new QLabel(QStringLiteral("Style")));
  lineLayout->addWidget(cbLineStyle);
  lineLayout->addWidget(new QLabel(QStringLiteral("Thickness")));
  lineLayout->addWidget(ebThickness);
  connect(BtnErpColor, &QPushButton::clicked, this, [this] { BtnErpColorClick(); });
  return line;
}

QGroupBox* TFormAverager::BuildMeasuresBox() {
  auto* measures = new QGroupBox(QStringLiteral("Measures"));
  auto* measLayout = new QGridLayout(measures);
  lvMeasures = new QListWidget;
  lvMeasures->setSelectionMode(QAbstractItemView::SingleSelection);
  BitBtnMeasNew = new QPushButton(QStringLiteral("New..."));
  BitBtnMeasEdit = new QPushButton(QStringLiteral("Edit..."));
  BitBtnMeasDelete = new QPushButton(QStringLiteral("Delete"));
  MemoMeasureInfo = new QTextEdit;
  MemoMeasureInfo->setReadOnly(true);
  measLayout->addWidget(lvMeasures, 0, 0, 3, 1);
  measLayout->addWidget(MemoMeasureInfo, 3, 0, 1, 2);
  measLayout->addWidget(BitBtnMeasNew, 0, 1);
  measLayout->addWidget(BitBtnMeasEdit, 1, 1);
  measLayout->addWidget(BitBtnMeasDelete, 2, 1);
  for (QPushButton* b : {BitBtnMeasNew, BitBtnMeasEdit, BitBtnMeasDelete}) b->setAutoDefault(false);
  connect(BitBtnMeasNew, &QPushButton::clicked, this, [this] { NewMeasure(); });
  connect(BitBtnMeasEdit, &QPushButton::clicked, this, [this] { EditMeasure(); });
  connect(BitBtnMeasDelete, &QPushButton::clicked, this, [this] { DeleteMeasure(); });
  connect(lvMeasures, &QListWidget::itemDoubleClicked, this, [this] { EditMeasure(); });
  connect(lvMeasures, &QListWidget::currentRowChanged, this, [this] { UpdateMeasures(); });
  return measures;
}

QHBoxLayout* TFormAverager::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  BitBtnSave = new QPushButton(QStringLiteral("Save"));
  BitBtnSaveAs = new QPushButton(QStringLiteral("Save As..."));
  BitBtnClose = new QPushButton(QStringLiteral("Close"));
  for (QPushButton* b : {BitBtnSave, BitBtnSaveAs, BitBtnClose}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnSaveAs, &QPushButton::clicked, this, [this] { BitBtnSaveAsClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
  buttons->insertStretch(0);
  return buttons;
}

void TFormAverager::TakeMacroValues() {
  rejectRadios[std::clamp(m_macro->m_ArtRejectMode, 0, 4)]->setChecked(true);
  (m_macro->m_RejAllChannels ? rbRejAllEEGChannels : RadioRejectSpecificChannels)->setChecked(true);
  CheckBaselineEnable->setChecked(m_macro->m_BaselineEnable);
  (m_macro->m_BaselineAllLength ? RadioBaselineAllLength : RadioBaselineUserDefined)->setChecked(true);
  cond1Radios[std::clamp(m_macro->m_CondSpot.m_Mode, 0, 2)]->setChecked(true);
  cond2Radios[std::clamp(m_macro->m_CondState.m_Mode, 0, 2)]->setChecked(true);
  cbResponseTime->setChecked(m_macro->m_CondSpot.m_IsUserResponse);
  for (QWidget* w : {static_cast<QWidget*>(ebTriggerBegin), static_cast<QWidget*>(ebTriggerDuration),
                     static_cast<QWidget*>(lvSpots), static_cast<QWidget*>(lvSegStates),
                     static_cast<QWidget*>(lvCond1Spots), static_cast<QWidget*>(lvCond2States),
                     static_cast<QWidget*>(lvArtRejEvents), static_cast<QWidget*>(BitBtnSaveAs),
                     static_cast<QWidget*>(CheckBaselineEnable)})
    w->setEnabled(m_editable);
  for (QRadioButton* r : rejectRadios) r->setEnabled(m_editable);
  BitBtnSave->setEnabled(m_editable && !m_new);
  for (QTreeWidget* list : {lvSpots, lvSegStates, lvCond1Spots, lvCond2States, lvArtRejEvents})
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this, list](int column) { SortColumn(list, column); });
  FillEvents();
  LoadHiddenGroups();
  connect(ebTriggerBegin, &QSpinBox::valueChanged, this, [this] { SegmentationChange(); });
  connect(ebTriggerDuration, &QSpinBox::valueChanged, this, [this] { SegmentationChange(); });
  SegmentationChange();
  UpdateAverage();
  UpdateArtifact();
  UpdateBaseline();
}

TFormAverager::~TFormAverager() = default;

QWidget* TFormAverager::BuildHiddenGroups() {
  // Never shown; their controls still carry the stored settings through an edit.
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  hiddenRange = new QGroupBox;
  auto* range = new QGridLayout(hiddenRange);
  CheckTrialInterval = new QCheckBox(QStringLiteral("Trial Range"));
  ebTrialFrom = Spin(1, m_trialCount, 1);
  ebTrialTo = Spin(1, m_trialCount, 1);
  CheckUserResponseType = new QCheckBox(QStringLiteral("User Response"));
  ComboUserResponseType = new QComboBox;
  ComboUserResponseType->addItems(
      {QStringLiteral("Don't care"), QStringLiteral("Left mouse click"), QStringLiteral("Right mouse click")});
  CheckUserPerformance = new QCheckBox(QStringLiteral("User Performance"));
  ComboUserPerformance = new QComboBox;
  ComboUserPerformance->addItems({QStringLiteral("Don't care"), QStringLiteral("Good"), QStringLiteral("Bad"),
                                  QStringLiteral("Good or Bad"), QStringLiteral("No Response")});
  cbVariance = new QCheckBox(QStringLiteral("Compute Variance"));
  cbEstimateSNR = new QCheckBox(QStringLiteral("Estimate SNR"));
  range->addWidget(CheckTrialInterval, 0, 0);
  range->addWidget(ebTrialFrom, 0, 1);
  range->addWidget(ebTrialTo, 0, 2);
  range->addWidget(CheckUserResponseType, 1, 0);
  range->addWidget(ComboUserResponseType, 1, 1);
  range->addWidget(CheckUserPerformance, 2, 0);
  range->addWidget(ComboUserPerformance, 2, 1);
  range->addWidget(cbVariance, 3, 0);
  range->addWidget(cbEstimateSNR, 3, 1);
  hiddenMoving = new QGroupBox(QStringLiteral("Moving Range"));
  hiddenMoving->setEnabled(false);
  auto* moving = new QGridLayout(hiddenMoving);
  ebMovingRange = Spin(1, 32767, 10);
  cbSkipArtifacts = new QCheckBox(QStringLiteral("Artifacted"));
  cbSkipUserDiscarded = new QCheckBox(QStringLiteral("User discarded"));
  moving->addWidget(new QLabel(QStringLiteral("Nr. trials")), 0, 0);
  moving->addWidget(ebMovingRange, 0, 1);
  moving->addWidget(cbSkipArtifacts, 1, 0);
  moving->addWidget(cbSkipUserDiscarded, 1, 1);
  moving->addWidget(TitledRadios("Trials selection mode", {"Consecutive", "Random"}, trialSelectionRadios), 2, 0);
  moving->addWidget(TitledRadios("Skip mode", {"By Trial", "By Sub-Avg"}, skipModeRadios), 2, 1);
  layout->addWidget(hiddenRange);
  layout->addWidget(hiddenMoving);
  connect(CheckTrialInterval, &QCheckBox::toggled, this, [this] { UpdateAverage(); });
  connect(CheckUserResponseType, &QCheckBox::toggled, this, [this] { UpdateAverage(); });
  connect(CheckUserPerformance, &QCheckBox::toggled, this, [this] { UpdateAverage(); });
  connect(ebTrialFrom, &QSpinBox::valueChanged, this, [this] { UpdateAverage(); });
  connect(trialSelectionRadios[0], &QRadioButton::toggled, this,
          [this](bool on) { for (QRadioButton* r : skipModeRadios) r->setEnabled(on); });
  holder->setVisible(false);
  return holder;
}

void TFormAverager::LoadHiddenGroups() {
  ErpMacroType const& m = *m_macro;
  for (QCheckBox* b : {CheckTrialInterval, CheckUserResponseType, CheckUserPerformance, cbVariance, cbEstimateSNR})
    b->setEnabled(m_editable);
  ComboUserResponseType->setCurrentIndex(0);
  ComboUserPerformance->setCurrentIndex(0);
  CheckTrialInterval->setChecked(m.m_RangeEnabled);
  CheckUserResponseType->setChecked(m.m_UserResponse);
  CheckUserPerformance->setChecked(m.m_UserPerformance);
  cbVariance->setChecked(m.m_ComputeVariance);
  cbEstimateSNR->setChecked(m.m_EstimateSNR);
  // Shown from 1; the bound leaves room for the stored range so that an edit keeps it.
  auto shown = [](int stored) { return static_cast<int>(std::clamp<long long>(stored + 1LL, 1, 1 << 30)); };
  m_trialCount = std::max({m_trialCount, shown(m.m_RangeFrom), shown(m.m_RangeTo)});
  ebTrialFrom->setRange(1, m_trialCount);
  ebTrialTo->setRange(1, m_trialCount);
  ebTrialFrom->setValue(shown(m.m_RangeFrom));
  ebTrialTo->setValue(std::max(shown(m.m_RangeTo), ebTrialFrom->value()));
  ebMovingRange->setValue(std::clamp(m.m_MovingRange.m_Trials, 1, 32767));
  cbSkipArtifacts->setChecked(m.m_MovingRange.m_DiscardArtifact != 0);
  cbSkipUserDiscarded->setChecked(m.m_MovingRange.m_DiscardUser != 0);
  trialSelectionRadios[std::clamp(m.m_MovingRange.m_AvgMode, 0, 1)]->setChecked(true);
  skipModeRadios[std::clamp(m.m_MovingRange.m_SkipMode, 0, 1)]->setChecked(true);
  for (QRadioButton* r : skipModeRadios) r->setEnabled(trialSelectionRadios[0]->isChecked());
  UpdateAverage();
}

void TFormAverager::ReadHiddenGroups() {
  ErpMacroType& m = *m_macro;
  m.m_RangeEnabled = CheckTrialInterval->isChecked();
  m.m_UserResponse = CheckUserResponseType->isChecked();
  m.m_UserPerformance = CheckUserPerformance->isChecked();
  m.m_ComputeVariance = cbVariance->isChecked();
  m.m_EstimateSNR = cbEstimateSNR->isChecked();
  m.m_MovingRange.m_Trials = ebMovingRange->value();
  m.m_MovingRange.m_DiscardArtifact = cbSkipArtifacts->isChecked() ? 1 : 0;
  m.m_MovingRange.m_DiscardUser = cbSkipUserDiscarded->isChecked() ? 1 : 0;
  m.m_MovingRange.m_AvgMode = trialSelectionRadios[1]->isChecked() ? 1 : 0;
  m.m_MovingRange.m_SkipMode = skipModeRadios[1]->isChecked() ? 1 : 0;
  m.m_RangeFrom = ebTrialFrom->value() - 1;
  m.m_RangeTo = ebTrialTo->value() - 1;
  m.m_UserResponseType = ComboUserResponseType->currentIndex();
  m.m_UserPerfSelector = ComboUserPerformance->currentIndex();
}

void TFormAverager::UpdateAverage() {
  ebTrialFrom->setEnabled(m_editable && CheckTrialInterval->isChecked());
  ebTrialTo->setEnabled(m_editable && CheckTrialInterval->isChecked());
  ComboUserResponseType->setEnabled(m_editable && CheckUserResponseType->isChecked());
  ComboUserPerformance->setEnabled(m_editable && CheckUserPerformance->isChecked());
  QSignalBlocker block(ebTrialFrom);
  ebTrialFrom->setRange(1, m_trialCount);
  ebTrialTo->setRange(ebTrialFrom->value(), m_trialCount);
}

void TFormAverager::SortColumn(QTreeWidget* list, int column) {
  m_sortColumn = column;
  list->sortItems(column, Qt::AscendingOrder);
}

void TFormAverager::FillEvents() {
  const QString noTime = QStringLiteral("-");
  if (m_editable) {
    std::list<XEventType*> spots;
    m_events->GetEventTypesOfClass(spots, Event::Class::Spot, Event::BuildMode::enMode(0));
    for (XEventType* t : spots) {
      const auto n = m_events->GetNumEventOfType(t, nullptr);
      if (n == 0) continue;
      const QString count = QString::number(n);
      AddRow(lvSpots, t->GetLabel(), count, noTime, m_macro->m_Triggers.count(t->GetLabel()) > 0);
      AddRow(lvCond1Spots, t->GetLabel(), count, noTime, m_macro->m_CondSpot.m_Events.count(t->GetLabel()) > 0);
    }
    std::list<XEventType*> states;
    m_events->GetEventTypesOfClass(states, Event::Class::State, Event::BuildMode::enMode(0));
    const unsigned int rate = m_events->GetEventsSR();
    for (XEventType* t : states) {
      const auto n = m_events->GetNumEventOfType(t, nullptr);
      if (n == 0) continue;
      XTimeList occurrences;
      m_events->GetEventsOccurrences(t, occurrences, nullptr);
      double samples = 0;
      for (XTimeInterval const& span : occurrences) samples += span.GetDuration(rate);
      const QString count = QString::number(n);
      const QString time = QString::number(rate ? samples / rate : 0.0, 'f', 1);
      std::string const label = t->GetLabel();
      AddRow(lvSegStates, label, count, time, m_macro->m_SegEvents.count(label) > 0);
      AddRow(lvCond2States, label, count, time, m_macro->m_CondState.m_Events.count(label) > 0);
      AddRow(lvArtRejEvents, label, count, time, m_macro->m_ArtEvents.count(label) > 0);
    }
  } else {
    // Viewing: the macro's own names, all selected and numbered.
    int number = 0;
    auto own = [&number, &noTime](QTreeWidget* list, tracecore::NameSet const& names) {
      for (std::string const& n : names) AddRow(list, n, QString::number(number++), noTime, true);
    };
    own(lvSpots, m_macro->m_Triggers);
    number = 0;
    own(lvCond1Spots, m_macro->m_CondSpot.m_Events);
    number = 0;
    own(lvSegStates, m_macro->m_SegEvents);
    const int statesEnd = number;
    number = 0;
    own(lvCond2States, m_macro->m_CondState.m_Events);
    number = std::max(number, statesEnd);
    own(lvArtRejEvents, m_macro->m_ArtEvents);
  }
  for (QTreeWidget* list : {lvSpots, lvSegStates, lvCond1Spots, lvCond2States, lvArtRejEvents}) {
    list->sortItems(m_sortColumn, Qt::AscendingOrder);
    formkit::WidenToColumns(list);
  }
}

void TFormAverager::SegmentationChange() {
  teTriggerEnd->setText(QString::number(ebTriggerBegin->value() + ebTriggerDuration->value()));
}

void TFormAverager::UpdateArtifact() {
  const bool amplitude = m_editable && (rejectRadios[1]->isChecked() || rejectRadios[2]->isChecked() ||
                                        rejectRadios[4]->isChecked());
  cbArtAbsolute->setEnabled(amplitude);
  ebAmplitudeMax->setEnabled(amplitude);
  ebAmplitudeMin->setEnabled(amplitude && !cbArtAbsolute->isChecked());
  rejectionCriteria->setEnabled(amplitude);
  rbRejAllEEGChannels->setEnabled(amplitude);
  RadioRejectSpecificChannels->setEnabled(amplitude);
  BitBtnArtChnChoose->setEnabled(amplitude && RadioRejectSpecificChannels->isChecked());
  ebArtRejFrom->setEnabled(m_editable && rejectRadios[2]->isChecked());
  ebArtRejTo->setEnabled(m_editable && rejectRadios[2]->isChecked());
}

void TFormAverager::UpdateBaseline() {
  const bool on = m_editable && CheckBaselineEnable->isChecked();
  RadioBaselineAllLength->setEnabled(on);
  RadioBaselineUserDefined->setEnabled(on);
  ebBaselineFrom->setEnabled(on && RadioBaselineUserDefined->isChecked());
  ebBaselineTo->setEnabled(on && RadioBaselineUserDefined->isChecked());
}

void TFormAverager::BitBtnArtChnChooseClick() {
  std::map<SensorType const*, bool> used;
  for (SensorType const* s : m_sensors) used[s] = m_macro->ArtUseSensor(s);
  if (TRejChnForm::Execute(this, &used) == 1) ApplyChannelChoice(used);
}

void TFormAverager::ApplyChannelChoice(std::map<SensorType const*, bool> const& used) {
  m_macro->m_ArtChannels.clear();
  for (auto const& [sensor, on] : used)
    if (on && sensor) m_macro->m_ArtChannels.push_back(sensor->GetName());
}

void TFormAverager::BtnErpColorClick() {
  if (!syscore::CanShowWindows()) return;
  QColorDialog dialog(FromBgr(m_color), this);
  if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) return;
  SetLineColor(ToBgr(dialog.selectedColor()));
}

void TFormAverager::SetLineColor(unsigned int bgr) {
  m_color = bgr & 0xFFFFFFu;
  m_macro->m_Color = m_color;
  QPixmap swatch(imErpColor->size());
  swatch.fill(FromBgr(m_color));
  imErpColor->setPixmap(swatch);
}

int TFormAverager::ReadControls() {
  ErpMacroType& m = *m_macro;
  m.m_PreMS = ebTriggerBegin->value();
  m.m_DurationMS = static_cast<unsigned long long>(ebTriggerDuration->value());
  m.m_DivisionLen = ebTimeDivision->value();
  int reject = ErpMacroType::kRejectByEvent;
  for (int i : {0, 1, 2, 4})
    if (rejectRadios[i]->isChecked()) {
      reject = i;
      break;
    }
  m.m_ArtRejectMode = reject;
  // The artifact events only mean something to rejection by event.
  if (reject == ErpMacroType::kRejectByEvent && m_editable) m.m_ArtEvents = Selected(lvArtRejEvents);
  m.m_RejAllChannels = rbRejAllEEGChannels->isChecked();
  m.m_BaselineEnable = CheckBaselineEnable->isChecked();
  m.m_BaselineAllLength = RadioBaselineAllLength->isChecked();
  ReadHiddenGroups();
  m.m_ArtFromMS = ebArtRejFrom->value();
  m.m_ArtToMS = ebArtRejTo->value();
  for (int i = 0; i < 3; ++i)
    if (cond1Radios[i]->isChecked()) m.m_CondSpot.m_Mode = i;
  m.m_CondSpot.m_IsUserResponse = cbResponseTime->isChecked();
  m.m_CondSpot.m_FromMS = ebCond1From->value();
  m.m_CondSpot.m_ToMS = ebCond1To->value();
  for (int i = 0; i < 3; ++i)
    if (cond2Radios[i]->isChecked()) m.m_CondState.m_Mode = i;
  m.m_AmplMax = ebAmplitudeMax->value();
  m.m_AmplMin = cbArtAbsolute->isChecked() ? -m.m_AmplMax : ebAmplitudeMin->value();
  m.m_BaselineFromMS = ebBaselineFrom->value();
  m.m_BaselineToMS = ebBaselineTo->value();
  // The name sets are rebuilt from the rows only where the rows came from the recording.
  if (m_editable) {
    m.m_CondSpot.m_Events = Selected(lvCond1Spots);
    m.m_CondState.m_Events = Selected(lvCond2States);
    m.m_Triggers = Selected(lvSpots);
    m.m_SegEvents = Selected(lvSegStates);
  }
  if (m_editable && m_measuresChanged) {
    m.m_Measures.clear();
    for (auto const& meas : m_measures) m.m_Measures.emplace_back(meas->Clone());
  }
  m.m_Color = m_color;
  m.m_Style = static_cast<unsigned>(cbLineStyle->currentIndex());
  m.m_Thickness = static_cast<unsigned>(ebThickness->value());
  return 0;
}

void TFormAverager::FillMeasures() {
  // One row a value of each measure; each row carries its measure's position.
  const int row = lvMeasures->currentRow();
  QSignalBlocker block(lvMeasures);
  lvMeasures->clear();
  for (size_t m = 0; m < m_measures.size(); ++m) {
    ErpMeasMacro& meas = *m_measures[m];
    const int values = meas.GetMeasCount();
    for (int i = 0; i < std::max(values, 1); ++i) {
      // A measure without sensors still gets a row, named by its name or type.
      std::string text;
      if (values > 0) {
        text = meas.GetInfo(i);
      } else if (*meas.GetAltName()) {
        text = meas.GetAltName();
      } else {
        meas.GetMeasTypeName(text);
      }
      auto* item = new QListWidgetItem(QString::fromStdString(text));
      item->setData(Qt::UserRole, static_cast<int>(m));
      lvMeasures->addItem(item);
    }
  }
  if (lvMeasures->count() > 0) lvMeasures->setCurrentRow(std::clamp(row, 0, lvMeasures->count() - 1));
  UpdateMeasures();
}

int TFormAverager::SelectedMeasure() const {
  QListWidgetItem* item = lvMeasures->currentItem();
  if (!item) return -1;
  const int m = item->data(Qt::UserRole).toInt();
  return m >= 0 && m < static_cast<int>(m_measures.size()) ? m : -1;
}

void TFormAverager::UpdateMeasures() {
  const int m = SelectedMeasure();
  BitBtnMeasEdit->setEnabled(m >= 0);
  BitBtnMeasDelete->setEnabled(m >= 0);
  MemoMeasureInfo->clear();
  if (m < 0) return;
  std::ostringstream text;
  if (m_measures[static_cast<size_t>(m)]->GetMeasCount() > 0)
    m_measures[static_cast<size_t>(m)]->GetLongDescrStr(text, 0, "\r\n", "\t");
  MemoMeasureInfo->setPlainText(QString::fromStdString(text.str()));
}

bool TFormAverager::RunMeasureForm(ErpMeasMacro* measure) {
  ErpMacroType span;
  span.m_PreMS = ebTriggerBegin->value();
  span.m_DurationMS = static_cast<unsigned long long>(ebTriggerDuration->value());
  return EditErpMeasure(this, m_folder.c_str(), measure, &span, m_sensors);
}

void TFormAverager::MeasuresChanged() {
  m_measuresChanged = true;
  // Without a save to come (viewing), the macro takes the measures at once.
  if (!m_editable) {
    m_macro->m_Measures.clear();
    for (auto const& meas : m_measures) m_macro->m_Measures.emplace_back(meas->Clone());
  }
  FillMeasures();
}

void TFormAverager::NewMeasure() {
  auto measure = std::make_unique<ErpMeasMacro>("");
  if (!RunMeasureForm(measure.get())) return;  // a cancelled new definition is dropped
  m_measures.push_back(std::move(measure));
  MeasuresChanged();
  lvMeasures->setCurrentRow(lvMeasures->count() - 1);
}

void TFormAverager::EditMeasure() {
  const int m = SelectedMeasure();
  if (m < 0) return;
  if (!RunMeasureForm(m_measures[static_cast<size_t>(m)].get())) return;
  MeasuresChanged();
}

void TFormAverager::DeleteMeasure() {
  const int m = SelectedMeasure();
  if (m < 0) return;
  MSWindow window(this);
  if (!syscore::AskWarning("Warning", "Are you sure to remove the selected measure?", &window)) return;
  m_measures.erase(m_measures.begin() + m);
  MeasuresChanged();
}

void TFormAverager::ClampPeakTimes() {
  const int from = m_macro->m_PreMS;
  const int to = from + static_cast<int>(std::min<unsigned long long>(m_macro->m_DurationMS, 32767));
  for (auto& meas : m_macro->m_Measures) {
    for (MeasPeakMode* peak : {&meas->Peak1(), &meas->Peak2()})
      peak->SetTime(std::clamp(peak->GetTime(), from, to));
  }
}

std::string TFormAverager::Refusal() {
  for (QSpinBox* box : {ebTriggerBegin, ebTriggerDuration}) box->interpretText();
  const int begin = ebTriggerBegin->value();
  const int duration = ebTriggerDuration->value();
  if (begin < -kTimeLimit || begin > kTimeLimit)
    return "The Begin of " + std::to_string(begin) + " ms lies outside -" + std::to_string(kTimeLimit) + " to " +
           std::to_string(kTimeLimit) + " ms: the macro is not saved.";
  if (duration < 1 || duration > kTimeLimit)
    return "The Duration of " + std::to_string(duration) + " ms lies outside 1 to " + std::to_string(kTimeLimit) +
           " ms: the macro is not saved.";
  if (lvSpots->selectedItems().isEmpty())
    return "No triggering event is chosen: the macro would average no trial. Choose at least one in "
           "\"Triggering Events\".";
  return {};
}

void TFormAverager::BitBtnSaveClick() {
  if (!m_editable || m_new) return;
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    Say(this, "Error", refusal);
    return;
  }
  ReadControls();
  ClampPeakTimes();
  if (const int code = m_macro->Save(); code != 0) {
    Say(this, "Error", "Unable to save the macro file (code " + std::to_string(code) + ")");
    return;
  }
  accept();
}

void TFormAverager::BitBtnSaveAsClick() {
  if (!m_editable) return;
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    Say(this, "Error", refusal);
    return;
  }
  ReadControls();
  char path[260] = {};
  if (AskMacroFileName(this, "Save Macro Input Box", "Insert the name of the segmentation macro", "NoName",
                       m_folder.c_str(), ".max", path, sizeof path) != 0)
    return;
  ClampPeakTimes();
  if (m_macro->SaveAs(path) != 0) {
    Say(this, "Error", std::string("Unable to save the macro file:\n") + path);
    return;
  }
  accept();
}
