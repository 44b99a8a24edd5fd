/*
 * Runs a trace window: paging, toolbar selectors, measure bars, the side bar and the reaction to
 * changes of the model. Input arrives as Qt events, as commands and selector choices wrapped in
 * message events, or through listeners bound to flags of the recording. Handlers change the model,
 * reload the page where its samples depend on that, and then refresh the display. m_pSelChn and
 * m_nSelType hold the channel choice, and a chosen channel outranks a chosen type. The side bar's
 * pages point back to this window and its drawer, so they are destroyed before either.
 */
#include "viewers/shared/tracewindow/tracceex.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <list>

#include "formkit/filters/processorsform.h"
#include "formkit/montages/chninfo.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/spatialfilters/spatialfilter.h"
#include "viewers/shared/measures/measview.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/formlistenersensors.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace viewercore {

// Only collects the entry; the box is untouched until Select. The returned index is the entry's
// later position, 0 for the first, and callers keep it to pass to Select.
int SelectorFill::Add(std::string const& text) {
  m_entries.emplace_back(text, std::nullopt);
  return static_cast<int>(m_entries.size()) - 1;
}

int SelectorFill::Add(std::string const& text, long long data) {
  m_entries.emplace_back(text, data);
  return static_cast<int>(m_entries.size()) - 1;
}

// Stores the address as a number. Whoever reads it back from the box must know its type and that
// the object still exists.
int SelectorFill::Add(std::string const& text, void const* data) {
  return Add(text, static_cast<long long>(reinterpret_cast<quintptr>(data)));
}

// Brings the box in line with the collected entries and then selects. Signals are blocked
// throughout, so filling does not look like a choice by the user. A box that already holds the
// same entries is not rebuilt.
void SelectorFill::Select(int index) {
  if (!m_combo) return;
  const QSignalBlocker block(m_combo);
  bool same = m_combo->count() == static_cast<int>(m_entries.size());
  for (int i = 0; same && i < m_combo->count(); ++i) {
    auto const& [text, data] = m_entries[static_cast<size_t>(i)];
    // The data counts as well as the text: an entry without data matches only an item without
    // data, and equal names with different addresses force a rebuild.
    const QVariant held = m_combo->itemData(i);
    same = m_combo->itemText(i) == QString::fromStdString(text) &&
           (data ? held.isValid() && held.toLongLong() == *data : !held.isValid());
  }
  if (!same) {
    m_combo->Prepare();
    for (auto const& [text, data] : m_entries) {
      if (data)
        m_combo->AddStringAndData(text.c_str(), *data, 0);
      else
        m_combo->AddString(text);
    }
    WidenToEntries();
  }
  m_combo->SetSelIndex(index);
}

void SelectorFill::WidenToEntries() {
  // As wide as the longest entry, so that a unit ("100 ARU/mm") or a name is
  // read whole; never narrower than the box was made, nor wider than forty
  // characters of toolbar room.
  const QFontMetrics metrics(m_combo->font());
  int text = 0;
  for (int i = 0; i < m_combo->count(); ++i)
    text = std::max(text, metrics.horizontalAdvance(m_combo->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(m_combo);
  const int needed =
      m_combo->style()
          ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, metrics.height()), m_combo)
          .width();
  // With a box 80 wide and characters averaging 7, the limit is 280: a need of 320 gives 280, a
  // need of 200 gives 200, and a need of 60 leaves the box at 80.
  const int most = std::max(m_combo->width(), 40 * metrics.averageCharWidth());
  if (needed > m_combo->width()) m_combo->setFixedWidth(std::min(needed, most));
}

}  // namespace viewercore

void TracceExListener::PerformAction() {
  // The mark stays until this window has caught up. focusInEvent looks at the one of
  // m_lMontageSelect, and FillMontageCombo clears it.
  m_bPending = true;
  if (!m_window) return;
  // A montage that changed may have moved its channels: no chosen channel survives it.
  if (m_kind == Montage) m_window->ResetChnSelection();
  // A processor switched or changed elsewhere (the processors dialog, the
  // toolbar) shows so at once on the side bar's page.
  if (m_kind == Filter || m_kind == Bar)
    if (TFormListenerProc* page = m_window->GetProcPage()) page->UpdateProcInfo();
  // A filter leaves the montage as it is, so reloading the samples is enough and the drawer need
  // not take the montage again.
  if (m_kind == Filter) {
    m_window->FilterChanged(nullptr);
    return;
  }
  if (m_kind == Montage || m_kind == Montages)
    m_window->MontageChanged();
  else
    m_window->ChnChanged(nullptr);
  // The selectors name the montages: a montage made, loaded or chosen
  // elsewhere shows in them at once, not only when the window next gets the focus.
  if (m_kind == Montage || m_kind == Montages) m_window->RefreshMontageSelectors();
}

TracceEx::TracceEx(GlobalWindow& gw, EEGFileInfoType* file, char const* title, PModule* module,
                   ChildResInfo const& res)
    : TracceBase(gw, file, title, module, res) {
  EEGTraceInfoType* trace = file ? file->GetTIT() : nullptr;
  EventsManager* events = file ? file->GetEvMgr() : nullptr;
  using L = TracceExListener;
  // A missing file or trace gives the listeners a null flag; they still exist, so later code may
  // use them without a check.
  m_lEvents = std::make_unique<L>("Events", events ? &events->m_mfEvents : nullptr, this, L::Bar);
  m_lMontageList = std::make_unique<L>("MontageList", file ? &file->GetMontageList().m_mfUpdated : nullptr,
                                       this, L::Montages);
  m_lMontageUpdate = std::make_unique<L>(
      "MontageUpdate", file ? &file->GetMontageList().m_mfSelected : nullptr, this, L::Montage);
  m_lMontageSelect =
      std::make_unique<L>("MontageSelect", trace ? &trace->m_mfMtgSelChange : nullptr, this, L::Montage);
  m_lProcessorsList = std::make_unique<L>(
      "ProcessorsList", trace ? &trace->GetProcessors().m_mfProcList : nullptr, this, L::Bar);
  // Made without a flag: the listeners that follow single processors are created in
  // BindProcessorListeners and kept in m_lProcessors.
  m_lProcessorsFilter = std::make_unique<L>("ProcessorsFilter", nullptr, this, L::Filter);
  m_lSpatialFilter = std::make_unique<L>("SpatialFilter", nullptr, this, L::Bar);
  m_BkColor = palette().color(QPalette::Button);
  setFocusPolicy(Qt::StrongFocus);
}

