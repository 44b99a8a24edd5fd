/*
 * Loads two recordings into twin panels and merges the ticked sensors of both into one native
 * recording. A load opens the chosen file first, and only then drops what the panel held and
 * refills its sensor list, summary and spot types; picking a type lists its instances. The list
 * entries carry bare pointers to sensors and events, and the merge builds its request straight
 * from them, so both recordings have to stay open until it has ended. The dialogs sit behind
 * replaceable functions, which lets files named at start take the same path as picked ones.
 */
#include "tools/channeljoiner/mergerform.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>

#include "driverhub/driverhub.h"
#include "formkit/helpers/screenfit.h"
#include "platform/os/folders.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"
#include "toolkit/openfiles.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tools/channeljoiner/merge.h"
#include "tools/concatenator/joinerui.h"
#include "tools/concatenator/nativeoutput.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

// Lets these pointers be stored as item data in the lists and read back with value<>(). The items
// own nothing: a pointer is good only as long as the object it points to.
Q_DECLARE_METATYPE(SensorType const*)
Q_DECLARE_METATYPE(XSingleEvent const*)
Q_DECLARE_METATYPE(XEventType const*)

TFileMergerForm::TFileMergerForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TFileMergerForm");
  setWindowTitle("ChannelJoiner");
  auto* panels = new QHBoxLayout;
  panels->addWidget(MakePanel(0, "File 1"), 1);

  auto* middle = new QVBoxLayout;
  auto* mode = new QGroupBox("Alignment/Sync Mode", this);
  mode->setObjectName("rgAlignmentMode");
  m_fileBegin = new QRadioButton("File Begin", mode);
  m_syncEvent = new QRadioButton("Sync Event", mode);
  m_fileBegin->setChecked(true);
  auto* group = new QButtonGroup(mode);
  // The ids 0 and 1 are what rgAlignmentModeClick receives; it takes 1 as Sync Event and anything
  // else as File Begin.
  group->addButton(m_fileBegin, 0);
  group->addButton(m_syncEvent, 1);
  auto* modeLayout = new QVBoxLayout(mode);
  modeLayout->addWidget(m_fileBegin);
  modeLayout->addWidget(m_syncEvent);
  auto* options = new QGroupBox("Output Options", this);
  auto* optionsLayout = new QHBoxLayout(options);
  optionsLayout->addWidget(new QLabel("SR", options));
  m_udOutSR = new QSpinBox(options);
  m_udOutSR->setObjectName("udOutSR");
  // The spin box clamps whatever is set later to this range. 256 shows until the first load puts a
  // recording's own rate here.
  m_udOutSR->setRange(1, 32767);
  m_udOutSR->setValue(256);
  optionsLayout->addWidget(m_udOutSR);
  m_btnSum = new QPushButton("Sum ...", this);
  m_btnSum->setObjectName("BtnSum");
  m_btnSum->setEnabled(false);
  m_btnMerge = new QPushButton("Merge ...", this);
  m_btnMerge->setObjectName("BtnMerge");
  m_btnMerge->setEnabled(false);
  middle->addWidget(mode);
  middle->addWidget(options);
  middle->addWidget(m_btnSum);
  middle->addWidget(m_btnMerge);
  middle->addStretch();
  panels->addLayout(middle);
  panels->addWidget(MakePanel(1, "File 2"), 1);

  auto* bottom = new QHBoxLayout;
  const joiner::ProgressRow progressRow = joiner::AddProgressRow(this, bottom);
  m_pgConvert = progressRow.progress;
  m_lblVersion = progressRow.version;
  m_btnClose = progressRow.close;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panels, 1);
  layout->addLayout(bottom);
  formkit::FitToScreen(this, QSize(1100, 640));

  // Both choosers are plain function members, so SetOpenChooser and SetSaveChooser can put an
  // answer in place of a dialog. front() relies on ChooseRecordings leaving at least one path when
  // it returns true.
  m_open = [this](std::vector<std::string> const& filters, std::string& path, int& index) {
    std::vector<std::string> paths;
    if (!toolkit::ChooseRecordings(this, &m_user, filters, std::string(), false, paths, index)) return false;
    path = paths.front();
    return true;
  };
  m_save = [this](std::string const& proposal, std::string& path) {
    return joiner::AskQexSavePath(this, proposal, path);
  };

  // idClicked reports user clicks only, so the setChecked call inside the handler cannot bring it
  // back here.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { rgAlignmentModeClick(id); });
  connect(m_btnMerge, &QPushButton::clicked, this, [this] { BtnMergeClick(); });
  connect(m_btnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
}

