#pragma once
// The native driver's sensor.

#include <pugixml.hpp>
#include <vector>

#include "tracecore/recording/decimation.h"
#include "tracecore/sensors.h"

// A sensor read from a header's "Sensor" element. Its XML form is exactly the
// generic SensorType form; it adds a buffer of one second of samples (its
// acquisition rate in values, all 0 at first). The buffer is made when it is
// first used, so that a rate read from a file claims no memory before
// anything needs the samples.
class QexSensorType : public SensorType {
 public:
  // The generic sensor from the node, then the buffer; the node is read twice
  // (the second read sets the same values).
  explicit QexSensorType(pugi::xml_node const& node);
  explicit QexSensorType(SensorType const& sensor);
  QexSensorType(QexSensorType const& other) = default;
  QexSensorType& operator=(QexSensorType const& other) = default;
  // Moving copies the generic part and takes the buffer, leaving the source's empty.
  QexSensorType(QexSensorType&& other) noexcept;
  QexSensorType& operator=(QexSensorType&& other) noexcept;
  ~QexSensorType() override;

  // Stores every 2^shift-th buffer element, from the first, into the signal at
  // (start + i) modulo the signal length; the mode is not used (the result is
  // always the first sample of each group). True; false when there is
  // something to store but no signal to store it in, or the shift is negative.
  bool DecimateData(int shift, int start, Signal::Decimation::Mode mode) override;

  std::vector<float>& Buffer() { return Made(); }
  std::vector<float> const& Buffer() const { return Made(); }

 private:
  std::vector<float>& Made() const;

  mutable std::vector<float> m_buffer;
  mutable bool m_bufferMade = false;
};