TracceEx::~TracceEx() {
  // The cursor was built with a raw pointer to the measure engine and this window, so it goes
  // first.
  m_pMeasCursor.reset();
  DestroySideBar();
  // Switched off before the members are destroyed, so that no change can call into a window that
  // is half gone.
  for (auto* l : {m_lEvents.get(), m_lMontageList.get(), m_lMontageUpdate.get(), m_lMontageSelect.get(),
                  m_lProcessorsList.get(), m_lProcessorsFilter.get(), m_lSpatialFilter.get()})
    if (l) l->SetEnable(false);
  for (auto& l : m_lProcessors) l->SetEnable(false);
  m_lProcessors.clear();
}

// Gives each processor of the trace one listener, chosen by its class. Old listeners are dropped
// first, so repeated calls do not bind a processor twice, and a trace without filters leaves
// m_pFilterProc null.
void TracceEx::BindProcessorListeners() {
  m_lProcessors.clear();
  m_pFilterProc = nullptr;
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  using L = TracceExListener;
  for (ProcBase* proc : trace->GetProcessors()) {
    if (auto* filter = dynamic_cast<ProcFilterSensorsList*>(proc)) {
      // The first filter in processing order becomes the one that the filter selector and the
      // on/off button work on.
      if (!m_pFilterProc) m_pFilterProc = filter;
      m_lProcessors.push_back(
          std::make_unique<L>("ProcessorsFilter", &proc->m_mfProcBaseFlag, this, L::Filter));
    } else if (dynamic_cast<SpatialFilter*>(proc)) {
      m_lProcessors.push_back(std::make_unique<L>("SpatialFilter", &proc->m_mfProcBaseFlag, this, L::Bar));
    } else {
      m_lProcessors.push_back(std::make_unique<L>("ProcessorsList", &proc->m_mfProcBaseFlag, this, L::Bar));
    }
  }
}

void TracceEx::SetupWindow() {
  // Comes before the base class's setup, so m_pFilterProc is already set while that runs.
  BindProcessorListeners();
  TracceBase::SetupWindow();
  // Commands of the frame reach the window hosting this one: it passes them on.
  if (TMyPaneSplitter* splitter = GetPaneSplitter()) splitter->installEventFilter(this);
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax) return;
  // The start stays at -1 while montage, area and page length are settled, and becomes 0 just
  // before the load, so the page loaded last is the one at the beginning of the recording.
  trace->m_nViewStartSmpl = -1;
  m_pTrax->SetMontage(trace->GetMtg(), true);
  m_pTrax->ShowLowerText(false);
  SetWholeRect();
  const int page = ReadChildInt("PageLength", -1);
  m_pTrax->SetPageView(page);
  ComputeScreenSamples(page);
  trace->m_nViewStartSmpl = 0;
  ReloadData(m_pFile);
  m_FirstSmpl = trace->m_nViewStartSmpl;
  CmTrxChgBegin();
}

// The side bar and the event filter depend on the splitter and the drawer, so they are taken down
// before the base class destroys the window.
void TracceEx::Destroy(int retVal) {
  DestroySideBar();
  if (TMyPaneSplitter* splitter = GetPaneSplitter()) splitter->removeEventFilter(this);
  TracceBase::Destroy(retVal);
  m_pMeasCursor.reset();
}

void TracceEx::CreateObjects() {
  TracceBase::CreateObjects();
  // The page the window shows from the start: the settings read next load a
  // page, and the renderer's own default is four times as long (at 1 MHz,
  // 20 s of every sensor and a point for each sample).
  if (m_pTrax) m_pTrax->ComputeScreenSamples(ReadChildInt("PageLength", -1));
  m_pMeasEngine = CreateMeasureEngine(m_pFile ? m_pFile->GetTIT() : nullptr);
}

// Gives no engine, and without one CmMeasure returns before it opens anything.
std::unique_ptr<MeasManager> TracceEx::CreateMeasureEngine(EEGTraceInfoType*) { return nullptr; }

// --- measures -------------------------------------------------------------------

namespace {

// Raises pixel sizes 1 to 8 to 9, to keep the sheet readable. A font sized in points reports a
// pixel size of -1 and passes unchanged.
QFont SheetFont(panekit::LogFont const& font) {
  QFont f = panekit::ToQFont(font);
  if (f.pixelSize() > 0 && f.pixelSize() < 9) f.setPixelSize(9);
  return f;
}

}  // namespace

// Works as a toggle. Closing stores both bar positions in m_measBars; opening asks for the
// measures first and sets the bars again if both still lie within 0 to page. With a page of 1000,
// bars at 200 and 1200 are not restored. Either way the trace area is computed anew, as the
// measure sheet takes or frees room at the right.
void TracceEx::CmMeasure() {
  if (m_pMeasCursor) {
    m_measBars = std::pair{m_pMeasCursor->GetSmpl(0), m_pMeasCursor->GetSmpl(1)};
    m_pMeasCursor.reset();
  } else {
    EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
    if (!m_pMeasEngine || !m_pTrax || !trace) return;
    if (!ChooseMeasures()) return;
    const int page = static_cast<int>(m_pTrax->GetScreenSmpl());
    m_pMeasCursor = std::make_unique<MeasCursor>(this, m_pMeasEngine.get(), 0, page, m_pTrax->GetGridRect(),
                                                 static_cast<int>(trace->GetMemDataSR()), trace->m_nViewStartSmpl,
                                                 GW().m_pStatusBar.data());
    // The bars the user placed, while the page still holds them.
    if (m_measBars && m_measBars->first >= 0 && m_measBars->second >= 0 && m_measBars->first <= page &&
        m_measBars->second <= page) {
      m_pMeasCursor->SetSmpl(m_measBars->first, 0);
      m_pMeasCursor->SetSmpl(m_measBars->second, 1);
      m_pMeasCursor->GetView().SetCursors(m_measBars->first, m_measBars->second);
    }
    // Size needs a painter to measure text with; a one-pixel image provides it outside a paint
    // event.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter dc(&probe);
    m_pMeasCursor->GetView().Size(dc, SheetFont(m_ChildFont), m_ClientRect);
    m_pMeasCursor->GetView().SetBackColor(m_BkColor);
  }
  SetWholeRect();
  update();
}

