/*
 * The four rows hold no selection of their own: row k stands for the k-th measure that GetSelected
 * returns, and the manager's flags are the only record. MeasInsert and DeleteMeas change a flag
 * and then call UpdateButtons, which refills the rows from the manager. cmOk goes the other way
 * and copies the typed texts into the measures, relying on the same order. A null manager gives an
 * empty list and a disabled OK button.
 */
#include "viewers/shared/measures/measuresdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "syscore/warnbox.h"
#include "viewers/shared/measures/measmanager.h"
#include "viewers/shared/measures/measview.h"

namespace {

// Names the widget after its number, for instance "101", and returns it with its own type so that
// it can be created and named in one expression.
template <typename W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

}  // namespace

MeasuresDlg::MeasuresDlg(QWidget* parent, MeasManager* manager, PModule* module)
    : PDialog(parent, kTemplate, module), m_manager(manager) {
  setWindowTitle("Select Measures");
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(Named(new QLabel("Available Measures"), IDC_ST_AVAILABLE), 0, Qt::AlignHCenter);
  m_list = Named(new QListWidget, IDC_LIST);
  left->addWidget(m_list);
  top->addLayout(left);
  auto* insert = Named(new QPushButton(">>"), IDC_INSERT);
  insert->setFixedWidth(insert->fontMetrics().horizontalAdvance(">>") + 16);
  top->addWidget(insert, 0, Qt::AlignVCenter);
  auto* frame = new QGridLayout;
  frame->addWidget(Named(new QLabel("Name"), IDC_ST_NAME), 0, 0, Qt::AlignHCenter);
  frame->addWidget(Named(new QLabel("Unit"), IDC_ST_UNIT), 0, 1, Qt::AlignHCenter);
  // Each slot's ids are a base plus k: names take 113 to 116, units 117 to 120, clear buttons 130
  // to 133. The names end right before the units, so a fifth slot would make the ids collide.
  for (int k = 0; k < kSlots; ++k) {
    m_names[k] = Named(new QLineEdit, IDC_NAME0 + k);
    m_units[k] = Named(new QLineEdit, IDC_UNIT0 + k);
    m_names[k]->setAlignment(Qt::AlignCenter);
    m_units[k]->setAlignment(Qt::AlignCenter);
    m_units[k]->setMaximumWidth(70);
    auto* clear = Named(new QPushButton("Clear"), IDC_CLEAR0 + k);
    frame->addWidget(m_names[k], k + 1, 0);
    frame->addWidget(m_units[k], k + 1, 1);
    frame->addWidget(clear, k + 1, 2);
    connect(clear, &QPushButton::clicked, this, [this, k] { DeleteMeas(k); });
  }
  auto* right = new QVBoxLayout;
  right->addLayout(frame);
  auto* buttons = new QHBoxLayout;
  // Ids 1 and 2 are the same numbers SetMeasureDlg returns for OK and Cancel.
  m_ok = Named(new QPushButton("OK"), 1);
  auto* cancel = Named(new QPushButton("Cancel"), 2);
  m_ok->setDefault(true);
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  right->addLayout(buttons);
  top->addLayout(right);
  connect(insert, &QPushButton::clicked, this, &MeasuresDlg::MeasInsert);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { MeasInsert(); });
  connect(m_ok, &QPushButton::clicked, this, &MeasuresDlg::cmOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MeasuresDlg::SetupWindow() {
  PDialog::SetupWindow();
  for (int k = 0; k < kSlots; ++k) {
    // The message keys count from 1 while slots count from 0, so slot 0 uses IDMEA_PB_MEASCLEAR1.
    const std::string key = "IDMEA_PB_MEASCLEAR" + std::to_string(k + 1);
    SetDlgItemMsg(key.c_str(), IDC_CLEAR0 + k);
  }
  SetDlgItemMsg("IDMEA_ST_AVAILABLE", IDC_ST_AVAILABLE);
  SetDlgItemMsg("IDMEA_ST_NAME", IDC_ST_NAME);
  SetDlgItemMsg("IDMEA_ST_UNIT", IDC_ST_UNIT);
  m_list->clear();
  const unsigned count = m_manager ? m_manager->GetAvailCount() : 0;
  // Rows follow the manager's own order because MeasInsert passes the current row to GetMeasure;
  // sorting the list would select the wrong measure.
  for (unsigned i = 0; i < count; ++i)
    m_list->addItem(QString::fromUtf8(m_manager->GetMeasure(i)->GetName().c_str()));
  if (count > 0) m_list->setCurrentRow(0);
  UpdateButtons();
}

void MeasuresDlg::UpdateButtons() {
  std::vector<MyMeasBase*> selected;
  if (m_manager) m_manager->GetSelected(selected);
  m_ok->setEnabled(!selected.empty());
  for (int k = 0; k < kSlots; ++k) {
    const bool shown = static_cast<size_t>(k) < selected.size();
    m_names[k]->setText(shown ? QString::fromUtf8(selected[k]->GetShownName().c_str()) : QString());
    m_units[k]->setText(shown ? QString::fromUtf8(selected[k]->GetShownUnit().c_str()) : QString());
  }
}

void MeasuresDlg::MeasInsert() {
  // A measure beyond the last slot would be selected with no row to show it or clear it.
  if (!m_manager || m_manager->GetSelCount() >= kSlots) return;
  const int row = m_list->currentRow();
  MyMeasBase* measure = row >= 0 ? m_manager->GetMeasure(static_cast<size_t>(row)) : nullptr;
  if (!measure) {
    syscore::ShowWarning("Warning", "Invalid selection");
    return;
  }
  if (measure->IsSelected()) return;
  measure->SetSelected(true);
  UpdateButtons();
}

// The slot is a position among the selected measures, not an index in the manager: with measures
// 0, 2 and 5 selected, slot 1 switches off measure 2, and measure 5 moves up into slot 1.
void MeasuresDlg::DeleteMeas(int slot) {
  std::vector<MyMeasBase*> selected;
  if (m_manager) m_manager->GetSelected(selected);
  if (slot < 0 || static_cast<size_t>(slot) >= selected.size()) return;
  selected[slot]->SetSelected(false);
  UpdateButtons();
}

void MeasuresDlg::cmOk() {
  std::vector<MyMeasBase*> selected;
  if (m_manager) m_manager->GetSelected(selected);
  // The limit of kSlots keeps the index inside the edit arrays even if the manager came with more
  // measures selected.
  for (size_t k = 0; k < selected.size() && k < kSlots; ++k) {
    selected[k]->SetShownName(m_names[k]->text().toStdString());
    selected[k]->SetShownUnit(m_units[k]->text().toStdString());
  }
  accept();
}

int SetMeasureDlg(QWidget* parent, MeasManager* manager, PModule* module) {
  MeasuresDlg dialog(parent, manager, module);
  dialog.Create();
  // Every way of closing other than OK gives 2.
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}
