#pragma once
// "CSP Classify / Export Data (beta)": classifies two mental states from
// ongoing multichannel signals. Each selected state event gives one trial of
// the selected channels; trials are min-max scaled per channel, filtered by
// common spatial patterns and reduced to 2m log-variance features that the
// classifier plug-ins train on and score. "Learn..." trains on every selected
// event, "Manual" tests event by event, "Automatic (n-Fold)" cross-validates
// over the sensor sets; each training data set can be exported as ARFF.
#include <QDialog>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "trainer/cspdataset.h"
#include "trainer/cspmodel.h"
#include "trainer/validateform.h"

class ClassifierPanel;
class FileInfo;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QScrollArea;
class QTreeWidget;
class SensorType;
class UserType;
class XEventType;
class XSingleEvent;
namespace toolkit {
class JobContext;
}

class TFormClassifyCSP : public QDialog {
  Q_OBJECT
 public:
  TFormClassifyCSP(QWidget* owner, FileInfo* recording, UserType* user = nullptr);
  ~TFormClassifyCSP() override;

  // Selections and queries.
  int CheckValidSelection();
  int GetSelectedSensors(std::list<SensorType const*>& sensors) const;
  int GetSelectedEvT(QTreeWidget* list, std::list<XEventType*>& types) const;
  int GetSelectedSEv(QTreeWidget* list, std::list<XSingleEvent*>& events) const;
  int GetSelectedRejSE(std::list<XSingleEvent*>& events) const;
  int GetDataSetInfo(CSPDataSetInfo& set) const;
  int CreateEncoder();
  void UpdateControls();

  // Commands.
  void BitBtnManualTrainClick();
  void BitBtnManualTestClick();
  void BtnAutoTestClick();
  void BtnFiltersViewClick();
  void BtnValidationConfigureClick();

  // Training and testing steps; 0 on success.
  int DoTraining(std::list<XSingleEvent*>& state1, std::list<XSingleEvent*>& state2,
                 std::list<XSingleEvent*>& rejected, int scale, ClassifierProgress& progress);
  int PrepareTestingData(XSingleEvent* event, std::list<XSingleEvent*>& rejected, int scale,
                         ClassifierProgress& progress);
  int ClassifyOne(XSingleEvent* event, Vx::ClassifierResult& result);
  // The name the export proposes for a training data set (filter index 1
  // ".bin", 2 ".arff", 3 ".txt"); with bByFolder its sub-folder is part of it.
  std::string ExportName(const CSPDataSetInfo& set, int filterIndex) const;
  void ExportDataSet(CSPDataSetInfo& set);
  // Runs the validation; false when it stopped at a check or was cancelled.
  bool DoValidate(toolkit::JobContext* job);
  int ReDoTraining(CSPDataSetInfo& all, const std::vector<XSingleEvent*>& training,
                   ClassifierProgress& progress);
  int RePrepareTestingData(CSPDataSetInfo& all, XSingleEvent* event, ClassifierProgress& progress);
  // The base of the result files (suffix appended); empty when the user cancels.
  std::string GetValidationFileName(const char* suffix);

  const trainer::CspModel& Model() const { return m_model; }
  int Order() const;
  const Vx::TEncoder& Encoder() const { return m_Encoder; }
  const std::map<std::string, Vx::VxSymbol*>& LabelToSS() const { return m_LabelToSS; }
  // Asks the answer of the export dialog instead of showing it (tests).
  std::function<std::string(const std::string& proposed)> chooseExportFile;
  // Asks for the classification results file instead of showing the dialog.
  std::function<std::string()> chooseClassificationFile;

  FileInfo* m_Recording;
  CSPDataSetInfo m_TrainingSet;
  CSPDataSetInfo m_TestingSet;
  ValidationParams m_params;

  QTreeWidget *lvChannels, *lvReject, *lvState1, *lvState2;
  // The lists, the commands and the classifier panel; they scroll on a screen smaller than they need.
  QScrollArea* Body = nullptr;
  QLineEdit *leChannels, *leState1Count, *leState2Count;
  QButtonGroup *rgRejectMode, *rgScale;
  QSpinBox* udCSPIndex;
  QCheckBox *CBCSPOptimize, *CBSaveTrainingDataSet, *CBSaveTestingDataSet;
  QPushButton *BtnFiltersView, *BtnValidationConfigure, *BitBtnManualTrain, *BitBtnTrainingLoad,
      *BitBtnWeightsSave, *BitBtnManualTest, *BtnAutoTest, *BitBtnOptimize, *BitBtnClose;
  QRadioButton *rbVMManual, *rbAutomatic;
  // Shown when the recording has fewer than two state event types: what the
  // two state lists need and where such events come from.
  QLabel* LabelNoStates;
  ClassifierPanel* panel;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  QLayout* BuildChannels();
  QLayout* BuildStates();
  void BuildCommands(QBoxLayout* top);
  void ConnectControls();
  void FitForm();
  void FillLists();
  void SelectionChanged(QTreeWidget* list);
  void Memo(const std::string& line);
  std::unique_ptr<ClassifierProgress> MakeProgress();
  void TrainClassifiers(ClassifierProgress& progress);

  UserType* m_user;
  trainer::CspModel m_model;
  // The channels the model was learned on, in training order, and the order
  // (filters taken from each end) its classifiers were trained with.
  std::list<SensorType const*> m_modelSensors;
  int m_modelOrder = 0;
  // The order the user asked for: a smaller channel selection lowers the
  // control's value only while it lasts.
  int m_askedOrder = 4;
  bool m_limitingOrder = false;
  // Taken from the controls when a command starts (the steps may run on a
  // job's worker).
  int m_order = 4;
  bool m_optimize = false;
  bool m_saveDataSet = false;
  Vx::TEncoder m_Encoder;
  Vx::StandardCorrector m_Corrector;
  std::map<std::string, Vx::VxSymbol*> m_LabelToSS;
};

// Makes the classifier program open this form for "EEG (CSP) Classifiers".
void RegisterCspForm();
