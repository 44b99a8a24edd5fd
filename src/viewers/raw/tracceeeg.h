#pragma once
// The recording trace window: a continuous recording shown as scrolling
// traces, paged by the buttons of its toolbar, its scroll bar, the wheel and
// its menu; with the montage and page-length selectors and the recording's
// times on the status bar.

#include <QTimer>
#include <functional>

#include "viewers/shared/tracewindow/tracceex.h"
#include "widgets/widgetextras/pdialog.h"

class Indicator;
class Navigator;
class PComboBoxEx;
class QMenu;
class UserType;
class XSingleEvent;

namespace formkit {
class EventNotifier;
}

// Stand-ins for the event dialogs of the dialog library that the trace
// window opens (the event list and the quick insertion form), for tests: a
// hook that is set replaces its dialog.
struct TraceEventDialogs {
  // The event editor over the recording's events, the given event chosen;
  // the event picked, or null.
  std::function<XSingleEvent*(QWidget* owner, XSingleEvent* preselected)> edit;
  // The quick insertion form at a point for a time (a stored sample).
  std::function<void(QWidget* window, QPoint const& point, long long sample)> insertShow;
  std::function<void(long long sample)> insertUpdateTime;
  std::function<void()> insertClose;
  // True while the form is shown.
  std::function<bool()> insertOpen;
  // An automatic event inserter by mode (0 threshold, 1 template, 2 artifact,
  // 3 spot list, 4 state list, 5 calculator, 6 BCI).
  std::function<void(QWidget* window, int mode)> insertAuto;
};

// The dialog of the automatic page display's interval.
class AutoDlg : public PDialog {
 public:
  enum : int {
    kTemplate = 1125,
    IDC_EDIT = 201,
    IDC_UPDOWN = 101,
    IDC_ST1 = 301,
    IDC_ST2 = 302,
    IDC_ST3 = 303
  };
  AutoDlg(QWidget* parent, UserType* user, PModule* module);
  void SetupWindow() override;
  // OK (1) stores a value below 2500 and closes; a larger one is refused
  // with "OutOfRange" and the dialog stays. Other codes close with the code.
  void Destroy(int code);
  class QLineEdit* Edit() const {
    return m_edit;
  }

 private:
  UserType* m_user;
  class QLineEdit* m_edit = nullptr;
  class QSpinBox* m_updown = nullptr;
};

class TracceEEG : public TracceEx {
 public:
  enum : int {
    CM_TRX_EEG_CHG_FOR = 13569,
    CM_TRX_EEG_CHG_BAK = 13570,
    CM_TRX_EEG_CHG_FIR = 13571,
    CM_TRX_EEG_CHG_END = 13572,
    CM_TRX_EEG_GOTO = 13573,
    CM_TRX_EEG_NEXT_SEC = 13588,
    CM_TRX_EEG_PREVIOUS_SEC = 13589,
    CM_TRX_EEG_TRACE_INFO = 13598,
    CM_TRX_EEG_AUTO_DISP_SET = 13599,
    CM_TRX_EEG_AUT = 13600,
    CM_TRX_EEG_PANNING = 13601,
    CM_TRX_EEG_MEASURES = 13602,
    CM_TRX_EEG_COPYCLPBRD = 13608,
    CM_TRX_EEG_FONT_LABELS = 13618,
    CM_TRX_EEG_FONT_EVENTS = 13619,
    CM_TRX_EEG_SHOW_VERT_LINES = 13628,
    CM_TRX_EEG_SHOW_EVENT = 13629,
    CM_TRX_EEG_SHOW_FRAME = 13630,
    CM_TRX_EEG_SHOW_HSCROLLBAR = 13631,
    CM_TRX_EEG_COL_HL = 13638,
    CM_TRX_EEG_COL_SFONDO_WIN = 13639,
    CM_TRX_EEG_COL_SFONDO_GRID = 13640,
    CM_TRX_EEG_COL_EEG = 13641,
    CM_TRX_EEG_COL_POLY = 13642,
    CM_LIB_EDIT_PROCESSORS = 9540,
    CM_INSERT_ARTIFACT = 13669,
    CM_INSERT_TEMPLATE = 13670,
    CM_INSERT_THRESHOLD = 13671,
    CM_INSERT_SPOT_LIST = 13672,
    CM_INSERT_STATE_LIST = 13673,
    CM_INSERT_BCI = 13674,
    CM_EVENTS_CALCULATOR = 13678,
    CM_EVENTS_MANAGER = 13679,
    WM_INSERT_FORM_DONE = 9222,
    WM_EVENTS_ADDED = 9237,
    WM_REDRAW = 9238,
    kTimerAutoDisp = 13798,
    kTimerAutoScroll = 13799,
    IDC_CB_MONTAGE = 13788,
    IDC_CB_PAGE_LENGTH = 13789,
  };
  // Child number 5: command 9296, menu 8272.
  static constexpr int kChildNumber = 5;
  static constexpr int kMenuId = 8272;
  static constexpr char kName[] = "TracceEEG";
  // The shortest timer interval: an interval of 0 would keep the window busy.
  static constexpr int kMinTimerMs = 10;
  static TraceEventDialogs s_dialogs;

  TracceEEG(GlobalWindow& gw, EEGFileInfoType* file, PModule* module);
  ~TracceEEG() override;

