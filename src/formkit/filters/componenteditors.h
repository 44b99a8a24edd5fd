#pragma once
// The editors of the decomposing spatial filters (common spatial patterns,
// independent components): the user switches components on and off (the
// filter follows each check box at once; Cancel puts back the states found
// when the form opened, OK keeps them and raises the filter's change flag),
// sees the weight tables as grids, and the spatial pattern of one component
// as a scalp map that can be copied as text. The CSP form also opens "CSP
// Filters" on the filter's matrices; the ICA form adds the W x Sph and the
// inverse tables.

#include <QDialog>
#include <list>
#include <memory>
#include <vector>

#include "platform/vxengine/easymat.h"
#include "scalpplot/electinfo.h"
#include "tracecore/processors.h"

class ComponentType;
class CSPSpatialFilter;
class DecomposingFilter;
class GenericPlatform;
class ICASpatialFilter;
class Map2d;
class QButtonGroup;
class QCheckBox;
class QPainter;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QVBoxLayout;
class SensorType;

// The form both editors share; the kinds differ in their grids.
class TComponentEditorForm : public QDialog {
 public:
  ~TComponentEditorForm() override;

  // Fills the component lists, the grids and the electrodes and makes the
  // map: once a showing.
  void FormActivate();
  // The grids from the filter's tables.
  virtual void FillWeights() = 0;
  void lvComponentsChange();
  void BitBtnOKClick();
  void BitBtnCancelClick();
  // The map of the component selected in the source list.
  void lvSourceMapSelectItem();
  void FormPaint(QPainter& painter, QRect const& rect);
  void cbShowElectClick();
  void rgPaletteClick();
  void PageControl1Change();
  void ButtonClipboardClick();
  // Closing the window is a Cancel: the states found at opening come back.
  void reject() override;

  Map2d* GetMap() const { return m_map.get(); }
  std::vector<ElectInfo> const& GetElectrodes() const { return m_electrodes; }
  std::vector<double> const& GetValues() const { return m_values; }
  // The component of a row of a component list.
  static ComponentType const* RowComponent(QTreeWidget const* list, int row);

  QTabWidget* PageControl1;
  QTreeWidget* lvComponents;
  QTableWidget* sgWeights;
  QTreeWidget* lvBmpView;  // of the page that is never shown
  QTreeWidget* lvSourceMap;
  QWidget* pbMap;
  QCheckBox* cbShowElect;
  QButtonGroup* rgPalette;
  QPushButton* ButtonClipboard;
  QPushButton* BitBtnOK;
  QPushButton* BitBtnCancel;

 protected:
  TComponentEditorForm(QWidget* parent, DecomposingFilter* filter, TraceInfoType* trace, char const* name,
                       char const* caption, char const* weightsPage);
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Adds a button below the others of the source-map page.
  void AddSourceButton(QPushButton* button);
  void RestoreStates();

  DecomposingFilter* m_filter;  // not owned
  TraceInfoType* m_trace;       // not owned
  std::unique_ptr<Map2d> m_map;
  std::vector<ElectInfo> m_electrodes;
  std::vector<double> m_values;
  std::vector<bool> m_savedStatus;
  bool m_activated = false;
  // A component was chosen in the source list since the map was made.
  bool m_chosen = false;
  bool m_noPositions = false;  // no input with a position on the head

 private:
  bool m_shown = false;
  QWidget* m_sourcePage;
  QVBoxLayout* m_sourceSide;
};

class TCSPEditorForm : public TComponentEditorForm {
 public:
  TCSPEditorForm(QWidget* parent, CSPSpatialFilter* filter, TraceInfoType* trace);
  ~TCSPEditorForm() override;

  // The weight table's entries in a square grid.
  void FillWeights() override;
  // The second layout of the grid, then "CSP Filters" on W and its inverse.
  void ButtonViewClick();
  // What "View All..." hands to "CSP Filters": W and the inverse as matrices
  // and the trace's brain-signal sensors with their positions loaded. Also
  // refills the weight grid by input and output sensors.
  void PrepareViewAll(EasyMat<double>& W, EasyMat<double>& A, std::list<SensorType const*>& brainSensors);

  QPushButton* ButtonView;
};

class TICAEditorForm : public TComponentEditorForm {
 public:
  TICAEditorForm(QWidget* parent, ICASpatialFilter* filter, TraceInfoType* trace);
  ~TICAEditorForm() override;

  // The weights by input and output sensors, W x Sph and the inverse.
  void FillWeights() override;

  QTableWidget* sgICAMatrix = nullptr;
  QTableWidget* sgICAInvWeights = nullptr;

 private:
  ICASpatialFilter* m_ica;  // not owned
};

class CSPEditor : public ProcEditorBase {
 public:
  explicit CSPEditor(GenericPlatform* platform) : m_platform(platform) {}
  CSPEditor(CSPEditor const&) = default;
  CSPEditor& operator=(CSPEditor const&) = default;
  ~CSPEditor() override = default;

  // A CSP filter goes to DoEdit; anything else gets the base's answer.
  bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const override;
  // The modal form: true when it closed with OK.
  virtual bool DoEdit(CSPSpatialFilter* filter, TraceInfoType* trace, GenericWindow* window) const;

 private:
  GenericPlatform* m_platform;  // not owned
};

class ICAEditor : public ProcEditorBase {
 public:
  explicit ICAEditor(GenericPlatform* platform) : m_platform(platform) {}
  ICAEditor(ICAEditor const&) = default;
  ICAEditor& operator=(ICAEditor const&) = default;
  ~ICAEditor() override = default;

  bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const override;
  virtual bool DoEdit(ICASpatialFilter* filter, TraceInfoType* trace, GenericWindow* window) const;

 private:
  GenericPlatform* m_platform;  // not owned
};
