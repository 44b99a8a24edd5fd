/*
 * Builds the converter's main window and turns its settings into one conversion run. Loading a
 * recording fills the sensor, reference and event tables with rows that carry raw pointers to the
 * recording's own sensors and event types, so tables and recording have to be replaced together.
 * Editing sensors or events works on the loaded recording itself, and the tables are then
 * refreshed from it. Convert reads the widgets into a settings object, settles a path that does
 * not clash with the input's files, and runs the work as a job, either split into files or
 * prepared first and then written. Handlers between the widgets keep choices that exclude each
 * other apart, such as automatic gain and reading by pages.
 */
#include "tools/transcodewizard/fileconverter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "formkit/events/evententry.h"
#include "formkit/filters/processorsform.h"
#include "formkit/sensors/electrodes.h"
#include "syscore/platformobject.h"
#include "syscore/recordingdialog.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tools/transcodekit/transcode.h"
#include "tools/transcodewizard/editsensors.h"
#include "tools/transcodewizard/outqex.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace {

QString Q(std::string const& s) { return QString::fromStdString(s); }

// What Convert copies into the settings for a format: the output driver's name and the create mode
// to open it with.
struct Driver {
  char const* driver;
  int mode;
};
// By save-dialog entry 1 to 6.
constexpr Driver kDrivers[] = {{"QexFormat.QXD", 2},   {"EuroAnnotImport.QXD", 1}, {"VhdrImport.QXD", 1},
                               {"AsciiImport.QXD", 2}, {"WaveImport.QXD", 1},      {"LoretaExport.QXD", 1}};
// Must stay in the order of kDrivers: the number of the matching filter, counted from 1, picks the
// driver. Entry 4, the ASCII filter, leads to kDrivers[3].
constexpr char const* kSaveFilters[] = {"Qex File Format (*.qex)",       "European Data Format (*.edf)",
                                        "Brain Vision Analyzer (*.vhdr)", "ASCII File Format (*.txt)",
                                        "Microsoft Wave Format (*.wav)",  "LORETA File Format (*.txt)"};

// The memory the kernel says is available, in bytes (0 when unknown).
unsigned long long AvailableMemory() {
  // Where this file does not exist nothing is read and 0 is returned, which AfterLoad takes as
  // unknown and so does not force reading by pages.
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kb = 0;
  std::string unit;
  // Takes the text in threes of name, number and unit: "MemAvailable: 2048 kB" gives 2048 * 1024 =
  // 2097152 bytes. The loop ends at the first three that do not parse.
  while (in >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024ULL;
  return 0;
}

// The layout hands the button to the group box it belongs to, and radio buttons under one parent
// exclude each other, so a box makes one choice without a button group.
QRadioButton* Radio(QLayout* layout, char const* text, bool checked = false) {
  auto* b = new QRadioButton(text);
  b->setChecked(checked);
  layout->addWidget(b);
  return b;
}

// A flat table without expanders. Highlighting rows is separate from ticking them: the sensor and
// event choices are read from the check boxes, the reference sensor from the current row.
QTreeWidget* Table(QStringList const& headers) {
  auto* t = new QTreeWidget;
  t->setHeaderLabels(headers);
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return t;
}

}  // namespace

// The loader gets plain pointers to the platform and the user, so both must exist before it and
// stay as long as it uses them. The load column is built before the selection column, which
// inserts a box into it, and the wiring comes last because it connects widgets of all the columns.
TFileConverterForm::TFileConverterForm(QWidget* parent)
    : QWidget(parent),
      m_platform(std::make_unique<WinPlatform>()),
      m_user(std::make_unique<UserType>("", "", 40)),
      m_loader(std::make_unique<toolkit::RecordingLoader>(this, m_platform.get(), m_user.get())) {
  setWindowTitle("TranscodeWizard");
  resize(1018, 640);
  auto* grid = new QGridLayout(this);
  QVBoxLayout* loading = BuildLoadColumn();
  grid->addLayout(loading, 0, 0);
  QVBoxLayout* selection = BuildSelectionColumn(loading);
  QVBoxLayout* output = BuildOutputColumn();
  grid->addLayout(selection, 0, 1);
  grid->addLayout(output, 0, 2);
  grid->addLayout(BuildBottomRow(), 1, 0, 1, 3);
  // These need a recording; LoadFile enables them once one is loaded.
  for (QPushButton* b : {m_convert, m_processors, m_viewEvents, m_editSensors}) b->setEnabled(false);
  WireControls();

  // Asks for the output file. Convert calls it through a member, so another function can answer in
  // place of the dialog; it must set the path and a format number counted from 1, or return false
  // to stop the conversion.
  m_save = [this](std::string const& proposed, std::string& path, int& index) {
    QStringList filters;
    for (char const* f : kSaveFilters) filters << f;
    int chosen = 0;
    if (!syscore::RecordingSaveDialog::ChooseFile(this, "Convert", proposed, filters, path, &chosen))
      return false;
    // A name typed with another format's extension is written in that format.
    index = toolkit::MatchingFilter(
        std::vector<std::string>(std::begin(kSaveFilters), std::end(kSaveFilters)), chosen, path);
    // A format number of 0 means no filter matched and is treated like a cancelled dialog.
    return index > 0;
  };
  // The options form for native output. It works on the output object directly, and anything but
  // OK returns false. Convert hands it over for an unsplit native file and for no other format.
  m_native = [this](FileInfo& output) {
    TFormOutQex dialog(this, &output);
    return dialog.exec() == QDialog::Accepted;
  };
}

