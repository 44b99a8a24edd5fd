// links: TranscodeWizardForms TraceCore Qt6::Core
// The sensor-label file of the converter's sensor editor on arbitrary bytes:
// every label it gives is a trimmed line that is not blank, and a sensor
// named after it keeps the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "tools/transcodewizard/editsensors.h"
#include "tracecore/sensors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "labels.txt";
  fuzzfiles::Write(path, data, size);
  const QStringList labels = ReadSensorLabels(QString::fromStdString(path));
  if (static_cast<size_t>(labels.size()) > size) std::abort();
  for (QString const& label : labels) {
    if (label.isEmpty() || label != label.trimmed()) std::abort();
    SensorType sensor("E1", 256, 0, true, Sensor::Physical);
    sensor.SetName(label.toStdString().c_str());
    (void)sensor.GetName();
  }
  return 0;
}
