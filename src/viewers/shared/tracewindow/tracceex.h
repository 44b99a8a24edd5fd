#pragma once
// The trace-window base of both viewers: a trace window (TracceBase) that
// stays in step with its recording's events, montages and processors through
// change-flag listeners, pages and scrolls (buttons, scroll bar, wheel), and
// carries the toolbar of the channel, sensitivity and filter controls.
//
// A derived window supplies the renderer (CreateTrax) and may add its own
// gadgets, menus and page handling.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotpanes/traccebase.h"
#include "tracecore/recording/flags.h"

class ChnType;
class MeasCursor;
class MeasManager;
class PButtonGadget;
class PComboBoxEx;
class PTextGadget;
class ProcFilterSensorsList;
class QWheelEvent;
class SensorType;
class TracceEx;
class TComboBoxGadgetEx;
class TFormListenerChn;
class TFormListenerEvents;
class TFormListenerProc;
class TFormListenerSensors;
class TSideBarFormTrax;

namespace viewercore {

// The entries of a toolbar selector, collected, then put in by Select only
// when they differ from what the selector holds (otherwise only the choice
// is set). The window fills its selectors again whenever it gets the focus,
// and it gets it back while the entry a user picked in a dropped-down list
// is being taken: a list emptied then would lose that pick.
class SelectorFill {
 public:
  explicit SelectorFill(TComboBoxGadgetEx* combo) : m_combo(combo) {}
  // The entry's index.
  int Add(std::string const& text);
  int Add(std::string const& text, long long data);
  int Add(std::string const& text, void const* data);
  // Puts the entries in (signals blocked) and chooses the entry; the box
  // widens to its longest entry.
  void Select(int index);

 private:
  void WidenToEntries();

  TComboBoxGadgetEx* m_combo;
  std::vector<std::pair<std::string, std::optional<long long>>> m_entries;
};

}  // namespace viewercore

// Listeners that bring the window up to date when their flag is raised.
class TracceExListener : public FlagListener {
 public:
  // Bar: refresh the bar and the traces; Filter: reprocess; Montages: the
  // montage list changed; Montage: the montage shown changed.
  enum Kind { Bar, Filter, Montages, Montage };
  TracceExListener(char const* name, ManagedFlag* flag, TracceEx* window, Kind kind)
      : FlagListener(name, flag), m_window(window), m_kind(kind) {}
  void PerformAction() override;
  // Raised since the window last looked (the montage selection).
  bool m_bPending = false;

 private:
  TracceEx* m_window;
  Kind m_kind;
};

class TracceEx : public TracceBase {
 public:
  // Commands and controls of the base.
  enum : int {
    CM_FILTER_ONOFF = 13699,
    IDC_CB_SENS = 13769,
    IDC_CB_CHANNEL = 13770,
    IDC_CB_FILTER = 13771,
    CM_HIPASS1 = 13778,
    CM_LOPASS1 = 13779,
    CM_NOTCH1 = 13780,
    CM_HIPASS2 = 13781,
    CM_LOPASS2 = 13782,
    CM_NOTCH2 = 13783,
    CM_FILTER_SETTINGS = 9538,
    CM_FILTERS_CHANGED = 9223,
    WM_GOTO_SAMPLE = 9219,
    WM_CHN_CHANGED = 9240,
    CM_LIB_EDIT_PROCESSORS = 9540,
  };
  // The command message the frame and the command window send (id in the
  // first parameter).
  static constexpr unsigned int kCommandMessage = 0x0111;
  // Wheel keys, as the classic mouse messages carry them.
  static constexpr int kKeyLButton = 1;
  static constexpr int kKeyControl = 8;
  static constexpr int kMaxSensIndex = 34;

  TracceEx(GlobalWindow& gw, EEGFileInfoType* file, char const* title, PModule* module,
           ChildResInfo const& res);
  ~TracceEx() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void CreateObjects() override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void SetWholeRect() override;
  void CreateGadgets() override;
  void OnFirstFocus(QWidget* lostFocus) override;
  // The side bar beside the traces with its "Channels", "Sensors", "Events"
  // and "Processors" pages; a page missing (its making failed) is made again
  // on the next call. Made when the window first gets the focus.
  void CreateSideBar() override;
  TSideBarFormTrax* GetSideBar() const;
  TFormListenerChn* GetChnPage() const;
  TFormListenerSensors* GetSensorsPage() const;
  TFormListenerEvents* GetEventsPage() const;
  TFormListenerProc* GetProcPage() const;
  void LoadUserSettings() override;
  void SaveUserSettings() const override;
  unsigned long long ComputeScreenSamples(int page) override;

