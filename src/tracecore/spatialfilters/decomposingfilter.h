#pragma once
// Decomposing spatial filters: filters that split their input sensors into as
// many components as there are inputs (common spatial patterns, independent
// components), show each component as a virtual sensor of the trace, and clean
// the inputs by projecting back only the components the user keeps enabled.
//
// The matrices come from the "SpatialFilter" element: "Weights" (W, whose rows
// turn the inputs into the components) and "InvertedWeights" (whose columns
// carry the components back onto the inputs), each one "Comp" per row with one
// "Sensor" (Label, Value) per column. The back-projection table is the inverted
// weights with the columns of the disabled components cleared, times W.
//
// The component sensors belong to the trace once registered; the filter only
// points to them. Each filter registers its components under identifiers of
// its own below the recording's virtual sensors (-7 downwards), so that several
// decomposing filters on one trace keep apart.

#include <list>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tracecore/spatialfilters/spatialfilter.h"

class ComponentType;
class SensorType;
class TraceInfoType;

namespace tracecore {
namespace TypeCode {
constexpr int ICAComponent = 0x80001;
constexpr int CSPComponent = 0x80002;
}  // namespace TypeCode
}  // namespace tracecore

class DecomposingFilter : public SpatialFilter {
 public:
  // Name, family name, input sensors, description, enable state; no
  // components and empty matrices (the table is the identity).
  DecomposingFilter(char const* name, char const* family, std::list<SensorType const*> const& sensorsIn,
                    char const* description, bool enable);
  DecomposingFilter(DecomposingFilter const& other);
  DecomposingFilter& operator=(DecomposingFilter const& other);
  // The component sensors stay with the trace.
  ~DecomposingFilter() override;

  // The identity table, then UpdateWeights; its result.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  // Nothing here: the derived filters compute the components and apply the table. 0.
  int Execute(TraceInfoType* trace) override;
  // Reads the element: attributes, "Method", the components (created and
  // registered in the trace), "Weights" and "InvertedWeights". 0; -100 for a
  // "Weights" row whose length is not the number of components (W emptied),
  // -120 for such an "InvertedWeights" row (inverted weights emptied), -130
  // for a value of either that is not wholly a finite number (that matrix
  // emptied; a missing value reads as 0),
  // -1 without a trace. GetReadProblem then says why in words. The table is
  // not recomputed here.
  int Read(TraceInfoType* trace, pugi::xml_node const& node) override;
  // Writes nothing: 0.
  int Write(TraceInfoType* trace, pugi::xml_node& node) override;
  // Why the last Read failed, in words ("a row of its "Weights" table ...");
  // empty after a Read that succeeded.
  std::string const& GetReadProblem() const { return m_readProblem; }
  // Takes the component sensors this filter registered out of the trace (a
  // filter that is not kept must not leave sensors that point to it).
  void RemoveComponents(TraceInfoType* trace);

  // The component's state; a component not known yet is entered as off.
  virtual bool GetComponentStatus(ComponentType const* component);
  // The same state gives it back (0 or 1) without recomputing; a new state is
  // stored and the table recomputed: UpdateWeights' result.
  virtual int SetComponentStatus(ComponentType const* component, bool enabled);
  virtual int GetConstW(std::vector<VectorSensPair>& w) const;
  virtual int GetConstInvW(std::vector<VectorSensPair>& invW) const;
  // The component's spatial pattern: one value per inverted-weights row (an
  // electrode), the column of the inverted weights at the component's
  // position; zeros for a component of no position.
  virtual std::vector<double> GetWeightsForComponent(ComponentType const* component) const;
  virtual std::vector<ComponentType*> GetComponents() const { return m_components; }
  // The number of rows of W.
  virtual unsigned long long GetNumComponents() const { return m_W.size(); }
  // Recomputes the table from the matrices and the enable map; the base
  // changes nothing: 0.
  virtual int UpdateWeights() { return 0; }
  // A new component sensor of the filter's kind; the caller registers it.
  virtual ComponentType* CreateComponent(char const* name, unsigned rate) = 0;

  // The identifier under which the component of that position was registered;
  // 0 when none was.
  int GetComponentIndex(size_t position) const;

 protected:
  // The component of that position as the trace holds it, or null when the
  // trace no longer holds it under its identifier.
  SensorType* FindComponent(TraceInfoType* trace, size_t position) const;
  // Component k = sum over inputs i of float(matrix[k][i]) * x_i, in single
  // precision, over the component's length; rows and values by position.
  void ComputeComponents(TraceInfoType* trace, std::vector<VectorSensPair> const& matrix);
  // "%s:%d" of the filter's name and position + 1.
  std::string DefaultName(size_t position) const;
  // Reads one matrix element: every "Comp" row must hold `columns` sensors
  // whose values are finite numbers, else the matrix is emptied, the reason
  // kept for GetReadProblem and false returned (notFinite tells which).
  // Rows are matched to components by "Name" (default name when missing),
  // then by "IC_" and the row's number when withFallbacks.
  bool ReadMatrix(TraceInfoType* trace, pugi::xml_node const& element, char const* table, size_t columns,
                  bool withFallbacks, std::vector<VectorSensPair>& matrix, bool* notFinite = nullptr);
  // Appends the "SpatialFilter" element of this filter to node: "Type",
  // "Params" and "Comment", "Method", "Components" (the trace's components of
  // this filter of that type code, in the trace's order) and "Weights". The
  // caller adds the rest of its matrices.
  pugi::xml_node WriteHead(TraceInfoType* trace, pugi::xml_node& node, char const* type, int typeCode);
  // One "Comp" (Index from 1) per row, one "Sensor" (Label, Value) per weight.
  static void WriteMatrix(pugi::xml_node& element, std::vector<VectorSensPair> const& matrix);

  std::map<ComponentType const*, bool> m_enabled;
  std::map<ComponentType const*, int> m_positions;
  std::vector<ComponentType*> m_components;  // the trace's; null where none was made
  std::vector<VectorSensPair> m_W;
  std::vector<VectorSensPair> m_invW;
  std::map<std::string, ComponentType*> m_names;
  // The trace identifier of each component, by position.
  std::vector<int> m_componentIndexes;
  std::string m_readProblem;
};

namespace tracecore {

// A dense matrix of doubles, rows of equal length, for the small products of
// the decomposing filters.
struct DenseMatrix {
  size_t rows = 0;
  size_t cols = 0;
  std::vector<double> v;

  DenseMatrix() = default;
  DenseMatrix(size_t r, size_t c) : rows(r), cols(c), v(r * c, 0.0) {}
  double& at(size_t r, size_t c) { return v[r * cols + c]; }
  double at(size_t r, size_t c) const { return v[r * cols + c]; }
};

// The table's values as a matrix of rows x (length of the first row); values
// past a short row stay 0, values past the first row's length are dropped.
DenseMatrix ToMatrix(std::vector<VectorSensPair> const& table);
// a times b; false (and c untouched) when a's columns are not b's rows.
bool Multiply(DenseMatrix const& a, DenseMatrix const& b, DenseMatrix& c);

}  // namespace tracecore
