#pragma once
// The average t-test window: two lists of native averages, the sensors of the
// first average, and a chart of each population's grand average, their
// difference and the p value of a paired or unpaired t test, sample by sample.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QexAverageType;

class TTargetTTestForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTargetTTestForm(QWidget* owner = nullptr);
  ~TTargetTTestForm() override;

  // The averages named on the command line, loaded into the first population as its Load button loads
  // the files chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Stand-in for the open dialog in tests: the chosen files; false: cancelled.
  using FilesChooser = std::function<bool(std::vector<std::string>& paths)>;
  void SetFilesChooser(FilesChooser c) { m_chooser = std::move(c); }

  void BtnLoadTargetClick() { LoadList(0); }
  void BtnLoadNonTargetClick() { LoadList(1); }
  // Fills list 0 or 1 from the files (every row selected), then the sensors.
  void LoadFiles(int list, std::vector<std::string> const& paths);
  void FillSensorList();
  void ComputeStatistics();

  QPushButton *BtnLoadTarget, *BtnLoadNonTarget, *BitBtnClose;
  QTreeWidget *lvAvg1, *lvAvg2, *lvSensorsCompute;
  QCheckBox *cbTarget, *cbNonTarget, *cbDifference, *cbPValue;
  QRadioButton *rbPaired, *rbUnpaired;
  QChartView* ChartView;
  QChart* Chart;
  QLabel* lblStatus;  // why a difference or p value is missing, averages left out

 private:
  void LoadList(int list);
  void FreeList(int list);
  QTreeWidget* List(int list) const { return list == 0 ? lvAvg1 : lvAvg2; }
  QexAverageType* AverageOf(QTreeWidgetItem* row) const;
  std::vector<std::unique_ptr<QexAverageType>> m_averages[2];
  FilesChooser m_chooser;
};