QWidget* TFileMergerForm::MakePanel(int n, char const* title) {
  Panel& p = m_panels[n];
  // Object names count from 1 while panels count from 0: panel 0 gets "ebFile_1", panel 1 gets
  // "ebFile_2".
  const QString suffix = QString("_%1").arg(n + 1);
  auto* box = new QGroupBox(title, this);
  p.load = new QPushButton("Load...", box);
  p.load->setObjectName("BitBtnLoad" + suffix);
  p.file = new QLineEdit(box);
  p.file->setObjectName("ebFile" + suffix);
  p.file->setReadOnly(true);
  p.memo = new QPlainTextEdit(box);
  p.memo->setObjectName("MemoFileIn" + suffix);
  p.memo->setReadOnly(true);
  p.memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  p.memo->setMaximumHeight(110);
  p.sensors = new QTreeWidget(box);
  p.sensors->setObjectName("lvSensors" + suffix);
  p.sensors->setHeaderLabels({"Sensor", "Type"});
  p.sensors->setRootIsDecorated(false);
  p.sync = new QGroupBox("Sync Event ", box);
  p.sync->setObjectName("gbFile" + suffix);
  p.types = new QComboBox(p.sync);
  p.types->setObjectName("cbSpot" + suffix);
  p.types->setMaxVisibleItems(24);
  p.spots = new QTreeWidget(p.sync);
  p.spots->setObjectName("lvSpot" + suffix);
  p.spots->setHeaderLabels({"Spot", "Time"});
  p.spots->setRootIsDecorated(false);
  p.spots->setSortingEnabled(true);
  p.spots->sortByColumn(0, Qt::AscendingOrder);
  auto* syncLayout = new QVBoxLayout(p.sync);
  syncLayout->addWidget(new QLabel("Type", p.sync));
  syncLayout->addWidget(p.types);
  syncLayout->addWidget(new QLabel("Instance", p.sync));
  syncLayout->addWidget(p.spots);
  // Matches File Begin being the mode checked at start; rgAlignmentModeClick shows and hides both
  // groups together from then on.
  p.sync->setVisible(false);
  auto* row = new QHBoxLayout;
  row->addWidget(p.load);
  row->addWidget(p.file, 1);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(row);
  layout->addWidget(p.memo);
  layout->addWidget(p.sensors, 1);
  layout->addWidget(p.sync, 1);

  // The panel number is captured by value, so one handler serves both sides. Every change of the
  // spot selection has to reach UpdateMergeButton, because in Sync Event mode the selection alone
  // decides whether merging is possible.
  connect(p.load, &QPushButton::clicked, this, [this, n] { BitBtnLoadClick(n); });
  connect(p.types, &QComboBox::currentIndexChanged, this, [this, n] { cbSpotChange(n); });
  connect(p.spots, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMergeButton(); });
  return box;
}

TFileMergerForm::~TFileMergerForm() {
  Release(m_panels[0]);
  Release(m_panels[1]);
}

void TFileMergerForm::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(m_lblVersion);
  QWidget::showEvent(event);
}

// Closes and deletes the panel's recording, and does nothing on an empty panel. Clearing the
// pointer at the end makes a second call harmless, which happens when the Close button has
// released both panels and the destructor releases them again.
void TFileMergerForm::Release(Panel& p) {
  if (!p.recording) return;
  p.recording->FileClose();
  MSWindow window(this);
  DeleteEEGFileInfo(&window, &p.recording);
  p.recording = nullptr;
}

