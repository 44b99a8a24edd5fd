// links: TraceCore
// The averaging-macro reader on arbitrary bytes: a file that does not read
// leaves the macro as it was; one that reads gives a macro whose settings and
// measures every later user (descriptions, sample conversions, copies, the
// writer, an average's measure evaluation) can take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "fuzz_files.h"
#include "tracecore/averaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ErpMacroType macro;
  const std::string before = fuzzfiles::Written(macro);
  if (macro.LoadFromBuffer(data, size) != 0) {
    if (fuzzfiles::Written(macro) != before) std::abort();  // a failed read must change nothing
    return 0;
  }
  std::ostringstream os;
  macro.GetLongDescrStr(os, "\n", "\n", "\t");
  macro.GetShortDescrStr(os);
  for (unsigned int rate : {1u, 256u, 1000u, 4294967295u}) {
    os << macro.GetPreTriggerSmpl(rate) << macro.GetTrialDurationSmpl(rate) << macro.GetArtRejFromSmpl(rate)
       << macro.GetBaseLineCorrToSmpl(rate) << macro.GetCondSpotFromSmpl(rate);
  }
  ErpMacroType copy(macro);
  if (NeedsRecomputeForMacroChange(&macro, &copy)) std::abort();

  // What the writer makes of it reads again, and from then on stays the same.
  const std::string text = fuzzfiles::Written(macro);
  ErpMacroType again;
  if (again.LoadFromBuffer(text.data(), text.size()) != 0) std::abort();
  const std::string second = fuzzfiles::Written(again);
  ErpMacroType third;
  if (third.LoadFromBuffer(second.data(), second.size()) != 0 || fuzzfiles::Written(third) != second)
    std::abort();

  // The measures, bound to an empty average at an odd rate.
  AverageTypeBase average(macro, nullptr);
  average.SetSR(256);
  average.ComputeMeasures();
  char buffer[64];
  for (auto& measure : average.GetMacro()->m_Measures) {
    const int count = measure->GetMeasCount();
    for (int i = 0; i < count && i < 8; ++i) {
      measure->GetShortDescrStr(os, i);
      measure->GetLongDescrStr(os, i, "\n", "\t");
      measure->GetInfo(i);
      measure->GetMeasValueAndUnit(static_cast<unsigned long long>(i), buffer, sizeof buffer);
    }
  }
  return 0;
}
