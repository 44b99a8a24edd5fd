/*
 * Draws bounded integers and holds the two process-wide generators, each built on first use and
 * advanced without locking.
 */
#include "platform/os/random.h"

namespace platform {

int Random::Below(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(Wide() % static_cast<std::uint64_t>(n));
}

Random& GlobalRandom() {
  static Random r;
  return r;
}

LongRandom& GlobalLongRandom() {
  static LongRandom r;
  return r;
}

}  // namespace platform
