#include "tracecore/spatialfilters/decomposingfilter.h"

#include <algorithm>
#include <cmath>

#include "platform/os/numconv.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

namespace {

// The whole text (blanks around it aside) as a finite number.
bool WholeFiniteNumber(std::string_view text, double& value) {
  size_t used = 0;
  if (!platform::ParseDouble(text, value, &used) || !std::isfinite(value)) return false;
  for (char c : text.substr(used))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The recording's own virtual sensors sit at -1 to -5; components start below -6.
constexpr int kFirstComponentIndex = -7;

size_t CountChildren(pugi::xml_node const& node, char const* name) {
  size_t n = 0;
  for (pugi::xml_node c = node.child(name); c; c = c.next_sibling(name)) ++n;
  return n;
}

}  // namespace

namespace tracecore {

DenseMatrix ToMatrix(std::vector<VectorSensPair> const& table) {
  if (table.empty()) return DenseMatrix();
  DenseMatrix m(table.size(), table.front().weights.size());
  for (size_t r = 0; r < m.rows; ++r) {
    std::vector<SensAndDouble> const& row = table[r].weights;
    const size_t n = std::min(m.cols, row.size());
    for (size_t c = 0; c < n; ++c) m.at(r, c) = row[c].value;
  }
  return m;
}

bool Multiply(DenseMatrix const& a, DenseMatrix const& b, DenseMatrix& c) {
  if (a.cols != b.rows) return false;
  DenseMatrix p(a.rows, b.cols);
  for (size_t i = 0; i < a.rows; ++i)
    for (size_t m = 0; m < a.cols; ++m) {
      const double f = a.at(i, m);
      for (size_t j = 0; j < b.cols; ++j) p.at(i, j) += f * b.at(m, j);
    }
  c = std::move(p);
  return true;
}

}  // namespace tracecore

DecomposingFilter::DecomposingFilter(char const* name, char const* family,
                                     std::list<SensorType const*> const& sensorsIn, char const* description,
                                     bool enable)
    : SpatialFilter(name, family, sensorsIn, description, enable) {}

DecomposingFilter::DecomposingFilter(DecomposingFilter const& other) = default;

DecomposingFilter& DecomposingFilter::operator=(DecomposingFilter const& other) = default;

DecomposingFilter::~DecomposingFilter() = default;

int DecomposingFilter::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  SpatialFilter::Init(platform, trace);
  return UpdateWeights();
}

int DecomposingFilter::Execute(TraceInfoType*) { return 0; }

int DecomposingFilter::Write(TraceInfoType*, pugi::xml_node&) { return 0; }

std::string DecomposingFilter::DefaultName(size_t position) const {
  return GetName() + std::string(":") + std::to_string(position + 1);
}

int DecomposingFilter::Read(TraceInfoType* trace, pugi::xml_node const& node) {
  SpatialFilter::Read(trace, node);
  m_readProblem.clear();
  pugi::xml_node method = tracecore::GetChild(node, "Method");
  m_method = tracecore::GetAttribute(method, "Name").as_string();
  m_version = tracecore::GetAttribute(method, "Version").as_string();
  // Components are sensors of a trace: without one there is nothing to read into.
  if (!trace) return -1;

  m_names.clear();
  // Positions and states of an earlier read describe another layout.
  m_enabled.clear();
  m_positions.clear();
  std::list<SensorType const*> virtuals;
  trace->GetSensorsList(virtuals, Sensor::Virtual);
  int existing = 0;
  for (SensorType const* s : virtuals)
    if (dynamic_cast<ComponentType const*>(s)) ++existing;

  pugi::xml_node comps = tracecore::GetChild(node, "Components");
  size_t count = CountChildren(comps, "Comp");
  m_components.assign(count, nullptr);
  m_componentIndexes.assign(count, 0);

  // The component of position k goes to top - (count - 1) + k: one filter on a
  // trace gives k - 6 - count. Identifiers the trace already uses (other
  // filters' components) are stepped over, so no sensor is ever replaced.
  int top = kFirstComponentIndex - existing;
  for (size_t k = 0; k < count;) {
    const int index = top - static_cast<int>(count - 1 - k);
    if (trace->TODO_REMOVE_GetSensorByIndex(index)) {
      // Move the whole block below the identifier in use and check it again.
      top = index - 1;
      k = 0;
      continue;
    }
    ++k;
  }

  size_t k = 0;
  for (pugi::xml_node c = comps.child("Comp"); c; c = c.next_sibling("Comp"), ++k) {
    const std::string defaultName = DefaultName(k);
    pugi::xml_attribute a = tracecore::GetAttribute(c, "Name");
    const std::string name = a ? a.as_string() : defaultName;
    a = tracecore::GetAttribute(c, "Alias");
    const std::string alias = a ? a.as_string() : defaultName;
    const bool enabled = tracecore::GetAttribute(c, "Enabled").as_bool(true);

    ComponentType* component = CreateComponent(defaultName.c_str(), trace->GetMemDataSR());
    if (!component) continue;
    component->SetAliasName(alias.c_str());
    component->SetOriginalName(name.c_str());
    const int index = top - static_cast<int>(count - 1 - k);
    trace->AddSensor(index, component);
    m_componentIndexes[k] = index;
    m_names[name] = component;
    m_enabled[component] = enabled;
    m_positions[component] = static_cast<int>(k);
    m_components[k] = component;
  }

  pugi::xml_node weights = tracecore::GetChild(node, "Weights");
  if (count == 0) count = CountChildren(weights, "Comp");
  m_W.clear();
  m_components.resize(count, nullptr);
  m_componentIndexes.resize(count, 0);
  bool notFinite = false;
  if (!ReadMatrix(trace, weights, "Weights", count, true, m_W, &notFinite)) return notFinite ? -130 : -100;
  if (!ReadMatrix(trace, tracecore::GetChild(node, "InvertedWeights"), "InvertedWeights", count, true, m_invW,
                  &notFinite))
    return notFinite ? -130 : -120;
  return 0;
}

