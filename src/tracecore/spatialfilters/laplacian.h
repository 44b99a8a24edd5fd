#pragma once
// The small Laplacian: a spatial filter that replaces each sensor's samples by
// themselves minus the mean of its K nearest neighbours on the 2-D scalp map.
// The table is computed from the sensors' map positions at every Init and
// whenever K changes.

#include <list>

#include "tracecore/spatialfilters/spatialfilter.h"

class SmallLaplacian : public SpatialFilter {
 public:
  // Name, input sensors, neighbour count K, description, enable state. The
  // table stays the identity until the first Init.
  SmallLaplacian(char const* name, std::list<SensorType const*> const& sensorsIn, unsigned numNearest,
                 char const* description, bool enable);
  SmallLaplacian(SmallLaplacian const&) = default;
  SmallLaplacian(SmallLaplacian&& other) : SpatialFilter(other), m_numNearest(other.m_numNearest) {}
  SmallLaplacian& operator=(SmallLaplacian const&) = default;
  SmallLaplacian& operator=(SmallLaplacian&& other) {
    SpatialFilter::operator=(other);
    m_numNearest = other.m_numNearest;
    return *this;
  }
  ~SmallLaplacian() override;

  // Row of sensor s: 1 for s, -1/K for each of its K nearest others (ties in
  // input order; sensors at distance 0 are never neighbours), 0 elsewhere.
  // K = 0 or K >= the number of inputs gives the identity. Both arguments are
  // ignored. 0.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  // Stores K and runs Init: 0.
  int SetNumNearest(unsigned numNearest);
  unsigned GetNumNearest() const { return m_numNearest; }

 private:
  unsigned m_numNearest;
};
