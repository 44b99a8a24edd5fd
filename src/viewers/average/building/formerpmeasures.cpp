/*
 * Edits one ERP measure in a modal form: its sensors, time points, type, latencies, peak search
 * and name. The constructor builds and connects the controls, then loads the measure into them.
 * While the form is open, a new sensor, sensor count or time count leads to UpdateControls, which
 * brings the measure type, the enabling, the picture and the OK button back in line.
 * StoreDefinition is the way back into the caller's measure, taken by OK and by the export to a
 * ".max" file. Small helpers build the lists, up-downs, message boxes and indexed radio groups.
 */
#include "viewers/average/building/formerpmeasures.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "formkit/helpers/filename.h"
#include "platform/os/folders.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/sensors.h"

namespace {

using namespace erpmeasform;

// The index in these arrays is the measure type code that is stored in the macro, so the names,
// captions and pictures must keep the same order.
constexpr char const* kTypeNames[6] = {kRbAmpli, kRbLatency, kRbAmplDiff, kRbLatDiff, kRbArea, kRbMean};
constexpr char const* kTypeCaptions[6] = {"Amplitude",  "Latency", "Ampl. Diff.",
                                          "Lat. Diff.", "Area",    "Mean"};
// Picture of each measure type (one time point for the first two, two for the rest).
constexpr char const* kPictures[6] = {"MeasT1A.BMP",  "MeasT1L.BMP",    "MeasT2AD.BMP",
                                      "MeasT2LD.BMP", "MeasT2Area.BMP", "MeasT2Mean.BMP"};
// The sensors item that stands for every channel of the average's montage.
constexpr int kMontageIndex = 2;

// Packs a combination into one number for the picture map. With sensors 0 to 2 and times 0 or 1
// the low part is at most 5, far below 256, so no two combinations collide: type 4 with sensors 1
// and times 1 gives 1024 + 2 + 1 = 1027.
int PictureKey(int type, int sensors, int times) { return 256 * type + 2 * sensors + times; }

// Shows a modal message box over the owner and returns the button chosen; the last parameter is
// the preselected answer, not the result.
platform::BoxAnswer Ask(QWidget* owner, char const* caption, std::string const& text, platform::BoxIcon icon,
                        platform::BoxButtons buttons, platform::BoxAnswer answer) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  box.buttons = buttons;
  box.defaultAnswer = answer;
  MSWindow window(owner);
  return syscore::ShowBox(box, &window);
}

// Builds one of the two sensor lists. Single selection means that each list contributes at most
// one sensor to the measure.
QTreeWidget* SensorList(char const* name) {
  auto* list = new QTreeWidget;
  list->setObjectName(name);
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Sensor"), QStringLiteral("Type")});
  list->setColumnWidth(0, 100);
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setAlternatingRowColors(true);
  list->setMinimumWidth(190);
  // The selection stays visible while another control has the focus.
  QPalette palette = list->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  list->setPalette(palette);
  return list;
}

// A spin box named as its up-down, its text field named as the edit.
QSpinBox* UpDown(char const* upDown, char const* edit, int low, int high) {
  auto* spin = new QSpinBox;
  spin->setObjectName(upDown);
  spin->setRange(low, high);
  if (auto* text = spin->findChild<QLineEdit*>()) text->setObjectName(edit);
  return spin;
}

// Returns the sensor names (column 0) of the selected rows in list order; the result is empty when
// nothing is selected.
std::list<std::string> SelectedNames(QTreeWidget* list) {
  std::list<std::string> names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected()) names.push_back(item->text(0).toStdString());
  }
  return names;
}

bool HasSelection(QTreeWidget* list) { return !list->selectedItems().isEmpty(); }

}  // namespace

// Lays the items out column by column and gives each button its index as id, which SetItemIndex
// and ItemIndex rely on. Five items in two columns give (5 + 2 - 1) / 2 = 3 rows, so item 3 starts
// the second column. The handler hangs on idClicked, which only clicks raise: SetItemIndex never
// calls onClick, so code that changes the index must refresh dependent controls itself.
RadioGroup::RadioGroup(QString const& title, QStringList const& items, int columns, int checked)
    : QGroupBox(title), m_group(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i]);
    m_group->addButton(button, i);
    grid->addWidget(button, i % rows, i / rows);
  }
  SetItemIndex(checked);
  connect(m_group, &QButtonGroup::idClicked, this, [this](int) {
    if (onClick) onClick();
  });
}

// Gives -1 when no button is checked.
int RadioGroup::ItemIndex() const { return m_group->checkedId(); }