// A result of 2 makes CmMeasure return without opening the bars; any other result goes on.
bool TracceEx::ChooseMeasures() { return SetMeasureDlg(this, m_pMeasEngine.get(), GetModule()) != 2; }

void TracceEx::CmCopy2MeasureClipBoard() {
  if (m_pMeasCursor) m_pMeasCursor->GetView().CopyToClipboard();
}

// Gives the width the measure sheet takes from the traces, 0 while no bars are open. The sheet is
// measured again on each call, so a changed font or client area is taken into account.
int TracceEx::MeasureBorder(int top) {
  if (!m_pMeasCursor) return 0;
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter dc(&probe);
  m_pMeasCursor->GetView().Size(dc, SheetFont(m_ChildFont), m_ClientRect);
  return m_pMeasCursor->SetBorder(top);
}

// Has to run whenever the sheet opens, closes or changes its width. With a client area 1000 wide
// and a border of 200 the traces get the left 800.
void TracceEx::SetWholeRect() {
  if (!m_pTrax) return;
  QRect area = m_ClientRect;
  area.setRight(area.right() - MeasureBorder(0));
  m_pTrax->Resize(nullptr, area);
}

void TracceEx::DrawMeasureCursor(QPainter& dc) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pMeasCursor || !m_pTrax || !trace) return;
  // The bars stay on their memory samples while the page moves under them.
  const int bar0 = m_pMeasCursor->GetSmpl(0);
  const int bar1 = m_pMeasCursor->GetSmpl(1);
  m_pMeasCursor->SetSizeVars2(0, static_cast<int>(m_pTrax->GetScreenSmpl()), m_pTrax->GetGridRect(),
                              trace->m_nViewStartSmpl);
  m_pMeasCursor->GetView().SetCursors(bar0, bar1);
  m_pMeasCursor->GetView().SetVertPos(m_pTrax->GetChnVPos());
  m_pMeasCursor->ReDraw(dc);
}

// The bars are drawn after the base class has painted, so they lie over the traces.
void TracceEx::Draw(QPainter& dc, bool erase, QRect& rect) {
  TracceBase::Draw(dc, erase, rect);
  DrawMeasureCursor(dc);
}

// The measure bars have the first claim on a press. Otherwise a press inside the grid does
// nothing, and one outside it may pick the channel whose label is hit.
void TracceEx::EvLButtonDown(QPoint const& point, Qt::KeyboardModifiers) {
  if (m_pMeasCursor && m_pMeasCursor->MouseDown(*this, point)) return;
  if (!m_pTrax || m_pTrax->GetGridRect().contains(point)) return;
  // Without catch mode the drawer only names the label under the point; it
  // keeps no selection of its own.
  if (ChnType const* picked = m_pTrax->MouseDown(*this, point, false)) {
    // m_nSelType is left as it is, since m_pSelChn takes precedence while it is set; FillChnCombo
    // then shows the channel as selected.
    m_pSelChn = const_cast<ChnType*>(picked);
    FillChnCombo();
    UpdateChnInfoBar();
  }
  update();
}

void TracceEx::EvMouseMove(QPoint const& point, Qt::KeyboardModifiers) {
  if (m_pMeasCursor) m_pMeasCursor->LeftMouseMove(*this, point);
}

void TracceEx::EvLButtonUp(QPoint const& point, Qt::KeyboardModifiers) {
  // Only a result of 0 or more moves the cursors of the sheet. The drawer hears of the release in
  // either case.
  if (m_pMeasCursor && m_pMeasCursor->MouseUp(*this, point) >= 0) {
    m_pMeasCursor->GetView().SetCursors(m_pMeasCursor->GetSmpl(0), m_pMeasCursor->GetSmpl(1));
    update();
  }
  if (m_pTrax) m_pTrax->MouseUp(*this, point, false);
}

// Ends a bar drag and gives up the mouse grab. Both parts check first, so it may be called at any
// time, also twice in a row.
void TracceEx::EndMouseDrag() {
  if (m_pMeasCursor && m_pMeasCursor->IsCatched()) {
    // No mouse event is at hand here, so the bar is dropped where the pointer is now.
    m_pMeasCursor->MouseUp(*this, mapFromGlobal(QCursor::pos()));
    m_pMeasCursor->GetView().SetCursors(m_pMeasCursor->GetSmpl(0), m_pMeasCursor->GetSmpl(1));
    update();
  }
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

namespace {

// Watches, while a mouse handler of a trace window runs, for a window that
// the handler shows. A grab the press took would otherwise send that
// window's first click to the traces, and the click would give them the
// focus and the keys.
class ShownWindowWatch : public QObject {
 public:
  // Filters the events of the whole application, so an object should live no longer than one mouse
  // handler. It is meant for the stack, where leaving the handler by any path removes the filter.
  explicit ShownWindowWatch(TracceEx& owner) : m_owner(owner) { qApp->installEventFilter(this); }
  ~ShownWindowWatch() override { qApp->removeEventFilter(this); }
  ShownWindowWatch(ShownWindowWatch const&) = delete;
  ShownWindowWatch& operator=(ShownWindowWatch const&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes before the window is on screen, and before a
    // modal one starts taking input.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* shown = static_cast<QWidget*>(watched);
      // Child widgets, the trace window's own top-level window and tool tips do not end a drag.
      if (shown->isWindow() && shown != m_owner.window() && shown->windowType() != Qt::ToolTip)
        m_owner.EndMouseDrag();
    }
    // Nothing is held back: the filter only looks on, and the event goes its normal way.
    return false;
  }

 private:
  TracceEx& m_owner;
};

}  // namespace

void TracceEx::focusOutEvent(QFocusEvent* event) {
  TracceBase::focusOutEvent(event);
  // A box that opens meanwhile takes the button's release: a grab left
  // behind would take the next click meant for another control.
  EndMouseDrag();
}

void TracceEx::mousePressEvent(QMouseEvent* event) {
  // Created before the base handler runs, so a window shown from there is noticed too.
  const ShownWindowWatch watch(*this);
  TracceBase::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) EvLButtonDown(event->position().toPoint(), event->modifiers());
}

void TracceEx::mouseMoveEvent(QMouseEvent* event) {
  TracceBase::mouseMoveEvent(event);
  EvMouseMove(event->position().toPoint(), event->modifiers());
}

