#pragma once
#include "widgets/widgetextras/pdialog.h"

class QRadioButton;

// The palette choice: the three colour scales side by side, each with a radio
// button and its name. OK makes the choice the process-wide palette index
// (GetDlgPalIndex); Cancel leaves it.
class PaletteDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1465;
  // Frames the scales are drawn in (grey, blue to red, rainbow).
  static constexpr int kFrameIds[3] = {400, 401, 402};
  // Names of the scales: grey, blue to red, rainbow.
  static constexpr int kLabelGray = 500;
  static constexpr int kLabelRedBlue = 501;
  static constexpr int kLabelRainbow = 502;
  static constexpr int kRadioIds[3] = {700, 701, 702};

  explicit PaletteDlg(QWidget* parent);
  ~PaletteDlg() override;

  void SetupWindow() override;
  void accept() override;

  int GetSelection() const { return m_selection; }

 private:
  QRadioButton* m_radios[3] = {};
  int m_selection = -1;
};
