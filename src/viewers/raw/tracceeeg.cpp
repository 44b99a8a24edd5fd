/*
 * Shows the recording's traces in a child window with a toolbar, a menu and a navigator strip
 * above the traces. Paging goes through ResetIndexes, which limits the first sample, loads the
 * page and brings the scroll bar, navigator and status line into step. The trace's view start and
 * length are shared with the navigator and with printing, so code that moves them must reload or
 * restore them. Changes to events come back through the notifier or as window messages and end in
 * a refresh of the navigator and a repaint. Page and measure commands first ask CheckSelection.
 */
#include "viewers/raw/tracceeeg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintDevice>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formkit/events/evententry.h"
#include "formkit/events/eventnotifier.h"
#include "plotpanes/printpages.h"
#include "plotpanes/traxeeg.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/recording/sensorcodes.h"
#include "viewers/raw/measeeg.h"
#include "viewers/raw/navigator.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/measures/measview.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr int kBmpPrevPage = 2066;
constexpr int kBmpPrevSec = 2064;
constexpr int kBmpNextSec = 2065;
constexpr int kBmpNextPage = 2067;
constexpr int kBmpAutoDisplay = 2250;

}  // namespace

TracceEEG::TracceEEG(GlobalWindow& gw, EEGFileInfoType* file, PModule* module)
    : TracceEx(gw, file, kName, module, ChildResInfo(kChildNumber)) {
  // One tick at a time: each tick sets its timer again once the page moved.
  m_autoDispTimer.setSingleShot(true);
  m_autoScrollTimer.setSingleShot(true);
  // Giving this window as the context object ends the connections with it, so no tick reaches a
  // destroyed window.
  connect(&m_autoDispTimer, &QTimer::timeout, this, [this] { AutoDisplayTick(); });
  connect(&m_autoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTick(); });
}

TracceEEG::~TracceEEG() {
  m_autoDispTimer.stop();
  m_autoScrollTimer.stop();
  m_pSelection.reset();
}

// Without a recording or trace it stops after the base's part and makes no navigator, which is why
// the other methods test m_pNavigator first.
void TracceEEG::CreateObjects() {
  TracceEx::CreateObjects();
  if (!m_pFile || !m_pFile->GetTIT()) return;
  // The event dialogs report back through the notifier: a page to show,
  // events changed (the event list), an insertion ended (the quick form).
  m_pNotifier = new formkit::EventNotifier(this);
  connect(m_pNotifier, &formkit::EventNotifier::GotoSample, this, [this](unsigned s) { EvGotoSample(s); });
  connect(m_pNotifier, &formkit::EventNotifier::EventsChanged, this, [this] {
    UpdateNavigator();
    update();
  });
  // The quick form's end matters only while a selection is pending; without one there is nothing
  // to finish.
  connect(m_pNotifier, &formkit::EventNotifier::InsertionEnded, this, [this](bool inserted) {
    if (m_pSelection) FinishSelection(inserted ? 1 : 0);
  });
  m_pNavigator = new Navigator(this, GW().GetUser(), m_pFile);
  m_pNavigator->SetModule(GetModule());
  // This hook and the next belong to the Navigator class, not to one object. They capture nothing,
  // so they stay usable after this window has gone.
  Navigator::s_insertFormOpen = [] {
    return GetInsertEventHWND() != nullptr || (s_dialogs.insertOpen && s_dialogs.insertOpen());
  };
  // Finds the trace window from the owner passed in. An owner of another class gives null, meaning
  // no event was edited.
  Navigator::s_editEvent = [](QWidget* owner, XSingleEvent* e) {
    auto* window = dynamic_cast<TracceEEG*>(owner);
    return window ? window->EditEventDialog(e) : nullptr;
  };
  // The navigator moved the shared cursor: load and show that page.
  m_pNavigator->SetMoveHandler([this] {
    EEGTraceInfoType* trace = m_pFile->GetTIT();
    m_FirstSmpl = trace->m_nViewStartSmpl;
    // ResetIndexes loads data only when the start sample changes, and its own result is at least
    // 0. With -1 here the comparison always differs, so the page the navigator chose is really
    // loaded. The sample was saved in m_FirstSmpl one line above, and passing false keeps it from
    // being rounded to a whole second.
    trace->m_nViewStartSmpl = -1;
    ResetIndexes(true, false);
    setFocus();
  });
  m_pNavigator->show();
  // Must be set before the call below, since UpdateNavigator returns at once while it is false.
  m_bShowNavigator = true;
  UpdateNavigator();
}