  // The measures of the window's trace (the window owns them); null in a
  // window without measures.
  virtual std::unique_ptr<MeasManager> CreateMeasureEngine(EEGTraceInfoType* trace);
  MeasManager* GetMeasEng() const { return m_pMeasEngine.get(); }
  MeasCursor* GetMeasCursor() const { return m_pMeasCursor.get(); }
  // Turns the measure cursor off, or on after ChooseMeasures.
  virtual void CmMeasure();
  // The measures to show, chosen in the selection dialog; false when cancelled.
  virtual bool ChooseMeasures();
  void CmCopy2MeasureClipBoard();
  bool CeMeasure() const { return m_pMeasCursor != nullptr; }
  // Sizes the measure sheet below a strip of the given height: the width it
  // takes at the right edge (0 without a measure cursor).
  int MeasureBorder(int top);
  // The sheet and the bars over a painted page.
  void DrawMeasureCursor(QPainter& dc);

  // Mouse input of the trace area, in client coordinates. The base gives a
  // press, move or release to the measure cursor when there is one and a
  // press in the label column to the drawer (channel choice).
  virtual void EvLButtonDown(QPoint const& point, Qt::KeyboardModifiers keys);
  virtual void EvMouseMove(QPoint const& point, Qt::KeyboardModifiers keys);
  virtual void EvLButtonUp(QPoint const& point, Qt::KeyboardModifiers keys);
  virtual void EvLButtonDblClk(QPoint const& point, Qt::KeyboardModifiers keys) {}
  // Ends every drag of the window and lets the mouse go: when the window
  // loses the focus, and when one of its mouse handlers shows a window (a box,
  // a form), whose first click and keys are then its own, not the traces'.
  virtual void EndMouseDrag();

  // A command of the menus, the toolbar or the command window; true when taken.
  virtual bool EvCommand(int id);
  // A selection in one of the toolbar's combo boxes.
  virtual bool EvComboChoice(int id, int index);

  virtual void FilterChanged(ProcFilterSensorsList* proc);
  virtual void ChnChanged(ChnType* channel);
  // Another montage chosen, or the montage list or a montage changed: the
  // channels shown follow (ChnChanged).
  virtual void MontageChanged() { ChnChanged(nullptr); }
  virtual void ReloadData(EEGFileInfoType* file);
  virtual void SetHScroll(bool on);
  virtual void SetChnSens(ChnType* channel, unsigned index);
  // Every channel of the current montage of the type gets the step; with the
  // setting "Tracce"/"PoolEEGSens" on, those of every other montage as well.
  virtual void SetTypeSens(int type, unsigned index);
  virtual void UpdateChnInfoBar();
  virtual void UpdateMenu() {}
  virtual void EvCbSens(int index);
  virtual void EvCbMontage(int index, int second);
  void EvCbChannel(int item);
  void EvCbFilter(int item);
  void CmFilterOnOff();
  int CmHiPass1(int index) { return SetCutOff(true, false, index); }
  int CmLoPass1(int index) { return SetCutOff(false, false, index); }
  int CmHiPass2(int index) { return SetCutOff(true, true, index); }
  int CmLoPass2(int index) { return SetCutOff(false, true, index); }
  void CmNotch1() { ToggleNotch(false); }
  void CmNotch2() { ToggleNotch(true); }
  void CmFilterSettings();
  // The "Trace Settings" of the current montage's channels.
  void CmTraceInfo();
  void RefreshChnInfo();
  void ReprocessAndRefresh();
  void FillMontageCombo();
  void FillChnCombo();
  void FillProcFilterCombo();
  void ResetChnSelection();
  // The montage and channel selectors filled again from the recording's
  // montages, the one shown selected.
  void RefreshMontageSelectors();
  // Channel settings changed here (sensitivity): the side bar and the
  // recording's other views are told.
  void NotifyChannelsChanged();
  // Kind 0 a low-pass, 1 a high-pass combo.
  void FillFilterCombo(PComboBoxEx* combo, int kind, double value);

  virtual void CmTrxNextPage();
  virtual void CmTrxPrevPage();
  virtual void CmTrxNextSec();
  virtual void CmTrxPrevSec();
  virtual void CmTrxChgBegin();
  virtual void CmTrxChgEnd();
  virtual void CmShowGrid();
  virtual void CmShowEvents();
  virtual void CmShowVerticalLines();
  virtual void CmHScroll() { SetHScroll(!m_bHScroll); }
  // Makes the sample the first displayed one (clamped, aligned as the window
  // aligns pages) and loads the page from it.
  void GoTo(long long first, bool align = false);
  // Centres the sample on the page; 1.
  int EvGotoSample(long long sample);
  void EvMouseWheel(int keys, int delta);
  // One sensitivity step of the selected channel, or of every brain-signal
  // channel: -1 more sensitive (not below the first step), +1 less (not past
  // the last).
  void StepChannelSens(int direction);
  // A channel's samples as the window shows them (a page of the recording,
  // an average), appended to the vector.
  using ChannelValues = std::function<void(ChnType const* channel, std::vector<float>& out)>;
  // A montage of more channels than the traces' area shows apart shows as
  // many as it can (brain signals first; the Channels page shows the
  // others), and channels that swing further than their row at their step
  // get a less sensitive one, one for each type and unit (a channel far
  // beyond the others of its kind one of its own), so that every trace keeps
  // to its own row. With `crowdedOnly`, a montage that fits the area is left
  // as it is. Channels that `free` names stand at a step nobody chose for
  // them (their type's default): they take the step their kind's spread
  // fits, more sensitive as well as less, crowded or not. True when anything
  // changed.
  using ChannelFilter = std::function<bool(ChnType const* channel)>;
  // The spread of a trace's values: from their 2nd to their 98th percentile,
  // so that a few spikes do not shrink the whole trace; 0 without values.
  static double Spread(std::vector<float> values);
  bool FitCrowdedChannels(ChannelValues const& values, bool crowdedOnly = false,
                          ChannelFilter const& free = {});

