#pragma once
// The map beside the traces: the left half of the window holds a 2-D map or a
// 3-D head with its colour bar under it, the right half the traces. The map
// shows every electrode's value at one time cursor (instantaneous map) or over
// the span between two cursors (mean map); derived windows say how the values
// come from their data (FillMapData).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plotpanes/traccebase.h"
#include "scalpplot/abstractmap.h"

class Indicator;
class SensorType;
class THSliderGadget;
class Map3DX;

class MappaBase : public TracceBase {
 public:
  MappaBase(GlobalWindow& gw, EEGFileInfoType* recording, std::list<SensorType const*> const& sensors,
            bool is3D, char const* title, PModule* module, ChildResInfo const& resInfo);
  ~MappaBase() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void CreateObjects() override;
  void RedrawSpeedAndStatus() override;
  void RemoveSpeedAndStatus() override;
  void SetWholeRect() override;
  void ComputeSensitivity(Sens::ep_height step) override;

  // Fills the values from the recording for the current mode and cursors.
  virtual void FillMapData() = 0;
  // Makes the map from the "Maps" settings and the recording's mappable sensors.
  virtual void CreateMap();
  virtual void DrawMap(QPainter& dc);
  virtual void DrawPalette(QPainter& dc);

  // The map commands both map windows share, by their menu and toolbar
  // identifiers; false for another command.
  bool RunMapCommand(int id);
  void CmMapInstant();
  void CmMapMean();
  void CmMapElectrodes();
  void CmPalette();
  void CmScaleRange();
  void CmConfigureMap();
  void CmSelectFontLabels();
  void CmCopyMapValuesToClipboard();
  void CmTop();
  void CmLeft();
  void CmRight();
  void CmFront();
  void CmBack();
  bool EvTransp(int percent);
  // Printing is offered for a 2-D map only.
  bool CanPrint() const { return !m_is3D; }
  bool IsPanning() const { return false; }
  void SetMapHome() {}

  // The electrode table: "Name\tIsOn\tX\tY\tZ\tValue", then a line per
  // electrode (numbers with six significant digits and a dot).
  std::string MapValuesText() const;

  AbstractMap* GetMap() const { return m_map.get(); }
  // Why no map could be made ("Not enough electrodes to compute map"), shown
  // in the window in place of the map; empty with a map.
  std::string const& GetMapMissingText() const { return m_mapMissing; }
  // What the window shows in place of the map: the map missing, or no data
  // to fill it with (a derived window's reason). Empty when a map is drawn.
  virtual std::string NoMapText() const { return m_mapMissing; }
  Map3DX* Get3D() const;
  bool IsInstant() const { return m_instant; }
  bool Is3D() const { return m_is3D; }
  int GetCurrentSample() const { return m_currentSample; }
  Indicator* GetTimeCursor() const { return m_timeCursor.get(); }
  Indicator* GetRangeCursors() const { return m_rangeCursors.get(); }
  std::vector<double> const& GetValues() const { return m_values; }
  QRect GetMapRect() const { return m_mapRect; }
  QRect GetPaletteRect() const { return m_paletteRect; }
  // The sensors a map is made of: brain-signal sensors with plane positions.
  static std::list<SensorType const*> MappableSensors(EEGFileInfoType* recording);

 protected:
  // Gives the child menu's map commands their texts from the module's "MENU"
  // table and, on a flat map, takes the five view commands out of it. A key
  // the table lacks is shown as the key itself, or keeps the built-in text.
  void NameMapMenu(bool keysOfMissingTexts);
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A new cursor indicator over the whole window for the current page.
  std::unique_ptr<Indicator> MakeIndicator(bool pair);
  // Samples of the page that hold data: the page, or less at the recording's end.
  int DataOnPage() const;
  // Moves the indicator's bars that lie past the data back inside; true when one moved.
  bool KeepInData(Indicator& indicator, int bars);
  void ShowElectrodeUnder(QPoint const& point);
  // Ends a drag of the head and gives the mouse back (before any dialog).
  void EndRotation();
  // The instantaneous map with one cursor, or the mean map with two.
  void SwitchMode(bool instant);
  // Moves the cursors one sample (-1 left, +1 right) and draws the map again.
  void StepCursors(int step);

  std::list<SensorType const*> m_sensors;
  int m_currentSample = 0;
  std::unique_ptr<Indicator> m_timeCursor;
  std::unique_ptr<Indicator> m_rangeCursors;
  std::unique_ptr<AbstractMap> m_map;
  std::string m_mapMissing;
  THSliderGadget* m_transparencySlider = nullptr;
  QRect m_mapRect;
  QRect m_paletteRect;
  QRect m_stripRect;
  bool m_instant = true;
  bool m_electrodesShown = false;
  bool m_is3D;
  bool m_showPalette = true;
  bool m_paletteLabels = true;
  bool m_rotating = false;
  QPoint m_lastMouse;
  std::vector<double> m_values;
};

// The map window of a continuous recording ("MappaEEG"): the continuous trace
// renderer, the values from the recording's loaded samples (the mean map is
// the root mean square between the two cursors, both included), its menu and
// toolbar.
class MappaEEG : public MappaBase {
 public:
  enum Command : int {
    CmViewMap = 9312,
    CmInstant = 13827,
    CmMean = 13826,
    CmRange = 13829,
    CmFont = 13854,
    CmViewTop = 13834,
    CmViewLeft = 13836,
    CmViewRight = 13837,
    CmViewFront = 13835,
    CmViewBack = 13838,
    CmChoosePalette = 13845,
    CmConfigure = 13830,
    CmElectrodes = 13844,
    CmCopyValues = 13831,
    CmFilePrint = 24337,  // the workbench's print command
  };
  enum Control : int { IdPageTime = 14025, IdPageAmpl = 14026, IdTransparency = 14027 };
  static constexpr int kMenuId = 8288;

  MappaEEG(GlobalWindow& gw, EEGFileInfoType* recording, std::list<SensorType const*> const& sensors,
           bool is3D);
  ~MappaEEG() override;

  void SetupWindow() override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  // A 2-D map answers the workbench's print command with its own page.
  bool PrintsOwnPage() const override { return CanPrint(); }
  void CreateGadgets() override;
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                       double pxCmY) override;
  void FillMapData() override;
  // Once its frame has shown, and not while that is an icon beside the traces
  // (as at the open): its page (20 s by default, four of the traces' pages)
  // then comes when it comes up (FollowRecording).
  bool LoadsPageAtSetup() const override { return false; }
  // Runs a command of the window's menu or toolbar; false for one it does not know.
  bool Command(int id);
  // Names the map toolbar's buttons (instant, mean, palette, views, electrodes)
  // that have no picture; the map windows of averages share the commands.
  static void NameToolButtons(std::map<int, std::unique_ptr<QAction>> const& gadgets);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void EvSize(bool minimised, const QSize& size) override;
  void SetModeButtons();

 private:
  // Takes the recording's page, montage and the channels' sensitivities, which
  // the traces may have changed since this window drew (their automatic
  // display sets the sensitivities after the map was made): on the focus, and
  // when the frame comes up from its icon, whether or not the keyboard focus
  // comes with it.
  void FollowRecording();
  bool m_bIconic = false;
};