void TracceEEG::Destroy(int retVal) {
  // The timers stop before the base takes the window apart, so no page turn starts in between.
  m_autoDispTimer.stop();
  m_autoScrollTimer.stop();
  TracceEx::Destroy(retVal);
  CloseInsertForm();
}

// Has the navigator read the events again and redraws it with the page now shown. Returns -1 when
// there is no navigator, it is hidden, or the trace is not ready. Paging alone goes through
// ResetIndexes, which moves the shown interval without rereading the events.
int TracceEEG::UpdateNavigator() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pNavigator || !m_bShowNavigator || !trace || !m_pTrax) return -1;
  m_pNavigator->RefreshEvents();
  const unsigned rate = trace->GetMemDataSR();
  const unsigned begin = static_cast<unsigned>(std::max(0, trace->m_nViewStartSmpl));
  std::unique_ptr<XTime> a(trace->CreateTime(Sample::Real, begin, rate));
  std::unique_ptr<XTime> b(trace->CreateTime(Sample::Real, begin + m_pTrax->GetScreenSmpl(), rate));
  // If either time could not be made, the interval shown before stays.
  if (a && b) m_pNavigator->SetShownInterval(XTimeInterval(a.get(), b.get()));
  m_pNavigator->Redraw();
  return 0;
}

// Painting on the screen, or with no trace to print, is left to the base. Only a print page is
// composed here, from the "OfflinePrint" settings and the page now on screen.
void TracceEEG::Draw(QPainter& dc, bool erase, QRect& rect) {
  QPaintDevice* device = dc.device();
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!device || !panekit::IsPrintPage(dc) || !tit || !m_pTrax) {
    TracceEx::Draw(dc, erase, rect);
    return;
  }
  GenericPlatform* platform = GW().GetPlatform();
  auto setting = [platform](char const* key, int fallback) {
    return platform ? platform->ReadCfgInt("OfflinePrint", key, fallback) : fallback;
  };
  // The default size of 48 dots is 0.08 inch: a 300 dpi printer gets 24 dots, a 1200 dpi one 96.
  // The result is kept at 1 or more.
  auto font = [&](char const* nameKey, char const* sizeKey) {
    panekit::LogFont f;
    f.faceName = platform ? platform->ReadCfgStdString("OfflinePrint", nameKey, "Arial") : "Arial";
    if (f.faceName.size() > 64) f.faceName.resize(64);
    // The sizes are printer dots at 600 dpi: the text keeps its size on a
    // printer of another resolution.
    f.height = std::max(1, setting(sizeKey, 48) * device->logicalDpiY() / 600);
    f.weight = 400;
    return f;
  };
  PrintOpt options;
  // The option fields are unsigned, so a negative value such as an unset view start is raised to 0
  // first; converted directly it would become a huge number.
  options.pageView = static_cast<std::uint32_t>(std::max(0, m_pTrax->GetPageView()));
  options.firstSample = static_cast<std::uint32_t>(std::max(0, tit->m_nViewStartSmpl));
  options.montageIndex = static_cast<std::uint32_t>(std::max(0, m_pFile->GetMtgIndex()));
  options.grid = setting("Grid", 1) != 0;
  options.verticalLines = setting("Seconds", 1) != 0;
  options.events = setting("Events", 1) != 0;
  options.eventTypes = m_pTrax->GetEventTypesToDraw();
  options.lowerText = true;
  options.sensitivity = setting("Sens", 1) != 0;
  options.labelFont = font("FontLabelName", "FontLabelSize");
  options.axisFont = font("FontAxisName", "FontAxisSize");
  options.eventsFont = font("FontEventName", "FontEventSize");
  options.freeFont = font("FontFreeName", "FontFreeSize");
  char const* patient = m_pFile->GetPatientName();
  options.title = std::string(patient ? patient : "") + " - " + m_pFile->GetFileRecordDate();
  if (options.title.size() > 259) options.title.resize(259);
  // The printer page moves the trace cursor over its own length: the screen
  // page is taken back afterwards.
  const int viewStart = tit->m_nViewStartSmpl;
  const unsigned int viewLength = tit->m_nViewLenSmpl;
  dc.save();
  // The page is laid out in device pixels over the whole sheet, so the painter's transform and
  // clipping are put aside until restore.
  dc.resetTransform();
  dc.setClipping(false);
  dc.fillRect(QRect(0, 0, device->width(), device->height()), Qt::white);
  PrintSinglePage(this, platform, dc, m_pFile, options);
  dc.restore();
  tit->m_nViewStartSmpl = viewStart;
  tit->m_nViewLenSmpl = viewLength;
  // Comes after the cursor is put back, because the data is loaded for the cursor's page and the
  // printed page may have had another length.
  m_pFile->LoadData();
}

