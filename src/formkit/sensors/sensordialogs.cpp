/*
 * Carries per-sensor values from the caller's processor or map into a dialog, and back again when
 * it ends with OK. The adjuster form settles its rows in the constructor; SetupWindow and Destroy
 * walk that same list, so grid row r belongs to m_rows[r - 1] both when written and when read. The
 * channel form has no such list: each item carries its sensor pointer, which Ok uses as the map
 * key. Both forms work on the caller's object through a raw pointer, so it has to outlive the
 * dialog.
 */
#include "formkit/sensors/sensordialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "formkit/formkit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/grid.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

QPushButton* Button(QDialog* dialog, char const* text, int id) {
  auto* button = new QPushButton(QString::fromLatin1(text), dialog);
  widgetextras::SetItemId(button, id);
  // In a dialog a push button takes Enter when it has the focus unless this is off; here Enter is
  // left to the button made default, OK.
  button->setAutoDefault(false);
  return button;
}

// Five decimals with a dot, whatever the user's notation: the grid's cells
// are read back the same way.
std::string FiveDecimals(double value) { return QString::number(value, 'f', 5).toStdString(); }

// Writes value only on success, so the caller's variable is untouched by a refused text. Blanks
// around the number are trimmed: " 2.5 " gives 2.5, while an empty cell fails.
bool ReadDot(char const* text, double& value) {
  bool ok = false;
  const QString t = QString::fromUtf8(text).trimmed();
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || t.isEmpty()) return false;
  value = v;
  return true;
}

// The trace writes the time marker, and the average reference with the global
// field power, after its processors have run: a gain or an offset given to
// them would never reach the traces.
bool WrittenAfterProcessing(TraceInfoType* trace, SensorType const* sensor) {
  // Without a trace no sensor counts as written later, so the form then lists the processor's
  // whole list.
  if (!trace || !sensor) return false;
  if (sensor == trace->GetSensorTM()) return true;
  // Average reference and global field power are held back only on an EEG trace that computes the
  // average; on another trace they stay editable if the processor lists them.
  auto* eeg = dynamic_cast<EEGTraceInfoType*>(trace);
  return eeg && eeg->IsAverageComputed() &&
         (sensor == trace->GetSensorAR() || sensor == trace->GetSensorGFP());
}

}  // namespace

bool AdjustSensorsEditor::Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const {
  if (auto* adjust = dynamic_cast<ProcAdjustSensorsList*>(proc)) return DoEdit(adjust, trace, window);
  return ProcEditorBase::Edit(proc, trace, window);
}

bool AdjustSensorsEditor::DoEdit(ProcAdjustSensorsList* proc, TraceInfoType* trace,
                                 GenericWindow* window) const {
  // The result is compared with the OK id because Cancel ends with 2, which is not zero either: a
  // plain truth test would take it for OK.
  TOWLAdjustSensorsForm form(formkit::EditorParent(window), proc, trace);
  return form.exec() == TOWLAdjustSensorsForm::kOkId;
}

// ---------------------------------------------------------------------------

TOWLAdjustSensorsForm::TOWLAdjustSensorsForm(QWidget* parent, ProcAdjustSensorsList* proc,
                                             TraceInfoType* trace)
    : PDialog(parent, kTemplateId, FormKitModule()), m_proc(proc), m_trace(trace) {
  setWindowTitle("Adjust Sensors Gain and Offset");
  resize(390, 490);
  // Has to run before the grid is made, which takes its row count from m_rows. Without a processor
  // the list stays empty, so the loop in SetupWindow never reaches the null m_proc.
  if (proc)
    for (SensorType const* s : *proc)
      if (!WrittenAfterProcessing(trace, s)) m_rows.push_back(s);
  m_grid = new TGrid(this, kGridId, 3, static_cast<int>(m_rows.size()) + 1);
  m_grid->setMinimumSize(360, 400);
  auto* ok = Button(this, "OK", kOkId);
  ok->setDefault(true);
  auto* cancel = Button(this, "Cancel", kCancelId);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addSpacing(40);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  layout->addLayout(buttons);
  // Both buttons close through the overridden done with the form's own ids, so that OK stores the
  // cells on the way out.
  connect(ok, &QPushButton::clicked, this, [this] { done(kOkId); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelId); });
}

TOWLAdjustSensorsForm::~TOWLAdjustSensorsForm() = default;

void TOWLAdjustSensorsForm::SetupWindow() {
  PDialog::SetupWindow();
  int r = 1;
  for (SensorType const* s : m_rows) {
    SensorAdjuster const& a = m_proc->m_mapSensors[s];
    m_grid->SetCellText(r, 0, s->GetName().c_str());
    m_grid->SetCellText(r, 1, FiveDecimals(a.GetGain()).c_str());
    m_grid->SetCellText(r, 2, FiveDecimals(a.GetOffset()).c_str());
    ++r;
  }
  m_grid->SetCellText(0, 0, "Sensor");
  m_grid->SetCellText(0, 1, "Gain");
  m_grid->SetCellText(0, 2, "Offset");
}

