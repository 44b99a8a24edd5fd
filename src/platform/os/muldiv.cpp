/*
 * Scales integers by a fraction: both functions form the product in 128 bits, so it cannot
 * overflow, round it through one shared helper and check the range before narrowing.
 */
#include "platform/os/muldiv.h"

#include <limits>

namespace {
// Rounds p / d to the nearest integer, halves away from zero. d != 0.
__int128 RoundedQuotient(__int128 p, __int128 d) {
  __int128 q = p / d;
  __int128 r = p % d;
  __int128 ar = r < 0 ? -r : r;
  __int128 ad = d < 0 ? -d : d;
  // Division truncates toward zero, so a remainder of at least half the divisor moves q one step
  // outward: -7 / 2 gives q = -3 and r = -1, and 2 * 1 >= 2 makes it -4.
  if (2 * ar >= ad) {
    // The sign comes from the operands because q may be 0: -1 / 2 must still become -1.
    bool negative = (p < 0) != (d < 0);
    q += negative ? -1 : 1;
  }
  return q;
}
}  // namespace

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  __int128 q = RoundedQuotient(static_cast<__int128>(number) * numerator, denominator);
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

namespace platform {
std::int64_t MulDiv64(std::int64_t number, std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return -1;
  __int128 q = RoundedQuotient(static_cast<__int128>(number) * numerator, denominator);
  if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
    return -1;
  return static_cast<std::int64_t>(q);
}
}  // namespace platform
