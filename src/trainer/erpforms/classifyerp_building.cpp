// The classification form's controls: the sensor and window column, the
// encoder and symbol column, the discard and validation column with "More",
// the classifier panel, and what each control does.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/helpers/wheelscroll.h"
#include "tracecore/fileinfo.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/classifyerp.h"
#include "trainer/erpforms/classifyerp_helpers.h"

using erpforms::kWeightsSaveTip;
using erpforms::SelectedCount;
using erpforms::SetIndex;

namespace {

// The encoder box. Its room comes from the column, not from the names it holds:
// loading an encoder never widens the form under a user who scrolled it. A name
// longer than the room ends in "..." rather than being cut mid-word; the list and
// the box's tooltip give it whole.
class EncoderBox : public QComboBox {
 public:
  explicit EncoderBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

QTreeWidget* MakeList(QWidget* parent, QStringList const& columns, std::vector<int> const& widths,
                      bool multi) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  for (std::size_t c = 0; c < widths.size(); ++c) list->setColumnWidth(static_cast<int>(c), widths[c]);
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The names of a BCI2000 file ("StimulusCode" beside "StimulusCodeRes") differ at their ends.
  formkit::FitColumnsToText(list);
  return list;
}

// Widens the columns whose heading (with its sort mark) would be cut, and keeps
// the list wide enough to show every column.
void FitHeadings(QTreeWidget* list) {
  int total = 0;
  for (int c = 0; c < list->columnCount(); ++c) {
    list->setColumnWidth(c, std::max(list->columnWidth(c), list->header()->sectionSizeHint(c)));
    total += list->columnWidth(c);
  }
  list->setMinimumWidth(total + 2 * list->frameWidth());
}

QButtonGroup* RadioGroup(QGroupBox* box, QStringList const& items, int checked) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  int i = 0;
  for (QString const& text : items) {
    auto* b = new QRadioButton(text, box);
    group->addButton(b, i);
    layout->addWidget(b);
    if (i++ == checked) b->setChecked(true);
  }
  return group;
}

}  // namespace

void TFormClassifyErp::BuildControls() {
  // Wider than the form's classic 1263 pixels: the discard lists show their
  // headings whole and the classifier panel keeps its room.
  // The four columns scroll as one body on a screen narrower than they need.
  auto* outer = new QVBoxLayout(this);
  auto* body = new QWidget(this);
  auto* root = new QHBoxLayout(body);
  root->setContentsMargins(0, 0, 0, 0);
  Body = formkit::ScrollingBody(this, body);
  outer->addWidget(Body);

  // Sensors, window and decimation.
  auto* left = new QVBoxLayout;
  BuildChannelList(left);
  left->addLayout(BuildWindowRows());
  left->addWidget(BuildDecimationBox());
  root->addLayout(left, 2);

  // Encoder, event types, iterations.
  auto* middle = new QVBoxLayout;
  middle->addWidget(BuildEncoderBox());
  BuildSymbolLists(middle);
  lvIterations = MakeList(this, {"Iteration", "Count"}, {100, 50}, false);
  middle->addWidget(lvIterations, 1);
  BitBtnSelectEvents = new QPushButton("Selected events/symbols...", this);
  middle->addWidget(BitBtnSelectEvents);
  root->addLayout(middle, 2);

  // Discarding, training, testing, validation.
  auto* third = new QVBoxLayout;
  third->addWidget(BuildDiscardBox(), 1);
  third->addWidget(BuildValidationBox());
  BuildAutomaticRows(third);
  BuildMore(third);
  third->addStretch();
  root->addLayout(BuildThirdColumn(third), 3);

  panel = new ClassifierPanel(this, true);
  panel->SetDataSet(&m_DataSet);
  panel->UpdateControls = [this] { UpdateControls(); };
  // A quarter of the form's full width also when the columns scroll.
  panel->setMinimumWidth(360);
  root->addWidget(panel, 5);

  FitForm();
  ConnectControls();
  GroupWhen->setEnabled(false);
  GroupDataset->setEnabled(false);
}

// The channel list with its count of selected channels.
void TFormClassifyErp::BuildChannelList(QVBoxLayout* column) {
  lvChannels = MakeList(this, {"Channel", "Type"}, {85, 45}, true);
  leChannels = new QLineEdit(this);
  leChannels->setReadOnly(true);
  auto* chCount = new QHBoxLayout;
  chCount->addWidget(new QLabel("Selected count:  ", this));
  chCount->addWidget(leChannels);
  column->addWidget(lvChannels, 1);
  column->addLayout(chCount);
}

