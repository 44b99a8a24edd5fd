/*
 * Checks number and time formatting and parsing with a decimal mark from three sources: passed by
 * the caller, given by the locale object's virtual GetDecimalChar, or taken from the C library's
 * locale. CommaUserLocale overrides that one method, which makes the user's mark a comma on every
 * machine. Rounding is tested on a short table and on a reference file, and the buffer forms also
 * on cutting.
 */
#include "syscore/localefmt.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/numconv.h"
#include "support/test_support.h"

namespace {

// A user whose decimal mark is a comma, whatever the machine's locale.
class CommaUserLocale : public GenericLocale {
 public:
  char GetDecimalChar() const override { return ','; }
};

TEST(GenericLocale, FloatToStrRoundsHalvesAwayFromZero) {
  struct Case {
    double value;
    unsigned decimals;
    char mark;
    const char* text;
  };
  // Rounding goes by the exact value of the double: 2.5 is a true half and goes to 3, while 1.005
  // is stored slightly below its text and gives 1.00. A negative value that rounds to zero keeps
  // its sign, and 0.999 carries into the whole part.
  const Case cases[] = {
      {3.14159, 2, ',', "3,14"},     {3.14159, 0, ',', "3"},
      {-2.5, 0, '.', "-3"},          {2.5, 0, '.', "3"},
      {-0.004, 2, '.', "-0.00"},     {0.05, 3, '.', "0.050"},
      {1.005, 2, '.', "1.00"},       {-12.345, 1, '.', "-12.3"},
      {0.999, 2, '.', "1.00"},       {7.0, 20, '.', "7.00000000000000000000"},
      {3e9, 1, ',', "3000000000,0"},
  };
  GenericLocale loc;
  for (const Case& c : cases) {
    EXPECT_EQ(loc.FloatToStr(c.value, c.decimals, c.mark), c.text) << c.value << " with " << c.decimals;
    char buf[64];
    // The buffer form must give the same text as the string form; 64 bytes hold even 7.0 with 20
    // decimals.
    EXPECT_STREQ(loc.FloatToStr(buf, sizeof buf, c.value, c.decimals, c.mark), c.text);
  }
}

// Rounded with Python's decimal module on the exact value of each double
// (floattostr_reference.py).
TEST(GenericLocale, FloatToStrMatchesTheDecimalReference) {
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/floattostr_reference.txt");
  ASSERT_TRUE(in) << "reference file missing";
  GenericLocale loc;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string valueText, expected;
    unsigned decimals = 0;
    fields >> valueText >> decimals >> expected;
    double value = 0;
    ASSERT_TRUE(platform::ParseDouble(valueText, value)) << line;
    EXPECT_EQ(loc.FloatToStr(value, decimals, '.'), expected) << line;
    ++checked;
  }
  // An empty reference file would otherwise pass without a single comparison.
  EXPECT_GT(checked, 0);
}

TEST(GenericLocale, LocAndEngFormsPickTheMark) {
  CommaUserLocale loc;
  // 2.25 is exact in binary, so this is a true half and goes up to 2.3.
  EXPECT_EQ(loc.FloatToStrLoc(2.25, 1), "2,3");
  EXPECT_EQ(loc.FloatToStrEng(2.25, 1), "2.3");
  // Room for four characters and the closing zero, so "123,46" ends after the comma.
  char buf[5];
  EXPECT_STREQ(loc.FloatToStrLoc(buf, sizeof buf, 123.456, 2), "123,");  // cut to the buffer
  EXPECT_EQ(GenericLocale().FloatToStrLoc(2.25, 1), "2.3");
}

TEST(GenericLocale, GetTimeWritesHoursMinutesSeconds) {
  GenericLocale loc;
  char buf[32];
  // 90061 seconds are one day, one hour, one minute and one second: true drops the whole day,
  // false lets the hours run on to 25.
  EXPECT_STREQ(loc.GetTime(90061, buf, sizeof buf, true), "01:01:01");
  EXPECT_STREQ(loc.GetTime(90061, buf, sizeof buf, false), "25:01:01");
  EXPECT_STREQ(loc.GetTime(0, buf, sizeof buf, false), "00:00:00");
  EXPECT_STREQ(loc.GetTime(-61, buf, sizeof buf, false), "-00:01:01");
  // Five characters and the zero fit, so "01:02:03" loses its seconds.
  char small[6];
  EXPECT_STREQ(loc.GetTime(3723, small, sizeof small, false), "01:02");
}

TEST(GenericLocale, StrEngToFloatRewritesTheTextForTheUsersMark) {
  CommaUserLocale loc;
  // Writable arrays, as the call changes the text in place; a string literal must not be passed
  // here.
  char text[] = "2.5";
  EXPECT_DOUBLE_EQ(loc.StrEngToFloat(text), 2.5);
  EXPECT_STREQ(text, "2,5");
  char typed[] = "-3,75";
  EXPECT_DOUBLE_EQ(loc.StrLocToFloat(typed), -3.75);
  char dotted[] = "1.5";
  EXPECT_DOUBLE_EQ(GenericLocale().StrEngToFloat(dotted), 1.5);
  EXPECT_STREQ(dotted, "1.5");
}

TEST(GenericLocale, StrToFloatFollowsTheProcessLocale) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  char text[] = "2,5";
  // The base class has '.' as its own mark, yet the comma is read: StrToFloat goes by the C
  // library's locale and not by GetDecimalChar.
  EXPECT_DOUBLE_EQ(GenericLocale().StrToFloat(text), 2.5);
}

TEST(MSWinLocale, TakesTheUsersDecimalMark) {
  const QString mark = QLocale::system().decimalPoint();
  // The mark has to fit one char. A decimal point that takes several bytes in UTF-8 falls back to
  // '.'.
  const char expected = mark.toUtf8().size() == 1 ? mark.toUtf8()[0] : '.';
  MSWinLocale loc;
  EXPECT_EQ(loc.GetDecimalChar(), expected);
  EXPECT_EQ(loc.GetTimeSep(), ':');
  EXPECT_EQ(loc.GetName(), "");
}

}  // namespace
