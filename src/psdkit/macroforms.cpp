// The spectral-macro dialog, the macro manager and the library's entry
// points that create and compute spectral results.
#include "psdkit/macroforms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>

#include "formkit/helpers/formlistener.h"
#include "formkit/helpers/macrofilename.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/psdkit.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/widgetextras/colors.h"

namespace psdkit {

ResolutionTexts Resolution(unsigned rate, double seconds) {
  ResolutionTexts t;
  // Whatever is typed: a negative, absurd or missing length shows no samples.
  double const v = std::floor(rate * seconds + 0.5);
  unsigned long long const n = v > 0.0 && v <= 1e12 ? static_cast<unsigned long long>(v) : 0;
  // The points the analysis transforms, as it computes them: no padding when
  // its engine takes any length.
  unsigned long long const p = freqstore::FFTPoints(n);
  unsigned long long const pad = p > n ? p - n : 0;
  t.samples = std::to_string(n) + "  (" + std::to_string(p) + ")";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", p ? static_cast<double>(rate) / static_cast<double>(p) : 0.0);
  t.resolution = n >= 1 && p >= 1 ? buf : "***";
  t.padding = std::to_string(pad) + "  (" + std::to_string(p ? pad * 100 / p : 0) + "%)";
  return t;
}

std::string WindowTooLong(unsigned long long window, unsigned long long recording) {
  if (recording == 0 || window <= recording) return {};
  return "The FFT window (" + std::to_string(window) + " samples) is longer than the recording (" +
         std::to_string(recording) + " samples): choose a shorter one.";
}

}  // namespace psdkit

namespace {
double const kPresets[6] = {0.5, 1.0, 2.0, 4.0, 8.0, 16.0};

// A whole-number box whose arrows step within lo..hi but whose keys may type
// any whole number: a plain spin box drops the key that takes the text out of
// its range, so that a 100 typed into a box of 0..95 stays 10 without a word.
// Compute refuses a number outside the range in words (RangeFault).
class RangeSpin : public QSpinBox {
 public:
  RangeSpin(QWidget* parent, int lo, int hi, QString field)
      : QSpinBox(parent), m_lo(lo), m_hi(hi), m_field(field) {
    setRange(std::min(lo, -999999999), std::max(hi, 999999999));
  }
  void stepBy(int steps) override {
    const long long next = static_cast<long long>(value()) + steps;
    setValue(static_cast<int>(std::clamp<long long>(next, m_lo, m_hi)));
    selectAll();
  }
  // As wide as a box of lo..hi, not of the wider range the keys may type.
  QSize sizeHint() const override { return Narrowed(QSpinBox::sizeHint()); }
  QSize minimumSizeHint() const override { return Narrowed(QSpinBox::minimumSizeHint()); }
  // The words of a refusal of the number in the box; empty when it lies in the range.
  std::string RangeFault() const {
    if (value() >= m_lo && value() <= m_hi) return {};
    return (m_field + ": " + QString::number(value()) + " is not a whole number from " +
            QString::number(m_lo) + " to " + QString::number(m_hi) + ".")
        .toStdString();
  }

 protected:
  StepEnabled stepEnabled() const override {
    StepEnabled on = StepNone;
    if (value() > m_lo) on |= StepDownEnabled;
    if (value() < m_hi) on |= StepUpEnabled;
    return on;
  }

 private:
  QSize Narrowed(QSize hint) const {
    QFontMetrics const fm(font());
    auto widest = [&fm](int a, int b) {
      return std::max(fm.horizontalAdvance(QString::number(a)), fm.horizontalAdvance(QString::number(b)));
    };
    hint.rwidth() -= std::max(0, widest(minimum(), maximum()) - widest(m_lo, m_hi));
    return hint;
  }

