#include "trainer/erpforms/classifyerp.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QByteArrayList>
#include <QCheckBox>
#include <QComboBox>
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
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formkit/speller/codingform.h"
#include "platform/os/folders.h"
#include "platform/os/muldiv.h"
#include "platform/os/random.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/selectedevents.h"
#include "trainer/resultfiles.h"

namespace {

// A BCI2000 data file begins with its header's first line: "HeaderLen=" in
// the first version of the format, "BCI2000V=" since.
bool IsBci2000File(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  char head[10] = {};
  in.read(head, sizeof head);
  const std::string begin(head, static_cast<size_t>(in.gcount()));
  return begin.starts_with("HeaderLen=") || begin.starts_with("BCI2000V=");
}

constexpr char const* kSection = "TFormClassifyErp";
constexpr char const* kValidation = "TFormClassifyErp::Validation";

QString Q(std::string const& s) { return QString::fromStdString(s); }

template <class T>
T* DataOf(QTreeWidgetItem const* item) {
  return reinterpret_cast<T*>(item->data(0, Qt::UserRole).value<quintptr>());
}

template <class T>
void SetData(QTreeWidgetItem* item, T* p) {
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p)));
}

// The channel names of the list's rows (all, or the selected ones) as one
// profile value: each name percent-encoded, so that any label survives, and
// the names joined by commas.
std::string ChannelNames(QTreeWidget const* list, bool selectedOnly) {
  QByteArrayList names;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (!selectedOnly || list->topLevelItem(r)->isSelected())
      names << list->topLevelItem(r)->text(0).toUtf8().toPercentEncoding();
  return names.join(',').toStdString();
}

std::string ProfileText(UserType const* user, char const* section, char const* key) {
  char probe[1];
  const auto n = static_cast<size_t>(user->GetString(section, key, probe, sizeof probe, ""));
  std::string text(n + 1, '\0');
  user->GetString(section, key, text.data(), text.size(), "");
  text.resize(n);
  return text;
}

QTreeWidget* MakeList(QWidget* parent, QStringList const& columns, std::vector<int> const& widths,
                      bool multi) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  for (std::size_t c = 0; c < widths.size(); ++c) list->setColumnWidth(static_cast<int>(c), widths[c]);
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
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

void SetIndex(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

int IndexOf(QButtonGroup const* group) { return std::max(0, group->checkedId()); }

// The quick discard tables: label, then the default selection for training
// and for testing.
struct QuickRow {
  char const* label;
  bool training, testing;
};
constexpr QuickRow kQuick[] = {{"Artefact", true, true},
                               {"Artifact", true, true},
                               {"Calibration", false, true},
                               {"Copy Mode", true, false},
                               {"Free Mode", true, false}};

// "Perform testing" uses a training once: each data preparation clears the
// data set's training flag, and a testing run prepares the data of every
// asked symbol it tests.
constexpr char const* kTestOnce =
    "Classifies the asked symbols selected now with the last training; another testing run then needs "
    "\"Perform training\" again";
constexpr char const* kNotTrained =
    "Nothing is trained to test yet: select the asked symbols to train on and click \"Perform training\"";
constexpr char const* kTrainAgain =
    "A testing run uses its training once: to test other asked symbols (another run's too), select the asked "
    "symbols to train on, click \"Perform training\" again, then select those to test and click \"Perform "
    "testing\"";

int SelectedCount(QTreeWidget* list) { return static_cast<int>(list->selectedItems().size()); }

// Trains one classifier on the rows of a matrix (features over the sensors
// in list order, labels from the records) and reports the time it took.
// Empty when it trained; otherwise why it has no classifier to show.
std::string TrainOn(Vx::ClassifierBase* c, FeatureMatrix const& now,
                    std::list<SensorType const*> const& sensors, bool binary, ClassifierProgress* progress) {
  const auto t0 = std::chrono::steady_clock::now();
  c->SetBinaryMode(binary);
  std::vector<int> labels;
  EasyMat<float> data(static_cast<std::size_t>(now.GetRowCount()),
                      static_cast<std::size_t>(now.GetFeatureCount(sensors)));
  std::vector<double> row;
  for (int i = 0; i < now.GetRowCount(); ++i) {
    labels.push_back(now.records[static_cast<std::size_t>(i)].label);
    now.GetRow(row, sensors, i);
    for (std::size_t k = 0; k < row.size() && k < data[i].size(); ++k)
      data[i][k] = static_cast<float>(row[k]);
  }
  std::list<std::string> names;
  const int r = c->Train(data, labels, progress, names);
  std::ostringstream elapsed;
  elapsed << "Elapsed time: " << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (progress) progress->Report(elapsed.str());
  const std::string shape = std::to_string(data.size()) + " averaged rows of " +
                            std::to_string(data.empty() ? 0 : data[0].size()) + " features";
  if (r == -1 && progress && progress->IsStopRequested()) return "its training was stopped";
  if (r == -10)
    // A stepwise discriminant ends so when its features leave fewer than two
    // degrees of freedom: more rows, or fewer features, make room.
    return "its training ended with -10 (too few rows for the features it took in) on " + shape +
           ": average fewer iterations (\"Iterations to use\"), train on more asked symbols or take fewer "
           "features (a larger decimation, fewer channels)";
  if (r != 0) return "its training ended with " + std::to_string(r) + " on " + shape;
  if (!c->CanClassify())
    return "its training on " + shape + " left it unable to classify" +
           (names.empty() ? std::string() : " (" + names.back() + ")");
  return {};
}

// The symbol a speller spells from a decision's scores: at every place of
// the codewords the best of the flashes that stand at that place in some
// codeword (a row/column speller's rows at the first, its columns at the
// second), and the semantic symbol of the codeword they make. Empty when a
// place has no single best flash or the choices make no codeword.
std::string SpelledSymbol(Vx::TEncoder const& encoder, Vx::ClassifierBase* classifier,
                          std::map<std::string, double> const& scores) {
  const Vx::SymbolCodingMap coding = encoder.GetSymbolCodingMap();
  std::size_t places = 0;
  for (auto const& entry : coding) places = std::max(places, entry.second.size());
  std::vector<std::string> chosen;
  for (std::size_t k = 0; k < places; ++k) {
    std::set<std::string> at;
    for (auto const& entry : coding)
      if (entry.second.size() > k && entry.second[k]) at.insert(entry.second[k]->GetText());
    Vx::ScoreList list;
    for (std::string const& name : at)
      if (auto it = scores.find(name); it != scores.end()) list.emplace_back(name, it->second);
    if (list.empty()) return {};
    classifier->SortScoresFirstBest(list);
    if (list.size() > 1 && std::next(list.begin())->second == list.front().second) return {};
    chosen.push_back(list.front().first);
  }
  for (auto const& [symbol, code] : coding) {
    if (!symbol || code.size() != chosen.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < code.size() && same; ++k) same = code[k] && code[k]->GetText() == chosen[k];
    if (same) return symbol->GetText();
  }
  return {};
}

}  // namespace

TFormClassifyErp::TFormClassifyErp(QWidget* owner, UserType* user, FileInfo* recording)
    : QDialog(owner), m_Recording(recording), m_User(user), m_WhyNoTest(kNotTrained) {
  setWindowTitle("Classify / Export Data");
  BuildControls();
  FormCreate();
}

TFormClassifyErp::~TFormClassifyErp() {
  SaveSettings();
  // Classifiers go before the data set they point at.
  for (Vx::ClassifierBase* c : panel->m_Classifiers) c->SetDataSet(nullptr);
}

