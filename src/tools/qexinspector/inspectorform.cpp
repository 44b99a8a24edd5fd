/*
 * Shows the header of one recording at a time and merges additional info files into it. Open reads
 * a new file into locals and replaces the shown recording only when at least its header could be
 * read; it then clears the old figures and fills the form through ShowBinState and ShowHeader.
 * m_File is the open recording or null, and the event buttons follow it through RefreshButtons.
 * m_path outlives the recording, which BitBtnUpdateClick relies on: it merges the listed files,
 * saves, closes and opens the same path again to show what was stored.
 */
#include "tools/qexinspector/inspectorform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>
#include <pugixml.hpp>

#include "driverhub/driverhub.h"
#include "formats/qex/qexhelper.h"
#include "formkit/events/evententry.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "syscore/filepath.h"
#include "syscore/recordingdialog.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/openfiles.h"
#include "toolkit/versionlabel.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

QString Text(std::string const& s) { return QString::fromStdString(s); }

// The header keeps the time of day as plain numbers ("9:5:0"); a clock reads
// with two digits a field ("09:05:00").
QString ClockOf(std::string const& plain) {
  const QStringList parts = Text(plain).split(':');
  QStringList padded;
  for (QString const& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    // A field that is no number, or a negative one, gives back the whole text as it was stored,
    // not a half-padded clock.
    if (!ok || v < 0) return Text(plain);
    padded << QString("%1").arg(v, 2, 10, QChar('0'));
  }
  return padded.join(':');
}
QString Coord(double v) { return Text(toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, 3, 3)); }

QLineEdit* Labelled(QFormLayout* form, QWidget* parent, char const* label) {
  auto* edit = new QLineEdit(parent);
  form->addRow(label, edit);
  return edit;
}

QTreeWidget* MakeView(QWidget* parent, QStringList const& columns) {
  auto* view = new QTreeWidget(parent);
  view->setHeaderLabels(columns);
  view->setRootIsDecorated(false);
  return view;
}

// Every field of the text a zero: a recording made without a calendar (a
// converted BCI2000 session) stores its begin so, which is no date.
bool AllZero(std::string const& plain, QChar separator) {
  for (QString const& p : Text(plain).split(separator)) {
    bool ok = false;
    // A field that does not parse counts as not zero: "0-0-0" is all zero, while an empty text or
    // "0-0-2021" is not.
    if (p.toInt(&ok) != 0 || !ok) return false;
  }
  return true;
}

// One constant for the Edit button's state and for the flag passed to the event editor, so that
// the two agree.
constexpr Vx::File::Caps kEditEvents = static_cast<Vx::File::Caps>(0x0801);

}  // namespace

