#include "tools/componentsplitter/exporticaform.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "syscore/platform.h"
#include "syscore/recordingdialog.h"
#include "syscore/user.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/openfiles.h"
#include "toolkit/versionlabel.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

using componentsplitter::Matrix;

namespace componentsplitter {

std::string DefaultInfomaxProgram() { return platform::ProgramFolder() + "/ica32"; }

std::string ConfiguredInfomaxProgram() {
  UserType user("", "", 40);
  std::string path(1024, '\0');
  const auto length = user.GetString("TExportICAForm", "InfomaxProgram", path.data(), path.size(), "");
  if (length >= path.size()) {
    path.assign(static_cast<size_t>(length) + 1, '\0');
    user.GetString("TExportICAForm", "InfomaxProgram", path.data(), path.size(), "");
  }
  path.resize(std::min<size_t>(static_cast<size_t>(length), path.size()));
  return path.empty() ? DefaultInfomaxProgram() : path;
}

int InfomaxStep(std::string const& line) {
  int step = 0;
  char dash = 0;
  return std::sscanf(line.c_str(), "step %d %c", &step, &dash) == 2 && dash == '-' && step > 0 ? step : 0;
}

int RunInfomaxProgram(std::string const& program, std::string const& script, std::string const& workDir,
                      std::function<bool()> const& stop, std::string& output,
                      std::function<void(std::string const&)> const& line, int niceness) {
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  process.setArguments({QString::fromStdString(script)});
  process.setWorkingDirectory(QString::fromStdString(workDir));
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setChildProcessModifier([niceness] {
    // In the child before exec: lower priority, and no descriptor of ours
    // beyond the standard three survives the exec.
    if (niceness > 0) setpriority(PRIO_PROCESS, 0, niceness);
    const long top = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (top > 0 && top < 65536 ? top : 65536); ++fd) {
      const int flags = fcntl(fd, F_GETFD);
      if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
  });
  process.start();
  if (!process.waitForStarted(10000)) return -1;
  size_t told = 0;  // what of the output went out as whole lines
  auto take = [&] {
    output += process.readAll().toStdString();
    for (size_t end; line && (end = output.find('\n', told)) != std::string::npos; told = end + 1)
      line(output.substr(told, end - told));
  };
  bool stopped = false;
  while (!process.waitForFinished(100)) {
    take();
    if (process.state() == QProcess::NotRunning) break;
    if (stop && stop()) {
      process.kill();
      process.waitForFinished(5000);
      stopped = true;
      break;
    }
  }
  take();
  if (line && told < output.size()) line(output.substr(told));
  if (stopped) return -3;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return -2;
  return 0;
}

}  // namespace componentsplitter

// ----- matrix viewer -----

TFormICAOutput::TFormICAOutput(QWidget* owner, std::vector<std::string> const& sensors, Matrix const& M,
                               Matrix const& W, Matrix const& K, Matrix const& Minv)
    : QDialog(owner), m_sensors(sensors) {
  setObjectName("TFormICAOutput");
  setWindowTitle("ICA Output");
  auto* layout = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->addTab(MakeGrid("SG_W", M), "W");
  m_pages->addTab(MakeGrid("SG_Weights", W), "Weights");
  m_pages->addTab(MakeGrid("SG_Spheres", K), "Spheres");
  // The inverse stays on a hidden page.
  const int inv = m_pages->addTab(MakeGrid("SG_InvW", Matrix()), "Inverted W");
  m_pages->setTabVisible(inv, false);
  (void)Minv;
  layout->addWidget(m_pages);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BitBtnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  resize(760, 420);
}

QTableWidget* TFormICAOutput::MakeGrid(char const* name, Matrix const& m) {
  auto* grid = new QTableWidget(static_cast<int>(m.rows) + 1, static_cast<int>(m.cols) + 1, this);
  grid->setObjectName(name);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (size_t c = 0; c < m.cols; ++c)
    grid->setItem(
        0, static_cast<int>(c) + 1,
        new QTableWidgetItem(c < m_sensors.size() ? QString::fromStdString(m_sensors[c]) : QString()));
  for (size_t r = 0; r < m.rows; ++r) {
    grid->setItem(static_cast<int>(r) + 1, 0, new QTableWidgetItem(QString("IC_%1").arg(r + 1)));
    for (size_t c = 0; c < m.cols; ++c)
      grid->setItem(static_cast<int>(r) + 1, static_cast<int>(c) + 1,
                    new QTableWidgetItem(QString::fromStdString(
                        toolkit::FloatToStrF(m.at(r, c), toolkit::NumberFormat::Fixed, 5, 5))));
  }
  grid->resizeColumnsToContents();
  return grid;
}

