#pragma once
// "Classify / Export Data": the evoked-response (P300) classification form.
// The user picks sensors, the asked (semantic symbol) and trigger (logical
// symbol) event types, the epoch window, the decimation, the events that
// discard flashes, an encoder, classifiers and feature scalers; then trains
// and tests by hand or exports the data set for machine-learning tools.
#include <QDialog>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "trainer/erpdata/erpdatasetinfo.h"
#include "trainer/validateform.h"

class ClassifierPanel;
class FileInfo;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class UserType;
namespace toolkit {
class JobContext;
}
namespace Vx {
class ClassifierBase;
class ClassifierResult;
class StandardCorrector;
class TEncoder;
}  // namespace Vx

class TFormClassifyErp : public QDialog {
  Q_OBJECT
 public:
  using EventList = AskedTrgList::EventList;
  using TypeList = AskedTrgList::TypeList;

  // The profile may be null (no settings are then read or written).
  TFormClassifyErp(QWidget* owner, UserType* user, FileInfo* recording);
  ~TFormClassifyErp() override;

  void LoadSettings();
  void SaveSettings();
  // Selects the channels stored by SaveSettings when the recording has the
  // channels they were chosen among.
  void RestoreChannelSelection();
  void UpdateControls();
  void FillEncoders();
  void EncoderLoaded();
  void UpdateAskedAndTriggerLV();
  int SetAskedAndTriggers();
  int ComputeAskedTrgList(bool training);
  int GetAskedAndTriggers(bool training);
  void UpdateIterationsLV();
  void UpdateScaler();
  // The message of the last failing check; -10 when one failed, else 0.
  int CheckValidSelection(std::string& message) const;
  int FillDataSetParams(ErpDataSetInfo& set) const;
  int GetSelectedSensors(std::list<SensorType const*>& out) const;
  int GetSelectedEvT(QTreeWidget* list, TypeList& out) const;
  int GetSelectedSEv(QTreeWidget* list, EventList& out) const;
  int GetSelectedRejSE(EventList& out, bool training) const;

  // Training and testing (each through the job runner, with Cancel).
  void BitBtnManualTrainClick();
  void BitBtnManualTestClick();
  int PrepareDataManual(bool training, ClassifierProgress* progress);
  // One result per iteration group of the asked event's NOW averages; -15
  // without NOW rows.
  int ClassifyOne(ErpDataSetInfo const& set, XSingleEvent const* asked, Vx::ClassifierBase* classifier,
                  std::list<Vx::ClassifierResult>& results) const;
  int SaveValidationECM();
  // Memo lines: how many decisions of each classifier spelled the asked symbol.
  void SpelledSummary(std::list<Vx::ClassifierBase*> const& classifiers);

  // The export's tag ("_<encoder>_b<ms>e<ms>[_Dec[M]<n>][_Iter<nn>]") and the
  // proposed file for a filter index (1 binary, 2 ARFF, 3 text).
  std::string ExportTag() const;
  std::string ProposedExportPath(int filterIndex) const;
  // The folder the export goes into (inside the recording's folder).
  std::string ExportFolder() const;
  // Writes the data set as the filter index says; -10 for binary data sets,
  // which are not written.
  int WriteDataSet(std::string const& path, int filterIndex);
  void ExportDataSet();

  // Automatic validation over folds, randomizations, sensor sets and sliding
  // windows (through the job runner).
  void BtnAutoTrainTestClick();
  // The folds of the selected trials: trial i of m gets i * folds / m; every
  // average of a trial goes with its trial.
  static std::vector<int> FoldTemplate(int trials, int folds);
  // The validation ("_V.txt") or classification ("_C.txt") file of the present
  // window, its header written when the file has no line yet; empty when none.
  std::string GetAndPrepareValidationFileName(std::list<SensorType const*> const& sensors);
  std::string GetAndPrepareClassificationFileName();
  // The folder of the feature-matrix dumps of the last validation.
  std::string lastDumpFolder;

  void BitBtnSelectEventsClick();
  void BitBtnEncoderLoadClick();
  void BitBtnEncoderViewClick();
  void BitBtnCloseClick();
  // The selected classifier's weights to a ".wts" file; a failed write is said.
  void BitBtnWeightsSaveClick();