  int m_lo, m_hi;
  QString m_field;
};

QSpinBox* Spin(QWidget* parent, int lo, int hi, int value, char const* field) {
  auto* s = new RangeSpin(parent, lo, hi, field);
  s->setValue(std::clamp(value, lo, hi));
  return s;
}

std::string RangeFault(QSpinBox const* box) {
  auto const* ranged = dynamic_cast<RangeSpin const*>(box);
  return ranged ? ranged->RangeFault() : std::string();
}

void FillEvents(QTreeWidget* list, EventsManager* events, Event::Class::enClass cls,
                SpectraMacro::NameSet const& chosen, bool seconds) {
  list->clear();
  if (!events) return;
  EventsManager::CountMap counts;
  events->GetEventsCountMap(counts, cls, false);
  for (auto const& [type, count] : counts) {
    QStringList cells{QString::fromUtf8(type->GetLabel()), QString::number(count)};
    if (seconds) {
      XTimeList times;
      events->GetTimeListFromType(times, type);
      unsigned long long samples = 0;
      unsigned rate = 1;
      for (auto const& iv : times) samples += iv.GetDuration(rate);
      cells << QString::number(samples / rate);
    }
    auto* item = new QTreeWidgetItem(list, cells);
    item->setSelected(chosen.count(type->GetLabel()) > 0);
  }
  list->sortItems(0, Qt::AscendingOrder);
}

SpectraMacro::NameSet Chosen(QTreeWidget* list) {
  SpectraMacro::NameSet out;
  for (QTreeWidgetItem* item : list->selectedItems()) out.insert(item->text(0).toStdString());
  return out;
}

// Label and control pairs, one a row from the first row on, in two columns.
void AddRows(QGridLayout* grid, QWidget* parent, int row, int column,
             std::initializer_list<std::pair<char const*, QWidget*>> rows) {
  for (auto const& [label, control] : rows) {
    grid->addWidget(new QLabel(label, parent), row, column);
    grid->addWidget(control, row++, column + 1);
  }
}

QTreeWidget* EventList(QWidget* parent, char const* name, QStringList const& columns) {
  QTreeWidget* list = formkit::MakeReportList(parent, name, columns, {120, 50, 60});
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  return list;
}
}  // namespace

unsigned psdkit::WindowRate(std::list<SensorType const*> const& sensors, TraceCursorType const* trace) {
  if (trace && trace->GetMemDataSR() > 0) return trace->GetMemDataSR();
  for (SensorType const* sensor : sensors)
    if (sensor && sensor->GetAcqSR() > 0) return sensor->GetAcqSR();
  return 1;
}

