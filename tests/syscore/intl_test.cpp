/*
 * Checks how message tables are found and read, and how locale switches are undone. The fixture
 * points the program folder at a temporary one, and tests write the ini file and the language
 * tables before asking an STLIntl for paths or texts. The locale tests watch the number format of
 * the C library instead. Program folder, message box sink, reporter captions, environment and C
 * locale belong to the whole process, so what a test changes there has to be put back for the
 * tests after it.
 */
#include "syscore/intl.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "syscore/errors.h"

namespace {

// snprintf takes its decimal mark from the LC_NUMERIC in force, so the text tells which locale is
// active: "1.5" or "1,5".
std::string FormatC(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

// Points the program folder at a fresh folder for the test.
class IntlTest : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before the switch, since TearDown needs the old value to give it back.
    m_savedProgramFolder = platform::ProgramFolder();
    m_program = qextest::MakeTempDir("prog");
    platform::SetProgramFolder(m_program);
  }
  void TearDown() override { platform::SetProgramFolder(m_savedProgramFolder); }

  // The lines go below the section header as they are, so callers must end them with a newline.
  void WriteEnvironment(const std::string& lines) {
    qextest::WriteFile(platform::SystemIniPath(), "[Environment]\n" + lines);
  }
  // Returns void because ASSERT_TRUE leaves the function it stands in; a failure ends this helper
  // but not the test that called it.
  void WriteTable(const std::string& language, const std::string& module, const std::string& text) {
    ASSERT_TRUE(platform::MakeDirs(m_program + language + "/"));
    qextest::WriteFile(m_program + language + "/" + module + ".txt", text);
  }

  std::string m_program;
  std::string m_savedProgramFolder;
};

TEST_F(IntlTest, WithoutIniTablesAreEnglishInTheProgramFolder) {
  // With a null name setlocale only asks. Its result may be overwritten by a later setlocale call,
  // hence the copy on the next line.
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string localeBefore = before ? before : "";
  STLIntl intl("ErrIntl");
  EXPECT_TRUE(intl.IsEnglish());
  EXPECT_EQ(std::string(intl.GetFolder()), m_program);
  EXPECT_EQ(std::string(intl.GetMessageTable()), m_program + "Eng/ErrIntl.txt");
  EXPECT_EQ(std::string(intl.GetHelpFile()), m_program + "Eng/ErrIntl.hlp");
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);
}

