// The about box: version line, settings files, folders and processor.
#include <QPlainTextEdit>

#include "platform/os/cpuinfo.h"
#include "studio/aboutdlg.h"
#include "studio/studiocommands.h"
#include "studio_fixture.h"
#include "syscore/platform.h"
#include "widgets/widgetextras/dib.h"
#include "support/test_shots.h"

using studiotest::Boxes;
using studiotest::Workbench;

namespace {

QString Item(QWidget* dialog, int id) { return widgetextras::ItemText(widgetextras::FindItem(dialog, id)); }

TEST(AboutBox, VersionSettingsFilesFoldersAndProcessor) {
  Boxes boxes;
  Workbench wb;
  // A program file whose version is 7.0.9.0.
  const std::string program = qextest::MakeTempDir("prog") + "QexStudio";
  // The literal is split after \x7f because a hex escape takes in all hex digits that follow, and
  // the E of ELF is one.
  const char bytes[] =
      "\x7f"
      "ELF....QEX-FILE-VERSION:7.0.9.0\0....";
  // The explicit length keeps the bytes after the embedded \0, where a plain C string would end.
  // The - 1 drops the terminator the compiler adds.
  qextest::WriteFile(program, std::string(bytes, sizeof bytes - 1));
  AboutDlg about(wb.frame(), "Qex Studio 2023", wb.app->GetModule(), program.c_str());
  about.show();
  // Lets the events queued by show() run before the items are read.
  QApplication::processEvents();
  EXPECT_EQ(Item(&about, AboutDlg::kVersion).toStdString(), "Qex Studio 2023  -  Ver.: 7.0.9.0");
  EXPECT_EQ(about.windowTitle().toStdString(), "About Qex Studio 2023") << "the caption of the message table";
  // With an empty second argument the line is the title alone, without the "  -  Ver.: " part.
  EXPECT_EQ(AboutDlg::VersionLine("Qex Studio 2023", ""), "Qex Studio 2023");

  const std::string info = static_cast<QPlainTextEdit*>(widgetextras::FindItem(&about, AboutDlg::kInfo))
                               ->toPlainText()
                               .toStdString();
  EXPECT_NE(info.find("pugixml - MIT"), std::string::npos);
  // The leading tab and closing line break are part of the search, so the path has to end its line
  // with nothing after it.
  EXPECT_NE(info.find(std::string("\tCurrent User Settings: ") + GW().GetUser()->GetFileName() + "\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("\tGlobal Settings: " + GW().GetPlatform()->GetCfgFileName() + "\n"),
            std::string::npos);
  EXPECT_NE(info.find("\tCommon App Data Path: " + platform::DataHome() + "QexStudio\n"), std::string::npos);
  EXPECT_NE(info.find("\tLocal App Data Path: " + platform::ConfigHome() + "QexStudio\n"), std::string::npos);
  EXPECT_NE(info.find("  Number of processors: "), std::string::npos);
  EXPECT_NE(info.find("  Has SSE2: "), std::string::npos);
  // Without "logo.abo" the program's own picture.
  EXPECT_EQ(about.Logo().width(), GW().GetDPI() < 101 ? 576 : 1152);
  qextest::SaveShot(&about, "about");
}

TEST(AboutBox, LogoFileBesideTheProgramAndTheHelpCommand) {
  Boxes boxes;
  Workbench wb;
  QImage logo(200, 60, QImage::Format_RGB32);
  logo.fill(QColor(0, 128, 0));
  widgetextras::UniqueDIB dib(BitmapToDIB(logo));
  const std::string file = studiotest::ProgramDir() + "logo.abo";
  ASSERT_EQ(SaveDIB(dib.get(), file.c_str()), kSaveDIBWritten);
  {
    AboutDlg about(wb.frame(), "Qex Studio 2023", wb.app->GetModule());
    EXPECT_EQ(about.Logo().size(), QSize(200, 60));
    EXPECT_EQ(about.Logo().pixelColor(10, 10), QColor(0, 128, 0));
  }
  // The file lies in the program folder rather than a temporary one. Left there, it would replace
  // the built-in picture that the test above expects.
  std::remove(file.c_str());
  // Help > About opens the box (set up, not waited for, where no one can close it).
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_HELPABOUT));
}

// The second processor names another vendor, so a parser that let later blocks overwrite the first
// would not return "Intel". The "model" and "model name" lines must also be told apart to get 158.
TEST(CpuDescription, ReadsTheFirstProcessor) {
  const auto cpu = platform::ParseCpuDescription(
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
      "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\ncpu MHz\t\t: 3192.002\n"
      "flags\t\t: fpu mmx sse sse2 pni ssse3\n\nprocessor\t: 1\nvendor_id\t: Other\n");
  EXPECT_EQ(cpu.vendorName, "Intel");
  EXPECT_EQ(cpu.identifier, "Family 6 Model 158 Stepping 10");
  // The fraction of 3192.002 is dropped.
  EXPECT_EQ(cpu.mhz, 3192);
  // Linux lists SSE3 under the flag name pni.
  EXPECT_TRUE(cpu.mmx && cpu.sse && cpu.sse2 && cpu.sse3);
  EXPECT_FALSE(cpu.threeDNow);
}

}  // namespace