// The column has no parent yet; its widgets get theirs when the constructor adds it to the
// window's grid. The load button and the load mode box must stay the first two entries, since the
// split box is inserted at position 2.
QVBoxLayout* TFileConverterForm::BuildLoadColumn() {
  auto* col1 = new QVBoxLayout;
  auto* load = new QPushButton("Load File...");
  col1->addWidget(load);
  m_loadMode = new QGroupBox("Load Mode");
  auto* lm = new QGridLayout(m_loadMode);
  m_loadComplete = new QRadioButton("Complete (recomm. for DSP)");
  m_loadComplete->setChecked(true);
  m_loadByPage = new QRadioButton("Pages of");
  m_pageSize = new QSpinBox;
  m_pageSize->setRange(1, 2147483647);
  m_pageSize->setSingleStep(10);
  m_pageSize->setValue(120);
  m_pageSize->setSuffix(" sec.");
  // As wide as a page of hours takes, not as the range's ten digits.
  m_pageSize->setMaximumWidth(110);
  lm->addWidget(m_loadComplete, 0, 0, 1, 2);
  lm->addWidget(m_loadByPage, 1, 0);
  lm->addWidget(m_pageSize, 1, 1, Qt::AlignLeft);
  lm->setColumnStretch(1, 1);
  col1->addWidget(m_loadMode);
  m_processors = new QPushButton("DSP (Processors)...");
  m_viewEvents = new QPushButton("View Events...");
  auto* toolsRow = new QHBoxLayout;
  toolsRow->addWidget(m_processors);
  toolsRow->addWidget(m_viewEvents);
  col1->addLayout(toolsRow);
  m_info = new QPlainTextEdit;
  m_info->setReadOnly(true);
  m_info->setMaximumHeight(130);
  col1->addWidget(m_info);
  m_sensors = Table({"Sensor", "Type", "SR", "Index"});
  col1->addWidget(m_sensors, 1);
  auto* sensRow = new QGridLayout;
  m_sensCount = new QLineEdit;
  m_sensCount->setReadOnly(true);
  m_editSensors = new QPushButton("Edit Sensors...");
  auto* selectAll = new QPushButton("Select All");
  auto* unselectAll = new QPushButton("Unselect All");
  sensRow->addWidget(m_sensCount, 0, 0);
  sensRow->addWidget(m_editSensors, 0, 1);
  sensRow->addWidget(selectAll, 1, 0);
  sensRow->addWidget(unselectAll, 1, 1);
  col1->addLayout(sensRow);
  connect(load, &QPushButton::clicked, this, &TFileConverterForm::LoadFile);
  // Setting a tick emits itemChanged, so the handler in WireControls brings the count up to date
  // without a call from here.
  auto checkAll = [this](Qt::CheckState state) {
    for (int i = 0; i < m_sensors->topLevelItemCount(); ++i)
      m_sensors->topLevelItem(i)->setCheckState(0, state);
  };
  connect(selectAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
  connect(unselectAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
  return col1;
}

// Takes the load column as well, because the split box goes there and not into the column
// returned.
QVBoxLayout* TFileConverterForm::BuildSelectionColumn(QVBoxLayout* col1) {
  auto* col2 = new QVBoxLayout;
  auto* timeBox = new QGroupBox("Time selection");
  auto* tb = new QVBoxLayout(timeBox);
  m_allRec = Radio(tb, "All the recording", true);
  m_onlySelected = Radio(tb, "Only selected events");
  m_events = Table({"State", "Count", "Sec."});
  // Matches "All the recording" being preselected: the handler that enables the table is connected
  // later and runs only when that choice changes.
  m_events->setEnabled(false);
  // Rows move when the user sorts, so a row's position says nothing about its event type; the
  // type's pointer travels in the row's data instead.
  m_events->setSortingEnabled(true);
  m_events->sortByColumn(0, Qt::AscendingOrder);
  tb->addWidget(m_events);
  col2->addWidget(timeBox, 1);
  auto* splitBox = new QGroupBox("Split");
  auto* sb = new QGridLayout(splitBox);
  m_split = new QCheckBox("Split into separate files");
  m_fileSize = new QSpinBox;
  m_fileSize->setRange(1, 2147483647);
  m_fileSize->setSingleStep(10);
  m_fileSize->setValue(120);
  m_fileSize->setSuffix(" sec.");
  m_fileSize->setEnabled(false);
  m_fileSize->setMaximumWidth(110);
  sb->addWidget(m_split, 0, 0, 1, 2);
  sb->addWidget(new QLabel("Each file duration"), 1, 0);
  sb->addWidget(m_fileSize, 1, 1, Qt::AlignLeft);
  sb->setColumnStretch(1, 1);
  // Beside the load mode, which a split turns off.
  col1->insertWidget(2, splitBox);
  auto* subject = new QGroupBox("Subject");
  auto* sg = new QGridLayout(subject);
  m_hideName = new QCheckBox("Hide (Anonymise) Patient Name");
  m_hideName->setChecked(true);
  sg->addWidget(m_hideName, 0, 0, 1, 2);
  // A hidden name is written empty: the box's own caption would become the
  // subject's name, and the title of every window that shows the recording.
  m_first = new QLineEdit;
  m_first->setPlaceholderText("First Name");
  m_last = new QLineEdit;
  m_last->setPlaceholderText("Last Name");
  m_birth = new QLineEdit("1/1/1900");
  sg->addWidget(new QLabel("First Name"), 1, 0);
  sg->addWidget(m_first, 1, 1);
  sg->addWidget(new QLabel("Last Name"), 2, 0);
  sg->addWidget(m_last, 2, 1);
  sg->addWidget(new QLabel("Birthday"), 3, 0);
  sg->addWidget(m_birth, 3, 1);
  col2->addWidget(subject);
  auto* infoBox = new QGroupBox("Additional Info");
  auto* il = new QGridLayout(infoBox);
  auto* addInfo = new QPushButton("Add Info...");
  m_infoOverwrite = new QCheckBox("Overwrite");
  m_infoList = new QListWidget;
  m_infoList->setMaximumHeight(60);
  auto* clearInfo = new QPushButton("Clear Additional Info List");
  il->addWidget(addInfo, 0, 0);
  il->addWidget(m_infoOverwrite, 0, 1);
  il->addWidget(m_infoList, 1, 0, 1, 2);
  il->addWidget(clearInfo, 2, 0, 1, 2);
  col2->addWidget(infoBox);
  // The full path goes to m_infoFiles, which Convert passes on, while the list shows the bare file
  // name. Both must be appended and cleared together or the list would no longer show what is
  // going to be used.
  connect(addInfo, &QPushButton::clicked, this, [this] {
    const QString f =
        QFileDialog::getOpenFileName(this, "Add Info", QString(), "XML File (*.xml);;BCI Encoder (*.enc)");
    if (f.isEmpty()) return;
    m_infoFiles.push_back(f.toStdString());
    m_infoList->addItem(QFileInfo(f).fileName());
  });
  connect(clearInfo, &QPushButton::clicked, this, [this] {
    m_infoFiles.clear();
    m_infoList->clear();
  });
  return col2;
}

// The settings made here are read by Convert when it starts. The rate list and the reference table
// stay empty until a recording is loaded.
QVBoxLayout* TFileConverterForm::BuildOutputColumn() {
  auto* col3 = new QVBoxLayout;
  auto* rateBox = new QGroupBox("Output rate");
  auto* rb = new QGridLayout(rateBox);
  m_aaPanel = rateBox;
  rb->addWidget(new QLabel("SR"), 0, 0);
  m_outSR = new QComboBox;
  rb->addWidget(m_outSR, 0, 1);
  rb->addWidget(new QLabel("Hz"), 0, 2);
  m_antiAliasOn = new QCheckBox("Anti Alias (IIR)");
  m_antiAliasFreq = new QSpinBox;
  // A provisional range: FillOutputRates lowers the maximum to half the recording's rate.
  m_antiAliasFreq->setRange(0, 32767);
  m_antiAliasFreq->setValue(256);
  rb->addWidget(m_antiAliasOn, 1, 0, 1, 3);
  rb->addWidget(new QLabel("Freq"), 1, 3);
  rb->addWidget(m_antiAliasFreq, 1, 4);
  rb->addWidget(new QLabel("Hz"), 1, 5);
  rb->setColumnStretch(1, 1);
  col3->addWidget(rateBox);
  auto* decBox = new QGroupBox("Resampling Mode");
  auto* db = new QGridLayout(decBox);
  // Convert casts the checked button's number straight to Signal::Decimation::Mode, so the order
  // of the captions must follow the values of that enum.
  m_decMode = new QButtonGroup(this);
  const char* modes[] = {"Skip", "Mean", "Median", "Min", "Max", "Min Abs", "Max Abs"};
  for (int i = 0; i < 7; ++i) {
    auto* b = new QRadioButton(modes[i]);
    m_decMode->addButton(b, i);
    // Three buttons a row: number 4 lands in row 1, column 1.
    db->addWidget(b, i / 3, i % 3);
  }
  m_decMode->button(1)->setChecked(true);
  col3->addWidget(decBox);
  auto* refBox = new QGroupBox("Reference");
  auto* refl = new QVBoxLayout(refBox);
  m_keepRef = Radio(refl, "REF as acquired (Unipolar)", true);
  m_removeAR = Radio(refl, "Remove AR");
  m_removeSensor = Radio(refl, "Remove Sensor");
  m_refSensor = Table({"Sensor"});
  m_refSensor->setSelectionMode(QAbstractItemView::SingleSelection);
  refl->addWidget(m_refSensor);
  col3->addWidget(refBox);
  auto* gainBox = new QGroupBox("Gain");
  auto* gl = new QHBoxLayout(gainBox);
  m_auto = Radio(gl, "Auto");
  // Stays off until AfterLoad finds that the recording does not have to be read in pages.
  m_auto->setEnabled(false);
  m_noScaling = Radio(gl, "No scaling", true);
  m_manual = Radio(gl, "Manual");
  m_gain = new QLineEdit("1");
  gl->addWidget(m_gain);
  col3->addWidget(gainBox);
  return col3;
}

QHBoxLayout* TFileConverterForm::BuildBottomRow() {
  auto* bottom = new QHBoxLayout;
  m_progress = new QProgressBar;
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_convert = new QPushButton("Convert...");
  auto* close = new QPushButton("Close");
  m_version = toolkit::MakeVersionLabel(this);
  bottom->addWidget(m_progress, 1);
  bottom->addWidget(m_convert);
  bottom->addWidget(close);
  bottom->addWidget(m_version);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  return bottom;
}

// Connects widgets made by the different build functions, so it has to run after all of them. The
// states they were given while being built did not pass through these handlers and had to be set
// to match by hand.
void TFileConverterForm::WireControls() {
  connect(m_convert, &QPushButton::clicked, this, &TFileConverterForm::Convert);
  connect(m_editSensors, &QPushButton::clicked, this, &TFileConverterForm::EditSensors);
  connect(m_viewEvents, &QPushButton::clicked, this, &TFileConverterForm::ViewEvents);
  // The processors form takes an EEG recording; with another kind, or with none, the cast gives
  // null and the click does nothing.
  connect(m_processors, &QPushButton::clicked, this, [this] {
    if (auto* eeg = dynamic_cast<EEGFileInfoType*>(m_loader->Recording())) ViewProcessors(this, eeg);
  });
  // One button of the pair is enough to watch: choosing the other one switches this one off and so
  // signals too.
  connect(m_allRec, &QRadioButton::toggled, this, [this](bool all) { m_events->setEnabled(!all); });
  connect(m_split, &QCheckBox::toggled, this, [this](bool on) {
    m_loadMode->setEnabled(!on);
    m_fileSize->setEnabled(on);
  });
  connect(m_hideName, &QCheckBox::toggled, this, &TFileConverterForm::HideNameChanged);
  connect(m_outSR, &QComboBox::currentIndexChanged, this, &TFileConverterForm::OutRateChanged);
  // Automatic gain and reading by pages exclude each other, and the later choice wins. This
  // handler and the next act only when their button is switched on, so the change one makes in the
  // other's group does not bounce back.
  connect(m_loadByPage, &QRadioButton::toggled, this, [this](bool on) {
    if (on && m_auto->isChecked()) m_noScaling->setChecked(true);
  });
  connect(m_auto, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_loadComplete->setChecked(true);
  });
  // Counts afresh on any change to a row, including the texts EditSensors rewrites. AfterLoad
  // blocks this signal while it fills the table and writes the count itself.
  connect(m_sensors, &QTreeWidget::itemChanged, this, [this] {
    int checked = 0;
    for (int i = 0; i < m_sensors->topLevelItemCount(); ++i)
      checked += m_sensors->topLevelItem(i)->checkState(0) == Qt::Checked;
    m_sensCount->setText(QString("%1 / %2").arg(checked).arg(m_sensors->topLevelItemCount()));
  });
}

// The objects held by the members are deleted here, where their types are complete.
TFileConverterForm::~TFileConverterForm() = default;

// Keeps the message before showing it, so it can still be read from the form after the box is
// closed. The icon depends on the exact caption, so the success caption here and the one Convert
// passes must stay the same.
void TFileConverterForm::Message(std::string const& caption, std::string const& text) {
  m_lastMessage = {caption, text};
  // Only the end of a successful run is good news.
  toolkit::ShowMessage(this, caption, text,
                       caption == "Congratulations!" ? platform::BoxIcon::Information : platform::BoxIcon::Warning);
}

void TFileConverterForm::LoadFile() {
  using Outcome = toolkit::RecordingLoader::Outcome;
  // Only a recording loaded replaces the one before, its processors and the
  // sensors ticked on it; a refused pick leaves the form as it was.
  if (m_loader->Load() != Outcome::Loaded) return;
  // The pointer refers to the filter added to the recording before; AfterLoad makes a new one for
  // this recording.
  m_antiAlias = nullptr;
  AfterLoad();
  const bool loaded = m_loader->Recording() != nullptr;
  if (!loaded) ShowNoRecording();
  for (QPushButton* b : {m_convert, m_processors, m_viewEvents, m_editSensors}) b->setEnabled(loaded);
}

void TFileConverterForm::ShowNoRecording() {
  // Nothing of a recording that is gone stays on the form.
  setWindowTitle("TranscodeWizard");
  // The table rows hold the same sensor pointers as this list, so the list and the tables are
  // emptied together.
  m_signals.clear();
  m_sensors->clear();
  m_refSensor->clear();
  m_info->clear();
  m_events->clear();
  m_sensCount->clear();
  m_outSR->clear();
  HideNameChanged();
}

// Fills the form from the recording just loaded, which must be there, since it and its trace are
// used without a check. The sensor list comes first: the electrode positions, the memory estimate
// and both sensor tables are made from it.
void TFileConverterForm::AfterLoad() {
  FileInfo* rec = m_loader->Recording();
  TraceInfoType* trace = rec->GetTIT();
  HideNameChanged();
  m_signals.clear();
  trace->GetSignalsList(m_signals, Sensor::Physical);
  // The same sensor objects, not copies: the call below takes pointers that are not const.
  std::list<SensorType*> placed;
  for (SensorType const* c : m_signals) placed.push_back(const_cast<SensorType*>(c));
  LoadElectrodesPositions(m_platform.get(), placed);
  // The anti-alias low-pass (Chebyshev), off until a conversion asks for it.
  m_antiAlias = new ProcFilterSensorsList(Filter::ChebyshevNotch, "Anti Alias", 1, 0, true);
  // The filter joins the recording's own processors, and m_antiAlias is kept so that Convert can
  // set its frequency and switch it.
  trace->GetProcessors().AppendProcessor(m_antiAlias);
  m_antiAlias->Init(m_platform.get(), trace);
  m_antiAlias->SetEnable(nullptr, false);
  FillOutputRates();

  // The rate of the data in memory, which turns samples into seconds: 30000 samples at 250 Hz are
  // 120 sec. A rate of 0 shows a duration of 0 instead of dividing by it.
  const unsigned mem = trace->GetMemDataSR();
  const unsigned samples = trace->GetNumSamples(Sample::Real, 0);
  m_info->clear();
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(rec)) m_info->appendPlainText(eeg->GetPatientName());
  m_info->appendPlainText(QString("Sensors: %1").arg(m_signals.size()));
  m_info->appendPlainText(QString("SR: %1 Hz").arg(rec->GetSR()));
  m_info->appendPlainText(QString("Duration: %1 Samples.").arg(samples));
  m_info->appendPlainText(
      Q("Duration: " + toolkit::FloatToStrF(mem ? double(samples) / mem : 0.0, toolkit::NumberFormat::Fixed, 5, 5) +
        " sec."));
  if (XTime const* begin = trace->GetStartRecTime()) {
    // A time without a calendar writes its clock for a date: such a
    // recording's date is unknown.
    const bool dated = begin->GetMonth() >= 1 && begin->GetMonth() <= 12 && begin->GetDay() >= 1;
    m_info->appendPlainText(Q("Start Rec. Date: " + (dated ? begin->GetString(XTime::dtDate) : "unknown")));
    // A dated time keeps the clock of the recording's start in its fields;
    // its text form may count from the start instead (the native format's
    // times do, so that the begin's text reads 00:00:00).
    std::string clock = begin->GetString(XTime::dtTime);
    // Fields outside a clock's range are not formatted; the time's own text is shown instead.
    if (dated && begin->GetHour() < 24 && begin->GetMinute() < 60 && begin->GetSecond() < 60) {
      // Two digits a field: 9, 5 and 7 with ":" between them read 09:05:07.
      char text[64];
      const char* sep = XTime64::sTimeSep.c_str();
      std::snprintf(text, sizeof text, "%02u%s%02u%s%02u", begin->GetHour(), sep, begin->GetMinute(), sep,
                    begin->GetSecond());
      clock = text;
    }
    m_info->appendPlainText(Q("Start Rec. Time: " + clock));
  }

  // A recording larger than the memory at hand is read in pages.
  const unsigned long long need = static_cast<unsigned long long>(samples) * m_signals.size() * 8ULL;
  // The need is reckoned at 8 bytes a sample and sensor: 1000000 samples of 32 sensors take
  // 256000000 bytes.
  const unsigned long long avail = AvailableMemory();
  if (avail && need > avail) {
    // Switching to pages first lets its handler move the gain off "Auto" before that button is
    // disabled; otherwise a disabled button could stay chosen.
    m_loadByPage->setChecked(true);
    m_auto->setEnabled(false);
  } else {
    m_auto->setEnabled(true);
  }

  // Emptied before the refill, so ticks made for the previous recording are not carried over by
  // type name.
  m_events->clear();
  FillEventTypes();

  // Without this, every row added and ticked would run the handler that counts the ticks; the
  // final count is written once at the end.
  m_sensors->blockSignals(true);
  m_sensors->clear();
  m_refSensor->clear();
  int index = 0;
  // Both tables get one row a sensor in the order of m_signals and are never sorted, and
  // EditSensors relies on that to find a sensor's rows by position.
  for (SensorType const* c : m_signals) {
    auto* row = new QTreeWidgetItem(m_sensors, {Q(c->GetName()), Q(SensorType::GetTypeStringFromCode(c->GetType())),
                                                QString::number(c->GetAcqSR()), QString::number(++index)});
    row->setCheckState(0, Qt::Checked);
    // Stored as a plain void pointer, so it must be cast back to exactly SensorType const*, as
    // SelectedSensors and Convert do.
    row->setData(0, Qt::UserRole, QVariant::fromValue(const_cast<void*>(static_cast<void const*>(c))));
    auto* ref = new QTreeWidgetItem(m_refSensor, {Q(c->GetName())});
    ref->setData(0, Qt::UserRole, row->data(0, Qt::UserRole));
  }
  m_sensors->blockSignals(false);
  // Each column as wide as what it holds, the index in sight in the narrow column.
  for (int column = 0; column < m_sensors->columnCount(); ++column) m_sensors->resizeColumnToContents(column);
  m_sensCount->setText(QString("%1 / %2").arg(m_signals.size()).arg(m_sensors->topLevelItemCount()));
}

