#include "tools/concatenator/appenderform.h"

#include <strings.h>
#include <unistd.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>

#include "driverhub/driverhub.h"
#include "driverhub/openfilters.h"
#include "formkit/helpers/screenfit.h"
#include "platform/os/folders.h"
#include "syscore/msgbox.h"
#include "syscore/recordingdialog.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"
#include "toolkit/openfiles.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tools/concatenator/concatenation.h"
#include "tools/concatenator/joinerui.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

constexpr char kTitle[] = "Concatenator";
constexpr char kNativeOnly[] =
    "It is not in the native format (*.qex): only native recordings can be concatenated. Convert it first.";

QStringList ToQStrings(std::vector<std::string> const& v) {
  QStringList l;
  for (auto const& s : v) l << QString::fromStdString(s);
  return l;
}

}  // namespace

TFileAppenderForm::TFileAppenderForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TFileAppenderForm");
  setWindowTitle(kTitle);
  m_btnLoad = new QPushButton("Load File...", this);
  m_btnLoad->setObjectName("BitBtnLoad");
  m_btnClear = new QPushButton("Clear list...", this);
  m_btnClear->setObjectName("BitBtnClearList");
  m_lvFiles = new QTreeWidget(this);
  m_lvFiles->setObjectName("lvFiles");
  m_lvFiles->setHeaderLabels({"File Name", "File SR", "Duration (ms)", "Sensors"});
  m_lvFiles->setRootIsDecorated(false);
  m_lvFiles->setColumnWidth(0, 620);
  // The headings show whole, whatever the font's size.
  m_lvFiles->setColumnWidth(2, std::max(80, m_lvFiles->header()->sectionSizeHint(2)));
  m_lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_leFilesCount = new QLineEdit(this);
  m_leFilesCount->setObjectName("leFilesCount");
  m_leFilesCount->setReadOnly(true);
  m_lvSensors = new QTreeWidget(this);
  m_lvSensors->setObjectName("lvSensors");
  m_lvSensors->setHeaderLabels({"Sensor", "Occ."});
  m_lvSensors->setRootIsDecorated(false);
  m_lvSensors->setColumnWidth(0, 90);
  m_lvSensors->setColumnWidth(1, 45);
  m_lvSensors->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_lvSensors->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_lvSensors->setMaximumWidth(190);
  m_btnAppend = new QPushButton("Append...", this);
  m_btnAppend->setObjectName("BtnAppend");
  m_btnAppend->setEnabled(false);

  auto* top = new QHBoxLayout;
  top->addWidget(m_btnLoad);
  top->addWidget(m_btnClear);
  top->addStretch();
  top->addWidget(new QLabel("Nr. of Files", this));
  top->addWidget(m_leFilesCount);
  auto* lists = new QHBoxLayout;
  lists->addWidget(m_lvFiles, 1);
  lists->addWidget(m_lvSensors);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_btnAppend);
  const joiner::ProgressRow progressRow = joiner::AddProgressRow(this, bottom);
  m_pgConvert = progressRow.progress;
  m_lblVersion = progressRow.version;
  m_btnClose = progressRow.close;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(lists, 1);
  layout->addLayout(bottom);
  formkit::FitToScreen(this, QSize(1180, 520));

  m_open = [this](std::vector<std::string> const& filters, std::vector<std::string>& paths, int& index) {
    const QString folder =
        QString::fromStdString(m_lastFile.empty() ? toolkit::LastOpenFolder()
                                                  : std::filesystem::path(m_lastFile).parent_path().string());
    if (!syscore::RecordingOpenDialog::ChooseFiles(this, QString(), folder, ToQStrings(filters), paths,
                                                   &index))
      return false;
    if (!paths.empty()) toolkit::RememberOpenFolder(paths.front(), &m_user);
    return true;
  };
  m_save = [this](std::string const& proposal, std::string& path) {
    return joiner::AskQexSavePath(this, proposal, path);
  };

  connect(m_btnLoad, &QPushButton::clicked, this, [this] { BitBtnLoadClick(); });
  connect(m_btnClear, &QPushButton::clicked, this, [this] { BitBtnClearListClick(); });
  connect(m_btnAppend, &QPushButton::clicked, this, [this] { BtnAppendClick(); });
  connect(m_btnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
}

