#pragma once
// The "Average Builder": the form that edits one averaging macro: how the
// recording is cut into trials (trigger events, the trial's begin and
// duration), which trials stay (conditions on spot and state events),
// artifact rejection (with its channels and events), baseline correction,
// the line of the resulting average and its measures; saved as a ".max"
// macro file. The event lists show the recording's event types with their
// counts (and the total time of a state type); a click on a column header
// sorts every list by that column. The trial-range, user-response and
// sub-average settings have no visible controls but keep their stored
// values through an edit.
//
// The form ends with OK only once a file was written; Escape and the close
// button end it without writing anything.

#include <QDialog>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ErpMacroType;
class ErpMeasMacro;
class EventsManager;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class SensorType;

class TFormAverager : public QDialog {
 public:
  enum Mode { View = 0, New = 1, Edit = 2 };

  TFormAverager(QWidget* parent, std::string folder, ErpMacroType* macro, EventsManager* events,
                std::list<SensorType const*> const& sensors, int mode);
  ~TFormAverager() override;

  // The controls into the macro.
  int ReadControls();
  void SegmentationChange();
  void UpdateArtifact();
  void UpdateBaseline();
  // The hidden trial range and user settings: up-downs bounded by the trial count.
  void UpdateAverage();
  // "Choose...": the artifact channels in the "Reject On Channels" dialog.
  void BitBtnArtChnChooseClick();
  // Stores the sensors marked used as the artifact channels (what OK of the dialog does).
  void ApplyChannelChoice(std::map<SensorType const*, bool> const& used);
  // "Select...": the line colour in the colour dialog; SetLineColor is what its OK does.
  void BtnErpColorClick();
  void SetLineColor(unsigned int bgr);
  // Sorts the list by the column, which becomes the sort column of all five lists.
  void SortColumn(QTreeWidget* list, int column);
  // Save to the macro's own file / to a new ".max" in the macro folder; OK
  // on success, a message (and the form stays) on failure.
  void BitBtnSaveClick();
  void BitBtnSaveAsClick();
  // The macro's ERP measures, edited in the "Measure Macro" form; they reach
  // the macro with the other controls when it is saved.
  void NewMeasure();
  void EditMeasure();
  void DeleteMeasure();
  std::vector<std::unique_ptr<ErpMeasMacro>> const& Measures() const { return m_measures; }

