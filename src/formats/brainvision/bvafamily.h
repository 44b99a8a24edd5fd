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
  // File value times resolution is the signal value.
  double m_dResolution = 1.0;
  SensorType* m_pSensor = nullptr;  // the trace's, once the sensors are made
  int m_nType = 0x2000000;          // Unknown
};

// The recording object holds the samples already scaled and fills the signals
// itself: the sensor carries no gain, offset, unit or range, and its raw buffer
// stays empty, so a decimation leaves the signal as it is.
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

// A BrainVision recording carries no calendar date: its date forms read "NO DATE".
class BVATime : public qexdrv::DriverTime<BVATime> {
 public:
  BVATime(long long ticks, unsigned int rate) : qexdrv::DriverTime<BVATime>(ticks, rate) {}
  std::string GetString(DTMode mode) const override;
};

class BVAObjectsBuilder : public qexdrv::DriverObjectsBuilder<BVAChnType> {
 public:
  ~BVAObjectsBuilder() override;
  XEventType* CreateEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                              char const* comment) override;
};
