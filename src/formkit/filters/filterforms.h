#pragma once
// The live pages of a time-domain filter processor: every sensor with its
// high-pass (LF), low-pass (HF) and notch settings, and the choice of a group
// of sensors (all, a type, one sensor) whose settings the value controls
// change. Every change goes to the filters at once (no OK, no Cancel); a batch
// of changes runs while the processor's change flag is paused, so that its
// listeners hear of it once. The FIR page adds the kernel length, which applies
// to every FIR filter of the processor.

#include <QFrame>
#include <memory>

#include "formkit/helpers/formlistener.h"
#include "tracecore/filters/filterprocessor.h"

class FileInfo;
class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class SensorType;
class TFormFilter;
namespace formkit {
class TypedEntry;
}
namespace platform {
struct BoxRequest;
}

class TFrameFilter : public QFrame {
 public:
  // Columns of the sensor list.
  enum Column { kSensor = 0, kType = 1, kLF = 2, kHF = 3, kNotch = 4 };
  // Role of a row's data that mirrors its filter's on/off state (not drawn).
  static constexpr int kEnabledRole = Qt::UserRole + 1;

  // An empty frame: no recording, no processor.
  explicit TFrameFilter(QWidget* owner);
  ~TFrameFilter() override;

  // Stores both, then fills the sensor list, the group combo and the value combos.
  virtual void Populate(FileInfo* recording, ProcFilterSensorsList* filters);
  // Rebuilds the group combo and shows the entry that names the selection.
  virtual void UpdateListSensGroupType();
  // The owning filter page's versions, run with the change flag paused;
  // nothing when the frame is not on a filter page.
  virtual void UpdateSensorControls();
  virtual void UpdateFilterValues();
  virtual void FillListSensors();
  void PopulateFilterComboValues();
  // The cut-off boxes show the values in force: nothing typed waits.
  void CutOffsShown();

  // The control handlers, public so that a host or a test can drive them.
  void cbFilterSensorGroupTypeChange();
  void cbNotchClick();
  void lvFilterSensorsSelectItem();
  void cbExtraChange();
  // key: the released key (13 applies the typed value).
  void cbFilterHighPassFreqKeyUp(int key);
  void cbFilterHighPassFreqCloseUp();
  void cbFilterLowPassFreqKeyUp(int key);
  void cbFilterLowPassFreqCloseUp();

  // The sensor of a row.
  static SensorType const* RowSensor(QTreeWidgetItem const* item);
  // The sensors of the selected rows, in row order.
  std::vector<SensorType const*> SelectedSensors() const;

  FileInfo* GetRecording() const { return m_recording; }
  ProcFilterSensorsList* GetFilters() const { return m_filters; }

  QComboBox* cbFilterSensorGroupType;
  QComboBox* cbFilterHighPassFreq;
  QComboBox* cbFilterLowPassFreq;
  QCheckBox* cbNotch;
  QLabel* lbExtraLabel;
  QComboBox* cbExtra;
  QTreeWidget* lvFilterSensors;

 private:
  TFormFilter* OwningForm() const;
  // The combo's value on a pick from its list: 0 for "Off" or no entry.
  bool ChosenValue(QComboBox* combo, double& value);
  // The typed value; a text that is not a number, or a cut-off the selected
  // filters cannot take, gets the cut-off in force back in the combo, the
  // words of the refusal in `why`, and false.
  bool TypedValue(QComboBox* combo, QString const& typed, double& value, platform::BoxRequest& why);
  // A typed cut-off set on the selected rows' filters, or refused.
  bool CommitTyped(QComboBox* combo, QString const& typed, platform::BoxRequest& why);
  // Return released in a cut-off box: its text applied, or refused in a box.
  void EnterReleased(QComboBox* combo);
  // Shows in the combo the cut-off the selected rows' filters have (empty
  // when they differ).
  void ShowCutOffInForce(QComboBox* combo);
  // Sets the value on the filter of every selected row with the flag paused.
  void ApplyCutOff(double value, bool highPass);
  void SelectRows(std::vector<bool> const& rows);

  FileInfo* m_recording = nullptr;             // not owned
  ProcFilterSensorsList* m_filters = nullptr;  // not owned
  formkit::TypedEntry* m_highTyped;            // owned by its combo
  formkit::TypedEntry* m_lowTyped;             // owned by its combo
};

class TFormFilter : public TFormSideBarBase {
 public:
  ~TFormFilter() override;

  // The hooks of the side-bar page: the frame's fill; nothing; the notch box
  // for the selection; and a refresh of the rows from the processor.
  void Populate() override;
  void ExtraChanged() override {}
  void UpdateSensorControls() override;
  void RefreshFromProcessor() override { UpdateFilterValues(); }
  // Every row's LF, HF and notch texts and on/off state from its filter.
  virtual void UpdateFilterValues();
  // The processor's change flag was raised: the rows are refreshed.
  void SomethingChanged() override { UpdateFilterValues(); }
  // Runs the first fill: every row selected.
  void FormCreate();

  TFrameFilter* FrameFilter1;
  FileInfo* GetRecording() const { return m_recording; }
  ProcFilterSensorsList* GetFilters() const { return m_filters; }

 protected:
  // The page fills its parent; a derived page's constructor ends with FormCreate.
  TFormFilter(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters, char const* name);

  FileInfo* m_recording;             // not owned
  ProcFilterSensorsList* m_filters;  // not owned
  FormFlagListener m_listener;
};

class TFormFilterFFT : public TFormFilter {
 public:
  TFormFilterFFT(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters);
  ~TFormFilterFFT() override;
};

class TFormFilterIIR : public TFormFilter {
 public:
  TFormFilterIIR(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters);
  ~TFormFilterIIR() override;
};

class TFormFilterFIR : public TFormFilter {
 public:
  TFormFilterFIR(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters);
  ~TFormFilterFIR() override;

  // The frame's fill, then the "Length" choice: 11, 13, ... 20 x rate - 1.
  void Populate() override;
  // The chosen length on every FIR filter of the processor, selected or not.
  void ExtraChanged() override;
  void UpdateSensorControls() override;
  void UpdateFilterValues() override;

 private:
  // Selects the entry of the first filter's length (none past the last entry).
  void ShowLength(bool onlyWhenDifferent);
};

namespace formkit {
// The page for the processor's filter kind: FIR, FFT, or IIR for the others.
std::unique_ptr<TFormFilter> CreateFilterForm(QWidget* parent, FileInfo* recording,
                                              ProcFilterSensorsList* filters);
}  // namespace formkit
