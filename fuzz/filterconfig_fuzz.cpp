// links: TraceCore SysCore
// The filter configuration file on arbitrary bytes: any file applies to a
// result code, and every kind of time-domain filter then runs over a block of
// each sensor (EEG, EOG, trigger, unknown type) without harm, the block
// keeping its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <utility>
#include <valarray>

#include "fuzz_files.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

constexpr unsigned int kRate = 256;
constexpr unsigned long long kSamples = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzfiles::Folder() + "filters.xml";
  fuzzfiles::Write(path, data, size);
  for (Filter::enType kind :
       {Filter::ChebyshevNotch, Filter::Chebyshev, Filter::Recursive, Filter::FIR, Filter::FFT}) {
    TraceInfoType trace;
    trace.SetMemDataSR(kRate);
    const std::pair<char const*, int> sensors[] = {
        {"Cz", 0x20001}, {"EOG", 0x40002}, {"Trig", 0x1000002}, {"Aux", 0x2000000}};
    int index = 0;
    for (auto const& [name, type] : sensors)
      trace.AddSensor(index++, new SensorType(name, kRate, type, true, Sensor::Physical));
    ProcFilterSensorsList proc(kind, "Trace Filter", 1, 0, true);
    proc.Init(nullptr, &trace);
    const int r = proc.LoadXMLConfig(path.c_str());
    if (r != 0 && r != -10) std::abort();
    trace.AllocMemory(kSamples);
    std::list<SensorType const*> signals;
    trace.GetSignalsList(signals, Sensor::All);
    for (SensorType const* s : signals) {
      std::valarray<float>& x = const_cast<SensorType*>(s)->Signal();
      for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>((k * 7) % 13) - 6.0f;
    }
    proc.GetInvalidPreSamples();
    proc.Execute(&trace);
    for (SensorType const* s : signals)
      if (s->Signal().size() != kSamples) std::abort();
  }
  return 0;
}
