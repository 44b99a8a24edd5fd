#pragma once
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "widgets/widgetextras/bmpmenu.h"

class PModule;
class QMenu;
class QMenuBar;
class TBmpMenuMDIClient;

// The main frame of an MDI program with owner-drawn menus: it owns the one menu
// painter (TBmpMenu) and its MDI client, converts its menu bar whenever the
// bar changes or a menu opens, and takes tooltips of its tool buttons from the
// menu item of the same command ("Print (Ctrl+P)").
//
// Every action of its menus and toolbars that carries a command identifier
// reaches EvCommand when triggered.
class TBmpMenuDecoratedMDIFrame : public QMainWindow {
 public:
  // The menu of that identifier comes from the module (none for 0); its items
  // become the menu bar. The frame owns the client.
  TBmpMenuDecoratedMDIFrame(const char* title, int menuResId, int dpi, TBmpMenuMDIClient* client,
                            bool trackMenuSelection, PModule* module);
  ~TBmpMenuDecoratedMDIFrame() override;

  TBmpMenu* GetBmpMenu() const { return m_bmpMenu.get(); }
  TBmpMenuMDIClient* GetClientWindow() const { return m_client; }
  PModule* GetModule() const { return m_module; }
  bool GetTrackMenuSelection() const { return m_trackMenuSelection; }

  // Makes the bar the frame's menu bar (the frame owns it; the old bar goes)
  // and converts it.
  virtual bool SetMenu(QMenuBar* menu);
  QMenuBar* GetMenu() const;

  // The tooltip of a command: the painter's text from its menu item, else the
  // action's own tooltip, else empty.
  virtual std::string GetHintText(unsigned int id, TBmpMenu::THintText kind) const;

  // Runs SetupWindow the first time; the frame calls it itself when first shown.
  void Create();
  virtual void SetupWindow();

  // A command of the menus or toolbars; true when handled. Nothing here.
  virtual bool EvCommand(int id);
  // The action that carries a command was triggered: EvCommand with its
  // command here; a frame whose menus belong to different windows may first
  // find the window the action's menu belongs to.
  virtual bool EvActionCommand(QAction* action);
  // Converts the whole menu tree; items converted before are skipped.
  void EvInitMenu();

 protected:
  void showEvent(QShowEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HookMenus(QWidget* menu);
  void HookAction(QAction* action);

  std::unique_ptr<TBmpMenu> m_bmpMenu;
  TBmpMenuMDIClient* m_client;  // owned through the window tree
  PModule* m_module;            // not owned
  std::unique_ptr<QMenu> m_menuSource;
  bool m_trackMenuSelection;
  bool m_setUp = false;
  bool m_remapping = false;
};

// The MDI client of the frame: it finds the painter through its frame.
class TBmpMenuMDIClient : public QMdiArea {
 public:
  explicit TBmpMenuMDIClient(PModule* module = nullptr);
  ~TBmpMenuMDIClient() override;

  // The painter of the frame this client sits in, or null.
  TBmpMenu* GetBmpMenu() const;
  PModule* GetModule() const { return m_module; }

 private:
  PModule* m_module;  // not owned
};

// An MDI child window of the client; its system menu is drawn by the frame's
// painter, found anew each time the menu opens.
class TBmpMenuMDIChild : public QMdiSubWindow {
 public:
  // The child shows clientWnd as its contents; with shrinkToClient it takes
  // the contents' preferred size.
  TBmpMenuMDIChild(TBmpMenuMDIClient& client, const char* title, QWidget* clientWnd, bool shrinkToClient,
                   PModule* module);
  ~TBmpMenuMDIChild() override;

  // The painter of its client's frame, or null.
  TBmpMenu* GetBmpMenu() const;
  PModule* GetModule() const { return m_module; }

  void Create();
  virtual void SetupWindow() {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PModule* m_module;  // not owned
  bool m_setUp = false;
};
