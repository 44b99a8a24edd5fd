#include "formats/brainvision/bvafamily.h"

#include <cstdio>

#include "platform/os/muldiv.h"

BVASensorType::BVASensorType(BVASensInfo const& info, unsigned int rate)
    : qexdrv::RawSensorType<int32_t>(info.m_sLabel.c_str(), rate, info.m_nType, true, Sensor::Physical) {}

BVASensorType::~BVASensorType() = default;

BVAChnType::~BVAChnType() = default;

BVASingleEvent::~BVASingleEvent() = default;

std::string BVATime::GetString(DTMode mode) const {
  const long long rate = m_resolution ? m_resolution : 1;
  // The parts are taken from the low 32 bits of the tick count.
  const long long ticks = static_cast<long long>(static_cast<uint32_t>(m_ticks & 0xFFFFFFFFll));
  const long long s = ticks / rate;
  const int hours = static_cast<int>((s / 3600) % 24);
  const int minutes = static_cast<int>((s / 60) % 60);
  const int seconds = static_cast<int>(s % 60);
  const int ms = static_cast<int>(platform::MulDiv64(ticks, 1000, rate) % 1000);
  const char* sep = XTime64::sTimeSep.c_str();
  char buf[64];
  switch (mode) {
    case dtTime:
      std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
      break;
    case dtDate:
      std::snprintf(buf, sizeof buf, "NO DATE");
      break;
    case dtDateTime:
      std::snprintf(buf, sizeof buf, "NO DATE, %02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
      break;
    case dtDateTimeMs:
      std::snprintf(buf, sizeof buf, "NO DATE, %02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds, ms);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds, ms);
      break;
  }
  return buf;
}

BVAObjectsBuilder::~BVAObjectsBuilder() = default;

XEventType* BVAObjectsBuilder::CreateEventType(char const* name, Event::Class::enClass cls,
                                               Event::BuildMode::enMode mode, char const* comment) {
  return new XEventType(name, cls, mode, comment);
}
