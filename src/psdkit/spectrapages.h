#pragma once
// The side-bar pages of the spectrum window: the spectra page (main and
// secondary result, t test or ratio, threshold, new, erase, export, edit,
// recompute) and the BCI page with its regression results.
#include <QDialog>
#include <list>

#include "formkit/helpers/formlistener.h"

class BCIReg;
class EEGFileInfoType;
class GenericPlatform;
class QCheckBox;
class QLabel;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class SpectMacroResult;
class SpectraMgr;

namespace psdkit {
// A threshold text read with the user's decimal separator: the value in
// (0, 1], else -1.
double ParseThreshold(QString const& text);
}  // namespace psdkit

class TFormListenerSpectra1 : public TFormListener {
 public:
  TFormListenerSpectra1(QWidget* window, GenericPlatform* platform, EEGFileInfoType* recording,
                        SpectraMgr* mgr);
  void SomethingChanged() override;
  void FillListSpectra();
  void FillSecondListSpectra();
  void UpdateControls();
  double GetThreshold() const;
  // Whether the main list no longer shows the manager's results as they are.
  bool IsStale() const;

  QTreeWidget* lvMainList = nullptr;
  QTreeWidget* lvSecondaryList = nullptr;
  QPlainTextEdit* ebSpectrumMemo = nullptr;
  QPushButton* BtnSpectraNew = nullptr;
  QPushButton* BtnEraseSpectra = nullptr;
  QPushButton* BtnExport = nullptr;
  QPushButton* BtnEdit = nullptr;
  QPushButton* BtnErpProcess = nullptr;
  QCheckBox* cbStat = nullptr;
  // Why no t-test is possible between the chosen spectra; hidden when it is.
  QLabel* lblStatNote = nullptr;
  QCheckBox* cbSpectRatio = nullptr;
  QComboBox* cbThreshold = nullptr;

 private:
  void MainSelected();
  void SecondarySelected();
  void Erase();
  void Edit();
  void BackToWindow(bool erase = true);
  // The threshold in force back in the manager and in the box.
  void ShowThresholdInForce();
  SpectMacroResult* MainOfList() const;

  QWidget* m_window;
  GenericPlatform* m_platform;
  EEGFileInfoType* m_recording;
  SpectraMgr* m_mgr;
  bool m_filling = false;
  // The threshold chosen, or typed and taken; what a refused text gives back.
  double m_threshold = 0.05;
  // The t-test as the user left it for the secondary spectrum compared: a
  // recompute or a refill of the lists keeps it; another secondary spectrum
  // brings the t-test again unless the ratio is shown.
  SpectMacroResult const* m_compared = nullptr;
  bool m_tTestChosen = true;
  bool m_updating = false;
};

class TFormListenerSpectraBCI : public TFormListener {
 public:
  TFormListenerSpectraBCI(QWidget* window, GenericPlatform* platform, EEGFileInfoType* recording,
                          SpectraMgr* mgr);
  void SomethingChanged() override;
  void FillListSpectra();
  void FillSecondListSpectra();
  void UpdateControls();
  // The regression over the main and the selected other results: its code
  // (0 with the results form shown).
  int Regression();
  bool IsStale() const;

  QTreeWidget* lvMainList = nullptr;
  QTreeWidget* lvSecondaryList = nullptr;
  QSpinBox* udLowFreq = nullptr;
  QSpinBox* udHighFreq = nullptr;
  QPushButton* BtnRegression = nullptr;

 private:
  SpectMacroResult* MainOfList() const;
  QWidget* m_window;
  GenericPlatform* m_platform;
  EEGFileInfoType* m_recording;
  SpectraMgr* m_mgr;
  bool m_filling = false;
};

class BCIResultsModel;
class QChartView;
class QScatterSeries;

class TFormBCIResults : public QDialog {
 public:
  TFormBCIResults(QWidget* owner, std::list<BCIReg>* fits, std::list<SpectMacroResult*>* results);
  ~TFormBCIResults() override;
  void FillGrid(bool on);
  // Sorts as a click on the column's header does.
  void ColumnClick(int column);
  void SelectRow(int row);
  // false when the file could not be written.
  bool SaveRegressions(std::string const& path) const;
  bool SaveFullSpectra(std::string const& path) const;
  int RowCount() const;
  std::string CellText(int row, int column) const;
  int PointCount() const;

  QTableView* lvBCIResults = nullptr;
  QCheckBox* cbFillGrid = nullptr;
  QPushButton* BitBtnSave = nullptr;
  QPushButton* BitBtn2 = nullptr;

 private:
  std::list<BCIReg>* m_fits;
  std::list<SpectMacroResult*>* m_results;
  BCIResultsModel* m_model = nullptr;
  QScatterSeries* m_series = nullptr;
  QChartView* m_chart = nullptr;
  int m_sortColumn = 0;
  bool m_descending = false;
};
