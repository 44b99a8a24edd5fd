/*
 * Takes data windows through their life: getting a window code, opening in the frame with a
 * caption, menu and tool button, gaining the focus, drawing, minimising, and closing with their
 * settings saved. Tests that need a frame call MakeFrame first and then OpenChild, while the slot
 * and font tests construct TracesChild directly and do without one. The fixture supplies gw,
 * module, frame and toolbar, and collects message boxes in boxes, so a test can count the reports.
 * Plain tests beside these check resource ids and scaling by resolution.
 */
#include "widgets/panekit/thechild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <memory>
#include <vector>

#include "panekit/studio_fixture.h"
#include "syscore/user.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

using qextest::TracesChild;
using ChildTest = qextest::StudioTest;

TEST(ChildResInfo, FollowsTheChildNumber) {
  const ChildResInfo info(2);
  // Command ids lie 16 apart for each child number: number 0 has 9216, as the tool button below
  // shows, so number 2 has 9216 + 2 * 16 = 9248.
  EXPECT_EQ(info.m_CommandId, 9248);
  EXPECT_EQ(info.m_BitmapId, 2128);
  EXPECT_EQ(info.m_MenuId, 8224);
  EXPECT_EQ(info.m_SmallIconId, 28704);
  EXPECT_EQ(info.m_IconId, 28705);
}

TEST(ChildDpi, BitmapsAndLengthsFollowTheResolution) {
  EXPECT_EQ(TheChild::DPI_AWARE_BMP_ID(300, 96), 300);
  // At 120 DPI the bitmap id moves up by 4096, from 300 to 4396; at 96 it stays as given.
  EXPECT_EQ(TheChild::DPI_AWARE_BMP_ID(300, 120), 4396);
  // 100 * 120 / 96 = 125.
  EXPECT_EQ(TheChild::ScaleFrom96DPI(100, 120), 125);
  EXPECT_EQ(TheChild::ScaleFrom96DPI(100, 96), 100);
  EXPECT_GT(TheChild::GetDPI(), 0);
}

TEST_F(ChildTest, ChildGetsItsCaptionToolbarAndStoredSettings) {
  // Settings the user left last time.
  UserType* user = gw.GetUser();
  ASSERT_TRUE(user);
  // The values go into the profile before the window exists, so the font and colour checked
  // further down can only have come from there.
  user->PutInt("Traces", "ChildFontHgh", 14);
  user->PutString("Traces", "ChildFontNam", "DejaVu Sans");
  user->PutInt("Traces", "ChildFontWgt", 700);
  user->PutInt("Traces", "ChildFontColor", 0x0000C8);  // red 200
  MakeFrame();
  frame->show();
  TracesChild* child = OpenChild();

  // Caption and menu text from the window's section.
  EXPECT_STREQ(child->GetCaption(), "EEG Traces");
  EXPECT_STREQ(child->GetMenuText(), "&EEG Traces");
  EXPECT_EQ(child->GetWinCode(), 0);
  EXPECT_EQ(gw.GetRelativeChild(child)->windowTitle(), "EEG Traces");

  // Its tool button sits right after the anchor of the main toolbar.
  PButtonGadget* button = child->GetToolButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(gw.m_ToolButtons[0], button);
  const QList<QAction*> tools = toolbar->actions();
  ASSERT_GE(tools.indexOf(anchor), 0);
  EXPECT_EQ(tools.indexOf(button), tools.indexOf(anchor) + 1);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_EQ(button->GetId(), 9216);

  // Its menu is the second of the menu bar; the Window item of its command is renamed.
  QMenuBar* bar = frame->GetMenu();
  ASSERT_GE(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), "&EEG Traces");
  EXPECT_EQ(widgetextras::FindCommand(bar, 9216)->text(), "Show EEG Traces");
  QMenu* menu = child->GetChildMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().back()->text(), "&Scale");  // a submenu title from the window's section

  // With the focus its own toolbars are docked and its status shows.
  child->SetStatus("Page 1 of 12");
  // The handler is called directly, so the test does not depend on the platform really giving the
  // focus. The status was set beforehand and reaches the status bar through this call.
  child->EvSetFocus(nullptr);
  EXPECT_EQ(gw.m_pCurrentChild, child);
  PToolbar* speed = child->GetToolbar(1);
  ASSERT_TRUE(speed);
  EXPECT_EQ(frame->toolBarArea(speed), Qt::TopToolBarArea);
  EXPECT_TRUE(speed->isVisible());
  EXPECT_EQ(speed->actions().size(), 2);
  EXPECT_EQ(button->GetButtonState(), PButtonGadget::Down);
  EXPECT_EQ(statusText->GetText(), "Page 1 of 12");

  // The stored settings: font and colour.
  EXPECT_EQ(child->GetChildFont().faceName, "DejaVu Sans");
  EXPECT_EQ(child->GetFontPointSize(), 14);
  EXPECT_EQ(child->GetChildFont().weight, 700);
  // Red sits in the lowest byte of the stored integer. Read with red in the top byte, 0x0000C8
  // would come out as blue 200.
  EXPECT_EQ(child->GetFontColor(), QColor(200, 0, 0));
  // ... which the window draws its labels with.
  const QImage shot = child->grab().toImage();
  bool red = false;
  // Only the left 48 columns are searched. The limits accept the pure text colour (200, 0, 0) and
  // reject white, whose green is 255, as well as a half-blended edge pixel of about (228, 128,
  // 128).
  for (int y = 0; y < shot.height() && !red; ++y)
    for (int x = 0; x < 48; ++x)
      if (shot.pixelColor(x, y).red() > 150 && shot.pixelColor(x, y).green() < 80) red = true;
  EXPECT_TRUE(red);

  // Closing the data windows saves the settings into the profile file.
  user->PutInt("Traces", "ChildFontColor", 0);
  gw.ClearWinAndChilds();
  EXPECT_EQ(gw.GetNumWindows(), 0);
  EXPECT_EQ(gw.m_ToolButtons[0], nullptr);
  EXPECT_EQ(toolbar->actions().indexOf(anchor), toolbar->actions().size() - 1) << "the tool button went";
  EXPECT_EQ(bar->actions()[1]->text(), "&Window") << "the window's menu went";
  // A second reader of the same profile sees what reached the file, not what user holds in memory.
  // The default of -1 tells a missing key from a stored 0.
  UserType reread(m_program.c_str(), "tester", 40);
  EXPECT_EQ(reread.GetInt("Traces", "ChildFontColor", -1), 0x0000C8);
  EXPECT_EQ(reread.GetInt("Traces", "ChildFontHgh", -1), 14);
}

