// The workbench's main window: menus, toolbar, command routing and the end of
// the program.
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "studio/studiocommands.h"
#include "studio_fixture.h"
#include "syscore/platform.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/toolbar.h"

using studiotest::Boxes;
using studiotest::Workbench;

namespace {

// Flattens the top level of a menu into pairs of command id and text, in menu order. A separator
// is entered as -1, so it still holds its place in the list; submenus are not entered, only their
// titles, as with "Recent &Files" and its id 0.
std::vector<std::pair<int, std::string>> Items(QMenu* menu) {
  std::vector<std::pair<int, std::string>> items;
  for (QAction* a : menu->actions())
    items.emplace_back(a->isSeparator() ? -1 : widgetextras::CommandId(a), a->text().toStdString());
  return items;
}

}  // namespace

TEST(Workbench, MainWindowHasLocalisedMenusViewerItemsToolbarAndStatusBar) {
  // Declared before the workbench in each test that uses it, so it is destroyed after it: a box
  // raised while the workbench shuts down still reaches this sink.
  Boxes boxes;
  Workbench wb;
  TheFrame* frame = wb.frame();
  EXPECT_EQ(frame->windowTitle().toStdString(), "Qex Studio 2023");
  EXPECT_EQ(GW().m_pFrame.data(), frame);
  EXPECT_TRUE(frame->isVisible());

  QMenuBar* bar = frame->GetMenu();
  // An ASSERT, since the lines below index the three menus and must not run on a shorter bar.
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&File");
  EXPECT_EQ(bar->actions()[1]->text().toStdString(), "&Window");
  EXPECT_EQ(bar->actions()[2]->text().toStdString(), "&Help");

  // One item per viewer plug-in, in the plug-in manager's order, then the
  // recent files, before Close.
  const auto file = Items(wb.fileMenu());
  ASSERT_GE(file.size(), 4u);
  // The viewers' ids run on from 17508 in the order of the items. The fixture links two viewer
  // libraries, one as .qxv and one as .QXV, so the second item also shows that the letter case of
  // the extension does not matter.
  EXPECT_EQ(file[0], std::make_pair(17508, std::string("EEG Mode Open")));
  EXPECT_EQ(file[1], std::make_pair(17509, std::string("ERP Mode Open")));
  EXPECT_EQ(file[2], std::make_pair(0, std::string("Recent &Files")));
  EXPECT_EQ(file[3], std::make_pair(24339, std::string("&Close the current file")));
  EXPECT_EQ(file.back(), std::make_pair(17429, std::string("&Exit")));
  EXPECT_EQ(wb.client()->GetViewerMenu().size(), 2u);

  // The metafile item saves a scalable drawing; the painter draws the localised texts.
  ASSERT_NE(widgetextras::FindCommand(bar, 17412), nullptr);
  EXPECT_EQ(widgetextras::FindCommand(bar, 17412)->text().toStdString(), "Save Current View to MetaFile");
  ASSERT_NE(widgetextras::FindCommand(bar, 17411), nullptr);
  TBmpMenuItem* record = frame->GetBmpMenu()->ItemOf(widgetextras::FindCommand(bar, 17411));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->text, "Copy Current &View to Clipboard");
  EXPECT_EQ(frame->GetBmpMenu()->GetLeftString(), "Qex Studio 2023");
  // The strip has two widths, switched above 100 DPI: a screen of 96 gives 20, one of 120 gives
  // 40.
  EXPECT_EQ(frame->GetBmpMenu()->GetLeftWidth(), GW().GetDPI() > 100 ? 40 : 20);

  // Toolbar: open, print, preview, the viewers' anchor, help.
  PToolbar* toolbar = GW().m_pToolbar.data();
  ASSERT_NE(toolbar, nullptr);
  std::vector<int> ids;
  // An action whose command id is 0 is left out, so the list compares the commands alone, in
  // toolbar order.
  for (QAction* a : toolbar->actions())
    if (int id = widgetextras::CommandId(a)) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{17423, 24337, 24340, 24390}));
  EXPECT_EQ(GW().m_ToolButtons[12]->GetId(), 24337);
  EXPECT_EQ(GW().m_ToolButtons[13]->GetId(), 24340);
  EXPECT_EQ(GW().m_ToolButtons[14]->GetId(), 24390);
  ASSERT_NE(GW().m_pButtonAnchor.data(), nullptr);
  EXPECT_LT(toolbar->actions().indexOf(GW().m_pButtonAnchor.data()),
            toolbar->actions().indexOf(GW().m_ToolButtons[14].data()));

  // Open is always there; print and preview wait for a viewer's data.
  EXPECT_TRUE(toolbar->actions()[0]->isEnabled());
  EXPECT_FALSE(GW().m_ToolButtons[12]->isEnabled());
  EXPECT_FALSE(GW().m_ToolButtons[13]->isEnabled());

  ASSERT_NE(GW().m_pStatusBar.data(), nullptr);
  EXPECT_EQ(frame->statusBar(), GW().m_pStatusBar.data());
  EXPECT_NE(GW().m_pStatusText.data(), nullptr);
}

