/*
 * Shows a map of sensor impedances in a modal dialog: the constructor sizes the grid from its own
 * copy of the map, SetupWindow fills the cells, and OpenOhmForm returns the dialog's result.
 */
#include "formkit/sensors/ohmform.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "formkit/formkit.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/grid.h"

TOWLShowOhmeterInfoDlg::TOWLShowOhmeterInfoDlg(QWidget* parent,
                                               std::map<SensorType const*, int> const& impedances)
    : PDialog(parent, kTemplateId, FormKitModule()), m_impedances(impedances) {
  setWindowTitle("Ohmeter");
  // One row more than the map has entries, since row 0 holds the headings: three sensors need four
  // rows.
  m_grid = new TGrid(this, IDC_GRID, 2, static_cast<int>(m_impedances.size()) + 1);
  widgetextras::SetItemId(m_grid, IDC_GRID);
  // The impedances were measured elsewhere: a typed value would show as one.
  m_grid->SetReadOnly(true);
  m_grid->setMinimumSize(375, 440);
  auto* close = new QPushButton("Close", this);
  widgetextras::SetItemId(close, IDC_CLOSE);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  layout->addWidget(close, 0, Qt::AlignHCenter);
}

TOWLShowOhmeterInfoDlg::~TOWLShowOhmeterInfoDlg() = default;

void TOWLShowOhmeterInfoDlg::SetupWindow() {
  PDialog::SetupWindow();
  m_grid->SetCellText(0, 0, "Sensor");
  m_grid->SetCellText(0, 1, "Impedance");
  int row = 1;
  for (auto const& [sensor, value] : m_impedances) {
    char text[64];
    // Only the upper end is capped: 250 is shown as 100 and 7 stays 7, both with five decimals.
    std::snprintf(text, sizeof text, "%.5f kOhm", static_cast<double>(std::min(value, 100)));
    // A null sensor keeps its row and its value, under an empty name.
    m_grid->SetCellText(row, 0, sensor ? sensor->GetName().c_str() : "");
    m_grid->SetCellText(row, 1, text);
    ++row;
  }
}

int OpenOhmForm(QWidget* parent, std::map<SensorType const*, int> const& impedances) {
  TOWLShowOhmeterInfoDlg dialog(parent, impedances);
  return dialog.exec();
}
