#pragma once
#include <cstdint>
#include <utility>

namespace platform {

// The suite's one pseudo-random generator. It starts from a fixed seed, so a run
// repeats exactly unless a caller seeds it. Values are 15 bits (0..QEX_RAND_MAX),
// the range the shuffles and random subsets were designed for.
constexpr int QEX_RAND_MAX = 32767;

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : m_state(seed) {}
  void Seed(std::uint32_t seed) { m_state = seed; }
  // The present state: seeding with it repeats the draws from here on.
  std::uint32_t State() const { return m_state; }
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7fffu);
  }
  // A value in [0, n) without the bias of Next() % n; n <= 0 gives 0.
  int Below(int n);

  // Fisher-Yates shuffle of [first, last).
  template <typename It>
  void Shuffle(It first, It last) {
    auto n = last - first;
    for (decltype(n) i = n - 1; i > 0; --i) {
      auto j = static_cast<decltype(n)>(Wide() % static_cast<std::uint64_t>(i + 1));
      using std::swap;
      swap(first[i], first[j]);
    }
  }

 private:
  std::uint64_t Wide() {
    std::uint64_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 15) | static_cast<std::uint64_t>(Next());
    return v;
  }
  std::uint32_t m_state;
};

// The long-range generator: values 0 .. 2^31 - 1 from a fixed seed, for the
// simulations that need draws well beyond 15 bits.
constexpr std::int32_t QEX_LRAND_MAX = 2147483647;

class LongRandom {
 public:
  explicit LongRandom(std::uint64_t seed = 1) : m_state(seed) {}
  void Seed(std::uint64_t seed) { m_state = seed; }
  std::int32_t Next() {
    // 64-bit linear congruential step; the high bits are the well-mixed ones.
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int32_t>(m_state >> 33);
  }

 private:
  std::uint64_t m_state;
};

// The process-wide long-range generator.
LongRandom& GlobalLongRandom();
inline std::int32_t LRand() { return GlobalLongRandom().Next(); }

// The process-wide generator used where the suite drew from the C library's rand().
Random& GlobalRandom();
inline int Rand() { return GlobalRandom().Next(); }
inline void SeedRand(std::uint32_t seed) { GlobalRandom().Seed(seed); }

}  // namespace platform
