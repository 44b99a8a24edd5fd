/*
 * Learns the smallest and largest value of each column of each sensor's block, then rescales a
 * matrix in place with them. Compute has to run before Apply, on a matrix with the same column
 * counts, since Apply refuses sizes other than those learnt. The base class leaves the data alone,
 * so a derived scaler overrides just the steps it needs.
 */
#include "trainer/erpdata/featscaler.h"

FeatScaler::~FeatScaler() = default;

int FeatScaler::Compute(FeatureMatrix&) { return 0; }

int FeatScaler::Apply(FeatureMatrix&) { return 0; }

int FeatScaler::WriteInfo(std::ostream& out) {
  out << "Features Scaler: " << m_name << "\n";
  return 0;
}

int FeatScaler::Clear() { return 0; }

int ScaleByFeature::Compute(FeatureMatrix& matrix) {
  for (auto& [sensor, block] : matrix.blocks) {
    const int cols = block.rows > 0 ? block.cols : 0;
    std::vector<float>& hi = maxima[sensor];
    std::vector<float>& lo = minima[sensor];
    // A sensor without rows learns empty vectors, which Apply accepts again for a block without
    // rows.
    hi.assign(static_cast<std::size_t>(cols), 0.0f);
    lo.assign(static_cast<std::size_t>(cols), 0.0f);
    if (cols == 0) continue;
    for (int k = 0; k < cols; ++k) hi[k] = lo[k] = static_cast<float>(block.Row(0)[k]);
    for (int r = 1; r < block.rows; ++r) {
      double const* x = block.Row(r);
      for (int k = 0; k < cols; ++k) {
        if (static_cast<double>(hi[k]) < x[k]) hi[k] = static_cast<float>(x[k]);
        if (x[k] < static_cast<double>(lo[k])) lo[k] = static_cast<float>(x[k]);
      }
    }
  }
  return 0;
}

int ScaleByFeature::Apply(FeatureMatrix& matrix) {
  if (!m_enabled) return -1;
  for (auto& [sensor, block] : matrix.blocks) {
    const std::size_t cols = block.rows > 0 ? static_cast<std::size_t>(block.cols) : 0;
    std::vector<float> const& hi = maxima[sensor];
    std::vector<float> const& lo = minima[sensor];
    if (hi.size() != cols || lo.size() != cols) return -10;
    for (int r = 0; r < block.rows; ++r) {
      double* x = block.Row(r);
      for (std::size_t k = 0; k < cols; ++k) {
        // With a learnt range of 2 to 6, a value of 3 becomes 2 * 1 / 4 - 1 = -0.5.
        const double a = lo[k], b = hi[k];
        // A flat column has no range to map: it goes to the middle.
        x[k] = b > a ? 2.0 * (x[k] - a) / (b - a) - 1.0 : 0.0;
      }
    }
  }
  return 0;
}

int ScaleByFeature::Clear() {
  maxima.clear();
  minima.clear();
  return 0;
}
