#include "tools/epochaverager/erpcreatorform.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <vector>

#include "driverhub/driverhub.h"
#include "formkit/events/evententry.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tools/epochaverager/erpinsert.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

Q_DECLARE_METATYPE(XEventType const*)

namespace {

constexpr int kTypeRole = Qt::UserRole + 1;
// The template dialog's entries; a typed name picks its reader by these patterns.
constexpr char const* kTemplateFilters[] = {"ERP Qex File (*.qav)", "ASCII File (*.asc *.txt)",
                                            "EDF File (*.edf)"};

QString Text(std::string const& s) { return QString::fromStdString(s); }

// A number as the grid shows it: shortest text, the user's decimal mark.
QString NumberText(double v) { return Text(toolkit::FloatToStrF(v, toolkit::NumberFormat::General, 15, 0)); }

QSpinBox* MakeBox(QWidget* parent, int low, int high, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

}  // namespace

TErpCreatorForm::TErpCreatorForm(QWidget* owner)
    : QDialog(owner),
      m_platform(std::make_unique<WinPlatform>()),
      m_user(std::make_unique<UserType>("", "", 40)) {
  setWindowTitle("EpochAverager");
  m_loader = std::make_unique<toolkit::RecordingLoader>(this, m_platform.get(), m_user.get());

  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left, 0);
  BitBtnLoad_1 = new QPushButton("Load EEG File...", this);
  left->addWidget(BitBtnLoad_1);
  MemoFileIn_1 = new QPlainTextEdit(this);
  MemoFileIn_1->setObjectName("MemoFileIn_1");
  MemoFileIn_1->setReadOnly(true);
  MemoFileIn_1->setFixedHeight(110);
  left->addWidget(MemoFileIn_1);
  lvSensors_1 = new QTreeWidget(this);
  lvSensors_1->setHeaderLabels({"Sensor", "Type"});
  lvSensors_1->setRootIsDecorated(false);
  // The names of a BCI2000 run ("StimulusCode_07" among its look-alikes,
  // "SelectedColumn") differ at their ends: each column takes its longest
  // entry, and the lists widen to them once filled.
  formkit::FitColumnsToText(lvSensors_1);
  left->addWidget(lvSensors_1, 1);

  auto* trigger = new QGroupBox("Trigger", this);
  auto* tl = new QGridLayout(trigger);
  lvEventsType = new QTreeWidget(trigger);
  lvEventsType->setHeaderLabels({"Event", "Count"});
  lvEventsType->setRootIsDecorated(false);
  lvEventsType->setFixedHeight(110);
  formkit::FitColumnsToText(lvEventsType);
  tl->addWidget(lvEventsType, 0, 0, 1, 3);
  tl->addWidget(new QLabel("Offset", trigger), 1, 0);
  udPreTrigger = MakeBox(trigger, -32767, 32767, 0);
  udPreTrigger->setEnabled(false);
  tl->addWidget(udPreTrigger, 1, 1);
  tl->addWidget(new QLabel("ms", trigger), 1, 2);
  BtnEvents = new QPushButton("More Events Options...", trigger);
  tl->addWidget(BtnEvents, 2, 0, 1, 3);
  left->addWidget(trigger);

