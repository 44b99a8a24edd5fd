/*
 * Implements the base widget of the data windows, which a frame hosts as MDI children. The
 * constructor takes a numbered slot and builds the splitter, the first show runs SetupWindow to
 * add bars, button and menu to the frame, closing asks CanClose and saves the settings, and the
 * destructor takes the additions out again. The GlobalWindow holds the state shared between
 * windows: the current child, the last focused one, the visible mask and the tool buttons by slot.
 * Focus changes use it to swap one window's bars and status text for another's. Painting goes
 * through Paint, which prepares the painter and calls Draw.
 */
#include "widgets/panekit/thechild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFont>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/os/muldiv.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/textconv.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/panekit/palettedlg.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/panesplitter.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

// Formatted texts of the messages are at most 255 bytes, composed reports 274.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxReport = 274;
constexpr size_t kMaxFaceName = 31;
constexpr size_t kMaxMenuItem = 127;

std::string Cut(std::string text, size_t bytes) {
  syscore::CutUtf8(text, bytes);
  return text;
}

// A null format gives an empty text. vsnprintf cuts a longer result to 255 bytes and always
// terminates it, so an oversized message is shortened, never written past the buffer.
std::string FormatV(const char* format, va_list args) {
  if (!format) return {};
  char buffer[kMaxText + 1];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return Cut(buffer, kMaxText);
}

}  // namespace

namespace panekit {

QFont ToQFont(const LogFont& font) {
  QFont out(QString::fromStdString(font.faceName));
  // The sign of the height is ignored, and 0 becomes 1 because Qt accepts only pixel sizes above
  // zero.
  out.setPixelSize(std::max(1, std::abs(font.height)));
  // A weight of 0 means none was given and becomes 400, the normal weight; others are held between
  // 100 and 900.
  out.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight ? font.weight : 400, 100, 900)));
  out.setItalic(font.italic);
  out.setUnderline(font.underline);
  out.setStrikeOut(font.strikeOut);
  return out;
}

}  // namespace panekit

TheChild::TheChild(GlobalWindow& gw, const char* name, PModule* module, const ChildResInfo& resInfo)
    : QWidget(nullptr), m_GW(gw), m_Module(module), m_ResInfo(resInfo) {
  m_Name = Cut(name ? name : "", kMaxName);
  m_Caption = Cut(m_Module ? m_Module->GetMsg2(m_Name.c_str(), "Caption") : std::string("Caption"), kMaxName);
  m_MenuText = Cut("&" + m_Caption, kMaxName);
  setObjectName(QString::fromStdString(m_Name));
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the widget before painting, so Paint has to cover the background itself
  // through FillBackground.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A negative code means no slot was free. The object still exists, but SetupWindow then does
  // nothing, and each use of the code as an index or shift has to test it first. The caption must
  // be set before this point because Error puts it into the message.
  m_WinCode = m_GW.TakeWinCode();
  if (m_WinCode < 0) {
    Error(3, "At most %d data windows can be open at a time. Close one of them first.",
          GlobalWindow::kMaxChildren);
  } else {
    m_GW.m_ToolButtons[static_cast<size_t>(m_WinCode)] = nullptr;
  }
  // The splitter gets this widget as its client and can become its parent, which matters for the
  // order of destruction.
  m_Splitter = new TMyPaneSplitter(nullptr, this);
  // The frame sends commands to the window its MDI child hosts: the splitter.
  m_Splitter->installEventFilter(this);
  ReWriteStatus();
}

namespace {

constexpr char kRowsReserve[] = "toolbarRowsReserve";

// The reserve is an empty toolbar that only takes up height. It is found again by its object name
// among the main window's direct children, so the data windows in one main window share it. With
// make false a missing reserve gives null.
QToolBar* RowsReserve(QMainWindow* harbor, bool make) {
  auto* reserve = harbor->findChild<QToolBar*>(kRowsReserve, Qt::FindDirectChildrenOnly);
  if (reserve || !make) return reserve;
  reserve = new QToolBar(harbor);
  reserve->setObjectName(kRowsReserve);
  reserve->setMovable(false);
  reserve->setFloatable(false);
  // A main window lists its toolbars in a popup menu; hiding this action keeps the reserve out of
  // it.
  reserve->toggleViewAction()->setVisible(false);
  reserve->setContextMenuPolicy(Qt::PreventContextMenu);
  return reserve;
}

// The reserve is taken out of the layout but not deleted, so KeepToolbarRows can use it again.
void TakeAwayRowsReserve(QMainWindow* harbor) {
  QToolBar* reserve = harbor ? RowsReserve(harbor, false) : nullptr;
  if (!reserve || harbor->toolBarArea(reserve) == Qt::NoToolBarArea) return;
  reserve->hide();
  // The line break is looked up through the bar, so it has to go while the bar is still in the
  // layout.
  if (harbor->toolBarBreak(reserve)) harbor->removeToolBarBreak(reserve);
  harbor->removeToolBar(reserve);
}

}  // namespace

