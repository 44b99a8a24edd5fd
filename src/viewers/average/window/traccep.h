#pragma once
// The average trace window: the main average of the open recording (with a
// second one for comparison) drawn as traces, as a scalp of sensor boxes, or
// as a grid of channels paged a screen at a time; printed with a header.

#include <QPoint>
#include <functional>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plotpanes/myrect.h"
#include "viewers/shared/tracewindow/tracceex.h"

class AverageTypeBase;
class ErpMeasMacro;
struct ErpExportMode;
class ListAvg;
class QContextMenuEvent;
class QMenu;
class SensorType;
class TFormListenerErp;
class TraxEP;
class TTableWnd;

class TracceEP : public TracceEx {
 public:
  enum : int {
    CM_TRX_ERP_PREV_CHN = 14600,
    CM_TRX_ERP_NEXT_CHN = 14601,
    CM_TRX_ERP_SHOW_VERT_LINES = 14642,
    CM_TRX_ERP_SHOW_EVENT = 14643,
    CM_TRX_ERP_SHOW_FRAME = 14644,
    CM_TRX_ERP_SHOW_HSCROLLBAR = 14645,
    CM_TRX_ERP_TRACE_INFO = 14612,
    CM_DISPLAY_ARRAY = 14692,
    CM_DISPLAY_SCALP = 14693,
    CM_DISPLAY_BY_CHN = 14694,
    CM_DISPLAY_BY_ERP = 14695,
    CM_TRX_ERP_MEASURE = 14614,
    CM_TRX_ERP_COPYCLPBRD = 14622,
    CM_COPY_DELAY_CLPBRD = 14623,
    CM_COPY_AVG_CLPBRD = 14624,
    CM_COPY_TRIAL_CLPBRD = 14625,
    CM_TRX_CHG_BEGIN = 14595,
    CM_TRX_CHG_END = 14596,
    CM_TRX_NEXT_SEC = 14598,
    CM_TRX_PREV_SEC = 14599,
    CM_OVER_AVERAGE = 14662,
    CM_ENABLE_ALL = 14667,
    CM_DISABLE_ALL = 14668,
    CM_REMOVE_TRIAL = 14669,
    CM_SELECT_TRIALS = 14670,
    CM_PROCESS_DATA = 14672,
    CM_EXPORT_AVERAGE = 14673,
    CM_NEW_AVERAGE = 14702,
    CM_EDIT_AVERAGE = 14706,
    CM_PERFORM_AVERAGE = 14707,
    CM_SAVE_AVERAGE = 14708,
    CM_TRIAL_LOCK = 14709,
    CM_TRIAL_OK = 14712,
    CM_SAME_Y = 14663,
    CM_ERP_TABLE = 14722,
    // The grid-size picker's report: columns in the low 16 bits, rows above.
    IDC_ERP_TABLE = 14812,
    IDC_CB_ERP_MONTAGE = 14793,
    IDC_CB_TRIAL_AVERAGE = 14795,
    IDC_CB_ERP_MODE = 14796,
  };
  static constexpr int kChildNumber = 6;
  static constexpr int kMenuId = 8288;
  static constexpr char kName[] = "TracceEP";
  // Mappable sensors: brain-signal types with 2-D positions.
  static constexpr int kScalpSensors = 0x20000;
  static constexpr int kEEGSensors = 0x20001;
  static constexpr unsigned kMaxGrid = 16;
  // The sensitivity step of the EEG channels of a new window ("ERP"/"Sensitivity"):
  // 2 uV/mm, at which a response of 10 to 25 uV spans a channel's row.
  static constexpr int kErpSensitivity = 15;

  TracceEP(GlobalWindow& gw, EEGFileInfoType* file, ListAvg& averages, PModule* module);
  ~TracceEP() override;

  static void FillMenu(QMenu& menu, PModule* module);
  // A stored grid size as the window uses it: 0 is 1, 17 and more (also
  // negative values read unsigned) are 16.
  static unsigned ClampGrid(int stored);

