#pragma once
// The small dialogs of the spectrum window: frequency bands, the bands and
// measures copied to the clipboard, the axis ranges of the current entity and
// the FFT parameters of a result.
#include <QDialog>
#include <string>

class GenericPlatform;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class SpectMacroResult;
class SpectraMgr;

class SpectrumBandDlg : public QDialog {
 public:
  SpectrumBandDlg(QWidget* parent, GenericPlatform* platform, SpectraMgr* mgr);
  // OK with a band or the total band whose From is negative or above its To
  // says so and keeps the dialog open, changing nothing.
  void done(int result) override;
  static std::string EdgesFault(double from, double to);
  // Half the data rate of the spectra shown (0 while none is computed): the
  // total band ends at or below it.
  double HalfRate() const;
  QLineEdit* name[8] = {};
  QLineEdit* lo[8] = {};
  QLineEdit* hi[8] = {};
  QLineEdit* totalLo = nullptr;
  QLineEdit* totalHi = nullptr;

 private:
  GenericPlatform* m_platform;
  SpectraMgr* m_mgr;
};

class SpectMeasDlg : public QDialog {
 public:
  SpectMeasDlg(QWidget* parent, GenericPlatform* platform);
  void done(int result) override;
  QCheckBox* band[8] = {};
  QCheckBox* meas[8] = {};

 private:
  GenericPlatform* m_platform;
};

class SpectrumScaleDlg : public QDialog {
 public:
  SpectrumScaleDlg(QWidget* parent, std::string const& entity, std::string const& unit, double freqLimit);
  int exec() override;
  void done(int result) override;
  double MinY = 0.0, MaxY = 10.0, MinX = 0.0, MaxX = 32.0;
  bool AutoScale = true;
  QLineEdit* ebMinY = nullptr;
  QLineEdit* ebMaxY = nullptr;
  QLineEdit* ebMinX = nullptr;
  QLineEdit* ebMaxX = nullptr;
  QCheckBox* cbAuto = nullptr;

 private:
  double m_limit;
};

namespace psdkit {
// The text of the FFT parameters and the selected epochs; empty without a
// result or without epochs.
std::string SpectraInfoText(SpectMacroResult const* result);
}  // namespace psdkit

class SpectrumInfoDlg : public QDialog {
 public:
  SpectrumInfoDlg(QWidget* parent, SpectMacroResult const* result);
  QPlainTextEdit* text = nullptr;
};