  auto* right = new QVBoxLayout;
  root->addLayout(right, 1);
  auto* top = new QHBoxLayout;
  BtnLoadERP = new QPushButton("Load ERP...", this);
  top->addWidget(BtnLoadERP);
  auto* operation = new QGroupBox("Operation", this);
  auto* ol = new QHBoxLayout(operation);
  rbAdd = new QRadioButton("Add", operation);
  rbSubtract = new QRadioButton("Subtract", operation);
  rbAdd->setChecked(true);
  ol->addWidget(rbAdd);
  ol->addWidget(rbSubtract);
  top->addWidget(operation);
  top->addWidget(new QLabel("Samples", this));
  udSamples = MakeBox(this, 1, 32767, 300);
  top->addWidget(udSamples);
  top->addWidget(new QLabel("Signals", this));
  udSignals = MakeBox(this, 1, 32767, 32);
  top->addWidget(udSignals);
  top->addStretch(1);
  right->addLayout(top);
  auto* title = new QLabel("ERP Template", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  right->addWidget(title);
  StringGrid1 = new QTableWidget(301, 33, this);
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  right->addWidget(StringGrid1, 1);
  auto* bottom = new QHBoxLayout;
  BtnCreate = new QPushButton("Create ...", this);
  pgConvert = new QProgressBar(this);
  pgConvert->setRange(0, 100);
  pgConvert->setValue(0);
  BitBtnClose = new QPushButton("Close", this);
  lblVersion = toolkit::MakeVersionLabel(this);
  bottom->addWidget(BtnCreate);
  bottom->addWidget(pgConvert, 1);
  bottom->addWidget(BitBtnClose);
  bottom->addWidget(lblVersion);
  right->addLayout(bottom);
  formkit::FitToScreen(this, QSize(1100, 640), true);

  connect(BitBtnLoad_1, &QPushButton::clicked, this, [this] { BitBtnLoad_1Click(); });
  connect(BtnLoadERP, &QPushButton::clicked, this, [this] { BtnLoadERPClick(); });
  connect(BtnCreate, &QPushButton::clicked, this, [this] { BtnCreateClick(); });
  connect(BtnEvents, &QPushButton::clicked, this, [this] { BtnEventsClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(lvEventsType, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshButtons(); });
  connect(udSamples, &QSpinBox::valueChanged, this, [this](int v) { StringGrid1->setRowCount(v + 1); });
  connect(udSignals, &QSpinBox::valueChanged, this, [this](int v) { StringGrid1->setColumnCount(v + 1); });
  RefreshButtons();
}

TErpCreatorForm::~TErpCreatorForm() { m_loader->Close(); }

bool TErpCreatorForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) toolkit::RefreshVersionLabel(lblVersion);
  return QDialog::event(e);
}

void TErpCreatorForm::RefreshButtons() {
  const bool loaded = Recording() != nullptr;
  BtnCreate->setEnabled(loaded && !lvEventsType->selectedItems().isEmpty());
  BtnEvents->setEnabled(loaded);
  BtnLoadERP->setEnabled(loaded);
}

void TErpCreatorForm::BitBtnLoad_1Click() {
  // A refused pick leaves the recording loaded before, and the form, as they were.
  if (m_loader->Load() == toolkit::RecordingLoader::Outcome::Loaded) FillFromRecording();
  RefreshButtons();
}

void TErpCreatorForm::FillFromRecording() {
  MemoFileIn_1->clear();
  lvSensors_1->clear();
  lvEventsType->clear();
  m_sensors.clear();
  FileInfo* rec = Recording();
  if (!rec || !rec->GetTIT()) return;
  setWindowTitle(Text(m_loader->Path()));
  TraceInfoType* trace = rec->GetTIT();
  trace->GetSignalsList(m_sensors, Sensor::Physical);
  StringGrid1->setColumnCount(static_cast<int>(m_sensors.size()) + 1);
  int column = 1;
  for (SensorType const* s : m_sensors) {
    auto* item = new QTreeWidgetItem(lvSensors_1, {Text(s->GetName()), Text(s->GetTypeString())});
    (void)item;
    StringGrid1->setItem(0, column++, new QTableWidgetItem(Text(s->GetName())));
  }
  QStringList memo;
  std::string name;
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(rec)) eeg->GetPatientName(name);
  memo << Text(name);
  const unsigned int rate = trace->GetMemDataSR();
  memo << QString("SR: %1 Hz").arg(rate);
  memo << QString("Duration: %1 sec.").arg(rate ? trace->GetNumSamples(Sample::Real, 0) / rate : 0);
  EventsManager* events = rec->GetEvMgr();
  auto byLabel = [](EventsManager::CountMap const& counts) {
    std::vector<std::pair<XEventType const*, unsigned long long>> v(counts.begin(), counts.end());
    std::sort(v.begin(), v.end(), [](auto const& a, auto const& b) {
      return std::string(a.first->GetLabel()) < std::string(b.first->GetLabel());
    });
    return v;
  };
  if (events) {
    EventsManager::CountMap states, spots;
    events->GetEventsCountMap(states, Event::Class::State, false);
    for (auto const& [type, count] : byLabel(states))
      memo << QString("%1:\t%2").arg(type->GetLabel()).arg(count);
    events->GetEventsCountMap(spots, Event::Class::Spot, false);
    for (auto const& [type, count] : byLabel(spots)) {
      auto* item = new QTreeWidgetItem(lvEventsType, {type->GetLabel(), QString::number(count)});
      item->setData(0, kTypeRole, QVariant::fromValue(type));
    }
  }
  MemoFileIn_1->setPlainText(memo.join("\n"));
  for (QTreeWidget* list : {lvSensors_1, lvEventsType}) formkit::WidenToColumns(list);
}

