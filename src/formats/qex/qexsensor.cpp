/*
 * Keeps one second of samples beside the generic sensor and copies a thinned-out part of it into
 * the signal. Made creates the buffer on first use, at the acquisition rate held then; a later
 * change of rate does not resize it. A move hands over the made flag with the buffer, so the
 * emptied source is not filled again.
 */
#include "formats/qex/qexsensor.h"

#include <utility>

QexSensorType::QexSensorType(pugi::xml_node const& node) : SensorType(node) { ReadXML(node); }

QexSensorType::QexSensorType(SensorType const& sensor) : SensorType(sensor) {}

// The source keeps an empty buffer that counts as made.
QexSensorType::QexSensorType(QexSensorType&& other) noexcept
    : SensorType(other),
      m_buffer(std::exchange(other.m_buffer, {})),
      m_bufferMade(std::exchange(other.m_bufferMade, true)) {}

QexSensorType& QexSensorType::operator=(QexSensorType&& other) noexcept {
  if (this != &other) {
    SensorType::operator=(other);
    m_buffer = std::exchange(other.m_buffer, {});
    m_bufferMade = std::exchange(other.m_bufferMade, true);
  }
  return *this;
}

std::vector<float>& QexSensorType::Made() const {
  if (!m_bufferMade) {
    m_buffer.assign(GetAcqSR(), 0.0f);
    m_bufferMade = true;
  }
  return m_buffer;
}

QexSensorType::~QexSensorType() = default;

bool QexSensorType::DecimateData(int shift, int start, Signal::Decimation::Mode) {
  if (shift < 0) return false;
  std::vector<float> const& buffer = Made();
  const unsigned int length = static_cast<unsigned int>(buffer.size());
  // Shifting a 32-bit value by 32 or more is undefined, so that case stores nothing. An incomplete
  // last group is dropped: 1003 values at shift 3 give 125.
  const unsigned int n = shift >= 32 ? 0u : length >> shift;
  if (n == 0) return true;
  std::valarray<float>& signal = Signal();
  const unsigned int size = static_cast<unsigned int>(signal.size());
  if (size == 0) return false;
  for (unsigned int i = 0; i < n; ++i) {
    const unsigned int from = i << shift;
    const unsigned int to = (static_cast<unsigned int>(start) + i) % size;
    signal[to] = buffer[from];
  }
  return true;
}
