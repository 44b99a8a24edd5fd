#include "formats/edf/edffamily.h"

#include <strings.h>

#include <cstring>

#include "formats/common/edfrecording.h"

EDFSensorType::EDFSensorType(EDFSensInfo const& info, unsigned int rate)
    : EDFSensorType(info, qexdrv::edf::SignalNumbers(), rate) {}

namespace {

// The sensor's name in a label: without an "EEG" prefix, and without leading
// blanks as every sensor's name; the end of the label's own text.
char const* SensorName(char const* label) {
  char const* name = label + (std::strlen(label) - qexdrv::edf::SensorNameOfLabel(label).size());
  while (*name == ' ') ++name;
  return name;
}

}  // namespace

// The annotation signal carries text, not samples: virtual and no signal, so
// that nothing computes on it.
EDFSensorType::EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers,
                             unsigned int rate)
    : EDFSensorType(info, numbers, rate, qexdrv::edf::IsAnnotationLabel(info.label)) {}

EDFSensorType::EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers,
                             unsigned int rate, bool annotation)
    : RawSensorType(SensorName(info.label), rate, tracecore::TypeCode::Unknown, !annotation,
                    annotation ? Sensor::Virtual : Sensor::Physical),
      m_label(info.label),
      m_nSamplesPerRecord(numbers.samples),
      m_bAnnotation(annotation) {
  SetMU(info.physDim);
  SetMaxDynamics(numbers.physMax);
  SetMinDynamics(numbers.physMin);
  SetGain(numbers.gain);
  SetOffset(numbers.offset);
  // The raw buffer is sized by the first load that reads a record.
}