  // The child menu of the window (its commands, texts of the module's "MENU" section).
  static void FillMenu(QMenu& menu, PModule* module);

  void SetupWindow() override;
  void CreateGadgets() override;
  void LoadUserSettings() override;
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                       double pxCmY) override;
  void ResetIndexes(bool repaint, bool alignToSeconds) override;
  std::unique_ptr<MeasManager> CreateMeasureEngine(EEGTraceInfoType* trace) override;
  void CreateObjects() override;
  void SetWholeRect() override;
  // On a printer the page of the recording is printed as a printer page (white,
  // black text, begin and end times under the traces), not as the screen shows it.
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void Destroy(int retVal = 0) override;
  void CmMeasure() override;
  void CmTrxNextPage() override;
  void CmTrxPrevPage() override;
  void CmTrxNextSec() override;
  void CmTrxPrevSec() override;
  void CmTrxChgBegin() override;
  void CmTrxChgEnd() override;

  // The navigator strip: its events, the part shown, a redraw; -1 without one shown.
  int UpdateNavigator();
  Navigator* GetNavigator() const { return m_pNavigator; }
  bool IsNavigatorShown() const { return m_bShowNavigator; }
  QRect GetNavigatorRect() const { return m_rcNavigator; }

  // Automatic page display (or, with Shift, scrolling) on and off.
  void ToggleAutoDisplay(bool shift);
  void StopAutoDisplay();
  void AutoDisplayTick();
  void AutoScrollTick();
  // The + and - keys.
  void ChangeAutoInterval(bool longer);
  int CmAutoDispSettings();
  bool IsAutoDisp() const { return m_bAutoDisp; }
  bool IsAutoScroll() const { return m_bAutoScroll; }
  int GetAutoDispMs() const { return m_nAutoDispMs; }
  int GetAutoScrollMs() const { return m_nAutoScrollMs; }
  QTimer& AutoDispTimer() { return m_autoDispTimer; }
  QTimer& AutoScrollTimer() { return m_autoScrollTimer; }
  // Samples one scroll tick moves.
  int ScrollStep() const;

  // Mouse and keyboard.
  void EvLButtonDown(QPoint const& point, Qt::KeyboardModifiers keys) override;
  void EvMouseMove(QPoint const& point, Qt::KeyboardModifiers keys) override;
  void EvLButtonUp(QPoint const& point, Qt::KeyboardModifiers keys) override;
  void EvLButtonDblClk(QPoint const& point, Qt::KeyboardModifiers keys) override;
  // The page drag and a drag of the selection's bars end too.
  void EndMouseDrag() override;
  void EvKeyDown(int key, Qt::KeyboardModifiers keys);
  // 0 when no selection waits, or the user gave it up; 1 when the caller
  // must leave everything as it is.
  int CheckSelection();
  int FinishSelection(int code);
  Indicator* GetSelection() const { return m_pSelection.get(); }
  bool IsDragging() const { return m_bDragging; }
  // The event dialogs (or their stand-ins in s_dialogs).
  XSingleEvent* EditEventDialog(XSingleEvent* preselected);
  void ShowInsertForm(QPoint const& point, long long sample);
  void UpdateInsertTime(long long sample);
  void CloseInsertForm();
  bool InsertFormOpen() const;
  // The sample under a point of the grid (view begin + page position).
  long long SampleAt(QPoint const& point) const;
  void UpdateMenu() override;
  bool EvCommand(int id) override;
  bool EvComboChoice(int id, int index) override;
  void EvCbMontage(int index, int second) override;

  // The page length chosen in the selector (stored as "PageLength").
  void EvCbPageLength(int index);
  // An automatic event inserter by mode (see TraceEventDialogs::insertAuto);
  // the navigator shows what it added.
  void InsertAuto(int mode);
  // "Events Manager...": the recording's event list; the page is centred on
  // the event the user went to.
  void CmEventsManager();
  // The status-bar text of the first displayed sample: its time (in the
  // given form; with the date, so that a page of a recording that runs past
  // midnight tells its day), the recording's length and the time from the
  // recording's start.
  std::string StatusText(int timeMode = XTime::dtDateTimeMs) const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Once, when the first page is laid out at the window's size: a recording
  // of more channels than the traces' area can show apart shows as many as
  // it can (brain signals first; the Channels page shows the others), and
  // channels whose page swings further than their row at the default
  // sensitivity of their type get a less sensitive step, one for each type
  // and unit, so that every trace keeps to its own row.
  void FitCrowdedRecording();
  void StepSensitivity(int delta);
  void CentreOnEvent(XSingleEvent const* event);
  QAction* AutoButton() const;
  void StartTimers();

  PComboBoxEx* m_pCbPage = nullptr;
  bool m_bAutoDisp = false;
  bool m_bAutoScroll = false;
  bool m_bShowNavigator = false;
  int m_nAutoDispMs = 250;
  int m_nAutoScrollMs = 50;
  int m_nDragSmpl = 0;
  QRect m_rcNavigator;
  QPoint m_ptDrag;
  Navigator* m_pNavigator = nullptr;              // a child widget of this window
  formkit::EventNotifier* m_pNotifier = nullptr;  // a child of this window
  std::unique_ptr<Indicator> m_pSelection;
  bool m_bDragging = false;
  bool m_bCrowdFitted = false;
  QTimer m_autoDispTimer;
  QTimer m_autoScrollTimer;
};