TFormSpectrumMacro::TFormSpectrumMacro(QWidget* parent, char const* folder, SpectraMacro* macro,
                                       EventsManager* events, std::list<SensorType const*>& sensors, int mode)
    : QDialog(parent),
      m_macro(macro),
      m_events(events),
      m_sensors(sensors),
      m_folder(folder ? folder : ""),
      m_canWrite(mode != 0 && events != nullptr) {
  setWindowTitle(psdkit::Text("FormSpectrumMacro", "Caption", "Spectral Analysis Settings"));
  m_rate = psdkit::WindowRate(m_sensors, nullptr);
  auto* grid = new QGridLayout(this);

  auto* fft = new QGroupBox("FFT Window Length", this);
  auto* fl = new QGridLayout(fft);
  char const* const labels[7] = {"0.5 seconds", "1.0 second",   "2.0 seconds", "4.0 seconds",
                                 "8.0 seconds", "16.0 seconds", "Custom"};
  auto* fftGroup = new QButtonGroup(this);
  for (int i = 0; i < 7; ++i) {
    rbFFT[i] = new QRadioButton(labels[i], fft);
    fftGroup->addButton(rbFFT[i], i);
    fl->addWidget(rbFFT[i], i, 0);
    connect(rbFFT[i], &QRadioButton::toggled, this, [this] { UpdateResolution(); });
  }
  ebCustomSeconds = new QLineEdit(fft);
  ebNumSamples = new QLineEdit(fft);
  ebResolution = new QLineEdit(fft);
  ebPadding = new QLineEdit(fft);
  for (QLineEdit* e : {ebNumSamples, ebResolution, ebPadding}) e->setReadOnly(true);
  fl->addWidget(ebCustomSeconds, 6, 1);
  AddRows(fl, fft, 0, 1,
          {{"Num Samples", ebNumSamples}, {"Resolution [Hz]", ebResolution}, {"Padding", ebPadding}});
  connect(ebCustomSeconds, &QLineEdit::textChanged, this, [this] { UpdateResolution(); });
  grid->addWidget(fft, 0, 0);

  auto* win = new QGroupBox("Overlap and Windowing", this);
  auto* wl = new QVBoxLayout(win);
  wl->addWidget(new QLabel("Overlap [%]", win));
  udOverlap = Spin(win, 0, 95, static_cast<int>(macro->GetOverlapPerc()), "Overlap [%]");
  wl->addWidget(udOverlap);
  wl->addWidget(new QLabel("Windowing", win));
  lbWindow = new QListWidget(win);
  wl->addWidget(lbWindow);
  BtnSpeColor = new QPushButton("Choose Color...", win);
  wl->addWidget(BtnSpeColor);
  wl->addWidget(new QLabel("Contrast Value", win));
  udContrastValue = Spin(win, -32767, 32767, macro->GetContrastValue(), "Contrast Value");
  wl->addWidget(udContrastValue);
  grid->addWidget(win, 0, 1);

  auto* sel = new QGroupBox("Processing Interval Selection Mode", this);
  auto* sl = new QGridLayout(sel);
  char const* const modes[4] = {"All Recording", "By Duration", "By State Events", "By Spot Events"};
  for (int i = 0; i < 4; ++i) {
    rbMode[i] = new QRadioButton(modes[i], sel);
    sl->addWidget(rbMode[i], i, 0);
    connect(rbMode[i], &QRadioButton::toggled, this, [this] { UpdateControls(); });
  }
  udDuration = Spin(sel, 0, 3600, static_cast<int>(macro->GetFixedDurationSec()), "By Duration (s)");
  sl->addWidget(udDuration, 1, 1);
  lvStateAccept = EventList(sel, "lvStateAccept", {"Event to include", "Count", "Seconds"});
  lvSpotAccept = EventList(sel, "lvSpotAccept", {"Event to include", "Count"});
  sl->addWidget(lvStateAccept, 4, 0);
  sl->addWidget(lvSpotAccept, 4, 1);
  udPreTrigger = Spin(sel, -536870911, 536870911, macro->GetPreTriggerMS(), "Pre-Trigger (ms)");
  udTrgDuration = Spin(sel, -536870911, 536870911, macro->GetTrgDurationMS(), "Duration (ms)");
  udSpotStepCount = Spin(sel, 1, 256, std::max(1, macro->GetNumSteps()), "Steps: Count");
  udSpotStepInc = Spin(sel, 1, 32000, std::max(1, macro->GetStepsIncMS()), "Steps: Increment (ms)");
  AddRows(sl, sel, 5, 0,
          {{"Pre-Trigger (ms)", udPreTrigger},
           {"Duration (ms)", udTrgDuration},
           {"Steps: Count", udSpotStepCount},
           {"Steps: Increment (ms)", udSpotStepInc}});
  grid->addWidget(sel, 1, 0);

  auto* rej = new QGroupBox("Events to Exclude", this);
  auto* rl = new QVBoxLayout(rej);
  lvReject = EventList(rej, "lvReject", {"Label", "Count", "Seconds"});
  rl->addWidget(lvReject);
  rbESMAllEpochs = new QRadioButton("Analyze all selected epochs", rej);
  rbESMUseExactly = new QRadioButton("Analyze no more than", rej);
  udUseExactlyCountEpochs =
      Spin(rej, 1, 32767, static_cast<int>(std::max(1u, macro->GetNumEpochsToUse())), "Analyze no more than");
  rl->addWidget(rbESMAllEpochs);
  rl->addWidget(rbESMUseExactly);
  rl->addWidget(udUseExactlyCountEpochs);
  grid->addWidget(rej, 1, 1);

  auto* buttons = new QHBoxLayout;
  BitBtnCompute = new QPushButton("Compute", this);
  BitBtnSaveAs = new QPushButton("Save As...", this);
  auto* close = new QPushButton("Close", this);
  buttons->addWidget(BitBtnCompute);
  buttons->addWidget(BitBtnSaveAs);
  buttons->addWidget(close);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // Return after a number computes, as the dialog's OK; the colour dialog
  // opens only when its own button is pressed.
  BtnSpeColor->setAutoDefault(false);
  BitBtnCompute->setDefault(true);
  connect(BitBtnCompute, &QPushButton::clicked, this, [this] { Compute(); });
  connect(BitBtnSaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnSpeColor, &QPushButton::clicked, this, [this] {
    QColor c = QColorDialog::getColor(widgetextras::FromColorRef(m_color), this);
    if (c.isValid()) {
      m_color = static_cast<unsigned>(widgetextras::ColorRef(c));
      m_macro->SetColor(m_color);
    }
  });

  // Load the controls from the macro.
  double const seconds = macro->GetFFTSeconds();
  char text[64];
  std::snprintf(text, sizeof text, "%.7f", seconds);
  ebCustomSeconds->setText(text);
  int preset = 6;
  for (int i = 0; i < 6; ++i)
    if (seconds == kPresets[i]) preset = i;
  rbFFT[preset]->setChecked(true);
  UpdateResolution();
  QDir programDir(QString::fromUtf8(ModuleFilePath().GetFolder()));
  for (QFileInfo const& f : programDir.entryInfoList({"*.wnd"}, QDir::Files))
    lbWindow->addItem(f.completeBaseName());
  if (lbWindow->count()) lbWindow->setCurrentRow(0);
  for (int i = 0; i < lbWindow->count(); ++i)
    if (lbWindow->item(i)->text().compare(QString::fromStdString(macro->GetDSPWindowStr()),
                                          Qt::CaseInsensitive) == 0)
      lbWindow->setCurrentRow(i);
  FillEvents(lvStateAccept, events, Event::Class::State, macro->GetAcceptStateList(), true);
  FillEvents(lvReject, events, Event::Class::State, macro->GetRejectEventsList(), true);
  FillEvents(lvSpotAccept, events, Event::Class::Spot, macro->GetAcceptSpotList(), false);
  int m = static_cast<int>(macro->GetTimeIntervalSelectMode());
  rbMode[m >= 0 && m < 4 ? m : 0]->setChecked(true);
  UpdateControls();
  (macro->GetEpochsSelMode() == 1 || macro->GetEpochsSelMode() == 2 ? rbESMUseExactly : rbESMAllEpochs)
      ->setChecked(true);
  m_color = macro->GetColor();
}

