#include "formats/edf/edffamily.h"

#include <strings.h>

#include <cstdio>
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
  std::string name = GetName();
  if (name.size() >= 3 && strncasecmp(name.c_str(), "eeg", 3) == 0) name.erase(0, 3);
  SetName(name.c_str());
}

std::string EDFTimeWithOffset::GetString(DTMode mode) const {
  const long long res = m_resolution ? m_resolution : 1;
  long long whole = m_ticks / res;
  long long rest = m_ticks % res;
  if (rest < 0) rest += res, --whole;
  long long ms = (rest * 1000 + res / 2) / res;
  if (ms >= 1000) ms -= 1000, ++whole;
  long long t = m_nHour * 3600LL + m_nMinute * 60LL + m_nSecond + whole;
  t %= 86400;
  if (t < 0) t += 86400;
  const int hours = static_cast<int>(t / 3600 % 24);
  const int minutes = static_cast<int>(t / 60 % 60);
  const int seconds = static_cast<int>(t % 60);
  char const* sep = sTimeSep.c_str();
  char text[64];
  switch (mode) {
    case dtTimeMs:
      std::snprintf(text, sizeof text, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds,
                    static_cast<int>(ms));
      break;
    case dtDate:
      std::snprintf(text, sizeof text, "%u/%u/%d", m_nDay, m_nMonth, m_nYear);
      break;
    case dtDateTime:
      std::snprintf(text, sizeof text, "%u/%u/%d, %02d%s%02d%s%02d", m_nDay, m_nMonth, m_nYear, hours, sep,
                    minutes, sep, seconds);
      break;
    case dtDateTimeMs:
      std::snprintf(text, sizeof text, "%u/%u/%d, %02d%s%02d%s%02d.%03d", m_nDay, m_nMonth, m_nYear, hours,
                    sep, minutes, sep, seconds, static_cast<int>(ms));
      break;
    default:
      std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
  }
  return text;
}

void EDFTimeWithOffset::SetDate(unsigned int day, unsigned int month, int year) {
  m_nDay = static_cast<int>(day);
  m_nMonth = static_cast<int>(month);
  m_nYear = year;
}

void EDFTimeWithOffset::SetTime(unsigned int hour, unsigned int minute, unsigned int second,
                                unsigned int ms) {
  m_nHour = static_cast<int>(hour);
  m_nMinute = static_cast<int>(minute);
  m_nSecond = static_cast<int>(second);
  m_nMillisecond = static_cast<int>(ms);
}
