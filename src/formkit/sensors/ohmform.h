#pragma once
// "Ohmeter": the electrode impedances of a recording in a two-column grid,
// one row a sensor with its name and impedance in kilo-ohms (values above 100
// show as 100). The caller supplies the impedances; the dialog only shows them.

#include <map>

#include "widgets/widgetextras/pdialog.h"

class SensorType;
class TGrid;

class TOWLShowOhmeterInfoDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1488;
  static constexpr int IDC_GRID = 101;
  static constexpr int IDC_CLOSE = 8;

  // The map is copied; ordered by the sensor objects, not by their names.
  TOWLShowOhmeterInfoDlg(QWidget* parent, std::map<SensorType const*, int> const& impedances);
  ~TOWLShowOhmeterInfoDlg() override;

  void SetupWindow() override;
  TGrid* Grid() const { return m_grid; }

 private:
  TGrid* m_grid;
  std::map<SensorType const*, int> m_impedances;
};

// Shows the dialog modally; its result (0 when closed).
int OpenOhmForm(QWidget* parent, std::map<SensorType const*, int> const& impedances);
