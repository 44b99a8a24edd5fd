/*
 * Builds the neighbour weights on top of the identity table, which the inherited Execute then
 * applies to the samples. The constructor only stores K; Init does the geometry, and SetNumNearest
 * reruns it so that table and K agree.
 */
#include "tracecore/spatialfilters/laplacian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tracecore/sensors.h"

SmallLaplacian::SmallLaplacian(char const* name, std::list<SensorType const*> const& sensorsIn,
                               unsigned numNearest, char const* description, bool enable)
    : SpatialFilter(name, "Small Laplacian", sensorsIn, description, enable), m_numNearest(numNearest) {}

SmallLaplacian::~SmallLaplacian() = default;

int SmallLaplacian::SetNumNearest(unsigned numNearest) {
  m_numNearest = numNearest;
  return Init(nullptr, nullptr);
}

int SmallLaplacian::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  // Has to come first: it puts the 1 on the diagonal and sets the weights left from an earlier K
  // back to 0.
  SpatialFilter::Init(platform, trace);
  const std::vector<SensorType const*> inputs(m_sensorsIn.begin(), m_sensorsIn.end());
  const size_t n = inputs.size();
  // Sensors without a map position carry the unset coordinate value like any other.
  std::vector<std::array<double, 2>> xy(n, {SensorType::kNoCoord, SensorType::kNoCoord});
  for (size_t i = 0; i < n; ++i)
    if (inputs[i]) inputs[i]->GetCoords2D(xy[i]);
  auto distance = [&](size_t s, size_t t) {
    const double dx = xy[s][0] - xy[t][0];
    const double dy = xy[s][1] - xy[t][1];
    return std::sqrt(dx * dx + dy * dy);
  };

  const size_t k = m_numNearest;
  const double weight = k > 0 ? -1.0 / static_cast<double>(k) : 0.0;
  std::vector<double> sorted(n);
  // The rows of SpatialFilter::Init are in input order with weights in input
  // order: only the neighbours' weights change.
  for (size_t s = 0; s < n && s < m_weights.size(); ++s) {
    // Also keeps sorted[k] below within its n entries.
    if (k >= n) continue;
    for (size_t t = 0; t < n; ++t) sorted[t] = distance(s, t);
    std::sort(sorted.begin(), sorted.end());
    // Entry 0 is normally the sensor's own distance 0, so entry k is the k-th nearest other. With
    // distances 0, 1, 1, 2 and k = 2 the threshold is 1 and both sensors at 1 get -0.5; with k = 1
    // it is 1 too, and the taken count stops after the first.
    const double threshold = sorted[k];
    size_t taken = 0;
    for (size_t t = 0; t < n && taken < k; ++t) {
      const double d = distance(s, t);
      if (d > 0.0 && d <= threshold) {
        m_weights[s].weights[t].value = weight;
        ++taken;
      }
    }
  }
  return 0;
}
