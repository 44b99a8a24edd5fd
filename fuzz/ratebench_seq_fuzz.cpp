// links: RateBenchCore VxEngine TraceCore
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/ratebench/resultfiles.h"

// Two-column lists of asked and classified symbols.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ratebench::Deduced d;
  if (ratebench::DeduceFromSeqText(text, d) != 0) return 0;
  const ratebench::ChiSquareTest test = ratebench::TestMatrix(d.ecm);
  (void)test.Icon(0.05);
  std::vector<int> refused;
  (void)ratebench::SumMatrices({&d.ecm, &d.ecm}, refused);
  (void)d.ecm.ToText();
  return 0;
}