double TFormSpectrumMacro::GetFFTSeconds() const {
  for (int i = 0; i < 6; ++i)
    if (rbFFT[i] && rbFFT[i]->isChecked()) return kPresets[i];
  if (rbFFT[6] && rbFFT[6]->isChecked()) {
    bool ok = false;
    double v = QLocale().toDouble(ebCustomSeconds->text(), &ok);
    return ok ? v : 1.0;
  }
  return 1.0;
}

void TFormSpectrumMacro::SetRecording(TraceCursorType const* trace) {
  if (!trace) return;
  m_recordingSamples = trace->GetNumSamples(Sample::Real, 0);
  m_rate = psdkit::WindowRate(m_sensors, trace);
  UpdateResolution();
}

void TFormSpectrumMacro::UpdateResolution() {
  if (!ebNumSamples) return;
  ebCustomSeconds->setEnabled(rbFFT[6]->isChecked());
  psdkit::ResolutionTexts t = psdkit::Resolution(m_rate, GetFFTSeconds());
  ebNumSamples->setText(QString::fromStdString(t.samples));
  ebResolution->setText(QString::fromStdString(t.resolution));
  ebPadding->setText(QString::fromStdString(t.padding));
}

void TFormSpectrumMacro::UpdateControls() {
  if (!lvStateAccept) return;
  lvStateAccept->setEnabled(rbMode[2]->isChecked());
  lvSpotAccept->setEnabled(rbMode[3]->isChecked());
  udPreTrigger->setEnabled(rbMode[3]->isChecked());
  udTrgDuration->setEnabled(rbMode[3]->isChecked());
  udDuration->setEnabled(rbMode[1]->isChecked());
}