// The epoch window's begin and end offsets, in samples with their milliseconds.
QGridLayout* TFormClassifyErp::BuildWindowRows() {
  auto* window = new QGridLayout;
  udBegin = new QSpinBox(this);
  udEnd = new QSpinBox(this);
  for (QSpinBox* s : {udBegin, udEnd}) s->setRange(-32767, 32767);
  udEnd->setValue(203);
  LabelBeginMS = new QLabel("0 ms", this);
  LabelEndMS = new QLabel("1000 ms", this);
  window->addWidget(new QLabel("Begin offset (samples)", this), 0, 0);
  window->addWidget(udBegin, 0, 1);
  window->addWidget(LabelBeginMS, 0, 2);
  window->addWidget(new QLabel("End offset (samples)", this), 1, 0);
  window->addWidget(udEnd, 1, 1);
  window->addWidget(LabelEndMS, 1, 2);
  return window;
}

QGroupBox* TFormClassifyErp::BuildDecimationBox() {
  auto* dec = new QGroupBox("Decimation (select one value for each window)", this);
  auto* decLayout = new QVBoxLayout(dec);
  auto* windowBox = new QGroupBox("Single window selection", dec);
  rgWindowMode = RadioGroup(windowBox, {"Nr of samples per feature", "Nr of windows per sensor"}, 0);
  auto* reductionBox = new QGroupBox(" Feature Reduction Mode", dec);
  rgReductionMode = RadioGroup(reductionBox, {"One every n samples", "Mean of n samples"}, 0);
  udDecimation = new QSpinBox(dec);
  udDecimation->setRange(1, 256);
  udDecimation->setValue(12);
  LabelDecimation = new QLabel(dec);
  auto* decRow = new QHBoxLayout;
  decRow->addWidget(udDecimation);
  decRow->addWidget(LabelDecimation);
  decLayout->addWidget(windowBox);
  decLayout->addWidget(reductionBox);
  decLayout->addLayout(decRow);
  return dec;
}

QGroupBox* TFormClassifyErp::BuildEncoderBox() {
  auto* encBox = new QGroupBox("Encoder", this);
  auto* encLayout = new QHBoxLayout(encBox);
  cblEncoder = new EncoderBox(encBox);
  BitBtnEncoderView = new QPushButton("View...", encBox);
  BitBtnEncoderView->setEnabled(false);
  BitBtnEncoderLoad = new QPushButton("Load...", encBox);
  encLayout->addWidget(cblEncoder, 1);
  encLayout->addWidget(BitBtnEncoderView);
  encLayout->addWidget(BitBtnEncoderLoad);
  return encBox;
}

// The asked and trigger lists, each with its count of selected types.
void TFormClassifyErp::BuildSymbolLists(QVBoxLayout* column) {
  lvAsked = MakeList(this, {"Asked (Semantic symbol)", "Count"}, {132, 40}, true);
  lvTriggers = MakeList(this, {"Triggers (Logical symbol)", "Count"}, {132, 40}, true);
  for (QTreeWidget* list : {lvAsked, lvTriggers}) FitHeadings(list);
  leStates = new QLineEdit(this);
  leSpots = new QLineEdit(this);
  for (QLineEdit* e : {leStates, leSpots}) e->setReadOnly(true);
  column->addWidget(lvAsked, 1);
  auto* statesRow = new QHBoxLayout;
  statesRow->addWidget(new QLabel("Selected events:", this));
  statesRow->addWidget(leStates);
  column->addLayout(statesRow);
  column->addWidget(lvTriggers, 1);
  auto* spotsRow = new QHBoxLayout;
  spotsRow->addWidget(new QLabel("Selected events:", this));
  spotsRow->addWidget(leSpots);
  column->addLayout(spotsRow);
}