TFileAppenderForm::~TFileAppenderForm() { CloseAll(); }

void TFileAppenderForm::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(m_lblVersion);
  QWidget::showEvent(event);
}

void TFileAppenderForm::CloseAll() {
  MSWindow window(this);
  for (FileInfo* r : m_inputs) {
    r->FileClose();
    DeleteEEGFileInfo(&window, &r);
  }
  m_inputs.clear();
}

void TFileAppenderForm::BitBtnLoadClick() {
  std::list<FileTypeDescr> formats;
  if (GetSupportedFilesList(formats) == 0 || formats.empty()) return;
  std::map<int, FileTypeDescr const*> numbered;
  const std::string filter = toolkit::BuildOpenFilter(formats, numbered);
  std::vector<std::string> paths;
  int index = 0;
  const std::vector<std::string> filters = toolkit::DialogFilters(filter);
  // Only native recordings are concatenated: the dialog offers their entry
  // and all files (whatever else is picked is refused in words below), not
  // the formats it would then refuse.
  std::vector<std::string> offered;
  int native = 0;
  for (auto const& [number, format] : numbered)
    if (strcasecmp(format->m_sDriverFileName.c_str(), "QexFormat.QXD") == 0) {
      offered.push_back(filters[static_cast<size_t>(number)]);
      native = number + 1;
    }
  offered.push_back(driverhub::RecordingOpenFilters({}).back());
  if (!m_open || !m_open(offered, paths, index) || paths.empty()) return;
  // The reader is the one the file's name asks for (the native one when no
  // format claims it), whatever entry the dialog showed.
  index = toolkit::MatchingFilter(filters, native, paths.front());
  m_lastFile = paths.front();
  MSWindow window(this);
  auto refuse = [this](std::string const& text) {
    joiner::ShowBox(this, "The following file was not opened", text, platform::BoxIcon::Warning);
  };
  bool titled = false;
  for (std::string const& path : paths) {
    // Each file by its own reader: files of several formats may be chosen at once.
    FileTypeDescr const* format =
        toolkit::FormatForFile(numbered, toolkit::MatchingFilter(filters, index, path), path);
    if (access(path.c_str(), R_OK) != 0) {
      joiner::ShowBox(this, "Unable to access the file:", path + "\n" + platform::UnreadableReason(path),
                      platform::BoxIcon::Warning);
      continue;
    }
    if (const std::string why = toolkit::NoReaderOfFile(numbered, path); !why.empty()) {
      refuse(path + "\n" + why);
      continue;
    }
    if (!format) continue;
    // A recording of another format is refused before its reader opens it:
    // what that reader would tell (a file cut short that opens with what it
    // holds) would stand beside a refusal that says the file is not opened.
    if (strcasecmp(format->m_sDriverFileName.c_str(), "QexFormat.QXD") != 0) {
      refuse(path + "\nIt is a recording of another format (" + format->GetDescription() +
             "), not in the native format (*.qex): only native recordings can be concatenated. Convert it "
             "first.");
      continue;
    }
    PatientRecord patient;
    DataRecord data;
    data.SetFilePath(FilePath(path.c_str()));
    data.SetDriverName(format->GetName());
    FileInfo* rec = CreateEEGFileInfo3(&window, &m_user, format, 1, &patient, &data);
    if (!rec) continue;
    const unsigned long long boxes = syscore::BoxesShown();
    if (const int code = rec->FileOpen(path.c_str(), 0); code != 0) {
      // One box a file: the driver's, when it told the user why already.
      if (syscore::BoxesShown() == boxes)
        joiner::ShowBox(this, "The following file was not opened",
                        tracecore::OpenFailureText(path, code, rec), platform::BoxIcon::Warning);
      DeleteEEGFileInfo(&window, &rec);
      continue;
    }
    // Only native recordings can be appended; others are closed again.
    if (!joiner::IsNative(rec) || !rec->GetTIT()) {
      rec->FileClose();
      DeleteEEGFileInfo(&window, &rec);
      refuse(path + "\n" + kNativeOnly);
      continue;
    }
    m_inputs.push_back(rec);
    // The caption names a recording the list holds, never a refused file.
    if (!titled) setWindowTitle(QString::fromStdString(path));
    titled = true;
  }
  RefreshFileList();
  RefreshSensorList();
}