void TFormSpectrumMacro::ReadControls() {
  m_macro->SetFFTSeconds(GetFFTSeconds());
  if (lbWindow->currentItem()) m_macro->SetDSPWindowStr(lbWindow->currentItem()->text().toUtf8().constData());
  m_macro->SetOverlapPerc(static_cast<unsigned>(udOverlap->value()));
  for (int mode : {1, 2, 3, 0})
    if (rbMode[mode]->isChecked()) {
      m_macro->SetTimeIntervalSelectMode(static_cast<SpectraMacro::TimeIntervalSelectMode>(mode));
      break;
    }
  m_macro->SetFixedDurationSec(static_cast<unsigned>(udDuration->value()));
  m_macro->SetPreTriggerMS(udPreTrigger->value());
  m_macro->SetTrgDurationMS(udTrgDuration->value());
  m_macro->SetNumSteps(udSpotStepCount->value());
  m_macro->SetStepsIncMS(udSpotStepInc->value());
  m_macro->SetAcceptStateList(Chosen(lvStateAccept));
  m_macro->SetAcceptSpotList(Chosen(lvSpotAccept));
  m_macro->SetRejectEventsList(Chosen(lvReject));
  // The colour a compared spectrum is shown in stays out of the file unless
  // the user chose it.
  if (m_color != m_macro->GetColor()) m_macro->SetColor(m_color);
  m_macro->SetContrastValue(udContrastValue->value());
  m_macro->SetEpochsSelMode(rbESMAllEpochs->isChecked() ? static_cast<SpectraMacro::EpochsSelectionMode>(0)
                                                        : static_cast<SpectraMacro::EpochsSelectionMode>(1));
  m_macro->SetNumEpochsToUse(static_cast<unsigned long long>(udUseExactlyCountEpochs->value()));
}

std::string TFormSpectrumMacro::SettingsFault() const {
  // The controls are judged as they stand, before anything reaches the macro
  // (a macro object made here would store itself as the next default when it
  // goes).
  double seconds = GetFFTSeconds();
  if (rbFFT[6]->isChecked()) {
    bool ok = false;
    seconds = QLocale().toDouble(ebCustomSeconds->text(), &ok);
    if (!ok) seconds = ebCustomSeconds->text().trimmed().toDouble(&ok);
    if (!ok)
      return "The FFT window length \"" + ebCustomSeconds->text().toStdString() + "\" is not a number.";
  }
  std::string fault = freqstore::FFTSecondsFault(seconds);
  const double window = std::floor(m_rate * seconds + 0.5);
  if (fault.empty() && window < 1.0) {
    fault = "The FFT window length (" + QString::number(seconds).toStdString() + " s) holds no sample at " +
            std::to_string(m_rate) + " Hz.";
  }
  if (fault.empty())
    fault = psdkit::WindowTooLong(window <= 1e12 ? static_cast<unsigned long long>(window) : 0,
                                  m_recordingSamples);
  // Every box, also one whose mode is not chosen: its number is stored all the same.
  for (QSpinBox const* box : {udOverlap, udContrastValue, udDuration, udPreTrigger, udTrgDuration,
                              udSpotStepCount, udSpotStepInc, udUseExactlyCountEpochs})
    if (fault.empty()) fault = RangeFault(box);
  if (fault.empty()) fault = freqstore::OverlapFault(static_cast<unsigned>(std::max(0, udOverlap->value())));
  if (fault.empty())
    fault = freqstore::WindowFault(lbWindow->currentItem() ? lbWindow->currentItem()->text().toStdString()
                                                           : m_macro->GetDSPWindowStr());
  if (fault.empty() && rbMode[1]->isChecked())
    fault = freqstore::DurationFault(static_cast<unsigned>(std::max(0, udDuration->value())));
  if (fault.empty() && rbMode[3]->isChecked())
    fault = freqstore::SpotFault(udTrgDuration->value(), udSpotStepCount->value(), udSpotStepInc->value());
  if (fault.empty() && rbESMUseExactly->isChecked())
    fault = freqstore::EpochsFault(static_cast<unsigned>(std::max(0, udUseExactlyCountEpochs->value())));
  return fault;
}

