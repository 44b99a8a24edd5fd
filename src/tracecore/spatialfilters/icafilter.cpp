/*
 * Rebuilds the sensor samples from the enabled components and computes the component signals. Read
 * adds the sphere to what the decomposing reader takes from the element; UpdateWeights then turns
 * the matrices into m_product, which unmixes the inputs, and m_weights, the table that overwrites
 * them. Execute uses both, so UpdateWeights has to succeed after a change of the matrices or of
 * the enabled flags before Execute reflects it.
 */
#include "tracecore/spatialfilters/icafilter.h"

#include <algorithm>

#include "platform/os/numconv.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

ICASpatialFilter::ICASpatialFilter(char const* name, std::list<SensorType const*> const& sensorsIn,
                                   char const* description, bool enable)
    : DecomposingFilter(name, "ICA", sensorsIn, description, enable) {}

ICASpatialFilter::~ICASpatialFilter() = default;

int ICASpatialFilter::Execute(TraceInfoType* trace) {
  // The order matters: ApplyTable writes its sums back into the same sensors, so components
  // computed after it would come from filtered samples.
  ComputeComponents(trace, m_product);
  ApplyTable();
  return 0;
}

int ICASpatialFilter::Read(TraceInfoType* trace, pugi::xml_node const& node) {
  const int result = DecomposingFilter::Read(trace, node);
  // Cleared before the early return, so that a failed read cannot leave the sphere of an earlier
  // element; UpdateWeights refuses an empty sphere.
  m_sphere.clear();
  // A refused weight table names its own fault; the sphere, sized by it, would
  // only add a wrong one in its place.
  if (!trace || result != 0) return result;
  // Sphere rows belong to the components by their default names only.
  bool notFinite = false;
  if (!ReadMatrix(trace, tracecore::GetChild(node, "Sphere"), "Sphere", m_invW.size(), false, m_sphere,
                  &notFinite))
    return notFinite ? -130 : -110;
  return result;
}

int ICASpatialFilter::UpdateWeights() {
  if (m_invW.empty()) return -10;
  // Works on a copy, so m_invW keeps the columns of disabled components and they can be enabled
  // again later.
  tracecore::DenseMatrix c = tracecore::ToMatrix(m_invW);
  for (auto const& [component, enabled] : m_enabled) {
    if (enabled) continue;
    auto pos = m_positions.find(component);
    // A disabled component without a position in the matrices has no column to clear.
    if (pos == m_positions.end() || pos->second < 0) continue;
    const size_t p = static_cast<size_t>(pos->second);
    if (p >= m_invW.size() || p >= c.cols) continue;
    const size_t n = std::min(m_invW[p].weights.size(), c.rows);
    for (size_t i = 0; i < n; ++i) c.at(i, p) = 0.0;
  }

  // A and S are filled over W's shape: the sphere must cover it.
  if (m_W.empty() || m_sphere.size() < m_W.size()) return -20;
  const tracecore::DenseMatrix a = tracecore::ToMatrix(m_W);
  const tracecore::DenseMatrix s = tracecore::ToMatrix(m_sphere);
  for (size_t r = 0; r < m_W.size(); ++r)
    if (m_W[r].weights.size() != a.cols || m_sphere[r].weights.size() < a.cols || s.cols < a.cols) return -20;
  tracecore::DenseMatrix p;
  if (!tracecore::Multiply(a, s, p)) return -20;
  if (p.rows != p.cols) return -200;

  // The product and the table both name the inputs by position.
  const std::vector<SensorType const*> inputs(m_sensorsIn.begin(), m_sensorsIn.end());
  // The table is c x p. Take p = [[1, 1], [1, -1]] with the inverse [[0.5, 0.5], [0.5, -0.5]]:
  // with both components enabled the result is the identity. Disabling the second leaves c =
  // [[0.5, 0], [0.5, 0]] and a table of 0.5 throughout, so both sensors get their mean.
  tracecore::DenseMatrix t;
  if (p.rows != inputs.size() || !tracecore::Multiply(c, p, t)) return -20;
  // Bounds the label lookups below: W's rows hold a.cols weights, and both i and j run up to the
  // size of the square product.
  if (t.rows != p.rows || t.rows > a.cols) return -20;
  // The table names its sensors after W's labels: a label the trace does not
  // know would leave an input without a row, and so all zeros.
  for (size_t i = 0; i < t.rows; ++i) {
    if (!m_W.front().weights[i].sensor) return -20;
    for (size_t j = 0; j < p.cols; ++j)
      if (!m_W[i].weights[j].sensor) return -20;
  }

  std::vector<VectorSensPair> product(p.rows);
  for (size_t i = 0; i < p.rows; ++i) {
    // Row i holds the weights of component i but is filed under input i, which works because the
    // product is square and as large as the input list.
    product[i].sensor = inputs[i];
    for (size_t j = 0; j < p.cols; ++j) product[i].weights.push_back({inputs[j], p.at(i, j)});
  }
  std::vector<VectorSensPair> table(t.rows);
  for (size_t i = 0; i < t.rows; ++i) {
    table[i].sensor = m_W.front().weights[i].sensor;
    for (size_t j = 0; j < p.cols; ++j) table[i].weights.push_back({m_W[i].weights[j].sensor, t.at(i, j)});
  }
  // Both members are replaced only here, after the last check, so they always come from the same
  // matrices and a failure keeps the previous pair.
  m_product = std::move(product);
  m_weights = std::move(table);
  return 0;
}

ComponentType* ICASpatialFilter::CreateComponent(char const* name, unsigned rate) {
  return new ComponentType(name, this, rate, tracecore::TypeCode::ICAComponent);
}

int ICASpatialFilter::GetWSph(std::vector<VectorSensPair>& product) const {
  product = m_product;
  return 0;
}

int ICASpatialFilter::Write(TraceInfoType* trace, pugi::xml_node& node) {
  pugi::xml_node filter = WriteHead(trace, node, "ICA", tracecore::TypeCode::ICAComponent);
  pugi::xml_node sphere = GetChildOrAppend(filter, "Sphere");
  WriteICAMatrix(sphere, m_sphere);
  pugi::xml_node invW = GetChildOrAppend(filter, "InvertedWeights");
  WriteICAMatrix(invW, m_invW);
  // Reads members only, so the element just written is unaffected; the table and product now
  // follow the current enabled flags.
  UpdateWeights();
  return 0;
}

int ICASpatialFilter::WriteICAMatrix(pugi::xml_node& element,
                                     std::vector<VectorSensPair> const& matrix) const {
  WriteMatrix(element, matrix);
  return 0;
}

ICAFastICA::~ICAFastICA() = default;
// Both derived classes forward Read and Write unchanged, so a change in ICASpatialFilter reaches
// them too.
int ICAFastICA::Read(TraceInfoType* trace, pugi::xml_node const& node) {
  return ICASpatialFilter::Read(trace, node);
}
int ICAFastICA::Write(TraceInfoType* trace, pugi::xml_node& node) {
  return ICASpatialFilter::Write(trace, node);
}

ICAInfoMax::~ICAInfoMax() = default;
int ICAInfoMax::Read(TraceInfoType* trace, pugi::xml_node const& node) {
  return ICASpatialFilter::Read(trace, node);
}
int ICAInfoMax::Write(TraceInfoType* trace, pugi::xml_node& node) {
  return ICASpatialFilter::Write(trace, node);
}
