/*
 * Checks that numbers are written and read with a dot under any C locale, that parsing takes the
 * leading number and reports its length, and that written doubles read back exactly.
 */
#include "platform/os/numconv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "support/test_support.h"

namespace {

TEST(NumConv, WritesAndReadsDotsUnderACommaLocale) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  char buf[32];
  // Proves the comma locale is in force; otherwise the checks below would pass without testing
  // anything.
  std::snprintf(buf, sizeof buf, "%.1f", 2.5);
  ASSERT_STREQ(buf, "2,5");  // the C library follows the comma locale...
  EXPECT_EQ(platform::FormatDouble(0.1), "0.10000000000000001");  // ...we do not
  EXPECT_EQ(platform::FormatFixed(-2.25, 3), "-2.250");
  double v = 0;
  ASSERT_TRUE(platform::ParseDouble("  1.5e3xyz", v));
  EXPECT_DOUBLE_EQ(v, 1500.0);
  EXPECT_DOUBLE_EQ(platform::ToDouble("2,5"), 2.0);  // a comma ends the number, as in files
}

TEST(NumConv, ParsesLikeStrtod) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    size_t used;
  };
  // Out-of-range numbers still parse: "1e999" gives infinity and "1e-999" gives 0, with all their
  // characters used.
  const Case cases[] = {
      {"42", true, 42, 2},  {"+3.25", true, 3.25, 5}, {"-0.5 V", true, -0.5, 4},
      {"abc", false, 0, 0}, {"", false, 0, 0},        {"1e999", true, HUGE_VAL, 5},
      {"1e-999", true, 0, 6}, {"--1", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a value left unset shows up.
    double v = -1;
    size_t used = 0;
    EXPECT_EQ(platform::ParseDouble(c.text, v, &used), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(used, c.used) << c.text;
    }
  }
  EXPECT_EQ(platform::ToInt(" -17abc"), -17);
  // Too large for an int, so it is held at the maximum.
  EXPECT_EQ(platform::ToInt("99999999999"), 2147483647);
  EXPECT_EQ(platform::ToInt("x"), 0);
}

TEST(NumConv, SeventeenDigitsRoundTrip) {
  for (double d : {0.1, 1.0 / 3.0, -1e-300, 123456789.123456789, 6.02214076e23}) {
    double back = 0;
    ASSERT_TRUE(platform::ParseDouble(platform::FormatDouble(d), back));
    // Exact equality is intended, as 17 significant digits identify every double.
    EXPECT_EQ(back, d);
  }
}

}  // namespace