TQexInspectorForm::TQexInspectorForm(QWidget* owner)
    : QDialog(owner), m_User(std::make_unique<UserType>("", "", 40)) {
  setWindowTitle("QexInspector");
  auto* root = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  Button1 = new QPushButton("Qex Open...", this);
  ebDataFileIn = new QLineEdit(this);
  fileRow->addWidget(Button1);
  fileRow->addWidget(ebDataFileIn, 1);
  root->addLayout(fileRow);

  auto* middle = new QHBoxLayout;
  root->addLayout(middle, 1);
  auto* fields = new QFormLayout;
  leSR = Labelled(fields, this, "SR");
  leSamples = Labelled(fields, this, "Samples");
  leChannels = Labelled(fields, this, "Sensors");
  leChannels->setReadOnly(true);
  leChannels->setText("0");
  leFirstName = Labelled(fields, this, "First Name");
  leLastName = Labelled(fields, this, "Last Name");
  leRecordingDate = Labelled(fields, this, "Recording Date");
  leRecordingTime = Labelled(fields, this, "Recording Time");
  leRecordingDuration = Labelled(fields, this, "Recording Duration");
  auto* leftColumn = new QVBoxLayout;
  leftColumn->addLayout(fields);
  auto* filters = new QGroupBox("Spatial Filters", this);
  auto* fl = new QHBoxLayout(filters);
  cbICA = new QCheckBox("Has ICA", filters);
  cbCSP = new QCheckBox("Has CSP", filters);
  // The boxes only report what the header holds, so the user cannot tick them.
  cbICA->setEnabled(false);
  cbCSP->setEnabled(false);
  fl->addWidget(cbICA);
  fl->addWidget(cbCSP);
  leftColumn->addWidget(filters);
  auto* bin = new QGroupBox("BIN File Info", this);
  auto* bl = new QVBoxLayout(bin);
  rgBinInfo = new QButtonGroup(this);
  // The ids 0 to 3 follow the order of these texts, and ShowBinState picks a button by the same
  // numbers; a change of the order must be made in both.
  int id = 0;
  for (char const* item : {"NONE (Internal)", "With Header", "Raw Data (No Header)", "NONE (MISSING!)"}) {
    auto* rb = new QRadioButton(item, bin);
    rgBinInfo->addButton(rb, id++);
    bl->addWidget(rb);
  }
  rgBinInfo->button(1)->setChecked(true);
  bin->setEnabled(false);
  leftColumn->addWidget(bin);
  leftColumn->addStretch(1);
  middle->addLayout(leftColumn);

  auto* centre = new QVBoxLayout;
  lvSensors = MakeView(this, {"Sensor Name", "Type", "2D: X", "2D: Y", "3D: X", "3D: Y", "3D: Z"});
  // The sensors of a BCI2000 recording ("StimulusCode", "StimulusType") differ
  // at their ends: every column as wide as its texts.
  formkit::FitColumnsToText(lvSensors);
  centre->addWidget(lvSensors, 2);
  ListView1 = MakeView(this, {"Fiducial Point", "X", "Y", "Z"});
  centre->addWidget(ListView1, 1);
  middle->addLayout(centre, 2);

  auto* right = new QVBoxLayout;
  auto* events = new QGroupBox("Events", this);
  auto* el = new QVBoxLayout(events);
  lvEventsState = MakeView(events, {"State", "Count", "Sec."});
  lvEventsSpot = MakeView(events, {"Spot", "Count"});
  for (QTreeWidget* v : {lvEventsState, lvEventsSpot}) {
    // The name takes what the counts leave, cut in its middle if it must be.
    v->setTextElideMode(Qt::ElideMiddle);
    v->header()->setStretchLastSection(false);
    v->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setSortingEnabled(true);
    v->sortByColumn(0, Qt::AscendingOrder);
    el->addWidget(v);
  }
  auto* evButtons = new QHBoxLayout;
  BtnViewEvents = new QPushButton("View...", events);
  BtnEditEvents = new QPushButton("Edit...", events);
  evButtons->addWidget(BtnViewEvents);
  evButtons->addWidget(BtnEditEvents);
  el->addLayout(evButtons);
  right->addWidget(events, 2);
  BtnAdditionalInfo = new QPushButton("Additional Info...", this);
  lbAdditionalInfo = new QListWidget(this);
  BtnAdditionalInfoList = new QPushButton("Clear Additional Info List", this);
  CBOverwriteInfo = new QCheckBox("Overwrite", this);
  right->addWidget(BtnAdditionalInfo);
  right->addWidget(lbAdditionalInfo, 1);
  right->addWidget(BtnAdditionalInfoList);
  right->addWidget(CBOverwriteInfo);
  middle->addLayout(right, 1);

  auto* bottom = new QHBoxLayout;
  BitBtnUpdate = new QPushButton("&Update", this);
  BitBtn1 = new QPushButton("Close", this);
  lblVersion = toolkit::MakeVersionLabel(this);
  bottom->addWidget(BitBtnUpdate);
  bottom->addWidget(BitBtn1);
  bottom->addStretch(1);
  bottom->addWidget(lblVersion);
  root->addLayout(bottom);
  formkit::FitToScreen(this, QSize(1180, 640), true);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // View and Edit share a handler; whether changes are allowed is decided there by the file, not
  // by the button.
  connect(BtnViewEvents, &QPushButton::clicked, this, [this] { BtnEditEventsClick(); });
  connect(BtnEditEvents, &QPushButton::clicked, this, [this] { BtnEditEventsClick(); });
  connect(BtnAdditionalInfo, &QPushButton::clicked, this, [this] { BtnAdditionalInfoClick(); });
  connect(BtnAdditionalInfoList, &QPushButton::clicked, this, [this] { BtnAdditionalInfoListClick(); });
  connect(BitBtnUpdate, &QPushButton::clicked, this, [this] { BitBtnUpdateClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
  RefreshButtons();
}

// The recording is closed while the form still exists, because the deletion is given a window made
// from it.
TQexInspectorForm::~TQexInspectorForm() { CloseRecording(); }

bool TQexInspectorForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) toolkit::RefreshVersionLabel(lblVersion);
  return QDialog::event(e);
}