// Divides the client area: the navigator strip on top, the measure sheet at the right, the traces
// in what remains. With a height of 70 per mille and a client 800 pixels high the strip takes 56 +
// 2 = 58 pixels.
void TracceEEG::SetWholeRect() {
  if (!m_pTrax) return;
  const QRect client = m_ClientRect;
  const int strip = m_pNavigator && m_bShowNavigator
                        ? static_cast<int>(m_pNavigator->GetHeightPerM() * client.height() / 1000 + 2)
                        : 0;
  const int sheet = MeasureBorder(strip);
  const QRect area(QPoint(client.left(), client.top() + strip),
                   QPoint(client.right() - sheet, client.bottom()));
  // Resized before the navigator is placed, because the strip's right edge follows the new grid.
  m_pTrax->Resize(nullptr, area);
  FitCrowdedRecording();
  if (m_pNavigator && m_bShowNavigator) {
    const QRect grid = m_pTrax->GetGridRect();
    m_rcNavigator = QRect(QPoint(client.left() + 10, client.top()), QPoint(grid.right() - 10, area.top() - 1))
                        .adjusted(2, 2, -2, -2);
    // The navigator is placed again only when its rectangle changed or it has no picture yet,
    // which spares a redraw on each layout call.
    if (m_rcNavigator.isValid() &&
        (m_rcNavigator != m_pNavigator->geometry() || m_pNavigator->GetImage().isNull()))
      m_pNavigator->SetPosition(m_rcNavigator, true);
  } else {
    m_rcNavigator = QRect();
  }
}

// Runs at most once for a window. Each layout calls it, but the flag is set only after the window
// is shown, data is loaded and the grid is at least 150 pixels both ways, so a call that comes too
// early is simply repeated by a later layout.
void TracceEEG::FitCrowdedRecording() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (m_bCrowdFitted || !m_bShown || !m_pTrax || !trace || trace->m_nLoadedSmpl == 0) return;
  const QRect grid = m_pTrax->GetGridRect();
  // A window still being laid out (minimised, not yet sized) waits.
  if (grid.height() < 150 || grid.width() < 150) return;
  m_bCrowdFitted = true;
  // The samples of the page shown.
  const long long available =
      static_cast<long long>(trace->GetNumRealSamples(0)) - std::max(0, trace->m_nViewStartSmpl);
  // Channels of no known type (generic labels, a sound file's tracks) start
  // at a step no default suits, where small values draw a flat line: they
  // take the step their first page's spread fits, as the average viewer's do.
  FitCrowdedChannels(
      [trace, available](ChnType const* c, std::vector<float>& out) {
        std::valarray<float> const* data = trace->GetChnData(c);
        if (!data) return;
        // The loaded buffer can be longer than what the recording has left. With 500 samples
        // remaining and a buffer of 2560, just the first 500 count towards the spread.
        const auto count =
            static_cast<size_t>(std::clamp<long long>(available, 0, static_cast<long long>(data->size())));
        out.insert(out.end(), std::begin(*data), std::begin(*data) + static_cast<std::ptrdiff_t>(count));
      },
      false, [](ChnType const* c) { return c->GetType() == tracecore::TypeCode::Unknown; });
}

void TracceEEG::CmMeasure() {
  // When CheckSelection returns true the command is dropped. The page commands below use the same
  // gate, so the page does not move under a pending selection.
  if (CheckSelection()) return;
  TracceEx::CmMeasure();
  // Whether the copy entry is enabled depends on the measure state that was just switched.
  UpdateMenu();
}
void TracceEEG::CmTrxNextPage() {
  if (!CheckSelection()) TracceEx::CmTrxNextPage();
}
void TracceEEG::CmTrxPrevPage() {
  if (!CheckSelection()) TracceEx::CmTrxPrevPage();
}
void TracceEEG::CmTrxNextSec() {
  if (!CheckSelection()) TracceEx::CmTrxNextSec();
}
void TracceEEG::CmTrxPrevSec() {
  if (!CheckSelection()) TracceEx::CmTrxPrevSec();
}
void TracceEEG::CmTrxChgBegin() {
  if (!CheckSelection()) TracceEx::CmTrxChgBegin();
}
void TracceEEG::CmTrxChgEnd() {
  if (!CheckSelection()) TracceEx::CmTrxChgEnd();
}