void TracceEx::mouseReleaseEvent(QMouseEvent* event) {
  const ShownWindowWatch watch(*this);
  TracceBase::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) EvLButtonUp(event->position().toPoint(), event->modifiers());
}

// A left double click goes to EvLButtonDblClk alone; the other buttons are left to the base class.
void TracceEx::mouseDoubleClickEvent(QMouseEvent* event) {
  const ShownWindowWatch watch(*this);
  if (event->button() == Qt::LeftButton)
    EvLButtonDblClk(event->position().toPoint(), event->modifiers());
  else
    TracceBase::mouseDoubleClickEvent(event);
}

// The selectors are filled here and not in the constructor, where the processors and the montage
// have not been set up for the window.
void TracceEx::OnFirstFocus(QWidget* lostFocus) {
  TracceBase::OnFirstFocus(lostFocus);
  FillMontageCombo();
  FillChnCombo();
  FillProcFilterCombo();
  UpdateChnInfoBar();
}

// Makes the side bar if there is none, adds the pages still absent, and sets the pane's width. It
// can run again: existing pages are kept, and a later call retries those that failed.
void TracceEx::CreateSideBar() {
  // A disabled window takes no mouse or key input, so nothing acts on a half-built side bar. Both
  // returns must enable it again.
  setEnabled(false);
  const bool made = !m_pSideBar;
  if (!m_pSideBar) {
    try {
      m_pSideBar = new TSideBarFormTrax(this);
    } catch (std::exception const& e) {
      Msg("%s", e.what());
      setEnabled(true);
      return;
    }
    m_pSideBar->Setup(m_pFile, m_pTrax.get());
    auto* panes = qobject_cast<QSplitter*>(parentWidget());
    if (TMyPaneSplitter* splitter = GetPaneSplitter(); splitter && panes && panes->indexOf(this) >= 0) {
      // For example, a side bar 212 wide beside traces 1060 wide asks for 0.2; a window without a
      // width yet uses the same 0.2.
      const double share = width() > 0 ? static_cast<double>(m_pSideBar->width()) / width() : 0.2;
      splitter->AddPane(m_pSideBar, TMyPaneSplitter::psVertical, share);
      // The side bar goes before the traces.
      if (auto* host = qobject_cast<QSplitter*>(m_pSideBar->parentWidget())) {
        // The sizes are read and swapped before the move, so each pane keeps its width: [800, 200]
        // with the traces first becomes [200, 800] with the side bar first.
        QList<int> sizes = host->sizes();
        const int bar = host->indexOf(m_pSideBar), traces = host->indexOf(this);
        if (bar > traces && traces >= 0) {
          sizes.swapItemsAt(bar, traces);
          host->insertWidget(traces, m_pSideBar);
          host->setSizes(sizes);
        }
      }
    }
    m_pSideBar->show();
  }
  // A page that cannot be made is left out and tried again next time.
  auto guarded = [this](auto& page, auto make) {
    if (page) return;
    try {
      page = make();
      m_pSideBar->AddPage(page);
    } catch (std::exception const& e) {
      Error(7, "side bar: %s", e.what());
    }
  };
  guarded(m_pChnPage, [this] { return new TFormListenerChn(this, m_pFile, m_pTrax.get()); });
  guarded(m_pSensorsPage, [this] { return new TFormListenerSensors(this, m_pFile); });
  guarded(m_pEventsPage,
          [this] { return new TFormListenerEvents(this, GW().GetUser(), m_pFile, m_pTrax.get()); });
  guarded(m_pProcPage, [this] { return new TFormListenerProc(this, m_pFile); });
  m_pSideBar->pgSideBar->setCurrentIndex(0);
  // The pane starts wide enough for every tab, as long as the traces keep
  // two thirds of the window; the user may narrow it (the tabs then scroll).
  if (auto* host = qobject_cast<QSplitter*>(m_pSideBar->parentWidget())) {
    QList<int> sizes = host->sizes();
    const int bar = host->indexOf(m_pSideBar), traces = host->indexOf(this);
    if (bar >= 0 && traces >= 0) {
      const int total = sizes[bar] + sizes[traces];
      const int tabs = m_pSideBar->pgSideBar->tabBar()->sizeHint().width() + 8;
      // And for every column of the channels and processors lists, with the
      // list's frame and scroll bar and the page's margins around them.
      int lists = 0;
      for (QTreeView* list : {m_pChnPage ? static_cast<QTreeView*>(m_pChnPage->lvChannels) : nullptr,
                              m_pProcPage ? static_cast<QTreeView*>(m_pProcPage->lvProcessors) : nullptr}) {
        if (!list) continue;
        int columns = 0;
        // Takes the wider of cells and heading for each visible column. The cast to
        // QAbstractItemView is needed because QTreeView makes sizeHintForColumn protected.
        for (int c = 0; c < list->header()->count(); ++c)
          if (!list->isColumnHidden(c))
            columns += std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c),
                                list->header()->sectionSizeHint(c));
        lists = std::max(lists, columns + 2 * list->frameWidth() +
                                    list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24);
      }
      // With a total of 1200, tabs 260, lists 330 and a present width of 212, the pane gets 330.
      // With a total of 600 the limit of a third applies and it gets 200.
      const int want = std::min(std::max({tabs, lists, m_pSideBar->width()}), total / 3);
      // A window not laid out yet (a minimised host) gives the new pane far
      // more than its share: it is brought back to a third.
      if (sizes[bar] < want || (made && sizes[bar] > total / 3)) {
        sizes[traces] = total - want;
        sizes[bar] = want;
        host->setSizes(sizes);
      }
      // The window growing or shrinking gives or takes the room of the traces:
      // the side bar keeps the width that shows its columns.
      host->setStretchFactor(bar, 0);
      host->setStretchFactor(traces, 1);
    }
  }
  setEnabled(true);
}

// The side bar and its pages are null until CreateSideBar has made them, and a page whose
// constructor failed stays null, so callers must check.
TSideBarFormTrax* TracceEx::GetSideBar() const { return m_pSideBar; }
TFormListenerChn* TracceEx::GetChnPage() const { return m_pChnPage; }
TFormListenerSensors* TracceEx::GetSensorsPage() const { return m_pSensorsPage; }
TFormListenerEvents* TracceEx::GetEventsPage() const { return m_pEventsPage; }
TFormListenerProc* TracceEx::GetProcPage() const { return m_pProcPage; }