// Gives -1 when no button is checked, as after ShowBinState finds no matching state.
int TQexInspectorForm::BinInfoItem() const { return rgBinInfo->checkedId(); }

// Closes and deletes the open recording, or does nothing without one. The shown figures and m_path
// stay, so Open clears the figures itself and an update can still reopen the path.
void TQexInspectorForm::CloseRecording() {
  if (!m_File) return;
  m_File->FileClose();
  MSWindow window(this);
  DeleteEEGFileInfo(&window, &m_File);
  m_File = nullptr;
}

// Viewing needs just an open recording, editing also one whose events can be changed. It has to
// run after m_File changes.
void TQexInspectorForm::RefreshButtons() {
  BtnViewEvents->setEnabled(m_File != nullptr);
  BtnEditEvents->setEnabled(m_File && m_File->IsFileCapableOf(kEditEvents));
}

// m_openChooser, when set, answers in place of the file dialog; OpenFiles uses this. The folder is
// remembered only for a choice made in the dialog.
void TQexInspectorForm::Button1Click() {
  std::string path;
  bool chosen = false;
  if (m_openChooser) {
    chosen = m_openChooser(path);
  } else {
    chosen = syscore::RecordingOpenDialog::ChooseFile(
        this, "Qex Open", QString::fromStdString(toolkit::LastOpenFolder()), {"Qex File (*.qex)"}, path);
    if (chosen) toolkit::RememberOpenFolder(path, m_User.get());
  }
  // A cancelled choice closes the recording; a file that is refused leaves it
  // on screen (Open replaces it only once the new one is read).
  if (chosen)
    Open(path);
  else
    CloseRecording();
  RefreshButtons();
}

