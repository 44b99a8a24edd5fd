#pragma once
// CTF MEG data sets: a folder whose files share one base name. The resources
// file (".res4") gives the header and the sensors, the samples file (".meg4")
// the samples of every trial, "MarkerFile.mrk" the named markers and the
// head-coil file (".hc") the fiducial points. Everything is read at open,
// trials end to end; magnetic channels in the femtotesla range, each
// channel's median taken off; page loads copy from memory.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/common/datedtime.h"
#include "formats/common/driverfamily.h"
#include "formats/common/memorywindow.h"
#include "formats/common/units.h"
#include "tracecore/fileinfo.h"

// A channel of the resources file: its name and the parts of its sensor
// record the reader uses.
struct MYCtfSens {
  std::string name;
  int16_t type = 0;  // sensor type index
  double properGain = 0, qGain = 0;
  int16_t coils = 0;
  std::array<double, 3> dewarPosition{};  // coil 0, cm
};

// The unit a channel of the given sensor type is shown in, and the factor from
// the file's value (count / (proper gain x q gain), SI units) to it. Every
// voltage (EEG, ADC, DAC) in microvolts; stimulus codes and other counts
// "n/a" (as BrainVision and BIDS write "no unit"), never volts, so that a
// converter gives them none of the voltages' units either.
qexdrv::ShownUnit CtfShownUnit(int16_t type);

class CtfSensorType : public qexdrv::RawSensorType<double> {
 public:
  // The raw buffer holds a second of samples, never more than the recording's frames.
  CtfSensorType(MYCtfSens const& record, unsigned int rate, unsigned long long frames);
};
class CtfChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class CtfSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class CtfTime : public qexdrv::DatedDriverTime<CtfTime> {
 public:
  using qexdrv::DatedDriverTime<CtfTime>::DatedDriverTime;
};
using CtfObjectsBuilder = qexdrv::DriverObjectsBuilder<CtfChnType>;

class CtfFileInfoType : public EEGFileInfoType {
 public:
  // Results besides -10 (a resources or samples file that cannot be read).
  static constexpr int kErrMagic = -20;   // not a resources or samples file
  static constexpr int kErrShort = -30;   // a file ends before what its header promises
  static constexpr int kErrHeader = -40;  // no channels, trials or samples, or a rate below 1 Hz

  CtfFileInfoType();
  ~CtfFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new CtfObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override;
  int DoLoadData() override;
  int DoClose() override { return EEGFileInfoType::DoClose(); }
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  int LoadRes4File(char const* path);
  int LoadMeg4File(char const* path);
  int LoadMrkFile(char const* path);
  int LoadHeadCoilFile(char const* path);

  XSingleEvent* AddEvent(XEventType const* type, CtfTime const& start, CtfTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<CtfSingleEvent>(FileInfo::GetEvMgr(), "Ctf", type, start, stop, attributes);
  }

  std::vector<MYCtfSens> const& GetChannels() const { return m_channels; }
  formats::ChannelMajor<double> const& GetSamples() const { return m_samples; }
  std::array<double, 27> const& GetHeadCoils() const { return m_headCoils; }
  int GetSamplesPerTrial() const { return m_samplesPerTrial; }
  int GetTrials() const { return m_trials; }
  std::string const& GetMarkerPath() const { return m_mrkPath; }

 private:
  formats::ChannelMajor<double> m_samples;
  std::string m_res4Path, m_meg4Path, m_mrkPath, m_hcPath;
  int32_t m_samplesPerTrial = 0;
  int32_t m_trials = 0;
  double m_rate = 0;
  std::vector<MYCtfSens> m_channels;
  std::array<double, 27> m_headCoils{};
  // The acquisition's date and clock time, when the resources file gives them.
  int m_day = 0, m_month = 0, m_year = 0, m_hour = 0, m_minute = 0, m_second = 0;
};
