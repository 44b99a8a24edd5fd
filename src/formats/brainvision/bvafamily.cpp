/*
 * Implements the BrainVision driver's sensor, time and event type creation, and anchors the
 * destructors of its classes. Most of the logic is in BVATime: SetDate and SetTime store the
 * recording's start, and GetString adds the time's tick count to it to write a clock text. A year
 * of 0 means that there is no date, and then the stored time of day is left out too.
 */
#include "formats/brainvision/bvafamily.h"

#include <cstdio>

#include "platform/os/muldiv.h"
#include "tracecore/recording/clocktext.h"

BVASensorType::BVASensorType(BVASensInfo const& info, unsigned int rate)
    : qexdrv::RawSensorType<int32_t>(info.m_sLabel.c_str(), rate, info.m_nType, true, Sensor::Physical) {
  SetMU(info.m_sUnit.c_str());
}

BVASensorType::~BVASensorType() = default;

BVAChnType::~BVAChnType() = default;

BVASingleEvent::~BVASingleEvent() = default;

std::string BVATime::GetString(DTMode mode) const {
  const long long rate = m_resolution ? m_resolution : 1;
  // The parts are taken from the low 32 bits of the tick count.
  const long long ticks = static_cast<long long>(static_cast<uint32_t>(m_ticks & 0xFFFFFFFFll));
  // The part of a second: 1001 ticks at a rate of 250 are 4004 ms, which leaves 4. The whole
  // seconds, 1001 / 250 = 4, are added below and make 4004 again.
  const int msTicks = static_cast<int>(platform::MulDiv64(ticks, 1000, rate) % 1000);
  // With a date the clock runs from the start's time of day.
  const long long startMs = m_hour * 3600000ll + m_minute * 60000ll + m_second * 1000ll + m_millisecond;
  const long long clock = (m_year ? startMs : 0) + (ticks / rate) * 1000 + msTicks;
  const char* sep = XTime64::sTimeSep.c_str();
  // With a date the day runs on past every midnight (see clocktext.h).
  if (m_year)
    return tracecore::DatedClockText(static_cast<int>(m_year), static_cast<int>(m_month),
                                     static_cast<int>(m_day), clock, mode, sep);
  // Reached only without a date. The hours wrap at 24, so 90000 seconds (25 hours) read 01:00:00.
  const long long s = clock / 1000;
  const int hours = static_cast<int>((s / 3600) % 24);
  const int minutes = static_cast<int>((s / 60) % 60);
  const int seconds = static_cast<int>(s % 60);
  const int ms = static_cast<int>(clock % 1000);
  char const* date = "NO DATE";
  char buf[96];
  // Modes without a case of their own get the time with milliseconds. snprintf cuts the text to
  // the buffer should the separator be long.
  switch (mode) {
    case dtTime:
      std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
      break;
    case dtDate:
      std::snprintf(buf, sizeof buf, "%s", date);
      break;
    case dtDateTime:
      std::snprintf(buf, sizeof buf, "%s, %02d%s%02d%s%02d", date, hours, sep, minutes, sep, seconds);
      break;
    case dtDateTimeMs:
      std::snprintf(buf, sizeof buf, "%s, %02d%s%02d%s%02d.%03d", date, hours, sep, minutes, sep, seconds,
                    ms);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds, ms);
      break;
  }
  return buf;
}

void BVATime::SetDate(unsigned int day, unsigned int month, int year) {
  m_day = day;
  m_month = month;
  // A negative year would become a huge unsigned number and pass for a date, so it is stored as 0,
  // "no date".
  m_year = year > 0 ? static_cast<unsigned int>(year) : 0u;
}

// The values are stored as given, with no range check; GetString uses them only once SetDate has
// set a year.
void BVATime::SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) {
  m_hour = hour;
  m_minute = minute;
  m_second = second;
  m_millisecond = ms;
}

BVAObjectsBuilder::~BVAObjectsBuilder() = default;

XEventType* BVAObjectsBuilder::CreateEventType(char const* name, Event::Class::enClass cls,
                                               Event::BuildMode::enMode mode, char const* comment) {
  return new XEventType(name, cls, mode, comment);
}