// The discard mode and the training and testing discard lists with their buttons.
QGroupBox* TFormClassifyErp::BuildDiscardBox() {
  auto* discard = new QGroupBox("Discard events", this);
  auto* discardLayout = new QVBoxLayout(discard);
  auto* modeBox = new QGroupBox("Discarded events Mode", discard);
  rgRejectMode = RadioGroup(
      modeBox, {"Do not discard any event", "Event contains trigger", "Event intersects segment"}, 1);
  discardLayout->addWidget(modeBox);
  QLabel* quickLabel = nullptr;
  auto makePair = [&](char const* title, QTreeWidget*& quick, QTreeWidget*& all, QPushButton*& button,
                      char const* caption) {
    auto* box = new QGroupBox(title, discard);
    auto* layout = new QGridLayout(box);
    quick = MakeList(box, {"Rejected Event", "Count"}, {90, 40}, true);
    all = MakeList(box, {"Rejected Event", "Count"}, {90, 40}, true);
    quick->setSortingEnabled(true);
    all->setSortingEnabled(true);
    quick->sortByColumn(0, Qt::AscendingOrder);
    all->sortByColumn(0, Qt::AscendingOrder);
    for (QTreeWidget* list : {quick, all}) FitHeadings(list);
    // Both lists discard what is selected in them; the first holds the
    // usual discard events, ready selected, the second every other state event.
    quickLabel = new QLabel("Usual discards, preselected", box);
    auto* allLabel = new QLabel("Other events", box);
    quickLabel->setBuddy(quick);
    allLabel->setBuddy(all);
    for (QTreeWidget* list : {quick, all})
      list->setToolTip("The flashes that the selected events touch are discarded");
    button = new QPushButton(caption, box);
    layout->addWidget(quickLabel, 0, 0);
    layout->addWidget(allLabel, 0, 1);
    layout->addWidget(quick, 1, 0);
    layout->addWidget(all, 1, 1);
    layout->addWidget(button, 2, 0, 1, 2);
    discardLayout->addWidget(box);
  };

  makePair("Training", lvRejectTrainingQuick, lvRejectTrainingAll, BitBtnManualTrain, "Perform training");
  LabelRejectTrainingQuick = quickLabel;
  makePair("Testing", lvRejectTestingQuick, lvRejectTestingAll, BitBtnManualTest, "Perform testing");
  BitBtnManualTest->setEnabled(false);
  return discard;
}

QGroupBox* TFormClassifyErp::BuildValidationBox() {
  auto* validation = new QGroupBox("Validation Mode", this);
  auto* valLayout = new QHBoxLayout(validation);
  rbManual = new QRadioButton("Manual", validation);
  rbAutomatic = new QRadioButton("Auto", validation);
  rbManual->setChecked(true);
  BtnValidationConfigure = new QPushButton("Configure...", validation);
  valLayout->addWidget(rbManual);
  valLayout->addWidget(rbAutomatic);
  valLayout->addWidget(BtnValidationConfigure);
  return validation;
}

// "Automatic Training/Testing" and "Save dataset".
void TFormClassifyErp::BuildAutomaticRows(QVBoxLayout* column) {
  BtnAutoTrainTest = new QPushButton("Automatic Training/Testing", this);
  BtnAutoTrainTest->setToolTip(
      "Cross-validates the asked symbols of the asked types selected in the list: they are split into folds, "
      "each fold trained on some and tested on the others. Asked symbols of other types take no part.");
  column->addWidget(BtnAutoTrainTest);
  CBSaveDataSet = new QCheckBox("Save dataset", this);
  column->addWidget(CBSaveDataSet);
}

// The groups that used to sit outside the visible window: scalers and the
// training group's buttons, behind "More".
void TFormClassifyErp::BuildMore(QVBoxLayout* column) {
  BtnMore = new QToolButton(this);
  BtnMore->setText("More");
  BtnMore->setCheckable(true);
  BtnMore->setArrowType(Qt::RightArrow);
  BtnMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  column->addWidget(BtnMore);
  MorePanel = new QWidget(this);
  auto* more = new QVBoxLayout(MorePanel);
  more->setContentsMargins(0, 0, 0, 0);
  more->addWidget(BuildTrainingBox());
  more->addWidget(BuildScalingBox());
  MorePanel->setVisible(false);
  column->addWidget(MorePanel);
}

QGroupBox* TFormClassifyErp::BuildTrainingBox() {
  auto* trainingBox = new QGroupBox("Training", MorePanel);
  auto* trainingLayout = new QHBoxLayout(trainingBox);
  BitBtnTrainingLoad = new QPushButton("Load...", trainingBox);
  BitBtnWeightsSave = new QPushButton("Save...", trainingBox);
  BitBtnWeightsSave->setEnabled(false);
  // A weights file holds the weights alone, not the sensors, window and
  // decimation of the features they weigh: nothing can read one back into a
  // classifier that would then score this form's features.
  BitBtnTrainingLoad->setEnabled(false);
  BitBtnTrainingLoad->setToolTip(
      "Not available: a weights file holds only the weights, not the sensors, window and decimation they "
      "were trained on, so no training can be loaded from it. \"Perform training\" trains the classifiers "
      "again.");
  BitBtnWeightsSave->setToolTip(kWeightsSaveTip);
  BitBtnViewTraining = new QPushButton("View...", trainingBox);
  for (QPushButton* b : {BitBtnTrainingLoad, BitBtnWeightsSave, BitBtnViewTraining})
    trainingLayout->addWidget(b);
  CBBinaryMode = new QCheckBox("Binary Mode", trainingBox);
  CBBinaryMode->setEnabled(false);
  trainingLayout->addWidget(CBBinaryMode);
  return trainingBox;
}