QTableWidget* TFormICAOutput::Grid(char const* name) const { return findChild<QTableWidget*>(name); }

// ----- main form -----

namespace {

template <typename T>
T* Named(T* w, char const* name) {
  w->setObjectName(name);
  return w;
}

QLineEdit* Labelled(QGridLayout* grid, int row, int col, char const* name, char const* caption,
                    QWidget* parent, QString const& text = {}) {
  grid->addWidget(new QLabel(caption, parent), row, col);
  auto* e = Named(new QLineEdit(text, parent), name);
  // Wide enough for the longest value the box starts with ("1.0e-4") however
  // little room the form has.
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("1.0e-4")) + 6);
  grid->addWidget(e, row, col + 1);
  return e;
}

QSpinBox* Spin(char const* name, int value, QWidget* parent) {
  auto* s = Named(new QSpinBox(parent), name);
  s->setRange(1, 32767);
  s->setValue(value);
  return s;
}

}  // namespace

TExportICAForm::TExportICAForm(QWidget* parent)
    : QDialog(parent),
      m_platform(std::make_unique<WinPlatform>()),
      m_infomaxProgram(componentsplitter::ConfiguredInfomaxProgram()) {
  setObjectName("TExportICAForm");
  setWindowTitle("ComponentSplitter");
  BuildControls();
  chooseDataFile = [this] {
    std::string path;
    if (syscore::RecordingOpenDialog::ChooseFile(
            this, "Data Open", QString::fromStdString(toolkit::LastOpenFolder()), {"Qex File (*.qex)"}, path))
      toolkit::RememberOpenFolder(path);
    return path;
  };
  chooseOutputFile = [this](std::string const& preset) {
    std::string path;
    syscore::RecordingSaveDialog::ChooseFile(this, "Output file", preset, {"Qex File (*.qex)"}, path, nullptr,
                                             "qex");
    return path;
  };
  askComment = [this]() -> std::optional<std::string> {
    if (platform::IsNonInteractive()) return std::string();
    bool ok = false;
    QString t = QInputDialog::getText(this, "ICA Comment", "Comment:", QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return t.toStdString();
  };
  showMatrices = [](TFormICAOutput& viewer) { viewer.exec(); };
  UpdateControls();
}

TExportICAForm::~TExportICAForm() {
  if (m_recording) m_recording->FileClose();
}

void TExportICAForm::SetInfomaxProgram(std::string const& path) { m_infomaxProgram = path; }

void TExportICAForm::BuildControls() {
  auto* top = new QVBoxLayout(this);
  top->addLayout(BuildFileRow());
  auto* body = new QHBoxLayout;
  lvSensors = Named(new QTreeWidget(this), "lvSensors");
  lvSensors->setHeaderLabels({"Sensor", "Type"});
  lvSensors->setRootIsDecorated(false);
  lvSensors->setMinimumWidth(140);
  body->addWidget(lvSensors);
  body->addLayout(BuildEngineOptions(), 1);
  // The outputs stand beside the engine's options, so that the form fits a 768-pixel screen.
  body->addLayout(BuildOutputOptions(), 1);
  top->addLayout(body, 1);

  Memo1 = Named(new QPlainTextEdit(this), "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setMinimumHeight(110);
  top->addWidget(Memo1);

  top->addLayout(BuildButtons());
  WireControls();
  gbInfomaxGroup->setEnabled(false);
}

QHBoxLayout* TExportICAForm::BuildFileRow() {
  auto* fileRow = new QHBoxLayout;
  BitBtnOpenFile = Named(new QPushButton("Data Open...", this), "BitBtnOpenFile");
  ebDataFileIn = Named(new QLineEdit(this), "ebDataFileIn");
  ebDataFileIn->setReadOnly(true);
  leChannels = Named(new QLineEdit("0", this), "leChannels");
  leChannels->setReadOnly(true);
  leChannels->setMaximumWidth(60);
  leSamples = Named(new QLineEdit("0", this), "leSamples");
  leSamples->setReadOnly(true);
  leSamples->setMaximumWidth(90);
  fileRow->addWidget(BitBtnOpenFile);
  fileRow->addWidget(ebDataFileIn, 1);
  fileRow->addWidget(new QLabel("Channels", this));
  fileRow->addWidget(leChannels);
  fileRow->addWidget(new QLabel("Samples", this));
  fileRow->addWidget(leSamples);
  return fileRow;
}

QVBoxLayout* TExportICAForm::BuildEngineOptions() {
  auto* options = new QVBoxLayout;
  auto* methodRow = new QHBoxLayout;
  rbFastiCA = Named(new QRadioButton("FastICA", this), "rbFastiCA");
  rbInfomax = Named(new QRadioButton("Infomax", this), "rbInfomax");
  rbFastiCA->setChecked(true);
  methodRow->addWidget(rbFastiCA);
  methodRow->addWidget(rbInfomax);
  methodRow->addStretch();
  options->addLayout(methodRow);

  auto* processing = new QGroupBox("Processing Options", this);
  auto* pg = new QGridLayout(processing);
  cbSphering = Named(new QCheckBox("Sphering", processing), "cbSphering");
  cbBias = Named(new QCheckBox("Bias", processing), "cbBias");
  cbSphering->setChecked(true);
  cbBias->setChecked(true);
  pg->addWidget(cbSphering, 0, 0);
  pg->addWidget(cbBias, 0, 1);
  leExtended = Labelled(pg, 1, 0, "leExtended", "Extended", processing);
  lePCA = Labelled(pg, 1, 2, "lePCA", "PCA", processing, "0");
  leExtended->setToolTip(
      "Perform \"extended-ICA\" using tanh() with kurtosis estimation every N training blocks. "
      "If N < 0, fix number of sub-Gaussian components to -N {default|0: off}");
  lePCA->setToolTip(
      "Decompose a principal component subspace of the data. Retain this many PCs. {default|0: all}");
  options->addWidget(processing);

  gbInfomaxGroup = Named(new QGroupBox("Optional", this), "gbInfomaxGroup");
  auto* og = new QGridLayout(gbInfomaxGroup);
  leLearningRate = Labelled(og, 0, 0, "leLearningRate", "Initial learning rate", gbInfomaxGroup, "1.0e-4");
  og->addWidget(new QLabel("ICA block size", gbInfomaxGroup), 0, 2);
  udBlockSize = Spin("udBlockSize", 20, gbInfomaxGroup);
  og->addWidget(udBlockSize, 0, 3);
  leStop = Labelled(og, 1, 0, "leStop", "Stop training ", gbInfomaxGroup, "1.0e-6");
  og->addWidget(new QLabel("Max steps", gbInfomaxGroup), 1, 2);
  UpDown1 = Spin("UpDown1", 512, gbInfomaxGroup);
  og->addWidget(UpDown1, 1, 3);
  cbWeightsIn = Named(new QCheckBox(gbInfomaxGroup), "cbWeightsIn");
  ebWeightsIn = Named(new QLineEdit("input.wts", gbInfomaxGroup), "ebWeightsIn");
  BitBtnLoadWeights = Named(new QPushButton("Weights File...", gbInfomaxGroup), "BitBtnLoadWeights");
  BitBtnLoadWeights->setEnabled(false);
  og->addWidget(cbWeightsIn, 2, 0);
  og->addWidget(ebWeightsIn, 2, 1, 1, 2);
  og->addWidget(BitBtnLoadWeights, 2, 3);
  cbPosAct = Named(new QCheckBox("Make each component activation net-positive", gbInfomaxGroup), "cbPosAct");
  cbPosAct->setChecked(true);
  og->addWidget(cbPosAct, 3, 0, 1, 4);
  leAnnealStep = Labelled(og, 4, 0, "leAnnealStep", "Annealing Factor", gbInfomaxGroup, "0.98");
  leAnnealDeg = Labelled(og, 4, 2, "leAnnealDeg", "Angle delta thresh", gbInfomaxGroup, "60");
  leMomentum = Labelled(og, 5, 0, "leMomentum", "Momentum gain", gbInfomaxGroup, "0.0");
  cbVerbose = Named(new QCheckBox("Verbose", gbInfomaxGroup), "cbVerbose");
  cbVerbose->setChecked(true);
  og->addWidget(cbVerbose, 5, 2, 1, 2);
  cbWaitKeyPress =
      Named(new QCheckBox("Wait for a keypress before closing console", gbInfomaxGroup), "cbWaitKeyPress");
  og->addWidget(cbWaitKeyPress, 6, 0, 1, 4);
  options->addWidget(gbInfomaxGroup);
  options->addStretch();
  return options;
}

QVBoxLayout* TExportICAForm::BuildOutputOptions() {
  auto* results = new QVBoxLayout;

  auto* outputs = new QGroupBox("Outputs (Paths with spaces are not allowed)", this);
  auto* outLayout = new QVBoxLayout(outputs);
  auto* required = new QGroupBox("Required", outputs);
  auto* rg = new QGridLayout(required);
  leWeightsOut = Labelled(rg, 0, 0, "leWeightsOut", "Weights Out File", required);
  leSphereOut = Labelled(rg, 1, 0, "leSphereOut", "Sphere File", required);
  outLayout->addWidget(required);
  auto* extra = new QGridLayout;
  cbOutActivationsFile = Named(new QCheckBox(outputs), "cbOutActivationsFile");
  cbOutBiasFile = Named(new QCheckBox(outputs), "cbOutBiasFile");
  cbOutSignFile = Named(new QCheckBox(outputs), "cbOutSignFile");
  extra->addWidget(cbOutActivationsFile, 0, 0);
  leActivations = Labelled(extra, 0, 1, "leActivations", "Activations File", outputs);
  extra->addWidget(cbOutBiasFile, 1, 0);
  leBias = Labelled(extra, 1, 1, "leBias", "Bias File", outputs);
  extra->addWidget(cbOutSignFile, 2, 0);
  leSign = Labelled(extra, 2, 1, "leSign", "Sign File", outputs);
  cbOutActivationsFile->setEnabled(false);
  leActivations->setEnabled(false);
  outLayout->addLayout(extra);
  results->addWidget(outputs);

  auto* other = new QGroupBox("Other Options", this);
  auto* ol = new QGridLayout(other);
  cbAddWeightsIn = Named(new QCheckBox("Add weights to Qex input file", other), "cbAddWeightsIn");
  cbAddWeightsIn->setChecked(true);
  cbGenerateQexOut = Named(new QCheckBox("Generate ICA Qex output file", other), "cbGenerateQexOut");
  cbAddWeightsOut = Named(new QCheckBox("Add weights to Qex output file", other), "cbAddWeightsOut");
  cbAddWeightsOut->setChecked(true);
  cbAddWeightsOut->setEnabled(false);
  cbShowMatrices = Named(new QCheckBox("Show matrices", other), "cbShowMatrices");
  cbDeleteTmpFiles = Named(new QCheckBox("Delete temporary files", other), "cbDeleteTmpFiles");
  cbDeleteTmpFiles->setChecked(true);
  ol->addWidget(cbAddWeightsIn, 0, 0);
  ol->addWidget(cbGenerateQexOut, 0, 1);
  ol->addWidget(cbAddWeightsOut, 1, 1);
  ol->addWidget(cbShowMatrices, 1, 0);
  ol->addWidget(cbDeleteTmpFiles, 2, 0);
  results->addWidget(other);
  results->addStretch();
  return results;
}

QHBoxLayout* TExportICAForm::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  BitBtnProcess = Named(new QPushButton("Process", this), "BitBtnProcess");
  BitBtnClose = Named(new QPushButton("Close", this), "BitBtnClose");
  lblVersion = toolkit::MakeVersionLabel(this);
  lblVersion->setObjectName("lblVersion");
  buttons->addWidget(BitBtnProcess);
  buttons->addWidget(BitBtnClose);
  buttons->addStretch();
  buttons->addWidget(lblVersion);
  return buttons;
}

void TExportICAForm::WireControls() {
  connect(BitBtnOpenFile, &QPushButton::clicked, this, &TExportICAForm::BitBtnOpenFileClick);
  connect(BitBtnProcess, &QPushButton::clicked, this, &TExportICAForm::BitBtnProcessClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::close);
  auto method = [this] { gbInfomaxGroup->setEnabled(rbInfomax->isChecked()); };
  connect(rbFastiCA, &QRadioButton::toggled, this, method);
  connect(rbInfomax, &QRadioButton::toggled, this, method);
  connect(cbGenerateQexOut, &QCheckBox::toggled, this, [this](bool on) { cbAddWeightsOut->setEnabled(on); });
  connect(lvSensors, &QTreeWidget::itemChanged, this, [this] { UpdateChannels(); });
}

void TExportICAForm::showEvent(QShowEvent* event) {
  // The version as bare numbers, refreshed whenever the form shows.
  std::string v = toolkit::VersionText();
  const std::string prefix = "Version: ";
  if (v.rfind(prefix, 0) == 0) v = v.substr(prefix.size());
  lblVersion->setText(QString::fromStdString(v));
  gbInfomaxGroup->setEnabled(rbInfomax->isChecked());
  QDialog::showEvent(event);
}

void TExportICAForm::BitBtnOpenFileClick() {
  std::string path = chooseDataFile ? chooseDataFile() : std::string();
  if (path.empty()) {
    UpdateControls();
    return;
  }
  OpenDataFile(path);
}

void TExportICAForm::OpenDataFile(std::string const& path) {
  // The new file is opened before anything of the loaded one goes: a refused
  // file leaves the form, its path box and its recording as they were.
  auto rec = std::make_unique<QexFileInfoType>();
  rec->SetMainFileName(path);
  rec->CreateObjects();
  const int rc = rec->FileOpen(path.c_str(), FileInfo::kModeRead);
  if (rc != 0) {
    const std::string other = toolkit::NativeOnlyText("ComponentSplitter", path);
    toolkit::ShowMessage(this, "The following file was not opened",
                         other.empty() ? tracecore::OpenFailureText(path, rc, rec.get()) : other,
                         platform::BoxIcon::Warning);
    return;
  }
  ebDataFileIn->setText(QString::fromStdString(path));
  // The temporary files of this recording live in a folder only this user can
  // enter, made afresh for each opened file.
  m_privateDir = std::make_unique<platform::WorkFolder>();
  m_tempDataFile.clear();
  if (m_privateDir->Make(QDir::tempPath().toStdString(), "ComponentSplitter")) {
    const QString folder = QString::fromStdString(m_privateDir->Path());
    m_tempDataFile = (folder + "/ICA.dat").toStdString();
    const QString base = folder + "/ICA";
    leWeightsOut->setText(base + ".wts");
    leSphereOut->setText(base + ".sph");
    leActivations->setText(base + ".act");
    leBias->setText(base + ".bs");
    leSign->setText(base + ".sgn");
  }
  if (m_recording) {
    m_recording->FileClose();
    m_recording.reset();
  }
  m_recording = std::move(rec);
  leSamples->setText(QString::number(m_recording->GetTIT()->GetNumSamples(Sample::Real, 0)));
  UpdateControls();
}

void TExportICAForm::UpdateControls() {
  const bool open = m_recording != nullptr;
  BitBtnProcess->setEnabled(open);
  cbAddWeightsIn->setEnabled(open);
  if (open) FillSensors();
}

void TExportICAForm::FillSensors() {
  QSignalBlocker block(lvSensors);
  lvSensors->clear();
  std::list<SensorType const*> physical;
  m_recording->GetTIT()->GetSensorsList(physical, Sensor::Physical);
  for (SensorType const* s : physical) {
    auto* item = new QTreeWidgetItem(
        lvSensors, {QString::fromStdString(s->GetName()), QString::fromStdString(s->GetTypeString())});
    const bool eeg = s->GetType() == 0x20001 || s->GetType() == 0x20002;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, eeg ? Qt::Checked : Qt::Unchecked);
  }
  lvSensors->resizeColumnToContents(0);
  UpdateChannels();
}