// Takes the side bar down from the inside out: the drawer pointer is cleared, then the pages go,
// then the pane leaves the splitter, and last the container itself is deleted.
void TracceEx::DestroySideBar() {
  if (!m_pSideBar) return;
  m_pSideBar->SetTrax(nullptr);
  TFormListener* pages[] = {m_pChnPage, m_pSensorsPage, m_pEventsPage, m_pProcPage};
  for (TFormListener* page : pages) delete page;
  // A splitter that is being destroyed is already dealing with its panes and must not be asked to
  // remove one.
  if (TMyPaneSplitter* splitter = GetPaneSplitter(); splitter && !splitter->IsBeingDestroyed())
    splitter->Remove(m_pSideBar);
  delete m_pSideBar.data();
}

void TracceEx::LoadUserSettings() {
  TracceBase::LoadUserSettings();
  m_BkColor =
      widgetextras::FromColorRef(static_cast<unsigned long>(ReadChildInt("BackGroundColor", 0xE1FFE1)));
  m_GridBckgColor =
      widgetextras::FromColorRef(static_cast<unsigned long>(ReadChildInt("GridBckgCol", 0xF5FFF5)));
  m_HighLightColor =
      widgetextras::FromColorRef(static_cast<unsigned long>(ReadChildInt("HighLightColor", 0xFF0000)));
  // The colours are passed on because the drawer keeps its own; the grid switches are kept in the
  // drawer alone.
  if (m_pTrax) {
    m_pTrax->SetBkGndColor(m_BkColor);
    m_pTrax->SetAreaColor(m_GridBckgColor);
    m_pTrax->ShowGrid(ReadChildInt("ShowGrid", 1) != 0);
    m_pTrax->ShowVerticalLines(ReadChildInt("ShowVerticalLines", 1) != 0);
  }
  SetHScroll(ReadChildInt("HScroll", 0) != 0);
}

void TracceEx::SaveUserSettings() const {
  TracceBase::SaveUserSettings();
  WriteChildInt("BackGroundColor", static_cast<int>(widgetextras::ColorRef(m_BkColor)));
  WriteChildInt("GridBckgCol", static_cast<int>(widgetextras::ColorRef(m_GridBckgColor)));
  WriteChildInt("HScroll", m_bHScroll ? 1 : 0);
  // The grid switches can be read from the drawer only, so without one their stored values stay
  // untouched.
  if (m_pTrax) {
    WriteChildInt("HighLightColor", static_cast<int>(widgetextras::ColorRef(m_HighLightColor)));
    WriteChildInt("ShowGrid", m_pTrax->GetShowGrid() ? 1 : 0);
    WriteChildInt("ShowVerticalLines", m_pTrax->GetShowVerticalLines() ? 1 : 0);
  }
}

// Has the base class work out the page, limits it to the recording and stores it as the view
// length. Returns 0 without a drawer or trace.
unsigned long long TracceEx::ComputeScreenSamples(int page) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pTrax || !trace) return 0;
  const unsigned int before = trace->m_nViewLenSmpl;
  unsigned long long samples = TracceBase::ComputeScreenSamples(page);
  // A page longer than the recording shows the whole recording.
  if (samples > trace->GetNumRealSamples(0)) samples = TracceBase::ComputeScreenSamples(-1);
  trace->m_nViewLenSmpl = static_cast<unsigned int>(samples);
  // Loading is costly, so it happens only if the length really changed. Callers that change the
  // start alone must reload by another way.
  if (trace->m_nViewLenSmpl != before) ReloadData(m_pFile);
  return samples;
}

void TracceEx::ReloadData(EEGFileInfoType* file) {
  if (file) file->LoadData();
}

// The order matters: the samples are loaded with the new filter setting before the repaint is
// asked for.
void TracceEx::FilterChanged(ProcFilterSensorsList*) {
  ReloadData(m_pFile);
  RefreshChnInfo();
}

// Hands the montage to the drawer again before loading, which FilterChanged does not need. The
// channel argument is not used.
void TracceEx::ChnChanged(ChnType*) {
  if (m_pTrax && m_pFile && m_pFile->GetTIT()) m_pTrax->SetMontage(m_pFile->GetTIT()->GetMtg(), true);
  ReloadData(m_pFile);
  RefreshChnInfo();
}

// Updates the display only. A change that affects the samples needs ReloadData before it.
void TracceEx::RefreshChnInfo() {
  UpdateChnInfoBar();
  update();
}

void TracceEx::ReprocessAndRefresh() {
  ReloadData(m_pFile);
  RefreshChnInfo();
}

// ResetIndexes comes last, after the scroll bar has been shown or hidden, so that the page is
// worked out for the new layout.
void TracceEx::SetHScroll(bool on) {
  m_bHScroll = on;
  UpdateMenu();
  if (m_pScroll) m_pScroll->setVisible(on);
  ResetIndexes(true, false);
}

// Sets the step in the channel and has the drawer compute its scale; one without the other would
// let selector and picture disagree. The index is unsigned, so a -1 from an empty selector becomes
// a huge number and is rejected.
void TracceEx::SetChnSens(ChnType* channel, unsigned index) {
  if (!channel || index >= static_cast<unsigned>(Sens::kStepCount)) return;
  channel->SetSens(static_cast<Sens::ep_height>(index));
  if (m_pTrax) m_pTrax->ComputeSensitivity(channel, static_cast<Sens::ep_height>(index));
}

// Applies the step to the shown channels of the type. If the setting "PoolEEGSens" is not 0, it
// also goes to that type's channels in every montage of the list, so it holds after a change of
// montage.
void TracceEx::SetTypeSens(int type, unsigned index) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || index >= static_cast<unsigned>(Sens::kStepCount)) return;
  for (unsigned int i = 0; i < trace->GetNumTraces(); ++i)
    if (ChnType* c = trace->GetChn(i); c && c->GetType() == type) SetChnSens(c, index);
  const GenericPlatform* platform = GW().GetPlatform();
  if (platform && platform->ReadCfgInt("Tracce", "PoolEEGSens", 0) != 0)
    for (MontageType& montage : m_pFile->GetMontageList())
      for (auto it = montage.BeginChn(); it != montage.EndChn(); ++it)
        if (it->GetType() == type) it->SetSens(static_cast<Sens::ep_height>(index));
  RefreshChnInfo();
}

