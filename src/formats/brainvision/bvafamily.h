#pragma once
// The BrainVision driver's classes around its recording object: the channel
// record of the header, the sensor, channel, event, time and objects builder.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "tracecore/fileinfo.h"
#include "tracecore/sensors.h"

// One "ChN=" entry of the header.
class BVASensInfo {
 public:
  BVASensInfo() = default;
  explicit BVASensInfo(int type) : m_nType(type) {}
  BVASensInfo(BVASensInfo const&) = default;
  BVASensInfo& operator=(BVASensInfo const&) = default;

  std::string m_sLabel;
  // File value times resolution is the signal value, in m_sUnit.
  double m_dResolution = 1.0;
  // UTF-8. Voltage channels are read in microvolts whatever their entry says
  // (the resolution is scaled to match); any other unit is kept as written.
  std::string m_sUnit = "\xC2\xB5V";
  SensorType* m_pSensor = nullptr;  // the trace's, once the sensors are made
  int m_nType = 0x2000000;          // Unknown
};

// The recording object holds the samples already scaled and fills the signals
// itself: the sensor carries the channel's unit but no gain, offset or range,
// and its raw buffer stays empty, so a decimation leaves the signal as it is.
class BVASensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  BVASensorType(BVASensInfo const& info, unsigned int rate);
  BVASensorType(BVASensorType const&) = default;
  BVASensorType& operator=(BVASensorType const&) = default;
  ~BVASensorType() override;
};

class BVAChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
  ~BVAChnType() override;
};

class BVASingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
  ~BVASingleEvent() override;
  XEventType* GetType() const override { return XSingleEvent::GetType(); }
};

// A time of a BrainVision recording: samples from the start, with the start's
// calendar date and clock time when the marker file's "New Segment" marker
// gives them. Without a date (year 0) the times count from 00:00:00 and the
// date forms read "NO DATE".
class BVATime : public qexdrv::DriverTime<BVATime> {
 public:
  BVATime(long long ticks, unsigned int rate) : qexdrv::DriverTime<BVATime>(ticks, rate) {}
  std::string GetString(DTMode mode) const override;
  // The start's calendar, whatever the time's own offset.
  unsigned int GetYear() const override { return m_year; }
  unsigned int GetMonth() const override { return m_month; }
  unsigned int GetDay() const override { return m_day; }
  unsigned int GetHour() const override { return m_hour; }
  unsigned int GetMinute() const override { return m_minute; }
  unsigned int GetSecond() const override { return m_second; }
  unsigned int GetMillisecond() const override { return m_millisecond; }
  void SetDate(unsigned int day, unsigned int month, int year) override;
  void SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) override;

 private:
  unsigned int m_year = 0, m_month = 0, m_day = 0;
  unsigned int m_hour = 0, m_minute = 0, m_second = 0, m_millisecond = 0;
};

class BVAObjectsBuilder : public qexdrv::DriverObjectsBuilder<BVAChnType> {
 public:
  ~BVAObjectsBuilder() override;
  XEventType* CreateEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                              char const* comment) override;
};
