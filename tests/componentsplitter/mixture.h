#pragma once
// Four known non-Gaussian sources (a sine, a square wave, a sawtooth and
// Laplacian noise from a fixed generator), 60 s at 256 Hz, mixed into native
// recordings. ica_reference.py builds the very same data for its scikit-learn
// and MNE reference figures in ica_reference.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qexformat/native_fixture.h"
#include "support/test_paths.h"
#include "tools/componentsplitter/fastica.h"

namespace icatest {

constexpr unsigned kRate = 256;
constexpr unsigned kSeconds = 60;
constexpr size_t kSamples = kRate * kSeconds;

inline double const (&Mix())[4][4] {
  static const double a[4][4] = {
      {1.0, 0.5, 0.3, 0.2}, {0.4, 1.0, 0.6, 0.1}, {0.3, 0.2, 1.0, 0.5}, {0.6, 0.3, 0.2, 1.0}};
  return a;
}

// sources[i][k], in microvolts.
inline std::vector<std::vector<double>> const& Sources() {
  static const std::vector<std::vector<double>> s = [] {
    std::vector<std::vector<double>> v(4, std::vector<double>(kSamples));
    const double pi = 3.14159265358979323846;
    unsigned long long x = 12345;
    for (size_t k = 0; k < kSamples; ++k) {
      const double t = static_cast<double>(k) / kRate;
      v[0][k] = 20 * std::sin(2 * pi * 1.3 * t);
      v[1][k] = 20 * (std::fmod(0.7 * t, 1.0) < 0.5 ? 1.0 : -1.0);
      v[2][k] = 20 * (2.0 * std::fmod(0.45 * t, 1.0) - 1.0);
      x = (1103515245ull * x + 12345ull) % (1ull << 31);
      const double u = (static_cast<double>(x) + 0.5) / static_cast<double>(1ull << 31);
      v[3][k] = 20 * (u < 0.5 ? std::log(2 * u) : -std::log(2 * (1 - u)));
    }
    return v;
  }();
  return s;
}

inline float Mixed(int channel, long long k) {
  double v = 0;
  for (int j = 0; j < 4; ++j) v += Mix()[channel][j] * Sources()[j][static_cast<size_t>(k)];
  return static_cast<float>(v);
}

// A recording of the four mixtures; `extra` adds sensors after them (values
// given by `extraValue`), `pauses` pauses in stored samples.
inline std::string WriteMixture(std::string const& dir, std::string const& name,
                                std::vector<std::string> const& extra = {},
                                std::function<float(int, long long)> extraValue = {},
                                std::vector<std::pair<int, int>> pauses = {}) {
  qextest::NativeSpec spec;
  spec.rate = kRate;
  spec.seconds = kSeconds;
  spec.sensors = {"Fz", "Cz", "Pz", "Oz"};
  for (auto const& e : extra) spec.sensors.push_back(e);
  spec.value = [extraValue](int i, long long k) -> float {
    if (i < 4) return Mixed(i, k);
    return extraValue ? extraValue(i, k) : 0.0f;
  };
  spec.pauses = std::move(pauses);
  const std::string path = dir + "/" + name + ".qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

// The smallest over the sources of the best |r| with any component (rows of comps).
inline double MinBestCorrelation(std::vector<std::vector<double>> const& comps) {
  double worst = 1.0;
  for (auto const& s : Sources()) {
    double best = 0;
    for (auto const& c : comps) {
      const size_t n = std::min(s.size(), c.size());
      double ms = 0, mc = 0;
      for (size_t k = 0; k < n; ++k) {
        ms += s[k];
        mc += c[k];
      }
      ms /= n;
      mc /= n;
      double sxy = 0, sxx = 0, syy = 0;
      for (size_t k = 0; k < n; ++k) {
        sxy += (s[k] - ms) * (c[k] - mc);
        sxx += (s[k] - ms) * (s[k] - ms);
        syy += (c[k] - mc) * (c[k] - mc);
      }
      if (sxx > 0 && syy > 0) best = std::max(best, std::fabs(sxy / std::sqrt(sxx * syy)));
    }
    worst = std::min(worst, best);
  }
  return worst;
}

// The components M x of every row of X (samples x channels).
inline std::vector<std::vector<double>> Apply(componentsplitter::Matrix const& M,
                                              componentsplitter::Matrix const& X) {
  std::vector<std::vector<double>> c(M.rows, std::vector<double>(X.rows));
  for (size_t t = 0; t < X.rows; ++t)
    for (size_t i = 0; i < M.rows; ++i) {
      double v = 0;
      for (size_t j = 0; j < M.cols; ++j) v += M.at(i, j) * X.at(t, j);
      c[i][t] = v;
    }
  return c;
}

// The reference figures of ica_reference.py by key (values of a line).
inline std::map<std::string, std::vector<double>> Reference() {
  std::map<std::string, std::vector<double>> r;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/ica_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    double v;
    while (ls >> v) r[key].push_back(v);
  }
  return r;
}

}  // namespace icatest