// Offers the output rates for the recording and starts at its own rate. Signals are blocked
// because clearing and filling the list would run OutRateChanged on half-filled contents; it is
// called once at the end instead.
void TFileConverterForm::FillOutputRates() {
  m_outSR->blockSignals(true);
  m_outSR->clear();
  const unsigned rate = m_loader->Recording()->GetSR();
  for (unsigned r : transcode::OutputRates(rate)) m_outSR->addItem(QString::number(r));
  m_outSR->setCurrentText(QString::number(rate));
  m_outSR->blockSignals(false);
  // The limit is half the sampling rate, the highest frequency that rate can hold: 512 Hz gives
  // 256.
  m_antiAliasFreq->setMaximum(static_cast<int>(rate / 2));
  m_antiAliasFreq->setValue(static_cast<int>(rate / 2));
  m_antiAliasOn->setChecked(false);
  OutRateChanged();
}

// Keeps the anti-alias controls in step with the chosen rate: off and locked at the rate of the
// data in memory or without a recording, otherwise open and ticked. A tick the user removed comes
// back with the next change of rate.
void TFileConverterForm::OutRateChanged() {
  // Nothing to filter at the recording's own rate.
  FileInfo* rec = m_loader->Recording();
  const unsigned chosen = m_outSR->currentText().toUInt();
  const bool own = !rec || chosen == rec->GetTIT()->GetMemDataSR();
  m_antiAliasOn->setEnabled(!own);
  m_antiAliasFreq->setEnabled(!own);
  m_antiAliasOn->setChecked(!own);
  // Only ever lowers the frequency. From 512, choosing 256 Hz gives 128; going on to 512 Hz allows
  // 256 but leaves 128.
  if (!own) m_antiAliasFreq->setValue(std::min<int>(static_cast<int>(chosen / 2), m_antiAliasFreq->value()));
}

