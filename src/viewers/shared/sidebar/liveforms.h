#pragma once
// The live forms of the processor the "Processors" page selects: the
// components of a decomposing spatial filter (ICA, CSP) or the sensors of a
// mean or trend remover, switched on and off while the traces follow. The
// spatial-filter forms tell the trace window at once with "Live Update", or
// on "Apply"; the removers at every click.
#include "formkit/helpers/formlistener.h"

class CSPSpatialFilter;
class DecomposingFilter;
class ICASpatialFilter;
class ProcBase;
class ProcDeOffsetSensorsList;
class ProcDeTrendSensorsList;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TraceInfoType;

namespace sidebar {

// "Live Update" and "Apply", which every live form carries.
class LiveFormBase : public TFormSideBarBase {
 public:
  LiveFormBase(QWidget* parent, char const* name, ProcBase* proc, TraceInfoType* trace);

  // "Apply" is enabled exactly when "Live Update" is off.
  void cbLiveUpdateClick();
  virtual void ButtonApplyClick() = 0;
  bool IsLive() const;

  QCheckBox* cbLiveUpdate = nullptr;
  QPushButton* ButtonApply = nullptr;

 protected:
  // Adds the two controls under what the form put in its layout.
  void AddButtons();

  ProcBase* m_proc;         // not owned
  TraceInfoType* m_pTrace;  // not owned
};

// The components of a decomposing filter, one checked row each.
class ComponentsForm : public LiveFormBase {
 public:
  void ButtonApplyClick() override;
  void RefreshFromProcessor() override { Fill(); }
  void lvComponentsChange(QTreeWidgetItem* row);

  QTreeWidget* lvComponents = nullptr;

 protected:
  ComponentsForm(QWidget* parent, char const* name, char const* listenerName, DecomposingFilter* filter,
                 TraceInfoType* trace, bool withAlias);
  void Fill();
  virtual void ComponentSwitched() {}
  virtual void Renamed(QTreeWidgetItem* row) {}

  DecomposingFilter* m_filter;
  FormFlagListener m_lFilter;
  bool m_withAlias;
  bool m_created = false;
  bool m_filling = false;
};

// The sensors of a mean or trend remover, one check each.
class SensorSwitchesForm : public LiveFormBase {
 public:
  void ButtonApplyClick() override;
  void RefreshFromProcessor() override;
  void clbSensorsClickCheck();

  QListWidget* clbSensors = nullptr;

 protected:
  SensorSwitchesForm(QWidget* parent, char const* name, ProcBase* proc, TraceInfoType* trace);
  // The table of the processor: its sensor's switch, and setting it.
  virtual bool GetSwitch(void const* sensor) const = 0;
  virtual void SetSwitch(void const* sensor, bool on) = 0;
  void AddSensor(void const* sensor, char const* name, bool on);
  // One entry a sensor of the remover's table, in the table's order.
  template <class Map>
  void AddSensors(Map const& table);

  bool m_filling = false;
};

}  // namespace sidebar

class TFormICA : public sidebar::ComponentsForm {
 public:
  TFormICA(QWidget* parent, ICASpatialFilter* filter, TraceInfoType* trace);
  // The edited text becomes the component's alias.
  void lvComponentsEdited(QTreeWidgetItem* row);

 protected:
  void ComponentSwitched() override;
  void Renamed(QTreeWidgetItem* row) override { lvComponentsEdited(row); }
};

class TFormCSP : public sidebar::ComponentsForm {
 public:
  TFormCSP(QWidget* parent, CSPSpatialFilter* filter, TraceInfoType* trace);
};

class TFormDeMean : public sidebar::SensorSwitchesForm {
 public:
  TFormDeMean(QWidget* parent, ProcDeOffsetSensorsList* proc, TraceInfoType* trace);

 protected:
  bool GetSwitch(void const* sensor) const override;
  void SetSwitch(void const* sensor, bool on) override;

 private:
  ProcDeOffsetSensorsList* m_remover;
};

class TFormDeTrend : public sidebar::SensorSwitchesForm {
 public:
  TFormDeTrend(QWidget* parent, ProcDeTrendSensorsList* proc, TraceInfoType* trace);

 protected:
  bool GetSwitch(void const* sensor) const override;
  void SetSwitch(void const* sensor, bool on) override;

 private:
  ProcDeTrendSensorsList* m_remover;
};