// Handles the messages that the event forms send to this window. Other messages and ordinary Qt
// events go on to the base.
bool TracceEEG::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    switch (static_cast<int>(message->Message())) {
      case WM_INSERT_FORM_DONE:
        // The event list sends the same message after its edits: without a
        // pending insertion there is no selection to end, only events to show.
        if (m_pSelection) {
          // The form's sender gets the outcome of FinishSelection back as the message's result.
          message->SetResult(FinishSelection(static_cast<int>(message->WParam())));
        } else {
          UpdateNavigator();
          update();
          message->SetResult(1);
        }
        return true;
      case WM_EVENTS_ADDED:
        UpdateNavigator();
        update();
        return true;
      case WM_REDRAW:
        update();
        return true;
      default:
        break;
    }
  }
  return TracceEx::event(event);
}

void TracceEEG::focusOutEvent(QFocusEvent* event) {
  TracceEx::focusOutEvent(event);
  // Suspended, not stopped: the flags stay.
  m_autoDispTimer.stop();
  m_autoScrollTimer.stop();
  // The button is only shown released. focusInEvent presses it again and restarts the display
  // timer while m_bAutoDisp is still set.
  PressToolBtn(AutoButton(), false);
}

// Static, because the module registers it as the builder of this menu before a trace window
// exists. The {0, nullptr} rows divide the groups, and the last list holds the four entries that
// UpdateMenu ticks.
void TracceEEG::FillMenu(QMenu& menu, PModule* module) {
  viewercore::FillCommandMenu(
      menu, module,
      {
          {CM_TRX_EEG_CHG_FIR, "CM_TRX_EEG_CHG_FIR"},
          {CM_TRX_EEG_CHG_BAK, "CM_TRX_EEG_CHG_BAK"},
          {CM_TRX_EEG_PREVIOUS_SEC, "CM_TRX_EEG_PREVIOUS_SEC"},
          {CM_TRX_EEG_NEXT_SEC, "CM_TRX_EEG_NEXT_SEC"},
          {CM_TRX_EEG_CHG_FOR, "CM_TRX_EEG_CHG_FOR"},
          {CM_TRX_EEG_CHG_END, "CM_TRX_EEG_CHG_END"},
          {0, nullptr},
          {CM_TRX_EEG_SHOW_FRAME, "CM_TRX_EEG_SHOW_FRAME"},
          {CM_TRX_EEG_SHOW_EVENT, "CM_TRX_EEG_SHOW_EVENT"},
          {CM_TRX_EEG_SHOW_VERT_LINES, "CM_TRX_EEG_SHOW_VERT_LINES"},
          {CM_TRX_EEG_SHOW_HSCROLLBAR, "CM_TRX_EEG_SHOW_HSCROLLBAR"},
          {0, nullptr},
          {CM_TRX_EEG_COL_SFONDO_WIN, "CM_TRX_EEG_COL_SFONDO_WIN"},
          {CM_TRX_EEG_COL_SFONDO_GRID, "CM_TRX_EEG_COL_SFONDO_GRID"},
          {0, nullptr},
          {CM_FILTER_SETTINGS, "CM_FILTER_SETTINGS"},
          {0, nullptr},
          {CM_TRX_EEG_AUT, "CM_TRX_EEG_AUT"},
          {CM_TRX_EEG_AUTO_DISP_SET, "CM_TRX_EEG_AUTO_DISP_SET"},
          {0, nullptr},
          {CM_TRX_EEG_MEASURES, "CM_TRX_EEG_MEASURES"},
          {CM_TRX_EEG_COPYCLPBRD, "CM_TRX_EEG_COPYCLPBRD"},
          {CM_TRX_EEG_TRACE_INFO, "CM_TRX_EEG_TRACE_INFO"},
          {0, nullptr},
          {CM_EVENTS_MANAGER, "CM_EVENTS_MANAGER"},
          {CM_EVENTS_CALCULATOR, "CM_EVENTS_CALCULATOR"},
          {0, nullptr},
          {CM_INSERT_THRESHOLD, "CM_INSERT_THRESHOLD"},
          {CM_INSERT_TEMPLATE, "CM_INSERT_TEMPLATE"},
          {CM_INSERT_ARTIFACT, "CM_INSERT_ARTIFACT"},
          {CM_INSERT_SPOT_LIST, "CM_INSERT_SPOT_LIST"},
          {CM_INSERT_STATE_LIST, "CM_INSERT_STATE_LIST"},
          {CM_INSERT_BCI, "CM_INSERT_BCI"},
      },
      {CM_TRX_EEG_SHOW_FRAME, CM_TRX_EEG_SHOW_EVENT, CM_TRX_EEG_SHOW_VERT_LINES, CM_TRX_EEG_SHOW_HSCROLLBAR});
}

