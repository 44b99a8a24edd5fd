#include "viewers/shared/plugin/viewersupport.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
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
    // The size the window takes when the user restores it from maximised or
    // minimised: most of the workspace, not the few pixels of an empty frame.
    const QSize area = mdi->viewport()->size();
    const QSize normal = area.width() > 200 && area.height() > 150 ? area * 3 / 4 : QSize(800, 560);
    host->resize(normal.expandedTo(host->minimumSizeHint()));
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