void TFormClassifyErp::BuildControls() {
  // Wider than the form's classic 1263 pixels: the discard lists show their
  // headings whole and the classifier panel keeps its room.
  resize(1440, 786);
  auto* root = new QHBoxLayout(this);

  // Sensors, window and decimation.
  auto* left = new QVBoxLayout;
  lvChannels = MakeList(this, {"Channel", "Type"}, {85, 45}, true);
  leChannels = new QLineEdit(this);
  leChannels->setReadOnly(true);
  auto* chCount = new QHBoxLayout;
  chCount->addWidget(new QLabel("Selected count:  ", this));
  chCount->addWidget(leChannels);
  left->addWidget(lvChannels, 1);
  left->addLayout(chCount);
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
  left->addLayout(window);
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
  left->addWidget(dec);
  root->addLayout(left, 2);

  // Encoder, event types, iterations.
  auto* middle = new QVBoxLayout;
  auto* encBox = new QGroupBox("Encoder", this);
  auto* encLayout = new QHBoxLayout(encBox);
  cblEncoder = new QComboBox(encBox);
  BitBtnEncoderView = new QPushButton("View...", encBox);
  BitBtnEncoderView->setEnabled(false);
  BitBtnEncoderLoad = new QPushButton("Load...", encBox);
  encLayout->addWidget(cblEncoder, 1);
  encLayout->addWidget(BitBtnEncoderView);
  encLayout->addWidget(BitBtnEncoderLoad);
  middle->addWidget(encBox);
  lvAsked = MakeList(this, {"Asked (Semantic symbol)", "Count"}, {132, 40}, true);
  lvTriggers = MakeList(this, {"Triggers (Logical symbol)", "Count"}, {132, 40}, true);
  for (QTreeWidget* list : {lvAsked, lvTriggers}) FitHeadings(list);
  leStates = new QLineEdit(this);
  leSpots = new QLineEdit(this);
  for (QLineEdit* e : {leStates, leSpots}) e->setReadOnly(true);
  middle->addWidget(lvAsked, 1);
  auto* statesRow = new QHBoxLayout;
  statesRow->addWidget(new QLabel("Selected events:", this));
  statesRow->addWidget(leStates);
  middle->addLayout(statesRow);
  middle->addWidget(lvTriggers, 1);
  auto* spotsRow = new QHBoxLayout;
  spotsRow->addWidget(new QLabel("Selected events:", this));
  spotsRow->addWidget(leSpots);
  middle->addLayout(spotsRow);
  lvIterations = MakeList(this, {"Iteration", "Count"}, {100, 50}, false);
  middle->addWidget(lvIterations, 1);
  BitBtnSelectEvents = new QPushButton("Selected events/symbols...", this);
  middle->addWidget(BitBtnSelectEvents);
  root->addLayout(middle, 2);

  // Discarding, training, testing, validation.
  auto* third = new QVBoxLayout;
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
  third->addWidget(discard, 1);
  auto* validation = new QGroupBox("Validation Mode", this);
  auto* valLayout = new QHBoxLayout(validation);
  rbManual = new QRadioButton("Manual", validation);
  rbAutomatic = new QRadioButton("Auto", validation);
  rbManual->setChecked(true);
  BtnValidationConfigure = new QPushButton("Configure...", validation);
  valLayout->addWidget(rbManual);
  valLayout->addWidget(rbAutomatic);
  valLayout->addWidget(BtnValidationConfigure);
  third->addWidget(validation);
  BtnAutoTrainTest = new QPushButton("Automatic Training/Testing", this);
  BtnAutoTrainTest->setToolTip(
      "Cross-validates the asked symbols of the asked types selected in the list: they are split into folds, "
      "each fold trained on some and tested on the others. Asked symbols of other types take no part.");
  third->addWidget(BtnAutoTrainTest);
  CBSaveDataSet = new QCheckBox("Save dataset", this);
  third->addWidget(CBSaveDataSet);

  // The groups that used to sit outside the visible window: scalers and the
  // training group's buttons, behind "More".
  BtnMore = new QToolButton(this);
  BtnMore->setText("More");
  BtnMore->setCheckable(true);
  BtnMore->setArrowType(Qt::RightArrow);
  BtnMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  third->addWidget(BtnMore);
  MorePanel = new QWidget(this);
  auto* more = new QVBoxLayout(MorePanel);
  more->setContentsMargins(0, 0, 0, 0);
  auto* trainingBox = new QGroupBox("Training", MorePanel);
  auto* trainingLayout = new QHBoxLayout(trainingBox);
  BitBtnTrainingLoad = new QPushButton("Load...", trainingBox);
  BitBtnWeightsSave = new QPushButton("Save...", trainingBox);
  BitBtnWeightsSave->setEnabled(false);
  BitBtnViewTraining = new QPushButton("View...", trainingBox);
  for (QPushButton* b : {BitBtnTrainingLoad, BitBtnWeightsSave, BitBtnViewTraining})
    trainingLayout->addWidget(b);
  CBBinaryMode = new QCheckBox("Binary Mode", trainingBox);
  CBBinaryMode->setEnabled(false);
  trainingLayout->addWidget(CBBinaryMode);
  more->addWidget(trainingBox);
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
  more->addWidget(scaling);
  MorePanel->setVisible(false);
  third->addWidget(MorePanel);
  third->addStretch();
  // The column scrolls rather than making the form taller than a screen when
  // "More" opens; Close stays below it, always in view.
  third->setContentsMargins(0, 0, 0, 0);
  auto* thirdBox = new QWidget(this);
  thirdBox->setLayout(third);
  ThirdColumn = new QScrollArea(this);
  ThirdColumn->setWidget(thirdBox);
  ThirdColumn->setWidgetResizable(true);
  ThirdColumn->setFrameShape(QFrame::NoFrame);
  ThirdColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ThirdColumn->setMinimumWidth(thirdBox->minimumSizeHint().width() +
                               ThirdColumn->verticalScrollBar()->sizeHint().width());
  auto* thirdWithClose = new QVBoxLayout;
  thirdWithClose->addWidget(ThirdColumn, 1);
  BitBtnClose = new QPushButton("Close", this);
  thirdWithClose->addWidget(BitBtnClose);
  root->addLayout(thirdWithClose, 3);

  panel = new ClassifierPanel(this, true);
  panel->SetDataSet(&m_DataSet);
  panel->UpdateControls = [this] { UpdateControls(); };
  root->addWidget(panel, 5);

  // Behaviour.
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
    if (on) QTimer::singleShot(0, this, [this] { ThirdColumn->ensureWidgetVisible(MorePanel, 0, 0); });
  });
  connect(BitBtnTrainingLoad, &QPushButton::clicked, this, &TFormClassifyErp::UpdateControls);
  connect(BitBtnViewTraining, &QPushButton::clicked, this, [this] {
    TTViewTrainingForm view(this, panel->GetClassifier());
    view.exec();
  });
  connect(BitBtnWeightsSave, &QPushButton::clicked, this, [this] {
    Vx::ClassifierBase* c = panel->GetClassifier();
    if (!c) return;
    const QString file =
        QFileDialog::getSaveFileName(this, "Save", QString(), "Weights File (*.wts);;All Files (*)");
    if (!file.isEmpty()) c->SaveToFile(file.toLocal8Bit().constData());
  });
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
  GroupWhen->setEnabled(false);
  GroupDataset->setEnabled(false);
}

void TFormClassifyErp::FormCreate() {
  m_Corrector = std::make_unique<Vx::StandardCorrector>();
  panel->m_ControlInterface.SetErrorCorrector(m_Corrector.get());
  panel->LoadBuilders();
  if (!m_Recording) {
    UpdateControls();
    return;
  }
  // Encoders stored with the recording.
  if (auto stored = Vx::ReadHeaderEncoders(tracecore::HeaderDocument(m_Recording))) {
    m_Encoders.clear();
    for (auto& encoder : *stored) m_Encoders.push_back(std::move(encoder));
  }
  panel->SetRecordingName(m_Recording->GetMainFileName());
  FillEncoders();

  lvChannels->clear();
  std::list<SensorType const*> sensors;
  if (TraceInfoType* trace = m_Recording->GetTIT()) trace->GetSignalsList(sensors, Sensor::All);
  for (SensorType const* s : sensors) {
    auto* row = new QTreeWidgetItem(lvChannels, {Q(s->GetName()), Q(s->GetTypeString())});
    SetData(row, const_cast<SensorType*>(s));
    row->setSelected(!s->IsVirtual() && s->GetType() == 0x20001);
  }
  RestoreChannelSelection();

  NullProgress quiet;
  std::list<SensorType const*> selected;
  GetSelectedSensors(selected);
  m_DataSet.SetSensors(selected);
  FillDataSetParams(m_DataSet);
  UpdateAskedAndTriggerLV();
  SetAskedAndTriggers();
  m_DataSet.Load(m_Recording, m_Encoder, Scalers(), &quiet);
  std::map<int, int> histogram;
  const int n = m_DataSet.GetIterationHistogram(histogram);
  for (int i = 0; i < n; ++i) m_DataSet.SetIterationEnabled(i, true);
  UpdateIterationsLV();
  FillDiscardLists();
  UpdateMsLabels();
  UpdateControls();
}

void TFormClassifyErp::RestoreChannelSelection() {
  // The channels chosen when the form was last closed come back as long as the
  // recording has the same channels (the same file opened again, or another
  // recording of the same montage); other channels start from the defaults.
  if (!m_User || lvChannels->topLevelItemCount() == 0) return;
  if (ProfileText(m_User, kSection, "lvChannels_all") != ChannelNames(lvChannels, false)) return;
  const QByteArrayList chosen =
      QByteArray::fromStdString(ProfileText(m_User, kSection, "lvChannels")).split(',');
  for (int r = 0; r < lvChannels->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(r);
    row->setSelected(chosen.contains(row->text(0).toUtf8().toPercentEncoding()));
  }
}

void TFormClassifyErp::FillDiscardLists() {
  for (QTreeWidget* l :
       {lvRejectTrainingQuick, lvRejectTrainingAll, lvRejectTestingQuick, lvRejectTestingAll})
    l->clear();
  EventsManager::CountMap counts;
  m_Recording->GetEvMgr()->GetEventsCountMap(counts, Event::Class::State, false);
  for (auto const& [type, count] : counts) {
    if (!type || count == 0) continue;
    const std::string label = type->GetLabel();
    QuickRow const* quick = nullptr;
    for (QuickRow const& q : kQuick)
      if (label == q.label) quick = &q;
    for (bool training : {true, false}) {
      QTreeWidget* list = quick ? (training ? lvRejectTrainingQuick : lvRejectTestingQuick)
                                : (training ? lvRejectTrainingAll : lvRejectTestingAll);
      auto* row = new QTreeWidgetItem(list, {Q(label), QString::number(count)});
      SetData(row, const_cast<XEventType*>(type));
      row->setSelected(quick && (training ? quick->training : quick->testing));
    }
  }
}