TheChild::~TheChild() {
  // Focus changes while the window comes apart must not record it anywhere.
  m_bDying = true;
  // The test matters because shifting by a negative code is undefined.
  if (m_WinCode >= 0) m_GW.m_VisibleMask &= ~(1u << m_WinCode);
  m_GW.RemoveWin(this);

  // A QAction that is destroyed takes itself off the toolbars showing it, so the gadgets can go
  // before the bars.
  m_Gadgets2.clear();
  m_Gadgets3.clear();
  m_GadgetList.clear();

  if (m_ToolButton) {
    if (m_GW.m_pToolbar) m_GW.m_pToolbar->removeAction(m_ToolButton.get());
    m_ToolButton.reset();
  }
  if (m_WinCode >= 0) {
    // The entry is emptied before the code is given back, since another window may take the same
    // code and store its own button there.
    m_GW.m_ToolButtons[static_cast<size_t>(m_WinCode)] = nullptr;
    m_GW.ReleaseWinCode(m_WinCode);
  }
  // The window's own popup leaves the frame's menu bar with its menu.
  m_ChildMenu.reset();

  // Bars live in the harbor when one is set, otherwise in the frame. The methods that show and
  // hide them choose in the same way.
  QMainWindow* harbor = m_GW.m_pHarbor ? m_GW.m_pHarbor.data() : m_GW.m_pFrame.data();
  for (auto& bar : m_Toolbars) {
    if (!bar) continue;
    if (harbor) harbor->removeToolBar(bar);
    delete bar.data();
  }
  TakeAwayRowsReserve(harbor);

  // The splitter goes with its panes, unless it is going already (its host
  // window is being destroyed and takes this window with it).
  if (m_Splitter && !m_Splitter->IsBeingDestroyed()) {
    TMyPaneSplitter* splitter = m_Splitter;
    m_Splitter = nullptr;
    // Deleting a parent deletes its children. Detaching first keeps the splitter from destroying
    // this object a second time while its destructor is running.
    setParent(nullptr);
    delete splitter;
  }
  m_GW.RemoveWin(this);
}

// Asks the GlobalWindow first and then climbs the chain of parents. Null means the window is not
// hosted, so callers have to test the result.
QMdiSubWindow* TheChild::GetHost() const {
  if (QMdiSubWindow* host = m_GW.GetRelativeChild(const_cast<TheChild*>(this))) return host;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* host = dynamic_cast<QMdiSubWindow*>(w)) return host;
  return nullptr;
}

PToolbar* TheChild::GetToolbar(int index) const {
  return index >= 0 && index < 3 ? m_Toolbars[static_cast<size_t>(index)].data() : nullptr;
}

void TheChild::Create() {
  if (m_bSetUp) return;
  // Set before the call, so that a show event arriving during SetupWindow cannot start the set-up
  // again.
  m_bSetUp = true;
  SetupWindow();
}