TEST(Workbench, ClassicMenusWithoutStripWhenXPStyleIsOff) {
  Boxes boxes;
  // The setting goes in through the hook that runs once the application object exists but before
  // InitMainWindow, so it is already there when the menus are built.
  Workbench wb([] { GW().GetPlatform()->WriteCfgInt("Environment", "XPStyle", 0); });
  TBmpMenu* menu = wb.frame()->GetBmpMenu();
  EXPECT_FALSE(menu->GetXPStyle());
  EXPECT_EQ(menu->GetLeftWidth(), 0);
  EXPECT_FALSE(menu->GetShowLines());
}

TEST(Workbench, ExitAsksAndSavesSettingsAndProfile) {
  // Every yes/no question is answered No until Answer changes it; other boxes get their own
  // default answer.
  Boxes boxes(platform::BoxAnswer::No);
  Workbench wb;
  const std::string settings = GW().m_SettingsPath;
  ASSERT_FALSE(settings.empty());

  // No: everything stays open and nothing is written.
  wb.frame()->EvCommand(studio::CM_FILE_EXIT);
  // Nothing runs a message loop here, so what the command left in the event queue is delivered by
  // hand before the state is looked at.
  QApplication::processEvents();
  EXPECT_TRUE(boxes.Saw("Do you really want to quit Qex Studio 2023?"));
  EXPECT_TRUE(wb.frame()->isVisible());
  EXPECT_FALSE(platform::FileExists(settings));

  // Yes: the settings (with the program folder) and the profile are saved and
  // the main window closes, which ends the message loop.
  boxes.seen.clear();
  boxes.Answer(platform::BoxAnswer::Yes);
  wb.frame()->EvCommand(studio::CM_FILE_EXIT);
  QApplication::processEvents();
  EXPECT_TRUE(boxes.Saw("Do you really want to quit"));
  // Exactly one box: closing the window after the Yes must not ask a second time.
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_FALSE(wb.frame()->isVisible());
  ASSERT_TRUE(platform::FileExists(settings));
  const std::string text = qextest::ReadFile(settings);
  // The match includes both quotes, so the saved path must equal the program folder the fixture
  // set, closing slash included.
  EXPECT_NE(text.find("Path=\"" + studiotest::ProgramDir() + "\""), std::string::npos) << text;
  // The client object still exists and is found through GW(); IsDestroyed reports its state, not
  // that its memory is gone.
  EXPECT_TRUE(wb.client()->IsDestroyed());
  EXPECT_TRUE(platform::FileExists(GW().GetUser()->GetFileName()));
}