  // The channels of the montage of the selected type (all for -1); the count.
  unsigned long long GetChannelsOfType(std::list<ChnType*>& list);
  ProcFilterSensorsList* GetFilterProcessor() const { return m_pFilterProc; }
  ChnType* GetSelectedChannel() const { return m_pSelChn; }
  int GetSelectedType() const { return m_nSelType; }
  bool GetHScroll() const { return m_bHScroll; }
  PComboBoxEx* GetControl(int id) const;
  int GetBarMode() const { return m_nBarMode; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The frame's title names the patient and the file; montages changed
  // elsewhere refill the selectors.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  // Toolbar gadgets of derived windows: a separator, and the holder of a control.
  static QAction* NewSeparator();
  static QAction* NewHolder(QWidget* control);
  // The sensors a filter command acts on: the selected channel's (active or
  // reference), or every signal of the selected type.
  void ListTargetSensors(std::list<SensorType const*>& list) const;
  int SetCutOff(bool highPass, bool reference, int index);
  void ToggleNotch(bool reference);
  void AfterFilterChange();
  void BindProcessorListeners();
  // Frees the pages, each on its own, then the side bar.
  void DestroySideBar();
  // Makes the side bar when there is none and the window sits in its splitter.
  // Only once the window has been shown (set up): the pages keep the drawer
  // they are made with.
  void PlaceSideBar();
  std::string FilterText(char const* key) const;

  ProcFilterSensorsList* m_pFilterProc = nullptr;  // the trace's
  std::unique_ptr<MeasManager> m_pMeasEngine;
  std::unique_ptr<MeasCursor> m_pMeasCursor;
  // Where the user left the measure bars (page samples) when the cursor was
  // last turned off: it comes back there.
  std::optional<std::pair<int, int>> m_measBars;
  bool m_bHScroll = false;
  bool m_bFirstMontage = false;
  bool m_bShown = false;  // shown at least once: set up, with its drawer
  QColor m_GridBckgColor = QColor(0xF5, 0xFF, 0xF5);
  QColor m_HighLightColor = QColor(0, 0, 0xFF);
  ChnType* m_pSelChn = nullptr;
  int m_nSelType = -1;
  int m_nBarMode = 0;
  PComboBoxEx* m_pCbMontage = nullptr;  // made by a derived window
  PComboBoxEx* m_pCbSens = nullptr;
  PComboBoxEx* m_pCbHiPass1 = nullptr;
  PComboBoxEx* m_pCbLoPass1 = nullptr;
  PComboBoxEx* m_pCbHiPass2 = nullptr;
  PComboBoxEx* m_pCbLoPass2 = nullptr;
  PComboBoxEx* m_pCbFilter = nullptr;
  PComboBoxEx* m_pCbChannel = nullptr;
  PButtonGadget* m_pBtnOnOff = nullptr;
  PButtonGadget* m_pBtnNotch1 = nullptr;
  PButtonGadget* m_pBtnNotch2 = nullptr;
  PTextGadget* m_pTxtHi1 = nullptr;
  PTextGadget* m_pTxtHi2 = nullptr;
  PTextGadget* m_pTxtLo2 = nullptr;
  std::unique_ptr<TracceExListener> m_lEvents;
  std::unique_ptr<TracceExListener> m_lMontageList;
  std::unique_ptr<TracceExListener> m_lMontageUpdate;
  std::unique_ptr<TracceExListener> m_lMontageSelect;
  std::unique_ptr<TracceExListener> m_lProcessorsList;
  std::unique_ptr<TracceExListener> m_lProcessorsFilter;
  std::unique_ptr<TracceExListener> m_lSpatialFilter;
  QPointer<TSideBarFormTrax> m_pSideBar;  // owned
  QPointer<TFormListenerChn> m_pChnPage;
  QPointer<TFormListenerSensors> m_pSensorsPage;
  QPointer<TFormListenerEvents> m_pEventsPage;
  QPointer<TFormListenerProc> m_pProcPage;
  // The listeners bound to further flags (one a processor).
  std::vector<std::unique_ptr<TracceExListener>> m_lProcessors;
};