TEST_F(IntlTest, LanguageNamesTheFolder) {
  struct Case {
    const char* value;
    const char* folder;
    bool english;
  };
  // "ENG" and "eng" both count as English, yet the folder keeps the spelling of the ini file; the
  // fallback folder is "Eng".
  const Case cases[] = {
      {"ita", "ita", false},
      {"ENG", "ENG", true},
      {"eng", "eng", true},
      // A value that would lead out of the program folder falls back to English.
      {"../../etc", "Eng", true},
      {"a/b", "Eng", true},
      {"a\\b", "Eng", true},
      {"..", "Eng", true},
      {"", "Eng", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Written before the object is made, so that its constructor can already find this value.
    WriteEnvironment(std::string("Language=") + c.value + "\n");
    STLIntl intl("PaneKit");
    EXPECT_EQ(intl.IsEnglish(), c.english);
    EXPECT_EQ(std::string(intl.GetMessageTable()), m_program + c.folder + "/PaneKit.txt");
  }
}

TEST_F(IntlTest, GetMsgFallsBackToTheKeyAndReadsTheTableAfresh) {
  WriteEnvironment("Language=ita\n");
  STLIntl intl("FormKit", nullptr);
  EXPECT_EQ(intl.GetMsg("QueryQuit"), "QueryQuit");  // no table yet
  // Written after the STLIntl was made: the same object must now find the text it missed above, so
  // a miss may not be remembered.
  WriteTable("ita", "FormKit",
             "[Global]\nQueryQuit=Uscire?\nEmpty=\n[SelForm]\nCaption=Seleziona\nLong=" +
                 std::string(300, 'v') + "\n");
  EXPECT_EQ(intl.GetMsg("QueryQuit"), "Uscire?");
  // An entry with no text counts as missing and gives the key.
  EXPECT_EQ(intl.GetMsg("Empty"), "Empty");
  EXPECT_EQ(intl.GetMsg("Caption"), "Caption");  // another section
  EXPECT_EQ(intl.GetMsg("SelForm", "Caption"), "Seleziona");
  EXPECT_EQ(intl.GetMsg("SelForm", "Select"), "Select");
  // The 300 characters in the table come back cut to 254.
  EXPECT_EQ(intl.GetMsg("SelForm", "Long"), std::string(254, 'v'));

  // A changed table has to show through the existing object, without making a new one.
  WriteTable("ita", "FormKit", "[Global]\nQueryQuit=Vuoi uscire?\n");
  EXPECT_EQ(intl.GetMsg("QueryQuit"), "Vuoi uscire?");

  const STLIntl copy = intl;
  EXPECT_STREQ(copy.GetMessageTable(), intl.GetMessageTable());
  EXPECT_FALSE(copy.IsEnglish());
}

TEST_F(IntlTest, ReporterCaptionsComeFromTheErrIntlTable) {
  WriteTable("Eng", "ErrIntl", "[Global]\nError=Fault\n");
  // The STLIntl is a temporary that ends with this statement, so the captions must not depend on
  // it afterwards.
  syscore::SetReporterCaptionsFrom(STLIntl("ErrIntl"));
  EXPECT_EQ(syscore::ErrorCaption(), "Fault");
  EXPECT_EQ(syscore::ExceptionCaption(), "Exception");  // no translation

  std::vector<platform::BoxRequest> boxes;
  // The sink refers to the local vector and therefore has to be replaced before the vector goes
  // out of scope. It answers with the default at once, so no box waits for a user.
  auto previous = platform::SetBoxSink([&](const platform::BoxRequest& r) {
    boxes.push_back(r);
    return r.defaultAnswer;
  });
  NotifyError("", 2, 4, nullptr, "x");
  platform::SetBoxSink(previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Fault");
  // Puts back the English captions, which would otherwise stay "Fault" for later tests.
  syscore::SetReporterCaptions("Error", "Exception");
}

TEST_F(IntlTest, ErrIntlIsMadeOnceFromTheProgramFolder) {
  const STLIntl& a = syscore::ErrIntl();
  EXPECT_EQ(&a, &syscore::ErrIntl());
  const std::string table = a.GetMessageTable();
  // Only the last 12 characters, the length of "/ErrIntl.txt", are compared: the object is made
  // once, possibly under the program folder of an earlier test.
  EXPECT_EQ(table.substr(table.size() - 12), "/ErrIntl.txt");
}

TEST_F(IntlTest, LocaleKeyKeepsTheNumbersOfTheCLibrary) {
  WriteEnvironment("Locale=1\n");
  const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  STLIntl intl("Mod");
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numeric);
  EXPECT_EQ(FormatC(1.5), "1.5");
}

TEST(Locale, TempNumEngLocaleGivesADotAndRestoresTheUsersSetting) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  ASSERT_EQ(FormatC(1.5), "1,5");
  // The user's default numeric locale (what setlocale(LC_NUMERIC, "") picks) uses the comma too.
  const char* oldEnv = std::getenv("LC_NUMERIC");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards oldEnv only tells
  // whether the variable was set at all.
  const std::string savedEnv = oldEnv ? oldEnv : "";
  setenv("LC_NUMERIC", std::setlocale(LC_NUMERIC, nullptr), 1);
  const char* oldAll = std::getenv("LC_ALL");
  const std::string savedAll = oldAll ? oldAll : "";
  // LC_ALL outranks LC_NUMERIC when setlocale reads the environment, so left in place it could
  // hide the comma setting made above.
  unsetenv("LC_ALL");
  {
    TempNumEngLocale outer;
    EXPECT_TRUE(outer.Succeeded());
    EXPECT_EQ(FormatC(1.5), "1.5");
    {
      TempNumEngLocale inner;
      EXPECT_EQ(FormatC(1.5), "1.5");
    }
    // The inner scope's end restores what the outer scope set, not the user's setting.
    EXPECT_EQ(FormatC(1.5), "1.5");
  }
  EXPECT_EQ(FormatC(1.5), "1,5");
  // A variable that was not set before is removed again, not left behind as an empty one.
  if (oldEnv)
    setenv("LC_NUMERIC", savedEnv.c_str(), 1);
  else
    unsetenv("LC_NUMERIC");
  if (oldAll) setenv("LC_ALL", savedAll.c_str(), 1);
}

TEST(Locale, UnknownLocaleSwitchesAndRestoresNothing) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  {
    // setlocale changes nothing for a name it doesn't know, so the comma stays in force.
    SmartLocale bad(LC_NUMERIC, "xx_NOWHERE.none");
    EXPECT_FALSE(bad.Succeeded());
    EXPECT_EQ(FormatC(1.5), "1,5");
    // Makes the end of the scope visible: if the failed object restored anything, the comma would
    // come back and the check after the block would see "1,5".
    std::setlocale(LC_NUMERIC, "C");  // changed by someone else within the scope
  }
  EXPECT_EQ(FormatC(1.5), "1.5");  // left alone at the end
  TempEngLocale all(LC_ALL);
  EXPECT_TRUE(all.Succeeded());
  EXPECT_EQ(all.Category(), LC_ALL);
}

}  // namespace
