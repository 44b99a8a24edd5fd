#pragma once
// The recording object of the GDF driver ("GeneralDataImport"): the General
// Data Format for biomedical signals, versions 1.x and 2.x (a text "GDF 1.99"
// is read as 2.0). A fixed header of 256 bytes, 256 bytes a channel stored
// field by field, a GDF 2 header extension, the data records (every channel's
// samples of one record, channel after channel) and the event table; all
// numbers little-endian.
//
// Values are physical: (stored - digital min) x (physical range / digital
// range) + physical min. The recording runs at the rate of the channel with
// the most samples a record; slower channels are brought to it by linear
// interpolation within each record. Its length is records x samples a record
// (the records the file holds when it is shorter than its header says). Pages
// are read from the file on each load, so memory is bounded by the page; the
// file stays open until the object is destroyed or opens another.
//
// GDF 2 channels of 0 samples a record (sparse sampling: their values are
// events) are left out; a GDF 2 label "type:label" ("eeg:C3") gives the
// sensor "C3" of the prefix's type.
//
// Events: the table's positions count from 1 in the file; codes of the
// standard GDF table get its names, codes a GDF 2 header extension describes
// (free-text annotations) get their texts, other codes "0x..." names. Entries
// lasting more than one sample are state events, the others spots. In a GDF 2
// table without durations an end mark (code | 0x8000) closes the latest
// earlier start of its code that is not closed yet: the start stays a spot,
// the pair is a state event from the start to the mark, and the mark is no
// event of its own (one that closes nothing is a spot). Entries at a writer's
// "no position" (0xFFFFFFFF) and events past the end of the data are left
// out; a table cut short keeps its whole entries. The open tells the user of
// each, in the box of the open.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -15 not version 1 or 2;
// -30 the file is shorter than its header; -40 a layout number is unusable
// (a header length too short for its channels, a record duration of 0 or
// less, a channel of no samples a record, of more than 2^24, or of a data
// type whose width is unknown, a record of more than 256 MiB, a rate below 1). LoadSensors (FileOpen gives
// -200): -20 no channel.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/edfheader.h"
#include "formats/common/edfrecording.h"
#include "formats/gdf/gdfcodes.h"
#include "tracecore/fileinfo.h"

// One channel's header record as read (texts without trailing blanks).
struct GDFSensInfo {
  std::string label;
  std::string transducer;
  std::string physDim;
  double physMin = 0, physMax = 0;
  double digMin = 0, digMax = 0;
  uint32_t samplesPerRecord = 0;
  uint32_t dataType = 0;
};

namespace qexdrv::gdf {

constexpr int kErrVersion = -15;
constexpr int kErrTruncated = -30;
constexpr int kErrLayout = -40;

struct EventTable;

// Bytes of one stored sample of a GDF data type; 0 for a type not read
// (bit fields, 128-bit floats, unknown codes).
unsigned int BytesPerSample(uint32_t dataType);

}  // namespace qexdrv::gdf

class GDFSensorType : public qexdrv::RawSensorType<double> {
 public:
  GDFSensorType(GDFSensInfo const& info, unsigned int rate);
  uint32_t m_BytesPerSample = 0;
  uint32_t m_DataType = 0;
  uint32_t m_SamplesPerRecord = 0;
};

class GDFChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class GDFTime : public qexdrv::DriverTime<GDFTime> {
 public:
  using DriverTime::DriverTime;
};

// The recording start: a sample offset plus the header's calendar date and time.
class GDFTimeWithOffset : public qexdrv::DriverTime<GDFTimeWithOffset, qexdrv::edf::DatedTime> {
 public:
  using DriverTime::DriverTime;
};

class GDFSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
};

using GDFObjectsBuilder = qexdrv::DriverObjectsBuilder<GDFChnType>;

class GDFFileInfoType : public EEGFileInfoType {
 public:
  GDFFileInfoType();
  GDFFileInfoType(GDFFileInfoType const&) = delete;
  GDFFileInfoType& operator=(GDFFileInfoType const&) = delete;
  ~GDFFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  // The base, then the patient's name: the header's patient field as its text
  // (none when it is blank or holds only "X").
  int AfterOpen() override;
  int DoLoadData() override;
  // The event table as events: 0 (a file without a table gives no events).
  int LoadEvents() override;
  int SaveEvents() const override { return 0; }
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  XSingleEvent* AddEvent(XEventType const* type, GDFTime const& start, GDFTime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<GDFSingleEvent>(FileInfo::GetEvMgr(), "GDF", type, start, stop, attributes);
  }

  // What the open read.
  int GetVersionMajor() const { return m_VersionMajor; }
  int GetVersionMinor() const { return m_VersionMinor; }
  std::vector<GDFSensInfo> const& GetSensInfo() const { return m_SensInfo; }
  double GetRecordDuration() const { return m_Layout.duration; }
  long long GetRecordCount() const { return m_Layout.records; }
  long long GetEventTablePos() const { return m_EventTablePos; }
  // Events of the table left out: those at a writer's "no position"
  // (0xFFFFFFFF) and those past the end of the data.
  int GetEventsNoPosition() const { return m_EventsNoPosition; }
  int GetEventsPastEnd() const { return m_EventsPastEnd; }
  // What the open has to tell the user (shown once the open succeeds): an
  // event table cut short or of a damaged rate, events of no position,
  // channels left out.

 private:
  void CloseInput();
  int ReadHeader(long long fileSize);
  // The steps of ReadHeader. The fixed header's fields (its version read):
  // 0 with the layout's signals, header length, records and duration.
  int ReadFixedHeader(unsigned char const* fixed, long long fileSize);
  // The `ns` signal headers, field after field, into m_SensInfo.
  void ReadSignalHeaders(unsigned char const* p, size_t ns);
  // Leaves out the GDF 2 channels of no samples a record; `number`: each
  // remaining channel's number in the file, from 1.
  int LeaveOutSparseChannels(std::vector<size_t>& number);
  // The layout of a data record and its rate, or the damage refused.
  int LayOutRecord(std::vector<size_t> const& number);
  // The texts of user event codes of the GDF 2 header extension, `bytes`
  // bytes after the signal headers.
  void ReadCodeTexts(long long bytes);
  int DoLoadEventsV1();
  int DoLoadEventsV2();
  // The table's entries, with a usable rate and without those of no
  // position; false when the file holds no table.
  bool ReadEventTable(bool v1, qexdrv::gdf::EventTable& table);
  // One event of the type from `position` (counted from 1 in the file) for
  // `duration` samples at `rate`.
  void AddTableEvent(XEventType* type, uint32_t position, uint32_t duration, double rate);

  std::FILE* m_pFile = nullptr;
  int m_VersionMajor = 0;
  int m_VersionMinor = 0;
  std::vector<GDFSensInfo> m_SensInfo;
  // The layout in the EDF record loader's terms: header bytes, records,
  // record duration, per-channel scaling and byte offsets.
  qexdrv::edf::Header m_Layout;
  long long m_EventTablePos = 0;
  // The start date and time of the header (year 0: none).
  int m_Start[7] = {};  // year, month, day, hour, minute, second, millisecond
  long long m_FileSize = 0;
  // Texts of user event codes (GDF 2 header extension, tag 1), by code.
  std::vector<std::string> m_CodeTexts;
  std::vector<GDFSensorType*> m_vSensors;
  int m_EventsNoPosition = 0;
  int m_EventsPastEnd = 0;
};
