#pragma once
// Neuroscan epoched recordings (".eeg"): a 900-byte setup header, one 75-byte
// electrode record a channel, then the sweeps, each a 13-byte sweep header
// and its samples point by point. Everything is read at open, scaled by each
// electrode's baseline, sensitivity and calibration, and the sweeps laid end
// to end; page loads copy from memory. Continuous recordings are refused.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/memorywindow.h"
#include "formats/common/units.h"
#include "tracecore/fileinfo.h"

namespace NSC::Format {
namespace SampleType {
enum Mode { Int16 = 0, Int32 = 1 };
}
namespace EndianMode {
enum Mode { Little = 0, Big = 1 };
}
}  // namespace NSC::Format

struct NSCSensInfo {
  std::string name;
  std::string text;
  int type = 0x2000000;
  double scale = 1.0;
  double baseline = 0.0;
};

class NSCSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  NSCSensorType(NSCSensInfo const& info, unsigned int rate)
      : qexdrv::RawSensorType<int32_t>(info.name.c_str(), rate, info.type, true, Sensor::Physical) {
    // Every channel is scaled to microvolts by its calibration.
    SetMU(qexdrv::kMicrovolts);
  }
};
class NSCChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class NSCSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class NSCTime : public qexdrv::DriverTime<NSCTime> {
 public:
  using qexdrv::DriverTime<NSCTime>::DriverTime;
};
using NSCObjectsBuilder = qexdrv::DriverObjectsBuilder<NSCChnType>;

class NSCFileInfoType : public EEGFileInfoType {
 public:
  // Results besides -10 (the file cannot be opened).
  static constexpr int kErrShort = -20;       // shorter than its header and electrode records
  static constexpr int kErrCounts = -30;      // sweeps, points or channels that the file cannot hold
  static constexpr int kErrContinuous = -31;  // a continuous recording
  static constexpr int kErrRate = -40;        // a sampling rate of 0

  NSCFileInfoType();
  ~NSCFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new NSCObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override;
  int DoLoadData() override;
  int DoClose() override { return EEGFileInfoType::DoClose(); }
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  void SetNumSamples(int points, int sweeps) {
    m_points = points;
    m_sweeps = sweeps;
  }
  void SetFormatSampleType(NSC::Format::SampleType::Mode m) { m_sampleType = m; }
  void SetFormatEndianMode(NSC::Format::EndianMode::Mode m) { m_endian = m; }
  NSC::Format::SampleType::Mode GetFormatSampleType() const { return m_sampleType; }
  NSC::Format::EndianMode::Mode GetFormatEndianMode() const { return m_endian; }
  void SetSensInfo(std::vector<NSCSensInfo> const& info) { m_sensors = info; }
  std::vector<NSCSensInfo> const& GetSensInfo() const { return m_sensors; }
  formats::ChannelMajor<float> const& GetSamples() const { return m_samples; }
  XSingleEvent* AddEvent(XEventType const* type, NSCTime const& start, NSCTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<NSCSingleEvent>(FileInfo::GetEvMgr(), "NSC", type, start, stop, attributes);
  }

 private:
  formats::ChannelMajor<float> m_samples;  // sweeps end to end, one channel after another
  std::vector<NSCSensInfo> m_sensors;
  NSC::Format::SampleType::Mode m_sampleType = NSC::Format::SampleType::Int16;
  NSC::Format::EndianMode::Mode m_endian = NSC::Format::EndianMode::Little;
  int32_t m_points = 0;
  int32_t m_sweeps = 0;
  std::array<char, 900> m_setup{};
};
