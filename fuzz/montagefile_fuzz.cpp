// links: FormKit
// The montage-file reader on arbitrary bytes: any document must read to a
// result code, and its names must resolve against a recording's sensors both
// as the montage manager and as the viewers do (a trace naming a sensor the
// recording lacks is left out, so neither gives more traces than the file).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>

#include "formkit/montages/montagefile.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TraceInfoType* trace = [] {
    auto* t = new TraceInfoType;
    t->SetMemDataSR(256);
    char const* names[] = {"Fp1", "Fp2", "Cz", "RF"};
    for (int i = 0; i < 4; ++i)
      t->AddSensor(i, new SensorType(names[i], 256, i == 3 ? 0x10001 : 0x20001, true, Sensor::Physical));
    return t;
  }();
  MontageFileData file;
  if (ReadMontageText(reinterpret_cast<char const*>(data), size, file) != 0) return 0;
  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::All);
  const MontageType byLabel = MontageFromFileByLabel(file, sensors, trace->GetSensorByName("RF"));
  if (byLabel.GetNumTraces() > file.traces.size()) abort();
  const MontageType byName = MontageFromFileByName(file, *trace, sensors);
  if (byName.GetNumTraces() > file.traces.size()) abort();
  return 0;
}