bool TFormSpectrumMacro::WindowFits() {
  const std::string refused = SettingsFault();
  if (refused.empty()) return true;
  MSWindow owner(this);
  syscore::ShowWarning("Error", refused + "\nThe settings are left as they were.", &owner);
  return false;
}

void TFormSpectrumMacro::Compute() {
  // The dialog stays open and the macro keeps its window: the bad one never
  // becomes the next default.
  if (!WindowFits()) return;
  if (m_canWrite) {
    ReadControls();
    if (!m_macro->GetFileName().empty() && m_macro->Save() != 0)
      QMessageBox::warning(
          this, "Error",
          QString("Unable to save the macro file:\n%1").arg(QString::fromStdString(m_macro->GetFileName())));
  }
  accept();
}

void TFormSpectrumMacro::SaveAs() {
  if (!WindowFits()) return;
  if (m_canWrite) {
    ReadControls();
    char path[260] = {};
    if (AskMacroFileName(this, "Save Macro Input Box", "Insert the name of the spectral analysis macro",
                         "NoName", m_folder.c_str(), ".smx", path, sizeof path) == 0) {
      if (m_macro->SaveAs(path) != 0)
        QMessageBox::warning(this, "Error",
                             QString("Unable to save the macro file:\n%1").arg(QString::fromUtf8(path)));
    }
  }
  accept();
}

// The manager.

TFormMacroSpectra::TFormMacroSpectra(QWidget* parent, SpectraMacro* macro, EventsManager* events,
                                     std::list<SensorType const*> const& sensors, int, std::string folder)
    : QDialog(parent), m_macro(macro), m_events(events), m_sensors(sensors), m_folder(std::move(folder)) {
  if (m_folder.empty()) m_folder = QexAppFolder("MACRO").GetFolder();
  if (!m_folder.empty() && m_folder.back() != '/') m_folder += '/';
  setWindowTitle("Spectra Manager (Default)");
  setMinimumSize(200, 250);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("List of available Macros", this), 0, 0);
  ListBoxMacro = new QListWidget(this);
  layout->addWidget(ListBoxMacro, 1, 0, 4, 1);
  layout->addWidget(new QLabel("Selected Macro Description", this), 5, 0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  layout->addWidget(Memo1, 6, 0, 1, 2);
  BitBtnErase = new QPushButton("Erase", this);
  BitBtnNew = new QPushButton("New", this);
  BitBtnEdit = new QPushButton("Edit", this);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  int row = 1;
  for (QPushButton* b : {BitBtnNew, BitBtnEdit, BitBtnErase}) layout->addWidget(b, row++, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom, 7, 0, 1, 2);
  // Enter chooses the macro: OK is the form's default button, and the keys
  // start in the list rather than on a button that deletes files.
  ok->setDefault(true);
  ListBoxMacro->setFocus();
  connect(ListBoxMacro, &QListWidget::itemClicked, this, [this] { LoadSelected(); });
  connect(ListBoxMacro, &QListWidget::itemDoubleClicked, this, [this] {
    LoadSelected();
    Choose();
  });
  connect(BitBtnNew, &QPushButton::clicked, this, [this] { New(); });
  connect(BitBtnEdit, &QPushButton::clicked, this, [this] { Edit(); });
  connect(BitBtnErase, &QPushButton::clicked, this, [this] { Erase(); });
  connect(ok, &QPushButton::clicked, this, [this] { Choose(); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    ResultCode = 0;
    reject();
  });
  FillList();
}