// Appends to the list without clearing it, so the returned size includes what the caller had put
// in. A selected type of -1 accepts every channel.
unsigned long long TracceEx::GetChannelsOfType(std::list<ChnType*>& list) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return list.size();
  for (unsigned int i = 0; i < trace->GetNumTraces(); ++i)
    if (ChnType* c = trace->GetChn(i); c && (m_nSelType == -1 || c->GetType() == m_nSelType))
      list.push_back(c);
  return list.size();
}

// Acts on the chosen channel if there is one, otherwise on the channels of the chosen type, or on
// all of them when no type is chosen.
void TracceEx::EvCbSens(int index) {
  if (m_pSelChn) {
    SetChnSens(m_pSelChn, static_cast<unsigned>(index));
  } else {
    std::list<ChnType*> list;
    GetChannelsOfType(list);
    for (ChnType* c : list) SetChnSens(c, static_cast<unsigned>(index));
  }
  RefreshChnInfo();
  NotifyChannelsChanged();
}

// The recording changes its montage first, because the drawer, the colours and the channel
// selector all work on the channels of the new one.
void TracceEx::EvCbMontage(int index, int second) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  if (second == 0) m_bFirstMontage = index == 0;
  m_pFile->ChangeMntg(index, false, nullptr);
  if (m_pTrax) m_pTrax->SetMontage(trace->GetMtg(), true);
  for (unsigned int i = 0; i < trace->GetNumTraces(); ++i)
    if (ChnType* c = trace->GetChn(i)) c->ComputeColor();
  SetWholeRect();
  FillChnCombo();
  // This window has just taken the new montage over itself, so the mark its own listener may have
  // left is dropped.
  m_lMontageUpdate->m_bPending = false;
  ResetChnSelection();
  setFocus();
}

// The mark is cleared even if the window has no montage selector, so that focusInEvent does not
// repeat the work.
void TracceEx::FillMontageCombo() {
  if (m_pCbMontage && m_pFile) {
    viewercore::SelectorFill fill(m_pCbMontage);
    // The address goes along as data, so Select notices a replaced montage even if the name is the
    // same.
    for (MontageType& m : m_pFile->GetMontageList()) fill.Add(m.GetName(), &m);
    fill.Select(m_pFile->GetMtgIndex());
  }
  m_lMontageSelect->m_bPending = false;
}

void TracceEx::RefreshMontageSelectors() {
  FillMontageCombo();
  FillChnCombo();
}

// Names this window's own listener as the source: the other listeners hear of the change, and this
// window does not reload for its own edit.
void TracceEx::NotifyChannelsChanged() {
  if (m_pFile) m_pFile->GetMontageList().m_mfUpdated.Set(m_lMontageList.get());
}

// Lists "All Types" first, then one entry a type, then one a channel. EvCbChannel works out its
// choice from these positions, so the two must be changed together.
void TracceEx::FillChnCombo() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pCbChannel || !trace) return;
  viewercore::SelectorFill fill(m_pCbChannel);
  fill.Add("All Types");
  int selected = 0;
  MontageType const* mtg = trace->GetMtg();
  if (mtg) {
    for (int type : mtg->GetChnTypeSet()) {
      const int item = fill.Add(SensorType::GetTypeStringFromCode(type), static_cast<long long>(type));
      // A type is marked only when no channel is chosen; if neither is found, entry 0 stays
      // selected.
      if (!m_pSelChn && type == m_nSelType) selected = item;
    }
    for (unsigned int i = 0; i < trace->GetNumTraces(); ++i) {
      ChnType* c = trace->GetChn(i);
      const int item = fill.Add(c->GetLabel(), c);
      if (c == m_pSelChn) selected = item;
    }
  }
  fill.Select(selected);
}

// Decodes the position by the layout of FillChnCombo. With 2 types, item 0 means all, items 1 and
// 2 are types, and item 4 is channel 4 - 2 - 1 = 1.
void TracceEx::EvCbChannel(int item) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  const int types = trace && trace->GetMtg() ? static_cast<int>(trace->GetMtg()->GetChnTypeSet().size()) : 0;
  m_pSelChn = nullptr;
  m_nSelType = -1;
  if (item > 0 && item <= types) {
    m_nSelType = m_pCbChannel->itemData(item).toInt();
  } else if (item > types && trace) {
    m_pSelChn = trace->GetChn(static_cast<unsigned>(item - types - 1));
  }
  UpdateChnInfoBar();
  setFocus();
}

void TracceEx::FillProcFilterCombo() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pCbFilter || !trace) return;
  viewercore::SelectorFill fill(m_pCbFilter);
  // Stays -1, no selection, if the trace has no filter or m_pFilterProc is not among its filters.
  int selected = -1;
  for (ProcBase* proc : trace->GetProcessors())
    if (auto* filter = dynamic_cast<ProcFilterSensorsList*>(proc)) {
      const int item = fill.Add(filter->GetDescr(), filter);
      if (filter == m_pFilterProc) selected = item;
    }
  fill.Select(selected);
}

// Makes the chosen filter the current one. No reload is written here: raising its flag without a
// source also reaches this window's listener, which reloads through FilterChanged.
void TracceEx::EvCbFilter(int item) {
  if (!m_pCbFilter || item < 0 || item >= m_pCbFilter->count()) return;
  // The item's data is the processor's address.
  auto* filter = reinterpret_cast<ProcFilterSensorsList*>(
      static_cast<quintptr>(m_pCbFilter->itemData(item).toLongLong()));
  if (!filter) return;
  m_pFilterProc = filter;
  filter->m_mfProcBaseFlag.Set(nullptr);
  // The processors page shows the chosen filter with its live form.
  if (m_pProcPage) m_pProcPage->OnChange(filter);
  RefreshChnInfo();
  setFocus();
}

// The button has already changed when the command arrives, so its state is the wanted one and is
// not inverted here.
void TracceEx::CmFilterOnOff() {
  if (!m_pFilterProc || !m_pBtnOnOff) return;
  const bool on = m_pBtnOnOff->GetButtonState() == PButtonGadget::Down;
  {
    // The pause covers SetEnable only and ends with the block. The window reloads by itself right
    // after, so it does not depend on the flag for that.
    PauseManagedFlag pause(m_pFilterProc->m_mfProcBaseFlag, nullptr);
    m_pFilterProc->SetEnable(nullptr, on);
  }
  ReloadData(m_pFile);
  RefreshChnInfo();
}

