#include "tools/batchtranscoder/multiconverter.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "driverhub/driverhub.h"
#include "platform/os/folders.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/openfiles.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {
constexpr char const* kSection = "TMultiConverterForm";

QString Q(std::string const& s) { return QString::fromStdString(s); }
}  // namespace

struct TMultiConverterForm::Entry {
  transcode::BatchEntry batch;
};

TMultiConverterForm::TMultiConverterForm(QWidget* parent)
    : QWidget(parent), m_user(std::make_unique<UserType>("", "", 40)) {
  setWindowTitle("BatchTranscoder");
  resize(1000, 630);
  auto* top = new QVBoxLayout(this);

  auto* loadRow = new QHBoxLayout;
  auto* load = new QPushButton("Load File...");
  auto* clear = new QPushButton("Clear list...");
  m_count = new QLineEdit;
  m_count->setReadOnly(true);
  // An empty list is a count too.
  m_count->setText("0");
  m_count->setMaximumWidth(80);
  loadRow->addWidget(load);
  loadRow->addWidget(clear);
  loadRow->addStretch();
  loadRow->addWidget(new QLabel("Nr. of Files"));
  loadRow->addWidget(m_count);
  top->addLayout(loadRow);

  auto* middle = new QHBoxLayout;
  m_files = new QTreeWidget;
  m_files->setHeaderLabels({"File Name", "File SR", "Duration (sec)", "Sensors"});
  m_files->setRootIsDecorated(false);
  // The file names take what the other columns leave; those fit their headings.
  m_files->setColumnWidth(0, 300);
  for (int column = 1; column < m_files->columnCount(); ++column) m_files->resizeColumnToContents(column);
  m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
  middle->addWidget(m_files, 3);
  m_sensors = new QTreeWidget;
  m_sensors->setHeaderLabels({"Sensor", "Count"});
  m_sensors->setRootIsDecorated(false);
  m_sensors->setColumnWidth(0, 80);
  m_sensors->setSelectionMode(QAbstractItemView::ExtendedSelection);
  middle->addWidget(m_sensors, 1);
  top->addLayout(middle, 2);

  auto* options = new QHBoxLayout;
  auto* anonBox = new QGroupBox("Subject anonymization");
  auto* anonLayout = new QVBoxLayout(anonBox);
  m_anon = new QButtonGroup(this);
  const char* anonItems[] = {"None (leave original name)", "Set Identity to \"XXX YYY\"",
                             "Put in a \"Subject name\" folder", "Prepend name to file"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(anonItems[i]);
    m_anon->addButton(b, i);
    anonLayout->addWidget(b);
  }
  m_anon->button(0)->setChecked(true);
  options->addWidget(anonBox);

  auto* formatBox = new QGroupBox("Output File Format");
  auto* formatLayout = new QVBoxLayout(formatBox);
  m_format = new QButtonGroup(this);
  for (size_t i = 0; i < transcode::kBatchFormats.size(); ++i) {
    auto* b = new QRadioButton(transcode::kBatchFormats[i].caption);
    m_format->addButton(b, static_cast<int>(i));
    formatLayout->addWidget(b);
  }
  m_format->button(0)->setChecked(true);
  m_overwriteFile = new QCheckBox("Overwrite Target File");
  formatLayout->addWidget(m_overwriteFile);
  options->addWidget(formatBox);

  auto* infoBox = new QGroupBox("Additional Info");
  auto* infoLayout = new QVBoxLayout(infoBox);
  auto* infoRow = new QHBoxLayout;
  auto* addInfo = new QPushButton("Add Info...");
  m_infoOverwrite = new QCheckBox("Overwrite");
  infoRow->addWidget(addInfo);
  infoRow->addWidget(m_infoOverwrite);
  infoLayout->addLayout(infoRow);
  m_infoList = new QListWidget;
  infoLayout->addWidget(m_infoList);
  auto* clearInfo = new QPushButton("Clear Additional Info List");
  infoLayout->addWidget(clearInfo);
  options->addWidget(infoBox);

  auto* site = new QGroupBox("Site");
  auto* siteLayout = new QGridLayout(site);
  const char* siteItems[][2] = {
      {"Hospital Name", "HOSPITAL"}, {"Technician Name", "TECHNICIAN"}, {"Equipment", "EQUIPMENT"}};
  for (int i = 0; i < 3; ++i) {
    siteLayout->addWidget(new QLabel(siteItems[i][0]), i, 0);
    auto* e = new QLineEdit(siteItems[i][1]);
    e->setEnabled(false);
    siteLayout->addWidget(e, i, 1);
  }
  options->addWidget(site);
  top->addLayout(options);

  m_start = new QPushButton("Start File Conversion...");
  m_start->setEnabled(false);
  top->addWidget(m_start);
  m_listProgress = new QProgressBar;
  m_fileProgress = new QProgressBar;
  top->addWidget(m_listProgress);
  top->addWidget(m_fileProgress);
  m_memo = new QPlainTextEdit;
  m_memo->setReadOnly(true);
  m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  top->addWidget(m_memo);
  m_memo->setMaximumHeight(140);

  auto* bottom = new QHBoxLayout;
  auto* close = new QPushButton("Close");
  bottom->addWidget(close);
  m_version = toolkit::MakeVersionLabel(this);
  bottom->addWidget(m_version, 1);
  top->addLayout(bottom);

  connect(load, &QPushButton::clicked, this, &TMultiConverterForm::LoadFiles);
  connect(clear, &QPushButton::clicked, this, &TMultiConverterForm::ClearList);
  connect(addInfo, &QPushButton::clicked, this, [this] {
    const QString f =
        QFileDialog::getOpenFileName(this, "Add Info", QString(), "XML File (*.xml);;BCI Encoder (*.enc)");
    if (!f.isEmpty()) AddInfoFile(f.toStdString());
  });
  connect(clearInfo, &QPushButton::clicked, this, &TMultiConverterForm::ClearInfo);
  connect(m_start, &QPushButton::clicked, this, &TMultiConverterForm::StartConversion);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  m_chooser = [this](std::vector<std::string> const& filters, std::vector<std::string>& paths, int& index) {
    // Names typed under another format's entry are opened by their own reader.
    return toolkit::ChooseRecordings(this, m_user.get(), filters, std::string(), true, paths, index);
  };
  GetSupportedFilesList(m_formats);
}

