#pragma once
// The recording object of the ASCII driver ("AsciiImport"): recordings stored
// as delimited text, one line a sample, read and written.
//
// Reading: the import form (or, without a display, its estimate from the
// file's first lines) chooses the first data line, the number of signal
// columns, the separator, the leading columns (time, events), the event
// coding, the rate and each sensor's name and type. The whole file is read at
// open; a field that is not a number reads as NaN (reported once a file), and
// events come from the event column: "Event_<text>" (Index), "Event_<bit>"
// for each '1' of the text (BitMask) or the text itself (String).
//
// Writing: a header line naming the columns, then one line a written sample:
// an optional time cell, the sensors' values (each followed by the separator)
// and an optional events cell, CR LF line ends, six significant digits. The
// file replaces its target only when closed whole.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -20 no options record;
// -30 no signal column or a rate of 0; -40 a binary file, not text. WriteHeader: -10 the file cannot be
// created. AppendData: -10 no file; -30 rates that cannot be stepped (a
// memory rate below the file's, or 0). FileClose: -10 the file could not be
// completed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/samplestepper.h"
#include "platform/os/atomicfile.h"
#include "tracecore/fileinfo.h"

// The options of the import and export forms.
class ASCMoreFileInfo : public MoreFileInfo {
 public:
  MoreFileInfo* Clone() const override { return new ASCMoreFileInfo(*this); }
  uint32_t m_ColumnsMode = 0;    // export: 0 Signals, 1 Time +, 2 + Events, 3 Time + Signals + Events
  uint32_t m_EventsMode = 1;     // export: 0 Multiple columns, 1 Bit Mask, 2 Events List
  uint32_t m_TimeMode = 0;       // 0 samples, 1 milliseconds, 2 seconds
  uint32_t m_InColumnsMode = 0;  // import: the leading columns (LeadingColumns)
  uint32_t m_InEventsMode = 2;   // import: 0 Index, 1 BitMask, 2 String
  char m_Separator = '\t';
  bool m_HasHeader = false;
};

struct ASCSensInfo {
  std::string m_Name;
  std::string m_TypeName;
  int m_Type = 0x2000000;  // Unknown
  // The type code of a type text: "EEG" EEG, "Poly" Poly, else Unknown (any case).
  static int TypeOf(std::string const& typeName);
};

namespace qexdrv::ascii {

// The leading columns of an import columns mode: their count and the
// positions of the time and event columns among them (-1: none).
struct Leading {
  int count = 0;
  int time = -1;
  int events = -1;
};
Leading LeadingColumns(uint32_t inColumnsMode);

}  // namespace qexdrv::ascii

class ASCSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  ASCSensorType(ASCSensInfo const& info, unsigned int rate);
};

class ASCChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class ASCSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
  XEventType* GetType() const override { return XSingleEvent::GetType(); }
};

class ASCObjectsBuilder : public qexdrv::DriverObjectsBuilder<ASCChnType> {
 public:
  XEventType* CreateEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                              char const* comment) override {
    return new XEventType(name, cls, mode, comment);
  }
};

class ASCFileInfoType : public qexdrv::MoreInfoRecording<ASCMoreFileInfo> {
 public:
  ASCFileInfoType();
  ~ASCFileInfoType() override;

  // Mode 0 the import form, 1 the export form (each over the window; without
  // a display their defaults are taken as if OK were pressed); 0, or -10 when
  // the form is cancelled. Any other mode: 0.
  int FillMoreInfo(UserType* user, GenericWindow const* window, int mode) override;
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

  void SetFirstSignalRow(int row) { m_FirstSignalRow = row; }
  void SetNumSignalColumns(int n) { m_NumSignalColumns = n; }
  void SetHasEOL(bool on) { m_HasEOL = on; }
  void SetSensInfo(std::vector<ASCSensInfo> const& info) { m_SensInfo = info; }
  void SetIgnoreEvent(char const* text) { m_IgnoreEvent = text ? text : ""; }
  int GetFirstSignalRow() const { return m_FirstSignalRow; }
  int GetNumSignalColumns() const { return m_NumSignalColumns; }
  bool GetHasEOL() const { return m_HasEOL; }
  std::string const& GetIgnoreEvent() const { return m_IgnoreEvent; }
  std::vector<ASCSensInfo> const& GetSensInfo() const { return m_SensInfo; }
  XSingleEvent* AddEvent(XEventType const* type, XTime64 const& begin, XTime64 const& end,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<ASCSingleEvent>(FileInfo::GetEvMgr(), "ASC", type, begin, end, attributes);
  }
  // The first n lines of a file, empty texts past its end.
  static std::vector<std::string> LoadHeader(char const* path, int n);

  // The header line of a file of these sensors and event types (no line end).
  int GetHeader(std::string& header, std::list<SensorType const*> const& sensors,
                std::vector<XEventType const*> const& types) const;
  // The table read at open: one row a data line.
  std::vector<std::vector<float>> const& GetSamples() const { return m_Samples; }
  // Data lines with fields that are not numbers.
  size_t GetBadLines() const { return m_BadLines; }

 protected:
  // The LORETA text driver writes no header line.
  bool m_bHeaderLine = true;

 private:
  // The fields of line i as the reader splits them.
  std::vector<std::string> Fields(std::string const& line) const;
  void ReportBadFields(size_t lines, size_t firstLine) const;
  std::string TimeCell(unsigned long long n, unsigned int rate) const;

  std::vector<std::vector<float>> m_Samples;
  std::string m_IgnoreEvent;
  std::vector<std::string> m_Lines;
  int m_FirstSignalRow = 1;
  int m_NumSignalColumns = 0;
  bool m_HasEOL = true;
  std::vector<ASCSensInfo> m_SensInfo;
  size_t m_BadLines = 0;

  // Writing.
  std::unique_ptr<platform::AtomicFile> m_pOut;
  bool m_bWriteFailed = false;
  qexdrv::SampleStepper m_Stepper;
  unsigned long long m_nWritten = 0;  // memory samples consumed so far
  // The event types of the source in label order and, for each, the sample
  // ranges [begin, end) of its events at the memory rate, by begin.
  std::vector<XEventType const*> m_Types;
  std::vector<std::vector<std::pair<long long, long long>>> m_Ranges;
  bool m_bEventsBuilt = false;
};