QGroupBox* TFormClassifyErp::BuildScalingBox() {
  auto* scaling = new QGroupBox("Normalization/Scaling", MorePanel);
  auto* scalingLayout = new QGridLayout(scaling);
  lvScaling = MakeList(scaling, {"Type", "When", "Dataset"}, {100, 60, 60}, false);
  BitBtnScalerAdd = new QPushButton("Add...", scaling);
  BitBtnScalerRemove = new QPushButton("Remove", scaling);
  BitBtnScalerUp = new QPushButton("Up", scaling);
  BitBtnScalerDown = new QPushButton("Down", scaling);
  BitBtnScalerUp->setEnabled(false);
  BitBtnScalerDown->setEnabled(false);
  GroupWhen = new QGroupBox("When", scaling);
  rgScalingWhen = RadioGroup(GroupWhen, {"Pre Dec", "Pre Avg", "Post Avg"}, 0);
  GroupDataset = new QGroupBox("Dataset", scaling);
  rgScalingDataset = RadioGroup(GroupDataset, {"Training", "Testing", "Both"}, 2);
  scalingLayout->addWidget(lvScaling, 0, 0, 4, 1);
  scalingLayout->addWidget(BitBtnScalerAdd, 0, 1);
  scalingLayout->addWidget(BitBtnScalerRemove, 1, 1);
  scalingLayout->addWidget(BitBtnScalerUp, 2, 1);
  scalingLayout->addWidget(BitBtnScalerDown, 3, 1);
  scalingLayout->addWidget(GroupWhen, 0, 2, 2, 1);
  scalingLayout->addWidget(GroupDataset, 2, 2, 2, 1);
  return scaling;
}

// The third column in its scroll area, with Close below it.
QVBoxLayout* TFormClassifyErp::BuildThirdColumn(QVBoxLayout* third) {
  // The column scrolls rather than making the form taller than a screen when
  // "More" opens; Close stays below it, always in view.
  third->setContentsMargins(0, 0, 0, 0);
  auto* thirdBox = new QWidget(this);
  thirdBox->setLayout(third);
  ThirdColumn = formkit::ScrollingBody(this, thirdBox);
  ThirdColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* thirdWithClose = new QVBoxLayout;
  thirdWithClose->addWidget(ThirdColumn, 1);
  BitBtnClose = new QPushButton("Close", this);
  thirdWithClose->addWidget(BitBtnClose);
  return thirdWithClose;
}

// Sizes the form to its columns, again once their lists are filled: the third
// column never scrolls sideways, so it is as wide as its widest row (the discard
// lists with their event names whole) and the form wide enough for the four
// columns unscrolled where the screen has room, the classifier panel's buttons
// at the right edge then whole.
void TFormClassifyErp::FitForm() {
  QWidget* thirdBox = ThirdColumn->widget();
  thirdBox->layout()->invalidate();
  // Room also for the groups "More" shows.
  ThirdColumn->setMinimumWidth(
      std::max(thirdBox->minimumSizeHint().width(), MorePanel->minimumSizeHint().width()) +
      ThirdColumn->verticalScrollBar()->sizeHint().width() + 2 * ThirdColumn->frameWidth());
  // The column layouts keep their measures until told: each told, nested ones included.
  std::function<void(QLayout*)> remeasure = [&remeasure](QLayout* l) {
    for (int i = 0; i < l->count(); ++i)
      if (QLayout* sub = l->itemAt(i)->layout()) remeasure(sub);
    l->invalidate();
  };
  QWidget* body = Body->widget();
  remeasure(body->layout());
  layout()->invalidate();
  const QMargins margins = layout()->contentsMargins();
  const int whole =
      body->layout()->totalMinimumSize().width() + 2 * Body->frameWidth() + margins.left() + margins.right();
  formkit::FitToScreen(this, QSize(std::max(1440, whole), 786));
}