void TFormClassifyErp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Settings are read at the first showing only, so that values edited in a
  // child dialog (the validation settings) survive its closing.
  if (!m_settingsLoaded) {
    m_settingsLoaded = true;
    LoadSettings();
  }
  UpdateControls();
}

void TFormClassifyErp::LoadSettings() {
  if (!m_User || !m_Recording) return;
  const int rate = static_cast<int>(m_Recording->GetSR());
  udBegin->setValue(MulDiv(m_User->GetInt(kSection, "udBegin_ms", 0), rate, 1000));
  udEnd->setValue(MulDiv(m_User->GetInt(kSection, "udEnd_ms", 1000), rate, 1000));
  udDecimation->setValue(m_User->GetInt(kSection, "udDecimation", 1));
  char encoder[256] = {};
  m_User->GetString(kSection, "cblEncoder", encoder, sizeof encoder, "");
  SetIndex(rgReductionMode, m_User->GetInt(kSection, "rgReductionMode", 0));
  SetIndex(rgWindowMode, m_User->GetInt(kSection, "rgWindowMode", 0));
  SetIndex(rgRejectMode, m_User->GetInt(kSection, "rgRejectMode", 1));
  ValidationParams& v = m_Validation;
  auto getInt = [this](char const* key, std::int32_t& field) {
    field = m_User->GetInt(kValidation, key, field);
  };
  auto getFlag = [this](char const* key, bool& field) {
    field = m_User->GetInt(kValidation, key, field) != 0;
  };
  getInt("m_enValidateMode", v.m_enValidateMode);
  getInt("m_enAutoMode", v.m_enAutoMode);
  getFlag("bRnd", v.bRnd);
  getFlag("bCombinationMode", v.bCombinationMode);
  getInt("nCombinationK", v.nCombinationK);
  getFlag("bSaveValidation", v.bSaveValidation);
  getFlag("bSaveValidationECMs", v.bSaveValidationECMs);
  getFlag("bSaveClassification", v.bSaveClassification);
  getFlag("bLiveOutput", v.bLiveOutput);
  getFlag("bSaveMemory", v.bSaveMemory);
  getInt("nFolds", v.nFolds);
  getInt("nIter", v.nIter);
  getFlag("bAutoNamingScheme", v.bAutoNamingScheme);
  getFlag("bByFolder", v.bByFolder);
  getFlag("bIntCodeLabels", v.bIntCodeLabels);
  getInt("nSWSteps", v.nSWSteps);
  getInt("nSWOffsetInc", v.nSWOffsetInc);
  getInt("nIterIncr", v.nIterIncr);
  getInt("nIterToUse", v.nIterToUse);
  getFlag("bLink", v.bLink);
  if (encoder[0]) {
    for (int i = 0; i < cblEncoder->count(); ++i)
      if (cblEncoder->itemText(i).compare(QString::fromLocal8Bit(encoder), Qt::CaseInsensitive) == 0) {
        cblEncoder->setCurrentIndex(i);
        m_Encoder = reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(i).value<quintptr>());
        EncoderLoaded();
        UpdateIterationsLV();
      }
  }
  UpdateMsLabels();
}

void TFormClassifyErp::SaveSettings() {
  if (!m_User || !m_Recording) return;
  const int rate = static_cast<int>(m_Recording->GetSR());
  m_User->PutInt(kSection, "udBegin_ms", MulDiv(udBegin->value(), 1000, rate));
  m_User->PutInt(kSection, "udEnd_ms", MulDiv(udEnd->value(), 1000, rate));
  m_User->PutInt(kSection, "udDecimation", udDecimation->value());
  m_User->PutInt(kSection, "rgReductionMode", IndexOf(rgReductionMode));
  m_User->PutInt(kSection, "rgWindowMode", IndexOf(rgWindowMode));
  m_User->PutInt(kSection, "rgRejectMode", IndexOf(rgRejectMode));
  if (lvChannels->topLevelItemCount() > 0) {
    m_User->PutString(kSection, "lvChannels_all", ChannelNames(lvChannels, false).c_str());
    m_User->PutString(kSection, "lvChannels", ChannelNames(lvChannels, true).c_str());
  }
  if (!cblEncoder->currentText().isEmpty())
    m_User->PutString(kSection, "cblEncoder", cblEncoder->currentText().toLocal8Bit().constData());
  ValidationParams const& v = m_Validation;
  auto put = [this](char const* key, int value) { m_User->PutInt(kValidation, key, value); };
  put("m_enValidateMode", v.m_enValidateMode);
  put("m_enAutoMode", v.m_enAutoMode);
  put("bRnd", v.bRnd);
  put("bCombinationMode", v.bCombinationMode);
  put("nCombinationK", v.nCombinationK);
  put("bSaveValidation", v.bSaveValidation);
  put("bSaveValidationECMs", v.bSaveValidationECMs);
  put("bSaveClassification", v.bSaveClassification);
  put("bLiveOutput", v.bLiveOutput);
  put("bSaveMemory", v.bSaveMemory);
  put("nFolds", v.nFolds);
  put("nIter", v.nIter);
  put("bAutoNamingScheme", v.bAutoNamingScheme);
  put("bByFolder", v.bByFolder);
  put("bIntCodeLabels", v.bIntCodeLabels);
  put("nSWSteps", v.nSWSteps);
  put("nSWOffsetInc", v.nSWOffsetInc);
  put("nIterIncr", v.nIterIncr);
  put("nIterToUse", v.nIterToUse);
  put("bLink", v.bLink);
  m_User->Save();
}

void TFormClassifyErp::UpdateMsLabels() {
  const int rate = m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0;
  if (rate <= 0) return;
  LabelBeginMS->setText(QString::number(MulDiv(udBegin->value(), 1000, rate)) + " ms.");
  LabelEndMS->setText(QString::number(MulDiv(udEnd->value(), 1000, rate)) + " ms.");
  LabelDecimation->setText(QString::number(MulDiv(udDecimation->value(), 1000, rate)) + " ms.");
}

void TFormClassifyErp::FillEncoders() {
  cblEncoder->clear();
  int current = -1;
  for (auto const& e : m_Encoders) {
    cblEncoder->addItem(Q(e->GetName()), QVariant::fromValue(reinterpret_cast<quintptr>(e.get())));
    if (e.get() == m_Encoder) current = cblEncoder->count() - 1;
  }
  if (cblEncoder->count() == 0) return;
  if (current < 0) current = 0;
  cblEncoder->setCurrentIndex(current);
  m_Encoder = reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(current).value<quintptr>());
  EncoderLoaded();
  UpdateIterationsLV();
}

void TFormClassifyErp::BitBtnEncoderLoadClick() {
  const QString file = QFileDialog::getOpenFileName(this, "Load...", Q(QexAppFolder("Rodi").GetFolder()),
                                                    "Encoding File (*.enc);;All Files (*)");
  if (file.isEmpty()) return;
  const std::string path = file.toLocal8Bit().constData();
  auto encoder = std::make_unique<Vx::TEncoder>("P300");
  // A file that is no encoder must not replace the one in use: it would
  // empty the asked and trigger lists and leave nothing to train on.
  std::string wrong;
  switch (encoder->Read(path.c_str())) {
    case 0:
      if (!encoder->GetLSA() || encoder->GetLSA()->size() == 0 || !encoder->GetSSA() ||
          encoder->GetSSA()->size() == 0)
        wrong = "It holds no symbols: an encoder file names its logical symbols (the triggers) and its "
                "semantic symbols (the asked ones).";
      break;
    case -1: {
      const std::string why = platform::UnreadableReason(path);
      wrong = "It cannot be read" + (why.empty() ? std::string(".") : ": " + why + ".");
      break;
    }
    default:
      wrong = "It is not an encoder file: an encoder is an XML document whose <encoder> element holds "
              "its alphabets and codes, and this file holds none, or a damaged one.";
  }
  if (!wrong.empty()) {
    const std::string kept =
        m_Encoder ? "The encoder \"" + m_Encoder->GetName() + "\" stays in use." : "No encoder is in use.";
    toolkit::ShowMessage(this, "Encoder not loaded", path + "\n" + wrong + "\n" + kept,
                         platform::BoxIcon::Warning);
    return;
  }
  m_Encoder = encoder.get();
  m_Encoders.push_back(std::move(encoder));
  EncoderLoaded();
  FillEncoders();
}

void TFormClassifyErp::BitBtnEncoderViewClick() {
  if (!m_Encoder) return;
  TFormCoding form(this, m_Encoder);
  form.exec();
}

