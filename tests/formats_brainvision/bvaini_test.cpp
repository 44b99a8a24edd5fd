/*
 * Pins down how values are looked up in a header's ini text, first on strings in memory, then
 * through the calls that open a file by its path. A table of cases feeds one parameterized test of
 * bva::FindIniValue, and a test of its own covers overlong lines. The last test writes a small
 * header to a temporary folder and reads strings and numbers back from it, defaults included.
 */
#include "formats/brainvision/bvaini.h"

#include <gtest/gtest.h>

#include <string>

#include "support/param_names.h"
#include "support/test_support.h"

namespace {

// One lookup of `key` in `section` of `text`. `value` is compared only where `found` is true, so
// the cases that expect no match leave it empty.
struct IniCase {
  char const* text;
  char const* section;
  char const* key;
  bool found;
  char const* value;
};

class HeaderIniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(HeaderIniRules, FindsValueAsTheHeaderReaderDoes) {
  IniCase const& c = GetParam();
  // No case expects this start value, so a lookup that returns true without storing anything
  // fails, even where the expected value is empty.
  std::string value = "unset";
  EXPECT_EQ(bva::FindIniValue(c.text, c.section, c.key, value), c.found) << c.text;
  if (c.found) {
    EXPECT_EQ(value, c.value) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderIniRules,
    ::testing::Values(IniCase{"[Common Infos]\ndatafile=a.eeg\n", "Common Infos", "DataFile", true, "a.eeg"},
                      IniCase{"[common infos]\r\nDataFile : a.eeg \r\n", "Common Infos", "DataFile", true,
                              "a.eeg"},
                      // "=" wins over an earlier ":".
                      IniCase{"[S]\nK:x=y\n", "S", "K:x", true, "y"},
                      // Blanks inside the brackets belong to the name.
                      IniCase{"[ Common Infos ]\nDataFile=a.eeg\n", "Common Infos", "DataFile", false, ""},
                      IniCase{"[S]\nK=a.eeg ; comment\n", "S", "K", true, "a.eeg"},
                      IniCase{"[S]\nK=a # comment\n", "S", "K", true, "a"},
                      IniCase{"[S]\nK=\"a;b#c\"\n", "S", "K", true, "a;b#c"},
                      IniCase{"[S]\nK=\"say \"\"hi\"\"; now\" ; c\n", "S", "K", true, "say \"hi\"; now"},
                      IniCase{"[S]\nK=\"a\\\";b\"\n", "S", "K", true, "a\";b"},
                      IniCase{"[S]\n; K=commented\n# K=too\nK=real\n", "S", "K", true, "real"},
                      IniCase{"[S]\nK=first\nK=second\n", "S", "K", true, "first"},
                      // Only the first section of a name is searched.
                      IniCase{"[S]\nA=1\n[T]\n[S]\nK=late\n", "S", "K", false, ""},
                      // A bracket line without "]" still ends the section.
                      IniCase{"[S]\n[broken\nK=1\n", "S", "K", false, ""},
                      IniCase{"K=1\n", "S", "K", false, ""},
                      IniCase{"[S]\nno separator\nK=\n", "S", "K", true, ""},
                      IniCase{"[S]\n  K  =   spaced   \n", "S", "K", true, "spaced"}),
    [](testing::TestParamInfo<IniCase> const& info) { return qextest::CaseName(info.index, info.param.text); });

// The ';' and 510 x's fill one piece of 511 bytes, so the next piece begins at the 'K' and reads
// as "K=tail". With 509 x's the 'K' is the 511th byte and stays in the comment's piece; what
// follows, "=tail", has no key K.
TEST(HeaderIni, LongLinesAreReadInPiecesOf511Bytes) {
  // The tail of a long comment line is read as a line of its own.
  const std::string text = "[S]\n;" + std::string(510, 'x') + "K=tail\n";
  std::string value;
  ASSERT_TRUE(bva::FindIniValue(text, "S", "K", value));
  EXPECT_EQ(value, "tail");
  // A line of 510 bytes is still one line.
  EXPECT_FALSE(bva::FindIniValue("[S]\n;" + std::string(509, 'x') + "K=tail\n", "S", "K", value));
}

TEST(HeaderIni, GetStringAndGetLongReadTheFile) {
  const std::string path = qextest::MakeTempDir("ini") + "/h.vhdr";
  qextest::WriteFile(path, "[Common Infos]\nNumberOfChannels=-12abc\nDataFile=abcdefgh\nEmpty=\n");
  char buffer[5] = {};
  // Five bytes hold four characters and the terminating null, so "abcdefgh" is cut to "abcd". The
  // result counts characters without the null.
  EXPECT_EQ(IniGetString("Common Infos", "DataFile", "d", buffer, sizeof buffer, path.c_str()), 4);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(IniGetString("Common Infos", "Missing", "dflt", buffer, sizeof buffer, path.c_str()), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(IniGetString("Common Infos", "DataFile", "d", nullptr, 5, path.c_str()), 0);
  // A null key gives 0, not the length of the default, whereas a file that cannot be opened gives
  // the default itself: "dd", length 2.
  EXPECT_EQ(IniGetString("Common Infos", nullptr, "d", buffer, 5, path.c_str()), 0);
  EXPECT_EQ(IniGetString("Common Infos", "DataFile", "dd", buffer, 5, "/no/such/file"), 2);
  // The number is read from the front of the value up to the first character that does not fit:
  // "-12abc" gives -12. An empty value gives the default 7, but text that does not start with a
  // number gives 0.
  EXPECT_EQ(IniGetLong("Common Infos", "NumberOfChannels", 7, path.c_str()), -12);
  EXPECT_EQ(IniGetLong("Common Infos", "Empty", 7, path.c_str()), 7);
  EXPECT_EQ(IniGetLong("Common Infos", "DataFile", 7, path.c_str()), 0);
  EXPECT_EQ(IniGetLong("Common Infos", nullptr, 7, path.c_str()), 7);
}

}  // namespace