  bool IsEditable() const { return m_editable; }
  // "Segmentation and Conditions", "Rejection, Baseline and Measures".
  QTabWidget* pgBuilder = nullptr;
  QSpinBox* ebTriggerBegin = nullptr;
  QSpinBox* ebTriggerDuration = nullptr;
  QLineEdit* teTriggerEnd = nullptr;
  QSpinBox* ebTimeDivision = nullptr;
  QTreeWidget* lvSpots = nullptr;
  QTreeWidget* lvSegStates = nullptr;
  // Trial selection conditions: "Ignore", "Reject if...", "Accept if...".
  QRadioButton* cond1Radios[3] = {};
  QSpinBox* ebCond1From = nullptr;
  QSpinBox* ebCond1To = nullptr;
  QTreeWidget* lvCond1Spots = nullptr;
  QCheckBox* cbResponseTime = nullptr;
  QRadioButton* cond2Radios[3] = {};
  QTreeWidget* lvCond2States = nullptr;
  QTreeWidget* lvArtRejEvents = nullptr;
  QPushButton* BitBtnArtChnChoose = nullptr;
  QGroupBox* rejectionCriteria = nullptr;
  QPushButton* BtnErpColor = nullptr;
  QLabel* imErpColor = nullptr;
  // The hidden groups.
  QGroupBox* hiddenRange = nullptr;
  QCheckBox* CheckTrialInterval = nullptr;
  QSpinBox* ebTrialFrom = nullptr;
  QSpinBox* ebTrialTo = nullptr;
  QCheckBox* CheckUserResponseType = nullptr;
  QComboBox* ComboUserResponseType = nullptr;
  QCheckBox* CheckUserPerformance = nullptr;
  QComboBox* ComboUserPerformance = nullptr;
  QCheckBox* cbVariance = nullptr;
  QCheckBox* cbEstimateSNR = nullptr;
  QGroupBox* hiddenMoving = nullptr;
  QSpinBox* ebMovingRange = nullptr;
  QCheckBox* cbSkipArtifacts = nullptr;
  QCheckBox* cbSkipUserDiscarded = nullptr;
  QRadioButton* trialSelectionRadios[2] = {};  // "Consecutive", "Random"
  QRadioButton* skipModeRadios[2] = {};        // "By Trial", "By Sub-Avg"
  QRadioButton* rejectRadios[5] = {};  // None, all length, user interval, by event, by threshold
  QSpinBox* ebArtRejFrom = nullptr;
  QSpinBox* ebArtRejTo = nullptr;
  QCheckBox* cbArtAbsolute = nullptr;
  QSpinBox* ebAmplitudeMax = nullptr;
  QSpinBox* ebAmplitudeMin = nullptr;
  QRadioButton* rbRejAllEEGChannels = nullptr;
  QRadioButton* RadioRejectSpecificChannels = nullptr;
  QCheckBox* CheckBaselineEnable = nullptr;
  QRadioButton* RadioBaselineAllLength = nullptr;
  QRadioButton* RadioBaselineUserDefined = nullptr;
  QSpinBox* ebBaselineFrom = nullptr;
  QSpinBox* ebBaselineTo = nullptr;
  QComboBox* cbLineStyle = nullptr;
  QSpinBox* ebThickness = nullptr;
  QListWidget* lvMeasures = nullptr;
  QTextEdit* MemoMeasureInfo = nullptr;
  QPushButton* BitBtnMeasNew = nullptr;
  QPushButton* BitBtnMeasEdit = nullptr;
  QPushButton* BitBtnMeasDelete = nullptr;
  QPushButton* BitBtnSave = nullptr;
  QPushButton* BitBtnSaveAs = nullptr;
  QPushButton* BitBtnClose = nullptr;

 private:
  // The limits of Begin (either sign) and Duration in ms, and how far a typed
  // number is taken so that one beyond them can be refused.
  static constexpr int kTimeLimit = 32767;
  static constexpr int kTypedLimit = 9999999;
  // Why the controls cannot be saved (Begin or Duration beyond their limits,
  // no triggering event chosen); empty when they can.
  std::string Refusal();
  void FillEvents();
  // The groups of the two pages, the buttons below them, and the values the
  // controls take from the macro with the enabling that follows from them.
  QGroupBox* BuildSegmentationBox();
  QGroupBox* BuildConditionsBox();
  QGroupBox* BuildArtifactBox();
  QGroupBox* BuildBaselineBox();
  QGroupBox* BuildLineBox();
  QGroupBox* BuildMeasuresBox();
  QHBoxLayout* BuildButtons();
  void TakeMacroValues();
  QWidget* BuildHiddenGroups();
  void LoadHiddenGroups();
  void ReadHiddenGroups();
  void MeasuresChanged();
  void UpdateMeasures();
  int SelectedMeasure() const;  // the selected row's measure, -1 without
  void ClampPeakTimes();
  void FillMeasures();
  // Opens the measure form on the definition with the trial span the controls show.
  bool RunMeasureForm(ErpMeasMacro* measure);

  std::string m_folder;
  ErpMacroType* m_macro;    // the caller's
  EventsManager* m_events;  // not owned, may be null
  std::list<SensorType const*> m_sensors;
  bool m_editable;
  bool m_new;
  std::vector<std::unique_ptr<ErpMeasMacro>> m_measures;  // the working copies
  bool m_measuresChanged = false;
  int m_sortColumn = 0;       // shared by the five event lists
  int m_trialCount = 65536;   // the bound of the trial-range up-downs (at least the stored range)
  unsigned int m_color = 0;   // 0x00BBGGRR
};
