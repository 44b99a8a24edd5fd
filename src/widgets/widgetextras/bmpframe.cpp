/*
 * Routes menu and toolbar commands to one virtual handler and keeps an MDI frame's menus converted
 * for the owner-drawing painter. SetMenu and EvInitMenu both run the painter's RemapMenu over the
 * bar and then HookMenus, which connects actions and watches submenus; eventFilter starts the pass
 * again when menu items are added or changed. A dynamic property marks what is already connected,
 * so the passes can be repeated. The client and the child windows hold no painter but look it up
 * through their parents. Create runs SetupWindow once, at the first show if nobody called it
 * earlier.
 */
#include "widgets/widgetextras/bmpframe.h"

#include <QAction>
#include <QActionEvent>
#include <QChildEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kHooked[] = "qexBmpMenuHooked";
// Counts the terminating zero, so a hint taken from the painter has at most 254 bytes.
constexpr int kHintBuffer = 255;

}  // namespace

TBmpMenuDecoratedMDIFrame::TBmpMenuDecoratedMDIFrame(const char* title, int menuResId, int dpi,
                                                     TBmpMenuMDIClient* client, bool trackMenuSelection,
                                                     PModule* module)
    : QMainWindow(nullptr), m_client(client), m_module(module), m_trackMenuSelection(trackMenuSelection) {
  setWindowTitle(QString::fromUtf8(title ? title : ""));
  // The painter must exist before SetMenu below, which converts the new bar through it.
  m_bmpMenu = std::make_unique<TBmpMenu>(dpi, module);
  if (m_client) setCentralWidget(m_client);
  if (menuResId && module) {
    m_menuSource = module->LoadMenu(menuResId);
    if (m_menuSource) {
      auto* bar = new QMenuBar;
      // The bar only shares these actions and does not own them, so m_menuSource has to live as
      // long as the bar shows them.
      bar->addActions(m_menuSource->actions());
      SetMenu(bar);
    }
  }
}

TBmpMenuDecoratedMDIFrame::~TBmpMenuDecoratedMDIFrame() {
  // The children go first, while the frame, its menus and toolbars, which they
  // take their parts out of, are whole.
  if (m_client) {
    // takeCentralWidget passes ownership to the caller, so the delete below is the only one.
    QWidget* client = takeCentralWidget();
    m_client = nullptr;
    delete client;
  }
  // Explicit, because by declaration order the painter would be destroyed after m_menuSource; here
  // it can still take its style and records off those menus.
  m_bmpMenu.reset();
}

// Reads menuWidget because menuBar() would create an empty bar where there is none; this gives
// null instead.
QMenuBar* TBmpMenuDecoratedMDIFrame::GetMenu() const { return dynamic_cast<QMenuBar*>(menuWidget()); }

bool TBmpMenuDecoratedMDIFrame::SetMenu(QMenuBar* menu) {
  if (!menu) return false;
  setMenuBar(menu);
  menu->installEventFilter(this);
  m_bmpMenu->RemapMenu(m_module, menu, false);
  HookMenus(menu);
  return true;
}

// An action without a command identifier stays unmarked, so a later pass connects it once it has
// one. An action shared by a menu and a toolbar gets a single connection, from whichever pass
// meets it first.
void TBmpMenuDecoratedMDIFrame::HookAction(QAction* action) {
  // Each command reaches the frame once, however it is started: from a menu,
  // a tool button or its shortcut.
  if (!action || !widgetextras::CommandId(action) || action->property(kHooked).toBool()) return;
  action->setProperty(kHooked, true);
  connect(action, &QAction::triggered, this, [this, action] { EvActionCommand(action); });
}

// The mark only prevents a second filter and connection on a submenu. The recursion goes on below
// marked submenus too, since actions may have been added there.
void TBmpMenuDecoratedMDIFrame::HookMenus(QWidget* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    HookAction(action);
    QMenu* sub = action->menu();
    if (!sub) continue;
    if (!sub->property(kHooked).toBool()) {
      sub->setProperty(kHooked, true);
      sub->installEventFilter(this);
      connect(sub, &QMenu::aboutToShow, this, [this] { EvInitMenu(); });
    }
    HookMenus(sub);
  }
}

void TBmpMenuDecoratedMDIFrame::EvInitMenu() {
  QMenuBar* bar = GetMenu();
  if (!bar || m_remapping) return;
  // An action changed during the conversion would lead back here through eventFilter; the flag
  // ends that nested call at once.
  m_remapping = true;
  m_bmpMenu->RemapMenu(m_module, bar, false);
  HookMenus(bar);
  m_remapping = false;
}