// The order matters: the bars exist before CreateGadgets and CreateObjects run, the gadgets go
// onto the bars only once those two have filled the maps, and the tool button needs its slot and
// caption.
void TheChild::SetupWindow() {
  if (m_WinCode < 0) return;  // a refused window adds nothing to the frame
  for (auto& bar : m_Toolbars) {
    bar = new PToolbar(m_GW.m_pFrame);
    // The position in the array gives the number, so a window named Map would get MapToolbar1 to
    // MapToolbar3.
    bar->setObjectName(QStringLiteral("%1Toolbar%2").arg(objectName()).arg(&bar - m_Toolbars.data() + 1));
    bar->hide();
  }
  CreateGadgets();
  CreateObjects();
  if (m_Splitter) m_Splitter->Create();
  for (auto& [key, gadget] : m_Gadgets2)
    if (gadget) m_Toolbars[1]->addAction(gadget.get());
  for (auto& [key, gadget] : m_Gadgets3)
    if (gadget) m_Toolbars[2]->addAction(gadget.get());
  LoadUserSettings();
  m_ClientRect = rect();

  QMdiSubWindow* host = GetHost();
  if (host && m_Module) {
    const int iconId = m_ResInfo.m_SmallIconId ? m_ResInfo.m_SmallIconId : m_ResInfo.m_IconId;
    if (iconId) {
      const QIcon icon = m_Module->LoadIcon(iconId);
      if (!icon.isNull()) host->setWindowIcon(icon);
    }
  }
  WatchHost();

  m_ToolButton = std::make_unique<PButtonGadget>(m_Module, m_ResInfo.m_BitmapId, m_ResInfo.m_CommandId,
                                                 PButtonGadget::Exclusive, false, PButtonGadget::Up, false);
  m_ToolButton->setText(QString::fromStdString(m_Caption));
  m_GW.m_ToolButtons[static_cast<size_t>(m_WinCode)] = m_ToolButton.get();
  if (PToolbar* main = m_GW.m_pToolbar) {
    const QList<QAction*> actions = main->actions();
    const qsizetype anchor = m_GW.m_pButtonAnchor ? actions.indexOf(m_GW.m_pButtonAnchor.data()) : -1;
    // Right after the anchor; at the end without one.
    QAction* before = anchor >= 0 && anchor + 1 < actions.size() ? actions[anchor + 1] : nullptr;
    main->insertAction(before, m_ToolButton.get());
  }

  QMenuBar* bar =
      m_GW.m_hFrameMenu ? m_GW.m_hFrameMenu.data() : (m_GW.m_pFrame ? m_GW.m_pFrame->GetMenu() : nullptr);
  if (m_ResInfo.m_MenuId && m_Module) {
    m_ChildMenu = m_Module->LoadMenu(m_ResInfo.m_MenuId);
    if (m_ChildMenu) {
      m_ChildMenu->setTitle(QString::fromStdString(m_MenuText));
      // The frame leaves the items of a data window's own menu in the state
      // the window gives them (TheFrame::UpdateCommands).
      m_ChildMenu->setProperty("qexDataWindowMenu", true);
      // Its items act on this window even while another one is active.
      m_ChildMenu->setProperty("qexDataWindow", QVariant::fromValue(static_cast<QObject*>(this)));
      if (bar) {
        const QList<QAction*> top = bar->actions();
        // The popup becomes the second entry of the menu bar. With fewer than two entries the null
        // position appends it.
        bar->insertMenu(top.size() > 1 ? top[1] : nullptr, m_ChildMenu.get());
        if (QAction* item = widgetextras::FindCommand(bar, m_ResInfo.m_CommandId)) {
          const std::string text = Cut(m_Module->GetMsg2("Menu", "View") + " " + m_Caption, kMaxMenuItem);
          item->setText(QString::fromStdString(text));
        }
      }
    }
  }
  widgetextras::DisableCloseCommand(host);
  if (m_ChildMenu) {
    for (QAction* action : m_ChildMenu->actions()) {
      if (!action->menu()) continue;
      // The popup's title from the menu resource serves as the message key, looked up in the
      // section with the window's name.
      const std::string title = action->text().toStdString();
      action->setText(QString::fromStdString(m_Module->GetMsg2(m_Name.c_str(), title.c_str())));
    }
  }
  m_ToolButton->setEnabled(true);
}

// Saves the settings once, however often it is called, and does not delete the object. CloseWindow
// and closeEvent can therefore both run for the same window.
void TheChild::Destroy(int) {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  SaveUserSettings();
}

// True means that closing is allowed and the settings are stored; taking the window off the screen
// is left to the caller.
bool TheChild::CloseWindow() {
  if (!CanClose()) return false;
  Destroy(0);
  return true;
}

void TheChild::Draw(QPainter&, bool, QRect&) {}

void TheChild::LoadPreferences() { update(); }

// --- focus, size, paint -------------------------------------------------------------

bool TheChild::IsMinimised() const {
  QMdiSubWindow* host = GetHost();
  return host && host->isMinimized();
}

// Runs at set-up and at each show because the window may have no host yet or a different one. The
// filter and the connection move to the new host together, so an earlier host no longer reports
// here. Without a host the earlier watch stays.
void TheChild::WatchHost() {
  QMdiSubWindow* host = GetHost();
  if (!host || host == m_WatchedHost) return;
  if (m_WatchedHost) m_WatchedHost->removeEventFilter(this);
  disconnect(m_HostActivation);
  m_WatchedHost = host;
  host->installEventFilter(this);
  m_HostActivation = connect(host, &QMdiSubWindow::windowStateChanged, this,
                             [this](Qt::WindowStates before, Qt::WindowStates now) {
                               // Other state changes, such as maximising, send this signal too;
                               // only the step from inactive to active counts.
                               if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) HostActivated();
                             });
}

void TheChild::HostActivated() {
  // Before the first focus nothing is done here, so that OnFirstFocus is left to the real focus
  // event.
  if (m_bDying || m_GW.m_pCurrentChild == this || !m_bFirstFocus) return;
  EvSetFocus(nullptr);
  // The bars shown are this window's: the next window to take over removes
  // them, whether or not the keyboard focus ever came here.
  m_GW.m_pLastFocused = this;
}

