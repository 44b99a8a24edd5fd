/*
 * Runs a dialog that turns a recording's flashes into a data set for machine learning. A loaded
 * recording fills the sensor, trigger, asked and reject lists, and the encoder in use selects the
 * rows that match its symbols. Selections, offsets and reject mode feed one asked/trigger list,
 * from which ComputeAskedTrgList takes the iteration limit. An export checks the selections, hands
 * that list and the form's values to the data set, averages, then asks for a name and writes. Rows
 * hold plain pointers into the recording and the encoder box into m_Encoders, so both are refilled
 * when their owner changes.
 */
#include "tools/averagedump/exporterpform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "formkit/filters/processorsform.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/speller/codingform.h"
#include "formkit/speller/encoderfile.h"
#include "platform/os/atomicfile.h"
#include "platform/os/msgsink.h"
#include "platform/os/muldiv.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "toolkit/messages.h"
#include "toolkit/versionlabel.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"
#include "trainer/erpforms/selectedevents.h"
#include "trainer/resultfiles.h"

namespace {

constexpr char kSection[] = "TFormExportErp";
constexpr char kValidationSection[] = "TFormExportErp::Validation";
// Item data role holding the address of the SensorType or XEventType a row stands for, as a
// quintptr. The row does not own it, so rows must go when the recording does.
constexpr int kItemRole = Qt::UserRole + 1;

QString Text(std::string const& s) { return QString::fromStdString(s); }

// The range is set before the value, since QSpinBox starts with 0 to 99 and would cut a start
// value such as 203 down to 99.
QSpinBox* MakeBox(QWidget* parent, int low, int high, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

// MultiSelection lets each click toggle one row without a modifier key. With `sorted` false the
// rows keep the order of insertion; for the sensor list this is the order in which
// GetSelectedSensors hands the selected sensors on.
QTreeWidget* MakeList(QWidget* parent, QStringList const& columns, bool sorted) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setUniformRowHeights(true);
  if (sorted) {
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
  }
  // The names of a BCI2000 run ("StimulusCode", "SelectedColumn_...",
  // "PhaseInSequence") differ at their ends: each column takes its longest
  // entry, and a list too narrow for them scrolls sideways.
  formkit::FitColumnsToText(list);
  return list;
}

// Button ids are the positions in `items`; the profile stores these ids and FillDataSetParams
// compares them with 1, so reordering the captions would change the meaning of stored settings.
// `checked` must be a valid position, as group->button gives null for any other.
QButtonGroup* MakeRadioGroup(QGroupBox* box, QStringList const& items, int checked) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    layout->addWidget(b);
  }
  group->button(checked)->setChecked(true);
  return group;
}