TMultiConverterForm::~TMultiConverterForm() { ClearList(); }

void TMultiConverterForm::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(m_version);
  const int anon = m_user->GetInt(kSection, "rgAnonymization", 0);
  const int format = m_user->GetInt(kSection, "rgOutputFileFormat", 0);
  if (m_anon->button(anon)) m_anon->button(anon)->setChecked(true);
  if (m_format->button(format)) m_format->button(format)->setChecked(true);
  QWidget::showEvent(event);
}

void TMultiConverterForm::closeEvent(QCloseEvent* event) {
  m_user->PutInt(kSection, "rgAnonymization", m_anon->checkedId());
  m_user->PutInt(kSection, "rgOutputFileFormat", m_format->checkedId());
  // The choices are kept for the next start.
  m_user->Save();
  ClearList();
  QWidget::closeEvent(event);
}

FileInfo* TMultiConverterForm::OpenRecording(FileTypeDescr const* format, Entry& entry) {
  MSWindow window(this);
  FileInfo* rec =
      CreateEEGFileInfo3(&window, m_user.get(), format, 1, &entry.batch.patient, &entry.batch.data);
  if (!rec) return nullptr;
  const unsigned long long boxes = syscore::BoxesShown();
  if (const int code = rec->FileOpen(entry.batch.data.GetFileName(), 0); code != 0) {
    // One box a file: the driver's, when it told the user why already.
    if (syscore::BoxesShown() == boxes)
      toolkit::ShowMessage(this, "File open ERROR: The following file was not opened",
                           tracecore::OpenFailureText(entry.batch.data.GetFileName(), code, rec),
                           platform::BoxIcon::Warning);
    DeleteEEGFileInfo(&window, &rec);
    return nullptr;
  }
  if (TraceInfoType* trace = rec->GetTIT()) rec->SetSR(trace->GetMemDataSR(), false);
  return rec;
}

void TMultiConverterForm::LoadFiles() {
  if (m_formats.empty()) return;
  std::map<int, FileTypeDescr const*> numbered;
  const std::string filter = toolkit::BuildOpenFilter(m_formats, numbered);
  std::vector<std::string> paths;
  int index = 0;
  if (!m_chooser || !m_chooser(toolkit::DialogFilters(filter), paths, index) || paths.empty()) return;
  if (numbered.find(index - 1) == numbered.end()) return;
  bool titled = false;
  for (std::string const& path : paths) {
    if (access(path.c_str(), R_OK) != 0) {
      toolkit::ShowMessage(this, "Unable to access the file:", path + "\n" + platform::UnreadableReason(path),
                           platform::BoxIcon::Warning);
      continue;
    }
    if (const std::string why = toolkit::NoReaderOfFile(numbered, path); !why.empty()) {
      toolkit::ShowMessage(this, "File open ERROR: The following file was not opened", path + "\n" + why,
                           platform::BoxIcon::Warning);
      continue;
    }
    FileTypeDescr const* format = toolkit::FormatForFile(numbered, index, path);
    if (!format) continue;
    auto entry = std::make_unique<Entry>();
    entry->batch.data.SetDriverName(format->GetName());
    entry->batch.data.SetFilePath(FilePath(path.c_str()));
    entry->batch.recording = OpenRecording(format, *entry);
    if (!entry->batch.recording) continue;
    m_entries.push_back(std::move(entry));
    // The caption names a recording the list holds, never a refused file.
    if (!titled) setWindowTitle(Q(path));
    titled = true;
  }
  RebuildSensors();
  RefreshFileList();
}

