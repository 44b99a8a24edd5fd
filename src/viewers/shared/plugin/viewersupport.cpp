#include "viewers/shared/plugin/viewersupport.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <vector>

#include "formkit/formkit.h"
#include "viewers/shared/plugin/datamesswin.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace viewercore {

OpenGuard::OpenGuard() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer)) m_folder = buffer;
  if (qApp) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_cursor = true;
  }
}

OpenGuard::~OpenGuard() {
  RestoreFolder();
  if (m_cursor) QApplication::restoreOverrideCursor();
}

void OpenGuard::RestoreFolder() {
  if (!m_folder.empty() && chdir(m_folder.c_str()) != 0) m_folder.clear();
}

void ToolsMenu::Build(GlobalWindow* gw, PModule* module) {
  QMenuBar* bar = gw->m_hFrameMenu ? gw->m_hFrameMenu.data() : nullptr;
  if (!bar && gw->m_pFrame) bar = gw->m_pFrame->GetMenu();
  if (!bar) return;
  auto text = [module](char const* key) {
    return QString::fromStdString(module ? module->GetMsg2("MENU", key) : std::string(key));
  };
  auto* tools = new QMenu(text("Tools"), bar);
  tools->setObjectName(QStringLiteral("Tools"));
  auto add = [&](char const* key, int id) {
    QAction* action = widgetextras::NewCommand(tools, text(key), id);
    tools->addAction(action);
    return action;
  };
  // The command window carries all three.
  add("CM_LIB_BITMAP_OPTIONS", DataMessWin::CM_LIB_BITMAP_OPTIONS);
  tools->addSeparator();
  add("CM_LIB_EDIT_MONTAGE", DataMessWin::CM_LIB_EDIT_MONTAGE);
  tools->addSeparator();
  add("CM_LIB_EDIT_PROCESSORS", DataMessWin::CM_LIB_EDIT_PROCESSORS);
  const QList<QAction*> items = bar->actions();
  const int index = gw->GetNumWindows() + 1;
  QAction* before = index < items.size() ? items.at(index) : nullptr;
  m_menu = tools;
  m_bar = bar;
  m_action = bar->insertMenu(before, tools);
}

void ToolsMenu::Remove() {
  if (m_action && m_bar) m_bar->removeAction(m_action);
  delete m_menu.data();
  m_menu = nullptr;
  m_action = nullptr;
  m_bar = nullptr;
}

namespace {

// A hosted window restored from maximised or minimised takes most of the
// workspace when the size it had before is less: it was hosted before the
// workspace had its own size, and would come back as a few pixels of frame.
class RestoredSize : public QObject {
 public:
  explicit RestoredSize(QMdiSubWindow* host) : QObject(host), m_host(host) { host->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a window coming back from maximised or minimised: a window
    // brought forward or tiled keeps the size it has.
    constexpr Qt::WindowStates kAway = Qt::WindowMaximized | Qt::WindowMinimized;
    if (watched == m_host && event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & kAway) &&
        !(m_host->windowState() & kAway))
      // The frame puts its old geometry back after telling of the change.
      QTimer::singleShot(0, this, [this] { Fit(); });
    return false;
  }

 private:
  // Only the first time: a window hosted minimised comes back at the small
  // size it was made with. Later it comes back where it was placed (tiled,
  // moved or sized by the user), whatever its size.
  void Fit() {
    QMdiArea* mdi = m_host->mdiArea();
    if (m_placed || !mdi || m_host->isMaximized() || m_host->isMinimized()) return;
    m_placed = true;
    const QSize area = mdi->viewport()->size();
    if (m_host->width() >= area.width() / 2 && m_host->height() >= area.height() / 2) return;
    m_host->setGeometry(QRect(QPoint(area.width() / 16, area.height() / 16), area * 3 / 4));
  }

  QMdiSubWindow* m_host;
  bool m_placed = false;
};

}  // namespace

void HostChildren(QWidget* client, GlobalWindow* gw) {
  auto* mdi = dynamic_cast<TBmpMenuMDIClient*>(client);
  if (!mdi) mdi = gw->m_pClient.data();
  if (!mdi) return;
  // The first window made is the viewer's main one: hosted last, it is the
  // active frame, and takes the focus with its toolbars and side bar.
  std::vector<TheChild*> children(gw->GetWinBegin(), gw->GetWinEnd());
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TheChild* child = *it;
    if (gw->GetRelativeChild(child)) continue;
    auto* host = new TBmpMenuMDIChild(*mdi, child->GetChildName(), child->GetPaneSplitter(), false, nullptr);
    gw->AddChild(child, host);
    new RestoredSize(host);
    host->showMinimized();
  }
}

void ShowMaximised(GlobalWindow* gw, TheChild* child) {
  if (!child) return;
  if (QMdiSubWindow* host = gw->GetRelativeChild(child)) {
    host->showMaximized();
    host->setFocus();
    child->setFocus();
  }
}

void FillCommandMenu(QMenu& menu, PModule* module, std::initializer_list<MenuEntry> entries,
                     std::initializer_list<int> checkable) {
  for (MenuEntry const& e : entries) {
    if (!e.id) {
      menu.addSeparator();
      continue;
    }
    const std::string text = module ? module->GetMsg2("MENU", e.key) : e.key;
    QAction* action = widgetextras::NewCommand(&menu, QString::fromStdString(text), e.id);
    if (std::find(checkable.begin(), checkable.end(), e.id) != checkable.end()) action->setCheckable(true);
    menu.addAction(action);
  }
}

PModule* LazyViewerModule(std::unique_ptr<PModule>& holder, char const* name, void const* instance,
                          void (*addResources)(PModule*)) {
  if (!holder) {
    holder = std::make_unique<PModule>(name, instance);
    addResources(holder.get());
  }
  // The dialogs' own message module lives in their library.
  FormKitModule();
  return holder.get();
}

}  // namespace viewercore
