// links: TraceCore
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tracecore/recording/bids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tracecore::BIDSTable table = tracecore::ParseBIDSTable(text);
  std::vector<tracecore::BIDSEventRow> events;
  for (unsigned int rate : {0u, 1u, 256u, 4294967295u}) {
    events.clear();
    const tracecore::BIDSReadReport report = tracecore::ReadBIDSEvents(table, rate, events);
    if (report.result != 0 && !events.empty()) __builtin_trap();
    for (tracecore::BIDSEventRow const& e : events)
      if (static_cast<unsigned long long>(e.sample) + e.length > 0xFFFFFFFFull) __builtin_trap();
  }
  std::vector<tracecore::BIDSChannelUnit> units;
  (void)tracecore::ReadBIDSChannelUnits(table, units);
  return 0;
}