TEST(Workbench, ChildCommandsGoToTheViewersCommandWindow) {
  Boxes boxes;
  Workbench wb;
  // Without an open viewer they do nothing and stay enabled.
  EXPECT_FALSE(wb.frame()->EvCommand(9216 + 16));
  // Both start opposite to an enabled, unchecked command, so the true checked below can only have
  // been set by the frame.
  bool enabled = false, checked = true;
  wb.frame()->EvCommandEnable(12287, enabled, checked);
  EXPECT_TRUE(enabled);

  // Stands in for a viewer's command window: it records the id carried in WParam and sets the
  // result to 1, which marks the command as taken. Events of other types go to the base class, and
  // the type is tested before the cast.
  class CommandWindow : public QObject {
   public:
    bool event(QEvent* e) override {
      if (e->type() != widgetextras::MessageEvent::EventType()) return QObject::event(e);
      auto* m = static_cast<widgetextras::MessageEvent*>(e);
      if (m->Message() == studio::kCommandMessage) {
        ids.push_back(static_cast<int>(m->WParam()));
        m->SetResult(1);
      }
      return true;
    }
    std::vector<int> ids;
  } window;
  GW().m_pDataMessWin = &window;
  EXPECT_TRUE(wb.frame()->EvCommand(9216 + 32));
  EXPECT_TRUE(wb.frame()->EvCommand(12287));
  // The ids arrive unchanged, not as offsets: 9216 + 32 is received as 9248.
  EXPECT_EQ(window.ids, (std::vector<int>{9248, 12287}));
  // The window is a local declared after the workbench and so is destroyed first; the registry
  // must let go of it before that.
  GW().m_pDataMessWin = nullptr;
}

TEST(Workbench, CloseReachesTheClientWhileADataWindowIsActive) {
  Boxes boxes;
  // Sets the log's environment variable before the workbench starts and, by the order of
  // declaration, unsets it after the workbench has ended.
  studiotest::ViewerLog log;
  Workbench wb;
  // A data window that would take every command it is offered.
  class Greedy : public QWidget {
   public:
    bool event(QEvent* e) override {
      if (e->type() == widgetextras::MessageEvent::EventType()) {
        static_cast<widgetextras::MessageEvent*>(e)->SetResult(1);
        ++taken;
        return true;
      }
      return QWidget::event(e);
    }
    int taken = 0;
  };
  auto* greedy = new Greedy;
  QMdiSubWindow* child = wb.client()->addSubWindow(greedy);
  child->show();
  wb.client()->setActiveSubWindow(child);
  GW().GetPlatform()->WriteCfgString("Environment", "Marker", "1");
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILECLOSE));
  // Had the close command been offered to the active window first, Greedy would have claimed it
  // and the count would be 1.
  EXPECT_EQ(greedy->taken, 0);
  // CloseDataModule ran: the settings were saved.
  EXPECT_TRUE(platform::FileExists(GW().m_SettingsPath));
}