  void CreateObjects() override;
  // The toolbar of the averages: averaging mode, trial or average choice,
  // trial moves, accept, lock and over-average.
  void CreateGadgets() override;
  bool EvComboChoice(int id, int index) override;
  void UpdateComboTrialClass();
  // The choice of the trial box: a trial in single-trial mode, else the main
  // average.
  void EvCbTrialAverage(int index);
  PComboBoxEx* GetErpModeBox() const { return m_pCbErpMode; }
  PComboBoxEx* GetTrialBox() const { return m_pCbTrial; }
  // The side bar of the base with the "ERP" page of the averages.
  void CreateSideBar() override;
  TFormListenerErp* GetErpPage() const;
  void SetupWindow() override;
  // The window's MDI frame became the active one: the window shows its
  // toolbars and side bar as on taking the focus.
  void Activated();
  void LoadUserSettings() override;
  void UpdateMenu() override;
  void Destroy(int retVal = 0) override;
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                       double pxCmY) override;
  void SetWholeRect() override;
  void ResetIndexes(bool repaint, bool alignToSeconds) override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  bool EvCommand(int id) override;
  std::unique_ptr<MeasManager> CreateMeasureEngine(EEGTraceInfoType* trace) override;
  // All four ERP measures are shown: no selection dialog.
  bool ChooseMeasures() override { return true; }
  void CmMeasure() override;

  int GetDisplayMode() const;
  void SetDisplayMode(int mode);
  // Opens the grid-size picker at the mouse (channel-matrix view).
  void CmErpTable();
  void CmErpPrevChn();
  void CmErpNextChn();
  // True when the grid size changed (and was laid out again).
  bool ResetWindows(unsigned long long rows, unsigned long long cols);
  unsigned GetNumRows() const { return m_NumRows; }
  unsigned GetNumCols() const { return m_NumCols; }
  unsigned GetFirstChannel() const { return m_FirstChn; }
  // The channels the grid shows on this page, in montage order.
  std::vector<ChnType const*> GridChannels() const;
  TraxEP* GetTraxEP() const;
  // The averages the window shows.
  ListAvg& GetAverages() const { return m_Averages; }
  // The main average again (after the list or the choice changed): the
  // drawer, the measures, the toolbar's average box, the status line, the
  // t test and the side bar's "ERP" page all show the list's choice.
  void MainAverageChanged();
  // The same without the "ERP" page, for the page's own choices.
  void ShowChosenAverages();
  // The t test of the list's pair computed again and handed to the drawer.
  void RefreshStatistics();
  // Trials of an average were accepted, rejected or averaged again: the t
  // test, the side bar's counts and measures, the trial box, the status line
  // and the traces follow.
  void TrialsChanged();

  // Trials of the main average: accepting, rejecting and moving between
  // them, re-averaging.
  void SetTrialState(bool accept, bool update);
  void UpdateStatus();
  std::string StatusText() const { return m_Status; }
  // In single-trial mode the view moves to the main average's current trial.
  void ShowCurrentTrial();
  void UpdateTrialClass();
  void CmTrxPrevSec() override;
  void CmTrxNextSec() override;
  void CmTrxChgBegin() override;
  void CmTrxChgEnd() override;
  void CmTrialOk();
  void CmTrialLock();
  bool IsLocked() const { return m_Lock; }
  void CmOverAverage();
  bool IsOverAverage() const { return m_OverAverage; }
  void PerformAverage(bool reject);
  void ReprocessAverage() { PerformAverage(true); }
  void CmPerformAverage();
  // Averaging mode of every average of the list (0 single trials, 1 average,
  // 2 moving average).
  void EvCbErpMode(int mode);
  // A changed filter or channel: the averages are made again from the
  // processed signals.
  void FilterChanged(ProcFilterSensorsList* proc) override;
  void ChnChanged(ChnType* channel) override;
  // The averages made again on the montage's channels; what a save of an
  // average writes (its sensors' sums, its trials) stays as it was, and so
  // does whether it counts as modified.
  void MontageChanged() override;
  void CmNewAverage();
  void ReProcess();
  // False (and a message) when the main average could not be saved.
  bool CmSaveAverage();
  void CmEnableAll();
  void CmDisableAll();
  void CmSelectTrials();
  // Removes the current trial's event from the recording and the trial from
  // the main average, after asking: 1 done, -1 failed, 0 nothing matched or
  // not confirmed.
  int CmRemoveTrial();
  // One-sample re-alignment of the current trial (its samples leave and
  // enter the sums again when it is accepted).
  void ShiftTrial(int samples);
  void keyPressEvent(QKeyEvent* event) override;
  // The status line tells the trial state whenever the window has the focus.
  void focusInEvent(QFocusEvent* event) override;
  // The window's two bars each take a line of their own: side by side they
  // are wider than a desktop and the second one's controls were cut off.
  void RedrawSpeedAndStatus() override;
  // A double click on ERP measure marks opens their latency adjustment.
  void EvLButtonDblClk(QPoint const& point, Qt::KeyboardModifiers keys) override;
  std::function<void(AverageTypeBase* average, std::list<ErpMeasMacro const*>& measures)> adjustMeasures;
  void EvKeyDown(int key, Qt::KeyboardModifiers keys);
  // Up (-1) and Down (+1): the sensor boxes of the scalp view, else the
  // selected channel or every brain-signal channel, one sensitivity step.
  void StepSensitivity(int delta);
  // Same-Y button: every trace on one vertical scale, or each on its own.
  void CmSameY();
  bool IsSameY() const;
  // The right-button menu over the traces: filter and trace settings, then
  // removing the trial (single-trial mode) or exporting the average, and
  // "Process Data...".
  std::unique_ptr<QMenu> BuildPopupMenu();
  // Shows the menu at a screen position; tests put their own here.
  std::function<void(QMenu& menu, QPoint const& screen)> showPopup;

  // Exports and clipboard.
  bool DoExportAverage(std::ostringstream& out) const;
  long long DoExportTrial(std::ostringstream& out) const;
  void CmExportAverage();
  void CmCopyAvgToClipboard();
  void CmCopyTrialToClipboard();
  void CmCopy2DelayClipBoard();
  void CmProcessData();
  // The default file name of an export: the recording's folder and base name
  // with the average's name (path separators taken out of it).
  std::string DefaultExportName() const;

  // What the window asks the user; tests put their own answers here.
  // The export file and its filter (1 text, 2 EDF, 3 all files).
  std::function<bool(std::string& path, int& filter)> chooseExportFile;
  // The "ERP Options" of a text export.
  std::function<bool(ErpExportMode& mode)> chooseExportOptions;
  // The trial selection of the main average: true on OK.
  std::function<bool(AverageTypeBase* average)> selectTrials;
  // The averaging macro of the average edited: 1 when saved.
  std::function<int(AverageTypeBase* average)> editMacro;
  // A warning asking yes or no: true for yes.
  static bool AskYesNo(std::string const& text);
  // A yes-or-no question.
  std::function<bool(std::string const& text)> askYesNo;
  // The comparison chart over the list.
  std::function<void(ListAvg const& averages)> processData;

  // Printed-page header lines: file, subject, modes, the averages with
  // their trial counts.
  std::vector<std::string> HeaderLines() const;

 private:
  bool HasScalpSensors() const;
  // When the traces are first laid out with an average (and again when
  // their area has lost height since): a montage of more channels than the
  // area shows apart shows as many as it can, at a sensitivity that fits the
  // average's spread (as the recording viewer fits its first page); one that
  // fits is left at the viewer's sensitivity.
  void FitCrowdedAverage();
  // Until the user chooses a step of the scalp boxes (Up and Down in the
  // scalp view): the step at which every sensor's average keeps inside its
  // box, from the boxes' height and the averages alone, more sensitive as
  // well as less.
  void FitScalpBoxes(std::map<SensorType const*, MyRect> const& regions);
  // The channel matrix's boxes, of another height than a row of the traces,
  // draw each type and unit at the step at which every average of the page
  // keeps inside its box, more sensitive as well as less; fitted again when
  // the boxes change height or show other channels.
  void FitMatrixBoxes();
  // Whether the view shown draws the channel: ticked in the traces, its
  // active sensor's box in the scalp, every channel (page by page) in the
  // channel matrix.
  bool DrawsChannel(ChnType const* channel) const;
  // The main average's curves are drawn: in average mode, and over the
  // single trials while "Over Average" is down.
  bool ShowsAverage1() const;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Enables and checks the toolbar's display buttons by the view's state.
  void UpdateDisplayButtons();
  // A warning box.
  static void Tell(char const* caption, std::string const& text);
  int CurrentMode() const;
  void MoveTrial(void (*move)(AverageTypeBase&));
  ListAvg& m_Averages;
  std::string m_Status;
  PComboBoxEx* m_pCbErpMode = nullptr;
  PComboBoxEx* m_pCbTrial = nullptr;
  QAction* m_pBtnTrialOk = nullptr;
  QAction* m_pBtnLock = nullptr;
  QAction* m_pBtnOver = nullptr;
  QAction* m_pBtnMeasure = nullptr;
  QAction* m_pBtnSameY = nullptr;
  QAction* m_pBtnTable = nullptr;
  QAction* m_pBtnPrevChn = nullptr;
  QAction* m_pBtnNextChn = nullptr;
  QPointer<TFormListenerErp> m_pErpPage;
  QPointer<TTableWnd> m_picker;
  bool m_syncingPage = false;
  int m_crowdFittedHeight = 0;  // of the traces' area when the montage was last fitted
  // The channels the fitting of the montage unticked (index and label), shown
  // again before each fitting.
  std::vector<std::pair<unsigned, std::string>> m_crowdHidden;
  bool m_scalpChosen = false;    // the scalp boxes' step is the user's, not fitted
  int m_matrixFittedHeight = 0;  // of the matrix boxes when their scales were last fitted
  bool m_Lock = true;
  bool m_OverAverage = true;
  unsigned m_NumRows = 2;
  unsigned m_NumCols = 3;
  unsigned m_FirstChn = 0;
};