// Moving from window A to B runs EvKillFocus on A, which records A as last focused, and then this
// method on B, which removes A's bars before showing its own. When focus returns to the same
// window, its bars are still there and nothing is redrawn.
void TheChild::EvSetFocus(QWidget* lostFocus) {
  if (m_bDying) return;
  if (!m_bFirstFocus) {
    m_bFirstFocus = true;
    OnFirstFocus(lostFocus);
  }
  TheChild* last = m_GW.m_pLastFocused;
  if (last != this) {
    if (last) {
      // A failure while the other window clears its bars is reported and goes no further, so this
      // window still shows its own and becomes current.
      try {
        last->RemoveSpeedAndStatus();
      } catch (const std::exception& e) {
        Exception(3, "EvSetFocus: %s", e.what());
      } catch (...) {
        Exception(3, "EvSetFocus");
      }
    }
    // A minimised window becomes current but puts no bars into the frame.
    if (!IsMinimised()) RedrawSpeedAndStatus();
  }
  m_GW.m_pCurrentChild = this;
}

void TheChild::EvKillFocus(QWidget*) {
  if (!m_bDying) m_GW.m_pLastFocused = this;
}

void TheChild::EvSize(bool minimised, const QSize& size) {
  // Each slot has one bit, so code 3 gives 8. A window without a slot gives 0 and leaves the mask
  // as it is.
  const uint32_t bit = m_WinCode >= 0 ? 1u << m_WinCode : 0;
  if (minimised) {
    m_GW.m_VisibleMask &= ~bit;
    // An empty mask means that no data window is left open on the desktop, so the button must not
    // stay pressed.
    if (m_GW.m_VisibleMask == 0 && m_ToolButton) m_ToolButton->SetButtonState(PButtonGadget::Up);
  } else {
    // Must be set before ScaleFont, which works from the height of this rectangle.
    m_ClientRect = QRect(QPoint(0, 0), size);
    // Both scales are relative to 1000 pixels: a width of 1500 gives 1.5.
    m_XScale = size.width() / 1000.0;
    m_YScale = size.height() / 1000.0;
    m_GW.m_VisibleMask |= bit;
    ScaleFont(m_ChildFont, m_FontPointSize);
  }
  update();
}

void TheChild::Paint(QPainter& dc, bool erase, QRect& rect) {
  // Areas under 100 square pixels are skipped too, for example 9 x 11 = 99.
  if (IsMinimised() || m_ClientRect.width() * m_ClientRect.height() < 100) return;
  dc.save();
  FillBackground(dc, rect);
  dc.setBackground(m_BkColor);
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setPen(m_FontColor);
  dc.setFont(panekit::ToQFont(m_ChildFont));
  // Override cursors need a QApplication. The answer is kept so that setting and restoring stay
  // paired even if Draw changes m_bWaitCursor.
  const bool wait = m_bWaitCursor && qobject_cast<QApplication*>(QCoreApplication::instance());
  if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
  // An exception must not leave Paint: the wait cursor would stay on and the painter's state would
  // not be restored.
  try {
    Draw(dc, erase, rect);
  } catch (const std::exception& e) {
    Exception(4, "%s - Draw: %s", m_Caption.c_str(), e.what());
  } catch (...) {
    Exception(4, "%s - Draw", m_Caption.c_str());
  }
  if (wait) QApplication::restoreOverrideCursor();
  dc.restore();
  m_bFirstPaint = false;
}

void TheChild::FillBackground(QPainter& dc, const QRect& rect) { dc.fillRect(rect, m_BkColor); }

void TheChild::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = rect();
  // Covers a first paint that comes before any size event. The whole widget is redrawn each time,
  // not just the region the event names.
  if (m_ClientRect.isNull()) m_ClientRect = area;
  Paint(painter, true, area);
}

void TheChild::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  EvSize(IsMinimised(), size());
}

void TheChild::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  EvSetFocus(nullptr);
}

void TheChild::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  EvKillFocus(QApplication::focusWidget());
}

void TheChild::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // A click into a window that is not current has to bring the focus over, which then runs
  // EvSetFocus.
  if (m_GW.m_pCurrentChild != this) setFocus(Qt::MouseFocusReason);
}

void TheChild::showEvent(QShowEvent* event) {
  Create();
  WatchHost();
  QWidget::showEvent(event);
}

void TheChild::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    // Ignoring the event keeps the window open, with its settings not yet saved.
    event->ignore();
    return;
  }
  Destroy(0);
  event->accept();
}