// Storing comes first, while the dialog is still open and can own the warning box; the base class
// then ends exec with the same result.
void TOWLAdjustSensorsForm::done(int result) {
  Destroy(result);
  PDialog::done(result);
}

// Each cell is judged on its own: with gain "2" and offset "abc" in one row, the gain becomes 2,
// the offset stays as it was and only the offset is reported.
void TOWLAdjustSensorsForm::Destroy(int result) {
  if (result != kOkId || !m_proc) return;
  std::string rejected;
  int r = 1;
  for (SensorType const* s : m_rows) {
    SensorAdjuster& a = m_proc->m_mapSensors[s];
    char buffer[128] = {};
    for (int col : {1, 2}) {
      m_grid->GetCellText(r, col, buffer, sizeof buffer);
      double value = 0.0;
      if (!ReadDot(buffer, value)) {
        // The value stays as it was; the message names the cell.
        rejected += "\n" + s->GetName() + " (" + (col == 1 ? "Gain" : "Offset") + "): \"" + buffer + "\"";
        // Skips this column only. The row counter advances after the inner loop, so a refused cell
        // does not shift the rows below it.
        continue;
      }
      if (col == 1)
        a.SetGain(value);
      else
        a.SetOffset(value);
    }
    ++r;
  }
  // One box for all refused cells, shown after the good values are stored. It does not keep the
  // form open: done goes on to close it.
  if (!rejected.empty()) {
    platform::BoxRequest box;
    box.caption = FormKitModule()->GetMsg2("Global", "Warning");
    box.text =
        FormKitModule()->GetMsg2(Section().c_str(), "These cells are not numbers and keep their values:") +
        rejected;
    box.icon = platform::BoxIcon::Warning;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
  }
}

// ---------------------------------------------------------------------------

TRejChnForm::TRejChnForm(QWidget* parent, SensorMap* sensors)
    : PDialog(parent, kTemplateId, FormKitModule()), m_sensors(sensors) {
  setWindowTitle("Reject On Channels");
  resize(340, 420);
  list = new QListWidget(this);
  widgetextras::SetItemId(list, kListId);
  // In this mode a plain click toggles one item and leaves the others alone, so the preselection
  // survives the first click.
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  // Several columns of 100 pixels, filled top to bottom.
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setGridSize(QSize(100, list->fontMetrics().height() + 4));
  // Without a map the list stays empty, and Ok then closes without writing anything.
  if (m_sensors) {
    for (auto const& [sensor, selected] : *m_sensors) {
      auto* item =
          new QListWidgetItem(QString::fromStdString(sensor ? sensor->GetName() : std::string()), list);
      // The pointer travels as an integer in the item's data; Ok turns it back into the map key,
      // so equal or empty names cannot mix up two sensors.
      item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(sensor)));
      // Works only because the item was created inside the list: selection belongs to the view,
      // and an item without one ignores the call.
      item->setSelected(selected);
    }
  }
  auto* selectAll = Button(this, "Select All", kSelectAllId);
  auto* unselectAll = Button(this, "Unselect All", kUnselectAllId);
  auto* ok = Button(this, "OK", kOkId);
  ok->setDefault(true);
  auto* cancel = Button(this, "Cancel", kCancelId);
  auto* grid = new QGridLayout;
  grid->addWidget(selectAll, 0, 0);
  grid->addWidget(unselectAll, 0, 1);
  grid->addWidget(ok, 1, 0);
  grid->addWidget(cancel, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list, 1);
  layout->addLayout(grid);
  connect(selectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(unselectAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelId); });
}

TRejChnForm::~TRejChnForm() = default;

int TRejChnForm::Execute(QWidget* parent, SensorMap* sensors) {
  // A batch run never waits for a dialog nobody can answer.
  if (!syscore::CanShowWindows()) return kCancelId;
  TRejChnForm dialog(parent, sensors);
  // Whatever result other than OK the dialog ends with is reported as Cancel, so callers have two
  // cases to handle.
  return dialog.exec() == kOkId ? kOkId : kCancelId;
}

void TRejChnForm::SelectAll(bool select) {
  // Changes the list alone; the caller's map keeps its values until Ok runs.
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(select);
}

void TRejChnForm::Ok() {
  if (m_sensors) {
    // Writes both states, not just the selected ones: a sensor that was true and is now unselected
    // becomes false. The keys came from this same map, so no entry is added.
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      auto const* sensor = reinterpret_cast<SensorType const*>(item->data(Qt::UserRole).value<quintptr>());
      (*m_sensors)[sensor] = item->isSelected();
    }
  }
  done(kOkId);
}
