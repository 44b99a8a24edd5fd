/*
 * Lists the measures of an average with their values and lets the user replace a measure's
 * latencies by hand. Selecting a row loads its latencies into the spin boxes, the check box
 * switches both peaks between manual and measured, and moving a spin box writes the sample into
 * the measure, marks the average as modified and repaints the parent. Spin boxes work in samples,
 * the read-only fields beside them in time. Since valueChanged also fires when code sets a value,
 * loading is done with signals blocked.
 */
#include "viewers/average/measures/formerpmeasadjust.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>

#include "formkit/helpers/formlistener.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmeasures.h"

// Average, measure list and parent are held as plain pointers and not owned, so they have to
// outlive the dialog's use of them.
TFormErpMeasAdjust::TFormErpMeasAdjust(QWidget* parent, AverageTypeBase* average,
                                       std::list<ErpMeasMacro const*>* measures)
    : QDialog(parent), m_average(average), m_measures(measures), m_parent(parent) {
  setObjectName(QStringLiteral("FormErpMeasAdjust"));
  setWindowTitle(QStringLiteral("FormErpMeasAdjust"));
  auto* layout = new QGridLayout(this);
  lvErpMeas = formkit::MakeReportList(this, "lvErpMeas", {"Description", "Value"}, {180, 150});
  layout->addWidget(lvErpMeas, 0, 0, 1, 4);
  cbAdjust = new QCheckBox(QStringLiteral("Adjust"), this);
  layout->addWidget(cbAdjust, 1, 0);
  auto row = [this, layout](int r, char const* label, QLineEdit*& edit, QSpinBox*& ud) {
    layout->addWidget(new QLabel(QString::fromLatin1(label), this), r, 0);
    edit = new QLineEdit(QStringLiteral("0"), this);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setEnabled(false);
    layout->addWidget(edit, r, 1);
    layout->addWidget(new QLabel(QStringLiteral("ms"), this), r, 2);
    ud = new QSpinBox(this);
    ud->setEnabled(false);
    layout->addWidget(ud, r, 3);
  };
  row(2, "Latency 1", ebManualSmpl1, udManualSmpl1);
  row(3, "Latency 2", ebManualSmpl2, udManualSmpl2);
  // Provisional limits, replaced by SetRanges once a measure is known. They are set before the
  // signals are connected, so no handler runs yet.
  udManualSmpl1->setRange(-32767, 32767);
  udManualSmpl2->setRange(0, 32767);
  cbAdjust->setEnabled(false);
  BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
  layout->addWidget(BitBtn1, 4, 3);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(lvErpMeas, &QTreeWidget::itemSelectionChanged, this, [this] { lvErpMeasSelectItem(); });
  connect(cbAdjust, &QCheckBox::clicked, this, [this] { cbAdjustClick(); });
  connect(udManualSmpl1, &QSpinBox::valueChanged, this, [this] { udManualSmpl1Click(); });
  connect(udManualSmpl2, &QSpinBox::valueChanged, this, [this] { udManualSmpl2Click(); });
  FormActivate();
}

// Sample 150 at 500 Hz lies 300 ms into the trial; with a GetPreTriggerMS of -100 the text is 200.
// Without an average or a sampling rate the bare sample number is returned, which also avoids a
// division by zero.
QString TFormErpMeasAdjust::LatencyText(ErpMeasMacro const& m, int sample) {
  AverageTypeBase const* a = m.GetAverage();
  if (!a || a->GetSR() == 0) return QString::number(sample);
  return QString::number(a->GetPreTriggerMS() + sample * 1000.0 / a->GetSR());
}

// Null when no row is selected. The pointer is the one FormActivate stored in the row, so it is
// valid as long as the measure exists.
ErpMeasMacro* TFormErpMeasAdjust::Selected() const {
  const auto items = lvErpMeas->selectedItems();
  return items.isEmpty() ? nullptr
                         : static_cast<ErpMeasMacro*>(items.front()->data(0, Qt::UserRole).value<void*>());
}

void TFormErpMeasAdjust::SetRanges(ErpMeasMacro const& m) {
  // A manual latency stays inside the trial.
  AverageTypeBase const* a = m.GetAverage();
  // A trial of 500 samples allows 0 to 499, and an empty one just 0. QSpinBox clamps a value
  // outside these limits.
  const int last = a ? static_cast<int>(std::max(0LL, a->GetTrialDurationSmpl() - 1)) : 32767;
  udManualSmpl1->setRange(0, last);
  udManualSmpl2->setRange(0, last);
}