// An index without a button, such as a stored number out of range, leaves the present choice in
// place. setChecked does not raise idClicked, so a caller that needs the click handler's work runs
// it itself.
void SetItemIndex(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

// The validation record's fields with their profile keys, in the order the
// settings are read.
template <class F>
void ForEachValidationField(ValidationParams& v, F f) {
  // Loading and saving share this one list, so a field is read and written under the same key. `f`
  // meets fields of different types and so has to be a generic callable. A new field needs a line
  // here to be stored.
  f("m_enValidateMode", v.m_enValidateMode);
  f("m_enAutoMode", v.m_enAutoMode);
  f("bRnd", v.bRnd);
  f("bCombinationMode", v.bCombinationMode);
  f("nCombinationK", v.nCombinationK);
  f("bSaveValidation", v.bSaveValidation);
  f("bSaveValidationECMs", v.bSaveValidationECMs);
  f("bSaveClassification", v.bSaveClassification);
  f("bLiveOutput", v.bLiveOutput);
  f("bSaveMemory", v.bSaveMemory);
  f("nFolds", v.nFolds);
  f("nIter", v.nIter);
  f("bAutoNamingScheme", v.bAutoNamingScheme);
  f("bByFolder", v.bByFolder);
  f("bIntCodeLabels", v.bIntCodeLabels);
  f("nSWSteps", v.nSWSteps);
  f("nSWOffsetInc", v.nSWOffsetInc);
  f("nIterIncr", v.nIterIncr);
  f("nIterToUse", v.nIterToUse);
  f("bLink", v.bLink);
}

// The record as the form sets it when it is first shown.
ValidationParams ActivationValues() {
  ValidationParams v;
  v.m_enValidateMode = 0;
  v.m_enAutoMode = 0;
  v.bCombinationMode = false;
  v.nCombinationK = 1;
  v.bSaveValidation = true;
  v.bSaveValidationECMs = false;
  v.bSaveClassification = false;
  v.bLiveOutput = false;
  v.bSaveMemory = false;
  v.bRnd = false;
  v.nIter = 1;
  v.nFolds = 1;
  v.bAutoNamingScheme = true;
  v.bByFolder = false;
  v.bIntCodeLabels = true;
  v.nSWSteps = 1;
  v.nSWOffsetInc = 0;
  v.nIterIncr = 0;
  v.nIterToUse = 1;
  v.bLink = true;
  return v;
}

std::list<std::string> SymbolTexts(Vx::VxAlphabet const* alphabet) {
  std::list<std::string> texts;
  if (!alphabet) return texts;
  for (std::size_t k = 0; k < alphabet->size(); ++k)
    if (Vx::VxSymbol const* s = alphabet->GetSymbol(static_cast<int>(k))) texts.push_back(s->GetText());
  return texts;
}

// The labels that mark stretches to discard, preselected in the rejection list.
bool IsRejectLabel(QString const& label) {
  for (char const* name : {"Artifact", "Artefact", "Discard", "Discarded"})
    if (label.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// What a failed preparation means to the user.
std::string PreparationText(int code) {
  // The codes come from PrepareDataSet, which passes on what the data set's Load and PrepareNow
  // return. The number stays in the message, so that codes sharing the default wording can still
  // be told apart.
  std::string why;
  switch (code) {
    case -10:
      why = "no recording, encoder or epoch samples";
      break;
    case -50:
      why = "no trigger inside the selected asked events, or every epoch reaches outside the recording";
      break;
    case -52:
      why = "the epoch window gives no features";
      break;
    default:
      why = "an asked symbol the encoder does not know, or too few flashes to average";
      break;
  }
  return "The data set could not be prepared (" + std::to_string(code) + "): " + why + ".";
}

}  // namespace

TFormExportErpForML::TFormExportErpForML(QWidget* owner)
    : QDialog(owner),
      m_Platform(std::make_unique<WinPlatform>()),
      m_User(std::make_unique<UserType>("", "", 40)),
      m_ControlInterface(std::make_unique<Vx::VxControlInterface>()) {
  setWindowTitle("ERP Export Data for Machine Learning");
  // The loader gets plain pointers to the platform and user objects this form owns. It is made
  // before BuildLayout, which runs rgRejectModeClick and through it ComputeAskedTrgList, and that
  // asks for the recording.
  m_loader = std::make_unique<toolkit::RecordingLoader>(this, m_Platform.get(), m_User.get());
  BuildLayout();
  // FormCreate.
  m_Validation.m_enValidateMode = 0;
  UpdateControls();
}

TFormExportErpForML::~TFormExportErpForML() {
  // The widgets are children deleted later, by the QDialog base, so their values can still be read
  // here. The recording must still be open too: SaveOffsets needs its rate to turn samples into
  // milliseconds.
  SaveSettings();
  // The control interface lets go of the encoder before the encoders are deleted, so that it keeps
  // no dangling pointer. m_Encoder is one of the entries of m_Encoders and is not deleted
  // separately.
  m_ControlInterface->SetEncoder(nullptr);
  m_Encoder = nullptr;
  for (Vx::TEncoder* e : m_Encoders) delete e;
  m_Encoders.clear();
  m_AskedTrgList.Clear();
  m_loader->Close();
}

// rgRejectModeClick uses widgets of the middle and right columns (udFixedIterToUse, lvReject), so
// the columns are built first. The signals are connected last, so that the start values set during
// building run no handlers.
void TFormExportErpForML::BuildLayout() {
  auto* root = new QHBoxLayout(this);
  root->addLayout(BuildRecordingColumn(), 3);
  root->addLayout(BuildEpochColumn(), 3);
  root->addLayout(BuildExportColumn(), 4);
  rgRejectModeClick();
  formkit::FitToScreen(this, QSize(1280, 720), true);
  WireControls();
}

QVBoxLayout* TFormExportErpForML::BuildRecordingColumn() {
  auto* left = new QVBoxLayout;
  auto* fileRow = new QHBoxLayout;
  BtnLoadFile = new QPushButton("Load File...", this);
  ebFileIn = new QLineEdit(this);
  ebFileIn->setReadOnly(true);
  fileRow->addWidget(BtnLoadFile);
  fileRow->addWidget(ebFileIn, 1);
  left->addLayout(fileRow);
  BtnProcessors = new QPushButton("Pre-Processors...", this);
  BtnProcessors->setEnabled(false);
  left->addWidget(BtnProcessors);
  lvChannels = MakeList(this, {"Sensor", "Type"}, false);
  left->addWidget(lvChannels, 1);
  auto* selRow = new QHBoxLayout;
  selRow->addWidget(new QLabel("Selected sensors:", this));
  leChannels = new QLineEdit("0", this);
  leChannels->setReadOnly(true);
  selRow->addWidget(leChannels);
  left->addLayout(selRow);
  CBUsePredefinedSensors = new QCheckBox("Predefined sensors list", this);
  left->addWidget(CBUsePredefinedSensors);
  ChannelsMemo = new QPlainTextEdit(this);
  ChannelsMemo->setFixedHeight(120);
  left->addWidget(ChannelsMemo);
  return left;
}

QVBoxLayout* TFormExportErpForML::BuildEpochColumn() {
  auto* middle = new QVBoxLayout;
  auto* seg = new QGroupBox("Segmentation / Epoching", this);
  auto* sl = new QGridLayout(seg);
  sl->addWidget(new QLabel("Begin offset (samples)", seg), 0, 0);
  udBegin = MakeBox(seg, -32767, 32767, 0);
  sl->addWidget(udBegin, 0, 1);
  // Milliseconds need a recording's rate: empty until one is loaded.
  LabelBeginMS = new QLabel(seg);
  sl->addWidget(LabelBeginMS, 0, 2);
  sl->addWidget(new QLabel("End offset (samples)", seg), 1, 0);
  udEnd = MakeBox(seg, -32767, 32767, 203);
  sl->addWidget(udEnd, 1, 1);
  LabelEndMS = new QLabel(seg);
  sl->addWidget(LabelEndMS, 1, 2);
  middle->addWidget(seg);
  auto* windowBox = new QGroupBox("Single window selection", this);
  rgWindowMode = MakeRadioGroup(windowBox, {"Nr of samples per feature", "Nr of windows per sensor"}, 0);
  middle->addWidget(windowBox);
  auto* reductionBox = new QGroupBox(" Feature Reduction Mode", this);
  rgReductionMode = MakeRadioGroup(reductionBox, {"One every n samples", "Mean of n samples"}, 0);
  middle->addWidget(reductionBox);
  auto* decBox = new QGroupBox("Decimation (select one value for each window)", this);
  auto* dl = new QHBoxLayout(decBox);
  udDecimation = MakeBox(decBox, 1, 256, 12);
  dl->addWidget(udDecimation);
  dl->addStretch(1);
  middle->addWidget(decBox);
  auto* encBox = new QGroupBox("Encoder", this);
  auto* el = new QHBoxLayout(encBox);
  cblEncoder = new QComboBox(encBox);
  cblEncoder->setMinimumWidth(120);
  BitBtnEncoderLoad = new QPushButton("Load...", encBox);
  BitBtnEncoderView = new QPushButton("View...", encBox);
  BitBtnEncoderView->setEnabled(false);
  el->addWidget(cblEncoder, 1);
  el->addWidget(BitBtnEncoderLoad);
  el->addWidget(BitBtnEncoderView);
  middle->addWidget(encBox);
  auto* iterBox = new QGroupBox("Iterations Selection for Averaging", this);
  auto* il = new QGridLayout(iterBox);
  rbIterAll = new QRadioButton("All available for each asked symbol", iterBox);
  rbIterSingle = new QRadioButton("Single iterations (1 trigger -> 1 row)", iterBox);
  rbFixedIterToUse = new QRadioButton("Fixed Number", iterBox);
  rbIterRange = new QRadioButton("By range (for discarding first and last)", iterBox);
  rbIterRange->setEnabled(false);
  rbIterSingle->setChecked(true);
  // This box does double duty: its value is the fixed number, and its maximum is the number of
  // iterations available, which ComputeAskedTrgList sets and the "All available" choice reads. The
  // 32767 stands only until a recording is loaded.
  udFixedIterToUse = MakeBox(iterBox, 1, 32767, 1);
  udRangeMin = MakeBox(iterBox, 1, 10000, 1);
  udRangeMax = MakeBox(iterBox, 1, 10000, 1);
  udRangeMin->setEnabled(false);
  udRangeMax->setEnabled(false);
  il->addWidget(rbIterAll, 0, 0, 1, 4);
  il->addWidget(rbIterSingle, 1, 0, 1, 4);
  il->addWidget(rbFixedIterToUse, 2, 0, 1, 2);
  il->addWidget(udFixedIterToUse, 2, 2, 1, 2);
  il->addWidget(rbIterRange, 3, 0, 1, 4);
  il->addWidget(new QLabel("min", iterBox), 4, 0);
  il->addWidget(udRangeMin, 4, 1);
  il->addWidget(new QLabel("Max", iterBox), 4, 2);
  il->addWidget(udRangeMax, 4, 3);
  middle->addWidget(iterBox);
  middle->addStretch(1);
  return middle;
}

QVBoxLayout* TFormExportErpForML::BuildExportColumn() {
  auto* right = new QVBoxLayout;
  auto* lists = new QGridLayout;
  lvAsked = MakeList(this, {"True (asked) symbols", "Count"}, true);
  lvTriggers = MakeList(this, {"Trigger type", "Count"}, true);
  lists->addWidget(lvAsked, 0, 0, 1, 2);
  lists->addWidget(lvTriggers, 0, 2, 1, 2);
  lists->addWidget(new QLabel("Selected Semantic Symbols:", this), 1, 0);
  leStates = new QLineEdit("0", this);
  leStates->setReadOnly(true);
  lists->addWidget(leStates, 1, 1);
  lists->addWidget(new QLabel("Selected Logical Symbols:", this), 1, 2);
  leSpots = new QLineEdit("0", this);
  leSpots->setReadOnly(true);
  lists->addWidget(leSpots, 1, 3);
  BitBtnExportAsked = new QPushButton("Export selected true symbols...", this);
  BitBtnExportTriggers = new QPushButton("Export selected triggers...", this);
  lists->addWidget(BitBtnExportAsked, 2, 0, 1, 2);
  lists->addWidget(BitBtnExportTriggers, 2, 2, 1, 2);
  right->addLayout(lists, 3);
  BitBtnSelectEvents = new QPushButton("Selected Trials...", this);
  right->addWidget(BitBtnSelectEvents);
  auto* rejectBox = new QGroupBox("Discard Iteration Criterion", this);
  auto* rl = new QHBoxLayout(rejectBox);
  auto* modes = new QWidget(rejectBox);
  // Built by hand because the group box needs a horizontal layout with the reject list beside the
  // buttons. The ids 0, 1 and 2 are passed on as the reject mode, so the order of the captions
  // matters.
  rgRejectMode = new QButtonGroup(rejectBox);
  auto* ml = new QVBoxLayout(modes);
  ml->setContentsMargins(0, 0, 0, 0);
  const QStringList rejectItems{"Do not discard any event", "If Reject Event contains trigger",
                                "If Reject Event intersects trial"};
  for (int i = 0; i < rejectItems.size(); ++i) {
    auto* b = new QRadioButton(rejectItems[i], modes);
    rgRejectMode->addButton(b, i);
    ml->addWidget(b);
  }
  ml->addStretch(1);
  rgRejectMode->button(0)->setChecked(true);
  rl->addWidget(modes);
  lvReject = MakeList(rejectBox, {"Reject Event", "Count"}, true);
  rl->addWidget(lvReject, 1);
  right->addWidget(rejectBox, 2);
  CBExportFeatureNames = new QCheckBox("Add header with feature names", this);
  right->addWidget(CBExportFeatureNames);
  auto* bottom = new QHBoxLayout;
  BitBtnExportData = new QPushButton("Export data", this);
  BitBtnExportData->setDefault(true);
  BitBtnClose = new QPushButton("Close", this);
  lblVersion = toolkit::MakeVersionLabel(this);
  bottom->addWidget(BitBtnExportData);
  bottom->addWidget(BitBtnClose);
  bottom->addWidget(lblVersion, 1);
  right->addLayout(bottom);
  return right;
}

// Spin boxes and selections signal changes made by code as well, so loading offsets or selecting
// rows runs their handlers. `idClicked` and `activated` answer to the user only; code that sets a
// mode or an encoder calls rgRejectModeClick or EncoderLoaded itself.
void TFormExportErpForML::WireControls() {
  connect(BtnLoadFile, &QPushButton::clicked, this, [this] { BtnLoadFileClick(); });
  connect(BtnProcessors, &QPushButton::clicked, this, [this] { BtnProcessorsClick(); });
  connect(udBegin, &QSpinBox::valueChanged, this, [this] { ebBeginChange(); });
  connect(udEnd, &QSpinBox::valueChanged, this, [this] { ebEndChange(); });
  connect(lvChannels, &QTreeWidget::itemSelectionChanged, this,
          [this] { leChannels->setText(QString::number(lvChannels->selectedItems().size())); });
  connect(lvTriggers, &QTreeWidget::itemSelectionChanged, this,
          [this] { leSpots->setText(QString::number(lvTriggers->selectedItems().size())); });
  connect(lvAsked, &QTreeWidget::itemSelectionChanged, this,
          [this] { leStates->setText(QString::number(lvAsked->selectedItems().size())); });
  connect(lvReject, &QTreeWidget::itemSelectionChanged, this, [this] { lvRejectSelectItem(); });
  connect(rgRejectMode, &QButtonGroup::idClicked, this, [this] { rgRejectModeClick(); });
  connect(cblEncoder, &QComboBox::activated, this, [this] { cblEncoderSelect(); });
  connect(BitBtnEncoderLoad, &QPushButton::clicked, this, [this] { BitBtnEncoderLoadClick(); });
  connect(BitBtnEncoderView, &QPushButton::clicked, this, [this] { BitBtnEncoderViewClick(); });
  connect(BitBtnExportAsked, &QPushButton::clicked, this, [this] { BitBtnExportAskedClick(); });
  connect(BitBtnExportTriggers, &QPushButton::clicked, this, [this] { BitBtnExportTriggersClick(); });
  connect(BitBtnSelectEvents, &QPushButton::clicked, this, [this] { BitBtnSelectEventsClick(); });
  connect(BitBtnExportData, &QPushButton::clicked, this, [this] { BitBtnExportDataClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFormExportErpForML::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!m_activated) FormActivate();
}

bool TFormExportErpForML::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

// ---------------------------------------------------------------------------
// Recording and lists

int TFormExportErpForML::SamplingRate() const {
  FileInfo* rec = Recording();
  return rec ? static_cast<int>(rec->GetSR()) : 0;
}

void TFormExportErpForML::ClearRecordingLists() {
  // Items and the asked/trigger list point into the released recording: they
  // go with it, without running the selection handlers on them.
  m_AskedTrgList.Clear();
  for (QTreeWidget* list : {lvChannels, lvTriggers, lvAsked, lvReject}) {
    const QSignalBlocker block(list);
    list->clear();
  }
  for (QLineEdit* count : {leChannels, leSpots, leStates}) count->setText("0");
  // PrepareData gave the data set sensor pointers of the recording just released.
  m_DataSet.Reset();
  ebFileIn->clear();
  LabelBeginMS->clear();
  LabelEndMS->clear();
  BtnProcessors->setEnabled(false);
}

// The offsets travel between recordings as times: 203 samples at 250 Hz are stored as 203 * 1000 /
// 250 = 812 ms and come back at 500 Hz as 812 * 500 / 1000 = 406 samples. SaveOffsets therefore
// runs before Load, while the old rate is still known, and LoadOffsets after it.
void TFormExportErpForML::BtnLoadFileClick() {
  // The offsets kept in milliseconds carry over to the next recording.
  SaveOffsets();
  // A refused pick leaves the recording loaded before, and its lists, as they were.
  if (m_loader->Load() != toolkit::RecordingLoader::Outcome::Loaded || !Recording()) return;
  ClearRecordingLists();
  ebFileIn->setText(Text(m_loader->Path()));
  LoadOffsets();
  m_AskedTrgList.Clear();
  // Called by hand because setValue signals nothing when the offset stays the same, while
  // ClearRecordingLists has emptied the millisecond labels.
  ebEndChange();
  ebBeginChange();
  // The lists are filled before the encoders, because FillEncoders runs EncoderLoaded, which
  // selects rows by the encoder's symbols.
  FillLists();
  ReadHeaderEncoders();
  FillEncoders();
  // ComputeAskedTrgList does not lift the value along with the limit: a box at 8 stays at 8 when
  // the limit grows to 12. A new recording starts with its full number.
  udFixedIterToUse->setValue(udFixedIterToUse->maximum());
  BtnProcessors->setEnabled(true);
  UpdateControls();
}

void TFormExportErpForML::FillLists() {
  FileInfo* rec = Recording();
  if (!rec) return;
  // Each preselected label would otherwise run lvRejectSelectItem and recompute the asked/trigger
  // list while the lists are still being filled.
  const QSignalBlocker blockReject(lvReject);
  if (TraceInfoType* trace = rec->GetTIT()) {
    std::list<SensorType const*> sensors;
    trace->GetSignalsList(sensors, Sensor::All);
    for (SensorType const* s : sensors) {
      auto* item = new QTreeWidgetItem(lvChannels, {Text(s->GetName()), Text(s->GetTypeString())});
      item->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(s)));
      item->setSelected(!s->IsVirtual() && s->GetType() == tracecore::TypeCode::EEG);
    }
  }
  if (EventsManager* events = rec->GetEvMgr()) {
    auto fill = [](QTreeWidget* list, EventsManager::CountMap const& counts, bool reject) {
      list->setSortingEnabled(false);
      for (auto const& [type, count] : counts) {
        auto* item = new QTreeWidgetItem(list, {type->GetLabel(), QString::number(count)});
        item->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(type)));
        if (reject) item->setSelected(IsRejectLabel(item->text(0)));
      }
      list->setSortingEnabled(true);
      list->sortByColumn(0, Qt::AscendingOrder);
    };
    EventsManager::CountMap spots, states;
    // Spot types become triggers. State types fill two lists, since a state can be an asked symbol
    // or a mark such as "Artifact" by which iterations are rejected.
    events->GetEventsCountMap(spots, Event::Class::Spot, false);
    events->GetEventsCountMap(states, Event::Class::State, false);
    fill(lvTriggers, spots, false);
    fill(lvAsked, states, false);
    fill(lvReject, states, true);
  }
  for (QTreeWidget* list : {lvChannels, lvTriggers, lvAsked, lvReject}) formkit::WidenToColumns(list);
  leChannels->setText(QString::number(lvChannels->selectedItems().size()));
  leSpots->setText(QString::number(lvTriggers->selectedItems().size()));
  leStates->setText(QString::number(lvAsked->selectedItems().size()));
}

