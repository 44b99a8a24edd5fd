#pragma once
// ANT Neuro continuous recordings (".cnt"), read through the ANT library layer
// (platform/eep): channels, rate, sample count and triggers come from it, and
// pages are read from the open file one second of all channels at a time.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/common/datedtime.h"
#include "formats/common/driverfamily.h"
#include "platform/eep/eep.h"
#include "tracecore/fileinfo.h"

// A channel: raw values times the channel's two scale factors, in its unit.
class ANTSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  ANTSensorType(eegchan_s const& record, unsigned int rate);
  eegchan_s const& Record() const { return m_record; }
  double Scale() const { return m_scale; }
  double Offset() const { return m_offset; }

 private:
  eegchan_s m_record;
  double m_scale = 1.0;
  double m_offset = 0.0;
};

class ANTChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class ANTSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class ANTTime : public qexdrv::DatedDriverTime<ANTTime> {
 public:
  using qexdrv::DatedDriverTime<ANTTime>::DatedDriverTime;
};
using ANTObjectsBuilder = qexdrv::DriverObjectsBuilder<ANTChnType>;

class ANTFileInfoType : public EEGFileInfoType {
 public:
  // Results besides -10 (the file cannot be opened, or none is open).
  static constexpr int kErrBuffer = -20;   // the block buffer cannot be allocated
  static constexpr int kErrSeek = -21;     // the library cannot seek to a block
  static constexpr int kErrRead = -22;     // the library cannot read a block
  static constexpr int kErrLibrary = -30;  // the library cannot read the recording
  static constexpr int kErrLayout = -31;   // a rate of 0, no channels, or too many samples

  ANTFileInfoType();
  ~ANTFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new ANTObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int DoOpen(char const* path) override { return EEGFileInfoType::DoOpen(path); }
  int AfterOpen() override;
  int DoLoadData() override;
  int DoClose() override;
  int LoadEvents() override;
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  // The triggers as spot events. 0.
  int DoLoadEvents();
  int DoLoadEvents_Acq() { return -10; }
  using EEGFileInfoType::LoadMontages;
  int LoadMontages(std::FILE*, int, int, int) { return -10; }
  XSingleEvent* AddEvent(XEventType const* type, ANTTime const& start, ANTTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<ANTSingleEvent>(FileInfo::GetEvMgr(), "ANT", type, start, stop, attributes);
  }

  std::vector<eegchan_s> const& GetChannelRecords() const { return m_chans; }
  // The library's status of a failed open or read (0 when none failed).
  int GetLibraryStatus() const { return m_status; }
  unsigned long long GetNextPosition() const { return m_next; }

 private:
  void Release();

  std::vector<eegchan_s> m_chans;
  std::FILE* m_file = nullptr;
  eeg_t* m_cnt = nullptr;
  std::vector<int32_t> m_block;
  unsigned long long m_next = 0;
  unsigned int m_rate = 0;
  int m_status = 0;
  bool m_hasStart = false;
  double m_startDays = 0, m_startFraction = 0;
};