// Opens in two stages: the new file is created and read while the old one stays in m_File, and the
// members change only after the last refusal. A non-zero code can still lead to a shown header,
// when at least one physical sensor is known.
void TQexInspectorForm::Open(std::string const& path) {
  DataRecord data;
  PatientRecord patient;
  data.SetFilePath(FilePath(path.c_str()));
  MSWindow window(this);
  FileInfo* file = CreateEEGFileInfo2(&window, m_User.get(), "QexFormat.QXD", 1, &patient, &data);
  if (!file) return;
  // The tolerant mode keeps the header open even when the samples cannot be.
  const int code = file->FileOpen(path.c_str(), FileInfo::kModeTolerant);
  std::string failure;
  if (code != 0) {
    // Taken first, because the text is made from the file object that is deleted below.
    failure = tracecore::OpenFailureText(path, code, file);
    std::list<SensorType const*> sensors;
    if (TraceInfoType* trace = file->GetTIT()) trace->GetSensorsList(sensors, Sensor::Physical);
    // Sensors are the sign that the header was read: with none the file is refused, with some it
    // is shown although its samples could not be opened.
    if (sensors.empty()) {
      // A refused header leaves nothing to show: the recording shown before,
      // its path and its figures stay as they were.
      file->FileClose();
      DeleteEEGFileInfo(&window, &file);
      // A file of another format is told as one, not as a damaged native header.
      if (const std::string other = toolkit::NativeOnlyText("QexInspector", path); !other.empty())
        failure = other;
      toolkit::ShowMessage(this, "The following file was not opened", failure, platform::BoxIcon::Warning);
      return;
    }
  }
  // Must come before m_File is overwritten, or the old recording could no longer be closed.
  CloseRecording();
  // Nothing of the previous recording may stand under the new file's name.
  ClearFigures();
  m_DataRecord = data;
  m_PatientRecord = patient;
  ebDataFileIn->setText(Text(path));
  m_path = path;
  m_File = file;
  ShowBinState();
  // A header that was read is shown, and the box says that only it was opened.
  if (code != 0)
    toolkit::ShowMessage(this, "Only the header of the following file was opened", failure,
                         platform::BoxIcon::Warning);
  ShowHeader();
  RefreshButtons();
}

void TQexInspectorForm::ClearFigures() {
  for (QLineEdit* e : {leSamples, leSR, leChannels, leFirstName, leLastName, leRecordingDate, leRecordingTime,
                       leRecordingDuration})
    e->clear();
  cbICA->setChecked(false);
  cbCSP->setChecked(false);
  lvSensors->clear();
  lvEventsState->clear();
  lvEventsSpot->clear();
  if (QAbstractButton* checked = rgBinInfo->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for that one step.
    rgBinInfo->setExclusive(false);
    checked->setChecked(false);
    rgBinInfo->setExclusive(true);
  }
}

// Checks the button for where the samples are kept, starting from none checked. A helper of
// another type, a link that is neither internal nor external, or an existing sample file with a
// mode above 3 leaves it so.
void TQexInspectorForm::ShowBinState() {
  if (QAbstractButton* checked = rgBinInfo->checkedButton()) {
    rgBinInfo->setExclusive(false);
    checked->setChecked(false);
    rgBinInfo->setExclusive(true);
  }
  auto* helper = m_File ? dynamic_cast<QexHelper*>(m_File->GetHelper()) : nullptr;
  if (!helper) return;
  int item = -1;
  if (helper->GetFormatModeLink() == Qex::Format::Link::Internal) {
    item = 0;
  } else if (helper->GetFormatModeLink() == Qex::Format::Link::External) {
    std::string name = m_File->GetMainFileName();
    // The sample file has the recording's name with the last three letters replaced: "run.qex"
    // gives "run.bin".
    if (name.size() > 4) name = name.substr(0, name.size() - 3) + "bin";
    const unsigned int mode = helper->GetFormatModeFile();
    if (!std::filesystem::exists(name))
      item = 3;
    else if (mode < 3)
      item = 1;
    else if (mode == 3)
      item = 2;
  }
  if (item >= 0) rgBinInfo->button(item)->setChecked(true);
}

