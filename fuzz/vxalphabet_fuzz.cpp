// links: VxEngine
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vxengine/alphabet.h"

// Logical (".abl") and semantic (".abs") alphabet files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto a = Vx::ParseLogicalAlphabet(text)) {
    for (std::size_t i = 0; i < a->size(); ++i) (void)a->GetSymbol(static_cast<int>(i))->GetText();
    (void)a->Copy();
  }
  if (auto s = Vx::ParseSemanticAlphabet(text)) (void)s->GetSymbolsProb();
  return 0;
}
