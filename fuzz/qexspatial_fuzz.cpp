// links: QexFormat TraceCore SysCore
// Spatial filters stored in a native header: every "SpatialFilter" element of
// the input joins the header document of a small, well-formed recording,
// which then brings them back as processors and components of the unipolar
// montage. Switching them on, loading windows, selecting each montage,
// writing them back to the header and closing must do no harm.
#include <cstddef>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "qexfuzz_common.h"
#include "tracecore/spatialfilters/decomposingfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = qexfuzz::Recording("sf");
  pugi::xml_document input;
  // A document that does not parse still gives the part read before the fault.
  input.load_buffer(data, size);

  auto r = qexfuzz::Made(header);
  if (r->FileOpen(header.c_str(), 0) == 0) {
    pugi::xml_node doc = r->GetHelper()->GetXMLDocRoot();
    for (pugi::xml_node f = input.child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter"))
      doc.append_copy(f);
    std::map<std::string, ProcEditorBase*> editors;
    r->LoadSpatialFiltersAndUpdateMtg(editors, nullptr);
    TraceInfoType* trace = r->GetTIT();
    for (ProcBase* p : trace->GetProcessors()) {
      auto* filter = dynamic_cast<DecomposingFilter*>(p);
      if (!filter) continue;
      filter->SetEnable(nullptr, true);
      for (ComponentType* c : filter->GetComponents())
        if (c) filter->SetComponentStatus(c, !filter->GetComponentStatus(c));
    }
    qexfuzz::Windows(*r);
    const unsigned long long montages = r->GetMontageList().size();
    for (unsigned long long i = 0; i < montages; ++i) r->ChangeMntg(static_cast<int>(i), true, nullptr);
    r->SaveProcessors();
  }
  r->FileClose();
  return 0;
}