void TracceEEG::SetupWindow() {
  TracceEx::SetupWindow();
  UpdateMenu();
}

std::unique_ptr<MeasManager> TracceEEG::CreateMeasureEngine(EEGTraceInfoType* trace) {
  return std::make_unique<MeasMgrEEG>(trace);
}

std::unique_ptr<TraxBase> TracceEEG::CreateTrax(QPaintDevice* device, EEGFileInfoType* recording,
                                                double pxCmX, double pxCmY) {
  // The drawing object takes the events manager by reference, so a recording without one gives
  // null here instead of a bad dereference.
  if (!recording || !recording->GetTIT() || !recording->GetEvMgr()) return nullptr;
  return std::make_unique<TraxEEG>(device, GW().GetPlatform(), *recording->GetEvMgr(), recording->GetTIT(),
                                   pxCmX, pxCmY, GW().m_pStatusBar.data());
}

void TracceEEG::CreateGadgets() {
  TracceEx::CreateGadgets();
  m_pCbMontage = new PComboBoxEx(this, IDC_CB_MONTAGE, 130, 500);
  m_pCbPage = new PComboBoxEx(this, IDC_CB_PAGE_LENGTH, 100, 300);
  // Both pointers name the same combo box, so a choice made through either shows in the one
  // control.
  m_pCbPageTime = m_pCbPage;
  auto button = [this](int bitmap, int command, char const* key, PButtonGadget::TType type) {
    auto* b = new PButtonGadget(GetModule(), DPI_AWARE_BMP_ID(bitmap), command, type);
    // The button shares its text with the menu entry of the same command. Without a module it has
    // no text.
    if (GetModule()) b->setText(QString::fromStdString(GetModule()->GetMsg2("MENU", key)));
    return b;
  };
  m_Gadgets2[0].reset(NewHolder(m_pCbMontage));
  m_Gadgets2[1].reset(NewSeparator());
  m_Gadgets2[2].reset(NewHolder(m_pCbPage));
  m_Gadgets2[3].reset(NewSeparator());
  m_Gadgets2[4].reset(button(kBmpPrevPage, CM_TRX_EEG_CHG_BAK, "CM_TRX_EEG_CHG_BAK", PButtonGadget::Command));
  m_Gadgets2[5].reset(
      button(kBmpPrevSec, CM_TRX_EEG_PREVIOUS_SEC, "CM_TRX_EEG_PREVIOUS_SEC", PButtonGadget::Command));
  m_Gadgets2[6].reset(
      button(kBmpNextSec, CM_TRX_EEG_NEXT_SEC, "CM_TRX_EEG_NEXT_SEC", PButtonGadget::Command));
  m_Gadgets2[7].reset(button(kBmpNextPage, CM_TRX_EEG_CHG_FOR, "CM_TRX_EEG_CHG_FOR", PButtonGadget::Command));
  m_Gadgets2[8].reset(NewSeparator());
  // A button that stays down: PressToolBtn shows on it whether auto display is running.
  m_Gadgets2[9].reset(button(kBmpAutoDisplay, CM_TRX_EEG_AUT, "CM_TRX_EEG_AUT", PButtonGadget::NonExclusive));
  m_Gadgets2[10].reset(NewSeparator());
}

void TracceEEG::LoadUserSettings() {
  // The base goes first, since the background colour handed to the navigator below is one of the
  // settings it loads.
  TracceEx::LoadUserSettings();
  if (m_pNavigator) m_pNavigator->SetBkgndColor(m_BkColor);
  if (m_pTrax) m_pTrax->ShowEvents(ReadChildInt("ShowEvents", 1) != 0);
  UpdateMenu();
}

// Takes the ticks from the present state rather than flipping them, so it can be called at any
// time and as often as needed.
void TracceEEG::UpdateMenu() {
  if (!m_pTrax) return;
  CheckMenu(CM_TRX_EEG_SHOW_FRAME, m_pTrax->GetShowGrid());
  CheckMenu(CM_TRX_EEG_SHOW_EVENT, m_pTrax->GetShowEvents());
  CheckMenu(CM_TRX_EEG_SHOW_VERT_LINES, m_pTrax->GetShowVerticalLines());
  CheckMenu(CM_TRX_EEG_SHOW_HSCROLLBAR, m_bHScroll);
  if (QMenu* menu = GetChildMenu())
    if (QAction* copy = widgetextras::FindCommand(menu->actions(), CM_TRX_EEG_COPYCLPBRD))
      copy->setEnabled(CeMeasure());
}

