#pragma once
// The independent-components filters: decomposing filters whose matrices (the
// weights W, the sphering matrix and the inverse of their product) are computed
// by the ICA program and arrive as a "SpatialFilter" element of type "ICA".
// The component signals are the rows of the unmixing product W x sphere
// applied to the inputs; the inputs are replaced by the back-projection of the
// enabled components.
// ICAFastICA and ICAInfoMax only mark which method made the matrices.

#include <list>
#include <pugixml.hpp>
#include <vector>

#include "tracecore/spatialfilters/decomposingfilter.h"

class ICASpatialFilter : public DecomposingFilter {
 public:
  // Family "ICA"; the table stays the identity until the chain's Init.
  ICASpatialFilter(char const* name, std::list<SensorType const*> const& sensorsIn, char const* description,
                   bool enable);
  ICASpatialFilter(ICASpatialFilter const&) = default;
  ICASpatialFilter& operator=(ICASpatialFilter const&) = default;
  ~ICASpatialFilter() override;

  // Components from the unfiltered inputs, then the table. 0.
  int Execute(TraceInfoType* trace) override;
  // The decomposing reader, then "Sphere", whose rows belong to the components
  // of the default names. Its result, or -110 for a "Sphere" row whose length
  // is not the number of inverted-weights rows, -130 for a value of it that is
  // not a finite number (the sphere is then emptied).
  int Read(TraceInfoType* trace, pugi::xml_node const& node) override;
  // Appends a "SpatialFilter" element of type "ICA" with the method, the
  // components of this filter that the trace holds, and the three matrices,
  // then recomputes the table. 0.
  int Write(TraceInfoType* trace, pugi::xml_node& node) override;
  // Product = W x sphere; table = (inverted weights with the disabled
  // components' columns cleared) x product. 0; -10 without inverted weights,
  // -200 when the product is not square, -20 when the matrices cannot be
  // multiplied or do not match the inputs (table and product left as they were).
  int UpdateWeights() override;
  // An ICA component (type 0x80001) of this filter.
  ComponentType* CreateComponent(char const* name, unsigned rate) override;

  // The unmixing product, one row per input sensor.
  int GetWSph(std::vector<VectorSensPair>& product) const;
  // One "Comp" (Index from 1) per row, one "Sensor" (Label, Value) per weight. 0.
  virtual int WriteICAMatrix(pugi::xml_node& element, std::vector<VectorSensPair> const& matrix) const;

 protected:
  std::vector<VectorSensPair> m_sphere;
  std::vector<VectorSensPair> m_product;
};

class ICAFastICA : public ICASpatialFilter {
 public:
  using ICASpatialFilter::ICASpatialFilter;
  ICAFastICA(ICAFastICA const&) = default;
  ICAFastICA& operator=(ICAFastICA const&) = default;
  ~ICAFastICA() override;
  int Read(TraceInfoType* trace, pugi::xml_node const& node) override;
  int Write(TraceInfoType* trace, pugi::xml_node& node) override;
};

class ICAInfoMax : public ICASpatialFilter {
 public:
  using ICASpatialFilter::ICASpatialFilter;
  ICAInfoMax(ICAInfoMax const&) = default;
  ICAInfoMax& operator=(ICAInfoMax const&) = default;
  ~ICAInfoMax() override;
  int Read(TraceInfoType* trace, pugi::xml_node const& node) override;
  int Write(TraceInfoType* trace, pugi::xml_node& node) override;
};
