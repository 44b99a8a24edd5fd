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
    : RawSensorType(SensorName(info.label), rate, tracecore::TypeCode::Unknown,
                    !qexdrv::edf::IsAnnotationLabel(info.label),
                    qexdrv::edf::IsAnnotationLabel(info.label) ? Sensor::Virtual : Sensor::Physical),
      m_label(info.label),
      m_nSamplesPerRecord(numbers.samples),
      m_bAnnotation(qexdrv::edf::IsAnnotationLabel(info.label)) {
  SetMU(info.physDim);
  SetMaxDynamics(numbers.physMax);
  SetMinDynamics(numbers.physMin);
  SetGain(numbers.gain);
  SetOffset(numbers.offset);
  m_raw.assign(static_cast<size_t>(numbers.samples > 0 ? numbers.samples : 0), 0);
}