// Brings the page into step with m_FirstSmpl. The start is limited so that a full page fits: with
// 10000 samples and a page of 2560, a request for 9000 becomes 7440. The corrected value is
// written back to m_FirstSmpl, which the scroll bar and status text then use.
void TracceEEG::ResetIndexes(bool repaint, bool alignToSeconds) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax) return;
  const long long n = trace->GetNumRealSamples(0);
  const long long screen = m_pTrax->GetScreenSmpl();
  const long long rate = std::max(1u, trace->GetMemDataSR());
  // Signed: a recording shorter than a page starts at 0.
  long long first = std::max(0LL, std::min<long long>(m_FirstSmpl, n - screen));
  // Rounds down to a whole second: at 256 samples a second, 1000 becomes 768.
  if (alignToSeconds && screen > 0) first = first / rate * rate;
  // Data is loaded again only when the start moved or the page became longer than what is in
  // memory. A shorter page from the same start uses the data already there, so m_nViewLenSmpl can
  // be larger than the screen page.
  if (first != trace->m_nViewStartSmpl || screen > static_cast<long long>(trace->m_nViewLenSmpl)) {
    trace->m_nViewStartSmpl = static_cast<int>(first);
    trace->m_nViewLenSmpl = static_cast<unsigned int>(screen);
    m_pFile->LoadData();
  }
  m_FirstSmpl = std::max(0, trace->m_nViewStartSmpl);
  if (m_pScroll) {
    m_pScroll->setVisible(m_bHScroll);
    if (m_bHScroll) {
      // Setting the range and position below would otherwise send the slider's signals, and those
      // would ask for paging again from inside this call.
      const QSignalBlocker block(m_pScroll);
      const long long seconds = n / rate;
      const long long screenSec = screen / rate;
      // For 600 seconds and a page of 10 the range is 0 to 589. A recording shorter than a page
      // gives 0, so the bar cannot move.
      m_pScroll->setRange(0, static_cast<int>(std::max(0LL, seconds - 1 - screenSec)));
      // A page step is nine tenths of the page, at least 1 second: 9 seconds for a page of 10, so
      // one second stays in view.
      m_pScroll->setPageStep(std::max(1, static_cast<int>(screenSec * 0.9)));
      m_pScroll->setSliderPosition(static_cast<int>(m_FirstSmpl / rate));
      m_pScroll->setEnabled(true);
    }
  }
  if (m_pNavigator) {
    const unsigned rate = trace->GetMemDataSR();
    const unsigned begin = static_cast<unsigned>(std::max(0, trace->m_nViewStartSmpl));
    std::unique_ptr<XTime> a(trace->CreateTime(Sample::Real, begin, rate));
    std::unique_ptr<XTime> b(trace->CreateTime(Sample::Real, begin + static_cast<unsigned>(screen), rate));
    if (a && b) m_pNavigator->SetShownInterval(XTimeInterval(a.get(), b.get()));
    // The interval is handed over even to a hidden navigator; only the drawing is skipped.
    if (m_bShowNavigator) m_pNavigator->Redraw();
  }
  if (repaint) update();
  SetStatus(StatusText().c_str());
}

void TracceEEG::focusInEvent(QFocusEvent* event) {
  TracceEx::focusInEvent(event);
  if (m_pCbMontage && m_pFile) m_pCbMontage->SetSelIndex(m_pFile->GetMtgIndex());
  UpdateChnInfoBar();
  SetStatus(StatusText().c_str());
  if (m_bAutoDisp) {
    PressToolBtn(AutoButton(), true);
    // Takes up the display that focusOutEvent suspended. The interval is held at kMinTimerMs or
    // more, so a small setting cannot flood the window with ticks.
    m_autoDispTimer.start(std::max(kMinTimerMs, m_nAutoDispMs));
  }
  UpdateNavigator();
  UpdateMenu();
}