// An index without a button, such as -1, clears the choice.
void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = m_group->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* current = m_group->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // moment of clearing.
    m_group->setExclusive(false);
    current->setChecked(false);
    m_group->setExclusive(true);
  }
}

// Null for an index outside the group.
QRadioButton* RadioGroup::Item(int index) const { return static_cast<QRadioButton*>(m_group->button(index)); }

int RadioGroup::Count() const { return static_cast<int>(m_group->buttons().size()); }

// A null folder is taken as an empty path. The measure is kept as a pointer and edited in place,
// so it must not be null and must outlive the form; the macro may be null, which only widens the
// time limits.
TFormErpMeasures::TFormErpMeasures(QWidget* owner, char const* folder, ErpMeasMacro* measure,
                                   ErpMacroType* macro, std::list<SensorType const*> const& sensors)
    : QDialog(owner), m_folder(folder ? folder : ""), m_measure(measure), m_macro(macro), m_sensors(sensors) {
  setWindowTitle(QStringLiteral("Measure Macro"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout(this);

  lvSens1 = SensorList(kLvSens1);
  lvSens2 = SensorList(kLvSens2);
  grid->addWidget(lvSens1, 0, 0, 4, 1);
  grid->addWidget(lvSens2, 0, 1, 4, 1);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("ERP Measures Name")));
  ebName = new QLineEdit;
  ebName->setObjectName(kEbName);
  nameRow->addWidget(ebName);
  grid->addLayout(nameRow, 0, 2, 1, 2);

  // The third item, every channel of the montage, shows only for a
  // definition that was made so; hidden otherwise.
  rgSensCount = new RadioGroup(QStringLiteral("Sensors"),
                               {QStringLiteral("1 "), QStringLiteral("2"), QStringLiteral("All")}, 3, 0);
  rgSensCount->setObjectName(kRgSensCount);
  rgSensCount->Item(kMontageIndex)->setVisible(false);
  rgLatCount =
      new RadioGroup(QStringLiteral("Time points"), {QStringLiteral("1"), QStringLiteral("2")}, 2, 0);
  rgLatCount->setObjectName(kRgLatCount);
  grid->addWidget(rgSensCount, 1, 2);
  grid->addWidget(rgLatCount, 1, 3);

  auto* types = new QGroupBox(QStringLiteral("Measure Type"));
  auto* typeGrid = new QGridLayout(types);
  auto* typeGroup = new QButtonGroup(this);
  for (int code = 0; code < 6; ++code) {
    typeButtons[code] = new QRadioButton(QString::fromUtf8(kTypeCaptions[code]));
    typeButtons[code]->setObjectName(kTypeNames[code]);
    typeGroup->addButton(typeButtons[code], code);
    typeGrid->addWidget(typeButtons[code], code / 2, code % 2);
  }
  // A change of type affects only the picture; the sensor and time counts decide everything else
  // and go through UpdateControls.
  connect(typeGroup, &QButtonGroup::idClicked, this, [this](int) { UpdatePicture(); });
  grid->addWidget(types, 2, 2);

  Image1 = new QLabel;
  Image1->setObjectName(kImage1);
  Image1->setScaledContents(true);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setMinimumSize(160, 100);
  Image1->setFrameShape(QFrame::StyledPanel);
  grid->addWidget(Image1, 2, 3);

  // One row describes a whole time group. The double pointers address the form's own members, so
  // the loop below creates both groups with the same code and still fills the named fields.
  struct TimeControls {
    QGroupBox** box;
    char const* boxName;
    char const* title;
    QSpinBox** time;
    char const* timeName;
    char const* timeEdit;
    RadioGroup** peak;
    char const* peakName;
    QSpinBox** range;
    char const* rangeName;
    char const* rangeEdit;
  };
  const TimeControls times[2] = {{&gbTime1, kGbTime1, "Time 1", &udTime1, kUdTime1, kEbTime1, &rgLocalPeak1,
                                  kRgLocalPeak1, &udPeakRange1, kUdPeakRange1, kEbPeakRange1},
                                 {&gbTime2, kGbTime2, "Time 2", &udTime2, kUdTime2, kEbTime2, &rgLocalPeak2,
                                  kRgLocalPeak2, &udPeakRange2, kUdPeakRange2, kEbPeakRange2}};
  for (int t = 0; t < 2; ++t) {
    TimeControls const& c = times[t];
    auto* box = new QGroupBox(QString::fromUtf8(c.title));
    box->setObjectName(c.boxName);
    auto* layout = new QGridLayout(box);
    *c.time = UpDown(c.timeName, c.timeEdit, -32767, 32767);
    layout->addWidget(new QLabel(QStringLiteral("Latency")), 0, 0);
    layout->addWidget(*c.time, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("ms")), 0, 2);
    *c.peak = new RadioGroup(QStringLiteral("Local Peak"),
                             {QStringLiteral("No"), QStringLiteral("Max Value"), QStringLiteral("Min Value"),
                              QStringLiteral("Max Abs"), QStringLiteral("Min Abs")},
                             2, 1);
    (*c.peak)->setObjectName(c.peakName);
    layout->addWidget(*c.peak, 1, 0, 1, 3);
    *c.range = UpDown(c.rangeName, c.rangeEdit, 0, 32767);
    layout->addWidget(new QLabel(QStringLiteral("Peak Range")), 2, 0);
    layout->addWidget(*c.range, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("ms")), 2, 2);
    *c.box = box;
    grid->addWidget(box, 3, 2 + t);
  }

  auto* buttons = new QHBoxLayout;
  BitBtnSaveAs = new QPushButton(QStringLiteral("Export..."));
  BitBtnSaveAs->setObjectName(kBitBtnSaveAs);
  BitBtnSaveAs->setAutoDefault(false);
  BitBtnSaveAs->setVisible(false);
  BitBtnOk = new QPushButton(QStringLiteral("OK"));
  BitBtnOk->setObjectName(kBitBtnOk);
  // With autoDefault off on the other buttons, Enter presses OK whichever of them has the focus.
  BitBtnOk->setDefault(true);
  BitBtn3 = new QPushButton(QStringLiteral("Cancel"));
  BitBtn3->setObjectName(kBitBtn3);
  BitBtn3->setAutoDefault(false);
  buttons->addWidget(BitBtnSaveAs);
  buttons->addStretch();
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtn3);
  grid->addLayout(buttons, 4, 0, 1, 4);

  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtnSaveAs, &QPushButton::clicked, this, [this] { BitBtnSaveAsClick(); });
  for (RadioGroup* group : {rgSensCount, rgLatCount}) group->onClick = [this] { UpdateControls(); };
  // Connected before the lists are filled, which is why FormActivate blocks their signals while
  // loading.
  for (QTreeWidget* list : {lvSens1, lvSens2})
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });

  // Must stay last: it reads and sets all the controls created above.
  FormActivate();
}