// Asks for a file, turns it down early if it cannot be read or has no reader, and otherwise hands
// it to OpenRecording. The early returns come before anything in the panel has changed, so the
// Merge button needs no update there.
void TFileMergerForm::BitBtnLoadClick(int n) {
  Panel& p = m_panels[n];
  std::list<FileTypeDescr> formats;
  GetSupportedFilesList(formats);
  std::map<int, FileTypeDescr const*> numbered;
  const std::string filter = toolkit::BuildOpenFilter(formats, numbered);
  std::string path;
  int index = 0;
  const std::vector<std::string> filters = toolkit::DialogFilters(filter);
  if (m_open && m_open(filters, path, index)) {
    // The reader is the one the file's name asks for, whatever entry the dialog showed.
    index = toolkit::MatchingFilter(filters, index, path);
    // Tested before a reader is looked for, so that a file without read permission is reported
    // with that reason and not as an unknown format.
    if (access(path.c_str(), R_OK) != 0) {
      joiner::ShowBox(this, "Unable to access the file:", path + "\n" + platform::UnreadableReason(path));
      return;
    }
    if (const std::string why = toolkit::NoReaderOfFile(numbered, path); !why.empty()) {
      joiner::ShowBox(this, "The following file was not opened", path + "\n" + why,
                      platform::BoxIcon::Warning);
      return;
    }
    // The caption and the output name offered come from a recording loaded,
    // never from a file that was refused; a refused pick leaves the panel and
    // the output rate as they were.
    if (OpenRecording(p, toolkit::FormatForFile(numbered, index, path), path)) {
      m_lastPath = path;
      setWindowTitle(QString::fromStdString(path));
      // The higher of the two rates is shown: with 256 Hz in this panel and 512 Hz in the other,
      // the box goes to 512. With the other panel empty, this recording's rate stands.
      unsigned int rate = p.recording->GetTIT()->GetMemDataSR();
      if (FileInfo* other = m_panels[1 - n].recording) rate = std::max(rate, other->GetTIT()->GetMemDataSR());
      m_udOutSR->setValue(static_cast<int>(rate));
    }
  }
  // A successful load has emptied this panel's spot list, so in Sync Event mode the button goes
  // off again until an instance is picked.
  UpdateMergeButton();
}

// Opens the file and fills the panel from it; returns null, with the panel untouched, if it does
// not open. The header does not declare FileTypeDescr, so the descriptor arrives as void const*:
// callers have to pass a FileTypeDescr or null, as nothing checks the cast.
FileInfo* TFileMergerForm::OpenRecording(Panel& p, void const* descriptor, std::string const& path) {
  auto const* format = static_cast<FileTypeDescr const*>(descriptor);
  PatientRecord patient;
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  if (format) data.SetDriverName(format->GetName());
  // The panel's recording and the sensors ticked on it stay until the new
  // file has opened.
  FileInfo* rec = toolkit::OpenPickedRecording(this, &m_user, format, path, patient, data);
  if (!rec) return nullptr;
  // From here on the old recording is gone, so the lists holding pointers into it are emptied
  // before anything else uses them. Clearing the type box may run cbSpotChange, which finds no
  // current type and adds nothing.
  Release(p);
  p.sensors->clear();
  p.spots->clear();
  p.types->clear();
  p.file->clear();
  p.memo->clear();
  p.recording = rec;
  TraceInfoType* trace = rec->GetTIT();
  const unsigned int rate = trace->GetMemDataSR();
  p.file->setText(QString::fromStdString(path));
  std::list<SensorType const*> sensors;
  trace->GetSignalsList(sensors, Sensor::Physical);
  for (SensorType const* s : sensors) {
    auto* item = new QTreeWidgetItem(p.sensors);
    item->setText(0, QString::fromStdString(s->GetName()));
    item->setText(1, QString::fromStdString(s->GetTypeString()));
    item->setCheckState(0, Qt::Checked);
    // Checked() reads this pointer back for the merge request, so the displayed name and type are
    // never used to look a sensor up.
    item->setData(0, Qt::UserRole, QVariant::fromValue(s));
  }
  QStringList memo;
  std::string subject;
  // Both tests are needed: the recording may be of another class, and a std::string must not be
  // built from a null name. In either case the first summary line stays empty.
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(rec); eeg && eeg->GetPatientName())
    subject = eeg->GetPatientName();
  memo << QString::fromStdString(subject);
  memo << QString("SR: %1 Hz").arg(rate);
  // A rate of 0 gives a duration of 0 instead of a division by zero.
  memo << QString("Duration: %1 sec.").arg(rate ? trace->GetNumSamples(Sample::Real, rate) / rate : 0);
  if (EventsManager* events = rec->GetEvMgr()) {
    EventsManager::CountMap states, spots;
    events->GetEventsCountMap(states, Event::Class::State, false);
    for (auto const& [type, count] : states)
      if (count) memo << QString("%1:\t%2").arg(type->GetLabel()).arg(count);
    events->GetEventsCountMap(spots, Event::Class::Spot, false);
    // Adding the first entry to an empty combo box makes it current and would run cbSpotChange in
    // the middle of the fill. The signals stay blocked through the reset to -1, so a fresh
    // recording starts with no type chosen and no instances listed.
    QSignalBlocker block(p.types);
    for (auto const& [type, count] : spots)
      if (count) p.types->addItem(type->GetLabel(), QVariant::fromValue(type));
    // Sorting the model moves whole items, so each event type pointer stays with its label.
    p.types->model()->sort(0);
    p.types->setCurrentIndex(-1);
  }
  p.memo->setPlainText(memo.join('\n'));
  return rec;
}

