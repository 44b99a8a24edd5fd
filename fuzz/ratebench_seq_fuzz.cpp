// links: RateBenchCore VxEngine TraceCore
#include <cstddef>
#include <cstdint>
#include <string>

#include "ratebench_fuzz.h"

// Two-column lists of asked and classified symbols.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ratebench::Deduced d;
  if (ratebench::DeduceFromSeqText(text, d) != 0) return 0;
  ExerciseDeduced(d);
  return 0;
}