void TFormClassifyErp::EncoderLoaded() {
  panel->m_ControlInterface.SetEncoder(m_Encoder);
  panel->SetEncoder(m_Encoder);
  if (!m_Encoder) return;
  BitBtnEncoderView->setEnabled(true);
  m_TriggerTypes.clear();
  m_AskedTypes.clear();
  if (m_Recording) {
    if (Vx::VxLogicalAlphabet const* lsa = m_Encoder->GetLSA())
      for (std::size_t k = 0; k < lsa->size(); ++k)
        if (XEventType* t = m_Recording->FindEventType(lsa->GetSymbol(static_cast<int>(k))->GetText().c_str(),
                                                       Event::Class::Spot, ""))
          m_TriggerTypes.insert(t);
    if (Vx::VxSemanticAlphabet const* ssa = m_Encoder->GetSSA())
      for (std::size_t k = 0; k < ssa->size(); ++k)
        if (XEventType* t = m_Recording->FindEventType(ssa->GetSymbol(static_cast<int>(k))->GetText().c_str(),
                                                       Event::Class::State, ""))
          m_AskedTypes.insert(t);
  }
  panel->SetIterToUse(m_Validation.nIterToUse);
  panel->ResetClassifiersResults();
  UpdateAskedAndTriggerLV();
  // The data set's trials follow the new symbol lists at once, so that the
  // iteration list can be filled from them; a new encoder starts with every
  // repetition in use, as the first load does.
  SetAskedAndTriggers();
  std::map<int, int> histogram;
  m_DataSet.ClearIterationFlags();
  for (int i = 0, n = m_DataSet.GetIterationHistogram(histogram); i < n; ++i)
    m_DataSet.SetIterationEnabled(i, true);
  UpdateControls();
  if (m_Encoder->CanEncode() && m_Encoder->GetLSA() && m_Encoder->GetSSA() &&
      m_Encoder->GetLSA()->size() == 2 && m_Encoder->GetSSA()->size() == 2)
    CBBinaryMode->setChecked(true);
}

void TFormClassifyErp::UpdateAskedAndTriggerLV() {
  lvTriggers->clear();
  lvAsked->clear();
  if (!m_Recording) return;
  EventsManager::CountMap spots, states;
  m_Recording->GetEvMgr()->GetEventsCountMap(spots, Event::Class::Spot, false);
  m_Recording->GetEvMgr()->GetEventsCountMap(states, Event::Class::State, false);
  auto fill = [](QTreeWidget* list, EventsManager::CountMap const& counts,
                 std::set<XEventType*> const& wanted) {
    for (auto const& entry : counts) {
      auto* type = const_cast<XEventType*>(entry.first);
      if (!wanted.count(type) || entry.second == 0) continue;
      auto* row = new QTreeWidgetItem(list, {type->GetLabel(), QString::number(entry.second)});
      SetData(row, type);
      row->setSelected(true);
    }
    list->sortItems(0, Qt::AscendingOrder);
  };
  fill(lvTriggers, spots, m_TriggerTypes);
  fill(lvAsked, states, m_AskedTypes);
  leSpots->setText(QString::number(SelectedCount(lvTriggers)));
  leStates->setText(QString::number(SelectedCount(lvAsked)));
}

int TFormClassifyErp::SetAskedAndTriggers() {
  if (!m_Recording) return -10;
  TypeList asked, triggers;
  GetSelectedEvT(lvAsked, asked);
  GetSelectedEvT(lvTriggers, triggers);
  m_DataSet.GetAskedTrgList().SetAskedAndTriggers(m_Recording->GetEvMgr(), asked, triggers);
  return 0;
}

int TFormClassifyErp::ComputeAskedTrgList(bool training) {
  if (!m_Recording) return -10;
  EventList discard;
  GetSelectedRejSE(discard, training);
  m_DataSet.GetAskedTrgList().Compute(m_Recording->GetEvMgr(), discard, IndexOf(rgRejectMode),
                                      udBegin->value(), udEnd->value());
  if (m_Validation.nIterToUse < 0) m_Validation.nIterToUse = 0;
  return 0;
}

int TFormClassifyErp::GetAskedAndTriggers(bool training) {
  SetAskedAndTriggers();
  ComputeAskedTrgList(training);
  return 0;
}

void TFormClassifyErp::UpdateIterationsLV() {
  lvIterations->clear();
  std::map<int, int> histogram;
  const int n = m_DataSet.GetIterationHistogram(histogram);
  for (int i = 0; i < n; ++i) {
    auto* row =
        new QTreeWidgetItem(lvIterations, {QString::number(i + 1), QString::number(histogram[i + 1])});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, m_DataSet.IsIterationEnabled(i) ? Qt::Checked : Qt::Unchecked);
  }
}

FeatScaler* TFormClassifyErp::SelectedScaler() const {
  QTreeWidgetItem* row = lvScaling->currentItem();
  return row && row->isSelected() ? DataOf<FeatScaler>(row) : nullptr;
}

ErpDataSetInfo::ScalerList TFormClassifyErp::Scalers() const {
  ErpDataSetInfo::ScalerList out;
  for (auto const& s : m_Scalers) out.push_back(s.get());
  return out;
}

void TFormClassifyErp::UpdateScaler() {
  FeatScaler* keep = SelectedScaler();
  lvScaling->clear();
  static char const* const kWhen[] = {"Pre Dec", "Post Dec", "Post Avg"};
  for (auto const& s : m_Scalers) {
    const int when = s->GetWhen();
    auto* row = new QTreeWidgetItem(lvScaling, {Q(s->GetName()), when >= 0 && when < 3 ? kWhen[when] : ""});
    SetData(row, s.get());
    if (s.get() == keep) lvScaling->setCurrentItem(row);
  }
}

int TFormClassifyErp::CheckValidSelection(std::string& message) const {
  std::list<SensorType const*> sensors;
  TypeList types;
  int r = 0;
  auto fail = [&](char const* text) {
    message = text;
    r = -10;
  };
  if (GetSelectedEvT(lvTriggers, types) == 0) fail("Invalid Triggers Selection");
  if (GetSelectedSensors(sensors) == 0) fail("Invalid Channels Selection");
  types.clear();
  if (GetSelectedEvT(lvAsked, types) == 0) {
    // No asked symbol in the recording at all is no matter of selection: the
    // states of the asked symbols are made when the recording is read.
    if (lvAsked->topLevelItemCount() == 0 && m_Encoder && m_Encoder->CanEncode()) {
      // Only a BCI2000 file's reader can make them; of any other file (a BCI
      // competition file, whose stimulus tables give "Code" and "Type"
      // states) they are marked by hand.
      if (m_Recording && IsBci2000File(m_Recording->GetMainFileName()))
        fail(
            "Invalid Asked Selection: the recording holds no state event of the encoder's asked symbols. A "
            "BCI2000 recording gets them when it is opened with its encoder: open it again and choose the "
            "encoder in \"BCI Encoder (Optional)\" of the BCI2K Input form, with \"Deduce and Insert "
            "Semantic Symbols\" ticked.");
      else
        fail(
            "Invalid Asked Selection: the recording holds no state event of the encoder's asked symbols, and "
            "its file records none: mark the stretch of each asked symbol as a state event named after the "
            "symbol (\"Events...\" of the main window), or choose an encoder whose asked symbols the "
            "recording holds as state events.");
    } else
      fail("Invalid Asked Selection");
  }
  if (!m_Encoder || !m_Encoder->CanEncode()) fail("Cannot encode: missing encoder?");
  if (panel->m_Classifiers.empty()) fail("Cannot classify: have you loaded at least one classifier?");
  return r;
}

int TFormClassifyErp::FillDataSetParams(ErpDataSetInfo& set) const {
  set.TrgOffsetBeg = udBegin->value();
  set.TrgOffsetEnd = udEnd->value();
  const int n = udDecimation->value();
  set.Decimation = IndexOf(rgWindowMode) == 0 ? n : (udEnd->value() - udBegin->value()) / n;
  set.DecimateMean = IndexOf(rgReductionMode) == 1;
  set.FixedFeatures = false;
  set.RejectMode = IndexOf(rgRejectMode);
  set.SetIterToUse(m_Validation.nIterToUse);
  return 0;
}

int TFormClassifyErp::GetSelectedSensors(std::list<SensorType const*>& out) const {
  for (QTreeWidgetItem* row : lvChannels->selectedItems()) out.push_back(DataOf<SensorType>(row));
  // The list's order, not the order of selecting.
  std::list<SensorType const*> ordered;
  for (int r = 0; r < lvChannels->topLevelItemCount(); ++r)
    if (lvChannels->topLevelItem(r)->isSelected())
      ordered.push_back(DataOf<SensorType>(lvChannels->topLevelItem(r)));
  out.swap(ordered);
  return static_cast<int>(out.size());
}

int TFormClassifyErp::GetSelectedEvT(QTreeWidget* list, TypeList& out) const {
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->isSelected()) out.push_back(DataOf<XEventType>(list->topLevelItem(r)));
  return static_cast<int>(out.size());
}

int TFormClassifyErp::GetSelectedSEv(QTreeWidget* list, EventList& out) const {
  TypeList types;
  GetSelectedEvT(list, types);
  EventsManager::TypeSet set(types.begin(), types.end());
  if (m_Recording) m_Recording->GetEvMgr()->GetEventsOfTypeSet(out, set, true);
  return static_cast<int>(out.size());
}

int TFormClassifyErp::GetSelectedRejSE(EventList& out, bool training) const {
  GetSelectedSEv(training ? lvRejectTrainingQuick : lvRejectTestingQuick, out);
  GetSelectedSEv(training ? lvRejectTrainingAll : lvRejectTestingAll, out);
  return 0;
}

void TFormClassifyErp::CopyIterationFlags() {
  for (int r = 0; r < lvIterations->topLevelItemCount(); ++r)
    m_DataSet.SetIterationEnabled(r, lvIterations->topLevelItem(r)->checkState(0) == Qt::Checked);
}