void TFileAppenderForm::RefreshFileList() {
  m_btnAppend->setEnabled(m_inputs.size() > 1);
  m_lvFiles->clear();
  const unsigned int firstRate = m_inputs.empty() ? 0 : m_inputs.front()->GetTIT()->GetMemDataSR();
  for (FileInfo* r : m_inputs) {
    TraceInfoType* trace = r->GetTIT();
    const unsigned int rate = trace->GetMemDataSR();
    const unsigned long long samples = trace->GetNumSamples(Sample::Real, rate);
    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::Physical);
    auto* item = new QTreeWidgetItem(m_lvFiles);
    item->setText(0, QString::fromStdString(r->GetMainFileName()));
    item->setText(1, QString::number(rate));
    item->setText(2, QString::number(rate ? samples * 1000 / rate : 0));
    item->setText(3, QString::number(sensors.size()));
    item->setCheckState(0, rate == firstRate ? ::Qt::Checked : ::Qt::Unchecked);
  }
  m_leFilesCount->setText(QString::number(m_inputs.size()));
}

void TFileAppenderForm::RefreshSensorList() {
  m_lvSensors->clear();
  std::map<std::string, size_t> counts;  // byte order of the names
  for (FileInfo* r : m_inputs) {
    std::list<SensorType const*> sensors;
    r->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
    for (SensorType const* s : sensors) ++counts[s->GetName()];
  }
  for (auto const& [name, count] : counts) {
    auto* item = new QTreeWidgetItem(m_lvSensors);
    item->setText(0, QString::fromStdString(name));
    item->setText(1, QString::number(count));
    item->setTextAlignment(1, ::Qt::AlignRight | ::Qt::AlignVCenter);
    item->setCheckState(0, count == m_inputs.size() ? ::Qt::Checked : ::Qt::Unchecked);
  }
  if (counts.empty()) m_btnAppend->setEnabled(false);
}

void TFileAppenderForm::BitBtnClearListClick() {
  CloseAll();
  // The caption names a recording the list holds: none now.
  setWindowTitle(kTitle);
  RefreshFileList();
  RefreshSensorList();
}

void TFileAppenderForm::BitBtnCloseClick() {
  CloseAll();
  close();
}

void TFileAppenderForm::BtnAppendClick() {
  if (m_inputs.empty()) return;
  std::vector<std::string> names;
  for (FileInfo* r : m_inputs) names.push_back(r->GetMainFileName());
  // Beside the first recording taken, not the first file chosen (which may
  // have been refused).
  const std::string folder =
      std::filesystem::path(m_inputs.front()->GetMainFileName()).parent_path().string();
  const std::string proposal = joiner::ProposedAppendName(names, folder);
  std::string path;
  if (!m_save || !m_save(proposal, path)) return;

  std::vector<std::string> checked;
  for (int i = 0; i < m_lvSensors->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_lvSensors->topLevelItem(i);
    if (item->checkState(0) == ::Qt::Checked) checked.push_back(item->text(0).toStdString());
  }
  MSWindow window(this);
  joiner::NativeOutput output(&window, &m_user);
  joiner::JoinReport report;
  m_pgConvert->setValue(0);
  toolkit::RunJob(this, "Append", [&](toolkit::JobContext& job) {
    report = joiner::AppendRecordings(m_inputs, checked, path, output,
                                      [&job](unsigned long long done, unsigned long long total) {
                                        job.Progress(done, total);
                                        return job.StopRequested();
                                      });
    // A failed run drops the output here, on the thread that made it.
    if (!report.ok) output.Discard();
    return report.ok ? 0 : 1;
  });
  m_pgConvert->setMaximum(100);
  m_pgConvert->setValue(report.ok ? 100 : 0);
  if (!report.ok) joiner::ShowBox(this, report.caption, report.text);
}

void TFileAppenderForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  toolkit::ClickAnswered(
      m_open,
      [&files](std::vector<std::string> const&, std::vector<std::string>& paths, int& index) {
        paths = files;
        index = 1;
        return true;
      },
      [this] { BitBtnLoadClick(); });
}