// Lists the instances of the chosen type. With no type chosen, currentData() is an invalid
// variant, value<>() gives null, and the list just stays empty.
void TFileMergerForm::cbSpotChange(int n) {
  Panel& p = m_panels[n];
  p.spots->clear();
  auto const* type = p.types->currentData().value<XEventType const*>();
  if (type && p.recording && p.recording->GetEvMgr()) {
    std::list<XSingleEvent*> events;
    p.recording->GetEvMgr()->GetEventsOfType(events, type, true);
    for (XSingleEvent const* e : events) {
      // The list is sorted and may move a row as soon as its text is set, so the row is filled
      // through its item and not by its position.
      auto* item = new QTreeWidgetItem(p.spots);
      item->setText(0, QString::fromUtf8(e->GetName()));
      item->setText(1, QString::fromStdString(e->GetBeginTime()->GetString(XTime::dtTimeMs)));
      item->setData(0, Qt::UserRole, QVariant::fromValue(e));
    }
  }
  UpdateMergeButton();
}

// Sets the radio button as well, so that a direct call with an id leaves the window in the same
// state as a click.
void TFileMergerForm::rgAlignmentModeClick(int item) {
  (item == 1 ? m_syncEvent : m_fileBegin)->setChecked(true);
  m_panels[0].sync->setVisible(item == 1);
  m_panels[1].sync->setVisible(item == 1);
  UpdateMergeButton();
}

void TFileMergerForm::UpdateMergeButton() {
  bool on = m_panels[0].recording && m_panels[1].recording;
  // Sync Event needs an instance selected on both sides: with one picked in File 1 and none in
  // File 2, merging stays off. File Begin needs just the two recordings.
  if (m_syncEvent->isChecked())
    on = !m_panels[0].spots->selectedItems().isEmpty() && !m_panels[1].spots->selectedItems().isEmpty();
  m_btnMerge->setEnabled(on);
}

// Puts the questions one after the other and stops at the first answer other than Yes, so a later
// question is not shown once the merge has been declined.
bool TFileMergerForm::CanMerge() {
  if (!m_panels[0].recording || !m_panels[1].recording) return false;
  for (std::string const& q : joiner::MergeQuestions(m_panels[0].recording, m_panels[1].recording))
    if (joiner::ShowBox(this, "Warning", q, platform::BoxIcon::Warning, platform::BoxButtons::YesNo) !=
        platform::BoxAnswer::Yes)
      return false;
  return true;
}

namespace {

// The ticked sensors in list order. With nothing ticked the result is empty, which the merge takes
// as all physical signals of that recording.
std::list<SensorType const*> Checked(QTreeWidget* view) {
  std::list<SensorType const*> out;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i)->checkState(0) == Qt::Checked)
      out.push_back(view->topLevelItem(i)->data(0, Qt::UserRole).value<SensorType const*>());
  return out;
}

