#pragma once
// Blocks, runs and measurements shared by the filter tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <valarray>
#include <vector>

#include "reference/refdata.h"
#include "tracecore/filters/filtersignal.h"
#include "tracecore/recording/tracecursor.h"

namespace filtertest {

// The block of filters_reference.py: offset, slow drift, alpha, line noise, a
// high band and a broad-band wobble.
inline std::valarray<float> RefBlock(size_t n, double sr) {
  const double pi = std::numbers::pi;
  std::valarray<float> x(n);
  for (size_t k = 0; k < n; ++k) {
    const double i = static_cast<double>(k);
    const double t = i / sr;
    x[k] = static_cast<float>(1.5 + 2.0 * std::cos(2 * pi * 0.3 * t + 0.2) + std::sin(2 * pi * 10 * t) +
                              0.8 * std::sin(2 * pi * 50 * t + 1.0) + 0.5 * std::sin(2 * pi * 70 * t) +
                              0.3 * std::sin(0.7 * i * i));
  }
  return x;
}

// A sinusoid of amplitude 1.
inline std::valarray<float> Sine(size_t n, double f, double sr) {
  std::valarray<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * std::numbers::pi * f * i / sr));
  return x;
}

// Filters x as a block the cursor holds `loaded` samples of (all by default).
inline std::valarray<float> Filtered(FilterSignalBase& filter, std::valarray<float> x,
                                     size_t loaded = ~size_t{0}) {
  TraceCursorType cursor;
  cursor.m_nLoadedSmpl = static_cast<unsigned int>(std::min(loaded, x.size()));
  filter.Execute(&cursor, &x);
  return x;
}

// Amplitude of the component at f Hz over y[first .. first+count), count
// spanning whole periods.
inline double Amplitude(std::valarray<float> const& y, size_t first, size_t count, double f, double sr) {
  std::complex<double> sum;
  for (size_t i = first; i < first + count; ++i)
    sum += static_cast<double>(y[i]) * std::polar(1.0, -2 * std::numbers::pi * f * i / sr);
  return 2.0 * std::abs(sum) / static_cast<double>(count);
}

inline double Db(double amplitude) { return 20.0 * std::log10(amplitude); }

inline std::vector<qextest::RefRecord> const& Reference() {
  static const std::vector<qextest::RefRecord> records = qextest::ReadReference("filters.txt");
  return records;
}

inline std::vector<double> Ref(std::string const& name) {
  std::vector<double> v = qextest::RefValues(Reference(), name);
  EXPECT_FALSE(v.empty()) << name << " missing from filters.txt";
  return v;
}

// Every sample of y within tol of the reference record.
inline void ExpectNear(std::valarray<float> const& y, std::string const& name, double tol) {
  const std::vector<double> ref = Ref(name);
  ASSERT_EQ(ref.size(), y.size()) << name;
  double worst = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    const double d = std::abs(y[i] - ref[i]);
    if (!(d <= worst)) {
      worst = d;
      at = i;
    }
  }
  EXPECT_LE(worst, tol) << name << ": largest difference at sample " << at;
}

inline bool AllFinite(std::valarray<float> const& y) {
  for (float v : y)
    if (!std::isfinite(v)) return false;
  return true;
}

inline bool Same(std::valarray<float> const& a, std::valarray<float> const& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace filtertest