// Goes back to all types without touching the selector; a caller that wants it to show this must
// call FillChnCombo afterwards.
void TracceEx::ResetChnSelection() {
  m_nSelType = -1;
  m_pSelChn = nullptr;
  UpdateChnInfoBar();
  if (m_pTrax) m_pTrax->SetChnSelected(nullptr);
}

// The settings are not opened here but by the receiver of the message; without a receiver only the
// focus returns to the traces.
void TracceEx::CmFilterSettings() {
  if (QObject* messages = GW().m_pDataMessWin.data())
    widgetextras::SendWindowMessage(messages, kCommandMessage, CM_FILTER_SETTINGS, 0);
  setFocus();
}

// Shows the current montage and takes it over only on a result of 1. The window updates itself
// first and then announces the change under its own listener, so it is not called back.
void TracceEx::CmTraceInfo() {
  const int index = m_pFile ? m_pFile->GetMtgIndex() : -1;
  MontageType* montage = index >= 0 ? m_pFile->GetMontageList().GetUserMontage(index) : nullptr;
  if (montage && ViewMontageInfo(this, montage, false) == 1) {
    if (m_pTrax) m_pTrax->SetMontage(montage, true);
    ReloadData(m_pFile);
    RefreshChnInfo();
    m_pFile->GetMontageList().m_mfSelected.AppendTopic("Modified Montage", m_lMontageUpdate.get(), "",
                                                       nullptr);
  }
  setFocus();
}

void TracceEx::focusInEvent(QFocusEvent* event) {
  TracceBase::focusInEvent(event);
  if (!m_pFile) return;
  if (GW().m_pFrame) {
    // "patient - file", or the file alone when the recording names no patient.
    const QString patient = QString::fromStdString(m_pFile->GetPatientName()).trimmed();
    const QString file = QString::fromStdString(m_pFile->GetMainFileName());
    GW().m_pFrame->setWindowTitle(patient.isEmpty() ? file : patient + " - " + file);
  }
  // The montage changed since the selectors were last filled, so both are filled again and the
  // drawer gets the new montage. FillMontageCombo clears the mark, which is why the check comes
  // before it.
  if (m_lMontageSelect->m_bPending) {
    FillMontageCombo();
    FillChnCombo();
    m_lMontageUpdate->m_bPending = false;
    if (m_pTrax && m_pFile->GetTIT()) m_pTrax->SetMontage(m_pFile->GetTIT()->GetMtg(), true);
  } else {
    FillChnCombo();
  }
  // Before the first show event the window has no layout to share, so the side bar waits for
  // showEvent.
  if (m_bShown) PlaceSideBar();
}

void TracceEx::showEvent(QShowEvent* event) {
  TracceBase::showEvent(event);
  m_bShown = true;
  // The host hands the window the focus as it first shows, before the window
  // is set up and has its drawer: the side bar left out then is made once the
  // open has laid the window out, so that the pane gets its share of a real width.
  if (hasFocus()) QTimer::singleShot(0, this, [this] { PlaceSideBar(); });
}

// May be called on every focus: it does nothing once a side bar exists or while the window is not
// in a splitter.
void TracceEx::PlaceSideBar() {
  // The side bar goes beside the traces once the window sits in its splitter.
  auto* host = qobject_cast<QSplitter*>(parentWidget());
  if (!m_pSideBar && GetPaneSplitter() && host && host->indexOf(this) >= 0) CreateSideBar();
}

// --- paging ---------------------------------------------------------------------

void TracceEx::GoTo(long long first, bool align) {
  // Limited to half the int range, so that the narrowing cannot wrap and page lengths can still be
  // added. Starts before 0 or past the end are passed on to ResetIndexes as they are.
  m_FirstSmpl = static_cast<int>(std::clamp<long long>(first, INT32_MIN / 2, INT32_MAX / 2));
  ResetIndexes(true, align);
}

void TracceEx::CmTrxNextPage() {
  if (m_pTrax && m_pFile)
    GoTo(static_cast<long long>(m_pFile->GetTIT()->m_nViewStartSmpl) + m_pTrax->GetScreenSmpl());
}
// The start is widened to 64 bits, so a page of 2000 back from sample 0 reaches GoTo as -2000.
void TracceEx::CmTrxPrevPage() {
  if (m_pTrax && m_pFile)
    GoTo(static_cast<long long>(m_pFile->GetTIT()->m_nViewStartSmpl) - m_pTrax->GetScreenSmpl());
}
// The sampling rate of the data in memory is the number of samples in one second, and thus the
// step.
void TracceEx::CmTrxNextSec() {
  if (m_pFile)
    GoTo(static_cast<long long>(m_pFile->GetTIT()->m_nViewStartSmpl) + m_pFile->GetTIT()->GetMemDataSR());
}
void TracceEx::CmTrxPrevSec() {
  if (m_pFile)
    GoTo(static_cast<long long>(m_pFile->GetTIT()->m_nViewStartSmpl) - m_pFile->GetTIT()->GetMemDataSR());
}
void TracceEx::CmTrxChgBegin() { GoTo(0); }
// Puts the last page at the end: 12000 samples and a page of 2000 give 10000. A recording of 1500
// gives -500, which goes to GoTo as a negative start.
void TracceEx::CmTrxChgEnd() {
  if (m_pTrax && m_pFile)
    GoTo(static_cast<long long>(m_pFile->GetTIT()->GetNumRealSamples(0)) - m_pTrax->GetScreenSmpl());
}

// Centres the page on the sample and keeps it inside the recording. With 10000 samples and a page
// of 2000, sample 5000 starts the page at 4000, while sample 300 would give -700 and starts it at
// 0.
int TracceEx::EvGotoSample(long long sample) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax) return 1;
  const long long screen = m_pTrax->GetScreenSmpl();
  trace->m_nViewLenSmpl = static_cast<unsigned int>(screen);
  const long long last = trace->GetLastSecondRealSample(0);
  const long long n = trace->GetNumRealSamples(0);
  // Signed all the way: a recording shorter than a page starts at 0.
  long long first = std::min(last, std::max(sample, 0LL)) - screen / 2;
  // The outer limit is 0 and must be applied last: 1500 samples with a page of 2000 make n -
  // screen -500, which then becomes 0.
  first = std::max(0LL, std::min(first, n - screen));
  m_FirstSmpl = static_cast<int>(first);
  ResetIndexes(false, false);
  update();
  return 1;
}

