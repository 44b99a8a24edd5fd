#pragma once
// The recording object of the BCI2000 driver ("Bci2000Import"): a text header
// (a first line of key/value pairs, a state-vector definition section and a
// parameter section) followed by binary frames, each holding one sample of
// every source channel (int16, int32, float32 or float64, little-endian) and
// then the state vector of that sample.
//
// The whole file is read at open: channel samples become calibrated values
// ((raw - offset) x gain, from "SourceChOffset=" and "SourceChGain="), and
// every state of every frame is decoded into a number. Each source channel is
// a sensor; each state is a further sensor that carries the state's value a
// sample. Loads copy windows out of memory.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -50 the data format is
// not one of the four; -60 the file is shorter than its header; -70 a first
// line without a line feed in its first 64 KiB, or a header whose sizes give
// no frame (no "SourceCh=" and no "StatevectorLen=", or negative numbers);
// -80 a state that lies outside the state vector or is longer than 32 bits
// (refused with a message naming the state); -90 the samples would not fit in
// memory.
//
// The states with known names become events at open (bci2kevents.cpp): the
// stimulus states "StimulusCodeRes", "StimulusCode", "StimulusType" and
// "StimulusTypeRes" a spot event at every change of value; the speller's
// sequence and selection states "PhaseInSequence", "SelectedTarget",
// "SelectedRow" and "SelectedColumn", and the trial states of cursor and
// motor-imagery runs "TargetCode" (the cue), "ResultCode" (the result) and
// "Feedback" (the feedback period), a state event over every run of one value
// (the last run ending with the recording); each typed "<state>_<value>" with at least two digits. With the
// input form's "Deduce and Insert Semantic Symbols" and an encoder that can encode and decode, each sequence
// (a "PhaseInSequence_02" run) also gets a state event named after the symbol its target stimulus codes
// decode to.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/edfrecording.h"
#include "platform/vxengine/encoder.h"
#include "tracecore/fileinfo.h"

// A source channel's record: name, type label, type code, gain and offset.
struct BCI2KSensInfo {
  std::string name;
  std::string typeLabel;
  int type = 0x2000000;  // Unknown
  float gain = 1.0f;
  float offset = 0.0f;
};

// A state of the state vector: its value is `length` bits from bit
// 8 x byteLocation + bitLocation, least significant first.
struct BCI2KStateDef {
  std::string name;
  int length = 0;
  long long initialValue = 0;  // up to 2^32 - 1 for a 32-bit state
  int byteLocation = 0;
  int bitLocation = 0;
};

class BCI2KSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  BCI2KSensorType(BCI2KSensInfo const& info, unsigned int rate);
};

class BCI2KChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class BCI2KTime : public qexdrv::DriverTime<BCI2KTime> {
 public:
  using DriverTime::DriverTime;
};

// The recording start of a run whose parameter "StorageTime" dates it: a
// sample offset plus that calendar date and time.
class BCI2KTimeWithOffset : public qexdrv::DriverTime<BCI2KTimeWithOffset, qexdrv::edf::DatedTime> {
 public:
  using DriverTime::DriverTime;
};

namespace qexdrv::bci2k {
// The date and time of "StorageTime", as the BCI2000 versions write it:
// "2012-07-03T16:13:21", or with the blanks encoded "Wed%20Apr%2012%2013:17:29%202006".
struct StorageDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// False for "%" (no time stored) and any text that is neither form, or that
// names no valid date.
bool ParseStorageTime(std::string const& text, StorageDate& out);
}  // namespace qexdrv::bci2k

class BCI2KSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
  XEventType* GetType() const override { return XSingleEvent::GetType(); }
};

// An event type of a state: class state, editable.
class BCI2KEventType : public XEventType {
 public:
  explicit BCI2KEventType(char const* name)
      : XEventType(name, Event::Class::State, Event::BuildMode::Editable, "") {}
  BCI2KEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode, char const* text)
      : XEventType(name, cls, mode, text) {}
};

class BCI2KObjectsBuilder : public qexdrv::DriverObjectsBuilder<BCI2KChnType> {
 public:
  XEventType* CreateEventType(char const* name, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                              char const* comment) override {
    return new BCI2KEventType(name, cls, mode, comment);
  }
};

