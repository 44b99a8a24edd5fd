#pragma once
// Grids of scalp maps ("cartoons"): rows by columns of map windows, each with
// its label and its own colour bar or one shared bar at the right edge, under
// an optional title; and the grid with selectors of the data it shows.
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plotpanes/mapwindow.h"
#include "scalpplot/electinfo.h"
#include "widgets/panekit/thechild.h"

class QAction;
class TComboBoxGadgetEx;
class TTableWnd;

class MultiMapWin : public TheChild {
 public:
  static constexpr int kMaxMaps = 128;
  static constexpr int kMaxRows = 8;
  static constexpr int kMaxCols = 16;
  // Window messages of the grid: the map windows' notices and the picker's report.
  enum Message : unsigned int {
    MsgActiveMap = TMapWindow::MsgActiveMap,  // 16329
    MsgMouseMove = 16330,                     // also the grid-size picker's report
    MsgMouseDown = 16331,
    MsgMouseUp = TMapWindow::MsgMouseUp,  // 16332
    MsgRangeMap = 16333,
  };

  MultiMapWin(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes, char const* name,
              PModule* module, ChildResInfo const& resInfo);
  ~MultiMapWin() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void RedrawSpeedAndStatus() override;
  void RemoveSpeedAndStatus() override;

  virtual int EvMsgMouseMove(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvMsgActiveMap(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvMsgMouseUp(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvMsgMouseDown(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvRangeMap(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvTransp(std::uintptr_t wParam, std::intptr_t lParam);
  virtual int EvTable(std::uintptr_t wParam, std::intptr_t lParam);
  virtual void CmCopy2ClpBrd();
  virtual void CmChoosePalette();
  virtual void CmConfigureMap();
  virtual void CmSelectFont();
  virtual void CmElectrodes();
  virtual void CmTable();
  virtual void CmLock();
  virtual void DrawStatusBar() {}
  // Computes the values (ComputeAllMapsValues) and gives them to the maps;
  // the computation's non-zero result is passed back with the maps unchanged.
  virtual int SetMapValues(bool render);
  virtual void SetRange() = 0;
  // Fills values and labels of the maps; 0 on success.
  virtual int ComputeAllMapsValues() = 0;
  virtual void DrawSinglePalette(QPainter& dc);
  virtual void SetWholeRect();
  virtual void ComputeTitleHeight(QPainter const* dc);
  // The text that comes before the value lines on the clipboard.
  virtual void GetClipboardFirstRaw(std::string& text) { text.clear(); }
  // Makes map window number index (a child of this window).
  virtual TMapWindow* CreateMap(int index) = 0;
  // Rebuilds the grid; false when the size is unchanged.
  virtual bool ResetWindows(unsigned short rows, unsigned short cols);

  void SetSinglePalette(bool single);
  bool GetSinglePalette() const { return m_singlePalette; }
  void SetMeasUnit(char const* unit);
  char const* GetMeasUnit() const { return m_measUnit.c_str(); }
  void SetTitle(char const* title);
  char const* GetTitle() const { return m_title.c_str(); }

  // Fixed grid sizes.
  void CmCartoonView1() { ResetWindows(1, 1); }
  void CmCartoonView2() { ResetWindows(1, 2); }
  void CmCartoonView3() { ResetWindows(1, 3); }
  void CmCartoonView4() { ResetWindows(2, 2); }
  void CmCartoonView5() { ResetWindows(1, 5); }
  void CmCartoonView6() { ResetWindows(2, 3); }
  void CmCartoonView9() { ResetWindows(3, 3); }
  void CmCartoonView12() { ResetWindows(3, 4); }
  void CmCartoonView16() { ResetWindows(4, 4); }
  void CmCartoonView20() { ResetWindows(4, 5); }
  void CmCartoonView25() { ResetWindows(5, 5); }
  void CmCartoonView30() { ResetWindows(5, 6); }
  void CmCartoonView36() { ResetWindows(6, 6); }
  void CmCartoonView64() { ResetWindows(8, 8); }
  // Views of the 3-D heads: the active one, or all while locked.
  void CmTop();
  void CmLeft();
  void CmRight();
  void CmFront();
  void CmBack();
  void Posiziona(scalpplot::Vec3 const& spin, scalpplot::Vec3 const& extra);
  void CmPrint() { PrintSomePages(); }
  // The maps are windows of their own, which a page drawn by this window
  // would leave out.
  bool OffersPrint() const override { return false; }

  int GetNumRows() const { return m_numRows; }
  int GetNumCols() const { return m_numCols; }
  int GetMapCount() const { return m_mapCount; }
  int GetActiveMap() const { return m_activeMap; }
  int GetNumNear() const { return m_numNear; }
  bool IsLocked() const { return m_locked; }
  bool Is3D() const { return m_is3D; }
  char const* GetMapFile() const { return m_mapFile.c_str(); }
  TMapWindow* GetMapWindow(int index) const;
  QFont GridFont() const;
  int GetTitleHeight() const { return m_titleHeight; }
  // The cell of map (row, column) in the current layout.
  QRect CellRect(int row, int col) const;
  QRect SinglePaletteRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  int TitleTextHeight() const;
  void ShareView(int from);

  bool m_flag1 = true;
  bool m_flag2 = true;
  bool m_flag3 = true;
  bool m_valuesPending = true;
  bool m_locked = false;
  bool m_electrodesShown = false;
  bool m_is3D;
  bool m_singlePalette = false;
  unsigned short m_mapCount = 0;
  unsigned short m_numRows = 2;
  unsigned short m_numCols = 3;
  unsigned short m_numNear = 6;
  unsigned short m_activeMap = 0;
  int m_titleHeight = 0;
  std::vector<std::vector<double>> m_values;
  std::vector<std::string> m_labels;
  double m_minScale = -10.0;
  double m_maxScale = 10.0;
  double m_dataMin = 0.0;
  double m_dataMax = 0.0;
  int m_scaleMode = 0;
  std::vector<ElectInfo> m_electrodes;
  panekit::LogFont m_gridFont;
  std::string m_mapFile;
  std::string m_measUnit;
  std::string m_title;
  std::vector<TMapWindow*> m_maps;
  QAction* m_extraGadget = nullptr;
  QPointer<TTableWnd> m_picker;
};

// The grid with a mode selector ("Main", "Difference", "Statistics") and two
// data-list selectors that derived windows make and fill.
class CartoonStat : public MultiMapWin {
 public:
  CartoonStat(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes, char const* name,
              PModule* module, ChildResInfo const& resInfo);
  ~CartoonStat() override;

  void RedrawSpeedAndStatus() override;
  virtual void PopulateCbMain() {}
  virtual void PopulateCbSec() {}
  virtual bool HasSecondaryData() const { return false; }
  virtual bool HasStatistics() const { return false; }
  virtual int GetDataListSize() const { return 0; }
  // Refills the mode selector by the number of data sets and the mode, sets
  // the unit that goes with the mode, then refills the data lists.
  virtual void UpdateCombos();

  int GetDataMode() const { return m_dataMode; }

 protected:
  void focusInEvent(QFocusEvent* event) override;

  int m_dataMode = 0;
  TComboBoxGadgetEx* m_modeSelector = nullptr;
  TComboBoxGadgetEx* m_secondarySelector = nullptr;
  QAction* m_secondaryGadget = nullptr;
};
