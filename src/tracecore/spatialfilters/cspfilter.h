#pragma once
// The common-spatial-patterns filter: a decomposing filter whose matrices are
// read from and written back to its "SpatialFilter" element (type "CSP").
// Every block it computes the component signals (rows of W applied to the
// inputs) into its component sensors, then replaces the inputs by the
// back-projection of the enabled components.

#include <list>

#include "tracecore/spatialfilters/decomposingfilter.h"

class CSPSpatialFilter : public DecomposingFilter {
 public:
  // Family "CSP"; runs Init at once (the identity, as the matrices are empty).
  CSPSpatialFilter(char const* name, std::list<SensorType const*> const& sensorsIn, char const* description,
                   bool enable);
  CSPSpatialFilter(CSPSpatialFilter const&) = default;
  CSPSpatialFilter& operator=(CSPSpatialFilter const&) = default;
  ~CSPSpatialFilter() override;

  // Components from the unfiltered inputs, then the table. 0.
  int Execute(TraceInfoType* trace) override;
  int Read(TraceInfoType* trace, pugi::xml_node const& node) override;
  // Appends its whole "SpatialFilter" element of type "CSP": the method, the
  // components of this filter that the trace holds with their states, "Weights"
  // and "InvertedWeights", so that a save gives back what was read. 0.
  int Write(TraceInfoType* trace, pugi::xml_node& node) override;
  // Table = (inverted weights with the disabled components' columns cleared)
  // times W, one row per input sensor. 0; -10 without inverted weights, -20
  // when the matrices cannot be multiplied or give fewer rows or columns than
  // there are inputs (the table is then left as it was).
  int UpdateWeights() override;
  // A CSP component (type 0x80002) of this filter.
  ComponentType* CreateComponent(char const* name, unsigned rate) override;
};