void TFormClassifyErp::ConnectControls() {
  connect(udBegin, &QSpinBox::valueChanged, this, [this] { UpdateMsLabels(); });
  connect(udEnd, &QSpinBox::valueChanged, this, [this] { UpdateMsLabels(); });
  connect(udDecimation, &QSpinBox::valueChanged, this, [this] { UpdateMsLabels(); });
  connect(lvChannels, &QTreeWidget::itemSelectionChanged, this,
          [this] { leChannels->setText(QString::number(SelectedCount(lvChannels))); });
  connect(lvAsked, &QTreeWidget::itemSelectionChanged, this,
          [this] { leStates->setText(QString::number(SelectedCount(lvAsked))); });
  connect(lvTriggers, &QTreeWidget::itemSelectionChanged, this,
          [this] { leSpots->setText(QString::number(SelectedCount(lvTriggers))); });
  connect(cblEncoder, &QComboBox::activated, this, [this](int index) {
    m_Encoder =
        index >= 0 ? reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(index).value<quintptr>()) : nullptr;
    EncoderLoaded();
    UpdateIterationsLV();
  });
  connect(cblEncoder, &QComboBox::currentTextChanged, cblEncoder, &QComboBox::setToolTip);
  connect(BitBtnEncoderLoad, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnEncoderLoadClick);
  connect(BitBtnEncoderView, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnEncoderViewClick);
  connect(rgRejectMode, &QButtonGroup::idClicked, this, [this](int id) {
    lvRejectTrainingQuick->setEnabled(id > 0);
    lvRejectTrainingQuick->setVisible(id > 0);
    LabelRejectTrainingQuick->setVisible(id > 0);
  });
  connect(BitBtnSelectEvents, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnSelectEventsClick);
  connect(BitBtnManualTrain, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnManualTrainClick);
  connect(BitBtnManualTest, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnManualTestClick);
  connect(rbManual, &QRadioButton::clicked, this, [this] {
    m_Validation.m_enValidateMode = 0;
    UpdateControls();
  });
  connect(rbAutomatic, &QRadioButton::clicked, this, [this] {
    m_Validation.m_enValidateMode = 1;
    UpdateControls();
  });
  connect(BtnValidationConfigure, &QPushButton::clicked, this, [this] {
    m_Validation.m_enValidateMode = rbManual->isChecked() ? 0 : 1;
    std::list<SensorType const*> sensors;
    TypeList asked;
    TFormValidate form(this, &m_Validation, GetSelectedSensors(sensors), GetSelectedEvT(lvAsked, asked),
                       m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0);
    form.exec();
  });
  connect(BtnAutoTrainTest, &QPushButton::clicked, this, &TFormClassifyErp::BtnAutoTrainTestClick);
  connect(BtnMore, &QToolButton::toggled, this, [this](bool on) {
    MorePanel->setVisible(on);
    BtnMore->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    // Once laid out, the groups just shown are scrolled into view.
    if (on)
      QTimer::singleShot(0, this, [this] {
        ThirdColumn->ensureWidgetVisible(MorePanel, 0, 0);
        Body->ensureWidgetVisible(ThirdColumn, 0, 0);
      });
  });
  connect(BitBtnViewTraining, &QPushButton::clicked, this, [this] {
    TTViewTrainingForm view(this, panel->GetClassifier());
    view.exec();
  });
  connect(BitBtnWeightsSave, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnWeightsSaveClick);
  connect(BitBtnScalerAdd, &QPushButton::clicked, this, [this] {
    m_Scalers.push_back(std::make_unique<ScaleByFeature>());
    UpdateScaler();
    lvScaling->setCurrentItem(lvScaling->topLevelItem(lvScaling->topLevelItemCount() - 1));
  });
  connect(BitBtnScalerRemove, &QPushButton::clicked, this, [this] {
    FeatScaler* s = SelectedScaler();
    if (!s) return;
    m_Scalers.remove_if([s](std::unique_ptr<FeatScaler> const& p) { return p.get() == s; });
    UpdateScaler();
  });
  connect(BitBtnScalerUp, &QPushButton::clicked, this, &TFormClassifyErp::UpdateScaler);
  connect(BitBtnScalerDown, &QPushButton::clicked, this, &TFormClassifyErp::UpdateScaler);
  connect(lvScaling, &QTreeWidget::itemSelectionChanged, this, [this] {
    FeatScaler* s = SelectedScaler();
    GroupWhen->setEnabled(s != nullptr);
    GroupDataset->setEnabled(s != nullptr);
    if (s) SetIndex(rgScalingWhen, s->GetWhen());
  });
  connect(rgScalingWhen, &QButtonGroup::idClicked, this, [this](int id) {
    if (FeatScaler* s = SelectedScaler()) {
      s->SetWhen(id);
      UpdateScaler();
    }
  });
  connect(rgScalingDataset, &QButtonGroup::idClicked, this, &TFormClassifyErp::UpdateScaler);
  connect(BitBtnClose, &QPushButton::clicked, this, &TFormClassifyErp::BitBtnCloseClick);
}
