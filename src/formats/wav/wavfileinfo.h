#pragma once
// The recording object of the WAV driver ("WaveImport"): RIFF/WAVE files of
// uncompressed samples read as recordings, one sensor a channel ("Chn 01",
// "Chn 02", ...) of the sample value x 0.001; recordings written as 16-bit PCM
// WAVE files.
//
// Reading: 8-bit (unsigned), 16-, 24- and 32-bit PCM and 32-bit float samples
// (format tag 1 or 3, or the extensible format of those); chunks other than
// "fmt " and "data" are skipped. The file stays open while the recording is
// open; each load reads its window from the file.
//
// Writing: one 16-bit sample a sensor and frame, the value scaled as chosen
// from the values written (ChooseScale), so that each channel keeps its
// resolution, and rounded; the frames are spooled until the file is closed,
// when the scales are known, and the conversion is told each channel's
// (tracecore::WriteNotes). Every memory sample of every page is written (one
// in M / R when the source keeps more samples a second than the file's
// rate). The file replaces its target only when closed whole, with the
// header's sizes those of the data written.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -20 no "RIFF"; -30 no
// "WAVE"; -40 no "fmt "; -50 no "data" chunk; -60 a layout that cannot be read
// (no channel, a width other than 8/16/24/32 bits, a rate of 0, a frame size
// that does not match); -100 a format other than PCM or float. WriteHeader:
// -10 the file cannot be created; AppendData: -10 no file, -30 rates that
// cannot be stepped; FileClose: -10 the file could not be completed.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/samplestepper.h"
#include "platform/os/atomicfile.h"
#include "tracecore/fileinfo.h"

struct WAVSensInfo {
  std::string name;
  double gain = 0.001;
};

class WAVSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  // The raw buffer holds a second of samples, never more than the recording's frames.
  WAVSensorType(WAVSensInfo const& info, unsigned int rate, unsigned long long frames);
};

class WAVChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class WAVTime : public qexdrv::DriverTime<WAVTime> {
 public:
  using DriverTime::DriverTime;
};

class WAVSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
};

using WAVObjectsBuilder = qexdrv::DriverObjectsBuilder<WAVChnType>;

class WAVFileInfoType : public EEGFileInfoType {
 public:
  static constexpr int kErrLayout = -60;

  WAVFileInfoType();
  WAVFileInfoType(WAVFileInfoType const&) = delete;
  WAVFileInfoType& operator=(WAVFileInfoType const&) = delete;
  ~WAVFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                 Signal::Decimation::Mode mode) override;
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override;
  int DoLoadData() override;
  int DoClose() override;
  int WriteHeader(char const* sidePath, char const* mainPath, std::list<SensorType const*>& sensors,
                  GenericPlatform* platform) override;
  int LoadEvents() override {
    EEGFileInfoType::LoadEvents();
    return 0;
  }
  int SaveEvents() const override { return 0; }
  int DoLoadEvents() { return 0; }

  XSingleEvent* AddEvent(XEventType const* type, WAVTime const& start, WAVTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<WAVSingleEvent>(FileInfo::GetEvMgr(), "WAV", type, start, stop, attributes);
  }

  // The header as read.
  uint16_t GetChannels() const { return m_Channels; }
  uint16_t GetBitsPerSample() const { return m_BitsPerSample; }
  uint16_t GetFormatTag() const { return m_FormatTag; }
  uint32_t GetDataSize() const { return m_DataSize; }

  // How a channel's values become 16-bit samples: (value - middle) x factor.
  struct Scale {
    double middle = 0, factor = 1;
  };
  // The 16-bit value a signal value is written as: (value - middle) x factor
  // rounded to the nearest whole number, saturated; not a number is 0.
  static int16_t Quantize(double value, Scale const& scale);
  // The values a channel received, and the grid of its source.
  struct ChannelValues {
    double step = 0, offset = 0;  // the grid offset + k x step; none for a step of 0
    bool onGrid = true;           // every finite value lies on it
    bool any = false;             // a finite value was written
    double lowest = 0, highest = 0;
  };
  // The scale of a channel, chosen from its values so that it keeps its
  // resolution. Values on their source's grid that 16 bits hold are kept
  // exactly: a factor of one over the step, about the grid value nearest
  // zero (zero itself on a grid through it) when the values' steps from it
  // fit, else about a grid value amid them. Any others fill
  // 16 bits: about zero when they lie on both sides of it (32767 over the
  // largest magnitude), else about their middle. The file keeps no scale (a
  // PCM WAVE file has no field for it): the conversion tells it.
  static Scale ChooseScale(ChannelValues const& values);

 private:
  void CloseInput();

  std::FILE* m_pFile = nullptr;
  uint32_t m_RiffSize = 0;
  uint32_t m_FormatSize = 0;
  uint32_t m_DataSize = 0;
  long long m_DataOffset = 0;
  uint16_t m_FormatTag = 0;
  uint16_t m_BlockAlign = 0;
  uint16_t m_BitsPerSample = 0;
  uint16_t m_Channels = 0;
  bool m_Float = false;

  // Writing: the frames are spooled as floats until the file is closed, when
  // every channel's factor is known from its values.
  bool WriteFrames();
  std::unique_ptr<platform::AtomicFile> m_pOut;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_pSpool{nullptr, &std::fclose};
  bool m_bWriteFailed = false;
  unsigned long long m_nFramesWritten = 0;
  size_t m_nChannelsWritten = 0;
  std::vector<ChannelValues> m_vValues;
  std::vector<std::string> m_vNames, m_vUnits;
  qexdrv::SampleStepper m_Stepper;
};
