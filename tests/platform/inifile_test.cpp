#include "platform/os/inifile.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

TEST(IniFile, LooksUpLikeThePrivateProfileFunctions) {
  platform::IniFile ini;
  ini.Parse(
      "\xEF\xBB\xBF; a comment\r\n"
      "[Errors]\r\n"
      "  DisplayLevel = 7  \r\n"
      "FileSize=abc\r\n"
      "[global]\n"
      "Caption=\"Quoted text\"\n"
      "Empty=\n"
      "[Errors]\n"
      "DisplayLevel=3\n");
  EXPECT_EQ(ini.GetInt("errors", "displaylevel", 5), 7);  // case-insensitive, first wins
  EXPECT_EQ(ini.GetInt("Errors", "FileSize", 150), 0);    // no digits reads as 0
  EXPECT_EQ(ini.GetInt("Errors", "Missing", 150), 150);
  EXPECT_EQ(ini.GetString("Global", "Caption", "x"), "Quoted text");
  EXPECT_EQ(ini.GetString("Global", "Empty", "x"), "");
  EXPECT_EQ(ini.GetString("Nowhere", "Caption", "fallback"), "fallback");
}

TEST(IniFile, MissingFileGivesDefaults) {
  EXPECT_EQ(platform::ReadIniInt(qextest::TestRoot() + "none.ini", "Errors", "DisplayLevel", 5), 5);
  const std::string path = qextest::MakeTempDir() + "a.ini";
  qextest::WriteFile(path, "[Environment]\nLanguage=ita\nLocale=-12x\n");
  EXPECT_EQ(platform::ReadIniString(path, "Environment", "Language", "Eng"), "ita");
  EXPECT_EQ(platform::ReadIniInt(path, "Environment", "Locale", 0), -12);
}

}  // namespace