void TFormClassifyErp::UpdateControls() {
  const bool ready = m_Encoder && m_Encoder->CanEncode() && !panel->m_Classifiers.empty();
  bool canClassify = false;
  for (Vx::ClassifierBase* c : panel->m_Classifiers)
    canClassify = canClassify || (c->CanClassify() && !m_Untrained.count(c));
  panel->BitBtnConfMat->setEnabled(panel->GetClassifier() != nullptr);
  if (rbManual->isChecked()) {
    BitBtnManualTest->setEnabled(canClassify && m_DataSet.Trained);
    BtnAutoTrainTest->setEnabled(false);
    BitBtnManualTrain->setEnabled(ready);
  } else {
    BitBtnManualTest->setEnabled(false);
    BitBtnManualTrain->setEnabled(false);
    BtnAutoTrainTest->setEnabled(ready);
  }
  // What stops the training, or the testing, shows where the user looks for it.
  std::string message;
  BitBtnManualTrain->setToolTip(CheckValidSelection(message) ? Q(message) : QString());
  QString testTip;
  if (!rbManual->isChecked())
    testTip = "Testing by hand takes the \"Manual\" validation mode";
  else if (BitBtnManualTest->isEnabled())
    testTip = kTestOnce;
  else if (m_DataSet.Trained)
    testTip =
        "No classifier can classify after the last training: its box and the memo's \"Training failed\" "
        "lines say why; change what they name and click \"Perform training\" again";
  else
    testTip = Q(m_WhyNoTest);
  BitBtnManualTest->setToolTip(testTip);
  Vx::ClassifierBase* c = panel->GetClassifier();
  panel->BtnRemoveClassifier->setEnabled(c != nullptr);
  BitBtnTrainingLoad->setEnabled(c != nullptr);
  panel->BtnCfgClassifier->setEnabled(c && c->CanEdit());
  BitBtnWeightsSave->setEnabled(c && c->CanClassify());
  BitBtnViewTraining->setEnabled(c && c->CanClassify());
  const bool binary = m_Encoder && m_Encoder->CanEncode() && m_Encoder->GetLSA() && m_Encoder->GetSSA() &&
                      m_Encoder->GetLSA()->size() == 2 && m_Encoder->GetSSA()->size() == 2;
  CBBinaryMode->setEnabled(binary);
  if (!binary) CBBinaryMode->setChecked(false);
}

bool TFormClassifyErp::SelectionOk() {
  std::string message;
  if (CheckValidSelection(message) == 0) return true;
  toolkit::ShowMessage(this, "Error", message, platform::BoxIcon::Critical);
  return false;
}

void TFormClassifyErp::BitBtnSelectEventsClick() {
  TFormSelectedEvents form(this, &m_DataSet.GetAskedTrgList());
  form.exec();
}

void TFormClassifyErp::BitBtnCloseClick() {
  panel->BtnClearListClick();
  SaveSettings();
  accept();
}

// ---------------------------------------------------------------------------
// Training and testing.

TFormClassifyErp::Choices TFormClassifyErp::ReadChoices() const {
  Choices c;
  GetSelectedSensors(c.sensors);
  ErpDataSetInfo params;
  FillDataSetParams(params);
  c.begin = params.TrgOffsetBeg;
  c.end = params.TrgOffsetEnd;
  c.decimation = params.Decimation;
  c.mean = params.DecimateMean;
  c.rejectMode = params.RejectMode;
  c.iterToUse = params.GetIterToUse();
  return c;
}

int TFormClassifyErp::PrepareData(bool training, Choices const& c, ClassifierProgress* progress) {
  m_DataSet.Reset();
  if (!m_Encoder) return -10;
  m_DataSet.SetSensors(c.sensors);
  m_DataSet.TrgOffsetBeg = c.begin;
  m_DataSet.TrgOffsetEnd = c.end;
  m_DataSet.Decimation = c.decimation;
  m_DataSet.DecimateMean = c.mean;
  m_DataSet.FixedFeatures = false;
  m_DataSet.RejectMode = c.rejectMode;
  m_DataSet.SetIterToUse(c.iterToUse);
  if (training) {
    // A load that fails leaves the flashes and averages of the one before
    // (another window, other symbols): nothing is prepared from them.
    m_LoadResult = m_DataSet.Load(m_Recording, m_Encoder, Scalers(), progress);
    if (m_LoadResult != 0) return m_LoadResult;
  }
  return m_DataSet.PrepareNow(progress);
}

std::string TFormClassifyErp::PrepareFailure(int result) const {
  const std::string iterations = std::to_string(m_Validation.nIterToUse);
  if (m_LoadResult == -10 && udEnd->value() < udBegin->value())
    return "the window ends before it begins (\"End offset\" " + std::to_string(udEnd->value()) +
           " samples, \"Begin offset\" " + std::to_string(udBegin->value()) +
           "): set the end at or after the begin.";
  if (m_LoadResult == -50)
    return "no flash of the trigger types selected lies in the asked symbols selected with its whole window "
           "inside the recording, once the training discards are left out: select other trigger types or "
           "asked symbols, fewer discard events for training, or a window (\"Begin offset\", \"End "
           "offset\") that fits.";
  if (m_LoadResult == -52 || result == -11)
    return "the window and the decimation leave no feature: choose a smaller decimation or a longer window.";
  if (result == -52)
    return "the averages do not fit in memory: choose fewer channels, a shorter window or a larger "
           "decimation.";
  if (m_LoadResult != 0)
    return "the flashes could not be loaded (" + std::to_string(m_LoadResult) +
           "): check the asked symbols and trigger types selected, the window and the decimation.";
  // Fewer than two averages: no group of repetitions was whole.
  std::map<int, int> histogram;
  const int most = m_DataSet.GetIterationHistogram(histogram);
  int ticked = 0;
  for (int r = 0; r < lvIterations->topLevelItemCount(); ++r)
    ticked += lvIterations->topLevelItem(r)->checkState(0) == Qt::Checked;
  if (most > 0 && m_Validation.nIterToUse > most)
    return "\"Iterations to use\" is " + iterations + ", but the asked symbols hold at most " +
           std::to_string(most) + " repetitions of their flashes (the \"Iteration\" list): choose " +
           std::to_string(most) +
           " or fewer (0 averages all there are) in \"Configure...\" of \"Validation Mode\".";
  if (ticked == 0) return "no repetition is ticked in the \"Iteration\" list: tick those to average.";
  return "no average of " + (m_Validation.nIterToUse > 0 ? iterations : std::string("all the")) +
         " repetitions (\"Iterations to use\") can be made from the repetitions ticked in the \"Iteration\" "
         "list: tick more repetitions, choose fewer to use in \"Configure...\" of \"Validation Mode\", or "
         "select more asked symbols or trigger types.";
}

int TFormClassifyErp::PrepareDataManual(bool training, ClassifierProgress* progress) {
  return PrepareData(training, ReadChoices(), progress);
}

void TFormClassifyErp::BitBtnManualTrainClick() {
  if (!SelectionOk()) return;
  m_DataSet.SetIterToUse(m_Validation.nIterToUse);
  GetAskedAndTriggers(true);
  CopyIterationFlags();
  // The data are prepared on this thread (they read the form's choices); the
  // training runs in the job runner with Cancel.
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  int prepared = 0;
  const Choices choices = ReadChoices();
  toolkit::RunJob(
      this, "Preparing data",
      [&](toolkit::JobContext& job) { return prepared = PrepareData(true, choices, job.Reporter()); }, memo);
  if (prepared != 0) {
    panel->Memo1->appendPlainText(Q("Cannot prepare the data (" + std::to_string(prepared) + ")"));
    const std::string why = PrepareFailure(prepared);
    m_WhyNoTest = "The last training's data could not be prepared, so there is nothing to test: " + why +
                  " Then click \"Perform training\" again.";
    UpdateControls();
    toolkit::ShowMessage(this, "Cannot prepare the data",
                         "The data for the training cannot be prepared (" + std::to_string(prepared) +
                             "), so nothing was trained: " + why,
                         platform::BoxIcon::Warning);
    return;
  }
  if (CBSaveDataSet->isChecked()) ExportDataSet();
  const bool binary = CBBinaryMode->isChecked();
  std::list<Vx::ClassifierBase*> classifiers = panel->m_Classifiers;
  std::vector<std::string> failed;
  m_Untrained.clear();
  toolkit::RunJob(
      this, "Training",
      [&](toolkit::JobContext& job) {
        FeatureMatrix const& now = m_DataSet.nowAverages;
        const std::list<SensorType const*>& sensors = m_DataSet.GetSensors();
        unsigned long done = 0;
        for (Vx::ClassifierBase* c : classifiers) {
          if (job.StopRequested()) break;
          const std::string why = TrainOn(c, now, sensors, binary, job.Reporter());
          if (!why.empty()) {
            m_Untrained.insert(c);
            failed.push_back(c->GetLongName() + ": " + why);
          }
          job.Progress(++done, static_cast<unsigned long>(classifiers.size()));
        }
        return 0;
      },
      memo);
  // A classifier whose training failed keeps whatever its last step left: it
  // is not tested until it trains again.
  for (std::string const& f : failed) panel->Memo1->appendPlainText(Q("Training failed: " + f));
  if (!failed.empty()) {
    std::string text = "The training failed, and testing leaves these classifiers out:";
    for (std::string const& f : failed) text += "\n" + f;
    toolkit::ShowMessage(this, "Training failed", text, platform::BoxIcon::Warning);
  }
  m_DataSet.Trained = true;
  UpdateControls();
}

