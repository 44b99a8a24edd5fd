/*
 * Combines the two matrices and the component states held by the base class into one
 * input-to-input weight table, which Execute applies to each block. Read leaves that table as it
 * was, so UpdateWeights must run before Execute follows newly read matrices.
 */
#include "tracecore/spatialfilters/cspfilter.h"

#include <vector>

#include "tracecore/sensors.h"

CSPSpatialFilter::CSPSpatialFilter(char const* name, std::list<SensorType const*> const& sensorsIn,
                                   char const* description, bool enable)
    : DecomposingFilter(name, "CSP", sensorsIn, description, enable) {
  Init(nullptr, nullptr);
}

CSPSpatialFilter::~CSPSpatialFilter() = default;

int CSPSpatialFilter::Execute(TraceInfoType* trace) {
  // W's rows turn the inputs into the components, as the back-projection
  // (inverted weights times W) assumes; the rows of the inverted weights are
  // not components.
  ComputeComponents(trace, m_W);
  ApplyTable();
  return 0;
}

int CSPSpatialFilter::Read(TraceInfoType* trace, pugi::xml_node const& node) {
  return DecomposingFilter::Read(trace, node);
}

int CSPSpatialFilter::Write(TraceInfoType* trace, pugi::xml_node& node) {
  pugi::xml_node filter = WriteHead(trace, node, "CSP", tracecore::TypeCode::CSPComponent);
  pugi::xml_node invW = filter.append_child("InvertedWeights");
  WriteMatrix(invW, m_invW);
  return 0;
}

int CSPSpatialFilter::UpdateWeights() {
  if (m_invW.empty()) return -10;
  // Columns are cleared in a copy, so m_invW still holds every pattern for Write and for enabling
  // a component again.
  tracecore::DenseMatrix m = tracecore::ToMatrix(m_invW);
  for (auto const& [component, enabled] : m_enabled) {
    if (enabled) continue;
    auto pos = m_positions.find(component);
    if (pos == m_positions.end() || pos->second < 0) continue;
    const size_t p = static_cast<size_t>(pos->second);
    if (p >= m_invW.size() || p >= m.cols) continue;
    const size_t n = std::min(m_invW[p].weights.size(), m.rows);
    // With W rows (1, 1), (1, -1) and inverted rows (0.5, 0.5), (0.5, -0.5), disabling position 1
    // leaves (0.5, 0) twice; the product then turns both inputs into their mean.
    for (size_t i = 0; i < n; ++i) m.at(i, p) = 0.0;
  }
  const tracecore::DenseMatrix q = tracecore::ToMatrix(m_W);
  tracecore::DenseMatrix t;
  if (q.rows == 0 || !tracecore::Multiply(m, q, t)) return -20;
  const std::vector<SensorType const*> inputs(m_sensorsIn.begin(), m_sensorsIn.end());
  const size_t n = inputs.size();
  if (t.rows < n || t.cols < n) return -20;

  // Rows and columns follow the order of m_sensorsIn; sensors named in the matrices are not
  // consulted.
  std::vector<VectorSensPair> table(n);
  for (size_t i = 0; i < n; ++i) {
    table[i].sensor = inputs[i];
    table[i].weights.reserve(n);
    for (size_t j = 0; j < n; ++j) table[i].weights.push_back({inputs[j], t.at(i, j)});
  }
  m_weights = std::move(table);
  return 0;
}

// DecomposingFilter::Read registers the result in the trace; WriteHead later recognises it by this
// parent pointer.
ComponentType* CSPSpatialFilter::CreateComponent(char const* name, unsigned rate) {
  return new ComponentType(name, this, rate, tracecore::TypeCode::CSPComponent);
}