bool DecomposingFilter::ReadMatrix(TraceInfoType* trace, pugi::xml_node const& element, char const* table,
                                   size_t columns, bool withFallbacks, std::vector<VectorSensPair>& matrix,
                                   bool* notFinite) {
  matrix.clear();
  if (notFinite) *notFinite = false;
  auto refuse = [&](std::string problem, bool finite) {
    matrix.clear();
    m_readProblem = std::move(problem);
    if (notFinite) *notFinite = !finite;
    return false;
  };
  size_t r = 0;
  for (pugi::xml_node row = element.child("Comp"); row; row = row.next_sibling("Comp"), ++r) {
    VectorSensPair pair;
    std::string name = DefaultName(r);
    if (withFallbacks) {
      pugi::xml_attribute a = tracecore::GetAttribute(row, "Name");
      if (a) name = a.as_string();
    }
    auto it = m_names.find(name);
    if (it == m_names.end() && withFallbacks) it = m_names.find("IC_" + std::to_string(r + 1));
    if (it != m_names.end()) pair.sensor = it->second;

    const size_t held = CountChildren(row, "Sensor");
    if (held != columns)
      return refuse("row " + std::to_string(r + 1) + " of its \"" + table + "\" table holds " +
                        std::to_string(held) + (held == 1 ? " value" : " values") + " where it has " +
                        std::to_string(columns) + (columns == 1 ? " component" : " components"),
                    true);
    pair.weights.reserve(columns);
    for (pugi::xml_node s = row.child("Sensor"); s; s = s.next_sibling("Sensor")) {
      SensAndDouble w;
      const std::string label = tracecore::GetAttribute(s, "Label").as_string();
      w.sensor = trace ? trace->GetSensorByName(label.c_str()) : nullptr;
      // A weight of a sensor the recording lacks would be applied to whichever
      // input stands at its place. An empty label is one written for a column
      // that named no sensor: it keeps its place.
      if (trace && !w.sensor && !label.empty())
        return refuse("row " + std::to_string(r + 1) + " of its \"" + table + "\" table names the sensor \"" +
                          label + "\", which the recording does not hold",
                      true);
      pugi::xml_attribute value = tracecore::GetAttribute(s, "Value");
      // A missing value reads as 0. A text that is not wholly a number would
      // filter with a weight nobody wrote, and an infinite or undefined weight
      // would turn every filtered sample into one: all are refused alike.
      if (value && !WholeFiniteNumber(value.value(), w.value))
        return refuse("the value \"" + std::string(value.value()) + "\" in row " + std::to_string(r + 1) +
                          " of its \"" + table + "\" table is not a finite number",
                      false);
      pair.weights.push_back(w);
    }
    matrix.push_back(std::move(pair));
  }
  return true;
}

bool DecomposingFilter::GetComponentStatus(ComponentType const* component) {
  auto it = m_enabled.find(component);
  if (it == m_enabled.end()) {
    m_enabled[component] = false;
    return false;
  }
  return it->second;
}

int DecomposingFilter::SetComponentStatus(ComponentType const* component, bool enabled) {
  auto it = m_enabled.find(component);
  if (it != m_enabled.end() && it->second == enabled) return enabled ? 1 : 0;
  m_enabled[component] = enabled;
  return UpdateWeights();
}

int DecomposingFilter::GetConstW(std::vector<VectorSensPair>& w) const {
  w = m_W;
  return 0;
}

int DecomposingFilter::GetConstInvW(std::vector<VectorSensPair>& invW) const {
  invW = m_invW;
  return 0;
}