// Turning forward goes back in time. Control moves a whole page and wins over the left button,
// which changes the sensitivity instead; without either the step is an eighth of a second. A delta
// of 0, as from a purely sideways wheel, is ignored.
void TracceEx::EvMouseWheel(int keys, int delta) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax || delta == 0) return;
  const long long screen = m_pTrax->GetScreenSmpl();
  const long long first = trace->m_nViewStartSmpl;
  if (keys & kKeyControl) {
    m_FirstSmpl = static_cast<int>(delta > 0 ? first - screen : first + screen);
  } else if (keys & kKeyLButton) {
    StepChannelSens(delta > 0 ? -1 : 1);
    RefreshChnInfo();
    NotifyChannelsChanged();
    return;
  } else {
    // Whole samples only: a rate of 256 gives 32, a rate of 100 gives 12.
    const long long eighth = trace->GetMemDataSR() / 8;
    m_FirstSmpl = static_cast<int>(delta > 0 ? first - eighth : first + eighth);
  }
  ResetIndexes(true, false);
}

void TracceEx::wheelEvent(QWheelEvent* event) {
  int keys = 0;
  if (event->modifiers() & Qt::ControlModifier) keys |= kKeyControl;
  if (event->buttons() & Qt::LeftButton) keys |= kKeyLButton;
  EvMouseWheel(keys, event->angleDelta().y());
  event->accept();
}

// --- display switches -----------------------------------------------------------

void TracceEx::CmShowGrid() {
  if (!m_pTrax) return;
  m_pTrax->ShowGrid(!m_pTrax->GetShowGrid());
  // Stored at once, so the switch is remembered even if the settings are not saved when the window
  // closes.
  WriteChildInt("ShowGrid", m_pTrax->GetShowGrid() ? 1 : 0);
  UpdateMenu();
  update();
}

void TracceEx::CmShowEvents() {
  if (!m_pTrax) return;
  m_pTrax->ShowEvents(!m_pTrax->GetShowEvents());
  WriteChildInt("ShowEvents", m_pTrax->GetShowEvents() ? 1 : 0);
  UpdateMenu();
  update();
}

void TracceEx::CmShowVerticalLines() {
  if (!m_pTrax) return;
  m_pTrax->ShowVerticalLines(!m_pTrax->GetShowVerticalLines());
  WriteChildInt("ShowVerticalLines", m_pTrax->GetShowVerticalLines() ? 1 : 0);
  UpdateMenu();
  update();
}

// --- messages -------------------------------------------------------------------

bool TracceEx::EvCommand(int id) {
  switch (id) {
    case CM_LIB_EDIT_PROCESSORS:
      ViewProcessors(this, m_pFile);
      return true;
    case CM_FILTER_ONOFF:
      CmFilterOnOff();
      return true;
    case CM_NOTCH1:
      CmNotch1();
      return true;
    case CM_NOTCH2:
      CmNotch2();
      return true;
    case CM_FILTER_SETTINGS:
      CmFilterSettings();
      return true;
    case CM_FILTERS_CHANGED:
      ReprocessAndRefresh();
      return true;
    default:
      // Copy, save and print of the picture belong to every data window.
      return EvChildCommand(id);
  }
}

// Here the control's id arrives as the message number and the chosen entry as the index. False
// means the id is none of these selectors, and event() goes on to the base class.
bool TracceEx::EvComboChoice(int id, int index) {
  switch (id) {
    case IDC_CB_SENS:
      EvCbSens(index);
      return true;
    case IDC_CB_CHANNEL:
      EvCbChannel(index);
      return true;
    case IDC_CB_FILTER:
      EvCbFilter(index);
      return true;
    case CM_HIPASS1:
      CmHiPass1(index);
      return true;
    case CM_LOPASS1:
      CmLoPass1(index);
      return true;
    case CM_HIPASS2:
      CmHiPass2(index);
      return true;
    case CM_LOPASS2:
      CmLoPass2(index);
      return true;
    default:
      return false;
  }
}

// Unpacks message events in a fixed order: commands, go to a sample, changed channel, selector
// choices. Numbers that match none of these go to the base class like ordinary Qt events.
bool TracceEx::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    const int number = static_cast<int>(message->Message());
    if (message->Message() == kCommandMessage) {
      // The result tells the sender whether the command was known; the message itself counts as
      // handled either way.
      message->SetResult(EvCommand(static_cast<int>(message->WParam())) ? 1 : 0);
      return true;
    }
    if (number == WM_GOTO_SAMPLE) {
      message->SetResult(EvGotoSample(message->LParam()));
      return true;
    }
    if (number == WM_CHN_CHANGED) {
      ChnChanged(reinterpret_cast<ChnType*>(message->WParam()));
      return true;
    }
    if (EvComboChoice(number, static_cast<int>(message->WParam()))) {
      message->SetResult(1);
      return true;
    }
  }
  return TracceBase::event(event);
}

// Commands sent to the hosting splitter are treated just as those sent to this window. Other
// events of the splitter go on to the base class.
bool TracceEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetPaneSplitter() && event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage) {
      message->SetResult(EvCommand(static_cast<int>(message->WParam())) ? 1 : 0);
      return true;
    }
  }
  return TracceBase::eventFilter(watched, event);
}

// Moves the sensitivity by one step, for the chosen channel alone if there is one. The wheel
// handler repaints and notifies afterwards, so this does neither.
void TracceEx::StepChannelSens(int direction) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || direction == 0) return;
  // Stays put at both ends: stepping down from 0 gives 0, and stepping up from kMaxSensIndex gives
  // kMaxSensIndex.
  auto step = [direction](int index) {
    if (direction < 0 && index > 0) return index - 1;
    if (direction > 0 && index <= kMaxSensIndex - 1) return index + 1;
    return index;
  };
  if (m_pSelChn) {
    SetChnSens(m_pSelChn, static_cast<unsigned>(step(m_pSelChn->GetSens())));
    return;
  }
  // Without a chosen channel, only channels whose type code has this bit set are stepped;
  // m_nSelType plays no part here, unlike in EvCbSens.
  for (unsigned int i = 0; i < trace->GetNumTraces(); ++i)
    if (ChnType* c = trace->GetChn(i); c && (c->GetType() & 0x20000))
      SetChnSens(c, static_cast<unsigned>(step(c->GetSens())));
}