void TFormExportErpForML::ReadHeaderEncoders() {
  FileInfo* rec = Recording();
  // A header without encoders leaves the list as it was, so an encoder loaded from a file serves
  // the next recording too. Stored encoders replace the list, and the form takes ownership of them
  // through release().
  auto stored = Vx::ReadHeaderEncoders(tracecore::HeaderDocument(rec));
  if (!stored) return;
  m_ControlInterface->SetEncoder(nullptr);
  m_Encoder = nullptr;
  // The encoder box still holds the addresses of these encoders until FillEncoders clears it, so
  // that call has to follow.
  for (Vx::TEncoder* e : m_Encoders) delete e;
  m_Encoders.clear();
  for (auto& encoder : *stored) m_Encoders.push_back(encoder.release());
}

void TFormExportErpForML::BtnProcessorsClick() {
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(Recording())) ViewProcessors(this, eeg);
}

void TFormExportErpForML::ebBeginChange() {
  const int sr = SamplingRate();
  if (!Recording()) return;
  LabelBeginMS->setText(QString::number(MulDiv(udBegin->value(), 1000, sr)) + " ms.");
  ComputeAskedTrgList();
}

void TFormExportErpForML::ebEndChange() {
  const int sr = SamplingRate();
  if (!Recording()) return;
  LabelEndMS->setText(QString::number(MulDiv(udEnd->value(), 1000, sr)) + " ms.");
  ComputeAskedTrgList();
}

