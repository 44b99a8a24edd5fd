// links: FreqStore
// The spectral-macro (".smx") reader on arbitrary bytes: a document that does
// not read leaves the macro as it was; one that reads gives a macro whose
// counts, descriptions and event string can be taken, and whose written form
// reads back to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "freqstore/spectramacro.h"

namespace {

std::string Written(SpectraMacro const& macro) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  macro.WriteXML(root);
  std::ostringstream os;
  doc.save(os, "", pugi::format_raw);
  return os.str();
}

// Made once and never destroyed: a macro rewrites "Default.smx" when it goes.
SpectraMacro& Fresh() {
  static SpectraMacro* defaults = new SpectraMacro();
  static SpectraMacro* macro = new SpectraMacro();
  *macro = *defaults;
  return *macro;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep "Default.smx" out of the user's folders.
  char pattern[] = "/tmp/spectramacro_fuzz.XXXXXX";
  if (char const* dir = mkdtemp(pattern)) setenv("XDG_DATA_HOME", dir, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpectraMacro& macro = Fresh();
  const std::string before = Written(macro);
  if (macro.LoadFromBuffer(data, size) != 0) {
    if (Written(macro) != before) std::abort();
    return 0;
  }
  std::ostringstream os;
  macro.GetLongDescrStr(os);
  macro.GetShortDescrStr(os);
  os << macro.GetProcEventString();
  for (int rate : {0, 1, 256, 500, 1 << 30}) os << macro.GetDataSamples(rate) << macro.GetResolution(rate);
  if (macro.GetFixedDurationSec() > 3600) std::abort();
  const std::string text = Written(macro);
  SpectraMacro& again = Fresh();
  if (again.LoadFromBuffer(text.data(), text.size()) != 0 || Written(again) != text) std::abort();
  return 0;
}
