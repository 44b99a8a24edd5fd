#pragma once
// The "Average Builder": the form that edits one averaging macro: how the
// recording is cut into trials (trigger events, the trial's begin and
// duration), artifact rejection, baseline correction and the line of the
// resulting average; saved as a ".max" macro file.
//
// The form ends with OK only once a file was written; Escape and the close
// button end it without writing anything.

#include <QDialog>
#include <list>
#include <memory>
#include <string>
#include <vector>

class ErpMacroType;
class ErpMeasMacro;
class EventsManager;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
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
  QSpinBox* ebTriggerBegin = nullptr;
  QSpinBox* ebTriggerDuration = nullptr;
  QLineEdit* teTriggerEnd = nullptr;
  QSpinBox* ebTimeDivision = nullptr;
  QListWidget* lvSpots = nullptr;
  QListWidget* lvSegStates = nullptr;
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
  QPushButton* BitBtnMeasNew = nullptr;
  QPushButton* BitBtnMeasEdit = nullptr;
  QPushButton* BitBtnMeasDelete = nullptr;
  QPushButton* BitBtnSave = nullptr;
  QPushButton* BitBtnSaveAs = nullptr;
  QPushButton* BitBtnClose = nullptr;

 private:
  void FillEvents();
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
};
