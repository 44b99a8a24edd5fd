#pragma once
// Pieces both viewer plug-ins share in their open and close sequences and
// their windows: the wait cursor and working folder of an open, the "Tools"
// popup of the frame's menu, the MDI hosts of the registered windows, and the
// filling of a window's command menu from a table.

#include <QPointer>
#include <initializer_list>
#include <memory>
#include <string>

class GlobalWindow;
class PModule;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TheChild;

namespace viewercore {

// The viewer's own message module, made on first use with the resources the
// viewer adds to it, and the dialogs' module of FormKit beside it.
PModule* LazyViewerModule(std::unique_ptr<PModule>& holder, char const* name, void const* instance,
                          void (*addResources)(PModule*));

// The wait cursor and the working folder of an open, put back on every way out.
class OpenGuard {
 public:
  OpenGuard();
  ~OpenGuard();
  OpenGuard(OpenGuard const&) = delete;
  OpenGuard& operator=(OpenGuard const&) = delete;
  void RestoreFolder();

 private:
  std::string m_folder;
  bool m_cursor = false;
};

// The "Tools" popup (graphic options, montages, processors, carried by the
// viewer's command window) inserted after the registered windows' items, and
// taken out again by its own action.
class ToolsMenu {
 public:
  void Build(GlobalWindow* gw, PModule* module);
  void Remove();

 private:
  QPointer<QMenu> m_menu;
  QPointer<QAction> m_action;
  QPointer<QMenuBar> m_bar;
};

// Gives every registered window without one an MDI child on the client,
// shown minimised.
void HostChildren(QWidget* client, GlobalWindow* gw);
// Shows the window's MDI child maximised and gives the window the focus.
void ShowMaximised(GlobalWindow* gw, TheChild* child);

struct MenuEntry {
  int id;  // 0: a separator
  char const* key;
};
// The window's command menu, texts from the module's "MENU" section.
void FillCommandMenu(QMenu& menu, PModule* module, std::initializer_list<MenuEntry> entries,
                     std::initializer_list<int> checkable);

}  // namespace viewercore