void TFormExportErpForML::lvRejectSelectItem() { ComputeAskedTrgList(); }

void TFormExportErpForML::rgRejectModeClick() {
  // Mode 0 rejects nothing, so the list of reject events is hidden. The iteration box goes to its
  // new maximum at each change of mode, as the limit is computed with the rejected events; a
  // number typed before is lost.
  const bool on = rgRejectMode->checkedId() > 0;
  lvReject->setEnabled(on);
  lvReject->setVisible(on);
  ComputeAskedTrgList();
  udFixedIterToUse->setValue(udFixedIterToUse->maximum());
}

// ---------------------------------------------------------------------------
// Export

namespace {

// Keeps the lines the preparation reports: the form has no progress memo, and
// flashes left out must still be told.
class NotedProgress : public ClassifierProgress {
 public:
  int Report(const std::string& text) override {
    lines.push_back(text);
    return 0;
  }
  std::vector<std::string> lines;
};

// "Skipped 116 flashes ..." and "Loaded 4 flashes ..." as one sentence that
// says how many of all were left out and what to change; empty when none was.
std::string LeftOutFlashesText(std::vector<std::string> const& lines) {
  // "Skipped 116 flashes" and "Loaded 4 flashes" become "116 of 120 flashes", the total being the
  // sum. The offsets 8 and 7 below are the lengths of "Skipped " and "Loaded ", so the text
  // depends on these words at the start of a line. Without a Skipped line the count stays -1 and
  // the result is empty.
  long long skipped = -1, loaded = 0;
  for (std::string const& line : lines) {
    if (line.rfind("Skipped ", 0) == 0) skipped = std::atoll(line.c_str() + 8);
    if (line.rfind("Loaded ", 0) == 0) loaded = std::atoll(line.c_str() + 7);
  }
  if (skipped <= 0) return {};
  return std::to_string(skipped) + " of " + std::to_string(skipped + loaded) +
         " flashes were left out: their epochs reach past the recording or into a pause. A shorter epoch "
         "(Begin and End offset) keeps more of them.";
}

}  // namespace

