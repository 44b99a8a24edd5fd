#include "formats/edf/edffamily.h"

#include "formats/common/edfrecording.h"

#include <strings.h>

#include <cstring>

EDFSensorType::EDFSensorType(EDFSensInfo const& info, unsigned int rate)
    : EDFSensorType(info, qexdrv::edf::SignalNumbers(), rate) {}

// The annotation signal carries text, not samples: virtual and no signal, so
// that nothing computes on it.
EDFSensorType::EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers,
                             unsigned int rate)
    : RawSensorType(info.label, rate, tracecore::TypeCode::Unknown,
                    !qexdrv::edf::IsAnnotationLabel(info.label),
                    qexdrv::edf::IsAnnotationLabel(info.label) ? Sensor::Virtual : Sensor::Physical),
      m_nSamplesPerRecord(numbers.samples),
      m_bAnnotation(qexdrv::edf::IsAnnotationLabel(info.label)) {
  SetMU(info.physDim);
  SetMaxDynamics(numbers.physMax);
  SetMinDynamics(numbers.physMin);
  SetGain(numbers.gain);
  SetOffset(numbers.offset);
  m_raw.assign(static_cast<size_t>(numbers.samples > 0 ? numbers.samples : 0), 0);
  m_label = GetName();
  SetName(qexdrv::edf::SensorNameOfLabel(m_label).c_str());
}
