#include "widgets/widgetextras/bmpframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <vector>

#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr int kMainMenu = 100;

// A frame that records the commands it receives.
class Frame : public TBmpMenuDecoratedMDIFrame {
 public:
  using TBmpMenuDecoratedMDIFrame::TBmpMenuDecoratedMDIFrame;
  std::vector<int> commands;
  bool EvCommand(int id) override {
    commands.push_back(id);
    return true;
  }
};

std::unique_ptr<PModule> Module() {
  auto module = std::make_unique<PModule>("Studio");
  module->AddMenu(kMainMenu, [](QMenu& bar) {
    QMenu* file = bar.addMenu("&File");
    file->addAction(widgetextras::NewCommand(file, "&Open...", 17001));
    file->addAction(widgetextras::NewCommand(file, "&Print...", 17002));
    widgetextras::FindCommand(file, 17002)->setShortcut(QKeySequence("Ctrl+P"));
    file->addSeparator();
    file->addAction(widgetextras::NewCommand(file, "E&xit", 17003));
    QMenu* help = bar.addMenu("&Help");
    help->addAction(widgetextras::NewCommand(help, "&Index", 17100));
  });
  return module;
}

TEST(BmpFrame, ChildrenFindThePainterThroughTheirParents) {
  auto module = Module();
  auto* client = new TBmpMenuMDIClient(module.get());
  Frame frame("QexStudio", kMainMenu, 96, client, true, module.get());
  ASSERT_TRUE(frame.GetBmpMenu());
  EXPECT_EQ(frame.GetClientWindow(), client);
  EXPECT_EQ(client->GetBmpMenu(), frame.GetBmpMenu());
  auto* child = new TBmpMenuMDIChild(*client, "Traces", new QLabel("traces"), false, nullptr);
  EXPECT_EQ(child->GetBmpMenu(), frame.GetBmpMenu());
  EXPECT_EQ(child->windowTitle(), "Traces");
  EXPECT_EQ(client->subWindowList().size(), 1);

  // The menu bar came from the module and was converted at once.
  QMenuBar* bar = frame.GetMenu();
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->actions().size(), 2);
  const TBmpMenuItem* fileItem = frame.GetBmpMenu()->ItemOf(bar->actions()[0]);
  ASSERT_TRUE(fileItem);
  EXPECT_EQ(fileItem->kind, TBmpMenuItem::kMenuBarItem);

  // The child's system menu is converted when it opens.
  Q_EMIT child->systemMenu()->aboutToShow();
  EXPECT_TRUE(frame.GetBmpMenu()->ItemOf(child->systemMenu()->actions().front()));

  // A child of a plain MDI area has no painter and unconverted menus.
  QMdiArea plain;
  TBmpMenuMDIClient orphan;
  auto* lone = new TBmpMenuMDIChild(orphan, "Lone", new QLabel("x"), true, nullptr);
  EXPECT_EQ(orphan.GetBmpMenu(), nullptr);
  EXPECT_EQ(lone->GetBmpMenu(), nullptr);
  Q_EMIT lone->systemMenu()->aboutToShow();
  EXPECT_EQ(lone->systemMenu()->style(), QApplication::style());
}

TEST(BmpFrame, NewMenusAndItemsAreConverted) {
  auto module = Module();
  Frame frame("QexStudio", kMainMenu, 96, new TBmpMenuMDIClient(module.get()), false, module.get());
  TBmpMenu* painter = frame.GetBmpMenu();
  QMenuBar* bar = frame.GetMenu();

  // A menu put into the bar (as a data window does) is converted before it shows.
  QMenu child("&Traces");
  QAction* zoom = child.addAction("&Zoom");
  bar->insertMenu(bar->actions()[1], &child);
  EXPECT_TRUE(painter->ItemOf(child.menuAction()));
  EXPECT_TRUE(painter->ItemOf(zoom));
  QAction* later = child.addAction("&Later");
  Q_EMIT child.aboutToShow();
  EXPECT_TRUE(painter->ItemOf(later));

  // A new menu bar replaces the old; the old bar's records go at the next
  // conversion once it no longer exists.
  QPointer<QMenuBar> old = bar;
  auto* other = new QMenuBar;
  other->addMenu("&Only")->addAction("&One");
  frame.SetMenu(other);
  EXPECT_EQ(frame.GetMenu(), other);
  EXPECT_TRUE(painter->ItemOf(other->actions()[0]));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  frame.EvInitMenu();
  for (const auto& item : painter->Items()) EXPECT_TRUE(item->menu) << item->text;
}

TEST(BmpFrame, CommandsAndHints) {
  auto module = Module();
  Frame frame("QexStudio", kMainMenu, 96, new TBmpMenuMDIClient(module.get()), true, module.get());
  QAction* print = widgetextras::FindCommand(frame.GetMenu(), 17002);
  ASSERT_TRUE(print);
  print->trigger();
  ASSERT_EQ(frame.commands.size(), 1u);
  EXPECT_EQ(frame.commands[0], 17002);

  auto* toolbar = frame.addToolBar("Main");
  QAction* button = widgetextras::NewCommand(toolbar, "Preview", 17050);
  button->setToolTip("Print preview");
  toolbar->addAction(button);
  frame.show();
  button->trigger();
  EXPECT_EQ(frame.commands.back(), 17050);

  // Tool buttons read like the menu item of their command.
  EXPECT_EQ(frame.GetHintText(17002, TBmpMenu::htTooltip), "Print (Ctrl+P)");
  EXPECT_EQ(frame.GetHintText(17050, TBmpMenu::htTooltip), "Print preview");
  EXPECT_EQ(frame.GetHintText(4242, TBmpMenu::htTooltip), "");
}

}  // namespace