ClassifierProgress* TFormExportErpForML::CreateProgress() { return new NotedProgress(); }

int TFormExportErpForML::CheckValidSelection(std::string& message) {
  // A later check overwrites an earlier one, so the user sees the last failure: with neither a
  // trigger nor a sensor selected the result is -20 and the sensor message, and a missing encoder
  // outranks the lists. The offsets are compared only when nothing else is wrong.
  int code = 0;
  if (lvTriggers->selectedItems().isEmpty()) {
    message = "Invalid Triggers Selection: choose at least one trigger type in the \"Trigger type\" list.";
    code = -10;
  }
  if (lvChannels->selectedItems().isEmpty()) {
    message = "Invalid Channels Selection: choose at least one sensor in the \"Sensor\" list.";
    code = -20;
  }
  if (lvAsked->selectedItems().isEmpty()) {
    message = "Invalid Asked Selection: choose at least one symbol in the \"True (asked) symbols\" list.";
    code = -30;
  }
  if (!m_Encoder || !m_Encoder->CanEncode()) {
    message = "Cannot encode: missing encoder?";
    code = -40;
  }
  if (code == 0 && udBegin->value() >= udEnd->value()) {
    // An epoch that ends before it begins has no samples.
    message = "The begin offset (" + std::to_string(udBegin->value()) +
              " samples) must come before the end offset (" + std::to_string(udEnd->value()) + " samples).";
    code = -50;
  }
  return code;
}

void TFormExportErpForML::BitBtnExportDataClick() {
  std::string message;
  if (CheckValidSelection(message) != 0) {
    toolkit::ShowMessage(this, "Error", message);
    return;
  }
  std::unique_ptr<ClassifierProgress> progress(CreateProgress());
  const int result = PrepareData(progress.get());
  if (result == 0) {
    ExportDataSet(m_DataSet);
    // The note on flashes left out follows the export step even when the user cancelled the file
    // dialog, since ExportDataSet reports nothing back. Another kind of progress object makes the
    // cast null, and no note appears.
    if (auto const* noted = dynamic_cast<NotedProgress const*>(progress.get()))
      if (const std::string leftOut = LeftOutFlashesText(noted->lines); !leftOut.empty())
        toolkit::ShowMessage(this, "Export data", leftOut, platform::BoxIcon::Information);
  } else {
    toolkit::ShowMessage(this, "Error", PreparationText(result));
  }
  UpdateControls();
}

int TFormExportErpForML::PrepareData(ClassifierProgress* progress) {
  m_DataSet.Reset();
  std::list<SensorType const*> sensors;
  GetSelectedSensors(sensors);
  m_DataSet.SetSensors(sensors);
  return PrepareDataSet(m_DataSet, progress);
}

int TFormExportErpForML::PrepareDataSet(ErpDataSetInfo& dataSet, ClassifierProgress* progress) {
  if (!m_Encoder) return -10;
  // Parameters, asked/trigger list and iteration flags are in place before Load, and PrepareNow
  // runs only after a successful load. The caller has set the sensors already, as PrepareData
  // does.
  FillDataSetParams(dataSet);
  dataSet.SetAskedTrgList(m_AskedTrgList);
  // Every repetition takes part; the groups come from the iterations to use.
  int most = 0;
  AskedTrgList::EventList asked;
  dataSet.GetAskedTrgList().GetAsked(asked);
  for (XSingleEvent* a : asked) {
    // Counts the triggers of each type within one asked event; the largest count over the asked
    // events is the number of repetitions. With 10 flashes of one type and 12 of another, `most`
    // is 12 and iterations 0 to 11 are enabled. Without asked events it stays 0 and none is
    // enabled.
    std::map<XEventType*, int> perType;
    for (XSingleEvent* t : dataSet.GetAskedTrgList().GetTriggersOfAsked(a))
      most = std::max(most, ++perType[t->GetType()]);
  }
  dataSet.ClearIterationFlags();
  for (int i = 0; i < most; ++i) dataSet.SetIterationEnabled(i, true);
  const int loaded = dataSet.Load(Recording(), m_Encoder, m_Scalers, progress);
  if (loaded != 0) return loaded;
  // The rows written are the averages of the selected asked events.
  return dataSet.PrepareNow(progress);
}

int TFormExportErpForML::FillDataSetParams(ErpDataSetInfo& dataSet) {
  dataSet.TrgOffsetBeg = udBegin->value();
  dataSet.TrgOffsetEnd = udEnd->value();
  dataSet.Decimation = udDecimation->value();
  dataSet.DecimateMean = rgReductionMode->checkedId() == 1;
  dataSet.FixedFeatures = rgWindowMode->checkedId() == 1;
  dataSet.RejectMode = rgRejectMode->checkedId();
  // "Fixed Number" takes the box's value, "Single iterations" takes 1 and "All available" takes
  // the box's maximum. With a limit of 12 and the box at 5 these give 5, 1 and 12.
  int iterations = 1;
  if (rbFixedIterToUse->isChecked())
    iterations = udFixedIterToUse->value();
  else if (rbIterSingle->isChecked())
    iterations = 1;
  else if (rbIterAll->isChecked())
    iterations = udFixedIterToUse->maximum();
  dataSet.SetIterToUse(iterations);
  return 0;
}

