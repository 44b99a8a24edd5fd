/*
 * Lets the user switch the components of a spatial filter, or the sensors of a mean or trend
 * remover, on and off. A check writes to the processor at once; what differs is when the
 * processor's flag tells the listeners. The component forms raise it with "Live Update" or on
 * "Apply", naming their own listener as the source, while the sensor forms raise it after a
 * changed check. Lists are filled under m_filling, because Qt reports changes made by code just
 * like those of the user.
 */
#include "viewers/shared/sidebar/liveforms.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters/cspfilter.h"
#include "tracecore/spatialfilters/icafilter.h"

namespace sidebar {

namespace {
// Undoes AsData: the rows carry the address of their component or sensor as a void pointer, and an
// item without data gives null.
void const* ItemPointer(QVariant const& v) { return v.value<void*>(); }
QVariant AsData(void const* p) { return QVariant::fromValue(const_cast<void*>(p)); }
}  // namespace

// Creates the two controls but leaves them out of the layout, so that the derived form can add its
// list first and then call AddButtons. The clicked signal is used, which a change of the check box
// by code does not emit.
LiveFormBase::LiveFormBase(QWidget* parent, char const* name, ProcBase* proc, TraceInfoType* trace)
    : TFormSideBarBase(parent), m_proc(proc), m_pTrace(trace) {
  setObjectName(QString::fromUtf8(name));
  setWindowTitle(QString::fromUtf8(name));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  cbLiveUpdate = new QCheckBox(QStringLiteral("Live Update"), this);
  cbLiveUpdate->setObjectName(QStringLiteral("cbLiveUpdate"));
  ButtonApply = new QPushButton(QStringLiteral("Apply"), this);
  ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
  connect(cbLiveUpdate, &QCheckBox::clicked, this, [this] { cbLiveUpdateClick(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
}

void LiveFormBase::AddButtons() {
  auto* row = new QHBoxLayout;
  row->addWidget(cbLiveUpdate);
  row->addWidget(ButtonApply);
  // The cast holds because the constructor installs a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

bool LiveFormBase::IsLive() const { return cbLiveUpdate->isChecked(); }

void LiveFormBase::cbLiveUpdateClick() { ButtonApply->setEnabled(!IsLive()); }

// --- components ------------------------------------------------------------------------------

ComponentsForm::ComponentsForm(QWidget* parent, char const* name, char const* listenerName,
                               DecomposingFilter* filter, TraceInfoType* trace, bool withAlias)
    : LiveFormBase(parent, name, filter, trace),
      m_filter(filter),
      m_lFilter(this, listenerName, filter ? &filter->m_mfProcBaseFlag : nullptr),
      m_withAlias(withAlias) {
  // Column 0 holds the check box, the component's address and the editable text; with aliases the
  // component's name stands beside it in column 1.
  lvComponents = withAlias
                     ? formkit::MakeReportList(this, "lvComponents", {"Alias", "Component Name"}, {70, 100})
                     : formkit::MakeReportList(this, "lvComponents", {"Component"}, {120});
  // Aliases are renamed in place.
  if (withAlias)
    lvComponents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  layout()->addWidget(lvComponents);
  AddButtons();
  // One signal reports both a new check state and a new text, so both handlers run for column 0.
  // Each compares its part with the model and returns if nothing changed there.
  connect(lvComponents, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (m_filling || column != 0) return;
    lvComponentsChange(row);
    Renamed(row);
  });
  // Filled before m_created is set: until then lvComponentsChange takes no row change as the
  // user's.
  Fill();
  m_created = true;
}

// Rebuilds the rows from the filter's present state. The rows are deleted by the clear, so no row
// pointer may be kept across a call. Null components get no row.
void ComponentsForm::Fill() {
  m_filling = true;
  lvComponents->setEnabled(false);
  lvComponents->clear();
  if (m_filter) {
    for (ComponentType* c : m_filter->GetComponents()) {
      if (!c) continue;
      auto* row = new QTreeWidgetItem(lvComponents);
      // An alias edited to nothing shows the name again.
      row->setText(0, QString::fromStdString(m_withAlias ? c->GetAliasName() : c->GetName()));
      if (m_withAlias) row->setText(1, QString::fromStdString(c->GetName()));
      row->setData(0, Qt::UserRole, AsData(c));
      Qt::ItemFlags flags = row->flags() | Qt::ItemIsUserCheckable;
      if (m_withAlias) flags |= Qt::ItemIsEditable;
      row->setFlags(flags);
      row->setCheckState(0, m_filter->GetComponentStatus(c) ? Qt::Checked : Qt::Unchecked);
    }
  }
  lvComponents->setEnabled(true);
  m_filling = false;
}

void ComponentsForm::lvComponentsChange(QTreeWidgetItem* row) {
  auto const* c = static_cast<ComponentType const*>(ItemPointer(row->data(0, Qt::UserRole)));
  if (!m_created || !c || !m_filter) return;
  const bool on = row->checkState(0) == Qt::Checked;
  // Stops a pure text edit here, and a check that already matches the filter.
  if (on == m_filter->GetComponentStatus(c)) return;
  m_filter->SetComponentStatus(c, on);
  ComponentSwitched();
  // The form's own listener is named as the source, so the form is not called back to refill its
  // list in the middle of an edit.
  if (IsLive()) m_filter->m_mfProcBaseFlag.Set(&m_lFilter);
}

// The switches are already in the filter by now; "Apply" only makes the other listeners take them
// up.
void ComponentsForm::ButtonApplyClick() {
  if (m_filter) m_filter->m_mfProcBaseFlag.Set(&m_lFilter);
}

// --- sensors ---------------------------------------------------------------------------------

SensorSwitchesForm::SensorSwitchesForm(QWidget* parent, char const* name, ProcBase* proc,
                                       TraceInfoType* trace)
    : LiveFormBase(parent, name, proc, trace) {
  clbSensors = new QListWidget(this);
  clbSensors->setObjectName(QStringLiteral("clbSensors"));
  clbSensors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  clbSensors->setUniformItemSizes(true);
  layout()->addWidget(clbSensors);
  AddButtons();
  connect(clbSensors, &QListWidget::itemChanged, this, [this] {
    if (!m_filling) clbSensorsClickCheck();
  });
}

// Giving the item its list as parent inserts it at once, so the data, flags and check set
// afterwards would each count as a click without m_filling.
void SensorSwitchesForm::AddSensor(void const* sensor, char const* name, bool on) {
  m_filling = true;
  auto* item = new QListWidgetItem(QString::fromUtf8(name), clbSensors);
  item->setData(Qt::UserRole, AsData(sensor));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  m_filling = false;
}

// Takes the checks from the processor again but keeps the rows; sensors added to the table later
// do not appear through this.
void SensorSwitchesForm::RefreshFromProcessor() {
  m_filling = true;
  for (int i = 0; i < clbSensors->count(); ++i) {
    QListWidgetItem* item = clbSensors->item(i);
    if (void const* sensor = ItemPointer(item->data(Qt::UserRole)))
      item->setCheckState(GetSwitch(sensor) ? Qt::Checked : Qt::Unchecked);
  }
  m_filling = false;
}

// Compares every row with the processor instead of relying on the changed item. One flipped check
// among 20 rows gives changed = 1, and several differences still raise the flag just once.
void SensorSwitchesForm::clbSensorsClickCheck() {
  int changed = 0;
  for (int i = 0; i < clbSensors->count(); ++i) {
    QListWidgetItem* item = clbSensors->item(i);
    void const* sensor = ItemPointer(item->data(Qt::UserRole));
    const bool on = item->checkState() == Qt::Checked;
    if (sensor && on != GetSwitch(sensor)) {
      SetSwitch(sensor, on);
      ++changed;
    }
  }
  // The removers follow every click, "Live Update" or not.
  if (changed && m_proc) m_proc->m_mfProcBaseFlag.Set(nullptr);
}

// Raises the flag even if no check changed, with no listener named as the source.
void SensorSwitchesForm::ButtonApplyClick() {
  if (m_proc) m_proc->m_mfProcBaseFlag.Set(nullptr);
}

}  // namespace sidebar

TFormICA::TFormICA(QWidget* parent, ICASpatialFilter* filter, TraceInfoType* trace)
    : ComponentsForm(parent, "FormICA", "ICA", filter, trace, true) {}

void TFormICA::ComponentSwitched() { m_filter->SetModified(true); }

// Also runs after a mere check change, where the unchanged text makes it return. A real edit is
// stored first and announced second, so that listeners read the new alias; the filter is then
// marked as modified.
void TFormICA::lvComponentsEdited(QTreeWidgetItem* row) {
  auto* c = static_cast<ComponentType*>(row->data(0, Qt::UserRole).value<void*>());
  if (!c || !m_created) return;
  const std::string text = row->text(0).toStdString();
  if (text == c->GetAliasName()) return;
  c->SetAliasName(text.c_str());
  if (auto* owner = const_cast<SpatialFilter*>(c->GetParent())) {
    owner->m_mfProcBaseFlag.AppendTopic("Renamed Component name", &m_lFilter, "", nullptr);
    owner->SetModified(true);
  }
}

TFormCSP::TFormCSP(QWidget* parent, CSPSpatialFilter* filter, TraceInfoType* trace)
    : ComponentsForm(parent, "FormCSP", "CSP", filter, trace, false) {}

namespace {
// The per-sensor switch of a remover's table; a sensor without entry is off.
template <class Map>
bool SwitchOf(Map const& table, void const* sensor) {
  auto it = table.find(static_cast<SensorType const*>(sensor));
  return it != table.end() && it->second.GetEnable();
}
template <class Map>
void SetSwitchOf(Map& table, void const* sensor, bool on) {
  // Uses find, not the index operator, so that switching a sensor without an entry cannot add one
  // to the table.
  auto it = table.find(static_cast<SensorType const*>(sensor));
  if (it != table.end()) it->second.SetEnable(on);
}
}  // namespace

// Defined here and not in the header, so only forms in this file can use it, and it has to stand
// above their constructors.
template <class Map>
void sidebar::SensorSwitchesForm::AddSensors(Map const& table) {
  for (auto const& [sensor, setting] : table)
    if (sensor) AddSensor(sensor, sensor->GetName().c_str(), setting.GetEnable());
}

// A null processor leaves the list empty. GetSwitch and SetSwitch are called for rows with a
// sensor only, so they do not reach the null m_remover then.
TFormDeMean::TFormDeMean(QWidget* parent, ProcDeOffsetSensorsList* proc, TraceInfoType* trace)
    : SensorSwitchesForm(parent, "FormDeMean", proc, trace), m_remover(proc) {
  if (proc) AddSensors(proc->m_mapSensors);
}

bool TFormDeMean::GetSwitch(void const* sensor) const { return SwitchOf(m_remover->m_mapSensors, sensor); }

void TFormDeMean::SetSwitch(void const* sensor, bool on) { SetSwitchOf(m_remover->m_mapSensors, sensor, on); }

// Works as TFormDeMean does, on the trend remover's table.
TFormDeTrend::TFormDeTrend(QWidget* parent, ProcDeTrendSensorsList* proc, TraceInfoType* trace)
    : SensorSwitchesForm(parent, "FormDeTrend", proc, trace), m_remover(proc) {
  if (proc) AddSensors(proc->m_mapSensors);
}

bool TFormDeTrend::GetSwitch(void const* sensor) const { return SwitchOf(m_remover->m_mapSensors, sensor); }

void TFormDeTrend::SetSwitch(void const* sensor, bool on) {
  SetSwitchOf(m_remover->m_mapSensors, sensor, on);
}