void TFormClassifyErp::BitBtnManualTestClick() {
  if (!SelectionOk()) return;
  panel->SetIterToUse(m_Validation.nIterToUse);
  panel->ResetClassifiersResults();
  GetAskedAndTriggers(false);
  CopyIterationFlags();
  AskedTrgList& list = m_DataSet.GetAskedTrgList();
  EventList asked;
  list.GetSelectedAsked(asked);
  const Choices choices = ReadChoices();
  std::list<Vx::ClassifierBase*> classifiers;
  for (Vx::ClassifierBase* c : panel->m_Classifiers)
    if (!m_Untrained.count(c)) classifiers.push_back(c);
  std::list<Vx::ClassifierResult> results;
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  // The flashes come from the last training's load; asked symbols chosen for
  // testing that it did not hold (another run's symbols) are loaded now, with
  // the same window, sensors and scalers.
  // The flashes are grouped into averages of "Iterations to use" when they
  // are loaded: a testing with another number than the training's (the usual
  // figure: trained on single flashes, tested on k averaged) loads them again.
  const bool regroup = m_DataSet.GetIterToUse() != choices.iterToUse;
  const bool missing = regroup || std::any_of(asked.begin(), asked.end(), [this](XSingleEvent* a) {
                         auto it = m_DataSet.flashGroups.find(a);
                         return it == m_DataSet.flashGroups.end() || it->second.empty();
                       });
  if (missing) {
    panel->Memo1->appendPlainText(
        regroup ? Q("Loading the flashes of the asked symbols chosen for testing, " +
                    (choices.iterToUse > 0 ? std::to_string(choices.iterToUse) : std::string("all")) +
                    " iterations averaged")
                : QString("Loading the flashes of the asked symbols chosen for testing"));
    toolkit::RunJob(
        this, "Loading the test symbols",
        [&](toolkit::JobContext& job) {
          PrepareData(true, choices, job.Reporter());
          return 0;
        },
        memo);
  }
  list.DeselectAll();
  toolkit::RunJob(
      this, "Testing",
      [&](toolkit::JobContext& job) {
        unsigned long done = 0;
        for (XSingleEvent* a : asked) {
          if (job.StopRequested()) break;
          list.SetAskedSelected(a, true);
          job.Line(a->GetName());
          // A trial whose data cannot be prepared is skipped.
          if (PrepareData(false, choices, job.Reporter()) == 0)
            for (Vx::ClassifierBase* c : classifiers) ClassifyOne(m_DataSet, a, c, results);
          list.SetAskedSelected(a, false);
          job.Progress(++done, static_cast<unsigned long>(asked.size()));
        }
        return 0;
      },
      memo);
  for (XSingleEvent* a : asked) list.SetAskedSelected(a, true);
  for (Vx::ClassifierResult& result : results) {
    panel->CountResult(result);
    if (!m_Validation.bSaveMemory) {
      panel->m_Results.push_back(result);
      panel->UpdateResults(panel->m_Results.back());
    }
  }
  panel->UpdateClassifiersResults();
  SpelledSummary(classifiers);
  m_WhyNoTest = kTrainAgain;
  panel->Memo1->appendPlainText(
      Q(std::string("\"Perform testing\" is off until the next training. ") + kTrainAgain + "."));
  UpdateControls();
  SaveValidationECM();
  if (results.empty())
    toolkit::ShowMessage(
        this, "Perform testing",
        asked.empty()
            ? std::string("No asked symbol is left for testing: each one selected lost every flash of a "
                          "trigger type to the testing discards. Select other asked symbols or fewer discard "
                          "events for testing, and test again.")
            : "None of the " + std::to_string(asked.size()) +
                  " asked symbols selected for testing gave a decision: their flashes have no complete "
                  "group of the iterations ticked (\"Iterations to use\" " +
                  std::to_string(m_Validation.nIterToUse) +
                  "), or the trigger types selected do not flash in them. Choose their triggers and "
                  "iterations, then train and test again.",
        platform::BoxIcon::Warning);
}

void TFormClassifyErp::SpelledSummary(std::list<Vx::ClassifierBase*> const& classifiers) {
  for (Vx::ClassifierBase* c : classifiers) {
    const std::string text = panel->SpelledText(c);
    if (!text.empty())
      panel->Memo1->appendPlainText(Q(c->GetShortName() + ": " + text +
                                      " decisions spelled the asked symbol (every flash of its codeword, "
                                      "a row and a column, scored best)"));
  }
}

int TFormClassifyErp::ClassifyOne(ErpDataSetInfo const& set, XSingleEvent const* asked,
                                  Vx::ClassifierBase* classifier,
                                  std::list<Vx::ClassifierResult>& results) const {
  if (!classifier || !m_Encoder) return 0;
  FeatureMatrix const& now = set.nowAverages;
  if (now.GetRowCount() == 0) return -15;
  std::set<int> groups;
  for (FlashRecord const& r : now.records) groups.insert(r.group);
  std::vector<double> row;
  for (int g : groups) {
    Vx::ClassifierResult result(classifier);
    Vx::ScoreList scores;
    std::vector<int> rows;
    for (int j = 0; j < now.GetRowCount(); ++j) {
      FlashRecord const& rec = now.records[static_cast<std::size_t>(j)];
      if (rec.group != g || rec.asked != asked) continue;
      now.GetRow(row, set.GetSensors(), j);
      NEWMAT::RowVector v(static_cast<int>(row.size()));
      for (std::size_t k = 0; k < row.size(); ++k) v(static_cast<int>(k) + 1) = row[k];
      const double score = classifier->GetScore(v);
      const std::string name = rec.trigger ? rec.trigger->GetName() : "";
      result.scores[name] = score;
      scores.emplace_back(name, score);
      rows.push_back(j);
    }
    if (scores.empty()) continue;
    classifier->SortScoresFirstBest(scores);
    result.bestScore = scores.front().second;
    result.abstention = classifier->IsAbstention(scores);
    // On a tie the later flash wins.
    for (int j : rows) {
      FlashRecord const& rec = now.records[static_cast<std::size_t>(j)];
      const std::string name = rec.trigger ? rec.trigger->GetName() : "";
      if (result.scores[name] == result.bestScore && m_Encoder->GetLSA())
        result.classified =
            static_cast<Vx::VxLogicalSymbol const*>(m_Encoder->GetLSA()->FindSymbol(name, true));
    }
    Vx::LogicalSequence code;
    m_Encoder->GetEncoding(asked->GetName(), code);
    result.asked = code.empty() ? nullptr : code.front();
    if (result.abstention) result.classified = m_Encoder->GetAbstentionSymbol();
    if (!code.empty()) {
      result.askedSymbol = asked->GetName();
      result.spelled = SpelledSymbol(*m_Encoder, classifier, result.scores);
    }
    results.push_back(result);
  }
  return 0;
}