std::string TFormExportErpForML::ProposedDataSetName(ErpDataSetInfo const& dataSet) const {
  // The name tells the settings behind the data. An encoder name that stays "P300", offsets 0 and
  // 203 at 250 Hz, the mean of 12 samples and 1 iteration add "_P300_b0e812_DecM12_Iter01". A
  // decimation of 1 or an iteration count of 0 leaves its part out. ExportDataSet adds the
  // extension.
  FileInfo* rec = Recording();
  const FilePath source(rec ? rec->GetMainFileName().c_str() : "");
  const int sr = dataSet.GetSR();
  // The encoder's name comes from the recording's header: one component only.
  std::string tag = "_" + SafeNameComponent(m_Encoder ? m_Encoder->GetName() : std::string());
  tag += "_b" + std::to_string(MulDiv(dataSet.TrgOffsetBeg, 1000, sr)) + "e" +
         std::to_string(MulDiv(dataSet.TrgOffsetEnd, 1000, sr));
  if (udDecimation->value() > 1)
    tag += std::string("_Dec") + (rgReductionMode->checkedId() == 1 ? "M" : "") +
           std::to_string(udDecimation->value());
  // The iterations the rows were averaged over.
  const int iterations = dataSet.GetIterToUse();
  if (iterations > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "_Iter%02d", iterations);
    tag += text;
  }
  return std::string(source.GetFolder()) + source.GetFile() + tag;
}

void TFormExportErpForML::ExportDataSet(ErpDataSetInfo const& dataSet) {
  // The index counts from 1: 1 is binary, 2 ARFF, 3 text, and the empty entry only fills place 0.
  // An index outside 1 to 3 proposes the text extension.
  static char const* const kExt[] = {"", ".bin", ".arff", ".txt"};
  int index = m_dataSetFilterIndex;
  std::string path = ProposedDataSetName(dataSet) + kExt[index >= 1 && index <= 3 ? index : 3];
  // A chooser that was set replaces the dialog and is asked before the check for unattended runs,
  // so an export can do without a user. It may change both path and index.
  if (m_dataSetChooser) {
    if (!m_dataSetChooser(path, index)) return;
  } else {
    if (platform::IsNonInteractive()) return;
    QFileDialog dialog(this, "Export data");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The order of these filters has to match kExt and the suffix table below: the position plus 1
    // is the index the switch uses.
    const QStringList filters{"Binary File (*.bin)", "Weka (ARFF) File (*.arff)",
                              "Separate Text Files (*.txt)"};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[index - 1]);
    dialog.setDefaultSuffix(QString(kExt[index]).mid(1));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters](QString const& f) {
      static char const* const suffix[] = {"bin", "arff", "txt"};
      const auto i = filters.indexOf(f);
      if (i >= 0) dialog.setDefaultSuffix(suffix[i]);
    });
    dialog.selectFile(Text(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().front().toStdString();
    // A filter not found gives -1 + 1 = 0, which the switch answers by writing nothing.
    index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  }
  if (index >= 1 && index <= 3) m_dataSetFilterIndex = index;
  const int rate = SamplingRate();
  int result = 0;
  switch (index) {
    case 3:
      result = dataSet.WriteText(path, dataSet.nowAverages, m_Validation.bIntCodeLabels,
                                 CBExportFeatureNames->isChecked());
      break;
    case 2:
      result = dataSet.WriteARFF(path, m_Encoder, udDecimation->value(), rate, m_Validation.bIntCodeLabels);
      break;
    case 1:
      dataSet.WriteBinary(path, rate);
      toolkit::ShowMessage(this, "Export data",
                           "Binary data-set files are not written. Choose \"Weka (ARFF) File\" or "
                           "\"Separate Text Files\".",
                           platform::BoxIcon::Warning);
      return;
    default:
      return;
  }
  if (result != 0)
    toolkit::ShowMessage(this, "Export data", "Unable to write the data set:\n" + path,
                         platform::BoxIcon::Warning);
}

void TFormExportErpForML::GetSelectedSensors(std::list<SensorType const*>& sensors) {
  auto sensorOf = [](QTreeWidgetItem* item) {
    return reinterpret_cast<SensorType const*>(item->data(0, kItemRole).value<quintptr>());
  };
  // With the predefined list the rows selected in lvChannels do not count. Names match regardless
  // of case and of blanks around them, and a line that names no sensor is passed over. With "Cz"
  // above "Fz" in the memo, Cz comes first, whatever the order of the rows.
  if (CBUsePredefinedSensors->isChecked()) {
    // In the memo's order; a sensor named twice is taken once.
    std::set<SensorType const*> taken;
    for (QString const& raw : ChannelsMemo->toPlainText().split('\n')) {
      const QString line = raw.trimmed();
      if (line.isEmpty()) continue;
      for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvChannels->topLevelItem(i);
        if (item->text(0).compare(line, Qt::CaseInsensitive) != 0) continue;
        SensorType const* s = sensorOf(item);
        if (taken.insert(s).second) sensors.push_back(s);
      }
    }
    return;
  }
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i)
    if (lvChannels->topLevelItem(i)->isSelected()) sensors.push_back(sensorOf(lvChannels->topLevelItem(i)));
}

int TFormExportErpForML::GetSelectedEvT(QTreeWidget* list, std::list<XEventType*>& types) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected())
      types.push_back(reinterpret_cast<XEventType*>(item->data(0, kItemRole).value<quintptr>()));
  }
  return static_cast<int>(types.size());
}

int TFormExportErpForML::GetSelectedSEv(QTreeWidget* list, std::list<XSingleEvent*>& events) {
  FileInfo* rec = Recording();
  if (!rec || !rec->GetEvMgr()) return static_cast<int>(events.size());
  std::list<XEventType*> types;
  GetSelectedEvT(list, types);
  const EventsManager::TypeSet set(types.begin(), types.end());
  std::list<XSingleEvent*> found;
  rec->GetEvMgr()->GetEventsOfTypeSet(found, set, true);
  events.splice(events.end(), found);
  return static_cast<int>(events.size());
}

int TFormExportErpForML::SetAskedAndTriggers() {
  FileInfo* rec = Recording();
  // Takes over the selected types only; offsets, reject events and the iteration limit are applied
  // by ComputeAskedTrgList, which EncoderLoaded calls next.
  if (!rec) return -10;
  std::list<XEventType*> asked, triggers;
  GetSelectedAskT(asked);
  GetSelectedTrgT(triggers);
  m_AskedTrgList.SetAskedAndTriggers(rec->GetEvMgr(), asked, triggers);
  return 0;
}