// Fills the form from m_File and returns early without trace information; a recording without an
// events manager still gets all but the event lists. Open calls it after ClearFigures, so a text
// field skipped here is empty and not left from the file before.
void TQexInspectorForm::ShowHeader() {
  FileInfo* f = m_File;
  TraceInfoType* trace = f ? f->GetTIT() : nullptr;
  if (!trace) return;
  leSamples->setText(QString::number(f->GetNumSamples()));
  leSR->setText(QString::number(trace->GetMemDataSR()));
  std::list<SensorType const*> physical;
  trace->GetSensorsList(physical, Sensor::Physical);
  leChannels->setText(QString::number(physical.size()));
  // Only an EEGFileInfoType offers the names; with another kind both fields stay empty.
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(f)) {
    leFirstName->setText(eeg->GetPatientFirstName());
    leLastName->setText(eeg->GetPatientLastName());
  }
  // The header's date reads day-month-year ("7-3-2021"). Without a date a
  // zero time is no time of day either; with one it is midnight.
  const bool noDate = AllZero(f->GetFileRecordDate(), '-');
  leRecordingDate->setText(noDate ? QString("unknown") : Text(f->GetFileRecordDate()));
  leRecordingTime->setText(noDate && AllZero(f->GetFileRecordTime(), ':') ? QString("unknown")
                                                                          : ClockOf(f->GetFileRecordTime()));
  // The time the samples cover, as the viewers give a recording's length:
  // the pauses between its stretches are no part of it.
  if (const unsigned long long memRate = trace->GetMemDataSR(); memRate > 0) {
    const unsigned long long samples = f->GetNumSamples();
    // For 100000 samples at 256 a second: 390 whole seconds, a rest of 160 samples, 160 * 1000 /
    // 256 = 625 ms, so "00:06:30.625". Hours are not wrapped at 24, and whole seconds are shown
    // without a fraction.
    const unsigned long long seconds = samples / memRate;
    const unsigned long long ms = (samples % memRate) * 1000 / memRate;
    QString text = QString::asprintf("%02llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (ms > 0) text += QString::asprintf(".%03llu", ms);
    leRecordingDuration->setText(text);
  } else {
    leRecordingDuration->clear();
  }
  cbICA->setChecked(f->HasSpatialFilter("ICA"));
  cbCSP->setChecked(f->HasSpatialFilter("CSP"));

  lvSensors->clear();
  std::list<SensorType const*> carried;
  trace->GetSignalsList(carried, Sensor::Physical);
  // Each row needs seven fields to match the headings, so missing coordinates are filled with two
  // dashes for 2D and three for 3D.
  for (SensorType const* s : carried) {
    QStringList row{Text(s->GetName()), Text(s->GetTypeString())};
    if (s->HasCoords2D()) {
      std::array<double, 2> xy{};
      s->GetCoords2D(xy);
      row << Coord(xy[0]) << Coord(xy[1]);
    } else {
      row << "-"
          << "-";
    }
    if (s->HasCoords3D()) {
      std::array<double, 3> xyz{};
      s->GetCoords3D(xyz);
      row << Coord(xyz[0]) << Coord(xyz[1]) << Coord(xyz[2]);
    } else {
      row << "-"
          << "-"
          << "-";
    }
    new QTreeWidgetItem(lvSensors, row);
  }
  formkit::WidenToColumns(lvSensors);

  lvEventsState->clear();
  lvEventsSpot->clear();
  EventsManager* events = f->GetEvMgr();
  if (!events) return;
  const unsigned int rate = events->GetEventsSR();
  const XTimeInterval range = trace->GetRecTimeInterval();
  EventsManager::CountMap states, spots;
  events->GetEventsCountMap(states, Event::Class::State, false);
  for (auto const& [type, count] : states) {
    XTimeList occurrences;
    events->GetEventsOccurrences(type, occurrences, &range);
    uint32_t samples = 0;
    // Durations are summed in samples and divided once, which loses less than rounding each: three
    // states of 300 samples at a rate of 200 give 900 / 200 = 4 s, not 3 x 1 = 3.
    for (XTimeInterval const& interval : occurrences) samples += interval.GetDuration(rate);
    auto* item = new QTreeWidgetItem(lvEventsState, {type->GetLabel(), QString::number(count)});
    item->setText(2, QString::number(rate ? samples / rate : 0));
  }
  events->GetEventsCountMap(spots, Event::Class::Spot, false);
  for (auto const& [type, count] : spots)
    new QTreeWidgetItem(lvEventsSpot, {type->GetLabel(), QString::number(count)});
  for (QTreeWidget* v : {lvEventsState, lvEventsSpot}) FitNames(v);
}