void TFormErpMeasAdjust::FormActivate() {
  // Clearing the list and selecting a row would otherwise run lvErpMeasSelectItem through its
  // signal; it is called directly below instead.
  const QSignalBlocker block(lvErpMeas);
  lvErpMeas->clear();
  if (!m_measures) return;
  char buffer[256];
  for (ErpMeasMacro const* m : *m_measures) {
    auto* item = new QTreeWidgetItem(lvErpMeas);
    // The list holds const pointers, but the handlers change the measure through the pointer kept
    // in the row.
    auto* mm = const_cast<ErpMeasMacro*>(m);
    item->setText(0, QString::fromUtf8(mm->GetInfo(0)));
    buffer[0] = 0;
    mm->GetMeasValueAndUnit(0, buffer, sizeof buffer);
    item->setText(1, QString::fromUtf8(buffer));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(mm)));
  }
  if (m_measures->size() == 1) {
    lvErpMeas->topLevelItem(0)->setSelected(true);
    lvErpMeasSelectItem();
  }
  // With several measures and no row selected, the first latency shown is that of the last
  // measure.
  if (!m_measures->empty()) {
    ErpMeasMacro const* last = m_measures->back();
    const QSignalBlocker b(udManualSmpl1);
    SetRanges(*last);
    udManualSmpl1->setValue(last->Peak1().GetMeasureSmpl());
    ebManualSmpl1->setText(LatencyText(*last, udManualSmpl1->value()));
  }
}

void TFormErpMeasAdjust::ShowValue(ErpMeasMacro* m) {
  // The value follows the latency just moved.
  for (int i = 0; i < lvErpMeas->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvErpMeas->topLevelItem(i);
    // Rows are matched by the measure's address, not by its text.
    if (item->data(0, Qt::UserRole).value<void*>() != m) continue;
    char buffer[256] = {0};
    m->GetMeasValueAndUnit(0, buffer, sizeof buffer);
    item->setText(1, QString::fromUtf8(buffer));
  }
}

void TFormErpMeasAdjust::lvErpMeasSelectItem() {
  ErpMeasMacro* m = Selected();
  const bool on = m && cbAdjust->isChecked();
  cbAdjust->setEnabled(m != nullptr);
  for (QWidget* w :
       std::initializer_list<QWidget*>{udManualSmpl1, ebManualSmpl1, udManualSmpl2, ebManualSmpl2})
    w->setEnabled(on);
  if (!m) return;
  // Blocked before SetRanges, because narrower limits can already change a box's value, and the
  // handler would then write that value into the newly selected measure as a manual latency.
  const QSignalBlocker b1(udManualSmpl1), b2(udManualSmpl2);
  SetRanges(*m);
  udManualSmpl1->setValue(m->Peak1().GetMeasureSmpl());
  ebManualSmpl1->setText(LatencyText(*m, udManualSmpl1->value()));
  // Only measures with two times use the second latency; for the others its controls are disabled
  // again, even with the check box on.
  if (m->GetMeasMode() & ErpMeas::TwoTimes) {
    udManualSmpl2->setValue(m->Peak2().GetMeasureSmpl());
    ebManualSmpl2->setText(LatencyText(*m, udManualSmpl2->value()));
  } else {
    udManualSmpl2->setEnabled(false);
    ebManualSmpl2->setEnabled(false);
  }
}

void TFormErpMeasAdjust::cbAdjustClick() {
  ErpMeasMacro* m = Selected();
  if (!m) return;
  const bool on = cbAdjust->isChecked();
  const QSignalBlocker b1(udManualSmpl1), b2(udManualSmpl2);
  // The mode is switched before the sample is read back, so the box shows what the peak reports in
  // its new mode.
  m->Peak1().SetManual(on);
  udManualSmpl1->setEnabled(on);
  ebManualSmpl1->setEnabled(on);
  udManualSmpl1->setValue(m->Peak1().GetMeasureSmpl());
  // The second peak changes mode even if the measure uses one time; its controls then stay
  // disabled.
  m->Peak2().SetManual(on);
  const bool two = on && (m->GetMeasMode() & ErpMeas::TwoTimes);
  udManualSmpl2->setEnabled(two);
  ebManualSmpl2->setEnabled(two);
  udManualSmpl2->setValue(m->Peak2().GetMeasureSmpl());
}

void TFormErpMeasAdjust::udManualSmpl1Click() {
  ErpMeasMacro* m = Selected();
  if (!m) return;
  ebManualSmpl1->setText(LatencyText(*m, udManualSmpl1->value()));
  // The sample has to be stored before ShowValue, which reads the value back from the measure.
  m->Peak1().SetManualSmpl(udManualSmpl1->value());
  if (m_average) m_average->SetModified();
  ShowValue(m);
  if (m_parent) m_parent->update();
}

// Same sequence as for the first latency, applied to the second peak.
void TFormErpMeasAdjust::udManualSmpl2Click() {
  ErpMeasMacro* m = Selected();
  if (!m) return;
  ebManualSmpl2->setText(LatencyText(*m, udManualSmpl2->value()));
  m->Peak2().SetManualSmpl(udManualSmpl2->value());
  if (m_average) m_average->SetModified();
  ShowValue(m);
  if (m_parent) m_parent->update();
}