// Whatever these fields hold is what Convert writes as the subject. Hidden, they are emptied but
// stay open, so that a substitute can be typed; shown, they hold the recording's own data and are
// locked. A recording that is not an EEG one, or none at all, is handled as hidden.
void TFileConverterForm::HideNameChanged() {
  auto* eeg = dynamic_cast<EEGFileInfoType*>(m_loader->Recording());
  if (m_hideName->isChecked() || !eeg) {
    m_first->clear();
    m_last->clear();
    m_birth->setText("1/1/1900");
    for (QLineEdit* e : {m_first, m_last, m_birth}) e->setEnabled(true);
    return;
  }
  m_first->setText(eeg->GetPatientFirstName());
  m_last->setText(eeg->GetPatientLastName());
  m_birth->setText(eeg->GetPatientBirthDate());
  for (QLineEdit* e : {m_first, m_last, m_birth}) e->setEnabled(false);
}

// The ticked sensors in table order, as pointers into the loaded recording.
std::list<SensorType const*> TFileConverterForm::SelectedSensors() const {
  std::list<SensorType const*> out;
  for (int i = 0; i < m_sensors->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = m_sensors->topLevelItem(i);
    if (row->checkState(0) == Qt::Checked)
      out.push_back(static_cast<SensorType const*>(row->data(0, Qt::UserRole).value<void*>()));
  }
  // With nothing ticked all the signals are taken, so "Unselect All" converts the same sensors as
  // "Select All".
  return out.empty() ? m_signals : out;
}

