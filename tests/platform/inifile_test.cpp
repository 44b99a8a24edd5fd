/*
 * Checks ini lookup and in-place editing. The reading tests parse text from memory or go through
 * the one-call functions that take a path and a default. The writer tests change a file with
 * WriteIniString and compare every byte through ReadAll; the first also loads the result again to
 * look the new values up.
 */
#include "platform/os/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>

#include "support/test_support.h"

namespace {

TEST(IniFile, LooksUpLikeThePrivateProfileFunctions) {
  platform::IniFile ini;
  // The text opens with a UTF-8 byte order mark and mixes both line endings; neither may leak into
  // names or values.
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
  // A key that is present but empty gives the empty string; the default is for a missing key or
  // section.
  EXPECT_EQ(ini.GetString("Global", "Empty", "x"), "");
  EXPECT_EQ(ini.GetString("Nowhere", "Caption", "fallback"), "fallback");
}

TEST(IniFile, MissingFileGivesDefaults) {
  EXPECT_EQ(platform::ReadIniInt(qextest::TestRoot() + "none.ini", "Errors", "DisplayLevel", 5), 5);
  const std::string path = qextest::MakeTempDir() + "a.ini";
  qextest::WriteFile(path, "[Environment]\nLanguage=ita\nLocale=-12x\n");
  EXPECT_EQ(platform::ReadIniString(path, "Environment", "Language", "Eng"), "ita");
  // Reading stops at the first character after the digits, so "-12x" gives -12.
  EXPECT_EQ(platform::ReadIniInt(path, "Environment", "Locale", 0), -12);
}

}  // namespace

namespace {

// Binary mode keeps the line endings as stored; a file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(IniFileWriter, SetsValuesAndKeepsTheRestOfTheFile) {
  const std::string path = qextest::TestRoot() + "writer.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << "; kept comment\r\n[Other]\r\nMinVal=1\r\n\r\n[Map]\r\n; inside\r\nminval = 3\r\nAutoRange=1\r\n\r\n[Last]\r\nX=1\r\n";
  }
  // Matches [Map] and "minval = 3" regardless of case, rewriting that line in place with the
  // caller's key spelling. The MinVal under [Other] must stay 1.
  ASSERT_TRUE(platform::WriteIniString(path, "map", "MinVal", "-50.000000"));
  // A new key goes after the section's last entry, before the blank line that separates it from
  // [Last].
  ASSERT_TRUE(platform::WriteIniString(path, "Map", "MaxVal", "50.000000"));
  ASSERT_TRUE(platform::WriteIniString(path, "New", "IsoCurves", "4"));
  EXPECT_EQ(ReadAll(path),
            "; kept comment\r\n[Other]\r\nMinVal=1\r\n\r\n[Map]\r\n; inside\r\nMinVal=-50.000000\r\nAutoRange=1\r\n"
            "MaxVal=50.000000\r\n\r\n[Last]\r\nX=1\r\n[New]\r\nIsoCurves=4\r\n");
  platform::IniFile ini;
  ASSERT_TRUE(ini.Load(path));
  EXPECT_EQ(ini.GetString("Map", "MinVal", ""), "-50.000000");
  EXPECT_EQ(ini.GetString("Other", "MinVal", ""), "1");
  EXPECT_EQ(ini.GetInt("New", "IsoCurves", 0), 4);
}

TEST(IniFileWriter, MakesAMissingFileAndRefusesBadNames) {
  const std::string path = qextest::TestRoot() + "fresh.ini";
  // A file left by an earlier run would be edited rather than created, and the exact comparison
  // would fail.
  std::remove(path.c_str());
  ASSERT_TRUE(platform::WriteIniString(path, "Map", "AutoRange", "0"));
  EXPECT_EQ(ReadAll(path), "[Map]\nAutoRange=0\n");
  // Empty names, "]" in a section, "=" in a key or a line break in a value could not be read back
  // as written.
  for (auto [section, key, value] : {std::tuple{"", "K", "v"}, {"S", "", "v"}, {"S]x", "K", "v"},
                                     {"S", "K=1", "v"}, {"S", "K", "a\nb"}}) {
    EXPECT_FALSE(platform::WriteIniString(path, section, key, value)) << section << "/" << key;
  }
  EXPECT_EQ(ReadAll(path), "[Map]\nAutoRange=0\n");
  // A folder in place of the file is not readable text: nothing is written.
  EXPECT_FALSE(platform::WriteIniString(qextest::TestRoot(), "Map", "K", "1"));
}

}  // namespace
