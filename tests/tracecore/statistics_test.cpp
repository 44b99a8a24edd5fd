/*
 * Checks the statistics code against values worked out by hand and against reference records read
 * from statistics.txt. The running accumulators are tested first, since the t tests take their
 * input from them; the special functions, the normal distribution and the descriptive functions
 * follow. Loops over the reference file also check that they found records, because an unread file
 * would otherwise let them pass without a single comparison.
 */
#include "tracecore/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/specfun/specfun.h"
#include "tracecore/reference/refdata.h"

namespace {

// Inserts the values one at a time, so the tests that use it go through the running update and not
// through the constructor that takes finished statistics.
MeanAndVar Of(const std::vector<double>& values) {
  MeanAndVar m;
  for (double v : values) m.Insert(v);
  return m;
}

// ------------------------------------------------------ running mean and variance

TEST(MeanAndVar, MeanVarianceAndSdOfSmallSamples) {
  struct Case {
    std::vector<double> values;
    unsigned long long count;
    double mean, var, sd;
  };
  // The first sample has the sum 40 and the sum of squares 232, so its variance is (232 - 40 * 40
  // / 8) / 7 = 32 / 7. One value or none gives a variance of 0 instead of a division by zero.
  const Case cases[] = {
      {{2, 4, 4, 4, 5, 5, 7, 9}, 8, 5.0, 32.0 / 7.0, std::sqrt(32.0 / 7.0)},
      {{3.5}, 1, 3.5, 0.0, 0.0},
      {{}, 0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const MeanAndVar m = Of(c.values);
    EXPECT_EQ(m.Count(), c.count);
    EXPECT_DOUBLE_EQ(m.GetMean(), c.mean);
    EXPECT_NEAR(m.GetVar(), c.var, 1e-12);
    EXPECT_NEAR(m.GetSD(), c.sd, 1e-12);
  }
}

TEST(MeanAndVar, RemoveAndAppend) {
  MeanAndVar m = Of({1, 3});
  // Remove takes the value and not a position; the 1 that is left has no spread.
  m.Remove(3);
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(m.GetMean(), 1.0);
  EXPECT_EQ(m.GetVar(), 0.0);

  MeanAndVar empty;
  empty.Remove(5);  // the count does not wrap
  EXPECT_EQ(empty.Count(), 0u);
  EXPECT_EQ(empty.GetSum(), 0.0);

  MeanAndVar three = Of({3});
  // Merging {3} with {1, 2} gives the sum 6 and the sum of squares 14, hence the variance (14 - 36
  // / 3) / 2 = 1, as if the three had been inserted together.
  three.Append(Of({1, 2}));
  EXPECT_EQ(three.Count(), 3u);
  EXPECT_DOUBLE_EQ(three.GetMean(), 2.0);
  EXPECT_DOUBLE_EQ(three.GetVar(), 1.0);
  three.Reset();
  EXPECT_EQ(three.Count(), 0u);
  EXPECT_EQ(three.GetSSX(), 0.0);
}

TEST(MeanAndVar, RebuiltFromItsStatistics) {
  // The arguments are mean, variance and count. The sums are worked back from them: 5 * 10 = 50,
  // and 4 * 9 + 50 * 50 / 10 = 286 for the squares.
  const MeanAndVar m(5, 4, 10);
  EXPECT_EQ(m.Count(), 10u);
  EXPECT_DOUBLE_EQ(m.GetSum(), 50.0);
  EXPECT_DOUBLE_EQ(m.GetSSX(), 286.0);
  EXPECT_DOUBLE_EQ(m.GetMean(), 5.0);
  EXPECT_DOUBLE_EQ(m.GetVar(), 4.0);
  // With a count of 0 the given mean and variance are dropped, so later values would start from
  // clean sums.
  const MeanAndVar none(5, 4, 0);
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.GetSum(), 0.0);
  EXPECT_EQ(none.GetSSX(), 0.0);
}

TEST(MeanAndVar, CancellationNeverGivesANaNDeviation) {
  MeanAndVar m;
  // The squares add up to about 1e19, where neighbouring doubles lie 2048 apart, while the squared
  // deviations add up to just 82.5 and are lost in the rounding.
  for (int k = 0; k < 10; ++k) m.Insert(1e9 + k);
  EXPECT_LE(m.GetVar(), 1.0);  // the one-pass formula loses the true 9.17
  EXPECT_FALSE(std::isnan(m.GetSD()));
  EXPECT_EQ(m.GetSD(), m.GetVar() > 0 ? std::sqrt(m.GetVar()) : 0.0);
  // A variance driven below 0 by rounding reads as a deviation of 0.
  MeanAndVar negative(1.0, -1e-3, 4);
  // GetVar hands out the negative value as it is; GetSD is the one that replaces it by 0 before
  // the root.
  EXPECT_LT(negative.GetVar(), 0.0);
  EXPECT_EQ(negative.GetSD(), 0.0);
}

TEST(MeanAndVarHistory, KeepsValuesAndCountsThem) {
  MeanAndVarHistory h;
  for (double v : {1.0, 2.0, 3.0}) h.Insert(v);
  // The later values move down by one, so index 0 then holds the 2.
  h.RemoveByIndex(0);
  EXPECT_EQ(h.Count(), 2u);
  EXPECT_EQ(h.GetValByIndex(0), 2.0);
  EXPECT_EQ(h.GetValByIndex(1), 3.0);
  EXPECT_DOUBLE_EQ(h.GetMean(), 2.5);
  // An index beyond the values changes nothing.
  h.RemoveByIndex(2);
  EXPECT_EQ(h.Count(), 2u);
  // Reading beyond the end gives 0.0, which cannot be told from a stored 0; the count has to be
  // checked first.
  EXPECT_EQ(h.GetValByIndex(5), 0.0);
  EXPECT_DOUBLE_EQ(h.GetSum(), 5.0);

  // Copies take the number of kept values as their count.
  const MeanAndVarHistory copy(h);
  EXPECT_EQ(copy.Count(), 2u);
  EXPECT_EQ(copy.GetValByIndex(1), 3.0);
  // A plain accumulator made from a history takes over the statistics without the list of values.
  const MeanAndVar plain(h);
  EXPECT_EQ(plain.Count(), 2u);
  EXPECT_DOUBLE_EQ(plain.GetMean(), 2.5);

  // The inherited Remove changes the sums but not the kept values.
  h.Remove(3.0);
  EXPECT_EQ(h.Count(), 2u);
  EXPECT_DOUBLE_EQ(h.GetSum(), 2.0);
  h.Reset();
  EXPECT_EQ(h.Count(), 0u);
  EXPECT_EQ(h.GetSum(), 0.0);
}

TEST(MeanAndVarHistory, ConvertMapKeepsKeysAndStatistics) {
  std::map<std::string, MeanAndVarHistory> histories;
  for (double v : {1.0, 2.0, 3.0, 4.0}) histories["Cz"].Insert(v);
  histories["Pz"].Insert(7.0);
  const std::map<std::string, MeanAndVar> plain = ConvertMeanAndVarMap(histories);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain.at("Cz").Count(), 4u);
  // The values 1 to 4 have the sum 10 and the sum of squares 30, so both sides are (30 - 25) / 3 =
  // 5 / 3.
  EXPECT_DOUBLE_EQ(plain.at("Cz").GetVar(), histories["Cz"].GetVar());
  EXPECT_EQ(plain.at("Pz").GetMean(), 7.0);
}

