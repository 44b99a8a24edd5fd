#include "formats/qex/qexsensor.h"

#include <utility>

QexSensorType::QexSensorType(pugi::xml_node const& node) : SensorType(node), m_buffer(GetAcqSR(), 0.0f) {
  ReadXML(node);
}

QexSensorType::QexSensorType(SensorType const& sensor) : SensorType(sensor), m_buffer(GetAcqSR(), 0.0f) {}

QexSensorType::QexSensorType(QexSensorType&& other) noexcept
    : SensorType(other), m_buffer(std::exchange(other.m_buffer, {})) {}

QexSensorType& QexSensorType::operator=(QexSensorType&& other) noexcept {
  if (this != &other) {
    SensorType::operator=(other);
    m_buffer = std::exchange(other.m_buffer, {});
  }
  return *this;
}

QexSensorType::~QexSensorType() = default;

bool QexSensorType::DecimateData(int shift, int start, Signal::Decimation::Mode) {
  if (shift < 0) return false;
  const unsigned int length = static_cast<unsigned int>(m_buffer.size());
  const unsigned int n = shift >= 32 ? 0u : length >> shift;
  if (n == 0) return true;
  std::valarray<float>& signal = Signal();
  const unsigned int size = static_cast<unsigned int>(signal.size());
  if (size == 0) return false;
  for (unsigned int i = 0; i < n; ++i) {
    const unsigned int from = i << shift;
    const unsigned int to = (static_cast<unsigned int>(start) + i) % size;
    signal[to] = m_buffer[from];
  }
  return true;
}