TEST_F(ChildTest, WindowCodesAreFreeSlotsAndASeventeenthWindowIsRefused) {
  std::vector<std::unique_ptr<TracesChild>> children;
  // The code is already assigned by the constructor, before AddWin is called. This loop fills
  // codes 0 to 15, so the next window finds no free one and gets -1.
  for (int i = 0; i < GlobalWindow::kMaxChildren; ++i) {
    children.push_back(std::make_unique<TracesChild>(gw, module.get(), i));
    EXPECT_EQ(children.back()->GetWinCode(), i);
    EXPECT_TRUE(gw.AddWin(children.back().get()));
  }
  EXPECT_TRUE(boxes.empty());
  TracesChild refused(gw, module.get(), 16);
  EXPECT_EQ(refused.GetWinCode(), -1);
  EXPECT_FALSE(gw.AddWin(&refused));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("At most 16 data windows"), std::string::npos) << boxes[0].text;
  refused.Create();  // adds nothing
  EXPECT_EQ(refused.GetToolButton(), nullptr);

  // Closing a window frees its code for the next one; the others keep theirs.
  children[5].reset();
  EXPECT_EQ(gw.GetNumWindows(), GlobalWindow::kMaxChildren - 1);
  TracesChild next(gw, module.get(), 5);
  EXPECT_EQ(next.GetWinCode(), 5);
  EXPECT_EQ(children[6]->GetWinCode(), 6);
  children.clear();
  gw.RemoveWin(&next);
}

TEST_F(ChildTest, FontHeightsAreReadBounded) {
  TracesChild child(gw, module.get());
  struct Case {
    int stored;
    int read;
  };
  // A height of 300 is out of range and falls back to the default 8, -12 loses its sign, and 256
  // is still accepted.
  for (const Case c : {Case{300, 8}, Case{-12, 12}, Case{256, 256}}) {
    // ReadUserFont adds the suffix itself, so the key "BigHgh" is read back under the name "Big".
    child.WriteChildInt("BigHgh", c.stored);
    panekit::LogFont font;
    child.ReadUserFont("Big", font);
    EXPECT_EQ(font.height, c.read) << c.stored;
  }
  panekit::LogFont defaults;
  child.ReadUserFont("Absent", defaults);
  EXPECT_EQ(defaults.height, 8);
  EXPECT_EQ(defaults.weight, 400);
  EXPECT_EQ(defaults.quality, 2);
  EXPECT_EQ(defaults.pitchAndFamily, 18);
  EXPECT_EQ(defaults.faceName, "Verdana");
}

