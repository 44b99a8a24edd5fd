/*
 * Checks the window registry: what it holds before and after Init, its archive identifiers, its
 * data windows with their hosts, and its help lookup; the last test blends an image at a constant
 * opacity. Tests that need a program folder and a message table use StudioTest, whose SetUp has
 * already called Init on gw and gathers message boxes in boxes. Two of them Init a second registry
 * on the same settings path, to play the next program start.
 */
#include "widgets/panekit/globalwindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "panekit/studio_fixture.h"
#include "platform/os/folders.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"

namespace {

using RegistryTest = qextest::StudioTest;

TEST(GlobalWindow, BeforeInit) {
  GlobalWindow gw;
  EXPECT_EQ(gw.GetPlatform(), nullptr);
  EXPECT_EQ(gw.GetUser(), nullptr);
  EXPECT_EQ(gw.GetDPI(), 96);
  // No message table has been read yet, so this text is built in. After Init the fixture's
  // [Global] section gives "Error" instead.
  EXPECT_EQ(gw.GetErrorStr(), "ERROR");
  EXPECT_EQ(gw.GetNumWindows(), 0);
  EXPECT_EQ(gw.GetPrinterA(), gw.GetPrinterA());
}

TEST_F(RegistryTest, InitMakesPlatformProfileAndSettingsWithoutComplaint) {
  // Made by the fixture: a first start, with no settings file yet.
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_TRUE(gw.GetPlatform());
  ASSERT_TRUE(gw.GetUser());
  EXPECT_EQ(gw.GetErrorStr(), "Error");
  EXPECT_EQ(gw.GetWarningStr(), "Warning");
  EXPECT_EQ(gw.GetNameStr(), "Name");
  const std::string shared = QexAppFolder("").GetFolder();
  EXPECT_EQ(gw.m_SettingsPath, shared + "QexStudio.xml");
  EXPECT_TRUE(platform::IsDirectory(shared));
  EXPECT_EQ(gw.m_HelpPath, m_program + "qexstudio.chm");
  EXPECT_GT(gw.GetDPI(), 0);

  // Settings written and saved come back at the next start.
  gw.GetPlatform()->WriteCfgInt("Environment", "XPStyle", 0);
  // Save has to succeed before next is made, since next reads the file. The default of 1 asked for
  // below differs from the stored 0, so a lost value would show.
  ASSERT_EQ(gw.GetPlatform()->GetCfgParams()->Save(), 0);
  GlobalWindow next;
  next.m_AppFolder = m_program;
  next.Init("tester", module.get());
  EXPECT_EQ(next.GetPlatform()->ReadCfgInt("Environment", "XPStyle", 1), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RegistryTest, ABrokenSettingsFileIsReported) {
  // The document breaks off inside an attribute value; Init must complain and still make a
  // platform.
  qextest::WriteFile(gw.m_SettingsPath, "<DOC><Environment XPStyle=");
  GlobalWindow next;
  next.m_AppFolder = m_program;
  next.Init("tester", module.get());
  EXPECT_FALSE(boxes.empty());
  EXPECT_TRUE(next.GetPlatform());
}

TEST(GlobalWindow, ArchiveIdentifiers) {
  GlobalWindow gw;
  gw.SetDbPID(5);
  gw.SetDbTID(7);
  EXPECT_FALSE(gw.IsDbValid(false));
  gw.SetDbAlias(L"a");
  EXPECT_TRUE(gw.IsDbValid(false));
  EXPECT_FALSE(gw.IsDbValid(true));
  gw.SetDbParTID(3);
  EXPECT_TRUE(gw.IsDbValid(true));
  // A TID of 0 counts as unset, even with the alias in place.
  gw.SetDbTID(0);
  EXPECT_FALSE(gw.IsDbValid(false));
}

TEST_F(RegistryTest, RegistrationAndHosts) {
  qextest::TracesChild child(gw, module.get());
  EXPECT_TRUE(gw.AddWin(&child));
  EXPECT_TRUE(gw.AddWin(&child));
  EXPECT_EQ(gw.GetNumWindows(), 1);
  QMdiSubWindow first, second;
  gw.AddChild(&child, &first);
  gw.AddChild(&child, &second);
  EXPECT_EQ(gw.GetRelativeChild(&child), &second);
  EXPECT_EQ(gw.GetRelativeChild(nullptr), nullptr);
  EXPECT_EQ(*gw.GetWinBegin(), &child);
  // Removal drops the host too. The child is a local and is gone before TearDown runs, so it
  // leaves the registry here.
  gw.RemoveWin(&child);
  EXPECT_EQ(gw.GetNumWindows(), 0);
  EXPECT_EQ(gw.GetRelativeChild(&child), nullptr);
}

TEST_F(RegistryTest, HelpOpensTheProgramsHelpFileOrSaysThereIsNone) {
  EXPECT_FALSE(gw.ShowHelpIndex());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Help file not found");
  EXPECT_EQ(boxes[0].caption, m_program + "qexstudio.chm");

  qextest::WriteFile(m_program + "qexstudio.html", "<html><body>Help</body></html>");
  EXPECT_EQ(gw.FindHelpFile(), m_program + "qexstudio.html");
  EXPECT_TRUE(gw.ShowHelpIndex());
  EXPECT_TRUE(gw.ShowHelpContext(1201));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST(AlphaBlend, BlendsWithTheConstantOpacity) {
  QImage target(4, 4, QImage::Format_RGB32);
  target.fill(Qt::white);
  QImage source(2, 2, QImage::Format_RGB32);
  source.fill(Qt::red);
  QPainter p(&target);
  BLENDFUNCTION half;
  half.SourceConstantAlpha = 128;
  EXPECT_TRUE(MyAlphaBlend(&p, 0, 0, 4, 4, source, 0, 0, 2, 2, half));
  EXPECT_FALSE(MyAlphaBlend(nullptr, 0, 0, 4, 4, source, 0, 0, 2, 2, half));
  p.end();
  // The 2x2 source is stretched over 4x4, so it reaches this corner. Green becomes 255 * (1 -
  // 128/255) = 127.
  const QColor mixed = target.pixelColor(3, 3);
  EXPECT_EQ(mixed.red(), 255);
  EXPECT_NEAR(mixed.green(), 127, 2);
}

}  // namespace
