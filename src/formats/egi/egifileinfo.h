#pragma once
// The EGI simple binary recording (".raw" of Electrical Geodesics amplifiers):
// a short big-endian header, a list of four-character event codes, then the
// multiplexed samples of every channel and event channel (16-bit integers,
// 32-bit or 64-bit floats by the header's version). Everything is read at
// open; each channel's mean is taken off its samples, the event channels keep
// their values, and page loads copy from memory.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/common/datedtime.h"
#include "formats/common/driverfamily.h"
#include "formats/common/memorywindow.h"
#include "tracecore/fileinfo.h"

class EGIChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class EGISingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class EGITime : public qexdrv::DatedDriverTime<EGITime> {
 public:
  using qexdrv::DatedDriverTime<EGITime>::DatedDriverTime;
};
using EGIObjectsBuilder = qexdrv::DriverObjectsBuilder<EGIChnType>;

class EGIFileInfoType : public EEGFileInfoType {
 public:
  // Results of the open besides -10 (the file cannot be read).
  static constexpr int kErrSegmented = -20;  // an odd version: a segmented recording
  static constexpr int kErrRate = -30;       // a sampling rate of 0 or below
  static constexpr int kErrCounts = -40;     // no channels, or negative counts
  static constexpr int kErrShort = -50;      // the file ends inside its header or event codes

  struct Header {
    int32_t version = 0;
    int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int32_t millisecond = 0;
    int16_t rate = 0, channels = 0, boardGain = 0, bits = 0, range = 0;
    int32_t samples = 0;  // as the header says
    int16_t eventCodes = 0;
  };

  EGIFileInfoType();
  ~EGIFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new EGIObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override;
  int DoLoadData() override;
  int LoadEvents() override;
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  // The event codes: a spot and a state type of each, and the event channels.
  int DoLoadEvents();
  XSingleEvent* AddEvent(XEventType const* type, EGITime const& start, EGITime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<EGISingleEvent>(FileInfo::GetEvMgr(), "EGI", type, start, stop, attributes);
  }

  Header const& GetHeader() const { return m_header; }
  std::vector<std::string> const& GetEventCodes() const { return m_codes; }
  // Samples kept: every complete sample the file holds, up to the header's count.
  size_t GetSampleCount() const { return m_memory.length; }
  formats::ChannelMajor<float> const& GetSampleMemory() const { return m_memory; }

 private:
  Header m_header;
  std::vector<std::string> m_codes;
  formats::ChannelMajor<float> m_memory;
};