// Lists the state event types with their count and total length. Ticks are gathered before the
// table is cleared and matched again by label; without a recording, events or trace the table
// stays empty.
void TFileConverterForm::FillEventTypes() {
  // Ticks stay with their type names across refills.
  std::set<QString> ticked;
  for (int i = 0; i < m_events->topLevelItemCount(); ++i)
    if (m_events->topLevelItem(i)->checkState(0) == Qt::Checked) ticked.insert(m_events->topLevelItem(i)->text(0));
  m_events->clear();
  FileInfo* rec = m_loader->Recording();
  if (!rec || !rec->GetEvMgr() || !rec->GetTIT()) return;
  EventsManager::CountMap counts;
  rec->GetEvMgr()->GetEventsCountMap(counts, Event::Class::State, false);
  const unsigned evRate = rec->GetEvMgr()->GetEventsSR();
  const XTimeInterval whole = rec->GetTIT()->GetRecTimeInterval();
  for (auto const& entry : counts) {
    XEventType const* type = entry.first;
    XTimeList occ;
    rec->GetEvMgr()->GetEventsOccurrences(type, occ, &whole);
    // Summed in samples of the event rate and divided once at the end, dropping the fraction: 1300
    // samples at 512 Hz show as 2 seconds.
    unsigned long long dur = 0;
    for (auto const& iv : occ) dur += iv.GetDuration(evRate);
    auto* row = new QTreeWidgetItem(m_events, {Q(type->GetLabel()), QString::number(entry.second),
                                               QString::number(evRate ? dur / evRate : 0)});
    row->setCheckState(0, ticked.count(row->text(0)) ? Qt::Checked : Qt::Unchecked);
    row->setData(0, Qt::UserRole, QVariant::fromValue(const_cast<void*>(static_cast<void const*>(type))));
  }
}