void TQexInspectorForm::FitNames(QTreeWidget* view) {
  // Look-alike names ("StimulusCode_07" among 25 others) differ at their
  // ends: the counts keep their room, the names take the rest and the lists
  // widen to the longest name (within reason), so that every name is read.
  for (int c = 1; c < view->columnCount(); ++c) view->resizeColumnToContents(c);
  formkit::WidenToColumns(view);
}

void TQexInspectorForm::BtnEditEventsClick() {
  // The button state alone does not guarantee an events manager and trace information, and both
  // are dereferenced below.
  if (!m_File || !m_File->GetEvMgr() || !m_File->GetTIT()) return;
  UserType user("", "", 40);
  EditEvent(nullptr, &user, *m_File->GetEvMgr(), *m_File->GetTIT(), nullptr,
            m_File->IsFileCapableOf(kEditEvents));
}

// Only queues the file: nothing is read until the update. A cancelled choice adds nothing, and
// each path goes into m_InfoFiles together with its file name in the list, so the two stay in
// step.
void TQexInspectorForm::BtnAdditionalInfoClick() {
  std::string path;
  if (m_infoChooser) {
    if (!m_infoChooser(path)) return;
  } else {
    const QString file = QFileDialog::getOpenFileName(this, "Additional Info", QString(),
                                                      "XML File (*.xml);;BCI Encoder (*.enc)");
    if (file.isEmpty()) return;
    path = file.toStdString();
  }
  m_InfoFiles.push_back(path);
  lbAdditionalInfo->addItem(Text(std::filesystem::path(path).filename().string()));
}

// Both lists are emptied together; info already merged into the header is not affected.
void TQexInspectorForm::BtnAdditionalInfoListClick() {
  lbAdditionalInfo->clear();
  m_InfoFiles.clear();
}

namespace qexinspector {

// A result of 0 means that the file added nothing, which BitBtnUpdateClick reports by path.
int AddInfoFile(ZizoderezHelper& header, std::string const& path, bool overwrite) {
  // The recording's own elements stay as the recording wrote them.
  return qexformat::MergeInfoFile(header, path, overwrite);
}

}  // namespace qexinspector

// Merges all queued files into the header in memory, saves once and reopens the recording. A file
// that adds nothing does not stop the others. The queue itself is kept until it is cleared by its
// button.
void TQexInspectorForm::BitBtnUpdateClick() {
  if (m_InfoFiles.empty()) return;
  if (!m_File || !m_File->GetHelper()) {
    toolkit::ShowMessage(this, "QexInspector", "Open a recording before updating its header.",
                         platform::BoxIcon::Warning);
    return;
  }
  std::string nothing;
  for (std::string const& path : m_InfoFiles)
    if (qexinspector::AddInfoFile(*m_File->GetHelper(), path, CBOverwriteInfo->isChecked()) == 0)
      nothing += "\n" + path;
  const int saved = m_File->SaveData();
  // After a failed save the recording stays open, and the message about files that added nothing
  // is not shown.
  if (saved <= 0) {
    toolkit::ShowMessage(this, "QexInspector", "The header of " + m_path + " could not be saved.",
                         platform::BoxIcon::Warning);
    return;
  }
  if (!nothing.empty())
    toolkit::ShowMessage(
        this, "QexInspector",
        "These files could not be read or hold no \"DOC\" element; they added nothing:" + nothing,
        platform::BoxIcon::Warning);
  // The header as it now stands on disk, read by a recording of its own.
  CloseRecording();
  // The recording is closed beforehand here, while Open alone would keep the old one until the new
  // one is read; m_path survives the closing.
  Open(m_path);
  RefreshButtons();
}

// Only the first file is opened, through the same handler as a click on the button, with a chooser
// that answers with its path.
void TQexInspectorForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  toolkit::ClickAnswered(
      m_openChooser,
      [&files](std::string& path) {
        path = files.front();
        return true;
      },
      [this] { Button1Click(); });
}
