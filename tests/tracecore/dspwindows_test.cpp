/*
 * Checks three window functions against stored reference values, hand-worked short windows and
 * exact symmetry. Each function resizes the caller's vector to n, overwrites it and returns n,
 * with 0 giving an empty vector.
 */
#include "tracecore/processing/dspwindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracecore/reference/refdata.h"

namespace {

using WindowFn = unsigned long long (*)(std::vector<double>&, unsigned long long);

// The order matters: the five-point test pairs these entries with its expected rows by index.
const std::pair<const char*, WindowFn> kWindows[] = {
    {"hamming", Hamming}, {"hanning", Hanning}, {"blackman", Blackman}};

TEST(DspWindows, EqualNumpyForEveryLengthIncludingOnePoint) {
  const auto ref = qextest::ReadReference("dspwindows.txt");
  for (unsigned long long n : {1, 2, 3, 5, 16, 33, 256}) {
    for (auto [name, fn] : kWindows) {
      const std::vector<double> expected =
          qextest::RefValues(ref, std::string(name) + "." + std::to_string(n));
      ASSERT_EQ(expected.size(), n) << name << " " << n;
      std::vector<double> w(3, 7.0);  // resized and overwritten
      EXPECT_EQ(fn(w, n), n);
      ASSERT_EQ(w.size(), n);
      for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(w[i], expected[i], 1e-15) << name << " " << n << " [" << i << "]";
    }
  }
}

TEST(DspWindows, FivePointsAndEmpty) {
  // With x = 2πi/4 the rows are 0.54 - 0.46 cos x, 0.5 - 0.5 cos x and 0.42 - 0.5 cos x + 0.08 cos
  // 2x; at i = 1 the last gives 0.42 - 0 - 0.08 = 0.34.
  const std::vector<double> five[] = {
      {0.08, 0.54, 1.0, 0.54, 0.08}, {0, 0.5, 1, 0.5, 0}, {0, 0.34, 1, 0.34, 0}};
  for (size_t k = 0; k < 3; ++k) {
    std::vector<double> w;
    kWindows[k].second(w, 5);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(w[i], five[k][i], 1e-15) << kWindows[k].first << " [" << i << "]";
    w.assign(4, 1.0);
    EXPECT_EQ(kWindows[k].second(w, 0), 0u);
    EXPECT_TRUE(w.empty());
  }
}

TEST(DspWindows, BlackmanIsExactlySymmetric) {
  for (unsigned long long n : {2, 7, 64, 1001}) {
    std::vector<double> w;
    Blackman(w, n);
    // Compared without tolerance: for n = 7, points 0, 1, 2 must equal 6, 5, 4 bit for bit, and
    // the middle one has no partner.
    for (size_t i = 0; i < n / 2; ++i) ASSERT_EQ(w[i], w[n - 1 - i]) << n << " [" << i << "]";
  }
}

}  // namespace