// Passes the recording's own event manager by reference, and tells the form whether this file
// supports editing its event list.
void TFileConverterForm::ViewEvents() {
  FileInfo* rec = m_loader->Recording();
  if (!rec || !rec->GetEvMgr() || !rec->GetTIT()) return;
  formkit::EventNotifier notifier(this);
  EditEvent(&notifier, m_user.get(), *rec->GetEvMgr(), *rec->GetTIT(), nullptr,
            rec->IsFileCapableOf(Vx::File::EditEventList));
  // Events edited in the list change the counts and lengths of the types.
  FillEventTypes();
}

// The dialog gets the pointers in m_signals, so its changes land in the sensors the rows stand
// for. The rows are rewritten however it was closed; ticks and stored pointers stay as they are.
void TFileConverterForm::EditSensors() {
  if (!m_loader->Recording()) return;
  TFormEditSensors dialog(this, m_signals, m_platform.get());
  dialog.exec();
  int i = 0;
  for (SensorType const* c : m_signals) {
    if (QTreeWidgetItem* row = m_sensors->topLevelItem(i)) {
      row->setText(0, Q(c->GetName()));
      row->setText(1, Q(SensorType::GetTypeStringFromCode(c->GetType())));
      row->setText(2, QString::number(c->GetAcqSR()));
    }
    if (QTreeWidgetItem* ref = m_refSensor->topLevelItem(i)) ref->setText(0, Q(c->GetName()));
    ++i;
  }
}

