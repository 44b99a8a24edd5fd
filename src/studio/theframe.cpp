#include "studio/theframe.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <exception>

#include "studio/scalplineclient.h"
#include "studio/studioapp.h"
#include "studio/studiocommands.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/toolbar.h"

TheFrame::TheFrame(const char* title, int menuResId, TBmpMenuMDIClient* client, bool trackMenuSelection,
                   PModule* module)
    : TBmpMenuDecoratedMDIFrame(title, menuResId, GW().GetDPI(), client, trackMenuSelection, module) {
  setObjectName(QString::fromLatin1(GetClassName()));
  // Items and buttons are brought up to date whenever a menu opens or the
  // active data window changes.
  if (QMenuBar* bar = GetMenu()) {
    for (QAction* action : bar->actions())
      if (QMenu* menu = action->menu())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
  }
  if (client)
    connect(client, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateCommands(); });
}

TheFrame::~TheFrame() {
  // The client outlives this part of the frame and closes the open viewer's
  // windows as it goes: its signals must no longer reach this frame.
  if (TBmpMenuMDIClient* client = GetClientWindow()) client->disconnect(this);
  delete GW().m_pToolbar.data();
  GW().m_pToolbar = nullptr;
  GW().m_pHarbor = nullptr;
}

bool TheFrame::EvCommand(int id) {
  try {
    if (ScalplineApp* app = ScalplineApp::Current(); app && app->TakeCommandForHelp(id)) return true;
    if (id >= studio::kChildCommandFirst && id <= studio::kChildCommandLast) {
      QObject* target = GW().m_pDataMessWin.data();
      if (!target) return false;
      return widgetextras::SendWindowMessage(target, studio::kCommandMessage, static_cast<quintptr>(id), 0) !=
             0;
    }
    auto* client = dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data());
    if (!client) return false;
    // Close goes straight to the client, so an active data window cannot take it.
    if (id == studio::CM_FILECLOSE) return client->EvCommand(id);
    bool handled = false;
    // The active data window is offered the command first, then the client
    // and the application.
    if (QMdiSubWindow* child = client->activeSubWindow(); child && child->widget())
      handled = widgetextras::SendWindowMessage(child->widget(), studio::kCommandMessage,
                                                static_cast<quintptr>(id), 0) != 0;
    if (!handled) handled = client->EvCommand(id);
    if (!handled)
      if (ScalplineApp* app = ScalplineApp::Current()) handled = app->EvCommand(id);
    if (!handled) handled = TBmpMenuDecoratedMDIFrame::EvCommand(id);
    UpdateCommands();
    return handled;
  } catch (const std::exception&) {
    return false;
  } catch (...) {
    return false;
  }
}

bool TheFrame::EvActionCommand(QAction* action) {
  const int id = widgetextras::CommandId(action);
  TheChild* owner = nullptr;
  for (QObject* holder : action->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(holder))
      if (!owner) owner = dynamic_cast<TheChild*>(menu->property("qexDataWindow").value<QObject*>());
  auto* client = dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data());
  if (owner && client && owner->GetMenuID() != id) {
    QMdiSubWindow* host = GW().GetRelativeChild(owner);
    if (host && client->activeSubWindow() != host) EvCommand(owner->GetMenuID());
  }
  return EvCommand(id);
}

void TheFrame::EvCommandEnable(int id, bool& enabled, bool& checked) const {
  checked = false;
  enabled = true;
  if (id >= studio::kChildCommandFirst && id <= studio::kChildCommandLast) return;
  if (auto* client = dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data()))
    client->EvCommandEnable(id, enabled, checked);
}

void TheFrame::UpdateAction(QAction* action) {
  const int id = widgetextras::CommandId(action);
  if (!id) return;
  // A viewer's own menu items keep the state the viewer gave them.
  if (id >= studio::kChildCommandFirst && id <= studio::kChildCommandLast) return;
  bool enabled = true;
  bool checked = false;
  EvCommandEnable(id, enabled, checked);
  action->setEnabled(enabled);
  if (id == studio::CM_WINDOW_TOOLBAR) {
    action->setCheckable(true);
    action->setChecked(checked);
  }
}

void TheFrame::UpdateCommands() {
  std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (QMenu* menu = action->menu()) {
        // A data window's own menu (TheChild marks it) is the window's to
        // keep up to date.
        if (!menu->property("qexDataWindowMenu").toBool()) walk(menu->actions());
      } else {
        UpdateAction(action);
      }
    }
  };
  if (QMenuBar* bar = GetMenu()) walk(bar->actions());
  if (PToolbar* bar = GW().m_pToolbar.data()) walk(bar->actions());
}

void TheFrame::closeEvent(QCloseEvent* event) {
  ScalplineApp* app = ScalplineApp::Current();
  if (app && !app->CanClose()) {
    event->ignore();
    return;
  }
  event->accept();
  TBmpMenuDecoratedMDIFrame::closeEvent(event);
}