TEST_F(ChildTest, MinimisingTheLastVisibleWindowReleasesItsButton) {
  MakeFrame();
  frame->show();
  TracesChild* child = OpenChild();
  QMdiSubWindow* host = gw.GetRelativeChild(child);
  child->EvSetFocus(nullptr);
  EXPECT_EQ(child->GetToolButton()->GetButtonState(), PButtonGadget::Down);
  // Bit 0 of the mask belongs to the window with code 0, the only one open here.
  EXPECT_TRUE(gw.m_VisibleMask & 1u);
  host->showMinimized();
  EXPECT_FALSE(gw.m_VisibleMask & 1u);
  EXPECT_EQ(child->GetToolButton()->GetButtonState(), PButtonGadget::Up);
  host->showNormal();
  EXPECT_TRUE(gw.m_VisibleMask & 1u);
  // The scale is the width in thousandths, so a window 500 pixels wide has 0.5.
  EXPECT_NEAR(child->GetXScale(), child->width() / 1000.0, 1e-9);
}

TEST_F(ChildTest, AFailingDrawIsReportedAndTheWindowStillPainted) {
  MakeFrame();
  frame->show();
  TracesChild* child = OpenChild();
  child->failWith = "bad sample";
  // grab() paints before it returns, so the failure has already been reported when the boxes are
  // counted.
  const QImage shot = child->grab().toImage();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Exception-->(EEG Traces): EEG Traces - Draw: bad sample");
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
  // With the first failure switched off, the second box can only come from failOther. The boxes
  // are not cleared in between, hence the count of 2.
  child->failWith.clear();
  child->failOther = true;
  child->grab();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].text.find("EEG Traces - Draw"), std::string::npos);
  // A report text is shown as it stands, never used as a format.
  boxes.clear();
  child->Error(3, "%s", "100% of %s");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Error-->(EEG Traces): 100% of %s"), std::string::npos);
}

TEST_F(ChildTest, TheUserCannotCloseADataWindowUntilTheProgramAllows) {
  MakeFrame();
  frame->show();
  TracesChild* child = OpenChild();
  QMdiSubWindow* host = gw.GetRelativeChild(child);
  EXPECT_FALSE(host->windowFlags() & Qt::WindowCloseButtonHint);
  // QWidget::close() returns false when the close event is ignored, which is how the refusal
  // shows.
  EXPECT_FALSE(host->close());
  EXPECT_TRUE(host->isVisible());
  child->SetClosable(true);
  EXPECT_TRUE(child->CloseWindow());
}

TEST_F(ChildTest, NoticesReachWindowsFrameAndClientInOrder) {
  MakeFrame();
  std::vector<std::string> log;
  frame->log = &log;
  client->log = &log;
  TracesChild* first = OpenChild(0, "Traces");
  TracesChild* second = OpenChild(1, "Map");
  // The log is attached after both windows are open, so notices sent while opening cannot get into
  // the expected order.
  first->log = &log;
  second->log = &log;
  gw.NotifyEvent(29, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Traces", "Map", "frame", "client"}));
  EXPECT_EQ(first->notices.back(), std::make_pair(29, 0));
  // The window's answer comes back as the message result. Testing one code answered with 1 and
  // another with 0 rules out a constant result.
  EXPECT_EQ(widgetextras::SendWindowMessage(first, GlobalWindow::kNotifyMessage, 31, 0), 1);
  EXPECT_EQ(widgetextras::SendWindowMessage(first, GlobalWindow::kNotifyMessage, 32, 0), 0);
  frame->log = nullptr;
  client->log = nullptr;
}

}  // namespace

#include "widgets/panekit/combobox.h"

namespace {

TEST(ChildCombo, WidthAndHeightFollowTheResolution) {
  // The width grows with the resolution, 120 * 144 / 96 = 180, but the position 5, 7 is used
  // unscaled.
  PComboBoxEx combo(nullptr, 14100, 5, 7, 120, 20, 3, 0, 144);
  EXPECT_EQ(combo.width(), 180);
  EXPECT_EQ(combo.x(), 5);
  EXPECT_EQ(combo.y(), 7);
  PComboBoxEx plain(nullptr, 14101, 100, 20, 96);
  EXPECT_EQ(plain.width(), 100);
}

}  // namespace