void TExportICAForm::UpdateChannels() {
  int n = 0;
  for (int i = 0; i < lvSensors->topLevelItemCount(); ++i)
    if (lvSensors->topLevelItem(i)->checkState(0) == Qt::Checked) ++n;
  // No sensor ticked decomposes all of them: the box says how many are used.
  if (n == 0) n = lvSensors->topLevelItemCount();
  leChannels->setText(QString::number(n));
}

void TExportICAForm::RefreshSelection() {
  std::vector<bool> ticked;
  for (int i = 0; i < lvSensors->topLevelItemCount(); ++i)
    ticked.push_back(lvSensors->topLevelItem(i)->checkState(0) == Qt::Checked);
  m_selection = componentsplitter::SelectSensors(*m_recording, ticked);
}

int TExportICAForm::AddLine(std::string const& text) {
  Memo1->appendPlainText(QString::fromStdString(text));
  return Memo1->document()->blockCount() - 1;
}

void TExportICAForm::MarkDone(int line) {
  QTextBlock block = line < 0 ? Memo1->document()->lastBlock() : Memo1->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor c(block);
  c.movePosition(QTextCursor::EndOfBlock);
  c.insertText("... DONE!");
}

void TExportICAForm::Fail(std::string const& text) {
  AddLine(text);
  toolkit::ShowMessage(this, "ComponentSplitter", text, platform::BoxIcon::Critical);
}