int TFormClassifyErp::SaveValidationECM() {
  if (!m_Validation.bSaveValidationECMs || !m_Recording) return 0;
  TypeList triggers;
  GetSelectedEvT(lvTriggers, triggers);
  std::vector<std::string> labels;
  for (XEventType* t : triggers) labels.push_back(t->GetLabel());
  const std::string base = AutoResultName(m_Recording->GetMainFileName(), labels, "");
  if (base.empty()) return 0;
  for (int i = 0; i < panel->lvClassifiers->topLevelItemCount(); ++i) {
    auto* c = DataOf<Vx::ClassifierBase>(panel->lvClassifiers->topLevelItem(i));
    std::ostringstream info;
    c->GetInfo(info);
    const std::string file = MatrixFileName(base, i, info.str(), "_M.cm");
    if (!file.empty()) panel->MatrixOf(c).Write(file.c_str());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Data-set export.

std::string TFormClassifyErp::ExportTag() const {
  const int rate =
      m_DataSet.GetSR() > 0 ? m_DataSet.GetSR() : (m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0);
  std::string tag = "_" + (m_Encoder ? m_Encoder->GetName() : std::string());
  tag += "_b" + std::to_string(MulDiv(m_DataSet.TrgOffsetBeg, 1000, rate)) + "e" +
         std::to_string(MulDiv(m_DataSet.TrgOffsetEnd, 1000, rate));
  if (udDecimation->value() > 1)
    tag += std::string("_Dec") + (IndexOf(rgReductionMode) == 0 ? "M" : "") +
           std::to_string(udDecimation->value());
  if (m_Validation.nIterToUse > 0) {
    char iter[32];
    std::snprintf(iter, sizeof iter, "_Iter%02d", m_Validation.nIterToUse);
    tag += iter;
  }
  // The encoder's name comes from the recording or a file: the tag stays one
  // file-name component.
  return SafeNameComponent(tag);
}

std::string TFormClassifyErp::ExportFolder() const {
  FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
  std::string folder = rec.GetFolder();
  if (m_Validation.bByFolder) folder += ExportTag() + "/";
  return folder;
}

std::string TFormClassifyErp::ProposedExportPath(int filterIndex) const {
  FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
  static char const* const kExt[] = {"", ".bin", ".arff", ".txt"};
  const std::string ext = filterIndex >= 1 && filterIndex <= 3 ? kExt[filterIndex] : rec.GetExt();
  std::string name = rec.GetFile();
  if (!m_Validation.bByFolder) name += ExportTag();
  return ExportFolder() + name + ext;
}

int TFormClassifyErp::WriteDataSet(std::string const& path, int filterIndex) {
  const int rate = m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0;
  switch (filterIndex) {
    case 1:
      return m_DataSet.WriteBinary(path, rate);
    case 2:
      return m_DataSet.WriteARFF(path, m_Encoder, udDecimation->value(), rate, m_Validation.bIntCodeLabels);
    case 3:
      return m_DataSet.WriteText(path, m_DataSet.allAverages, m_Validation.bIntCodeLabels, true);
    default:
      return -10;
  }
}

void TFormClassifyErp::ExportDataSet() {
  QFileDialog dialog(this, "Save dataset");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = {"Binary File (*.bin)", "Weka (ARFF) File (*.arff)",
                               "Separate Text Files (*.txt)"};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[1]);
  const std::string proposed = ProposedExportPath(2);
  const std::filesystem::path folder = std::filesystem::path(proposed).parent_path();
  // The dialog can only open in a folder that exists: the proposed one is made
  // now, and taken away again when nothing was written into it.
  std::error_code ec;
  const bool made = !folder.empty() && std::filesystem::create_directories(folder, ec);
  struct DropIfEmpty {
    bool made;
    std::filesystem::path const& folder;
    ~DropIfEmpty() {
      std::error_code ignored;
      if (made) std::filesystem::remove(folder, ignored);  // fails, as wanted, when not empty
    }
  } drop{made, folder};
  dialog.setDirectory(Q(folder.string()));
  dialog.selectFile(Q(std::filesystem::path(proposed).filename().string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const int filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  const std::string path = dialog.selectedFiles().front().toStdString();
  if (filter == 1) {
    toolkit::ShowMessage(
        this, "Save dataset",
        "Binary data sets are not written: choose a Weka (ARFF) file or separate text files.");
    return;
  }
  // A folder the user typed into the name is made too.
  const std::string chosenFolder = FilePath(path.c_str()).GetFolder();
  if (!chosenFolder.empty()) std::filesystem::create_directories(chosenFolder, ec);
  if (WriteDataSet(path, filter) != 0) ResultFileReport(this).Failed(path);
}

// ---------------------------------------------------------------------------
// Automatic validation.

std::vector<int> TFormClassifyErp::FoldTemplate(int trials, int folds) {
  std::vector<int> out(static_cast<std::size_t>(std::max(0, trials)));
  for (int i = 0; i < trials; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * folds / trials);
  return out;
}

namespace {

std::string SensorNames(std::list<SensorType const*> const& sensors) {
  std::string out;
  for (SensorType const* s : sensors) out += (out.empty() ? "" : " ") + (s ? s->GetName() : std::string("?"));
  return out;
}

std::string ResultBaseName(FileInfo const* rec, ErpDataSetInfo const& set,
                           std::vector<std::string> const& labels,
                           std::list<Vx::ClassifierBase*> const& classifiers, ValidationParams const& v) {
  FilePath path(rec->GetMainFileName().c_str());
  const int rate = static_cast<int>(rec->GetSR());
  std::string name = std::string(path.GetFolder()) + path.GetFile() + "_";
  std::string tail = std::to_string(MulDiv(set.TrgOffsetBeg, 1000, rate)) + "-" +
                     std::to_string(MulDiv(set.TrgOffsetEnd, 1000, rate));
  for (std::string const& l : labels) tail += "-" + l;
  for (Vx::ClassifierBase* c : classifiers) tail += "_" + c->GetShortName();
  if (v.bCombinationMode) tail += "_K" + std::to_string(v.nCombinationK);
  // Labels and names come from the recording and the plug-ins: one component.
  return name + SafeNameComponent(tail);
}

std::string AskResultFile(QWidget* owner, char const* title) {
  QFileDialog dialog(owner, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("Text File (*.txt)");
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::string TFormClassifyErp::ResultFileName(char const* suffix, char const* title) {
  if (!m_Validation.bAutoNamingScheme) return AskResultFile(this, title);
  TypeList triggers;
  GetSelectedEvT(lvTriggers, triggers);
  std::vector<std::string> labels;
  for (XEventType* t : triggers) labels.push_back(t->GetLabel());
  return ResultBaseName(m_Recording, m_DataSet, labels, panel->m_Classifiers, m_Validation) + suffix;
}

std::string TFormClassifyErp::GetAndPrepareValidationFileName(std::list<SensorType const*> const& sensors) {
  const std::string name = ResultFileName("_V.txt", "Validations Results File Name");
  if (!name.empty() && !FileHasLine(name) && !AppendToFile(name, ValidationHeader(sensors, true)))
    ResultFileReport(this).Failed(name);
  return name;
}

std::string TFormClassifyErp::GetAndPrepareClassificationFileName() {
  const std::string name = ResultFileName("_C.txt", "Classifications Results File Name");
  if (name.empty() || FileHasLine(name)) return name;
  std::set<std::string> flashes;
  for (FlashRecord const& r : m_DataSet.nowAverages.records)
    if (r.trigger) flashes.insert(r.trigger->GetName());
  std::string header = "Sensors\tAskedSS\tAskedLS";
  for (Vx::ClassifierBase* c : panel->m_Classifiers) {
    std::ostringstream info;
    c->GetInfo(info);
    header += "\t" + info.str();
    for (std::string const& f : flashes) header += "\t" + f;
  }
  if (!AppendToFile(name, header)) ResultFileReport(this).Failed(name);
  return name;
}

// What an automatic training/testing run gathers over its windows and sensor sets.
struct TFormClassifyErp::AutoRun {
  struct Written {
    std::string file;
    SensorSet sensors;
    std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> matrices;
  };
  // Fresh matrices, named for the form, for every sensor set.
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> blank;
  ValidationParams v;
  bool binary = false;
  std::list<Vx::ClassifierBase*> classifiers;
  std::list<SensorSet> sets;
  std::vector<Written> rows;
  std::vector<std::string> validationFiles;
  std::list<Vx::ClassifierResult> results;
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> last;
  std::map<Vx::ClassifierBase*, ClassifierPanel::SpellCount> lastSpelled;
  std::vector<std::string> failures;
  // Folds whose training failed: named to the user, their decisions left out.
  std::vector<std::string> foldFailures;
};

void TFormClassifyErp::BtnAutoTrainTestClick() {
  if (!SelectionOk()) return;
  m_DataSet.Reset();
  if (!m_Encoder) return;
  const Choices choices = ReadChoices();
  m_DataSet.SetIterToUse(m_Validation.nIterToUse);
  CopyIterationFlags();
  GetAskedAndTriggers(true);
  m_DataSet.GetAskedTrgList().SelectAll();
  panel->SetIterToUse(m_Validation.nIterToUse);
  panel->ResetClassifiersResults();
  AutoRun run;
  run.blank = panel->m_ECMs;
  run.last = run.blank;
  run.v = m_Validation;
  run.binary = CBBinaryMode->isChecked();
  run.classifiers = panel->m_Classifiers;
  GetListOfSensorsList(choices.sensors, run.v, run.sets);
  for (int step = 0; step < std::max(1, run.v.nSWSteps); ++step) {
    Choices shifted = choices;
    shifted.begin += step * run.v.nSWOffsetInc;
    shifted.end += step * run.v.nSWOffsetInc;
    AutoTrainTestWindow(run, shifted);
  }
  ReportAutoRun(run);
}

// One position of the sliding window: its data prepared, its files named, its folds run.
void TFormClassifyErp::AutoTrainTestWindow(AutoRun& run, Choices const& shifted) {
  ValidationParams const& v = run.v;
  std::list<SensorSet> const& sets = run.sets;
  std::vector<std::string>& failures = run.failures;
  std::vector<std::string>& validationFiles = run.validationFiles;
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  // Load and prepare the window, then name its files (they carry its offsets).
  int prepared = 0;
  toolkit::RunJob(
      this, "Preparing data",
      [&](toolkit::JobContext& job) { return prepared = PrepareData(true, shifted, job.Reporter()); }, memo);
  if (m_DataSet.allAverages.GetRowCount() == 0) {
    failures.push_back("No averages for the window " + std::to_string(shifted.begin) + ".." +
                       std::to_string(shifted.end));
    return;
  }
  const std::string validation =
      v.bSaveValidation ? GetAndPrepareValidationFileName(sets.front()) : std::string();
  if (v.bSaveClassification) GetAndPrepareClassificationFileName();
  if (!validation.empty()) validationFiles.push_back(validation);
  const std::string dumps = validation.empty()
                                ? std::string(FilePath(m_Recording->GetMainFileName().c_str()).GetFolder())
                                : std::string(FilePath(validation.c_str()).GetFolder());
  lastDumpFolder = dumps;

  int outcome = 0;
  toolkit::RunJob(
      this, "Automatic Training/Testing",
      [&](toolkit::JobContext& job) { return outcome = ValidateFolds(job, run, shifted, dumps, validation); },
      memo);
  if (outcome == -52)
    failures.push_back("A matrix cannot be sized (-52): the validation of the window " +
                       std::to_string(shifted.begin) + ".." + std::to_string(shifted.end) + " stopped.");
}

// Every fold of every randomization and sensor set of the window prepared last: trained on the
// folds' training rows, tested on the others' asked symbols. -52 when a matrix cannot be sized.
int TFormClassifyErp::ValidateFolds(toolkit::JobContext& job, AutoRun& run, Choices const& shifted,
                                    std::string const& dumps, std::string const& validation) {
  ValidationParams const& v = run.v;
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> const& blank = run.blank;
  const bool binary = run.binary;
  std::list<Vx::ClassifierBase*> const& classifiers = run.classifiers;
  std::list<SensorSet> const& sets = run.sets;
  auto& rows = run.rows;
  auto& results = run.results;
  auto& last = run.last;
  auto& lastSpelled = run.lastSpelled;
  auto& foldFailures = run.foldFailures;
  ClassifierProgress* progress = job.Reporter();
  AskedTrgList& list = m_DataSet.GetAskedTrgList();
  FeatureMatrix& all = m_DataSet.allAverages;
  // The folds are drawn per trial, so that no trial's averages are
  // both trained and tested in one fold.
  std::vector<XSingleEvent*> trials;
  for (FlashRecord const& r : all.records)
    if (r.asked && list.IsAskedSelected(r.asked) &&
        std::find(trials.begin(), trials.end(), r.asked) == trials.end())
      trials.push_back(r.asked);
  std::vector<int> folds = FoldTemplate(static_cast<int>(trials.size()), v.nFolds);
  progress->Report("Splitting the " + std::to_string(trials.size()) +
                   " asked symbols of the asked types selected into " + std::to_string(v.nFolds) +
                   " folds; asked symbols of other types take no part");
  auto assign = [&all, &trials, &folds]() {
    for (FlashRecord& r : all.records) {
      auto it = std::find(trials.begin(), trials.end(), r.asked);
      r.fold = it == trials.end() ? -1 : folds[static_cast<std::size_t>(it - trials.begin())];
    }
  };
  if (!v.bRnd) assign();
  // Every run draws the same shuffles.
  platform::Random random(1);
  const int randomizations = v.bRnd ? std::max(0, v.nIter) : 1;
  unsigned long done = 0;
  const unsigned long total = static_cast<unsigned long>(sets.size()) *
                              static_cast<unsigned long>(std::max(1, randomizations * std::max(0, v.nFolds)));
  for (SensorSet const& S : sets) {
    std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> matrices = blank;
    std::map<Vx::ClassifierBase*, ClassifierPanel::SpellCount> spelled;
    for (int rnd = 0; rnd < randomizations && !job.StopRequested(); ++rnd) {
      if (v.bRnd) {
        for (std::size_t p = 1; p < folds.size(); ++p)
          std::swap(folds[p], folds[static_cast<std::size_t>(random.Below(static_cast<int>(p) + 1))]);
        assign();
      }
      for (int f = 0; f < v.nFolds && !job.StopRequested(); ++f) {
        std::vector<int> train, test;
        for (int i = 0; i < all.GetRowCount(); ++i) {
          FlashRecord const& r = all.records[static_cast<std::size_t>(i)];
          if (!list.IsAskedSelected(r.asked)) continue;
          ((r.fold == f) == (v.m_enAutoMode == 0) ? train : test).push_back(i);
        }
        m_DataSet.SetSensors(S);
        if (m_DataSet.AllocateNow(static_cast<int>(train.size()))) return -52;
        FeatureMatrix& now = m_DataSet.nowAverages;
        for (std::size_t n = 0; n < train.size(); ++n) {
          for (SensorType const* s : S)
            if (FeatureBlock const* src = all.Block(s))
              std::copy(src->Row(train[n]), src->Row(train[n]) + src->cols,
                        now.Block(s)->Row(static_cast<int>(n)));
          now.records[n] = all.records[static_cast<std::size_t>(train[n])];
        }
        progress->Report("Preparing data...");
        progress->Report("Selected " + std::to_string(train.size()) + " averages (" +
                         std::to_string(all.GetFeatureCount(S)) + " features) for NOW");
        std::set<Vx::ClassifierBase*> untrained;
        for (Vx::ClassifierBase* c : classifiers) {
          m_DataSet.WriteText(dumps + "m_FSAllDecAvg_Train.txt", all, true, true);
          m_DataSet.WriteText(dumps + "m_FSNowDecAvg_Train.txt", now, true, true);
          const std::string why = TrainOn(c, now, S, binary, progress);
          if (why.empty()) continue;
          untrained.insert(c);
          std::string where = "Fold " + std::to_string(f + 1) + " of " + std::to_string(v.nFolds);
          if (randomizations > 1) where += ", randomization " + std::to_string(rnd + 1);
          if (sets.size() > 1) where += ", sensor set " + SensorNames(S);
          foldFailures.push_back(where + ": " + c->GetLongName() + ": " + why);
          progress->Report("Training failed: " + foldFailures.back());
        }
        m_DataSet.Trained = true;
        if (m_DataSet.AllocateNow(static_cast<int>(test.size()))) return -52;
        std::set<XSingleEvent*> tested;
        for (std::size_t t = 0; t < test.size(); ++t) {
          for (SensorType const* s : S)
            if (FeatureBlock const* src = all.Block(s))
              std::copy(src->Row(test[t]), src->Row(test[t]) + src->cols,
                        now.Block(s)->Row(static_cast<int>(t)));
          now.records[t] = all.records[static_cast<std::size_t>(test[t])];
          tested.insert(now.records[t].asked);
        }
        EventList selected;
        list.GetSelectedAsked(selected);
        list.DeselectAll();
        m_DataSet.WriteText(dumps + "m_FSAllDecAvg_Test.txt", all, true, true);
        m_DataSet.WriteText(dumps + "m_FSNowDecAvg_Test.txt", now, true, true);
        for (XSingleEvent* a : tested) {
          list.SetAskedSelected(a, true);
          progress->Report(a->GetName());
          Choices c2 = shifted;
          c2.sensors = S;
          m_DataSet.SetSensors(S);
          m_DataSet.TrgOffsetBeg = c2.begin;
          m_DataSet.TrgOffsetEnd = c2.end;
          if (m_DataSet.PrepareNow(progress) == 0)
            for (Vx::ClassifierBase* c : classifiers) {
              // A fold without a classifier gives no figures.
              if (untrained.count(c)) continue;
              std::list<Vx::ClassifierResult> one;
              ClassifyOne(m_DataSet, a, c, one);
              for (Vx::ClassifierResult const& r : one) {
                matrices[r.classifier].TableInc(r.asked, r.classified);
                spelled[r.classifier].Add(r);
                if (!v.bSaveMemory) results.push_back(r);
              }
            }
          list.SetAskedSelected(a, false);
        }
        for (XSingleEvent* a : selected) list.SetAskedSelected(a, true);
        job.Progress(++done, total);
      }
    }
    if (!validation.empty()) rows.push_back({validation, S, matrices});
    last = matrices;
    lastSpelled = spelled;
  }
  return 0;
}

// The run's figures into the lists and result files, and its failures said.
void TFormClassifyErp::ReportAutoRun(AutoRun& run) {
  ValidationParams const& v = run.v;
  std::list<Vx::ClassifierBase*> const& classifiers = run.classifiers;
  auto& rows = run.rows;
  auto& results = run.results;
  auto& foldFailures = run.foldFailures;
  ResultFileReport report(this);
  ValidationContext context;
  context.encoder = m_Encoder;
  context.control = &panel->m_ControlInterface;
  context.erpForm = true;
  context.nIterToUse = v.nIterToUse;
  for (AutoRun::Written& w : rows)
    WriteValidationResults(w.file, classifiers, w.sensors, w.matrices, context, report);
  for (std::string const& file : run.validationFiles)
    if (!AppendToFile(file, "\n")) report.Failed(file);
  panel->m_ECMs = run.last;
  panel->m_Spelled = run.lastSpelled;
  for (Vx::ClassifierResult& r : results) {
    panel->m_Results.push_back(r);
    panel->UpdateResults(panel->m_Results.back());
  }
  panel->UpdateClassifiersResults();
  SpelledSummary(classifiers);
  UpdateControls();
  if (!foldFailures.empty()) {
    std::string text = "The training failed in " + std::to_string(foldFailures.size()) +
                       (foldFailures.size() == 1 ? " fold" : " folds") +
                       "; the figures leave out the decisions of a fold without a classifier:";
    const std::size_t shown = std::min<std::size_t>(foldFailures.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + foldFailures[i];
    if (foldFailures.size() > shown)
      text += "\n... and " + std::to_string(foldFailures.size() - shown) + " more (see the memo)";
    toolkit::ShowMessage(this, "Automatic Training/Testing", text, platform::BoxIcon::Warning);
  }
  for (std::string const& f : run.failures) {
    panel->Memo1->appendPlainText(Q(f));
    toolkit::ShowMessage(this, "Automatic Training/Testing", f, platform::BoxIcon::Warning);
  }
}