TEST(Workbench, PrintingWaitsForOpenDataAndTheUpdateCheckIsAlwaysThere) {
  Boxes boxes;
  Workbench wb;
  QMenuBar* bar = wb.frame()->GetMenu();
  // Brings the enabled states up to date; it is called again after the data flag changes, before
  // the items are read.
  wb.frame()->UpdateCommands();
  EXPECT_FALSE(widgetextras::FindCommand(bar, studio::CM_FILEPRINT)->isEnabled());
  EXPECT_FALSE(widgetextras::FindCommand(bar, studio::CM_FILEPRINTPREVIEW)->isEnabled());
  EXPECT_TRUE(widgetextras::FindCommand(bar, studio::CM_CHECK_UPDATES)->isEnabled());
  // Everything print and preview wait for: an active data window and open data.
  QMdiSubWindow* child = wb.client()->addSubWindow(new QWidget);
  child->show();
  wb.client()->setActiveSubWindow(child);
  // Set by hand in place of a viewer opening a file, and put back at the end so that the workbench
  // does not shut down with data marked as open.
  GW().m_bDataOpen = true;
  wb.frame()->UpdateCommands();
  for (int id : {studio::CM_FILEPRINT, studio::CM_FILEPRINTPREVIEW, studio::CM_CHECK_UPDATES}) {
    QAction* item = widgetextras::FindCommand(bar, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
  }
  EXPECT_TRUE(GW().m_ToolButtons[12]->isEnabled());
  EXPECT_TRUE(GW().m_ToolButtons[13]->isEnabled());
  EXPECT_TRUE(widgetextras::FindCommand(bar, studio::CM_FILEPRINTSETUP)->isEnabled());
  EXPECT_TRUE(widgetextras::FindCommand(bar, studio::CM_TILE_HORIZ)->isEnabled());
  GW().m_bDataOpen = false;
}

TEST(Workbench, DestroyedFrameLeavesNoToolbarOrHarborInTheRegistry) {
  Boxes boxes;
  Workbench wb;
  ASSERT_NE(GW().m_pToolbar.data(), nullptr);
  // The application object is still alive here. The fixture resets it afterwards, so shutting down
  // with the frame already gone is exercised too.
  delete wb.frame();
  EXPECT_EQ(GW().m_pToolbar.data(), nullptr);
  EXPECT_EQ(GW().m_pHarbor.data(), nullptr);
  EXPECT_EQ(GW().m_pClient.data(), nullptr);
}

TEST(Workbench, DecliningTheSmallScreenEndsTheProgramAtOnce) {
  // All three limits must be met to skip: a screen of 1920 by 1080 with a depth of 24 still runs
  // the test, as does having no primary screen.
  if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->size().width() >= 1024 &&
      QGuiApplication::primaryScreen()->size().height() >= 768 &&
      QGuiApplication::primaryScreen()->depth() >= 32)
    GTEST_SKIP() << "the screen is large enough: no question is asked";
  // Yes to changing the mode, then No to running anyway.
  std::vector<std::string> asked;
  // A sink of its own instead of Boxes, which gives one answer to all yes/no questions; here the
  // answer depends on the text.
  platform::BoxSink previous = platform::SetBoxSink([&asked](platform::BoxRequest const& r) {
    asked.push_back(r.text);
    if (r.buttons != platform::BoxButtons::YesNo) return r.defaultAnswer;
    return r.text.find("anyway") != std::string::npos ? platform::BoxAnswer::No : platform::BoxAnswer::Yes;
  });
  {
    // The inner block ends the workbench while this sink is still in place, so questions asked
    // during shutdown are recorded as well.
    Workbench wb;
    QApplication::processEvents();
    EXPECT_TRUE(wb.client()->IsDestroyed());
    EXPECT_FALSE(wb.frame()->isVisible());
    // The set-up stopped: no viewer items, and no quit question was asked.
    EXPECT_TRUE(wb.client()->GetViewerMenu().empty());
    for (const std::string& text : asked) EXPECT_EQ(text.find("quit"), std::string::npos) << text;
  }
  platform::SetBoxSink(previous);
}

TEST(Workbench, ShiftF1TurnsACommandIntoItsHelp) {
  Boxes boxes;
  Workbench wb;
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // be sent again further down.
  QKeyEvent shiftF1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
  QApplication::sendEvent(wb.frame(), &shiftF1);
  ASSERT_TRUE(wb.app->IsHelpMode());
  // The command is not carried out: no quit question, the window stays.
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILE_EXIT));
  QApplication::processEvents();
  // Help mode lasts for one command: the exit command used it up.
  EXPECT_FALSE(wb.app->IsHelpMode());
  EXPECT_FALSE(boxes.Saw("quit"));
  // Boxes answers Yes by default, so an exit that was really carried out would have closed the
  // window.
  EXPECT_TRUE(wb.frame()->isVisible());

  // Escape leaves help mode.
  QApplication::sendEvent(wb.frame(), &shiftF1);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(wb.frame(), &escape);
  EXPECT_FALSE(wb.app->IsHelpMode());
  // Qt keeps override cursors on a stack; null means that each one set for help mode was also
  // taken off, in both rounds.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