void TFormMacroSpectra::Choose() {
  const unsigned rate = psdkit::WindowRate(m_sensors, m_trace);
  std::string refused = freqstore::MacroFault(*m_macro);
  if (refused.empty())
    refused = psdkit::WindowTooLong(m_macro->GetDataSamples(static_cast<int>(rate)), m_recordingSamples);
  if (!refused.empty()) {
    MSWindow owner(this);
    syscore::ShowWarning("Error", refused, &owner);
    return;
  }
  ResultCode = 1;
  accept();
}

std::string TFormMacroSpectra::PathOf(QString const& name) const {
  return m_folder + name.toStdString() + ".smx";
}

void TFormMacroSpectra::FillList() {
  int const selected = ListBoxMacro->currentRow();
  ListBoxMacro->clear();
  QDir dir(QString::fromStdString(m_folder));
  for (QFileInfo const& f : dir.entryInfoList({"*.smx"}, QDir::Files, QDir::Name))
    if (!f.completeBaseName().isEmpty()) ListBoxMacro->addItem(f.completeBaseName());
  ListBoxMacro->setCurrentRow(selected < ListBoxMacro->count() ? selected : -1);
  BitBtnEdit->setEnabled(ListBoxMacro->currentItem() != nullptr && ListBoxMacro->currentRow() >= 0);
}

void TFormMacroSpectra::LoadSelected() {
  Memo1->clear();
  QListWidgetItem* item = ListBoxMacro->currentItem();
  if (!item) {
    BitBtnEdit->setEnabled(false);
    return;
  }
  if (LoadMacro(item->text())) setWindowTitle("Spectra Manager ( " + item->text() + " )");
  ShowDescription();
  BitBtnEdit->setEnabled(true);
}

void TFormMacroSpectra::ShowDescription() {
  std::ostringstream text;
  m_macro->GetLongDescrStr(text);
  Memo1->setPlainText(QString::fromStdString(text.str()));
}

bool TFormMacroSpectra::LoadMacro(QString const& name) {
  const std::string path = PathOf(name);
  pugi::xml_document doc;
  std::string fault = "It is not a macro file (an XML document).";
  const bool parsed = doc.load_file(path.c_str()) && doc.first_child();
  if (parsed) {
    m_macro->Load(path.c_str());
    fault = freqstore::MacroFault(*m_macro);
    if (fault.empty()) return true;
  }
  // A damaged or impossible file must not pass for the macro shown before
  // it, be computed, nor be written over by a later Compute: the defaults,
  // without a file.
  m_macro->Reset();
  m_macro->SetFileName("");
  setWindowTitle("Spectra Manager (Default)");
  platform::BoxRequest box;
  box.caption = "Error";
  box.text =
      std::string(parsed ? "The macro file cannot be used:\n" : "The macro file could not be read:\n") +
      path + "\n" + fault + "\nThe default settings are shown.";
  box.icon = platform::BoxIcon::Critical;
  syscore::ShowBox(box);
  return false;
}

void TFormMacroSpectra::New() {
  // A new macro starts without a file: "Compute" must not write over the file
  // of a macro clicked before.
  m_macro->SetFileName("");
  setWindowTitle("Spectra Manager (Default)");
  if (!EditMacro(1)) return;
  FillList();
  ShowDescription();
}

bool TFormMacroSpectra::EditMacro(int mode) {
  TFormSpectrumMacro form(this, m_folder.c_str(), m_macro, m_events, m_sensors, mode);
  form.SetRecordingSamples(m_recordingSamples);
  form.SetRecording(m_trace);
  return form.exec() == QDialog::Accepted;
}

void TFormMacroSpectra::Edit() {
  QListWidgetItem* item = ListBoxMacro->currentItem();
  if (!item) return;
  if (!LoadMacro(item->text())) {
    Memo1->clear();
    return;
  }
  setWindowTitle("Spectra Manager ( " + item->text() + " )");
  if (!EditMacro(2)) return;
  FillList();
  ShowDescription();
}

