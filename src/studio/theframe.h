#pragma once
#include "widgets/widgetextras/bmpframe.h"

class QAction;
class QCloseEvent;

// The workbench's main window: the bitmap-menu MDI frame that holds the MDI
// client, the docked toolbars and the status bar. It routes the commands of
// its menus and toolbars: the viewers' data-window commands to the open
// viewer's command window, Close straight to the client (an active data
// window must not take it), everything else to the client and then to the
// application.
class TheFrame : public TBmpMenuDecoratedMDIFrame {
 public:
  TheFrame(const char* title, int menuResId, TBmpMenuMDIClient* client, bool trackMenuSelection,
           PModule* module);
  // Removes the main toolbar and clears the registry's toolbar and harbor.
  ~TheFrame() override;

  static const char* GetClassName() { return "TheQexViewerFrame"; }

  bool EvCommand(int id) override;
  // An item of a data window's own menu goes to that window, brought forward
  // first as its toolbar button brings it; other actions go to EvCommand.
  bool EvActionCommand(QAction* action) override;
  // Whether the command's items and buttons are enabled (and checked).
  void EvCommandEnable(int id, bool& enabled, bool& checked) const;
  // Brings every menu item and tool button of the frame up to date.
  void UpdateCommands();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateAction(QAction* action);
};
