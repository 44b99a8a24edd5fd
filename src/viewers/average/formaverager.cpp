#include "viewers/average/formaverager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "formkit/macrofilename.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/erpmacro.h"
#include "tracecore/erpmeasures.h"
#include "tracecore/eventsmanager.h"
#include "viewers/average/formerpmeasures.h"

namespace {

QSpinBox* Spin(int low, int high, int value) {
  auto* s = new QSpinBox;
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

QListWidget* EventList() {
  auto* l = new QListWidget;
  l->setSelectionMode(QAbstractItemView::MultiSelection);
  l->setSortingEnabled(true);
  return l;
}

// The labels of the selected rows (the label is kept apart from the count shown).
tracecore::NameSet Selected(QListWidget* list) {
  tracecore::NameSet names;
  for (QListWidgetItem* item : list->selectedItems())
    names.insert(item->data(Qt::UserRole).toString().toStdString());
  return names;
}

void Say(QWidget* owner, char const* caption, std::string const& text) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = platform::BoxIcon::Warning;
  MSWindow window(owner);
  syscore::ShowBox(box, &window);
}

}  // namespace

TFormAverager::TFormAverager(QWidget* parent, std::string folder, ErpMacroType* macro, EventsManager* events,
                             std::list<SensorType const*> const& sensors, int mode)
    : QDialog(parent),
      m_folder(std::move(folder)),
      m_macro(macro),
      m_events(events),
      m_sensors(sensors),
      m_editable(events && mode != View),
      m_new(mode == New) {
  setWindowTitle(QStringLiteral("Average Builder"));
  auto* grid = new QGridLayout(this);

  auto* seg = new QGroupBox(QStringLiteral("Segmentation"));
  auto* segLayout = new QGridLayout(seg);
  ebTriggerBegin = Spin(-32767, 32767, macro->m_PreMS);
  ebTriggerDuration =
      Spin(1, 32767, static_cast<int>(std::min<unsigned long long>(macro->m_DurationMS, 32767)));
  teTriggerEnd = new QLineEdit;
  teTriggerEnd->setReadOnly(true);
  teTriggerEnd->setEnabled(false);
  ebTimeDivision = Spin(1, 32767, macro->m_DivisionLen);
  segLayout->addWidget(new QLabel(QStringLiteral("Begin")), 0, 0);
  segLayout->addWidget(ebTriggerBegin, 0, 1);
  segLayout->addWidget(new QLabel(QStringLiteral("Duration")), 1, 0);
  segLayout->addWidget(ebTriggerDuration, 1, 1);
  segLayout->addWidget(new QLabel(QStringLiteral("End")), 2, 0);
  segLayout->addWidget(teTriggerEnd, 2, 1);
  segLayout->addWidget(new QLabel(QStringLiteral("Time axis division duration")), 3, 0);
  segLayout->addWidget(ebTimeDivision, 3, 1);
  lvSpots = EventList();
  lvSegStates = EventList();
  segLayout->addWidget(new QLabel(QStringLiteral("Triggering Events")), 4, 0);
  segLayout->addWidget(lvSpots, 5, 0);
  segLayout->addWidget(new QLabel(QStringLiteral("Conditioning States")), 4, 1);
  segLayout->addWidget(lvSegStates, 5, 1);
  grid->addWidget(seg, 0, 0, 2, 1);

  auto* art = new QGroupBox(QStringLiteral("Artifact Rejection"));
  auto* artLayout = new QGridLayout(art);
  char const* rejectTexts[5] = {"None", "Use all trial length", "User defined interval (ms)",
                                "Partial Trial by Event", "Partial Trial by Threshold"};
  for (int i = 0; i < 5; ++i) {
    rejectRadios[i] = new QRadioButton(QString::fromUtf8(rejectTexts[i]));
    artLayout->addWidget(rejectRadios[i], i, 0, 1, 2);
    connect(rejectRadios[i], &QRadioButton::toggled, this, [this] { UpdateArtifact(); });
  }
  ebArtRejFrom = Spin(-32767, 32767, macro->m_ArtFromMS);
  ebArtRejTo = Spin(-32767, 32767, macro->m_ArtToMS);
  artLayout->addWidget(new QLabel(QStringLiteral("from")), 5, 0);
  artLayout->addWidget(ebArtRejFrom, 5, 1);
  artLayout->addWidget(new QLabel(QStringLiteral("to")), 6, 0);
  artLayout->addWidget(ebArtRejTo, 6, 1);
  cbArtAbsolute = new QCheckBox(QStringLiteral("Absolute Value"));
  cbArtAbsolute->setChecked(true);
  ebAmplitudeMax = Spin(-32767, 32767, macro->m_AmplMax);
  ebAmplitudeMin = Spin(-32767, 32767, macro->m_AmplMin);
  artLayout->addWidget(cbArtAbsolute, 7, 0, 1, 2);
  artLayout->addWidget(new QLabel(QString::fromUtf8("Max (\u00b5V)")), 8, 0);
  artLayout->addWidget(ebAmplitudeMax, 8, 1);
  artLayout->addWidget(new QLabel(QString::fromUtf8("Min (\u00b5V)")), 9, 0);
  artLayout->addWidget(ebAmplitudeMin, 9, 1);
  rbRejAllEEGChannels = new QRadioButton(QStringLiteral("All EEG channels"));
  RadioRejectSpecificChannels = new QRadioButton(QStringLiteral("User defined Channels"));
  auto* channels = new QGroupBox(QStringLiteral("Rejection criteria"));
  auto* chLayout = new QVBoxLayout(channels);
  chLayout->addWidget(rbRejAllEEGChannels);
  chLayout->addWidget(RadioRejectSpecificChannels);
  artLayout->addWidget(channels, 10, 0, 1, 2);
  connect(cbArtAbsolute, &QCheckBox::toggled, this, [this] { UpdateArtifact(); });
  grid->addWidget(art, 0, 1);

  auto* base = new QGroupBox(QStringLiteral("Baseline Correction"));
  auto* baseLayout = new QGridLayout(base);
  CheckBaselineEnable = new QCheckBox(QStringLiteral("Enable"));
  RadioBaselineAllLength = new QRadioButton(QStringLiteral("Use all trial length"));
  RadioBaselineUserDefined = new QRadioButton(QStringLiteral("User defined interval (ms)"));
  ebBaselineFrom = Spin(-32767, 32767, macro->m_BaselineFromMS);
  ebBaselineTo = Spin(-32767, 32767, macro->m_BaselineToMS);
  baseLayout->addWidget(CheckBaselineEnable, 0, 0, 1, 2);
  baseLayout->addWidget(RadioBaselineAllLength, 1, 0, 1, 2);
  baseLayout->addWidget(RadioBaselineUserDefined, 2, 0, 1, 2);
  baseLayout->addWidget(new QLabel(QStringLiteral("from")), 3, 0);
  baseLayout->addWidget(ebBaselineFrom, 3, 1);
  baseLayout->addWidget(new QLabel(QStringLiteral("to")), 4, 0);
  baseLayout->addWidget(ebBaselineTo, 4, 1);
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(CheckBaselineEnable),
                             static_cast<QAbstractButton*>(RadioBaselineAllLength),
                             static_cast<QAbstractButton*>(RadioBaselineUserDefined)})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateBaseline(); });
  grid->addWidget(base, 1, 1);

  auto* line = new QGroupBox(QStringLiteral("Line Attributes"));
  auto* lineLayout = new QHBoxLayout(line);
  cbLineStyle = new QComboBox;
  cbLineStyle->addItems(
      {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"), QStringLiteral("Dash Dot")});
  cbLineStyle->setCurrentIndex(static_cast<int>(std::min(macro->m_Style, 3u)));
  ebThickness = Spin(1, 10, static_cast<int>(std::clamp(macro->m_Thickness, 1u, 10u)));
  lineLayout->addWidget(new QLabel(QStringLiteral("Style")));
  lineLayout->addWidget(cbLineStyle);
  lineLayout->addWidget(new QLabel(QStringLiteral("Thickness")));
  lineLayout->addWidget(ebThickness);
  grid->addWidget(line, 2, 0);

  auto* measures = new QGroupBox(QStringLiteral("ERP Measures"));
  auto* measLayout = new QGridLayout(measures);
  lvMeasures = new QListWidget;
  lvMeasures->setSelectionMode(QAbstractItemView::SingleSelection);
  BitBtnMeasNew = new QPushButton(QStringLiteral("New..."));
  BitBtnMeasEdit = new QPushButton(QStringLiteral("Edit..."));
  BitBtnMeasDelete = new QPushButton(QStringLiteral("Delete"));
  measLayout->addWidget(lvMeasures, 0, 0, 4, 1);
  measLayout->addWidget(BitBtnMeasNew, 0, 1);
  measLayout->addWidget(BitBtnMeasEdit, 1, 1);
  measLayout->addWidget(BitBtnMeasDelete, 2, 1);
  for (QPushButton* b : {BitBtnMeasNew, BitBtnMeasEdit, BitBtnMeasDelete}) {
    b->setAutoDefault(false);
    b->setEnabled(m_editable);
  }
  connect(BitBtnMeasNew, &QPushButton::clicked, this, [this] { NewMeasure(); });
  connect(BitBtnMeasEdit, &QPushButton::clicked, this, [this] { EditMeasure(); });
  connect(BitBtnMeasDelete, &QPushButton::clicked, this, [this] { DeleteMeasure(); });
  connect(lvMeasures, &QListWidget::itemDoubleClicked, this, [this] { EditMeasure(); });
  grid->addWidget(measures, 3, 0, 1, 2);
  for (auto const& meas : macro->m_Measures) m_measures.emplace_back(meas->Clone());
  FillMeasures();

  auto* buttons = new QHBoxLayout;
  BitBtnSave = new QPushButton(QStringLiteral("Save"));
  BitBtnSaveAs = new QPushButton(QStringLiteral("Save As..."));
  BitBtnClose = new QPushButton(QStringLiteral("Close"));
  for (QPushButton* b : {BitBtnSave, BitBtnSaveAs, BitBtnClose}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnSaveAs, &QPushButton::clicked, this, [this] { BitBtnSaveAsClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
  buttons->insertStretch(0);
  grid->addLayout(buttons, 4, 0, 1, 2);

  // Values from the macro; the enabling follows.
  const int reject = std::clamp(macro->m_ArtRejectMode, 0, 4);
  rejectRadios[reject]->setChecked(true);
  (macro->m_RejAllChannels ? rbRejAllEEGChannels : RadioRejectSpecificChannels)->setChecked(true);
  CheckBaselineEnable->setChecked(macro->m_BaselineEnable);
  (macro->m_BaselineAllLength ? RadioBaselineAllLength : RadioBaselineUserDefined)->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(ebTriggerBegin), static_cast<QWidget*>(ebTriggerDuration),
                     static_cast<QWidget*>(lvSpots), static_cast<QWidget*>(lvSegStates),
                     static_cast<QWidget*>(BitBtnSaveAs), static_cast<QWidget*>(CheckBaselineEnable)})
    w->setEnabled(m_editable);
  for (QRadioButton* r : rejectRadios) r->setEnabled(m_editable);
  BitBtnSave->setEnabled(m_editable && !m_new);
  FillEvents();
  connect(ebTriggerBegin, &QSpinBox::valueChanged, this, [this] { SegmentationChange(); });
  connect(ebTriggerDuration, &QSpinBox::valueChanged, this, [this] { SegmentationChange(); });
  SegmentationChange();
  UpdateArtifact();
  UpdateBaseline();
}

TFormAverager::~TFormAverager() = default;

void TFormAverager::FillEvents() {
  auto add = [](QListWidget* list, XEventType const* type, unsigned long long count,
                tracecore::NameSet const& on) {
    auto* item =
        new QListWidgetItem(QStringLiteral("%1  (%2)").arg(QString::fromUtf8(type->GetLabel())).arg(count));
    item->setData(Qt::UserRole, QString::fromUtf8(type->GetLabel()));
    list->addItem(item);
    item->setSelected(on.count(type->GetLabel()) > 0);
  };
  if (m_editable) {
    std::list<XEventType*> spots;
    m_events->GetEventTypesOfClass(spots, Event::Class::Spot, Event::BuildMode::enMode(0));
    for (XEventType* t : spots)
      if (const auto n = m_events->GetNumEventOfType(t, nullptr); n > 0)
        add(lvSpots, t, n, m_macro->m_Triggers);
    std::list<XEventType*> states;
    m_events->GetEventTypesOfClass(states, Event::Class::State, Event::BuildMode::enMode(0));
    for (XEventType* t : states)
      if (const auto n = m_events->GetNumEventOfType(t, nullptr); n > 0)
        add(lvSegStates, t, n, m_macro->m_SegEvents);
    return;
  }
  // Viewing: the macro's own names, all selected.
  auto own = [](QListWidget* list, tracecore::NameSet const& names) {
    for (std::string const& n : names) {
      auto* item = new QListWidgetItem(QString::fromStdString(n));
      item->setData(Qt::UserRole, QString::fromStdString(n));
      list->addItem(item);
      item->setSelected(true);
    }
  };
  own(lvSpots, m_macro->m_Triggers);
  own(lvSegStates, m_macro->m_SegEvents);
}

void TFormAverager::SegmentationChange() {
  teTriggerEnd->setText(QString::number(ebTriggerBegin->value() + ebTriggerDuration->value()));
}

void TFormAverager::UpdateArtifact() {
  const bool amplitude = m_editable && (rejectRadios[1]->isChecked() || rejectRadios[2]->isChecked() ||
                                        rejectRadios[4]->isChecked());
  cbArtAbsolute->setEnabled(amplitude);
  ebAmplitudeMax->setEnabled(amplitude);
  ebAmplitudeMin->setEnabled(amplitude && !cbArtAbsolute->isChecked());
  rbRejAllEEGChannels->setEnabled(amplitude);
  RadioRejectSpecificChannels->setEnabled(amplitude);
  ebArtRejFrom->setEnabled(m_editable && rejectRadios[2]->isChecked());
  ebArtRejTo->setEnabled(m_editable && rejectRadios[2]->isChecked());
}

void TFormAverager::UpdateBaseline() {
  const bool on = m_editable && CheckBaselineEnable->isChecked();
  RadioBaselineAllLength->setEnabled(on);
  RadioBaselineUserDefined->setEnabled(on);
  ebBaselineFrom->setEnabled(on && RadioBaselineUserDefined->isChecked());
  ebBaselineTo->setEnabled(on && RadioBaselineUserDefined->isChecked());
}

int TFormAverager::ReadControls() {
  ErpMacroType& m = *m_macro;
  m.m_PreMS = ebTriggerBegin->value();
  m.m_DurationMS = static_cast<unsigned long long>(ebTriggerDuration->value());
  m.m_DivisionLen = ebTimeDivision->value();
  int reject = ErpMacroType::kRejectByEvent;
  for (int i : {0, 1, 2, 4})
    if (rejectRadios[i]->isChecked()) {
      reject = i;
      break;
    }
  m.m_ArtRejectMode = reject;
  m.m_RejAllChannels = rbRejAllEEGChannels->isChecked();
  m.m_BaselineEnable = CheckBaselineEnable->isChecked();
  m.m_BaselineAllLength = RadioBaselineAllLength->isChecked();
  m.m_ArtFromMS = ebArtRejFrom->value();
  m.m_ArtToMS = ebArtRejTo->value();
  m.m_AmplMax = ebAmplitudeMax->value();
  m.m_AmplMin = cbArtAbsolute->isChecked() ? -m.m_AmplMax : ebAmplitudeMin->value();
  m.m_BaselineFromMS = ebBaselineFrom->value();
  m.m_BaselineToMS = ebBaselineTo->value();
  // Rebuilt from the rows only where the rows came from the recording.
  if (m_editable) {
    m.m_Triggers = Selected(lvSpots);
    m.m_SegEvents = Selected(lvSegStates);
  }
  if (m_editable && m_measuresChanged) {
    m.m_Measures.clear();
    for (auto const& meas : m_measures) m.m_Measures.emplace_back(meas->Clone());
  }
  m.m_Style = static_cast<unsigned>(cbLineStyle->currentIndex());
  m.m_Thickness = static_cast<unsigned>(ebThickness->value());
  return 0;
}

void TFormAverager::FillMeasures() {
  const int row = lvMeasures->currentRow();
  lvMeasures->clear();
  for (auto const& meas : m_measures) {
    std::string type;
    meas->GetMeasTypeName(type);
    const std::string name = *meas->GetAltName() ? meas->GetAltName() : type;
    lvMeasures->addItem(QString::fromStdString(name));
  }
  if (lvMeasures->count() > 0) lvMeasures->setCurrentRow(std::clamp(row, 0, lvMeasures->count() - 1));
}

bool TFormAverager::RunMeasureForm(ErpMeasMacro* measure) {
  ErpMacroType span;
  span.m_PreMS = ebTriggerBegin->value();
  span.m_DurationMS = static_cast<unsigned long long>(ebTriggerDuration->value());
  return EditErpMeasure(this, m_folder.c_str(), measure, &span, m_sensors);
}

void TFormAverager::NewMeasure() {
  if (!m_editable) return;
  auto measure = std::make_unique<ErpMeasMacro>("");
  if (!RunMeasureForm(measure.get())) return;  // a cancelled new definition is dropped
  m_measures.push_back(std::move(measure));
  m_measuresChanged = true;
  FillMeasures();
  lvMeasures->setCurrentRow(lvMeasures->count() - 1);
}

void TFormAverager::EditMeasure() {
  const int row = lvMeasures->currentRow();
  if (!m_editable || row < 0 || row >= static_cast<int>(m_measures.size())) return;
  if (!RunMeasureForm(m_measures[static_cast<size_t>(row)].get())) return;
  m_measuresChanged = true;
  FillMeasures();
}

void TFormAverager::DeleteMeasure() {
  const int row = lvMeasures->currentRow();
  if (!m_editable || row < 0 || row >= static_cast<int>(m_measures.size())) return;
  m_measures.erase(m_measures.begin() + row);
  m_measuresChanged = true;
  FillMeasures();
}

void TFormAverager::ClampPeakTimes() {
  const int from = m_macro->m_PreMS;
  const int to = from + static_cast<int>(std::min<unsigned long long>(m_macro->m_DurationMS, 32767));
  for (auto& meas : m_macro->m_Measures) {
    for (MeasPeakMode* peak : {&meas->Peak1(), &meas->Peak2()})
      peak->SetTime(std::clamp(peak->GetTime(), from, to));
  }
}

void TFormAverager::BitBtnSaveClick() {
  if (!m_editable || m_new) return;
  ReadControls();
  ClampPeakTimes();
  if (const int code = m_macro->Save(); code != 0) {
    Say(this, "Error", "Unable to save the macro file (code " + std::to_string(code) + ")");
    return;
  }
  accept();
}

void TFormAverager::BitBtnSaveAsClick() {
  if (!m_editable) return;
  ReadControls();
  char path[260] = {};
  if (AskMacroFileName(this, "Save Macro Input Box", "Insert the name of the segmentation macro", "NoName",
                       m_folder.c_str(), ".max", path, sizeof path) != 0)
    return;
  ClampPeakTimes();
  if (m_macro->SaveAs(path) != 0) {
    Say(this, "Error", std::string("Unable to save the macro file:\n") + path);
    return;
  }
  accept();
}