std::string TExportICAForm::OutputPreset() const {
  QFileInfo in(ebDataFileIn->text());
  QString name = in.completeBaseName() + "_ica";
  if (!in.suffix().isEmpty()) name += "." + in.suffix();
  return in.dir().filePath(name).toStdString();
}

void TExportICAForm::BitBtnProcessClick() {
  if (!m_recording) return;
  m_outputFile.clear();
  if (cbGenerateQexOut->isChecked()) {
    m_outputFile = chooseOutputFile ? chooseOutputFile(OutputPreset()) : std::string();
    if (m_outputFile.empty()) return;
  }
  Memo1->clear();
  RefreshSelection();
  if (rbInfomax->isChecked())
    RunInfomax();
  else
    RunFastIca();
  Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

bool TExportICAForm::LoadSamples(Matrix& X) {
  const int rc = toolkit::RunJob(this, "Loading samples", [&](toolkit::JobContext& job) {
    return componentsplitter::LoadDataMatrix(*m_recording, m_selection, X,
                                             [&job](unsigned long d, unsigned long t) {
                                               job.Progress(d, t);
                                               return !job.StopRequested();
                                             });
  });
  if (rc != 0) {
    Fail(rc == componentsplitter::kIcaCancelled ? "Loading cancelled"
                                                : "Unable to load the samples of the recording");
    return false;
  }
  return true;
}

bool TExportICAForm::RunFastIca() {
  using namespace componentsplitter;
  AddLine("Loading file for FastICA processing");
  Matrix X;
  if (!LoadSamples(X)) return false;
  MarkDone();
  AddLine("Executing fastICA processing");
  const size_t n = m_selection.sensors.size();
  Matrix Kt, Wt;
  int iterations = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // The log follows the run: the first iteration, then one line about every
  // second with how far the unmixing still moves (it stops below 0.0001).
  auto lastLine = std::chrono::steady_clock::time_point();
  const int rc = toolkit::RunJob(
      this, "FastICA",
      [&](toolkit::JobContext& job) {
        return ComputeFastICA(
            X, X.rows, n, n, Kt, Wt, 1000, 0.0001,
            [&job, &lastLine](int k, double change) {
              job.Progress(static_cast<unsigned long>(k), 1000);
              const auto now = std::chrono::steady_clock::now();
              if (k == 1 || now - lastLine >= std::chrono::seconds(1)) {
                lastLine = now;
                char line[96];
                std::snprintf(line, sizeof line, "Iteration %d of at most 1000: change %.6g", k, change);
                job.Line(line);
              }
              return !job.StopRequested();
            },
            &iterations);
      },
      [this](std::string const& text) { AddLine(text); });
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  if (rc != kIcaOk) {
    Fail(std::string("FastICA failed: ") + IcaErrorText(rc) + ". The recording was not changed.");
    return false;
  }
  AddLine(iterations >= 1000 ? "Stopped at the limit of 1000 iterations"
                             : "Converged after " + std::to_string(iterations) + " iterations");
  AddLine("Elapsed: " + std::to_string(ms) + " ms");
  MarkDone();
  // The line is marked done once the files are written, not when it is begun.
  const int updateLine = AddLine("Updating Qex files");
  if (cbGenerateQexOut->isChecked() && WriteDataFile(m_tempDataFile, X) != 0) {
    Fail("Unable to write the temporary data file " + m_tempDataFile);
    return false;
  }
  X = Matrix();
  const bool ok = WriteResults("FastICA", Transpose(Wt), Transpose(Kt), false);
  if (ok) MarkDone(updateLine);
  if (cbGenerateQexOut->isChecked()) std::remove(m_tempDataFile.c_str());
  return ok;
}

int TExportICAForm::WriteInfomaxBatch(std::string const& scriptPath) {
  using namespace componentsplitter;
  AddLine(scriptPath);
  Matrix X;
  if (!LoadSamples(X)) return -30;
  if (WriteDataFile(m_tempDataFile, X) != 0) return -30;
  InfomaxOptions o;
  o.dataFile = m_tempDataFile;
  o.chans = static_cast<long>(m_selection.sensors.size());
  o.samples = std::to_string(X.rows);
  o.weightsOut = leWeightsOut->text().toStdString();
  o.sphereOut = leSphereOut->text().toStdString();
  o.sphering = cbSphering->isChecked();
  o.bias = cbBias->isChecked();
  o.extended = leExtended->text().trimmed().toStdString();
  o.pca = lePCA->text().trimmed().toStdString();
  o.weightsIn = cbWeightsIn->isChecked();
  o.weightsInFile = ebWeightsIn->text().trimmed().toStdString();
  o.lrate = leLearningRate->text().trimmed().toStdString();
  o.blockSize = std::to_string(udBlockSize->value());
  o.stop = leStop->text().trimmed().toStdString();
  o.maxSteps = std::to_string(UpDown1->value());
  o.posAct = cbPosAct->isChecked();
  o.annealStep = leAnnealStep->text().trimmed().toStdString();
  o.annealDeg = leAnnealDeg->text().trimmed().toStdString();
  o.momentum = leMomentum->text().trimmed().toStdString();
  o.verbose = cbVerbose->isChecked();
  o.biasFileOn = cbOutBiasFile->isChecked();
  o.biasFile = leBias->text().toStdString();
  o.signFileOn = cbOutSignFile->isChecked();
  o.signFile = leSign->text().toStdString();
  o.wait = cbWaitKeyPress->isChecked();
  const std::string text = BuildInfomaxScript(o);
  // A script left by an earlier run is removed, and the new one is created
  // exclusively, so that nothing else can have put a file in its place.
  std::remove(scriptPath.c_str());
  const int fd = ::open(scriptPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -30;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (::close(fd) != 0 || !ok) return -30;
  m_paramText = text;
  return 0;
}

bool TExportICAForm::RunInfomax() {
  using namespace componentsplitter;
  if (!m_privateDir || m_privateDir->Path().empty()) {
    Fail("No private temporary folder could be made for the Infomax files");
    return false;
  }
  const int batchLine = AddLine("Generating batch and temporary files for Infomax ICA");
  const std::string weightsPath = leWeightsOut->text().toStdString();
  const std::string spherePath = leSphereOut->text().toStdString();
  // Matrices of an earlier run must never pass for this run's.
  std::remove(weightsPath.c_str());
  std::remove(spherePath.c_str());
  const std::string script = m_privateDir->Path() + "/my_batch.sc";
  if (WriteInfomaxBatch(script) != 0) return false;
  MarkDone(batchLine);

  const int runLine = AddLine("Executing external ICA process");
  if (::access(m_infomaxProgram.c_str(), X_OK) != 0) {
    toolkit::ShowMessage(this, "Unable to find the ICA executable file", m_infomaxProgram,
                         platform::BoxIcon::Warning);
    AddLine("Unable to find the ICA executable file " + m_infomaxProgram);
    return false;
  }
  std::string output;
  // The program's lines (one a training step) reach the memo as it prints
  // them, and its steps move the progress bar.
  const unsigned long maxSteps = static_cast<unsigned long>(UpDown1->value());
  const int rc = toolkit::RunJob(
      this, "Infomax ICA",
      [&](toolkit::JobContext& job) {
        return RunInfomaxProgram(
            m_infomaxProgram, script, m_privateDir->Path(), [&job] { return job.StopRequested(); }, output,
            [&job, maxSteps](std::string const& text) {
              job.Line(text);
              if (const int step = InfomaxStep(text))
                job.Progress(std::min(static_cast<unsigned long>(step), maxSteps), maxSteps);
            });
      },
      [this](std::string const& text) { AddLine(text); });
  if (rc != 0) {
    std::string text = rc == -1   ? "The ICA program could not be started: " + m_infomaxProgram
                       : rc == -3 ? std::string("The ICA program was stopped")
                                  : "The ICA program failed";
    // Its last words say why.
    const size_t cut = output.size() > 400 ? output.size() - 400 : 0;
    if (rc == -2 && !output.empty()) text += ":\n" + output.substr(cut);
    Fail(text);
    return false;
  }
  MarkDone(runLine);

  const int updateLine = AddLine("Updating Qex files");
  const size_t n = m_selection.sensors.size();
  Matrix W, K;
  std::string message;
  AddLine("Loading Weights");
  const int lr = LoadInfomaxMatrices(weightsPath, spherePath, n, W, K, message);
  if (lr == -1 || lr == -2) {
    Fail(message);
    return false;
  }
  MarkDone();
  AddLine("Loading Spheres");
  if (lr != 0) {
    Fail(message);
    return false;
  }
  MarkDone();
  AddLine("Computing W matrix (weights * spheres)");
  MarkDone();
  const bool ok = WriteResults("Logistic Infomax ICA", W, K, true);
  if (ok) MarkDone(updateLine);
  if (cbDeleteTmpFiles->isChecked()) {
    AddLine("Deleting temporary files");
    std::remove(m_tempDataFile.c_str());
    MarkDone();
  }
  return ok;
}

bool TExportICAForm::WriteResults(char const* method, Matrix const& W, Matrix const& K, bool infomax) {
  using namespace componentsplitter;
  Matrix M, Minv;
  if (UnmixingAndInverse(W, K, M, Minv) != 0) {
    Fail("The unmixing matrix (weights * sphere) cannot be inverted. The recording was not changed.");
    return false;
  }
  FilterTexts texts;
  texts.method = method;
  texts.version = toolkit::VersionText();
  if (texts.version.empty()) texts.version = "Version: ";
  texts.params = m_paramText;
  // The comment is the last question before anything is written: Cancel
  // there leaves the recording as it was and writes no output recording.
  const std::optional<std::string> comment = askComment ? askComment() : std::string();
  if (!comment) {
    AddLine("Cancelled: nothing was written, the recording is unchanged");
    return false;
  }
  texts.comment = *comment;

  if (cbAddWeightsIn->isChecked()) {
    AddLine("Inverting Weights Matrix");
    AppendSpatialFilter(m_recording->GetHelper()->GetXMLDocRoot(), m_selection, W, K, Minv, texts, false,
                        "IC_", true);
    MarkDone();
  }
  AddLine("Updating Qex file");
  if (m_recording->SaveData() < 0) {
    Fail("Unable to write the header of " + m_recording->GetHeaderPath());
    return false;
  }
  MarkDone();

  if (!m_outputFile.empty()) {
    AddLine("Generating output file");
    OutputOptions o;
    o.path = m_outputFile;
    o.dataFile = m_tempDataFile;
    o.addWeights = cbAddWeightsOut->isChecked();
    o.prefix = infomax ? "ICA_" : "IC_";
    o.aliases = !infomax;
    const int rc = toolkit::RunJob(this, "Writing the components", [&](toolkit::JobContext& job) {
      return WriteActivationRecording(*m_recording, m_selection, M, W, K, Minv, texts, o, m_platform.get(),
                                      [&job](unsigned long d, unsigned long t) {
                                        job.Progress(d, t);
                                        return !job.StopRequested();
                                      });
    });
    if (rc != 0) {
      Fail("Unable to write the output recording " + m_outputFile);
      return false;
    }
    MarkDone();
  }
  if (cbShowMatrices->isChecked() && showMatrices) {
    TFormICAOutput viewer(this, m_selection.names, M, W, K, Minv);
    showMatrices(viewer);
  }
  return true;
}

void TExportICAForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  toolkit::ClickAnswered(
      chooseDataFile, [&files] { return files.front(); }, [this] { BitBtnOpenFileClick(); });
}