TFormErpMeasures::~TFormErpMeasures() = default;

// Loads the measure into the controls. The order matters: time limits before time values, and
// UpdateControls at the end, once counts, types and sensors are all in place.
void TFormErpMeasures::FormActivate() {
  const std::string folder = platform::ProgramFolder();
  for (int code = 0; code < 6; ++code) {
    m_typeMap[code] = typeButtons[code];
    // The first two types use one time point and the others two, so only matching combinations get
    // a picture: six types with three sensor counts make 18 entries.
    const int times = code < 2 ? 0 : 1;
    for (int sensors = 0; sensors <= kMontageIndex; ++sensors)
      m_pictureMap[PictureKey(code, sensors, times)] = folder + kPictures[code];
  }

  // Latencies are limited to the trial: a pre-trigger of -200 ms and a duration of 1000 ms allow
  // -200 to 800. Without a macro the range is -32767 to -32767 + 65534 = 32767. The duration is
  // capped before the addition, so the sum cannot overflow.
  const int from = m_macro ? m_macro->GetPreTriggerMS() : -32767;
  const long long duration =
      m_macro ? static_cast<long long>(std::min<unsigned long long>(m_macro->GetTrialDurationMS(), 65534))
              : 65534;
  const int to = static_cast<int>(std::min<long long>(from + duration, 32767));
  // The spin boxes clamp to their range, so a stored latency outside the trial is pulled to the
  // nearest limit when it is set below, and OK then stores that value.
  for (QSpinBox* time : {udTime1, udTime2}) time->setRange(from, std::max(from, to));

  ebName->setText(QString::fromUtf8(m_measure->GetAltName()));

  // Sensors are matched by name. A name that is not in the offered list selects nothing, and if
  // several match, the last one in list order wins because a list holds a single selection.
  std::list<std::string> positive, negative;
  m_measure->GetSensP(positive);
  m_measure->GetSensN(negative);
  for (auto [list, names] : {std::pair{lvSens1, &positive}, std::pair{lvSens2, &negative}}) {
    // Without the blocker each selection would run UpdateControls on half-loaded controls, which
    // may switch the measure type.
    const QSignalBlocker block(list);
    list->clear();
    QTreeWidgetItem* selected = nullptr;
    for (SensorType const* sensor : m_sensors) {
      auto* item = new QTreeWidgetItem(
          list, {QString::fromStdString(sensor->GetName()), QString::fromStdString(sensor->GetTypeString())});
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void const*>(sensor)));
      if (std::find(names->begin(), names->end(), sensor->GetName()) != names->end()) selected = item;
    }
    if (selected) {
      list->setCurrentItem(selected);
      list->scrollToItem(selected);
    }
  }

  // The mode holds both counts: sensor index times 2 plus time point index. Mode 3 means two
  // sensors (3 / 2 = 1) and two time points (3 % 2 = 1); modes 4 and 5 are the montage ones. A
  // mode outside 0 to 5 leaves both groups on their first item.
  const int mode = m_measure->GetMeasMode();
  if (mode >= 0 && mode <= 5) {
    const bool montage = mode / 2 == kMontageIndex;
    rgSensCount->Item(kMontageIndex)->setVisible(montage);
    rgSensCount->SetItemIndex(mode / 2);
    rgLatCount->SetItemIndex(mode % 2);
  }
  // The clamp only keeps the array index legal; the condition after it leaves the buttons alone
  // for a type outside 0 to 5.
  if (QRadioButton* button = typeButtons[std::clamp(m_measure->GetMeasType(), 0, 5)];
      m_measure->GetMeasType() >= 0 && m_measure->GetMeasType() <= 5)
    button->setChecked(true);

  // The peak mode is the index in the "Local Peak" group, so the order of its items is part of the
  // stored format.
  udTime1->setValue(m_measure->Peak1().GetTime());
  rgLocalPeak1->SetItemIndex(m_measure->Peak1().GetPeakMode());
  udPeakRange1->setValue(m_measure->Peak1().GetRange());
  udTime2->setValue(m_measure->Peak2().GetTime());
  rgLocalPeak2->SetItemIndex(m_measure->Peak2().GetPeakMode());
  udPeakRange2->setValue(m_measure->Peak2().GetRange());

  UpdateControls();
}