// Builds the line from three texts: the page start in the given time mode, the recording's length,
// and the page start as a time with milliseconds. Empty without a trace.
std::string TracceEEG::StatusText(int timeMode) const {
  EEGTraceInfoType const* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return {};
  const std::string at =
      m_pFile->GetTimeStrFromSmpl(static_cast<unsigned long long>(m_FirstSmpl), timeMode, 0);
  const std::string from =
      m_pFile->GetTimeStrFromSmpl(static_cast<unsigned long long>(m_FirstSmpl), XTime::dtTimeMs, 1);
  char length[64] = {};
  const unsigned long long rate = std::max(1u, trace->GetMemDataSR());
  const unsigned long long samples = trace->GetNumRealSamples(0);
  // At 256 samples a second, 1000 samples are 3 whole seconds and 232 left over, which make 906
  // ms.
  const int seconds = static_cast<int>(samples / rate);
  // The milliseconds beyond the whole seconds, so that a recording shorter
  // than a second does not read as 00:00:00.
  const int ms = static_cast<int>((samples % rate) * 1000 / rate);
  if (GenericPlatform const* platform = const_cast<TracceEEG*>(this)->GW().GetPlatform())
    platform->GetTime(seconds, length, sizeof length, false);
  // Used when no platform is there or it wrote nothing: the length then reads "3 s".
  if (!length[0]) std::snprintf(length, sizeof length, "%d s", seconds);
  // The added text is a point and three digits; with the closing zero that is 5 bytes, which must
  // still fit.
  if (ms > 0 && std::strlen(length) + 5 < sizeof length) {
    // A copy is needed, as snprintf may not read from the buffer it is writing to.
    std::string const whole = length;
    // Tells the two forms apart by their ending: "3 s" becomes "3.906 s", while a clock text such
    // as 00:00:03 becomes 00:00:03.906.
    if (whole.size() > 2 && whole.compare(whole.size() - 2, 2, " s") == 0)
      std::snprintf(length, sizeof length, "%d.%03d s", seconds, ms);
    else
      std::snprintf(length, sizeof length, "%s.%03d", whole.c_str(), ms);
  }
  const std::string format = GetModule() ? GetModule()->GetMsg2(kName, "StatusBar1") : "%s %s %s";
  // The format comes from the message table: only its three "%s" are filled.
  std::string text;
  size_t pos = 0;
  int arg = 0;
  char const* args[] = {at.c_str(), length, from.c_str()};
  while (true) {
    const size_t next = format.find("%s", pos);
    // Ends when no placeholder is left or the three texts are used up. A fourth "%s" stays in the
    // line as plain text, and a format with fewer simply leaves out the later texts.
    if (next == std::string::npos || arg == 3) {
      text += format.substr(pos);
      break;
    }
    text += format.substr(pos, next - pos) + args[arg++];
    pos = next + 2;
  }
  return text.substr(0, 255);
}

