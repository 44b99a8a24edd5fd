#pragma once
// Micromed recordings (".TRC") with a header of type 4: the header, the
// electrode table, notes, flags, event pairs and triggers are read at open;
// the samples stay in the file, which stays open, and each page load reads
// its rows from it. Only files whose channels all share the file's rate and
// hold two bytes a sample are read; others are refused.

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/common/datedtime.h"
#include "formats/common/driverfamily.h"
#include "tracecore/fileinfo.h"

// An electrode record, with the fields the reader uses.
struct Micromed_New_Electrode {
  std::string positive, negative;  // input labels
  uint32_t logicMin = 0, logicMax = 0, logicGround = 0;
  int32_t physicalMin = 0, physicalMax = 0;
  uint16_t unit = 0;
  uint16_t rateCoefficient = 1;
};

class TRCSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  // The raw buffer holds a second of samples, never more than the recording's frames.
  TRCSensorType(Micromed_New_Electrode const& record, unsigned int rate, unsigned long long frames);
  double ZeroLevel() const { return m_zero; }
  double Gain() const { return m_gainValue; }

 private:
  double m_zero = 0, m_gainValue = 1;
};
class TRCChnType : public qexdrv::DriverChnType {
 public:
  using qexdrv::DriverChnType::DriverChnType;
};
class TRCSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using qexdrv::DriverSingleEvent::DriverSingleEvent;
};
class TRCTime : public qexdrv::DatedDriverTime<TRCTime> {
 public:
  using qexdrv::DatedDriverTime<TRCTime>::DatedDriverTime;
};
using TRCObjectsBuilder = qexdrv::DriverObjectsBuilder<TRCChnType>;

class TRCFileInfoType : public EEGFileInfoType {
 public:
  // Results besides -10 (the file cannot be opened, or its header is not of type 4).
  static constexpr int kErrLayout = -2;  // a sample layout the reader cannot decode

  struct Note {
    uint32_t sample;
    std::string text;
  };
  struct Pair {
    int32_t begin, end;
  };
  struct Trigger {
    int32_t sample;
    uint16_t value;
  };

  TRCFileInfoType();
  ~TRCFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override { SetObjBuilder(new TRCObjectsBuilder()); }
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int DoOpen(char const* path) override { return EEGFileInfoType::DoOpen(path); }
  int AfterOpen() override { return EEGFileInfoType::AfterOpen(); }
  int DoLoadData() override;
  int DoClose() override { return EEGFileInfoType::DoClose(); }
  int LoadEvents() override;
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }
  int DoLoadEvents();
  XSingleEvent* AddEvent(XEventType const* type, TRCTime const& start, TRCTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<TRCSingleEvent>(FileInfo::GetEvMgr(), "TRC", type, start, stop, attributes);
  }

  std::vector<Micromed_New_Electrode> const& GetElectrodes() const { return m_electrodes; }

 private:
  std::vector<uint16_t> m_window;
  std::vector<Micromed_New_Electrode> m_electrodes;
  std::vector<Note> m_notes;
  std::vector<Pair> m_flags, m_eventA, m_eventB;
  std::vector<Trigger> m_triggers;
  std::FILE* m_file = nullptr;
  uint64_t m_dataStart = 0;
  uint16_t m_rowBytes = 0;
  uint16_t m_rate = 0;
  uint64_t m_position = 0;
  uint8_t m_headerType = 0;
  uint8_t m_day = 0, m_month = 0, m_year = 0, m_hour = 0, m_minute = 0, m_second = 0;
};
