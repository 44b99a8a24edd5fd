#pragma once
// The spectrum window: the averaged spectra of a recording, one plot box a
// trace, in a paged grid or at the electrode positions of a scalp view, with
// the side bar of its spectra (and, in BCI mode, the regression page). It
// shows the spectra manager's main result and, when there is one, the
// secondary result in the same boxes.
#include <QPointer>
#include <list>
#include <map>
#include <string>

#include "psdkit/sidebarform.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumbox.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/thechild.h"

class EEGFileInfoType;
class GlobalWindow;
class PModule;
class SpectraMgr;
class SpectralComments;
class TFormListenerSpectra1;
class TFormListenerSpectraBCI;
class TSideBarFormBase;
class XTimeList;

class Spectrum : public TheChild {
 public:
  // Commands of the window's menu and tool bar.
  enum : int {
    CM_MEAN = 14346,
    CM_TIMEFREQ = 14347,
    CM_CSA = 14348,
    CM_SCALP = 14356,
    CM_GRID = 14357,
    CM_RECOMPUTE = 14376,
    CM_BANDS = 14386,
    CM_MEASURES = 14396,
    CM_TABLE = 14406,
    CM_PREVIOUS = 14416,
    CM_NEXT = 14417,
    CM_COMMON = 14426,
    CM_SAVE = 14437,
    CM_SAVE_LAUNCH = 14438,
    CM_COPY = 14439,
    CM_OPTIONS = 14447,
    CM_FONT = 14448,
    CM_AXES = 14449,
    CM_WIDE = 14450,
    CM_NARROW = 14451,
    CM_ENTITY = 14456,
    CM_NEXT_SELECTION = 14476,
    CM_INFO = 14486,
    CM_SHOW_POINTS = 14496,
    CM_SHOW_LINES = 14497,
    CM_SHOW_SD = 14498,
    CM_SHOW_MEASURES = 14499,
    CM_SHOW_AXES = 14500,
    CM_SHOW_LABELS = 14501,
    CM_NORM_NONE = 14506,
    CM_NORM_DB = 14507,
    CM_NORM_F = 14508,
    CM_NORM_SQRTF = 14509,
    CM_NORM_LOG10 = 14510,
    CM_NORM_LN = 14511,
  };
  static constexpr int kMenuId = 8320;
  // The montage drop-down list of the tool bar; its choice comes as a message
  // of this number with the montage's index.
  static constexpr int kMontageCombo = 14537;
  // The grid-size picker's choice: columns in the low word, rows in the high.
  static constexpr unsigned kTableMessage = 14539;
  enum LayoutMode : int { Scalp = 1, Grid = 2 };
  struct EntityScale {
    double MinY = 0.0, MaxY = 10.0, MinX = 0.0, MaxX = 32.0;
    bool AutoScale = true;
  };

  Spectrum(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, PModule* module = nullptr,
           bool montageCombo = false);
  ~Spectrum() override;
  static void FillMenu(QMenu& menu, PModule* module);
  // The text of a command: the message table's, else the built-in one.
  static std::string CommandText(PModule* module, int id);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Draw(QPainter& dc, bool erase, QRect& area) override;
  void CreateSideBar() override;
  void CreateGadgets() override;

  virtual void GetEventList(XTimeList& list);
  virtual void DrawStatusBar();
  // Why the epochs give no spectrum, drawn in place of the plots; empty when
  // they do. Here: the refusal of the spectrum last asked for when there is
  // none, or why the main result's macro selects nothing of the recording.
  virtual std::string NoSpectraText() const;
  static constexpr char const* kNothingToCopyText =
      "No spectrum has been computed, so there are no measures to copy.";
  // The saved path; empty when cancelled; kUnavailable when the main result
  // went meanwhile.
  static constexpr char const* kUnavailable = "SPECTRADATA UNAVAILABLE ERROR";
  virtual std::string SaveSpectraFile();

  int ChangeDataMode(SPECT::Data::Mode mode);
  int ChangeViewMode(LayoutMode mode);
  void CheckAndRecompute(bool silent);
  bool EvCommand(int id);
  // The commands of what the plots show (scale, points, lines, labels,
  // normalisation) and of the page of channels shown; false for any other.
  bool DisplayCommand(int id);
  bool PageCommand(int id);
  // The key with Ctrl and Shift: '1', '2', '4', 'A', 'E', 'W'. The number of
  // spectra files saved; -1 when one could not be written (reported).
  int BatchSave(char key);
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void CmSaveSpectraAndLaunchStat();
  // The clipboard text of the measures; empty with a warning when no band or
  // no measure is selected.
  std::string MeasuresText();

