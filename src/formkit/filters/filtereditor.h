#pragma once
// The editor of the time-domain filter processors and its dialog "Filter
// Settings": one row a sensor with its high-pass (or time constant), low-pass
// and notch settings; changes to the selected rows apply at once, the
// processor's notifications wait until the dialog closes, and Cancel puts
// every setting back as it was when the dialog opened.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processors.h"
#include "widgets/widgetextras/pdialog.h"

class GenericPlatform;
class QComboBox;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
namespace formkit {
class TypedEntry;
}
namespace platform {
struct BoxRequest;
}

class FilterEditor : public ProcEditorBase {
 public:
  FilterEditor(QWidget* parent, GenericPlatform* platform) : m_parent(parent), m_platform(platform) {}
  FilterEditor(FilterEditor const&) = default;
  FilterEditor& operator=(FilterEditor const&) = default;
  ~FilterEditor() override = default;

  // Runs the dialog on a time-domain filter processor: true when it ran,
  // whichever button closed it. Any other processor (or none): nothing shown,
  // false.
  bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const override;

 private:
  QWidget* m_parent;            // not owned
  GenericPlatform* m_platform;  // not owned
};

class TFilterDlgClient : public PDialog {
 public:
  static constexpr int kTemplateId = 1487;
  // Control identifiers.
  static constexpr int IDC_PARAMS_GROUP = 302;
  static constexpr int IDC_HIGH_CUT = 201;  // low-pass frequency
  static constexpr int IDC_LOW_CUT = 202;   // high-pass frequency or time constant
  static constexpr int IDC_LOW_UNIT = 400;  // unit of 202
  static constexpr int IDC_HIGH_LABEL = 101;
  static constexpr int IDC_LOW_LABEL = 102;
  static constexpr int IDC_NOTCH_LABEL = 203;
  static constexpr int IDC_NOTCH = 103;
  static constexpr int IDC_LIST = 210;
  static constexpr int IDC_GROUP_BOX = 301;
  static constexpr int IDC_EEG = 211;
  static constexpr int IDC_POLYGRAPHIC = 213;
  static constexpr int IDC_OTHERS = 212;
  static constexpr int IDC_OK = 1;
  static constexpr int IDC_CANCEL = 2;

  // The processor stays the caller's; a full copy of it is kept to restore
  // on any close but OK. rate: the trace's sampling rate (Hz).
  TFilterDlgClient(QWidget* parent, GenericPlatform* platform, ProcFilterSensorsList* proc, int rate);
  ~TFilterDlgClient() override;

  void SetupWindow() override;
  void done(int result) override;

  // What the control handlers do; public so that a host or a test can drive them.
  void ApplyLowCut(QString const& text, bool onSelection);
  void ApplyHighCut(QString const& text, bool onSelection);
  void ApplyNotch();
  void ShowCommonValues();
  void SelectGroups();
  void RefreshRows();

  QTreeWidget* List() const { return m_list; }
  QComboBox* LowCut() const { return m_lowCut; }
  QComboBox* HighCut() const { return m_highCut; }
  QComboBox* Notch() const { return m_notch; }
  // The sensor entries in row order.
  std::vector<SensorType const*> const& Sensors() const { return m_sensors; }

 private:
  std::string Msg(char const* key) const;
  std::string Msg2(char const* section, char const* key) const;
  QString RowText(int row, int column) const;
  std::vector<int> SelectedRows() const;
  void SetComboText(QComboBox* combo, QString const& text);
  // The number at the start of a text as the dialog shows numbers (the
  // user's decimal mark; a dot reads too); 0 when it starts with none.
  double LeadingNumber(QString const& text) const;
  // A typed cut-off in Hz: the word for open (0), or a number the filters
  // can take (above 0, below half the rate), written bare or with the unit
  // the dialog shows beside it. Otherwise `why` says why, the values in force
  // are shown again, and false.
  bool TypedCut(QString const& text, bool lowCut, double& hz, platform::BoxRequest& why);
  // The filter a value set on the row goes to: the processor's filter of its
  // sensor, made when it has none. `acting` (a cut-off or the notch, not
  // "Open") switches on one the processor left off. Null for a channel of
  // codes, which keeps its values (its name added to `codes`), or when the
  // processor makes no filter (added to `none`).
  FilterSignalBase* FilterToSet(int row, bool acting, QStringList& codes, QStringList& none);
  // `set` on the filter of each row, the rows refreshed; false with `why`
  // naming the rows it could not reach.
  bool SetOnRows(std::vector<int> const& rows, bool acting, std::function<void(FilterSignalBase*)> const& set,
                 QString const& field, platform::BoxRequest& why);
  QString FieldName(int labelId) const;
  // Shows a refusal that has words.
  void Say(platform::BoxRequest const& why);
  // False with `why` when a cut-off of `hz` (0: open) on the low or high side
  // would meet or pass the other side's cut-off of one of the rows: the band
  // between would pass nothing and the trace would go flat.
  bool CrossesOtherCut(std::vector<int> const& rows, bool lowCut, double hz, platform::BoxRequest& why);
  // A typed cut-off set on the selected rows, or refused.
  bool CommitTyped(QString const& text, bool lowCut, platform::BoxRequest& why);

  GenericPlatform* m_platform;    // not owned
  ProcFilterSensorsList* m_proc;  // not owned
  std::unique_ptr<ProcFilterSensorsList> m_backup;
  std::vector<SensorType const*> m_sensors;
  std::array<std::string, 5> m_titles;
  std::array<int, 5> m_minWidths{};
  int m_rate;
  bool m_busy = false;
  formkit::TypedEntry* m_lowTyped;   // owned by its combo
  formkit::TypedEntry* m_highTyped;  // owned by its combo

  QTreeWidget* m_list;
  QComboBox* m_lowCut;
  QComboBox* m_highCut;
  QComboBox* m_notch;
  QCheckBox* m_eeg;
  QCheckBox* m_poly;
  QCheckBox* m_others;
};