XSingleEvent const* Selected(QTreeWidget* view) {
  auto items = view->selectedItems();
  return items.isEmpty() ? nullptr : items.front()->data(0, Qt::UserRole).value<XSingleEvent const*>();
}

}  // namespace

// Takes folder and name from the recording loaded last: after "a.edf" in File 1 and "b.edf" in
// File 2, the offer starts as "b.qex" next to "b.edf".
std::string TFileMergerForm::ProposedOutput() const {
  std::string proposal = std::filesystem::path(m_lastPath).replace_extension(".qex").string();
  // Never one of the inputs (a native recording's own name, which the merge
  // would refuse, and a slip in the dialog would lose): a free name, as the
  // converters give.
  std::vector<std::string> inputs;
  bool isInput = false;
  // Both panels are checked, not just the one the name came from, since the proposal may equally
  // hit a file of the other recording.
  for (Panel const& p : m_panels) {
    if (!p.recording) continue;
    for (std::string const& name : p.recording->GetFileNames()) inputs.push_back(name);
    inputs.push_back(p.recording->GetMainFileName());
    isInput = isInput || transcode::IsInputFile(*p.recording, proposal);
  }
  if (isInput) proposal = transcode::FreeName(proposal);
  return transcode::ClearOfCompanions(proposal, inputs, true);
}

// Asks the questions first and the output name second; a No or a cancelled dialog ends here,
// before any output object exists.
void TFileMergerForm::BtnMergeClick() {
  if (!CanMerge()) return;
  std::string path;
  if (!m_save || !m_save(ProposedOutput(), path)) return;
  joiner::MergeRequest request;
  request.first = m_panels[0].recording;
  request.second = m_panels[1].recording;
  request.sensors1 = Checked(m_panels[0].sensors);
  request.sensors2 = Checked(m_panels[1].sensors);
  request.alignment = m_syncEvent->isChecked() ? joiner::Alignment::SyncEvent : joiner::Alignment::FileBegin;
  request.event1 = Selected(m_panels[0].spots);
  request.event2 = Selected(m_panels[1].spots);
  request.output = path;
  // Declared before the output, which is given its address, so that it is destroyed after it.
  MSWindow window(this);
  joiner::NativeOutput output(&window, &m_user);
  joiner::JoinReport report;
  m_pgConvert->setValue(0);
  toolkit::RunJob(this, "Merge", [&](toolkit::JobContext& job) {
    // The outcome travels in the report, captured by reference and read below once RunJob has
    // returned; the 0 or 1 returned by the job is not looked at. The progress callback returns
    // true when the user has asked to stop.
    report =
        joiner::MergeRecordings(request, output, [&job](unsigned long long done, unsigned long long total) {
          job.Progress(done, total);
          return job.StopRequested();
        });
    if (!report.ok) output.Discard();
    return report.ok ? 0 : 1;
  });
  m_pgConvert->setValue(0);
  if (report.ok)
    joiner::ShowBox(this, report.caption, report.text, platform::BoxIcon::None);
  else
    joiner::ShowBox(this, report.caption, report.text);
}

void TFileMergerForm::BitBtnCloseClick() {
  Release(m_panels[0]);
  Release(m_panels[1]);
  close();
}

// Loads at most two files, the first into panel 0 and the second into panel 1; further names are
// ignored. Each load runs the normal handler with a chooser that answers with the given file, so
// the same checks and messages apply.
void TFileMergerForm::OpenFiles(std::vector<std::string> const& files) {
  for (int n = 0; n < 2 && n < static_cast<int>(files.size()); ++n) {
    std::string const& file = files[static_cast<size_t>(n)];
    toolkit::ClickAnswered(
        m_open,
        [&file](std::vector<std::string> const& filters, std::string& path, int& index) {
          path = file;
          // The chooser's index counts from 1, so a result below that for a name without a
          // matching entry is raised to the first entry.
          index = std::max(1, toolkit::MatchingFilter(filters, 0, file));
          return true;
        },
        [this, n] { BitBtnLoadClick(n); });
  }
}
