#pragma once
// The comparison chart of averages: for one channel, the mean of one average
// (with its standard deviation and trial count) and, on the second page, a
// second average with the difference of the two and the p value of an
// unpaired t test at every sample. The chart prints, saves as a picture and
// exports its series as a text table.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class AvgBuffer;
class AverageTypeBase;
class ListAvg;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class SensorType;

class QChart;
class QChartView;

// Mean, variance and count of every sample of a buffer (single precision).
struct SampleStats {
  std::vector<float> mean;
  std::vector<float> var;
  std::vector<int> count;
};
SampleStats StatsOf(AvgBuffer const* buffer);

// The two-sided p value of Student's t test with pooled variance between the
// two at every sample both have; 1 where the pooled variance is 0 or there
// are no degrees of freedom.
std::vector<double> UnpairedPValues(SampleStats const& a, SampleStats const& b);

class TDataExportAndProcessForm : public QDialog {
 public:
  TDataExportAndProcessForm(QWidget* owner, std::string title, ListAvg const& averages);
  ~TDataExportAndProcessForm() override;

  void FormActivate();
  void UpdateChart();
  void UpdateChart(AverageTypeBase const* first, AverageTypeBase const* second);
  void lvAvg1SelectItem();
  void pgProcessChange();
  void BitBtnPrintClick();
  // False when the picture could not be written (and said so).
  bool BitBtnSaveChartClick();
  bool BitBtnSaveDataClick();

  // The series as the export writes them: "Time", then a column a series.
  std::string SeriesTable() const;

  QTabWidget* pgProcess = nullptr;
  QCheckBox* cbN = nullptr;
  QCheckBox* cbDifference = nullptr;
  QCheckBox* cbPValue = nullptr;
  QRadioButton* rbPaired = nullptr;
  QRadioButton* rbUnpaired = nullptr;
  QCheckBox* cbMean = nullptr;
  QCheckBox* cbSD = nullptr;
  QTreeWidget* lvAvg1 = nullptr;
  QTreeWidget* lvAvg2 = nullptr;
  QListWidget* lvChannel = nullptr;
  QChart* SignalChart = nullptr;
  QChartView* ChartView = nullptr;
  QPushButton* BitBtnPrint = nullptr;
  QPushButton* BitBtnSaveChart = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  // The file chosen for the series and for the picture; tests answer.
  std::function<bool(std::string& path)> chooseDataFile;
  std::function<bool(std::string& path)> choosePictureFile;

 private:
  void Tell(std::string const& text);
  std::string m_title;
  ListAvg const& m_averages;
};

// The form shown modally over the list.
void ProcessAverages(QWidget* owner, std::string const& title, ListAvg const& averages);