// Returns true for a command dealt with here, even if it was refused or cancelled, so that nobody
// else acts on it. Unknown commands go to the base.
bool TracceEEG::EvCommand(int id) {
  switch (id) {
    case CM_TRX_EEG_CHG_FOR:
      CmTrxNextPage();
      return true;
    case CM_TRX_EEG_CHG_BAK:
      CmTrxPrevPage();
      return true;
    case CM_TRX_EEG_NEXT_SEC:
      CmTrxNextSec();
      return true;
    case CM_TRX_EEG_PREVIOUS_SEC:
      CmTrxPrevSec();
      return true;
    case CM_TRX_EEG_CHG_FIR:
      CmTrxChgBegin();
      return true;
    case CM_TRX_EEG_CHG_END:
      CmTrxChgEnd();
      return true;
    case CM_TRX_EEG_SHOW_FRAME:
      CmShowGrid();
      return true;
    case CM_TRX_EEG_SHOW_EVENT:
      CmShowEvents();
      return true;
    case CM_TRX_EEG_SHOW_VERT_LINES:
      CmShowVerticalLines();
      return true;
    case CM_TRX_EEG_SHOW_HSCROLLBAR:
      CmHScroll();
      return true;
    case CM_TRX_EEG_COL_SFONDO_WIN:
    case CM_TRX_EEG_COL_SFONDO_GRID: {
      QColor color = id == CM_TRX_EEG_COL_SFONDO_WIN ? m_BkColor : m_GridBckgColor;
      // A cancelled dialog changes and saves nothing.
      if (!ChooseColorA(&color)) return true;
      if (id == CM_TRX_EEG_COL_SFONDO_WIN) {
        // The window colour goes to each part that paints its own background: traces, navigator
        // and measure view. The grid colour concerns the traces alone.
        m_BkColor = color;
        if (m_pTrax) m_pTrax->SetBkGndColor(color);
        if (m_pNavigator) m_pNavigator->SetBkgndColor(color);
        if (m_pMeasCursor) m_pMeasCursor->GetView().SetBackColor(color);
      } else {
        m_GridBckgColor = color;
        if (m_pTrax) m_pTrax->SetAreaColor(color);
      }
      SaveUserSettings();
      update();
      return true;
    }
    case CM_TRX_EEG_GOTO:
      return true;
    case CM_EVENTS_MANAGER:
      CmEventsManager();
      return true;
    case CM_INSERT_THRESHOLD:
      // The number is the insertion mode passed on to the dialog, so these calls and the dialog's
      // numbering must stay in step.
      InsertAuto(0);
      return true;
    case CM_INSERT_TEMPLATE:
      InsertAuto(1);
      return true;
    case CM_INSERT_ARTIFACT:
      InsertAuto(2);
      return true;
    case CM_INSERT_SPOT_LIST:
      InsertAuto(3);
      return true;
    case CM_INSERT_STATE_LIST:
      InsertAuto(4);
      return true;
    case CM_EVENTS_CALCULATOR:
      InsertAuto(5);
      return true;
    case CM_INSERT_BCI:
      InsertAuto(6);
      return true;
    case CM_TRX_EEG_MEASURES:
      CmMeasure();
      return true;
    case CM_TRX_EEG_AUT:
      // The Shift key is read at the moment of the command and passed on as a flag.
      ToggleAutoDisplay(QApplication::keyboardModifiers() & Qt::ShiftModifier);
      return true;
    case CM_TRX_EEG_AUTO_DISP_SET:
      CmAutoDispSettings();
      return true;
    case CM_TRX_EEG_COPYCLPBRD:
      CmCopy2MeasureClipBoard();
      return true;
    case CM_TRX_EEG_TRACE_INFO:
      CmTraceInfo();
      return true;
    default:
      return TracceEx::EvCommand(id);
  }
}

bool TracceEEG::EvComboChoice(int id, int index) {
  if (id == IDC_CB_PAGE_LENGTH) {
    EvCbPageLength(index);
    return true;
  }
  if (id == IDC_CB_MONTAGE) {
    EvCbMontage(index, 0);
    return true;
  }
  return TracceEx::EvComboChoice(id, index);
}

void TracceEEG::EvCbMontage(int index, int second) {
  TracceEx::EvCbMontage(index, second);
  update();
}

void TracceEEG::EvCbPageLength(int index) {
  // A combo box without a selection reports -1, which is taken as the first entry.
  EvCbPageTime(static_cast<unsigned long long>(std::max(0, index)));
  // Stores the page view the drawing object now has, not the index chosen, so the setting matches
  // what is on screen.
  if (m_pTrax) WriteChildInt("PageLength", m_pTrax->GetPageView());
}

// A dialog installed in s_dialogs takes precedence over the library's own. The refresh follows in
// either case, since events may have been added.
void TracceEEG::InsertAuto(int mode) {
  if (s_dialogs.insertAuto)
    s_dialogs.insertAuto(this, mode);
  else if (GetRecording())
    EventInsertAuto(this, GW().GetUser(), GetRecording(), mode);
  UpdateNavigator();
  update();
}

void TracceEEG::CmEventsManager() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  EventsManager* events = m_pFile ? m_pFile->GetEvMgr() : nullptr;
  if (!trace || !events) return;
  // Lives just for this call: its connections end with it, so signals reach this window only while
  // the event list is in use.
  formkit::EventNotifier notifier(this);
  notifier.SetDataFileOf(*m_pFile);
  QObject::connect(&notifier, &formkit::EventNotifier::GotoSample, this,
                   [this](unsigned s) { EvGotoSample(s); });
  QObject::connect(&notifier, &formkit::EventNotifier::EventsChanged, this, [this] { update(); });
  XSingleEvent* chosen = EditEvent(&notifier, GW().GetUser(), *events, *trace, nullptr,
                                   m_pFile->IsFileCapableOf(Vx::File::EditEventList), true);
  if (!chosen) return;
  const long long b = trace->GetSample(chosen->GetBeginTime(), Sample::Real, 0);
  const long long e = trace->GetSample(chosen->GetEndTime(), Sample::Real, 0);
  // Shows the middle of the chosen event: one from sample 1000 to 2000 leads to 1500. Without a
  // choice the page stays where it was.
  EvGotoSample((b + e) / 2);
}
