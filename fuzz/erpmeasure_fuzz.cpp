// links: TraceCore SysCore
// A stand-alone measure file on arbitrary bytes: a file that does not read
// leaves the measure as it was; one that reads gives a measure that can be
// described, copied, written and read back the same, and evaluated against an
// average of three sensors (one shorter than the others) at an odd rate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "tracecore/averaging.h"
#include "tracecore/averaging/macrofile.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"

namespace {

int Read(ErpMeasMacro& measure, void const* data, size_t size) {
  pugi::xml_document doc;
  pugi::xml_node root;
  const int result = tracecore::LoadDocBuffer(data, size, doc, root);
  return result != 0 ? result : measure.ReadXML(root);
}

// Fz, Cz and Pz at 250 Hz, from -100 ms on; Pz holds fewer samples.
struct Average {
  std::vector<std::unique_ptr<SensorType>> sensors;
  std::unique_ptr<AverageTypeBase> avg;
  SensorType rf{"RF", 250, 0x10001, false, Sensor::Virtual};

  Average() {
    ErpMacroType macro;
    macro.m_PreMS = -100;
    std::list<SensorType const*> list;
    for (char const* name : {"Fz", "Cz", "Pz"}) {
      sensors.push_back(std::make_unique<SensorType>(name, 250, 0x20001, true, Sensor::Physical));
      list.push_back(sensors.back().get());
    }
    avg = std::make_unique<AverageTypeBase>(macro, list, 250, "rec.qex", nullptr);
    for (size_t s = 0; s < sensors.size(); ++s) {
      AvgBuffer buffer(s == 2 ? 40 : 101);
      for (size_t k = 0; k < buffer.size(); ++k)
        buffer[k].Insert(static_cast<double>((k * (s + 3)) % 17) - 8.0);
      avg->GetSensorBuffers()[sensors[s].get()] = buffer;
    }
    MontageType montage("M");
    for (auto const& s : sensors) {
      ChnType channel(s.get(), &rf);
      montage.AppendChannel(channel);
    }
    avg->Mount(montage);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ErpMeasMacro measure("m");
  const std::string before = fuzzfiles::Written(measure);
  if (Read(measure, data, size) != 0) {
    if (fuzzfiles::Written(measure) != before) std::abort();  // a failed read must change nothing
    return 0;
  }
  // What the writer makes of it reads again, and from then on stays the same.
  const std::string text = fuzzfiles::Written(measure);
  ErpMeasMacro again("again");
  if (Read(again, text.data(), text.size()) != 0 || fuzzfiles::Written(again) != text) std::abort();

  static Average average;
  std::unique_ptr<ErpMeasMacro> copy(measure.Clone());
  std::ostringstream os;
  std::string name;
  measure.GetMeasTypeName(name);
  char buffer[48];
  for (ErpMeasMacro* m : {&measure, copy.get()}) {
    for (AverageTypeBase const* avg : {static_cast<AverageTypeBase const*>(nullptr),
                                       static_cast<AverageTypeBase const*>(average.avg.get())}) {
      m->SetAverage(avg);
      const int count = m->GetMeasCount();
      for (int i = 0; i < count && i < 16; ++i) {
        m->GetShortDescrStr(os, i);
        m->GetLongDescrStr(os, i, "\n", "\t");
        m->GetInfo(i);
        m->GetMeasValueAndUnit(static_cast<unsigned long long>(i), buffer, sizeof buffer);
        m->GetMeasUnit(static_cast<unsigned long long>(i), buffer, 3);
      }
    }
    m->SetAverage(nullptr);
  }
  return 0;
}
