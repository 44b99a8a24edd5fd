#pragma once
// BCI-competition signal files: text matrices of numbers, each line one page
// (a fixed number of consecutive samples) of one sensor, the lines cycling
// through the sensors page by page. The file names nothing: sensors, their
// count and the rate come from the input form (cmpinputform.h), shown before
// the file opens, which also turns the stimulus-code and stimulus-type side
// files into events. Every sample is read at open.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/memorywindow.h"
#include "tracecore/fileinfo.h"

struct CMPSensInfo {
  std::string name;
  std::string typeText;
  int type = 0x2000000;
};

class CMPSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  // The raw buffer holds a second of samples, never more than the recording's frames.
  CMPSensorType(CMPSensInfo const& info, unsigned int rate, unsigned long long frames)
      : qexdrv::RawSensorType<int32_t>(info.name.c_str(), rate, info.type, true, Sensor::Physical) {
    SizeRawBufferToASecond(rate, frames);
  }
};
class CMPChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class CMPSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class CMPTime : public qexdrv::DriverTime<CMPTime> {
 public:
  using qexdrv::DriverTime<CMPTime>::DriverTime;
};
using CMPObjectsBuilder = qexdrv::DriverObjectsBuilder<CMPChnType>;

class CMPMoreFileInfo : public MoreFileInfo {
 public:
  MoreFileInfo* Clone() const override { return new CMPMoreFileInfo(); }
};

class CMPFileInfoType : public EEGFileInfoType {
 public:
  // Results besides -10 (the file cannot be read, or the form was cancelled).
  static constexpr int kErrNoSensors = -20;  // no sensor descriptions: the form was not filled
  static constexpr int kErrShortLine = -30;  // a line with fewer values than the page size
  static constexpr int kErrTooLarge = -40;   // the samples would not fit in memory
  static constexpr int kErrNoData = -50;     // no line of samples at all
  static constexpr int kErrNumber = -60;     // a value that is not a number

  CMPFileInfoType();
  ~CMPFileInfoType() override;

  MoreFileInfo* CreateMoreInfo() override;
  MoreFileInfo* GetMoreInfo() override;
  int DeleteMoreInfo(MoreFileInfo** info) override;
  // Shows the input form over the active window: 0 with OK, -10 with Cancel.
  // Without anyone to answer (no display, QEX_NONINTERACTIVE=1) the form's
  // settings are taken as they stand, as a box takes its default button.
  int FillMoreInfo(UserType* user, GenericWindow const* window, int mode) override;
  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new CMPObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override { return EEGFileInfoType::AfterOpen(); }
  int DoLoadData() override;
  int DoClose() override { return EEGFileInfoType::DoClose(); }
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  void SetSensInfo(std::vector<CMPSensInfo> const& info) { m_sensors = info; }
  int SetPageSampleSize(unsigned long long n) {
    m_pageSize = static_cast<uint32_t>(n);
    return 0;
  }
  std::vector<CMPSensInfo> const& GetSensInfo() const { return m_sensors; }
  uint32_t GetPageSampleSize() const { return m_pageSize; }
  formats::ChannelMajor<float> const& GetSamples() const { return m_samples; }
  XSingleEvent* AddEvent(XEventType const* type, CMPTime const& start, CMPTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<CMPSingleEvent>(FileInfo::GetEvMgr(), "CMP", type, start, stop, attributes);
  }

 private:
  formats::ChannelMajor<float> m_samples;
  uint32_t m_pageSize = 0;
  std::vector<CMPSensInfo> m_sensors;
  CMPMoreFileInfo* m_more = nullptr;
};