  // Views of the state, for the side-bar pages and tests.
  std::vector<SpectrumPlotBox> const& Boxes() const { return m_boxes; }
  unsigned FirstTrace() const { return m_firstTrace; }
  unsigned NumRows() const { return m_numRows; }
  unsigned NumCols() const { return m_numCols; }
  void SetGrid(unsigned cols, unsigned rows);
  bool CanNext() const;
  EntityScale& CurrentScale();
  LayoutMode GetLayoutMode() const { return m_layout; }
  bool IsCommonScale() const { return m_commonScale; }
  SpectraMgr* GetManager() const { return m_mgr; }
  EEGFileInfoType* GetRecording() const { return m_recording; }
  TFormListenerSpectra1* GetSpectraPage() const { return m_page1; }
  TFormListenerSpectraBCI* GetBCIPage() const { return m_pageBCI; }
  TSideBarFormBase* GetSideBar() const { return m_sideBar; }
  void RefreshPages();
  // The tool bar's montage list (only when asked for at construction).
  PComboBoxEx* GetMontageCombo() const { return m_cbMontage; }
  void FillMontageCombo();
  void EvCbMontage(int index);
  // Enables the paging and grid-size buttons as the view allows.
  void UpdateGadgets();
  // Check marks and enabled items of the window's menu for the current state;
  // run whenever the menu opens and after every command.
  void UpdateMenu();
  void RedrawSpeedAndStatus() override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // The folder the save dialogs start in: the "SaveDir" setting, else the
  // folder of the last export or of the recording.
  std::string SaveDir() const;
  // Where the spectra writer put a file the user saved as `chosen`: in the
  // sub-folder named after the first protocol.
  static std::string WrittenPath(std::string const& chosen, SpectralComments const& comments);

 private:
  void SetBipolarList();
  void SetCephalicList();
  // The boxes of the layout over the spectra as they are now: another window
  // computing the shared result again replaces the spectra the boxes held.
  void RefreshBoxes();
  void SetViewCoords();
  void AdjustSpectraOptions();
  void PaintMeasures(SpectrumPlotBox const& box, QPainter& dc);
  void PrintLegend(QPainter& dc);
  // The compared results' names in their colours, below the boxes.
  void ScreenLegend(QPainter& dc);
  void UpdateStatusBar();
  void CmRecompute();
  // Computes the secondary result again on the montage of the main one when
  // it was made on another; says why when it cannot be (unless silent).
  void SecondaryFollowsMain(bool silent);
  // Recomputes both compared results when the recording's montage was changed
  // elsewhere (the trace window's list) since they were computed.
  void FollowMontage();
  // FollowMontage after `ms` once no mouse button is held.
  void FollowMontageLater(int ms);
  void CmSetEntity(int id);
  void CmNarrow();
  void CmWide();
  void CmNewSpectrum();
  void CmEditOptions();
  void CmSetMaxAxis();
  void CmNextSelection();
  void ClampFreqs();
  // A text of the window's section of the message table; the fallback when
  // the table has none.
  std::string Message(char const* key, char const* fallback) const;
  // The statistics program of the settings.
  std::string StatProgram() const;
  std::string FileName(bool withFolder) const;
  // Empty when saved, else why not.
  std::string SaveOne(std::string const& path);

  SpectraMgr* m_mgr;
  EEGFileInfoType* m_recording;
  bool m_montageCombo;
  std::vector<SpectrumPlotBox> m_boxes;
  std::map<std::string, EntityScale> m_scales;
  LayoutMode m_layout = Grid;
  unsigned m_numCols = 4, m_numRows = 4, m_firstTrace = 0;
  bool m_commonScale = false;
  bool m_asking = false;
  bool m_refusedHere = false;  // the spectrum asked for as the window came forward was refused
  bool m_following = false;
  QRect m_view;
  QPointer<TSideBarFormBase> m_sideBar;
  QPointer<QWidget> m_picker;
  QPointer<PComboBoxEx> m_cbMontage;
  QPointer<TFormListenerSpectra1> m_page1;
  QPointer<TFormListenerSpectraBCI> m_pageBCI;
};