bool TErpCreatorForm::SelectEventType(std::string const& label) {
  for (int i = 0; i < lvEventsType->topLevelItemCount(); ++i)
    if (lvEventsType->topLevelItem(i)->text(0) == Text(label)) {
      lvEventsType->setCurrentItem(lvEventsType->topLevelItem(i));
      lvEventsType->topLevelItem(i)->setSelected(true);
      return true;
    }
  return false;
}

void TErpCreatorForm::BtnEventsClick() {
  FileInfo* rec = Recording();
  if (!rec || !rec->GetEvMgr() || !rec->GetTIT()) return;
  UserType user("", "", 40);
  EditEvent(nullptr, &user, *rec->GetEvMgr(), *rec->GetTIT(), nullptr,
            rec->IsFileCapableOf(static_cast<Vx::File::Caps>(2049)));
}

void TErpCreatorForm::ShowTemplate(epochaverager::TemplateRead const& read, bool sizeBoxes) {
  if (sizeBoxes && read.complete) {
    udSignals->setValue(std::max<int>(1, static_cast<int>(read.labels.size())));
    udSamples->setValue(std::max<int>(1, static_cast<int>(read.rows.size())));
  }
  // The grid shows this read alone: nothing of an earlier template stays.
  StringGrid1->clearContents();
  const int columns = static_cast<int>(read.labels.size()) + 1;
  if (StringGrid1->columnCount() < columns) StringGrid1->setColumnCount(columns);
  if (StringGrid1->rowCount() < static_cast<int>(read.rows.size()) + 1)
    StringGrid1->setRowCount(static_cast<int>(read.rows.size()) + 1);
  for (size_t i = 0; i < read.labels.size(); ++i)
    StringGrid1->setItem(0, static_cast<int>(i) + 1, new QTableWidgetItem(Text(read.labels[i])));
  for (size_t r = 0; r < read.rows.size() && static_cast<int>(r) + 1 < StringGrid1->rowCount(); ++r) {
    StringGrid1->setItem(static_cast<int>(r) + 1, 0, new QTableWidgetItem(QString::number(r)));
    for (size_t i = 0; i < read.rows[r].size(); ++i)
      StringGrid1->setItem(static_cast<int>(r) + 1, static_cast<int>(i) + 1,
                           new QTableWidgetItem(NumberText(read.rows[r][i])));
  }
}