std::vector<double> DecomposingFilter::GetWeightsForComponent(ComponentType const* component) const {
  std::vector<double> values(m_invW.size(), 0.0);
  auto pos = m_positions.find(component);
  if (!component || pos == m_positions.end() || pos->second < 0) return values;
  // The inverted weights carry the components back onto the inputs by their
  // columns (as the back-projection uses them): a row is an electrode, and
  // column p the pattern of the component at position p.
  const size_t p = static_cast<size_t>(pos->second);
  for (size_t i = 0; i < m_invW.size(); ++i)
    if (p < m_invW[i].weights.size()) values[i] = m_invW[i].weights[p].value;
  return values;
}

void DecomposingFilter::RemoveComponents(TraceInfoType* trace) {
  if (trace)
    for (size_t k = 0; k < m_components.size() && k < m_componentIndexes.size(); ++k)
      if (m_components[k] && m_componentIndexes[k] != 0)
        trace->RemoveSensor(m_componentIndexes[k], m_components[k]);
  m_components.assign(m_components.size(), nullptr);
  m_componentIndexes.assign(m_componentIndexes.size(), 0);
  m_enabled.clear();
  m_positions.clear();
  m_names.clear();
}

pugi::xml_node DecomposingFilter::WriteHead(TraceInfoType* trace, pugi::xml_node& node, char const* type,
                                            int typeCode) {
  pugi::xml_node filter = node.append_child("SpatialFilter");
  filter.append_attribute("Type").set_value(type);
  filter.append_attribute("Params").set_value(GetParams());
  filter.append_attribute("Comment").set_value(GetComment());
  pugi::xml_node method = filter.append_child("Method");
  method.append_attribute("Name").set_value(GetMethod());
  method.append_attribute("Version").set_value(GetVersion());

  pugi::xml_node comps = filter.append_child("Components");
  if (trace) {
    std::list<SensorType const*> signals;
    trace->GetSignalsListOfType(signals, typeCode, Sensor::Virtual);
    int number = 0;
    for (SensorType const* s : signals) {
      auto const* component = dynamic_cast<ComponentType const*>(s);
      if (!component) continue;
      // A copy of the filter shares the components of the filter it was made from.
      if (component->GetParent() != this && m_positions.find(component) == m_positions.end()) continue;
      pugi::xml_node comp = comps.append_child("Comp");
      comp.append_attribute("Index").set_value(++number);
      comp.append_attribute("Name").set_value(component->GetOriginalName().c_str());
      comp.append_attribute("Alias").set_value(component->GetAliasName().c_str());
      comp.append_attribute("Enabled").set_value(GetComponentStatus(component));
    }
  }
  pugi::xml_node w = filter.child("Weights");
  if (!w) w = filter.append_child("Weights");
  WriteMatrix(w, m_W);
  return filter;
}

void DecomposingFilter::WriteMatrix(pugi::xml_node& element, std::vector<VectorSensPair> const& matrix) {
  int number = 0;
  for (VectorSensPair const& row : matrix) {
    pugi::xml_node comp = element.append_child("Comp");
    comp.append_attribute("Index").set_value(++number);
    // Every weight gets an element of its own, even where two sensors share a
    // name (or a label named no sensor of the trace): a row must keep one
    // value per column to be read back.
    for (SensAndDouble const& w : row.weights) {
      pugi::xml_node sensor = comp.append_child("Sensor");
      sensor.append_attribute("Label").set_value(w.sensor ? w.sensor->GetName().c_str() : "");
      sensor.append_attribute("Value").set_value(platform::FormatDouble(w.value, 17).c_str());
    }
  }
}

int DecomposingFilter::GetComponentIndex(size_t position) const {
  return position < m_componentIndexes.size() ? m_componentIndexes[position] : 0;
}

SensorType* DecomposingFilter::FindComponent(TraceInfoType* trace, size_t position) const {
  if (!trace || position >= m_componentIndexes.size() || m_componentIndexes[position] == 0) return nullptr;
  SensorType* s = trace->TODO_REMOVE_GetSensorByIndex(m_componentIndexes[position]);
  // Only the sensor this filter registered there is written to.
  if (!s || s != m_components[position]) return nullptr;
  return s;
}

void DecomposingFilter::ComputeComponents(TraceInfoType* trace, std::vector<VectorSensPair> const& matrix) {
  std::vector<SensorType const*> inputs(m_sensorsIn.begin(), m_sensorsIn.end());
  for (size_t k = 0; k < inputs.size(); ++k) {
    SensorType* component = FindComponent(trace, k);
    if (!component || k >= matrix.size()) continue;
    std::valarray<float>& out = component->Signal();
    out = 0.0f;
    std::vector<SensAndDouble> const& row = matrix[k].weights;
    const size_t n = std::min(inputs.size(), row.size());
    for (size_t i = 0; i < n; ++i) {
      if (!inputs[i]) continue;
      std::valarray<float> const& x = inputs[i]->Signal();
      const size_t m = std::min(out.size(), x.size());
      const float f = static_cast<float>(row[i].value);
      for (size_t j = 0; j < m; ++j) out[j] += x[j] * f;
    }
  }
}
