/*
 * Pins a * b / c in 32 and 64 bits: halves round away from zero, and a zero divisor gives -1.
 */
#include "platform/os/muldiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Case {
  int a, b, c, expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsOverflow) {
  // Since -1 also marks failure, it cannot be told from a true quotient of -1 by the result alone.
  const Case cases[] = {
      {10, 3, 4, 8},         // 7.5 -> 8
      {-10, 3, 4, -8},       // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {7, 1, 3, 2},          // 2.33 -> 2
      {5, 1, 3, 2},          // 1.67 -> 2
      {1, 1, 0, -1},         // zero divisor
      {INT_MAX, 2, 1, -1},   // beyond 32 bits
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // 64-bit product does not overflow
      {2048, 1000, 512, 4000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MulDiv, SixtyFourBitFormKeepsLongRecordings) {
  // 20 days at 2048 Hz in milliseconds: far beyond 32 bits.
  const std::int64_t samples = 20LL * 86400 * 2048;
  // 3,538,944,000 samples times 1000 is about 3.5e12 before division brings it down to
  // 1,728,000,000 ms.
  EXPECT_EQ(platform::MulDiv64(samples, 1000, 2048), 20LL * 86400 * 1000);
  EXPECT_EQ(platform::MulDiv64(3, 1, 2), 2);
  EXPECT_EQ(platform::MulDiv64(-3, 1, 2), -2);
  EXPECT_EQ(platform::MulDiv64(1, 1, 0), -1);
}

}  // namespace