// Runs in a fixed order: check the gain, offer and ask for a path, refuse bad combinations, gather
// the settings, then write. The refusals come before any output object is made, so they leave
// nothing behind.
void TFileConverterForm::Convert() {
  FileInfo* rec = m_loader->Recording();
  // A manual gain must be a number: refused before anything is asked or written.
  double manualGain = 1.0;
  if (m_manual->isChecked()) {
    QString text = m_gain->text().trimmed();
    text.replace(QString(QLocale().decimalPoint()), ".");
    bool ok = false;
    manualGain = text.toDouble(&ok);
    if (!ok || !std::isfinite(manualGain)) {
      Message("Error", "The manual gain \"" + m_gain->text().toStdString() +
                           "\" is not a number: type a number, or choose \"No scaling\".");
      return;
    }
  }
  // Beside a data set (a folder other programs read whole), never inside it.
  const fs::path input(m_loader->Path());
  fs::path proposed = fs::path(transcode::OutputFolder(input.string())) / input.filename();
  proposed.replace_extension("qex");
  // For an input named night.edf the offered name is night.qex, or night_Split.qex for a split.
  if (m_split->isChecked()) proposed = proposed.parent_path() / (proposed.stem().string() + "_Split.qex");
  // Never the input's own name (a native recording's), which would be
  // refused: a free name, as other clashes get.
  std::vector<std::string> inputs;
  // The input's files, both for the name offered here and for the path the user picks below.
  if (rec) {
    for (std::string const& name : rec->GetFileNames()) inputs.push_back(name);
    inputs.push_back(rec->GetMainFileName());
  }
  std::string offered = proposed.string();
  if (rec && transcode::IsInputFile(*rec, offered)) offered = transcode::FreeName(offered);
  offered = transcode::ClearOfCompanions(offered, inputs, true);
  std::string path;
  int index = 0;
  if (!m_save || !m_save(offered, path, index)) return;
  // From here on a recording is certain.
  if (!rec) return;
  // A free name can be put in the offer, but picking the input itself is refused outright instead
  // of being renamed behind the user's back.
  if (transcode::IsInputFile(*rec, path)) {
    Message("Error", "You can't overwrite the input file");
    return;
  }
  // A file the output writes beside it that would be the input's (a
  // BrainVision data file beside a Neuroscan ".eeg") gets a free name.
  const std::string chosen = path;
  path = transcode::ClearOfCompanions(path, inputs, true);
  if (m_split->isChecked() && index != kNative) {
    Message("Error", "You can split files only if converted into Qex format");
    return;
  }
  // Keeps the index into kDrivers below within its six entries.
  if (index < 1 || index > 6) return;

  TraceInfoType* trace = rec->GetTIT();
  transcode::Settings s;
  s.driver = kDrivers[index - 1].driver;
  s.createMode = kDrivers[index - 1].mode;
  s.sensors = SelectedSensors();
  s.fileRate = m_outSR->currentText().toUInt();
  // checkedId gives -1 when no button is chosen; this turns it into 0, the "Skip" entry.
  s.decimation = static_cast<Signal::Decimation::Mode>(std::max(0, m_decMode->checkedId()));
  s.rangePass = 2;
  s.overwrite = true;  // the save dialog asked
  s.user = m_user.get();
  // The settings keep a pointer to this local, so it has to stay in scope until the writing is
  // over.
  MSWindow window(this);
  s.window = &window;
  // The subject is taken from the form's fields and not from the recording; HideNameChanged has
  // already emptied or filled them.
  s.copySubject = false;
  s.subject.first = m_first->text().toStdString();
  s.subject.last = m_last->text().toStdString();
  s.subject.birth = m_birth->text().toStdString();
  s.infoFiles = m_infoFiles;
  s.infoReplace = m_infoOverwrite->isChecked();
  if (m_removeAR->isChecked()) s.reference = transcode::Reference::RemoveAR;
  // With no current row in the table the reference sensor keeps the setting's default.
  if (m_removeSensor->isChecked()) {
    s.reference = transcode::Reference::RemoveSensor;
    if (QTreeWidgetItem* ref = m_refSensor->currentItem())
      s.referenceSensor = static_cast<SensorType const*>(ref->data(0, Qt::UserRole).value<void*>());
  }
  if (m_manual->isChecked()) {
    // A gain of 0 means no scaling.
    if (manualGain == 0.0)
      m_noScaling->setChecked(true);
    else
      s.gain = manualGain;
  }
  const unsigned mem = trace->GetMemDataSR();
  // The anti-alias low-pass at the chosen frequency, on exactly when ticked.
  if (m_antiAlias) {
    m_antiAlias->SetFilterAll(-1, 0.0, m_antiAliasFreq->value(), false, true, mem);
    // Set both ways on every run, because the filter stays with the recording and would otherwise
    // keep the state of the last conversion.
    m_antiAlias->SetEnable(nullptr, m_antiAliasOn->isChecked() && m_antiAliasOn->isEnabled());
  }
  // Seconds a page times the rate: 120 sec. at 512 Hz are 61440 samples. The product is taken in
  // 64 bits and capped at 1073741824, so a huge page size cannot wrap around in the unsigned
  // field.
  if (m_loadByPage->isChecked())
    s.chunkSamples = static_cast<unsigned>(std::min<unsigned long long>(1ULL * mem * m_pageSize->value(), 1u << 30));

  // Selected state events: their stretches are written, the rest is declared as pauses.
  if (m_onlySelected->isChecked()) {
    // The complement is taken within the whole recording: with 20 to 30 s selected out of 100 s,
    // the rest is 0 to 20 s and 30 to 100 s.
    const XTimeInterval whole = trace->GetRecTimeInterval();
    for (int i = 0; i < m_events->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = m_events->topLevelItem(i);
      if (row->checkState(0) != Qt::Checked) continue;
      XTimeList occ;
      rec->GetEvMgr()->GetEventsOccurrences(static_cast<XEventType const*>(row->data(0, Qt::UserRole).value<void*>()),
                                            occ, &whole);
      s.intervals.Merge(occ);
    }
    // When nothing is ticked, or the ticked types never occur, no pauses are set and the
    // conversion goes on as for the whole recording.
    if (!s.intervals.empty()) {
      s.intervals.sort();
      XTimeList rest = s.intervals;
      rest.LogicalNot(whole);
      s.ownPauses = true;
      // The recording's own pauses are kept and the unselected stretches are added to them.
      s.pauses = trace->GetPauseList();
      s.pauses.Merge(rest);
    }
  }
  if (index == kNative && !m_split->isChecked()) s.prepare = m_native;
  // The ASCII driver asks for its export options itself when its output
  // object is made (mode 2): no second form here.

  transcode::Result result;
  if (m_split->isChecked()) {
    const unsigned seconds = static_cast<unsigned>(m_fileSize->value());
    // The job writes into locals captured by reference and the result is read right after, so this
    // relies on RunJob returning only when the job is done.
    toolkit::RunJob(this, "TranscodeWizard", [&](toolkit::JobContext& job) {
      result = transcode::ConvertSplit(*rec, path, seconds, s, &job);
      return result.ok ? 0 : 1;
    });
  } else {
    // The output object is made here: its driver may ask the user.
    std::unique_ptr<transcode::PreparedOutput> prepared = transcode::Prepare(*rec, path, s, result);
    // Backing out of a form during preparation ends here as cancelled, as does a driver's failure
    // with its error text; the writing job is then not started.
    if (!prepared) {
      Message("Error", result.cancelled ? "Operation aborted" : result.error);
      return;
    }
    toolkit::RunJob(this, "TranscodeWizard", [&](toolkit::JobContext& job) {
      result = transcode::Write(*rec, *prepared, s, &job);
      return result.ok ? 0 : 1;
    });
  }
  m_progress->setValue(0);
  m_aaPanel->setEnabled(true);
  if (result.ok) {
    std::string text = "Completed!";
    // The two differ only when ClearOfCompanions had to choose another name, and the user must be
    // told where the file went.
    if (path != chosen)
      text += "\nWritten as " + path + ": under the name chosen its files would have replaced the input's.";
    for (std::string const& note : result.notes) text += "\nNote: " + note + ".";
    Message("Congratulations!", text);
  } else {
    Message("Error", result.cancelled ? "Operation aborted" : result.error);
  }
}

// Takes the first file and ignores the others. The answer must be given to the loader before
// LoadFile, which then follows the same path as the load button.
void TFileConverterForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  m_loader->AnswerNextChoice(files.front());
  LoadFile();
}
