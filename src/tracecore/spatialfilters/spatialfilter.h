#pragma once
// The spatial filter base: a processor that replaces the samples of each of its
// input sensors, sample by sample, by a weighted sum of the samples of input
// sensors (a linear map given by a weight table), and the user-defined kind
// whose table an editor fills in. The small Laplacian and the decomposing
// filters (CSP, ICA) compute their tables themselves.
//
// The filter does not own its sensors: they belong to the trace, and the
// weights refer to them by pointer, so a table is only meaningful for the trace
// whose sensors it names.
//
// XML form: one element "SpatialFilter" per filter, with the attributes "Type",
// "Params" and "Comment" read here; its children ("Method", "Components",
// "Weights", "Sphere", "InvertedWeights") belong to the decomposing filters.
// Weights are written with 17 significant digits and a dot.

#include <list>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <valarray>
#include <vector>

#include "tracecore/processors.h"

class SensorType;
class TraceInfoType;

// One weight: an input sensor and its factor.
struct SensAndDouble {
  SensorType const* sensor = nullptr;
  double value = 0.0;
};

// One row of a weight table: the sensor the row belongs to and its weights over
// the input sensors, in input order.
struct VectorSensPair {
  SensorType const* sensor = nullptr;
  std::vector<SensAndDouble> weights;
};

class SpatialFilter : public ProcBase {
 public:
  // Name, family name, the input sensors (copied), description, enable state;
  // version 1.0. A new filter is the identity.
  SpatialFilter(char const* name, char const* family, std::list<SensorType const*> const& sensorsIn,
                char const* description, bool enable);
  SpatialFilter(SpatialFilter const& other);
  SpatialFilter& operator=(SpatialFilter const& other);
  ~SpatialFilter() override;

  // Both arguments are ignored: the outputs become the inputs and the table the
  // identity (any table set before is dropped; set tables after the chain's
  // Init). The signal list is not refilled. 0.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  int Close() override { return 0; }
  int Reset(TraceInfoType*) override { return 0; }
  // Applies the table to the samples held by the input sensors. Every output
  // is computed from the unfiltered inputs; the terms of one output are added
  // in single precision, in the order of its weights. 0.
  int Execute(TraceInfoType* trace) override;

  // Both do nothing here: 0.
  virtual int Load(char const* path);
  virtual int Save(char const* path);
  // Reads "Type", "Params" and "Comment" (a missing one gives an empty text). 0.
  virtual int Read(TraceInfoType* trace, pugi::xml_node const& node);
  // Writes nothing here: 0.
  virtual int Write(TraceInfoType* trace, pugi::xml_node& node);
  // The outputs are the inputs, in the same order.
  virtual bool IsInPlace() const;

  // The weights of the row of the sensor; several rows of it give their weights
  // one after the other; none gives an empty list.
  std::vector<SensAndDouble> GetWeights(SensorType const* sensor) const;
  int GetWeights(std::vector<VectorSensPair>& table) const;
  // Replaces the weights of every row of the sensor; adds no row.
  void SetWeights(SensorType const* sensor, std::vector<SensAndDouble> const& weights);
  void SetWeights(std::vector<VectorSensPair> const& table);
  std::list<SensorType const*> GetSensorsIn() const { return m_sensorsIn; }
  std::list<SensorType const*> GetSensorsOut() const { return m_sensorsOut; }
  // The "Type" attribute of the element read last.
  std::string const& GetTypeText() const { return m_type; }

 protected:
  // The weighted sums of the table over the inputs' samples, written back into
  // the inputs once all are computed. The decomposing filters run it after
  // computing their components.
  void ApplyTable();

  std::list<SensorType const*> m_sensorsIn;
  std::list<SensorType const*> m_sensorsOut;
  std::vector<VectorSensPair> m_weights;
  // One buffer per input sensor, kept and reused between blocks.
  std::map<SensorType const*, std::valarray<float>> m_scratch;
  std::string m_type;
};

// The filter whose table the user defines; its description is "User Defined".
class CustomSpatialFilter : public SpatialFilter {
 public:
  // The description argument is not used.
  CustomSpatialFilter(char const* name, char const* family, std::list<SensorType const*> const& sensorsIn,
                      char const* description, bool enable);
  CustomSpatialFilter(CustomSpatialFilter const&) = default;
  CustomSpatialFilter(CustomSpatialFilter&& other) : SpatialFilter(other) {}
  CustomSpatialFilter& operator=(CustomSpatialFilter const&) = default;
  CustomSpatialFilter& operator=(CustomSpatialFilter&& other) {
    SpatialFilter::operator=(other);
    return *this;
  }
  ~CustomSpatialFilter() override;
};
