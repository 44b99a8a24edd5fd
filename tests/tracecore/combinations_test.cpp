/*
 * Checks stepping through the k-element subsets of 0 to n-1 in lexicographic order. Next works
 * through a const object, so the position lives in the caller's array, which must start as 0, 1,
 * ..., k-1 and is advanced in place until Next returns false.
 */
#include "tracecore/statistics/combinations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Subset = std::vector<unsigned int>;

// Every subset Next produces from the first one, and the array after the last call.
std::vector<Subset> Walk(const Combinations& c, Subset s) {
  // The start subset is recorded before the first Next, so 3 choose 3 yields one entry although
  // Next fails at once.
  std::vector<Subset> seen{s};
  while (c.Next(s)) seen.push_back(s);
  EXPECT_EQ(s, seen.back()) << "a false Next must leave the subset alone";
  return seen;
}

TEST(Combinations, StepsThroughSubsetsInLexicographicOrder) {
  struct Case {
    unsigned int n, k;
    std::vector<Subset> expected;
  };
  const Case cases[] = {
      {4, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
      {3, 1, {{0}, {1}, {2}}},
      {3, 3, {{0, 1, 2}}},
      {5,
       3,
       {{0, 1, 2},
        {0, 1, 3},
        {0, 1, 4},
        {0, 2, 3},
        {0, 2, 4},
        {0, 3, 4},
        {1, 2, 3},
        {1, 2, 4},
        {1, 3, 4},
        {2, 3, 4}}},
  };
  for (const Case& c : cases) {
    Subset first;
    for (unsigned int i = 0; i < c.k; ++i) first.push_back(i);
    EXPECT_EQ(Walk(Combinations(c.n, c.k), first), c.expected) << c.n << " choose " << c.k;
  }
}

TEST(Combinations, CountsEverySubsetOfALargerSet) {
  Combinations c(10, 4);
  Subset s{0, 1, 2, 3};
  // Starts at 1 for the subset already in s: 10·9·8·7 / 24 = 210.
  int count = 1;
  while (c.Next(s)) ++count;
  EXPECT_EQ(count, 210);
  EXPECT_EQ(s, (Subset{6, 7, 8, 9}));
}

TEST(Combinations, InitAcceptsOnlyOneToNElements) {
  Combinations c(0, 0);
  // An impossible pair given to the constructor leaves 2 and 1, while a refused Init keeps the
  // pair accepted before it.
  EXPECT_EQ(c.GetN(), 2u);
  EXPECT_EQ(c.GetK(), 1u);
  ASSERT_TRUE(c.Init(3, 2));
  EXPECT_FALSE(c.Init(3, 0));
  EXPECT_FALSE(c.Init(3, 4));
  EXPECT_EQ(c.GetN(), 3u);
  EXPECT_EQ(c.GetK(), 2u);
  EXPECT_TRUE(c.Init(3, 3));
  EXPECT_EQ(c.GetK(), 3u);
}

TEST(Combinations, ArrayShorterThanKIsNotTouched) {
  Combinations c(5, 3);
  Subset s{0, 1};
  EXPECT_FALSE(c.Next(s));
  EXPECT_EQ(s, (Subset{0, 1}));
}

}  // namespace
