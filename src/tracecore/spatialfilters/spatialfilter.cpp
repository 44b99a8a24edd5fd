/*
 * Applies a weight table to the samples of the input sensors, in place. The constructor and Init
 * set the identity, SetWeights or a derived class replaces it, and Execute runs ApplyTable. Rows
 * are found by sensor pointer, not by position, so their order in the table does not matter to
 * ApplyTable.
 */
#include "tracecore/spatialfilters/spatialfilter.h"

#include <algorithm>

#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

SpatialFilter::SpatialFilter(char const* name, char const* family,
                             std::list<SensorType const*> const& sensorsIn, char const* description,
                             bool enable)
    : ProcBase(name, family, description, 1, 0, enable), m_sensorsIn(sensorsIn) {
  // A virtual call from a constructor would not reach a derived Init anyway; derived filters start
  // as the identity for that reason.
  SpatialFilter::Init(nullptr, nullptr);
}

// The copy points to the same sensors as the original, but its table and buffers are its own.
SpatialFilter::SpatialFilter(SpatialFilter const& other)
    : ProcBase(other),
      m_sensorsIn(other.m_sensorsIn),
      m_sensorsOut(other.m_sensorsOut),
      m_weights(other.m_weights),
      m_scratch(other.m_scratch),
      m_type(other.m_type) {}

SpatialFilter& SpatialFilter::operator=(SpatialFilter const& other) {
  if (this == &other) return *this;
  ProcBase::operator=(other);
  m_sensorsIn = other.m_sensorsIn;
  m_sensorsOut = other.m_sensorsOut;
  m_weights = other.m_weights;
  m_scratch = other.m_scratch;
  m_type = other.m_type;
  return *this;
}

SpatialFilter::~SpatialFilter() = default;

int SpatialFilter::Init(GenericPlatform const*, TraceInfoType*) {
  m_sensorsOut = m_sensorsIn;
  m_weights.clear();
  m_weights.reserve(m_sensorsIn.size());
  for (SensorType const* s : m_sensorsIn) {
    VectorSensPair row;
    row.sensor = s;
    row.weights.reserve(m_sensorsIn.size());
    for (SensorType const* t : m_sensorsIn) row.weights.push_back({t, t == s ? 1.0 : 0.0});
    m_weights.push_back(std::move(row));
  }
  return 0;
}

int SpatialFilter::Execute(TraceInfoType*) {
  ApplyTable();
  return 0;
}

void SpatialFilter::ApplyTable() {
  std::valarray<float> term;
  for (SensorType const* s : m_sensorsIn) {
    if (!s) continue;
    std::valarray<float>& out = m_scratch[s];
    const size_t n = s->Signal().size();
    if (out.size() != n) out.resize(n);
    // Needed even when the size is unchanged, as the buffer still holds the sums of the previous
    // block. A sensor without a row keeps these zeros as its output.
    out = 0.0f;
    for (SensAndDouble const& w : GetWeights(s)) {
      // Zero and not-a-number weights add nothing.
      if (!(w.value < 0.0) && !(w.value > 0.0)) continue;
      if (!w.sensor) continue;
      std::valarray<float> const& x = w.sensor->Signal();
      // Inputs may differ in length: a shorter one adds nothing past its end, a longer one is cut
      // to the output's length.
      const size_t m = std::min(n, x.size());
      const float f = static_cast<float>(w.value);
      // Only grows, so entries from m on may be left over from another input and must not be read.
      if (term.size() < m) term.resize(m);
      // Each product is rounded to float before it is added. Joining the two loops could let the
      // compiler fuse multiply and add, which may change the last bits.
      for (size_t k = 0; k < m; ++k) term[k] = x[k] * f;
      for (size_t k = 0; k < m; ++k) out[k] += term[k];
    }
  }
  // Writing back waits until all sums exist. With samples 4 and 2 and each sensor minus the other,
  // the results are 2 and -2; storing the first at once would turn the second into 0.
  for (SensorType const* s : m_sensorsIn) {
    if (!s) continue;
    // The filter works on the trace's own sensors, which the trace lets its
    // processors change.
    const_cast<SensorType*>(s)->SetSignal(m_scratch[s]);
  }
}

int SpatialFilter::Load(char const*) { return 0; }

int SpatialFilter::Save(char const*) { return 0; }

int SpatialFilter::Read(TraceInfoType*, pugi::xml_node const& node) {
  m_type = tracecore::GetAttribute(node, "Type").as_string();
  m_params = tracecore::GetAttribute(node, "Params").as_string();
  m_comment = tracecore::GetAttribute(node, "Comment").as_string();
  return 0;
}

int SpatialFilter::Write(TraceInfoType*, pugi::xml_node&) { return 0; }

bool SpatialFilter::IsInPlace() const { return m_sensorsIn == m_sensorsOut; }

// Returns a copy, so changing the result does not touch the table.
std::vector<SensAndDouble> SpatialFilter::GetWeights(SensorType const* sensor) const {
  std::vector<SensAndDouble> weights;
  for (VectorSensPair const& row : m_weights)
    if (row.sensor == sensor) weights.insert(weights.end(), row.weights.begin(), row.weights.end());
  return weights;
}

int SpatialFilter::GetWeights(std::vector<VectorSensPair>& table) const {
  table = m_weights;
  return 0;
}

void SpatialFilter::SetWeights(SensorType const* sensor, std::vector<SensAndDouble> const& weights) {
  for (VectorSensPair& row : m_weights)
    if (row.sensor == sensor) row.weights = weights;
}

// Taken without any check against the inputs: a sensor that the new table leaves out gets all-zero
// samples at the next Execute.
void SpatialFilter::SetWeights(std::vector<VectorSensPair> const& table) { m_weights = table; }

CustomSpatialFilter::CustomSpatialFilter(char const* name, char const* family,
                                         std::list<SensorType const*> const& sensorsIn, char const*,
                                         bool enable)
    : SpatialFilter(name, family, sensorsIn, "User Defined", enable) {}

CustomSpatialFilter::~CustomSpatialFilter() = default;