// ----------------------------------------------------- distribution functions

TEST(Distributions, SpecialFunctionsEqualScipy) {
  const auto ref = qextest::ReadReference("statistics.txt");
  int checked = 0;
  // Each record holds the arguments in call order, followed by the expected result. The file also
  // serves the t tests and GetPFromZ, whose records are skipped and not counted.
  for (const qextest::RefRecord& r : ref) {
    const std::vector<double>& v = r.values;
    if (r.name == "gammln") {
      EXPECT_NEAR(gammln(v[0]), v[1], 1e-9) << "gammln(" << v[0] << ")";
    } else if (r.name == "betai") {
      EXPECT_NEAR(betai(v[0], v[1], v[2]), v[3], 1e-9)
          << "betai(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
    } else if (r.name == "gammq") {
      // Also where a fixed 100 terms or 1000 steps stop short of convergence.
      EXPECT_NEAR(gammq(v[0], v[1]), v[2], 1e-9) << "gammq(" << v[0] << ", " << v[1] << ")";
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "reference file not read";
}

TEST(Distributions, SpecialFunctionsAtTheirEdges) {
  // The gamma function is 1 at both 1 and 2 and the square root of pi at 0.5, so the logarithms
  // are known in closed form.
  EXPECT_NEAR(gammln(1), 0.0, 1e-10);
  EXPECT_NEAR(gammln(2), 0.0, 1e-10);
  EXPECT_NEAR(gammln(0.5), std::log(std::sqrt(M_PI)), 1e-9);
  // With a = b = 1 the distribution is uniform and the function returns x itself.
  for (double x : {0.0, 0.25, 0.8, 1.0}) EXPECT_NEAR(betai(1, 1, x), x, 1e-14) << x;
  EXPECT_EQ(betai(3, 4, 0), 0.0);
  EXPECT_EQ(betai(3, 4, 1), 1.0);
  // An x outside [0, 1] gives NaN here, whereas gammq below answers 0 for a negative x.
  EXPECT_TRUE(std::isnan(betai(3, 4, 1.5)));
  EXPECT_TRUE(std::isnan(betai(3, 4, -0.1)));
  // For a = 1 the upper incomplete gamma function reduces to exp(-x), which allows a much tighter
  // tolerance than the reference records.
  for (double x : {0.1, 1.0, 2.5, 30.0}) EXPECT_NEAR(gammq(1, x), std::exp(-x), 1e-15) << x;
  EXPECT_EQ(gammq(2.5, 0), 1.0);
  EXPECT_EQ(gammq(0, 1), 0.0);
  EXPECT_EQ(gammq(1, -1), 0.0);
  EXPECT_EQ(gammq(3, std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_TRUE(std::isnan(gammq(std::nan(""), 1)));
}

// Many points at once, long and short fractions mixed on both sides of the
// split, points outside [0, 1] among them and counts that leave lanes empty:
// every value is betai's to the bit.
TEST(Distributions, IncompleteBetaOfManyPointsEqualsBetai) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Pair {
    double a, b;
  };
  for (Pair ab : {Pair{999, 0.5}, Pair{149, 0.5}, Pair{1.5, 0.5}, Pair{5, 7}, Pair{0.5, 0.5}, Pair{0, 1}}) {
    std::vector<double> x;
    // With b = 0.5 these are the points a two-tailed t test with df = 2a asks for. For the pair
    // (0, 1) df is 0, so t = 0 gives 0 / 0 and puts one more NaN among the points.
    const double df = 2 * ab.a;
    for (double t = 0; t < 12; t += 0.037) x.push_back(df / (df + t * t));
    // The step 0.0625 is exact in binary, so the loop reaches 1.0 itself.
    for (double v = 0; v <= 1.0; v += 0.0625) x.push_back(v);
    // Inserted at position 7, the special points fall among ordinary ones and are also part of the
    // run with 17 points.
    x.insert(x.begin() + 7, {-0.1, 1.5, nan, 1.0, 0.0});
    const IncompleteBeta beta(ab.a, ab.b);
    for (size_t n : {x.size(), size_t{17}, size_t{3}, size_t{1}, size_t{0}}) {
      // The function does not return -2.0, so an element that Many leaves unwritten fails the
      // comparison.
      std::vector<double> out(n, -2.0);
      beta.Many(x.data(), out.data(), n);
      for (size_t i = 0; i < n; ++i) {
        const double want = betai(ab.a, ab.b, x[i]);
        // NaN is unequal even to itself and needs its own check.
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(out[i])) << ab.a << ", " << ab.b << ", " << x[i];
        else
          EXPECT_EQ(out[i], want) << ab.a << ", " << ab.b << ", " << x[i] << " of " << n;
      }
    }
  }
}

// --------------------------------------------------------------------- t tests

TEST(TTest, EqualsScipyTtestInd) {
  const auto ref = qextest::ReadReference("statistics.txt");
  // The data sets are numbered from 1 without a given end: the first key that has no result ends
  // the loop. If that is already k = 1, the file was not read.
  for (int k = 1;; ++k) {
    const std::string key = "ttest" + std::to_string(k);
    const std::vector<double> result = qextest::RefValues(ref, key + ".result");
    if (result.empty()) {
      EXPECT_GT(k, 1) << "reference file not read";
      break;
    }
    const MeanAndVar a = Of(qextest::RefValues(ref, key + ".a"));
    const MeanAndVar b = Of(qextest::RefValues(ref, key + ".b"));
    // The tolerance is absolute for |t| up to 1 and grows with t above it.
    EXPECT_NEAR(ComputeUnpairedTTestT(a, b), result[0], 1e-9 * std::max(1.0, std::fabs(result[0]))) << key;
    EXPECT_NEAR(ComputeUnpairedTTestP(a, b), result[1], 1e-9) << key;
    // The absolute check says little about a tiny p: for 1e-12 even a result of 0 would pass it.
    // The ratio catches that.
    EXPECT_NEAR(ComputeUnpairedTTestP(a, b) / result[1], 1.0, 1e-8) << key << ": relative";
    // numpy's mean and std(ddof=1) of the same samples.
    EXPECT_NEAR(a.GetMean(), result[2], 1e-9 * std::fabs(result[2]) + 1e-12) << key;
    EXPECT_NEAR(a.GetSD(), result[3], 1e-9) << key;
    EXPECT_NEAR(b.GetMean(), result[4], 1e-9 * std::fabs(result[4]) + 1e-12) << key;
    EXPECT_NEAR(b.GetSD(), result[5], 1e-9) << key;
  }
}

TEST(TTest, KnownValuesAndTooFewValues) {
  // Both variances are 4 with 20 values each, so the squared standard error is 4 * (1/20 + 1/20) =
  // 0.4 and t = (10 - 9) / sqrt(0.4), about 1.58.
  const MeanAndVar a(10, 4, 20), b(9, 4, 20);
  EXPECT_NEAR(ComputeUnpairedTTestT(a, b), 1.0 / std::sqrt(0.4), 1e-12);
  EXPECT_NEAR(ComputeUnpairedTTestP(a, b), 0.1221, 1e-3);
  EXPECT_NEAR(ComputeUnpairedTTestT(b, a), -1.0 / std::sqrt(0.4), 1e-12);

  // One value on each side leaves 1 + 1 - 2 = 0 degrees of freedom. Both functions then return -1,
  // which as a p cannot be mistaken for a probability, while a t of -1 is also a possible result.
  const MeanAndVar one = Of({1.0}), other = Of({2.0});
  EXPECT_EQ(ComputeUnpairedTTestT(one, other), -1.0);
  EXPECT_EQ(ComputeUnpairedTTestP(one, other), -1.0);

  const MeanAndVar same = Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(ComputeUnpairedTTestT(same, same), 0.0);
  EXPECT_EQ(ComputeUnpairedTTestP(same, same), 1.0);
  // No spread at all: t = 0 and p = 1, never a division by zero.
  const MeanAndVar flatA = Of({2, 2, 2}), flatB = Of({5, 5});
  // The means 2 and 5 differ, yet a pooled variance of 0 reads as no difference.
  EXPECT_EQ(ComputeUnpairedTTestT(flatA, flatB), 0.0);
  EXPECT_EQ(ComputeUnpairedTTestP(flatA, flatB), 1.0);
}

// ------------------------------------------------------ normal and descriptive

TEST(GetPFromZ, EqualsTheNormalDistributionWithinOneTenThousandth) {
  const auto ref = qextest::ReadReference("statistics.txt");
  int checked = 0;
  for (const qextest::RefRecord& r : ref) {
    if (r.name != "pfromz") continue;
    EXPECT_NEAR(GetPFromZ(r.values[0], OneTail), r.values[1], 1e-4) << r.values[0];
    EXPECT_NEAR(GetPFromZ(r.values[0], TwoTails), r.values[2], 1e-4) << r.values[0];
    ++checked;
  }
  EXPECT_GT(checked, 0);
  // This far out the area rounds to exactly 1.
  EXPECT_EQ(GetPFromZ(40, OneTail), 1.0);
  // A value outside the enumeration is treated like TwoTails.
  EXPECT_NEAR(GetPFromZ(1.96, static_cast<Tails>(7)), GetPFromZ(1.96, TwoTails), 0.0);
}

TEST(GetPFromZ, EndsAtZeroTinyAndInfiniteZ) {
  // The result is the area under the curve and not the tail beyond z: OneTail takes what lies
  // below z, half of it at 0, and TwoTails what lies between -z and z, which is nothing at 0.
  EXPECT_EQ(GetPFromZ(0.0, OneTail), 0.5);
  EXPECT_EQ(GetPFromZ(0.0, TwoTails), 0.0);
  EXPECT_EQ(GetPFromZ(-0.0, OneTail), 0.5);
  // The square of so small a z underflows to 0. Doubles near 0.5 lie far more than 1e-300 apart,
  // so the check demands exactly 0.5.
  EXPECT_NEAR(GetPFromZ(1e-320, OneTail), 0.5, 1e-300);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(GetPFromZ(inf, OneTail), 1.0);
  EXPECT_EQ(GetPFromZ(-inf, OneTail), 0.0);
  EXPECT_EQ(GetPFromZ(inf, TwoTails), 1.0);
  EXPECT_TRUE(std::isnan(GetPFromZ(std::nan(""), OneTail)));
}

TEST(Descriptive, MeanPopulationSdRangeAndHistogram) {
  const std::vector<double> v{2, 4, 4, 4, 5, 5, 7, 9};
  // The squared deviations add up to 32; divided by all 8 values that is 4, hence the deviation of
  // 2 below.
  EXPECT_DOUBLE_EQ(GetMean(v), 5.0);
  EXPECT_DOUBLE_EQ(GetSD(v), 2.0);  // divisor n, unlike MeanAndVar::GetSD
  EXPECT_EQ(GetMean({}), 0.0);
  EXPECT_EQ(GetSD({}), 0.0);

  double lo = -1, hi = -1;
  EXPECT_EQ(GetRange({3, -2, 8, 0.5}, lo, hi), 0);
  EXPECT_EQ(lo, -2.0);
  EXPECT_EQ(hi, 8.0);
  // An empty input is reported by -1 and leaves both outputs as the previous call set them.
  EXPECT_EQ(GetRange({}, lo, hi), -1);
  EXPECT_EQ(lo, -2.0);  // untouched

  // The keys are the distinct values themselves and not bins, and the shares are percentages: 1
  // occurs twice among four values, which gives 50.
  const std::map<double, double> shares = GetIstogram({1, 1, 2, 3});
  EXPECT_EQ(shares, (std::map<double, double>{{1, 50}, {2, 25}, {3, 25}}));
  EXPECT_TRUE(GetIstogram({}).empty());
}

}  // namespace
