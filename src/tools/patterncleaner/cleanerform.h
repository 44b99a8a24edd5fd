#pragma once
// "Qex PatternCleaner": loads a native recording, builds a template of the
// artifact around the events of one spot type, subtracts it at every event
// and shows the template, its chain and window, and the average around the
// events before and after cleaning for the selected sensor.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "tools/patterncleaner/cleanerengine.h"
#include "tools/patterncleaner/cleanerload.h"
#include "tools/patterncleaner/cleanersearch.h"

class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QVBoxLayout;
class QValueAxis;
class QWidget;

class TForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  // The recording named on the command line, loaded as the Load Data button loads a file chosen in its
  // dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Stand-in for the file dialogs in tests: fills the path; false on cancel.
  using PathChooser = std::function<bool(std::string& path)>;
  void SetDataChooser(PathChooser c) { m_dataChooser = std::move(c); }
  void SetTemplateOpenChooser(PathChooser c) { m_templateOpenChooser = std::move(c); }
  void SetTemplateSaveChooser(PathChooser c) { m_templateSaveChooser = std::move(c); }
  void SetSaveChooser(PathChooser c) { m_saveChooser = std::move(c); }
  void SetResultsChooser(PathChooser c) { m_resultsChooser = std::move(c); }

  // Commands of the buttons and lists.
  void BitBtnLoadDataClick();
  // Loads the recording at the path; false (after a message) when it was not taken.
  bool LoadDataFile(std::string const& path);
  void lvSpotsSelectItem();
  void lvSensorsSelectItem();
  void BtnUpdateChartClick();
  void cbRemoveMeanClick();
  void cbRollOffChange();
  void BitBtnCompute1Click();
  void BitBtnSaveTemplateClick();
  void BitBtnLoadTemplateClick();
  void BtnFillValuesAndRangeClick();
  void RemoveModeClick();
  void ComputationModeClick();
  void BtnEstimateClick();
  void BitBtnCompute2Click();
  void BitBtnSaveClick();
  // The systematic grid's count into "Iterations" (systematic mode), then its value.
  int CountIterations();
  // The search settings of the regressor panel.
  patterncleaner::SearchSpec Spec() const;
  // The nice value of the search worker that the "Priority" track bar selects.
  int WorkerNice() const;
  void UpdateButtons();
  // The template built from the events, then what lbTemplateWindows says of it.
  void PrepareTemplate();
  void DrawTemplateChart();
  void DrawErpChart();

  // The settings an evaluation reads from the controls.
  patterncleaner::CleanerSettings Settings() const;
  patterncleaner::CleanerEngine& Engine() { return m_engine; }
  patterncleaner::LoadedRecording const& Recording() const { return m_loaded; }
  QLineSeries* Series(char const* title) const;

  // Recording and sensors.
  QPushButton* BitBtnLoadData;
  QLabel* lbFileName;
  QLineEdit *leSamples, *leSR, *leChnCount, *lePowerIn;
  QTreeWidget* lvSensors;
  // Remove mode.
  QGroupBox* gbRemoveMode;
  QRadioButton *rbAllEvents, *rbEventsSubset, *rbFromFile;
  QPushButton* BitBtnLoadTemplate;
  QSpinBox *udSkipFirst, *udSkipLast, *udEventIntervalFrom, *udEventIntervalTo;
  QWidget* PanelEventInterval;
  QTreeWidget* lvSpots;
  // Template builder.
  QGroupBox* gbFromEventType;
  QSpinBox *udTemplateFrom, *udTemplateDuration;
  QLineEdit *ebTemplateFrom_ms, *ebTemplateDuration_ms, *leTemplateToSmpl, *leTemplateTo_ms;
  QComboBox* cbRollOff;
  // How many windows the template left out and why; hidden while all fit.
  QLabel* lbTemplateWindows;
  QGroupBox* rgWindow;
  // Template chart.
  QChartView* ChartERPTemplateView;
  QChart* ChartERPTemplate;
  QCheckBox *cbRemoveMean, *cbWindow, *cbOriginal, *cbShowChain;
  QSpinBox *udChartFrom, *udChartTo, *udPeriodicity;
  QLineEdit *ebChartFrom_ms, *ebChartTo_ms, *ebPeriodicity;
  QPushButton *BtnUpdateChart, *BitBtnSaveTemplate;
  // Estimators and the residual chart.
  QLineEdit *leCleanedPower, *leRemovedPower, *lePowerSum, *lePowerERPFinal;
  QSpinBox *udERPRelBegin, *udERPRelEnd;
  QLineEdit *ebERPFrom_ms, *ebERPDuration_ms;
  QPushButton* BitBtnCompute1;
  QChartView* ChartERPResidualView;
  QChart* ChartERPResidual;
  QButtonGroup* rgGoalAuto;
  // Moving filter.
  QButtonGroup* rgMovingFilter;
  QSpinBox* udMovingLength;
  // Regressor settings: Value, Range and Step of each searched parameter.
  struct Regressor {
    QCheckBox* check;
    QSpinBox *value, *range, *step;
  };
  Regressor AutoFrom, AutoDuration, AutoRollOff, AutoEventRelFrom, AutoEventRelTo;
  QWidget* PanelMovingRange;
  QPushButton* BtnFillValuesAndRange;
  QRadioButton *rbSistematic, *rbAutomatic, *rbRandom;
  QSpinBox* udMaxIter;
  QPushButton *BtnEstimate, *BitBtnCompute2;
  QLineEdit* ebEstimation;
  QProgressBar* ProgressBar1;
  QLabel *lblRange, *lblStep;
  QSlider* tbPriority;
  QPushButton *BitBtnSave, *BitBtn1;
  QLabel* lblVersion;
  // The settings' column beside the charts.
  QScrollArea* SettingsArea;

 protected:
  void showEvent(QShowEvent* e) override;
  // Return in a value box takes the value and presses no button: the form
  // has no default (a button that has the focus still takes Return).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The controls, one group a builder.
  void BuildControls();
  QVBoxLayout* BuildRecordingColumn();
  void BuildRemoveModeBox();
  QGroupBox* BuildTemplateBuilder();
  QGridLayout* BuildTemplateChart();
  QGroupBox* BuildEstimators();
  void BuildResidualChart();
  QGroupBox* BuildRegressorBox();
  QGroupBox* BuildMovingFilterBox();
  QHBoxLayout* BuildButtonsRow();
  void ConnectControls();
  void ShowMilliseconds();
  void ClearRecording();
  void ClearChart(QChart* chart);
  bool SpotSelected() const;
  int SelectedSensor() const;
  double Ms(long long samples) const;
  void ShowPowers(patterncleaner::CleanerPowers const& p);
  void ApplyProposal(patterncleaner::Proposal const& p);
  void ShowRangeEdits(bool shown);
  void ShowStepEdits(bool shown);
  void SetMainControls(patterncleaner::Combination const& c, bool movingRange);
  // What the charts show of one sensor, taken from the engine.
  struct SensorView {
    QString sensor;
    patterncleaner::DoubleRow rawTemplate, finalTemplate, window, rawErp, cleanErp;
    bool hasTemplate = false, hasErp = false;
    // Where the rows start (sample offsets from the event); the controls'
    // settings when not placed.
    bool placed = false;
    int templateX0 = 0, erpX0 = 0;
  };
  SensorView ViewOf(int sensor) const;
  void ShowView(SensorView const& v);
  bool PickPath(PathChooser const& chooser, bool save, char const* title, char const* filter,
                std::string& path);

  patterncleaner::LoadedRecording m_loaded;
  patterncleaner::CleanerEngine m_engine;
  std::string m_TemplateFileName;
  PathChooser m_dataChooser, m_templateOpenChooser, m_templateSaveChooser, m_saveChooser, m_resultsChooser;
  std::string m_loadedPath;
};
