#pragma once
// The EDF driver's class family: sensor, channel, times, event and builder.

#include <cstdint>
#include <string>

#include "formats/common/driverfamily.h"
#include "formats/common/edfheader.h"
#include "formats/common/edfrecording.h"

// A signal of an EDF or EDF+ file: the raw buffer holds one record of it
// once a load has read one.
class EDFSensorType : public qexdrv::RawSensorType<int16_t> {
 public:
  // Label, units, dynamic range and scaling from the header record; type
  // Unknown, class physical. The annotation signal becomes virtual and carries
  // no samples; a label beginning with "eeg" loses it, then leading blanks.
  EDFSensorType(EDFSensInfo const& info, unsigned int rate);
  EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers, unsigned int rate);

  long long GetSamplesPerRecord() const { return m_nSamplesPerRecord; }
  bool IsAnnotation() const { return m_bAnnotation; }
  // The label as the file gives it ("EEG Fp1" of the sensor Fp1): EDF+ names
  // a signal's type by the label's first word.
  std::string const& GetFileLabel() const { return m_label; }

 private:
  EDFSensorType(EDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers, unsigned int rate,
                bool annotation);

  std::string m_label;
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
// header.
class EDFTimeWithOffset : public qexdrv::DriverTime<EDFTimeWithOffset, qexdrv::edf::DatedTime> {
 public:
  using DriverTime::DriverTime;
};

class EDFSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
};

using EDFObjectsBuilder = qexdrv::DriverObjectsBuilder<EDFChnType>;