  // The form's state.
  ValidationParams m_Validation;
  FileInfo* m_Recording;
  UserType* m_User;
  std::list<std::unique_ptr<Vx::TEncoder>> m_Encoders;
  Vx::TEncoder* m_Encoder = nullptr;
  std::unique_ptr<Vx::StandardCorrector> m_Corrector;
  std::list<std::unique_ptr<FeatScaler>> m_Scalers;
  ErpDataSetInfo m_DataSet;
  std::set<XEventType*> m_AskedTypes;
  std::set<XEventType*> m_TriggerTypes;
  // The classifiers whose last manual training failed: testing leaves them out.
  std::set<Vx::ClassifierBase*> m_Untrained;
  // Why "Perform testing" is off while no training is ready for it.
  std::string m_WhyNoTest;

  // Controls.
  QTreeWidget *lvChannels, *lvAsked, *lvTriggers, *lvIterations;
  QLineEdit *leChannels, *leStates, *leSpots;
  QSpinBox *udBegin, *udEnd, *udDecimation;
  QLabel *LabelBeginMS, *LabelEndMS, *LabelDecimation;
  QButtonGroup *rgWindowMode, *rgReductionMode, *rgRejectMode, *rgScalingWhen, *rgScalingDataset;
  QComboBox* cblEncoder;
  QPushButton *BitBtnEncoderView, *BitBtnEncoderLoad, *BitBtnSelectEvents;
  QTreeWidget *lvRejectTrainingQuick, *lvRejectTrainingAll, *lvRejectTestingQuick, *lvRejectTestingAll;
  QLabel* LabelRejectTrainingQuick;
  QPushButton *BitBtnManualTrain, *BitBtnManualTest, *BtnValidationConfigure, *BtnAutoTrainTest, *BitBtnClose;
  QRadioButton *rbManual, *rbAutomatic;
  QCheckBox *CBSaveDataSet, *CBBinaryMode;
  ClassifierPanel* panel;
  QToolButton* BtnMore;
  QWidget* MorePanel;
  // The column of the discard lists, the validation and "More"; it scrolls.
  QScrollArea* ThirdColumn;
  // The four columns; they scroll on a screen narrower than they need.
  QScrollArea* Body;
  QTreeWidget* lvScaling;
  QPushButton *BitBtnScalerAdd, *BitBtnScalerRemove, *BitBtnScalerUp, *BitBtnScalerDown;
  QPushButton *BitBtnTrainingLoad, *BitBtnWeightsSave, *BitBtnViewTraining;
  QGroupBox *GroupWhen, *GroupDataset;

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape leaves the form open with its classifiers, training, encoder and
  // channels: only Close (or the frame's close box) ends it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  // The controls, one group a builder, in the order of the columns.
  void BuildControls();
  void BuildChannelList(QVBoxLayout* column);
  QGridLayout* BuildWindowRows();
  QGroupBox* BuildDecimationBox();
  QGroupBox* BuildEncoderBox();
  void BuildSymbolLists(QVBoxLayout* column);
  QGroupBox* BuildDiscardBox();
  QGroupBox* BuildValidationBox();
  void BuildAutomaticRows(QVBoxLayout* column);
  void BuildMore(QVBoxLayout* column);
  QGroupBox* BuildTrainingBox();
  QGroupBox* BuildScalingBox();
  QVBoxLayout* BuildThirdColumn(QVBoxLayout* third);
  void ConnectControls();
  void FillDiscardLists();
  void FitForm();
  void UpdateMsLabels();
  void CopyIterationFlags();
  FeatScaler* SelectedScaler() const;
  // The selection check; a failing message goes to the user.
  bool SelectionOk();
  // A result file's name: made from the recording with the automatic naming
  // scheme, else asked.
  std::string ResultFileName(char const* suffix, char const* title);
  // The data preparation without the form's controls (safe on the job's
  // thread): the sensors and window are read beforehand.
  struct Choices {
    std::list<SensorType const*> sensors;
    int begin = 0, end = 0, decimation = 0, rejectMode = 0, iterToUse = 0;
    bool mean = false;
  };
  Choices ReadChoices() const;
  int PrepareData(bool training, Choices const& choices, ClassifierProgress* progress);
  // The automatic training/testing road, in its steps.
  struct AutoRun;
  void AutoTrainTestWindow(AutoRun& run, Choices const& shifted);
  int ValidateFolds(toolkit::JobContext& job, AutoRun& run, Choices const& shifted, std::string const& dumps,
                    std::string const& validation);
  void ReportAutoRun(AutoRun& run);
  // What kept the last preparation (its result) from giving averages, and
  // what to change.
  std::string PrepareFailure(int result) const;
  // The data set's last load, 0 when it loaded.
  int m_LoadResult = 0;
  ErpDataSetInfo::ScalerList Scalers() const;
  bool m_settingsLoaded = false;
};