void TErpCreatorForm::BtnLoadERPClick() {
  std::string path;
  int filterIndex = 1;
  if (m_templateChooser) {
    if (!m_templateChooser(path, filterIndex)) return;
  } else {
    QStringList filters;
    for (char const* f : kTemplateFilters) filters << f;
    QString selected = filters[0];
    const QString chosen =
        QFileDialog::getOpenFileName(this, "Load ERP", QString(), filters.join(";;"), &selected);
    if (chosen.isEmpty()) return;
    path = chosen.toStdString();
    filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
  }
  // The reader is the one the file's name asks for, whatever entry the dialog showed.
  filterIndex = toolkit::MatchingFilter(
      std::vector<std::string>(std::begin(kTemplateFilters), std::end(kTemplateFilters)), filterIndex, path);
  epochaverager::TemplateRead read;
  if (filterIndex == 1) {
    read = epochaverager::ReadAverageTemplate(path);
    if (!read.complete) {
      toolkit::ShowMessage(this, "Error", "The average " + path + " holds no sensor.",
                           platform::BoxIcon::Warning);
      return;
    }
  } else if (filterIndex == 2) {
    std::vector<std::string> names;
    for (SensorType const* s : m_sensors) names.push_back(s->GetName());
    read = epochaverager::ReadAsciiTemplate(path, names);
  } else {
    toolkit::ShowMessage(this, "Error",
                         "Templates are read from ERP averages (*.qav) and ASCII tables (*.asc, *.txt); "
                         "an EDF file cannot be used as a template.",
                         platform::BoxIcon::Warning);
    return;
  }
  if (!read.complete) {
    // The grid keeps the rows read before the refused line (under the
    // recording's sensor names when the names were refused), so that the
    // user sees where the file goes wrong; none of them is applied.
    if (read.labels.empty())
      for (SensorType const* s : m_sensors) read.labels.push_back(s->GetName());
    ShowTemplate(read, false);
    m_template.clear();
    m_templatePath.clear();
    std::string text = read.message;
    if (!read.detail.empty()) text += "\n\n" + read.detail;
    if (!read.rows.empty())
      text +=
          "\nThe " + std::to_string(read.rows.size()) + " rows before it are shown; no template is loaded.";
    toolkit::ShowMessage(this, "Error", text, platform::BoxIcon::Warning);
    return;
  }
  ShowTemplate(read, filterIndex == 2);
  m_template = epochaverager::ToTable(read);
  m_templatePath = path;
}

void TErpCreatorForm::BtnCreateClick() {
  FileInfo* rec = Recording();
  auto selected = lvEventsType->selectedItems();
  if (!rec || selected.isEmpty()) return;
  if (std::string problem = epochaverager::CheckTemplate(&m_template, m_sensors.size()); !problem.empty()) {
    toolkit::ShowMessage(this, "Error", problem, platform::BoxIcon::Warning);
    return;
  }
  m_proposed = epochaverager::OutputName(m_loader->Path(), m_templatePath);
  std::string path = m_proposed;
  if (m_saveChooser) {
    if (!m_saveChooser(path)) return;
  } else {
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Create", Text(path), "Qex File Format (*.qex)");
    if (chosen.isEmpty()) return;
    path = chosen.toStdString();
  }

  MSWindow window(this);
  epochaverager::InsertRequest request;
  request.recording = rec;
  request.output = CreateEEGFileInfo2(&window, m_user.get(), "QexFormat.QXD", 1, nullptr, &m_loader->Data());
  if (!request.output) return;
  request.type = selected.front()->data(0, kTypeRole).value<XEventType const*>();
  request.table = &m_template;
  request.rows = udSamples->value();
  request.subtract = rbSubtract->isChecked();
  request.offsetMs = udPreTrigger->value();
  request.path = path;

  std::string failure;
  toolkit::RunJob(this, "EpochAverager", [&](toolkit::JobContext& job) {
    epochaverager::InsertHooks hooks;
    hooks.progress = [&job](int v) { job.Progress(static_cast<unsigned long>(v), 100); };
    hooks.stop = [&job] { return job.StopRequested(); };
    failure = epochaverager::InsertTemplate(request, hooks);
    return failure.empty() ? 0 : -1;
  });
  DeleteEEGFileInfo(&window, &request.output);
  pgConvert->setValue(0);
  if (!failure.empty() && failure != "Cancelled")
    toolkit::ShowMessage(this, "Error", failure + "\nNo recording was written.", platform::BoxIcon::Warning);
}

void TErpCreatorForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  m_loader->AnswerNextChoice(files.front());
  BitBtnLoad_1Click();
}