int TFormExportErpForML::ComputeAskedTrgList() {
  // Applies the offsets, the reject mode and the selected reject events to the asked/trigger list;
  // the result becomes the iteration limit. Without a recording it returns -10 and leaves the box
  // alone, so it can be called while the form is being built.
  FileInfo* rec = Recording();
  if (!rec) return -10;
  std::list<XSingleEvent*> reject;
  GetSelectedRejSE(reject);
  int n = m_AskedTrgList.Compute(rec->GetEvMgr(), reject, rgRejectMode->checkedId(), udBegin->value(),
                                 udEnd->value(), static_cast<unsigned int>(SamplingRate()));
  // Without an asked event the list has no limit to give: no iteration is
  // available, rather than the largest integer.
  if (n == INT_MAX) n = 0;
  // With n = 12 the range is 1 to 12, so 0 cannot be chosen; with n = 0 it is 0 to 0.
  // FillDataSetParams reads this maximum, so it is data and not just a limit for typing.
  udFixedIterToUse->setRange(std::min(1, n), n);
  udFixedIterToUse->setValue(std::min(udFixedIterToUse->value(), n));
  // Lowers nIterToUse to n, but not below 1: with n = 5 a value of 8 becomes 5 and 3 stays 3,
  // while n = 0 gives 1.
  const int least = std::min(n, m_Validation.nIterToUse);
  if (n < m_Validation.nIterToUse || least <= 0) m_Validation.nIterToUse = least <= 0 ? 1 : least;
  return 0;
}

void TFormExportErpForML::ExportSelectedTypes(QTreeWidget* list, char const* suffix) {
  FileInfo* rec = Recording();
  if (!rec) return;
  const FilePath source(rec->GetMainFileName().c_str());
  std::string path = std::string(source.GetFolder()) + source.GetFile() + suffix;
  if (m_symbolsChooser) {
    if (!m_symbolsChooser(path)) return;
  } else {
    if (platform::IsNonInteractive()) return;
    QFileDialog dialog(this, "Export");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Tab separated values (*.tsv)"});
    dialog.setDefaultSuffix("tsv");
    dialog.selectFile(Text(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().front().toStdString();
  }
  // One line per selected row follows the header, in the order the list shows, with no line break
  // at the end. With nothing selected the file holds just the header.
  std::string text = "Symbol\tCount";
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected()) text += "\n" + item->text(0).toStdString() + "\t" + item->text(1).toStdString();
  }
  if (!platform::WriteFileAtomic(path, text))
    toolkit::ShowMessage(this, "Export", "Unable to write the file:\n" + path, platform::BoxIcon::Warning);
}

void TFormExportErpForML::BitBtnExportAskedClick() { ExportSelectedTypes(lvAsked, "_TrueLabels.tsv"); }

void TFormExportErpForML::BitBtnExportTriggersClick() { ExportSelectedTypes(lvTriggers, "_Triggers.tsv"); }

// ---------------------------------------------------------------------------
// Settings and encoders

void TFormExportErpForML::FormActivate() {
  // The settings, the validation record and the stored sensor names are
  // taken once: later activations would undo the user's changes and repeat
  // the memo's lines.
  if (!m_activated) {
    m_activated = true;
    m_encoderFolder = QexAppFolder("Rodi").GetFolder();
    LoadSettings();
    m_Validation = ActivationValues();
  }
  UpdateControls();
  toolkit::RefreshVersionLabel(lblVersion);
}

void TFormExportErpForML::LoadOffsets() {
  const int sr = SamplingRate();
  if (!m_User || !Recording()) return;
  // setValue cuts the result to the box's range: 20000 ms at 2000 Hz would be 40000 samples and
  // becomes 32767. A changed value signals and so recomputes the asked/trigger list. Without
  // stored values the epoch runs from 0 to 1000 ms.
  udBegin->setValue(MulDiv(m_User->GetInt(kSection, "udBegin_ms", 0), sr, 1000));
  udEnd->setValue(MulDiv(m_User->GetInt(kSection, "udEnd_ms", 1000), sr, 1000));
}

void TFormExportErpForML::SaveOffsets() {
  const int sr = SamplingRate();
  // Without a recording there is no rate, so the milliseconds stored before stay as they are and
  // the numbers in the boxes are not saved.
  if (!m_User || !Recording() || sr <= 0) return;
  m_User->PutInt(kSection, "udBegin_ms", MulDiv(udBegin->value(), 1000, sr));
  m_User->PutInt(kSection, "udEnd_ms", MulDiv(udEnd->value(), 1000, sr));
}

void TFormExportErpForML::LoadSettings() {
  if (!m_User) return;
  LoadOffsets();
  udDecimation->setValue(m_User->GetInt(kSection, "udDecimation", 1));
  SetItemIndex(rgReductionMode, m_User->GetInt(kSection, "rgReductionMode", 0));
  SetItemIndex(rgWindowMode, m_User->GetInt(kSection, "rgWindowMode", 0));
  SetItemIndex(rgRejectMode, m_User->GetInt(kSection, "rgRejectMode", 1));
  // SetItemIndex raises no click, so the handler is run here to show or hide the reject list for
  // the loaded mode.
  rgRejectModeClick();
  UserType* user = m_User.get();
  ForEachValidationField(m_Validation, [user](char const* key, auto& field) {
    // Profile values are integers, so each is cast to the type of its field; `field` is a
    // reference, hence remove_reference_t. The field's present value is passed as the default for
    // a missing key.
    field = static_cast<std::remove_reference_t<decltype(field)>>(
        user->GetInt(kValidationSection, key, static_cast<int>(field)));
  });
  const int lines = m_User->GetInt(kSection, "num_channels", 0);
  for (int i = 0; i < lines; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "ChnName%d", i);
    char value[64] = {};
    m_User->GetString(kSection, key, value, sizeof value, "");
    // Empty names are passed over: "Fz", a blank line and "Cz" are saved as three entries and come
    // back as two lines. appendPlainText adds to what the memo holds, so a second call would
    // repeat the names.
    if (value[0]) ChannelsMemo->appendPlainText(QString::fromUtf8(value));
  }
}

void TFormExportErpForML::SaveSettings() {
  if (!m_User) return;
  SaveOffsets();
  m_User->PutInt(kSection, "udDecimation", udDecimation->value());
  m_User->PutInt(kSection, "rgReductionMode", rgReductionMode->checkedId());
  m_User->PutInt(kSection, "rgWindowMode", rgWindowMode->checkedId());
  m_User->PutInt(kSection, "rgRejectMode", rgRejectMode->checkedId());
  UserType* user = m_User.get();
  ValidationParams v = m_Validation;
  ForEachValidationField(v, [user](char const* key, auto& field) {
    user->PutInt(kValidationSection, key, static_cast<int>(field));
  });
  const QString memo = ChannelsMemo->toPlainText();
  // Splitting an empty text would give one empty line, so an empty memo is turned into no lines
  // and num_channels 0. Entries of a longer earlier list are not removed here; num_channels keeps
  // LoadSettings from reading them.
  const QStringList lines = memo.isEmpty() ? QStringList() : memo.split('\n');
  m_User->PutInt(kSection, "num_channels", static_cast<int>(lines.size()));
  for (int i = 0; i < lines.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "ChnName%d", i);
    m_User->PutString(kSection, key, lines[i].toStdString().c_str());
  }
  m_User->Save();
}