class BCI2KMoreFileInfo : public MoreFileInfo {
 public:
  MoreFileInfo* Clone() const override { return new BCI2KMoreFileInfo(*this); }
  std::string m_sText1, m_sText2;
};

// One sensor's samples: a window of the recording's sample block.
class BCI2KSignal {
 public:
  BCI2KSignal() = default;
  BCI2KSignal(float* data, std::size_t size) : m_data(data), m_size(size) {}
  float* data() { return m_data; }
  float const* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  float& operator[](std::size_t i) { return m_data[i]; }
  float operator[](std::size_t i) const { return m_data[i]; }
  float* begin() { return m_data; }
  float* end() { return m_data + m_size; }
  float const* begin() const { return m_data; }
  float const* end() const { return m_data + m_size; }
  float back() const { return m_data[m_size - 1]; }

 private:
  float* m_data = nullptr;
  std::size_t m_size = 0;
};

// The samples of every sensor of a recording in one block of memory, which
// the reader writes whole at open. A block of moderate size is not given back
// when its recording closes but kept for the next open, whose pages are then
// already in place: a recording opened after another does not fault in its
// memory again a page at a time.
class BCI2KSampleBlock {
 public:
  BCI2KSampleBlock() = default;
  BCI2KSampleBlock(BCI2KSampleBlock const&) = delete;
  BCI2KSampleBlock& operator=(BCI2KSampleBlock const&) = delete;
  ~BCI2KSampleBlock() { Release(); }
  // Room for `sensors` arrays of `samples` values each (contents undefined);
  // false when the memory cannot be had.
  bool Reset(std::size_t sensors, std::size_t samples);
  void Release();
  float* Sensor(std::size_t i) const { return m_data + i * m_stride; }

 private:
  float* m_data = nullptr;
  std::size_t m_bytes = 0;
  std::size_t m_stride = 0;  // values from one sensor's array to the next
};

class BCI2KFileInfoType : public qexdrv::MoreInfoRecording<BCI2KMoreFileInfo> {
 public:
  enum DataFormat { kInt16 = 0, kInt32 = 1, kFloat32 = 2, kFloat64 = 3 };
  // The states that become events: the speller's eight, then the trial
  // states of cursor and motor-imagery runs.
  static constexpr int kKnownCount = 11;
  static constexpr char const* kKnownStates[kKnownCount] = {
      "StimulusCodeRes", "StimulusTypeRes", "StimulusCode", "StimulusType",
      "PhaseInSequence", "SelectedTarget",  "SelectedRow",  "SelectedColumn",
      "TargetCode",      "ResultCode",      "Feedback"};

  BCI2KFileInfoType();
  BCI2KFileInfoType(BCI2KFileInfoType const&) = delete;
  BCI2KFileInfoType& operator=(BCI2KFileInfoType const&) = delete;
  ~BCI2KFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  // Shows the input form (bci2kinputform.h) over the host's window: 0 with
  // OK, -10 with Cancel. Without anyone to answer (no display,
  // QEX_NONINTERACTIVE=1) the form loads the files its profile names, asks
  // for nothing and is taken as confirmed, as a box takes its default button.
  // The input form, once the file is seen to be a BCI2000 recording: one that
  // is not is not asked about (0), and the open that follows refuses it in words.
  int FillMoreInfo(UserType* user, GenericWindow const* window, int mode) override;
  // The file's first line is a BCI2000 header line and the file holds at
  // least the header it announces.
  bool LooksLikeBCI2000(char const* path);
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int DoLoadData() override;
  int DoClose() override;

  void SetCreateTrialState(bool on) { m_bCreateTrialState = on; }
  void SetCreateSS(bool on) { m_bCreateSS = on; }
  bool GetCreateTrialState() const { return m_bCreateTrialState; }
  bool GetCreateSS() const { return m_bCreateSS; }
  Vx::TEncoder& GetEncoder() { return *m_pEncoder; }
  void SetSensorsListNames(std::vector<std::string> const& names) { m_SensorNames = names; }
  // Records set before open take the place of those the open would make.
  void SetSensInfo(std::vector<BCI2KSensInfo> const& info) {
    m_SensInfo = info;
    m_bSensInfoGiven = true;
  }
  XSingleEvent* AddEvent(BCI2KEventType const* type, BCI2KTime const& begin, BCI2KTime const& end,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<BCI2KSingleEvent>(FileInfo::GetEvMgr(), "BCI2K", type, begin, end,
                                                    attributes);
  }
  // The channel names the header of the file at `path` gives its source
  // channels ("ChannelNames=" of as many names as channels), which the open
  // takes in place of a names list; empty when it gives none.
  std::vector<std::string> HeaderChannelNames(char const* path);
  // The first `count` lines of the file (each up to a line feed).
  static std::vector<std::string> LoadHeader(char const* path, int count);