bool TheChild::event(QEvent* event) {
  // Messages carry their answer back in the event. Notify and clipboard messages always end here,
  // while a command ends here only if EvChildCommand accepts it; otherwise it goes on to QWidget.
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == GlobalWindow::kNotifyMessage) {
      message->SetResult(
          EvNotifyEvent(static_cast<int>(message->WParam()), static_cast<int>(message->LParam())));
      return true;
    }
    if (message->Message() == kCopyToClipMessage) {
      message->SetResult(
          CopyToClip(static_cast<int>(message->WParam()), static_cast<int>(message->LParam())));
      return true;
    }
    if (message->Message() == kCommandMessage && EvChildCommand(static_cast<int>(message->WParam()))) {
      message->SetResult(1);
      return true;
    }
  }
  return QWidget::event(event);
}

bool TheChild::eventFilter(QObject* watched, QEvent* event) {
  // Minimising or restoring the host need not resize this widget, so the state change itself
  // updates the visible mask. The event is not consumed.
  if (watched == m_WatchedHost && event->type() == QEvent::WindowStateChange) EvSize(IsMinimised(), size());
  if (watched == m_Splitter && event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage && EvChildCommand(static_cast<int>(message->WParam()))) {
      message->SetResult(1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- toolbars and status ------------------------------------------------------------

void TheChild::RedrawSpeedAndStatus() {
  if (m_GW.m_pToolbar) m_GW.m_pToolbar->SavePosition();
  if (m_ToolButton) m_ToolButton->SetButtonState(PButtonGadget::Down);
  QMainWindow* harbor = m_GW.m_pHarbor ? m_GW.m_pHarbor.data() : m_GW.m_pFrame.data();
  if (harbor) {
    // The window's bars go on a line of their own below the main toolbar.
    bool first = true;
    int width = 0;
    // Only bars 1 and 2 are shown, the ones SetupWindow fills with gadgets, and an empty bar is
    // left out.
    for (int index : {1, 2}) {
      PToolbar* bar = m_Toolbars[static_cast<size_t>(index)];
      if (!bar || bar->actions().isEmpty()) continue;
      if (first) harbor->addToolBarBreak(Qt::TopToolBarArea);
      // Bars wider together than the frame (a scaled screen, a narrow
      // window) take a line each: squeezed, a bar hides its controls.
      width += bar->sizeHint().width();
      // In a frame 1000 wide, bars of 600 and 500 add up to 1100, so the second starts a new line.
      if (!first && width > harbor->width() && !harbor->toolBarBreak(bar)) {
        harbor->addToolBarBreak(Qt::TopToolBarArea);
      }
      harbor->addToolBar(Qt::TopToolBarArea, bar);
      bar->show();
      first = false;
    }
  }
  // Has to follow the adding of the bars, because it measures the layout they produce.
  KeepToolbarRows();
  ReWriteStatus();
}

// Keeps the top of the central area at the same height when windows with fewer toolbar rows take
// over. Each window remembers where its own bars left that edge, and an empty bar fills the
// difference to the lowest edge among the open windows.
void TheChild::KeepToolbarRows() {
  QMainWindow* harbor = m_GW.m_pHarbor ? m_GW.m_pHarbor.data() : m_GW.m_pFrame.data();
  if (!harbor || !harbor->centralWidget() || !harbor->layout()) return;
  // The reserve has to be out of the layout before measuring, or its height would count as this
  // window's own.
  TakeAwayRowsReserve(harbor);
  // Where the windows' area begins below this window's bars, and the lowest
  // place any open window's bars left it.
  auto top = [harbor] {
    // Forces the pending layout to be carried out now; otherwise y() would still give the old
    // position.
    harbor->layout()->activate();
    return harbor->centralWidget()->y();
  };
  const int own = top();
  m_ToolbarBottom = own;
  int most = own;
  for (auto it = m_GW.GetWinBegin(); it != m_GW.GetWinEnd(); ++it)
    if (TheChild const* other = *it; other && !other->m_bDying) most = std::max(most, other->m_ToolbarBottom);
  if (most <= own) return;
  QToolBar* reserve = RowsReserve(harbor, true);
  // If this window's bars end at 60 and another's at 95, the reserve starts out 35 high.
  reserve->setFixedHeight(most - own);
  harbor->addToolBarBreak(Qt::TopToolBarArea);
  harbor->addToolBar(Qt::TopToolBarArea, reserve);
  reserve->show();
  // The row's own spacing comes on top of its height.
  if (const int over = top() - most; over != 0 && reserve->height() - over > 0) {
    reserve->setFixedHeight(reserve->height() - over);
    top();
  }
}

void TheChild::RemoveSpeedAndStatus() {
  QMainWindow* harbor = m_GW.m_pHarbor ? m_GW.m_pHarbor.data() : m_GW.m_pFrame.data();
  for (int index : {1, 2}) {
    PToolbar* bar = m_Toolbars[static_cast<size_t>(index)];
    if (!bar) continue;
    bar->hide();
    // A bar that was never added has no area and is only hidden. The frame's layout is touched
    // just for bars that are in it.
    if (harbor && harbor->toolBarArea(bar) != Qt::NoToolBarArea) {
      if (harbor->toolBarBreak(bar)) harbor->removeToolBarBreak(bar);
      harbor->removeToolBar(bar);
    }
  }
  // The next window's bars take the rows kept for them.
  TakeAwayRowsReserve(harbor);
  if (m_GW.m_pStatusText)
    m_GW.m_pStatusText->SetText("");
  else if (m_GW.m_pStatusBar)
    m_GW.m_pStatusBar->clearMessage();
}

void TheChild::SetStatus(const char* text) {
  // The text is kept in the window, so that RedrawSpeedAndStatus can show it again when the window
  // comes back to the front.
  m_Status = Cut(text ? text : "", kMaxStatus);
  ReWriteStatus();
}

void TheChild::ReWriteStatus() {
  // The text gadget takes precedence, and the status bar's own message line is used only without
  // it.
  if (m_GW.m_pStatusText)
    m_GW.m_pStatusText->SetText(m_Status.c_str());
  else if (m_GW.m_pStatusBar)
    m_GW.m_pStatusBar->showMessage(QString::fromStdString(m_Status));
}

// Keeps the button and the menu item with the same command id in step. An action that is not a
// PButtonGadget is ignored.
void TheChild::PressToolBtn(QAction* gadget, bool down) {
  auto* button = dynamic_cast<PButtonGadget*>(gadget);
  if (!button) return;
  try {
    button->SetButtonState(down ? PButtonGadget::Down : PButtonGadget::Up);
    CheckMenu(button->GetId(), down);
  } catch (const std::exception& e) {
    Exception(4, "SetButtonState: %s", e.what());
  } catch (...) {
    Exception(4, "SetButtonState");
  }
}

void TheChild::CheckMenu(int commandId, bool check) {
  QAction* item = widgetextras::FindCommand(m_ChildMenu.get(), commandId);
  if (!item) return;
  // Qt shows a tick only on a checkable action, so the item is made checkable first.
  item->setCheckable(true);
  item->setChecked(check);
}

// --- settings ---------------------------------------------------------------------------

int TheChild::ReadUserInt(const char* section, const char* key, int fallback) const {
  const UserType* user = m_GW.GetUser();
  // Without a user profile the fallback is returned, and the writing methods do nothing.
  return user ? user->GetInt(section, key, fallback) : fallback;
}

double TheChild::ReadUserDouble(const char* section, const char* key, double fallback) const {
  const UserType* user = m_GW.GetUser();
  return user ? user->GetDouble(section, key, fallback) : fallback;
}

std::string TheChild::ReadUserString(const char* section, const char* key, const char* fallback) const {
  const UserType* user = m_GW.GetUser();
  if (!user) return fallback ? fallback : "";
  // The first call passes no buffer and only asks for the length. The second fills a buffer with
  // one byte more for the terminator, which the resize then removes.
  const unsigned long long length = user->GetString(section, key, nullptr, 0, fallback);
  std::string value(static_cast<size_t>(length) + 1, '\0');
  user->GetString(section, key, value.data(), value.size(), fallback);
  value.resize(static_cast<size_t>(length));
  return value;
}

void TheChild::WriteUserInt(const char* section, const char* key, int value) const {
  if (UserType* user = m_GW.GetUser()) user->PutInt(section, key, value);
}

void TheChild::WriteUserDouble(const char* section, const char* key, double value) const {
  if (UserType* user = m_GW.GetUser()) user->PutDouble(section, key, value);
}

void TheChild::WriteUserString(const char* section, const char* key, const char* value) const {
  if (UserType* user = m_GW.GetUser()) user->PutString(section, key, value ? value : "");
}

int TheChild::ReadChildInt(const char* key, int fallback) const {
  // The window's name is the section, so windows with the same name share their settings.
  return ReadUserInt(m_Name.c_str(), key, fallback);
}

double TheChild::ReadChildDouble(const char* key, double fallback) const {
  return ReadUserDouble(m_Name.c_str(), key, fallback);
}

std::string TheChild::ReadChildString(const char* key, const char* fallback) const {
  return ReadUserString(m_Name.c_str(), key, fallback);
}

unsigned long long TheChild::ReadChildString(const char* key, char* buffer, unsigned long long size,
                                             const char* fallback) const {
  const UserType* user = m_GW.GetUser();
  if (!user) return syscore::CopyCfgText(fallback ? fallback : "", buffer, size);
  return user->GetString(m_Name.c_str(), key, buffer, size, fallback);
}

void TheChild::WriteChildInt(const char* key, int value) const { WriteUserInt(m_Name.c_str(), key, value); }

void TheChild::WriteChildDouble(const char* key, double value) const {
  WriteUserDouble(m_Name.c_str(), key, value);
}

void TheChild::WriteChildString(const char* key, const char* value) const {
  WriteUserString(m_Name.c_str(), key, value);
}

void TheChild::ReadUserFont(const char* prefix, panekit::LogFont& font) const {
  const std::string p = prefix ? prefix : "";
  // Keys are made of prefix and suffix: the prefix ChildFont gives ChildFontHgh for the height.
  auto get = [&](const char* suffix, int fallback) { return ReadChildInt((p + suffix).c_str(), fallback); };
  // The sign is dropped and heights above 256 are replaced: -12 becomes 12, and 300 becomes 8.
  font.height = std::abs(get("Hgh", 8));
  if (font.height > 256) font.height = 8;
  font.width = get("Wdh", 0);
  font.escapement = get("Esc", 0);
  font.orientation = get("Orn", 0);
  font.weight = get("Wgt", 400);
  font.italic = get("Itl", 0) != 0;
  font.underline = get("Und", 0) != 0;
  font.strikeOut = get("Stk", 0) != 0;
  font.charSet = get("ChS", 0);
  font.outPrecision = get("Prc", 0);
  font.clipPrecision = get("CPr", 0);
  font.quality = get("Qlt", 2);
  font.pitchAndFamily = get("Fam", 18);
  font.faceName = Cut(ReadChildString((p + "Nam").c_str(), "Verdana"), kMaxFaceName);
}

void TheChild::WriteUserFont(const char* prefix, const panekit::LogFont& font, int pointSize) const {
  const std::string p = prefix ? prefix : "";
  auto put = [&](const char* suffix, int value) { WriteChildInt((p + suffix).c_str(), value); };
  // The height in use is scaled to the window, so the unscaled size is stored when there is one.
  // Storing the scaled height would change the font a little with each save and load.
  put("Hgh", pointSize ? pointSize : font.height);
  put("Wdh", font.width);
  put("Esc", font.escapement);
  put("Orn", font.orientation);
  put("Wgt", font.weight);
  put("Itl", font.italic);
  put("Und", font.underline);
  put("Stk", font.strikeOut);
  put("ChS", font.charSet);
  put("Prc", font.outPrecision);
  put("CPr", font.clipPrecision);
  put("Qlt", font.quality);
  put("Fam", font.pitchAndFamily);
  WriteChildString((p + "Nam").c_str(), Cut(font.faceName, kMaxFaceName).c_str());
  if (const UserType* user = m_GW.GetUser()) user->Save();
}

void TheChild::LoadUserSettings() {
  ReadUserFont("ChildFont", m_ChildFont);
  // The stored height is the unscaled size. It is kept apart because ScaleFont overwrites the
  // height in m_ChildFont.
  m_FontPointSize = m_ChildFont.height;
  m_FontColor = widgetextras::FromColorRef(static_cast<unsigned long>(ReadChildInt("ChildFontColor", 0)));
}

void TheChild::SaveUserSettings() const {
  // The colour goes first, so the profile save of the font keeps it too.
  WriteChildInt("ChildFontColor", static_cast<int>(widgetextras::ColorRef(m_FontColor)));
  WriteUserFont("ChildFont", m_ChildFont, m_FontPointSize);
}

// --- choices ----------------------------------------------------------------------------

bool TheChild::ChooseColorA(QColor* color) {
  if (!color || !syscore::CanShowWindows()) return false;
  QColorDialog dialog(*color, this);
  QColorDialog::setCustomColor(0, QColor(1, 1, 1));
  // Fills the custom slots with greys from 16 to 240 in steps of 16.
  for (int i = 1; i < 16; ++i) QColorDialog::setCustomColor(i, QColor(16 * i, 16 * i, 16 * i));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  if (!chosen.isValid() || chosen == *color) return false;
  *color = chosen;
  return true;
}

bool TheChild::ChooseFontA(panekit::LogFont& font, QColor& color, int& pointSize) {
  if (!syscore::CanShowWindows()) return false;
  bool ok = false;
  QFont initial = panekit::ToQFont(font);
  const QFont chosen = QFontDialog::getFont(&ok, initial, this);
  if (!ok) return false;
  font.faceName = Cut(chosen.family().toStdString(), kMaxFaceName);
  font.weight = chosen.weight();
  font.italic = chosen.italic();
  font.underline = chosen.underline();
  font.strikeOut = chosen.strikeOut();
  // Qt reports -1 for a font whose size was set in pixels; the caller's earlier size then stays.
  const int points = chosen.pointSize() > 0 ? chosen.pointSize() : pointSize;
  pointSize = points;
  // Points are 1/72 inch, so 12 points at 96 DPI become 16 pixels.
  font.height = MulDiv(points, GetDPI(), 72);
  (void)color;  // the desktop's font dialog offers no colour: it stays
  return true;
}

bool TheChild::ChooseChildFont() {
  if (!ChooseFontA(m_ChildFont, m_FontColor, m_FontPointSize)) return false;
  SaveUserSettings();
  update();
  return true;
}

bool TheChild::ChoosePalette() {
  const int before = m_PalIndex;
  // The dialog presets its button from the process-wide index, so this window's own choice goes
  // there first.
  SetDlgPalIndex(m_PalIndex);
  if (!syscore::CanShowWindows()) return false;
  PaletteDlg dialog(this);
  dialog.exec();
  const int index = GetDlgPalIndex();
  // The dialog's result needs no test: after Cancel the index still equals the earlier one, which
  // counts as no change.
  if (index < 0 || index > 2 || index == before) return false;
  m_PalIndex = index;
  return true;
}

// --- messages ---------------------------------------------------------------------------

void TheChild::Msg(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  const MSWindow owner(const_cast<TheChild*>(this));
  // The finished text is passed as an argument and not as the format, so a percent sign in it is
  // not interpreted a second time.
  MyMessage(&owner, m_Caption.c_str(), "%s", text.c_str());
}

void TheChild::MyMsg(const char* title, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  const std::string caption = Cut(m_Caption + ": " + (title ? title : ""), 254);
  const MSWindow owner(const_cast<TheChild*>(this));
  MyMessage(&owner, caption.c_str(), "%s", text.c_str());
}

// Puts the kind and the caption in front, as in Error-->(Map): text, and cuts the whole to
// kMaxReport. The line number passed on is the one in this method, whichever method reported.
void TheChild::Report(bool exception, int severity, const std::string& text) const {
  const std::string report =
      Cut(std::string(exception ? "Exception-->(" : "Error-->(") + m_Caption + "): " + text, kMaxReport);
  const MSWindow owner(const_cast<TheChild*>(this));
  if (exception)
    NotifyNewException("TheChld", __LINE__, "Exception", "", 3, severity, &owner, "%s", report.c_str());
  else
    NotifyNewError("TheChld", __LINE__, "Error", "", 3, severity, &owner, "%s", report.c_str());
}

void TheChild::Error(int severity, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Report(false, severity, text);
}

void TheChild::Exception(int severity, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Report(true, severity, text);
}

void TheChild::LogMsg(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  const MSWindow owner(const_cast<TheChild*>(this));
  LogNewMessage("TheChld", __LINE__, "LogMsg", "", &owner, "%s: %s", m_Caption.c_str(), text.c_str());
}

// --- screen resolution --------------------------------------------------------------------

int TheChild::GetDPI() {
  const WidgetGUI gui;
  const int dpi = gui.GetDPI();
  // An unusable resolution falls back to 96, so callers can scale without testing for zero.
  return dpi > 0 ? dpi : 96;
}

// At 96 DPI the id 200 stays 200, and at 120 DPI it becomes 4296, so a bitmap needs an entry under
// both ids.
int TheChild::DPI_AWARE_BMP_ID(int bitmapId, int dpi) { return dpi < 100 ? bitmapId : bitmapId + 4096; }

int TheChild::DPI_AWARE_BMP_ID(int bitmapId) { return DPI_AWARE_BMP_ID(bitmapId, GetDPI()); }

// A length of 10 at 144 DPI becomes 15.
int TheChild::ScaleFrom96DPI(int length, int dpi) { return MulDiv(length, dpi, 96); }

int TheChild::ScaleFrom96DPI(int length) { return ScaleFrom96DPI(length, GetDPI()); }

namespace {

int ScreenHeight() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  // Zero stands for an unknown height and must be tested before dividing. The height is in Qt's
  // device-independent pixels, the same unit as the widget sizes it is compared with.
  return screen ? screen->size().height() : 0;
}

}  // namespace

// Scales by the window's share of the screen height: size 12 in a window 540 high on a screen of
// 1080 gives 6. Without a screen the height stays as it is.
int TheChild::ScaleFont(panekit::LogFont& font, int size) const {
  const int screen = ScreenHeight();
  if (screen <= 0) return font.height;
  font.height = MulDiv(size, m_ClientRect.height(), screen);
  return font.height;
}

double TheChild::GetFontScaling() const {
  const int screen = ScreenHeight();
  const double scale = screen > 0 ? static_cast<double>(m_ClientRect.height()) / screen : 0.0;
  // A missing screen or an empty window gives 1.0, so the result is always positive and can be
  // used as a divisor.
  return scale > 0.0 ? scale : 1.0;
}