void TFormExportErpForML::FillEncoders() {
  cblEncoder->clear();
  // The box lists the encoders sorted by name.
  std::vector<Vx::TEncoder*> sorted(m_Encoders.begin(), m_Encoders.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](Vx::TEncoder* a, Vx::TEncoder* b) { return a->GetName() < b->GetName(); });
  for (Vx::TEncoder* e : sorted)
    cblEncoder->addItem(Text(e->GetName()), QVariant::fromValue(reinterpret_cast<quintptr>(e)));
  // The encoder in use stays chosen; when it is not in the box, the first by name takes its place.
  // setCurrentIndex does not raise `activated`, so EncoderLoaded is called below by hand.
  int index = cblEncoder->findData(QVariant::fromValue(reinterpret_cast<quintptr>(m_Encoder)));
  if (index < 0 && cblEncoder->count() > 0) index = 0;
  cblEncoder->setCurrentIndex(index);
  if (cblEncoder->count() > 0) {
    m_Encoder = reinterpret_cast<Vx::TEncoder*>(cblEncoder->currentData().value<quintptr>());
    EncoderLoaded();
  }
}

void TFormExportErpForML::cblEncoderSelect() {
  const int index = cblEncoder->currentIndex();
  m_Encoder =
      index < 0 ? nullptr : reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(index).value<quintptr>());
  EncoderLoaded();
}

void TFormExportErpForML::SelectByCaption(QTreeWidget* list, std::list<std::string> const& captions) {
  // The selection becomes exactly the rows whose caption is in `captions`: others picked by hand
  // are deselected, and an empty list deselects every row. The match includes case. The count
  // fields follow through the selection signals.
  const std::set<std::string> wanted(captions.begin(), captions.end());
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setSelected(wanted.count(item->text(0).toStdString()) > 0);
  }
}

void TFormExportErpForML::EncoderLoaded() {
  m_ControlInterface->SetEncoder(m_Encoder);
  if (!m_Encoder) {
    UpdateControls();
    return;
  }
  BitBtnEncoderView->setEnabled(true);
  // The symbols of GetLSA select triggers, those of GetSSA asked types. The rows are selected
  // first, then SetAskedAndTriggers takes the types over and ComputeAskedTrgList works on them;
  // computing earlier would use the types of the encoder before.
  SelectByCaption(lvTriggers, SymbolTexts(m_Encoder->GetLSA()));
  SelectByCaption(lvAsked, SymbolTexts(m_Encoder->GetSSA()));
  SetAskedAndTriggers();
  ComputeAskedTrgList();
  UpdateControls();
}

void TFormExportErpForML::UpdateControls() {
  // The export button needs a recording and an encoder that can encode; the selections are checked
  // only when it is pressed, in CheckValidSelection.
  BitBtnExportData->setEnabled(Recording() && m_Encoder && m_Encoder->CanEncode());
  BitBtnEncoderView->setEnabled(m_Encoder != nullptr);
  const bool loaded = Recording() != nullptr;
  BitBtnSelectEvents->setEnabled(loaded);
  BitBtnExportAsked->setEnabled(loaded);
  BitBtnExportTriggers->setEnabled(loaded);
}

void TFormExportErpForML::BitBtnEncoderLoadClick() {
  std::string path;
  if (m_encoderChooser) {
    if (!m_encoderChooser(path)) return;
  } else {
    if (platform::IsNonInteractive()) return;
    const QString file = QFileDialog::getOpenFileName(this, "Load encoder", Text(m_encoderFolder),
                                                      "Encoding File (*.enc);;All Files (*)");
    if (file.isEmpty()) return;
    path = file.toStdString();
  }
  LoadEncoderFile(path);
}

void TFormExportErpForML::LoadEncoderFile(std::string const& path) {
  // A file that is no encoder must not replace the one in use: it would
  // empty the asked and trigger lists and switch the export off.
  auto encoder = std::make_unique<Vx::TEncoder>("P300");
  if (const std::string wrong = formkit::ReadEncoderFile(*encoder, path); !wrong.empty()) {
    const std::string kept =
        m_Encoder ? "The encoder \"" + m_Encoder->GetName() + "\" stays in use." : "No encoder is in use.";
    toolkit::ShowMessage(this, "Encoder not loaded", path + "\n" + wrong + "\n" + kept,
                         platform::BoxIcon::Warning);
    return;
  }
  // Ownership passes to m_Encoders, whose entries the destructor and ReadHeaderEncoders delete.
  // m_Encoder is set first, so that FillEncoders finds the new encoder in the box and does not
  // fall back to the first.
  m_Encoder = encoder.release();
  m_Encoders.push_back(m_Encoder);
  EncoderLoaded();
  FillEncoders();
}

void TFormExportErpForML::BitBtnEncoderViewClick() {
  if (!m_Encoder || platform::IsNonInteractive()) return;
  TFormCoding view(this, m_Encoder);
  view.exec();
}

void TFormExportErpForML::BitBtnSelectEventsClick() {
  if (platform::IsNonInteractive()) return;
  TFormSelectedEvents dialog(this, &m_AskedTrgList);
  // The dialog was given m_AskedTrgList itself, so after OK the iteration limit is worked out
  // again from that same list.
  if (dialog.exec() == QDialog::Accepted) ComputeAskedTrgList();
}

void TFormExportErpForML::rbManualClick() {
  m_Validation.m_enValidateMode = 0;
  UpdateControls();
}

void TFormExportErpForML::rbAutomaticClick() {
  m_Validation.m_enValidateMode = 1;
  UpdateControls();
}

void TFormExportErpForML::LabeledEdit3Change() { m_Validation.nIterToUse = udFixedIterToUse->value(); }

void TFormExportErpForML::OpenFiles(std::vector<std::string> const& files) {
  // Only the first file is used, as the form holds one recording. The path goes to the loader as
  // the answer its dialog would give, so the load takes the same route as the button, and a
  // refused file leaves the present recording in place.
  if (files.empty()) return;
  m_loader->AnswerNextChoice(files.front());
  BtnLoadFileClick();
}
