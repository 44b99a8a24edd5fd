#pragma once
// The EDF driver's class family: sensor, channel, times, event and builder.

#include <cstdint>
#include <string>

#include "formats/common/driverfamily.h"
#include "formats/common/edfheader.h"

// A signal of an EDF or EDF+ file: the raw buffer holds one record of it.
class EDFSensorType : public qexdrv::RawSensorType<int16_t> {
 public:
  // Label, units, dynamic range and scaling from the header record; type
  // Unknown, class physical. The annotation signal becomes virtual and carries
  // no samples; a label beginning with "eeg" loses it, then leading blanks.
  EDFSensorType(EDFSensInfo const& info, unsigned int rate);
  EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers, unsigned int rate);

  long long GetSamplesPerRecord() const { return m_nSamplesPerRecord; }
  bool IsAnnotation() const { return m_bAnnotation; }

 private:
  long long m_nSamplesPerRecord = 0;
  bool m_bAnnotation = false;
};

class EDFChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class EDFTime : public qexdrv::DriverTime<EDFTime> {
 public:
  using DriverTime::DriverTime;
};

// The recording start: a sample offset plus the calendar date and time of the
// header, shown as "day/month/year, hh:mm:ss".
class EDFTimeWithOffset : public qexdrv::DriverTime<EDFTimeWithOffset> {
 public:
  using DriverTime::DriverTime;

  std::string GetString(DTMode mode) const override;
  unsigned int GetYear() const override { return static_cast<unsigned int>(m_nYear); }
  unsigned int GetMonth() const override { return static_cast<unsigned int>(m_nMonth); }
  unsigned int GetDay() const override { return static_cast<unsigned int>(m_nDay); }
  unsigned int GetHour() const override { return static_cast<unsigned int>(m_nHour); }
  unsigned int GetMinute() const override { return static_cast<unsigned int>(m_nMinute); }
  unsigned int GetSecond() const override { return static_cast<unsigned int>(m_nSecond); }
  unsigned int GetMillisecond() const override { return static_cast<unsigned int>(m_nMillisecond); }
  void SetDate(unsigned int day, unsigned int month, int year) override;
  void SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) override;

 private:
  int m_nYear = 0, m_nMonth = 0, m_nDay = 0;
  int m_nHour = 0, m_nMinute = 0, m_nSecond = 0, m_nMillisecond = 0;
};

class EDFSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
};

using EDFObjectsBuilder = qexdrv::DriverObjectsBuilder<EDFChnType>;