// Returns the code of the checked type, or -1 when none is checked.
int TFormErpMeasures::CheckedType() const {
  for (int code = 0; code < 6; ++code)
    if (typeButtons[code]->isChecked()) return code;
  return -1;
}

// Brings the dependent controls in line with the two counts. A type that fits the number of time
// points is kept; otherwise the first fitting one replaces it: Area turns into Amplitude when the
// user goes back to one time point. It sets buttons only by setChecked, which raises no idClicked,
// so it cannot call itself again.
void TFormErpMeasures::UpdateControls() {
  const bool two = TimePointsIndex() == 1;
  if (two) {
    if (typeButtons[ErpMeas::Amplitude]->isChecked() || typeButtons[ErpMeas::Latency]->isChecked())
      typeButtons[ErpMeas::AmplitudeDiff]->setChecked(true);
  } else if (!typeButtons[ErpMeas::Amplitude]->isChecked() && !typeButtons[ErpMeas::Latency]->isChecked()) {
    typeButtons[ErpMeas::Amplitude]->setChecked(true);
  }

  // Disabling keeps the selection, so a sensor chosen here is still there when the user returns to
  // two sensors.
  lvSens2->setEnabled(SensorsIndex() >= 1);
  gbTime2->setEnabled(two);
  rgLocalPeak2->setEnabled(two);

  // For one time point codes 0 and 1 are enabled, for two time points codes 2 to 5.
  for (int code = 0; code < 6; ++code) typeButtons[code]->setEnabled((code < 2) != two);
  const int checked = CheckedType();
  if (checked >= 0 && !typeButtons[checked]->isEnabled()) {
    for (int code = 0; code < 6; ++code)
      if (typeButtons[code]->isEnabled()) {
        typeButtons[code]->setChecked(true);
        break;
      }
  }

  // Needed here because a type set by code does not reach the click handler that otherwise updates
  // the picture.
  UpdatePicture();

  const bool anyType = std::any_of(std::begin(typeButtons), std::end(typeButtons),
                                   [](QRadioButton* b) { return b->isEnabled(); });
  // One sensor needs a choice in the first list, two need one in both, and the montage needs none
  // because it takes every channel. With no sensor count chosen the button keeps its state.
  switch (SensorsIndex()) {
    case 0:
      BitBtnOk->setEnabled(HasSelection(lvSens1) && anyType);
      break;
    case 1:
      BitBtnOk->setEnabled(HasSelection(lvSens1) && HasSelection(lvSens2) && anyType);
      break;
    case kMontageIndex:
      BitBtnOk->setEnabled(true);
      break;
    default:
      break;
  }
}

