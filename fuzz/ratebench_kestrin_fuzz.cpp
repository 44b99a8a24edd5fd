// links: RateBenchCore VxEngine TraceCore
#include <cstddef>
#include <cstdint>
#include <string>

#include "ratebench_fuzz.h"

// Comma-separated decision logs: the first rule offered is taken, as rows, columns or
// every selection and in binary mode or not as the first byte says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ratebench::Deduced d;
  ratebench::KestrinChoice choice;
  const int mode = size ? data[0] : 0;
  auto pick = [mode](const std::vector<std::string>& rules, ratebench::KestrinChoice& c) {
    if (rules.empty()) return int(ratebench::kNoRuleChosen);
    c.rule = rules.front();
    c.rowCol = 1 + mode % 3;
    c.binary = (mode & 4) != 0;
    return 0;
  };
  if (ratebench::DeduceFromKestrinText(text, choice, pick, d) != 0) return 0;
  ExerciseDeduced(d);
  return 0;
}