void TFormMacroSpectra::Erase() {
  QListWidgetItem* item = ListBoxMacro->currentItem();
  if (!item) return;
  QString const name = item->text().left(255);
  // No is the answer Enter gives: a deleted file cannot come back.
  if (QMessageBox::warning(this, "Warning", QString("Are you sure to delete the file:\n%1?").arg(name),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  QString const path = QString::fromStdString(PathOf(name));
  if (!QFile::remove(path))
    QMessageBox::warning(this, "Error", QString("Unable to delete the file:\n%1").arg(path));
  FillList();
  Memo1->clear();
}

namespace psdkit {
void TellApart(SpectraMacro& macro, SpectraMgr const& mgr) {
  std::set<std::string> names;
  std::set<unsigned> colors;
  for (SpectMacroResult const* r : mgr) {
    names.insert(r->GetName());
    colors.insert(r->GetMacro().GetColor());
  }
  if (names.count(macro.GetName())) {
    std::string const base = macro.GetName();
    std::string name;
    for (int n = 2; names.count(name = base + " (" + std::to_string(n) + ")"); ++n) {
    }
    macro.SetName(name.c_str());
  }
  if (colors.count(macro.GetColor())) {
    // Colour values 0x00bbggrr: blue, green, orange, purple, teal, brown,
    // grey; none is the red of the statistics curve.
    static unsigned const palette[] = {0xFF0000, 0x00A000, 0x0080FF, 0xA000A0, 0x808000, 0x004080, 0x606060};
    for (unsigned c : palette)
      if (!colors.count(c)) {
        macro.SetShownColor(c);
        break;
      }
  }
}
}  // namespace psdkit

int CreateNewSpectrum(GenericPlatform const* platform, QWidget* parent, SpectraMgr& mgr,
                      EEGFileInfoType* recording) {
  std::list<SensorType const*> sensors;
  if (recording && recording->GetTIT())
    recording->GetTIT()->GetSensorsListOfType(sensors, 0x20000, Sensor::Physical);
  SpectraMacro macro;
  TFormMacroSpectra form(parent, &macro, recording ? recording->GetEvMgr() : nullptr, sensors, 1);
  if (recording && recording->GetTIT()) {
    form.SetRecordingSamples(recording->GetTIT()->GetNumSamples(Sample::Real, 0));
    form.SetRecording(recording->GetTIT());
  }
  form.exec();
  if (form.ResultCode == 2) return 2;
  if (form.ResultCode != 1) return -2;
  // A macro not saved to a file is the manager's "Default": the lists name it so.
  if (macro.GetName().empty()) macro.SetName("Default");
  psdkit::TellApart(macro, mgr);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto result = std::make_unique<SpectMacroResult>(macro);
  const std::string refused = mgr.Compute(*result, recording, platform ? platform->GetGUI() : nullptr);
  QApplication::restoreOverrideCursor();
  // A spectrum that cannot be made of the viewer's epochs is neither listed
  // nor kept: only the refusal is said.
  if (!refused.empty()) {
    SayRefusal(parent, refused);
    return -1;
  }
  SpectMacroResult* made = result.release();
  mgr.push_back(made);
  if (!mgr.GetMain()) mgr.SetMain(made);
  return 1;
}

int PerformComputation(GenericPlatform const* platform, QWidget* parent, SpectMacroResult* result,
                       EEGFileInfoType* recording, SpectraMgr* mgr) {
  if (!result) return 0;
  GenericGUI const* gui = platform ? platform->GetGUI() : nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string refused;
  if (mgr)
    refused = mgr->Compute(*result, recording, gui);
  else
    result->ComputeFFT(recording, gui);
  QApplication::restoreOverrideCursor();
  if (!refused.empty()) SayRefusal(parent, refused);
  return 0;
}

void SayRefusal(QWidget* parent, std::string const& refused) {
  MSWindow owner(parent);
  syscore::ShowWarning("Spectrum", refused, &owner);
}
