/*
 * Checks where a PModule gets its texts, bitmaps, icons and menus, and when it writes its version
 * line to the debug log. Texts come from a table file in the folder of the module's language and
 * fall back to their keys. Bitmaps come from a registered builder or from files in the program
 * folder. The order of steps matters: the language is taken when the module is constructed, while
 * tables and resource files are looked up when asked for, so files written later are still found.
 */
#include "widgets/widgetextras/pmodule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMenu>
#include <QPainter>
#include <string>

#include "platform/os/folders.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "widgetextras/program_folder.h"
#include "widgets/widgetextras/dib.h"

namespace {

using PModuleTest = qextest::ProgramFolderTest;

TEST_F(PModuleTest, MissingTextsAreTheirKeys) {
  PModule module("PaneKit");
  EXPECT_EQ(module.GetMsg("Open"), "Open");
  // A numeric key is looked up as its decimal text, so that text is also the fallback.
  EXPECT_EQ(module.GetMsgI("Any", 1201), "1201");
  EXPECT_EQ(module.GetMsg2("Nowhere", "Caption"), "Caption");

  const std::string longText(300, 'x');
  WriteTable("PaneKit", "[Global]\nOpen=Offnen\nEmpty=\n[Dlg]\n310=Grid\nLong=" + longText + "\n");
  EXPECT_EQ(module.GetMsg("Open"), "Offnen");  // read afresh: the table came after the module
  EXPECT_EQ(module.GetMsg("Empty"), "Empty");  // present but empty
  EXPECT_EQ(module.GetMsgI("Dlg", 310), "Grid");
  // Texts are cut at 254 characters: the table holds 300.
  EXPECT_EQ(module.GetMsg2("Dlg", "Long"), std::string(254, 'x'));
}

TEST_F(PModuleTest, LanguageIsFixedWhenTheModuleIsMade) {
  WriteTable("WidgetExtras", "[Global]\nOpen=Open it\n");
  WriteTable("WidgetExtras", "[Global]\nOpen=Apri\n", "Ita");
  PModule before("WidgetExtras");
  // Must come between the two constructors: the first module keeps English, and only the second
  // sees the new setting.
  qextest::WriteFile(platform::SystemIniPath(), "[Environment]\nLanguage=Ita\n");
  PModule after("WidgetExtras");
  EXPECT_EQ(before.GetMsg("Open"), "Open it");
  EXPECT_EQ(after.GetMsg("Open"), "Apri");
  EXPECT_EQ(std::string(after.Intl().GetMessageTable()), m_program + "Ita/WidgetExtras.txt");
}

TEST_F(PModuleTest, VersionLineOnlyAtDisplayLevelSeven) {
  // The debug log goes to the user's folder.
  const std::string work = QexUserFolder("").GetFolder();

  PModule quiet("Quiet");
  // The display level has not been set yet, so making a module must not even create the log file.
  EXPECT_FALSE(platform::FileExists(work + "_debug.txt"));

  qextest::WriteFile(platform::SystemIniPath(), "[Errors]\nDisplayLevel=7\n");
  PModule loud("Loud", reinterpret_cast<const void*>(&WidgetExtrasModule));
  const std::string log = qextest::ReadFile(work + "_debug.txt");
  EXPECT_NE(log.find("pmodule["), std::string::npos) << log;
  EXPECT_NE(log.find("Loading Loud: FileVer "), std::string::npos) << log;
  EXPECT_NE(log.find(" ProdVer: "), std::string::npos);
  // The first line break is also the last character, so there is exactly one line. An empty log
  // would pass this too, as size() - 1 wraps round to npos, so the checks above are needed.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
}

TEST_F(PModuleTest, ResourcesAreDrawnOrReadFromTheProgramFolder) {
  PModule module("Viewer");
  module.AddBitmap(2048, [] {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  EXPECT_EQ(module.LoadBitmap(2048).pixelColor(3, 3), QColor(Qt::red));
  // Nothing is registered or stored under 2049 yet. The same id succeeds once the file is saved,
  // so a failed look-up must not be remembered.
  EXPECT_TRUE(module.LoadBitmap(2049).isNull());

  ASSERT_TRUE(platform::MakeDirs(m_program + "res/Viewer/"));
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString(m_program + "res/Viewer/2049.png")));
  EXPECT_EQ(module.LoadBitmap(2049).pixelColor(1, 1), QColor(Qt::green));

  QImage blue(5, 3, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  widgetextras::UniqueDIB dib(BitmapToDIB(blue));
  // SaveDIB returns 0 on success.
  ASSERT_EQ(SaveDIB(dib.get(), (m_program + "res/Viewer/2050.bmp").c_str()), 0);
  const QImage fromBmp = module.LoadBitmap(2050);
  // Unequal sides would reveal swapped dimensions, and (4, 2) is the far corner of the picture.
  EXPECT_EQ(fromBmp.size(), QSize(5, 3));
  EXPECT_EQ(fromBmp.pixelColor(4, 2), QColor(Qt::blue));
  EXPECT_FALSE(module.LoadIcon(2050).isNull());

  // The builder fills a menu that LoadMenu creates and hands to the caller; an unregistered id
  // gives a null pointer instead.
  module.AddMenu(8192, [](QMenu& menu) { menu.addAction("&Zoom"); });
  std::unique_ptr<QMenu> menu = module.LoadMenu(8192);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().front()->text(), "&Zoom");
  EXPECT_FALSE(module.LoadMenu(8193));
}

TEST(WidgetExtrasModule, IsNamedAfterTheLibraryAndMadeOnce) {
  PModule* module = WidgetExtrasModule();
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->GetName(), "WidgetExtras");
  // A second call must return the same object, so callers may compare modules by address.
  EXPECT_EQ(module, WidgetExtrasModule());
}

}  // namespace
