/*
 * Turns a plain description of a filter into pugixml nodes and gives tests a trace with
 * predictable samples to run it on. A test first creates the sensors, then derives a FilterXml
 * from their labels, changes single fields to set up its case and passes it to Read, which builds
 * the element and hands it to the filter. The order of m_sensors is shared by the trace indexes,
 * the filter's input list and the matrix columns, so expected values can be written by position.
 */
#pragma once
// A small trace and a builder of "SpatialFilter" elements for the tests of the
// decomposing filters (CSP, ICA).

#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <valarray>
#include <vector>

#include "platform/os/numconv.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters.h"

namespace qextest {

using Matrix = std::vector<std::vector<double>>;

inline Matrix Identity(size_t n) {
  Matrix m(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) m[i][i] = 1.0;
  return m;
}

// The parts of a "SpatialFilter" element; an empty text leaves that attribute out.
struct FilterXml {
  std::string type = "CSP";
  std::vector<std::string> labels;  // the "Sensor" labels of every matrix row
  size_t components = 0;            // "Comp" children of "Components"
  std::vector<std::string> compNames;
  std::vector<std::string> aliases;
  std::vector<std::string> enabled;
  std::vector<std::string> rowNames;  // "Name" of the "Weights" and "InvertedWeights" rows
  Matrix w, invw, sphere;
  std::string method, version;
};

// Writes one matrix as an element with a "Comp" per row and a "Sensor" per value. Rows may differ
// in length, which lets a test describe a matrix that does not fit.
inline void AppendMatrix(pugi::xml_node filter, char const* name, Matrix const& m, FilterXml const& f) {
  // An empty matrix produces no element at all, so passing {} stands for a filter that lacks it.
  if (m.empty()) return;
  pugi::xml_node element = filter.append_child(name);
  for (size_t r = 0; r < m.size(); ++r) {
    pugi::xml_node comp = element.append_child("Comp");
    // Indexes in the element count from 1, those in the vectors from 0.
    comp.append_attribute("Index").set_value(static_cast<int>(r + 1));
    if (r < f.rowNames.size() && !f.rowNames[r].empty())
      comp.append_attribute("Name").set_value(f.rowNames[r].c_str());
    for (size_t c = 0; c < m[r].size(); ++c) {
      pugi::xml_node s = comp.append_child("Sensor");
      // A column beyond the labels is still written, under the label "none": with two labels, a
      // row of three values ends in such a sensor.
      s.append_attribute("Label").set_value(c < f.labels.size() ? f.labels[c].c_str() : "none");
      // Seventeen significant digits are enough to bring a double back from text unchanged.
      s.append_attribute("Value").set_value(platform::FormatDouble(m[r][c], 17).c_str());
    }
  }
}

// Appends a new element on every call, so a caller has to use the returned node rather than look
// up the first "SpatialFilter" of the parent.
inline pugi::xml_node BuildFilter(pugi::xml_node parent, FilterXml const& f) {
  pugi::xml_node filter = parent.append_child("SpatialFilter");
  filter.append_attribute("Type").set_value(f.type.c_str());
  filter.append_attribute("Params").set_value("p");
  filter.append_attribute("Comment").set_value("c");
  // "Method" and "Components" are present even when they have nothing to hold; the matrices are
  // left out when empty.
  pugi::xml_node method = filter.append_child("Method");
  if (!f.method.empty()) method.append_attribute("Name").set_value(f.method.c_str());
  if (!f.version.empty()) method.append_attribute("Version").set_value(f.version.c_str());
  pugi::xml_node comps = filter.append_child("Components");
  // The lists may be shorter than the number of components. {"", "false", ""} sets the attribute
  // on the second component and leaves it out on the others.
  auto attr = [](pugi::xml_node n, char const* name, std::vector<std::string> const& v, size_t i) {
    if (i < v.size() && !v[i].empty()) n.append_attribute(name).set_value(v[i].c_str());
  };
  for (size_t k = 0; k < f.components; ++k) {
    pugi::xml_node comp = comps.append_child("Comp");
    comp.append_attribute("Index").set_value(static_cast<int>(k + 1));
    attr(comp, "Name", f.compNames, k);
    attr(comp, "Alias", f.aliases, k);
    attr(comp, "Enabled", f.enabled, k);
  }
  AppendMatrix(filter, "Weights", f.w, f);
  AppendMatrix(filter, "Sphere", f.sphere, f);
  AppendMatrix(filter, "InvertedWeights", f.invw, f);
  return filter;
}

// A trace of n EEG sensors E1, E2, ... at indexes 0.. with samples set by Fill.
class DecomposingFixture : public ::testing::Test {
 protected:
  void MakeSensors(size_t n, size_t samples) {
    m_trace.SetMemDataSR(500);
    for (size_t i = 0; i < n; ++i) {
      // The sensors are handed to m_trace as raw pointers and m_sensors keeps a second set of
      // them; the fixture itself deletes none.
      auto* s = new SensorType(("E" + std::to_string(i + 1)).c_str(), 500, 0x20001, true, Sensor::Physical);
      m_trace.AddSensor(static_cast<int>(i), s);
      m_sensors.push_back(s);
      m_labels.push_back(s->GetName());
    }
    m_samples = samples;
    m_trace.AllocMemory(samples);
    Fill();
  }
  // Sample k of sensor i: (i + 1) * 10 + k, or the values given.
  void Fill() {
    for (size_t i = 0; i < m_sensors.size(); ++i) {
      std::valarray<float> x(m_samples);
      for (size_t k = 0; k < m_samples; ++k) x[k] = static_cast<float>((i + 1) * 10 + k);
      m_sensors[i]->SetSignal(x);
    }
  }
  std::list<SensorType const*> Inputs() const { return {m_sensors.begin(), m_sensors.end()}; }
  // Takes the component count from the rows of w, so a test that needs a different count has to
  // set it afterwards. ICA also gets an identity sphere, which leaves the product of weights and
  // sphere equal to w.
  FilterXml Xml(std::string const& type, Matrix const& w, Matrix const& invw) const {
    FilterXml f;
    f.type = type;
    f.labels = m_labels;
    f.components = w.size();
    f.w = w;
    f.invw = invw;
    if (type == "ICA") f.sphere = Identity(w.size());
    return f;
  }
  // Reads the element into the filter and sizes the new components' buffers.
  int Read(DecomposingFilter& filter, FilterXml const& f) {
    pugi::xml_node node = BuildFilter(m_doc, f);
    const int result = filter.Read(&m_trace, node);
    // This also runs after a failed read, so the caller gets the code of the read with the trace
    // ready for use. The samples are written again once the buffers have been sized.
    m_trace.AllocMemory(m_samples);
    Fill();
    return result;
  }
  // Flattens the weights row after row: for two sensors the result is {w00, w01, w10, w11}, which
  // compares with a single vector.
  std::vector<double> Table(SpatialFilter const& filter) const {
    std::vector<VectorSensPair> table;
    filter.GetWeights(table);
    std::vector<double> v;
    for (auto const& row : table)
      for (auto const& w : row.weights) v.push_back(w.value);
    return v;
  }

  TraceInfoType m_trace;
  pugi::xml_document m_doc;
  std::vector<SensorType*> m_sensors;
  std::vector<std::string> m_labels;
  size_t m_samples = 0;
};

}  // namespace qextest
