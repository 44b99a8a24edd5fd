#pragma once
// Two small dialogs over a trace's sensors: the gain and offset of each sensor
// of the sensor adjuster (a grid of name, gain, offset; values reach the
// processor on OK only), and "Reject On Channels", the choice of the sensors
// on which artifacts are rejected.

#include <map>
#include <vector>

#include "tracecore/processors.h"
#include "widgets/widgetextras/pdialog.h"

class GenericPlatform;
class ProcAdjustSensorsList;
class QListWidget;
class SensorType;
class TGrid;

class AdjustSensorsEditor : public ProcEditorBase {
 public:
  explicit AdjustSensorsEditor(GenericPlatform* platform) : m_platform(platform) {}
  AdjustSensorsEditor(AdjustSensorsEditor const&) = default;
  AdjustSensorsEditor& operator=(AdjustSensorsEditor const&) = default;
  ~AdjustSensorsEditor() override = default;

  // A sensor adjuster goes to DoEdit; anything else gets the base's answer.
  bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const override;
  // The modal grid: true when it closed with OK.
  virtual bool DoEdit(ProcAdjustSensorsList* proc, TraceInfoType* trace, GenericWindow* window) const;

 private:
  GenericPlatform* m_platform;  // not owned
};

// The grid has one row a sensor of the processor's signal list under the
// header row "Sensor", "Gain", "Offset", leaving out the sensors the trace
// writes after its processors (time marker, average reference, global field
// power), on which a gain or an offset would have no effect. Numbers are
// written with five decimals and a dot, and read back with a dot. On OK
// every cell that is a number sets its value; a cell that is not keeps the
// value it had, and one message names every such cell.
class TOWLAdjustSensorsForm : public PDialog {
 public:
  static constexpr int kTemplateId = 1485;
  static constexpr int kGridId = 103;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;

  TOWLAdjustSensorsForm(QWidget* parent, ProcAdjustSensorsList* proc, TraceInfoType* trace);
  ~TOWLAdjustSensorsForm() override;

  void SetupWindow() override;
  // Closing with the dialog's result: OK stores the grid into the processor.
  void Destroy(int result);
  void done(int result) override;
  void reject() override { done(kCancelId); }

  TGrid* Grid() const { return m_grid; }

 private:
  TGrid* m_grid;
  ProcAdjustSensorsList* m_proc;  // not owned
  TraceInfoType* m_trace;         // not owned
  // The sensors of the grid's rows 1, 2, ...
  std::vector<SensorType const*> m_rows;
};

// The caller's map from sensor to "selected"; the dialog lists every sensor
// of it in map order (the order of the sensor pointers), preselects the true
// ones, and writes the selection back on OK only. Both viewers open it for
// the channels on which artifacts are rejected.
class TRejChnForm : public PDialog {
 public:
  using SensorMap = std::map<SensorType const*, bool>;
  static constexpr int kTemplateId = 1000;
  static constexpr int kListId = 108;
  static constexpr int kSelectAllId = 100;
  static constexpr int kUnselectAllId = 102;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;

  TRejChnForm(QWidget* parent, SensorMap* sensors);
  ~TRejChnForm() override;

  // Runs the dialog modally: 1 after OK, 2 after Cancel, and 2 at once when
  // nobody can answer a window (the map untouched).
  static int Execute(QWidget* parent, SensorMap* sensors);

  void SelectAll(bool select);
  // Writes the selection into the map and closes with OK.
  void Ok();
  void reject() override { done(kCancelId); }

  QListWidget* List() const { return list; }
  QListWidget* list;

 private:
  SensorMap* m_sensors;  // not owned
};