void TMultiConverterForm::RebuildSensors() {
  std::map<std::string, int> counts;  // byte order of the names
  for (auto const& e : m_entries) {
    std::list<SensorType const*> list;
    e->batch.recording->GetTIT()->GetSignalsList(list, Sensor::Physical);
    for (SensorType const* c : list) ++counts[c->GetName()];
  }
  m_sensors->clear();
  for (auto const& [name, count] : counts) {
    auto* row = new QTreeWidgetItem(m_sensors, {Q(name), QString::number(count)});
    row->setCheckState(0, Qt::Checked);
  }
  // Names such as "sine 15 Hz" and "sine 17 Hz" differ only near their ends.
  m_sensors->resizeColumnToContents(0);
  m_sensors->setColumnWidth(0, std::max(80, m_sensors->columnWidth(0)));
}

void TMultiConverterForm::RefreshFileList() {
  m_start->setEnabled(!m_entries.empty());
  m_files->clear();
  for (auto const& e : m_entries) {
    FileInfo* rec = e->batch.recording;
    TraceInfoType* t = rec->GetTIT();
    const unsigned rate = t->GetMemDataSR();
    std::list<SensorType const*> sensors;
    t->GetSensorsList(sensors, Sensor::Physical);
    const double seconds = rate ? double(t->GetNumSamples(Sample::Real, 0)) / rate : 0.0;
    QString duration = QString::number(seconds, 'f', 3);
    duration.replace('.', QLocale().decimalPoint());
    auto* row = new QTreeWidgetItem(m_files, {Q(rec->GetMainFileName()), QString::number(rate), duration,
                                              QString::number(sensors.size())});
    row->setCheckState(0, Qt::Checked);
    // Every recording of the list is converted: the tick says so and cannot be cleared.
    row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
  }
  m_count->setText(QString::number(m_entries.size()));
}

void TMultiConverterForm::ClearList() {
  MSWindow window(this);
  for (auto& e : m_entries) {
    FileInfo* rec = e->batch.recording;
    rec->FileClose();
    DeleteEEGFileInfo(&window, &rec);
  }
  m_entries.clear();
  // Nothing of the recordings that went stays on the form: their sensors
  // and the caption that named the first of them.
  RebuildSensors();
  setWindowTitle("BatchTranscoder");
  RefreshFileList();
}

void TMultiConverterForm::AddInfoFile(std::string const& path) {
  m_infoFiles.push_back(path);
  m_infoList->addItem(QFileInfo(Q(path)).fileName());
}

void TMultiConverterForm::ClearInfo() {
  m_infoFiles.clear();
  m_infoList->clear();
}

void TMultiConverterForm::Memo(std::string const& line) { m_memo->appendPlainText(Q(line)); }

QStringList TMultiConverterForm::MemoLines() const {
  return m_memo->toPlainText().split('\n', Qt::SkipEmptyParts);
}

void TMultiConverterForm::StartConversion() {
  transcode::BatchOptions o;
  o.format = std::max(0, m_format->checkedId());
  o.anonymise = static_cast<transcode::Anonymise>(std::max(0, m_anon->checkedId()));
  o.overwrite = m_overwriteFile->isChecked();
  o.infoFiles = m_infoFiles;
  o.infoReplace = m_infoOverwrite->isChecked();
  o.user = m_user.get();
  MSWindow window(this);
  o.window = &window;
  for (int i = 0; i < m_sensors->topLevelItemCount(); ++i)
    if (m_sensors->topLevelItem(i)->checkState(0) == Qt::Checked)
      o.sensors.insert(m_sensors->topLevelItem(i)->text(0).toStdString());

  auto memo = [this](std::string const& line) { Memo(line); };
  m_listProgress->setRange(0, static_cast<int>(m_entries.size()));
  m_listProgress->setValue(0);
  m_fileProgress->setRange(0, 100);
  int done = 0;
  for (auto& e : m_entries) {
    m_fileProgress->setValue(0);
    // The output object is made here: its driver may ask the user.
    std::unique_ptr<transcode::BatchOutput> out = transcode::PrepareEntry(e->batch, o, memo);
    bool stopped = false, converted = false;
    if (out) {
      const int r = toolkit::RunJob(
          this, "BatchTranscoder",
          [&](toolkit::JobContext& job) {
            const bool ok = transcode::WriteEntry(*out, &job, [&job](std::string const& l) { job.Line(l); });
            return job.StopRequested() ? 2 : (ok ? 0 : 1);
          },
          memo);
      stopped = r == 2;
      converted = r == 0;
    }
    // The bars count what was converted: a failed file leaves them short.
    m_fileProgress->setValue(converted ? 100 : 0);
    if (converted) m_listProgress->setValue(++done);
    if (stopped) {
      Memo("Operation aborted");
      break;
    }
  }
  // The bars stay where the run ended: full only after a run that converted
  // everything, so that they agree with the memo.
}

void TMultiConverterForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  // As under the dialog's entry of all recordings: the first name finds the reader.
  toolkit::ClickAnswered(
      m_chooser,
      [&files](std::vector<std::string> const& filters, std::vector<std::string>& paths, int& index) {
        paths = files;
        index = std::max(1, toolkit::MatchingFilter(filters, 0, files.front()));
        return true;
      },
      [this] { LoadFiles(); });
}