std::string TBmpMenuDecoratedMDIFrame::GetHintText(unsigned int id, TBmpMenu::THintText kind) const {
  char buffer[kHintBuffer];
  if (m_bmpMenu->PreGetHintText(GetMenu(), id, buffer, kHintBuffer, kind) > 0) return buffer;
  QAction* action = widgetextras::FindCommand(GetMenu(), static_cast<int>(id));
  if (!action) {
    for (QToolBar* bar : findChildren<QToolBar*>()) {
      action = widgetextras::FindCommand(bar, static_cast<int>(id));
      if (action) break;
    }
  }
  return action ? action->toolTip().toStdString() : std::string();
}

void TBmpMenuDecoratedMDIFrame::Create() {
  if (m_setUp) return;
  // Set before the call, so that a SetupWindow which shows the frame does not start itself again.
  m_setUp = true;
  SetupWindow();
}

void TBmpMenuDecoratedMDIFrame::SetupWindow() {}

bool TBmpMenuDecoratedMDIFrame::EvCommand(int) { return false; }

bool TBmpMenuDecoratedMDIFrame::EvActionCommand(QAction* action) {
  return EvCommand(widgetextras::CommandId(action));
}

void TBmpMenuDecoratedMDIFrame::showEvent(QShowEvent* event) {
  Create();
  QMainWindow::showEvent(event);
}

void TBmpMenuDecoratedMDIFrame::childEvent(QChildEvent* event) {
  // Toolbars docked in the frame send their commands here and take their
  // tooltips from the menus.
  if (event->type() == QEvent::ChildPolished) {
    // ChildPolished comes when the child is fully constructed; at ChildAdded the cast to QToolBar
    // could still fail. Buttons and actions present now are taken here, later ones in eventFilter.
    if (auto* bar = dynamic_cast<QToolBar*>(event->child()); bar && !bar->property(kHooked).toBool()) {
      bar->setProperty(kHooked, true);
      bar->installEventFilter(this);
      for (QObject* child : bar->children()) child->installEventFilter(this);
      for (QAction* action : bar->actions()) HookAction(action);
    }
  }
  QMainWindow::childEvent(event);
}

bool TBmpMenuDecoratedMDIFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      // Buttons added later need the filter as well, or their tooltip events would not arrive
      // here.
      if (dynamic_cast<QToolBar*>(watched))
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
      break;
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
      // New items of the menu bar or its menus are converted before they show.
      if (dynamic_cast<QMenuBar*>(watched) || dynamic_cast<QMenu*>(watched)) EvInitMenu();
      if (dynamic_cast<QToolBar*>(watched)) HookAction(static_cast<QActionEvent*>(event)->action());
      break;
    case QEvent::ToolTip:
      if (auto* button = dynamic_cast<QToolButton*>(watched)) {
        const int id = widgetextras::CommandId(button->defaultAction());
        const std::string hint =
            id ? GetHintText(static_cast<unsigned>(id), TBmpMenu::htTooltip) : std::string();
        // Returning true stops the button from showing its own tooltip; with an empty hint the
        // event goes on to it.
        if (!hint.empty()) {
          QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(hint),
                             button);
          return true;
        }
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- client ---------------------------------------------------------------------------

TBmpMenuMDIClient::TBmpMenuMDIClient(PModule* module) : QMdiArea(nullptr), m_module(module) {}

TBmpMenuMDIClient::~TBmpMenuMDIClient() = default;

TBmpMenu* TBmpMenuMDIClient::GetBmpMenu() const {
  auto* frame = dynamic_cast<TBmpMenuDecoratedMDIFrame*>(parentWidget());
  return frame ? frame->GetBmpMenu() : nullptr;
}

// --- child ----------------------------------------------------------------------------

TBmpMenuMDIChild::TBmpMenuMDIChild(TBmpMenuMDIClient& client, const char* title, QWidget* clientWnd,
                                   bool shrinkToClient, PModule* module)
    : QMdiSubWindow(nullptr), m_module(module) {
  setWindowTitle(QString::fromUtf8(title ? title : ""));
  if (clientWnd) setWidget(clientWnd);
  client.addSubWindow(this);
  // sizeHint takes in the contents, so it is read after setWidget.
  if (shrinkToClient && clientWnd) resize(sizeHint());
  connect(systemMenu(), &QMenu::aboutToShow, this, [this] {
    if (TBmpMenu* painter = GetBmpMenu()) painter->RemapMenu(m_module, systemMenu(), false);
  });
}

TBmpMenuMDIChild::~TBmpMenuMDIChild() = default;

TBmpMenu* TBmpMenuMDIChild::GetBmpMenu() const {
  auto* client = dynamic_cast<TBmpMenuMDIClient*>(mdiArea());
  return client ? client->GetBmpMenu() : nullptr;
}

void TBmpMenuMDIChild::Create() {
  if (m_setUp) return;
  m_setUp = true;
  SetupWindow();
}

void TBmpMenuMDIChild::showEvent(QShowEvent* event) {
  Create();
  QMdiSubWindow::showEvent(event);
}
