#pragma once
// The options of one spectral map ("3-D View Spectral Manager"): the band, the
// band measure, the colour-scale range and whether measure and scale go to
// every map of the window.
#include <QDialog>

#include "psdkit/spectmap.h"

class GenericPlatform;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SpectraMgr;

namespace psdkit {
// A number as the user sees it: with the decimal mark (by default the user's;
// a dot is taken too); false for a text that is not a whole number.
bool ParseShownNumber(QString const& text, double& value, QString mark = {});
}  // namespace psdkit

class Spect3DDlg : public QDialog {
 public:
  // Control identifiers, also the widgets' object names.
  enum : int {
    IdAutoScale = 101,
    IdZeroMin = 102,
    IdMax = 105,
    IdMin = 106,
    IdApplyAll = 107,
    IdBand0 = 110,
    IdBandLo0 = 220,
    IdBandHi0 = 230,
    IdMeas0 = 521,
  };
  static constexpr int kMeasButtons = 7;

  Spect3DDlg(QWidget* parent, GenericPlatform* platform, SpectraMgr* mgr);

  // Filled by the caller before exec, read back after OK.
  SPECT::PlotSet PlotSet;
  bool ApplyToAll = false;
  bool Cartoon = false;

  int exec() override;
  void done(int result) override;
  // Fills the controls from the public members (exec does it first).
  void SetupWindow();
  // The relative-power measure's click: 0 to 100 with zero minimum.
  void RelativePowerClicked();

  QRadioButton* rbBand[SPECT::kNumBands] = {};
  QLabel* stBandLo[SPECT::kNumBands] = {};
  QLabel* stBandHi[SPECT::kNumBands] = {};
  QRadioButton* rbMeas[kMeasButtons] = {};
  QCheckBox* cbAutoScale = nullptr;
  QCheckBox* cbZeroMin = nullptr;
  QCheckBox* cbApplyAll = nullptr;
  QLineEdit* ebMin = nullptr;
  QLineEdit* ebMax = nullptr;

 private:
  QString Shown(double value) const;

  GenericPlatform* m_platform;  // not owned
  SpectraMgr* m_mgr;            // not owned
};