// Looks up without inserting; a combination that has no picture gives an empty string.
std::string TFormErpMeasures::PictureFile(int key) const {
  auto it = m_pictureMap.find(key);
  return it == m_pictureMap.end() ? std::string() : it->second;
}

// Shows the picture for the current choice. With no type checked it looks up type 0. If the
// combination is unknown or the file does not load, the previous picture stays, and m_shownPicture
// changes only after a successful load.
void TFormErpMeasures::UpdatePicture() {
  const int key = PictureKey(std::max(CheckedType(), 0), SensorsIndex(), TimePointsIndex());
  const std::string file = PictureFile(key);
  if (file.empty()) return;
  QPixmap picture;
  if (!picture.load(QString::fromStdString(file))) return;  // a missing picture is ignored
  Image1->setPixmap(picture);
  m_shownPicture = file;
}

// Writes the controls into the caller's measure, with no copy to go back to. Both sensor lists and
// both time groups are stored even if the mode uses just one of each.
void TFormErpMeasures::StoreDefinition() {
  m_measure->SetSensP(SelectedNames(lvSens1));
  m_measure->SetSensN(SelectedNames(lvSens2));
  // The inverse of the split in FormActivate: two sensors and one time point give 0 + 2 * 1 = 2.
  m_measure->SetMeasMode(TimePointsIndex() + 2 * SensorsIndex());
  m_measure->SetMeasType(CheckedType());
  m_measure->Peak1().SetTime(udTime1->value());
  m_measure->Peak1().SetPeakMode(rgLocalPeak1->ItemIndex());
  m_measure->Peak1().SetRange(udPeakRange1->value());
  m_measure->Peak2().SetTime(udTime2->value());
  m_measure->Peak2().SetPeakMode(rgLocalPeak2->ItemIndex());
  m_measure->Peak2().SetRange(udPeakRange2->value());
  m_measure->SetAltName(ebName->text().toUtf8().constData());
}

// The check also covers direct calls, so an incomplete choice of sensors is not stored this way.
void TFormErpMeasures::BitBtnOkClick() {
  if (!BitBtnOk->isEnabled()) return;
  StoreDefinition();
  accept();
}

// Exports the measure under the typed name. Returns 0 on success, -10 for a refused name, -110
// when the user declines to overwrite, and otherwise the error code of SaveAs.
int TFormErpMeasures::BitBtnSaveAsClick() {
  // The typed name becomes a file of the macro folder: a name with a folder
  // separator, a reserved device name or only dots is refused.
  const std::string name = ebName->text().toUtf8().constData();
  if (IsValidFileName(name.c_str()) != 0) {
    Ask(this, "Error", "Not a valid file name: \"" + name + "\"", platform::BoxIcon::Critical,
        platform::BoxButtons::Ok, platform::BoxAnswer::Ok);
    return -10;
  }
  // In folder "/m" the name "N1" becomes "/m/N1.max", while "N1.MAX" keeps its own extension.
  std::string path = m_folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  // The extension is added unless the user typed it.
  if (!QString::fromStdString(name).endsWith(QStringLiteral(".max"), Qt::CaseInsensitive)) path += ".max";

  // SaveAs writes the measure, not the controls, so they have to be stored first.
  StoreDefinition();
  std::error_code error;
  // The question appears only for an existing file that can be written; for a read-only one the
  // save is tried directly and its failure reported below. The error code overload keeps a failed
  // file check from throwing.
  if (std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), W_OK) == 0 &&
      Ask(this, "Warning", "Overwrite the existing macro?", platform::BoxIcon::Warning,
          platform::BoxButtons::YesNo, platform::BoxAnswer::No) != platform::BoxAnswer::Yes)
    return -110;

  if (const int code = m_measure->SaveAs(path.c_str()); code != 0) {
    Ask(this, "Error", "Unable to save the macro file:\n" + path, platform::BoxIcon::Critical,
        platform::BoxButtons::Ok, platform::BoxAnswer::Ok);
    return code;
  }
  Ask(this, "Warning", "Macro successfully exported", platform::BoxIcon::Information,
      platform::BoxButtons::Ok, platform::BoxAnswer::Ok);
  return 0;
}

// Runs the form modally and returns true only if it was closed with OK. The new values are then
// already in the measure passed in.
bool EditErpMeasure(QWidget* owner, char const* folder, ErpMeasMacro* measure, ErpMacroType* macro,
                    std::list<SensorType const*> const& sensors) {
  TFormErpMeasures form(owner, folder, measure, macro, sensors);
  return form.exec() == QDialog::Accepted;
}