  // What the open read.
  int GetHeaderLen() const { return m_HeaderLen; }
  int GetSourceCh() const { return m_SourceCh; }
  int GetStatevectorLen() const { return m_StatevectorLen; }
  double GetFormatVersion() const { return m_FormatVersion; }
  DataFormat GetDataFormat() const { return m_DataFormat; }
  long long GetDataOffset() const { return m_DataOffset; }
  std::vector<std::string> const& GetHeaderLines() const { return m_HeaderLines; }
  std::vector<BCI2KSensInfo> const& GetSensInfo() const { return m_SensInfo; }
  std::vector<BCI2KStateDef> const& GetStateDefs() const { return m_States; }
  // One array a sensor (the channels, then the states), each the recording long.
  std::vector<BCI2KSignal> const& GetSignals() const { return m_Signals; }
  // The position among the state definitions of each known state (-1 when
  // absent), and the distinct values each one takes.
  int GetKnownStateIndex(int known) const { return m_KnownIndex[known]; }
  std::set<int> const& GetKnownStateValues(int known) const { return m_KnownValues[known]; }
  // A decoded state value as the events see it (values past the int range,
  // of states of 32 bits, are held at the largest int).
  static int StateValueOf(float v) { return v >= 2147483647.0f ? 2147483647 : static_cast<int>(v); }

  // The spot events of one state (its position among the state definitions,
  // its name and the values it takes): one at every change of value. A
  // negative position does nothing.
  void InsertSpotsFromSignals(int index, char const* name, std::set<int> const& values);
  // The state events of one state: one over every run of one value, a run
  // still on at the last sample ending with the recording.
  void InsertStatesFromSignals(int index, char const* name, std::set<int> const& values);

 private:
  int ReadFirstLine(std::FILE* file);
  void ReadSections(std::string const& header);
  // One parameter line, when it names one of the parameters read and its
  // section is (usual) or is not one of the usual sections.
  void ReadParameter(std::string const& line, bool usual);
  int ReadFrames(std::FILE* file, long long fileSize);
  BCI2KSignal const* StateSignal(int index) const;
  std::map<int, XEventType*> MakeValueTypes(char const* name, std::set<int> const& values,
                                            Event::Class::enClass cls);
  void AddSampleEvent(XEventType const* type, long long begin, long long end);
  void InsertKnownStateEvents();
  void InsertSemanticSymbols();

  BCI2KSampleBlock m_Block;
  std::vector<BCI2KSignal> m_Signals;
  int m_HeaderLen = 0;
  // What of the first line failed, by its key and the value found.
  std::string m_FirstLineFault;
  // The file ends where its header does: whole, but without a sample.
  bool m_HeaderOnly = false;
  int m_StatevectorLen = 0;
  int m_SourceCh = 0;
  double m_FormatVersion = 1.0;
  DataFormat m_DataFormat = kInt16;
  long long m_DataOffset = 0;
  // The bytes of a frame and those after the last whole frame (a file cut short).
  long long m_FrameSize = 0;
  long long m_PartialBytes = 0;
  std::vector<std::string> m_HeaderLines;
  // The run's start from "StorageTime", when the header dates it.
  bool m_bDated = false;
  qexdrv::bci2k::StorageDate m_Storage;
  std::vector<BCI2KSensInfo> m_SensInfo;
  bool m_bSensInfoGiven = false;
  std::vector<BCI2KStateDef> m_States;
  bool m_bCreateTrialState = false;
  bool m_bCreateSS = false;
  std::unique_ptr<Vx::TEncoder> m_pEncoder;
  std::vector<std::string> m_SensorNames;
  int m_KnownIndex[kKnownCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::set<int> m_KnownValues[kKnownCount];
};
