/*
 * Checks the platform object that joins OS, GUI and hardware parts, and the helpers that read
 * processor data and module versions. Calls on the platform are passed on to its parts, so one
 * test runs them with the parts absent and others compare the answers with uname, Qt and the
 * locale object. Message boxes are caught by a replaced sink, which lets the tests choose the
 * user's answer and count what was asked. Version lookups run on files written with a marker at
 * chosen places.
 */
#include "syscore/platformobject.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/cpuinfo.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/quiet_regex.h"
#include "support/test_support.h"
#include "syscore/window.h"

namespace {

// Takes over the process-wide box sink for its lifetime, records the requests and gives one fixed
// answer to all of them. The destructor puts the earlier sink back, so nested catchers must end in
// reverse order. The sink holds this object's address, so the object must not be copied or moved.
class BoxCatcher {
 public:
  explicit BoxCatcher(platform::BoxAnswer answer = platform::BoxAnswer::Ok) {
    m_previous = platform::SetBoxSink([this, answer](const platform::BoxRequest& r) {
      boxes.push_back(r);
      return answer;
    });
  }
  ~BoxCatcher() { platform::SetBoxSink(m_previous); }
  std::vector<platform::BoxRequest> boxes;

 private:
  platform::BoxSink m_previous;
};

// A platform object without OS, GUI or hardware object.
class BarePlatform : public GenericPlatform {
 public:
  // Both the const and the plain getters answer null, so a base method finds no part by either
  // route.
  const GenericOS* GetOS() const override { return nullptr; }
  const GenericGUI* GetGUI() const override { return nullptr; }
  const GenericHW* GetHW() const override { return nullptr; }
  GenericOS* GetOS() override { return nullptr; }
  GenericGUI* GetGUI() override { return nullptr; }
  GenericHW* GetHW() override { return nullptr; }
  int Donate() override { return -1; }
};

TEST(WinPlatform, DescribesTheSystemAndTheProcessor) {
  WinPlatform platform;
  const PropertyMap& os = platform.GetOS()->m_properties;
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(os.at("Name"), u.sysname);
  // atoi stops at the first character that is no digit: a release such as "6.8.0-generic" gives 6.
  EXPECT_EQ(os.at("Major"), std::to_string(std::atoi(u.release)));
  EXPECT_EQ(os.at("PlatformID"), "4");
  // Minor and Build depend on the machine, so only their form is checked.
  for (const char* key : {"Minor", "Build"}) EXPECT_TRUE(std::regex_match(os.at(key), std::regex("[0-9]+")));
  EXPECT_EQ(os.count("Additional"), 1u);

  const PropertyMap& hw = platform.GetHW()->m_properties;
  EXPECT_EQ(hw.at("Architecture"), syscore::ArchitectureName(u.machine));
  EXPECT_TRUE(std::regex_match(hw.at("Level"), std::regex("[0-9]+")));
  EXPECT_TRUE(std::regex_match(hw.at("Revision"), std::regex("[0-9]+")));
  EXPECT_TRUE(platform.GetGUI()->m_properties.empty());
  // The const and the plain getter have to lead to the same object.
  EXPECT_EQ(platform.GetOS(), const_cast<const WinPlatform&>(platform).GetOS());
}

TEST(WinPlatform, ArchitectureNames) {
  EXPECT_EQ(syscore::ArchitectureName("x86_64"), "AMD64");
  EXPECT_EQ(syscore::ArchitectureName("i386"), "INTEL");
  EXPECT_EQ(syscore::ArchitectureName("i686"), "INTEL");
  EXPECT_EQ(syscore::ArchitectureName("aarch64"), "aarch64");
  // The pattern must fit the whole name: one letter after the 86 and the name passes through
  // unchanged, like "aarch64".
  EXPECT_EQ(syscore::ArchitectureName("i786x"), "i786x");
}

TEST(CpuIdent, ReadsFamilyAndModelOfTheFirstProcessor) {
  // Two traps: "model name" begins like "model" but holds no number to take, and the second
  // processor has other values, 7 and 1, which must not replace the first one's.
  const char* text =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel name\t: Some CPU\nmodel\t\t: 158\n"
      "\nprocessor\t: 1\ncpu family\t: 7\nmodel\t\t: 1\n";
  platform::CpuIdent id = platform::ParseCpuIdent(text);
  EXPECT_EQ(id.family, 6);
  EXPECT_EQ(id.model, 158);
  // Without family and model lines both numbers are 0.
  platform::CpuIdent none = platform::ParseCpuIdent("processor : 0\nCPU implementer : 0x41\n");
  EXPECT_EQ(none.family, 0);
  EXPECT_EQ(none.model, 0);
}

TEST(GenericPlatform, WithoutItsPartsAnswersQuietly) {
  BarePlatform bare;
  // Answers Yes, so the false expected from MsgBoxYesNo cannot come from a box; the empty list
  // confirms that none was asked for.
  BoxCatcher catcher(platform::BoxAnswer::Yes);
  EXPECT_EQ(bare.GetDecimalChar(), '.');
  EXPECT_EQ(bare.GetTimeSep(), ':');
  char buf[16] = "keep";
  EXPECT_EQ(bare.GetTime(61, buf, sizeof buf, false), nullptr);
  // The caller gets its own buffer back with the contents untouched, whereas GetTime above gives
  // null.
  EXPECT_EQ(bare.FloatToStrLoc(buf, sizeof buf, 1.5, 1), buf);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(bare.FloatToStrEng(1.5, 1), "");
  EXPECT_EQ(bare.MsgBoxOk(nullptr, "t", "c"), 0);
  EXPECT_FALSE(bare.MsgBoxYesNo(nullptr, "t", "c"));
  EXPECT_TRUE(catcher.boxes.empty());
  EXPECT_EQ(bare.CreateProgress(nullptr, false, "x"), nullptr);
  EXPECT_EQ(bare.GetLocale(), nullptr);
  // Reading without settings gives the caller's default, and writing reports failure.
  EXPECT_EQ(bare.ReadCfgInt("A", "k", 3), 3);
  EXPECT_FALSE(bare.WriteCfgInt("A", "k", 3));
  // The result is the length of the default, four characters.
  EXPECT_EQ(bare.ReadCfgString("A", "k", "dflt", buf, sizeof buf), 4u);
}

TEST(WinPlatform, ForwardsToItsLocaleAndSettings) {
  WinPlatform platform;
  ASSERT_NE(platform.GetLocale(), nullptr);
  EXPECT_EQ(platform.GetDecimalChar(), platform.GetLocale()->GetDecimalChar());
  char buf[16];
  EXPECT_STREQ(platform.GetTime(3661, buf, sizeof buf, false), "01:01:01");
  EXPECT_EQ(platform.FloatToStrEng(-2.5, 0), "-3");
  // The mark passed in is used whatever the user's locale is; 1.25 is an exact half and goes up.
  EXPECT_EQ(platform.FloatToStr(1.25, 1, ';'), "1;3");

  EXPECT_TRUE(platform.WriteCfgDouble("Environment", "Gain", 2.5));
  EXPECT_TRUE(platform.WriteCfgString("Environment", "Path", "/data"));
  // Read back from the same object before Save has been called.
  EXPECT_DOUBLE_EQ(platform.ReadCfgDouble("Environment", "Gain", 0), 2.5);
  EXPECT_EQ(platform.ReadCfgStdString("Environment", "Path", ""), "/data");
  const std::string file = qextest::MakeTempDir() + "QexStudio.xml";
  // Set before Save, so that the settings are written into the temporary folder.
  platform.SetCfgFileName(file);
  EXPECT_EQ(platform.GetCfgFileName(), file);
  ASSERT_EQ(platform.GetCfgParams()->Save(), 0);
  EXPECT_TRUE(platform::FileExists(file));
}

TEST(WinPlatform, AnEarlierLocaleStaysValidAfterCreateLocale) {
  WinPlatform platform;
  GenericLocale* first = platform.GetLocale();
  platform.GetOS()->CreateLocale();
  EXPECT_NE(platform.GetLocale(), first);
  // Reads through the old pointer: CreateLocale may not delete the earlier locale, since callers
  // can still hold it.
  EXPECT_EQ(first->GetTimeSep(), ':');
}

TEST(WinPlatform, MessageBoxesCarryTextCaptionAndButtons) {
  WinPlatform platform;
  {
    BoxCatcher catcher(platform::BoxAnswer::No);
    // A box with only an OK button reports 1 even though the sink answers No; the same answer
    // makes MsgBoxYesNo false.
    EXPECT_EQ(platform.MsgBoxOk(nullptr, "Saved.", "Export"), 1);
    EXPECT_FALSE(platform.MsgBoxYesNo(nullptr, "Overwrite?", "Export"));
    ASSERT_EQ(catcher.boxes.size(), 2u);
    EXPECT_EQ(catcher.boxes[0].text, "Saved.");
    EXPECT_EQ(catcher.boxes[0].caption, "Export");
    EXPECT_EQ(catcher.boxes[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(catcher.boxes[0].icon, platform::BoxIcon::None);
    EXPECT_EQ(catcher.boxes[1].buttons, platform::BoxButtons::YesNo);
  }
  {
    // The first catcher ended with its block, so this one is the only catcher installed.
    BoxCatcher yes(platform::BoxAnswer::Yes);
    EXPECT_TRUE(platform.MsgBoxYesNo(nullptr, "q", "c"));
  }
  {
    BoxCatcher cancel(platform::BoxAnswer::Cancel);
    EXPECT_FALSE(platform.MsgBoxOkCancel(nullptr, "q", "c"));
    EXPECT_EQ(cancel.boxes.at(0).buttons, platform::BoxButtons::OkCancel);
  }
}

TEST(WinPlatform, MainWindowAndDpi) {
  WinPlatform platform;
  EXPECT_EQ(platform.GetMainWindow(), nullptr);
  QWidget widget;
  MSWindow main(&widget);
  platform.SetMainWindow(&main);
  EXPECT_EQ(platform.GetMainWindow(), &main);
  EXPECT_EQ(platform.CastWindow(&main), &main);

  const GenericGUI* gui = platform.GetGUI();
  const int system = gui->GetDPI();
  QScreen* screen = QGuiApplication::primaryScreen();
  // 96 is the value expected when there is no screen.
  EXPECT_EQ(system, screen ? int(std::lround(screen->logicalDotsPerInch())) : 96);
  // A window object without a widget is treated like a null window and gets the system value. One
  // with a widget goes by the screen that widget is on, which need not be the primary one.
  MSWindow empty;
  EXPECT_EQ(gui->GetDPI(nullptr), system);
  EXPECT_EQ(gui->GetDPI(&empty), system);
  EXPECT_EQ(gui->GetDPI(&main), int(std::lround(widget.screen()->logicalDotsPerInch())));
}

TEST(WinPlatform, DonateOpensOnlyAConfiguredHttpsPage) {
  struct Case {
    const char* url;
    int result;
  };
  const Case cases[] = {
      {"", -1},
      {"http://example.org/donate", -1},
      {"file:///etc/passwd", -1},
      {"javascript:alert(1)", -1},
      {"https:///nohost", -1},
      {"https://example.org/donate?x=1", 0},
  };
  for (const Case& c : cases) {
    WinPlatform platform;
    platform.WriteCfgString("Environment", "DonateURL", c.url);
    BoxCatcher catcher;
    EXPECT_EQ(platform.Donate(), c.result) << c.url;
    // A refusal is told to the user in exactly one box, a success in none.
    EXPECT_EQ(catcher.boxes.size(), c.result == 0 ? 0u : 1u) << c.url;
  }
}

TEST(ModuleVersion, FoundByItsMarker) {
  const std::string dir = qextest::MakeTempDir();
  // Assembled here, so that this test program holds no version marker itself.
  const std::string marker = std::string("QEX-FILE-") + "VERSION:";
  const std::string stamped = dir + "stamped.so";
  // The marker stands here twice. The first is followed at once by a zero byte and holds no
  // version, so the search must go on to the second. The lengths given to std::string keep the
  // zero bytes, and "\x7f" is a literal of its own because the E of "ELF" would be read as another
  // hex digit.
  qextest::WriteFile(stamped, std::string("\x7f"
                                          "ELF junk ") +
                                  marker + std::string("\0", 1) + " more " + marker + "1.2.3.4" +
                                  std::string("\0tail", 5));
  EXPECT_EQ(GetModuleVersionString(stamped.c_str(), "V"), "V1.2.3.4");
  EXPECT_EQ(GetModuleVersionString(stamped.c_str(), ""), "1.2.3.4");

  // A marker that straddles two reads.
  const std::string far = dir + "far.so";
  // The marker starts five bytes before offset 65536, so a reader taking blocks of 64 KiB gets it
  // in two pieces and has to join them.
  qextest::WriteFile(far, std::string(65536 - 5, 'x') + marker + "10.20.30.40" + std::string(100, '\0'));
  EXPECT_EQ(GetModuleVersionString(far.c_str(), "v"), "v10.20.30.40");

  const std::string bare = dir + "bare.so";
  // Three numbers up to the end of the file, with no zero byte after them, do not make a version.
  qextest::WriteFile(bare, std::string(1000, 'z') + marker + "1.2.3");
  EXPECT_EQ(GetModuleVersionString(bare.c_str(), "V"), "");
  // A missing file and a null path give an empty string, without even the prefix.
  EXPECT_EQ(GetModuleVersionString((dir + "missing.so").c_str(), "V"), "");
  EXPECT_EQ(GetModuleVersionString(nullptr, "V"), "");

  // Every deliverable carries its version.
  const std::string lib = platform::ProgramFolder() + "libSysCore.so";
  EXPECT_TRUE(std::regex_match(GetModuleVersionString(lib.c_str(), "V"),
                               std::regex("V[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")));
}

}  // namespace
