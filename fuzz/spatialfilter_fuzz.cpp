// links: TraceCore
// The decomposing spatial-filter readers (CSP, ICA) on arbitrary bytes taken
// as a spatial-filter document: any element must read to a result code, and
// the filter must then initialise, switch components, filter a block of every
// sensor and (ICA) write itself without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <pugixml.hpp>
#include <valarray>

#include "tracecore/recording/traceinfo.h"
#include "tracecore/spatialfilters.h"

namespace {

constexpr size_t kSamples = 8;

template <class Filter>
void Run(pugi::xml_node const& node) {
  TraceInfoType trace;
  trace.SetMemDataSR(256);
  std::list<SensorType const*> inputs;
  const char* names[] = {"E1", "E2", "E3"};
  for (int i = 0; i < 3; ++i) {
    auto* s = new SensorType(names[i], 256, 0x20001, true, Sensor::Physical);
    trace.AddSensor(i, s);
    inputs.push_back(s);
  }
  Filter filter(node.attribute("Name").as_string("F"), inputs, "", true);
  const int read = filter.Read(&trace, node);
  if (read != 0 && read != -100 && read != -110 && read != -120 && read != -130) std::abort();
  trace.AllocMemory(kSamples);
  filter.Init(nullptr, &trace);
  for (ComponentType* c : filter.GetComponents())
    if (c) filter.SetComponentStatus(c, !filter.GetComponentStatus(c));
  filter.Execute(&trace);
  for (SensorType const* s : inputs)
    if (s->Signal().size() != kSamples) std::abort();
  pugi::xml_document out;
  pugi::xml_node root = out.append_child("DOC");
  filter.Write(&trace, root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  // A document that does not parse still gives the part read before the fault.
  doc.load_buffer(data, size);
  for (pugi::xml_node node = doc.child("SpatialFilter"); node; node = node.next_sibling("SpatialFilter")) {
    Run<CSPSpatialFilter>(node);
    Run<ICASpatialFilter>(node);
  }
  return 0;
}
