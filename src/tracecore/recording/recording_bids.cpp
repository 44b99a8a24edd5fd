// The side files of a recording after the BIDS convention and the IEEE R2731
// document: their names, and the two BIDS tables the recording applies.

#include <fstream>
#include <memory>

#include "platform/os/folders.h"
#include "syscore/filepath.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

constexpr char kChannels[] = "channels";
constexpr char kEvents[] = "events";
constexpr char kElectrodes[] = "electrodes";
constexpr char kTable[] = "tsv";
constexpr char kR2731Suffix[] = "_IEEE-R2731";
constexpr char kR2731Ext[] = "xml";

bool Exists(std::string const& path) { return !path.empty() && platform::FileExists(path); }

// The table's text, or false (with the reason) when it cannot be read.
bool ReadTable(std::string const& path, tracecore::BIDSTable& table, tracecore::BIDSReadReport& report) {
  std::string text;
  if (!tracecore::ReadTextFile(path, text)) {
    report.why = "the table cannot be read";
    return false;
  }
  table = tracecore::ParseBIDSTable(text);
  return true;
}

}  // namespace

std::string& FileInfo::GetBIDSFileName(std::string& out, char const* suffix, char const* ext) const {
  out.clear();
  const std::string main = GetMainFileName();
  if (main.empty()) return out;
  FilePath path(main.c_str());
  std::string name = path.GetFile();
  // BIDS names are entity pairs joined by underscores, ending with the data
  // type: the side file keeps the entities and takes its own suffix.
  const size_t last = name.rfind('_');
  std::string prefix = last == std::string::npos ? name + "_" : name.substr(0, last + 1);
  path.SetFile((prefix + (suffix ? suffix : "")).c_str());
  path.SetExt(ext ? ext : "");
  out = path.GetFullPath();
  return out;
}

std::string& FileInfo::GetR2731FileName(std::string& out, char const* suffix, char const* ext) const {
  out.clear();
  const std::string main = GetMainFileName();
  if (main.empty()) return out;
  FilePath path(main.c_str());
  path.AppendToFileName(suffix ? suffix : "");
  path.SetExt(ext ? ext : "");
  out = path.GetFullPath();
  return out;
}

bool FileInfo::HasBIDSSensorInfo() const {
  std::string path;
  return Exists(GetBIDSFileName(path, kChannels, kTable));
}

bool FileInfo::HasBIDSEvents() const {
  std::string path;
  return Exists(GetBIDSFileName(path, kEvents, kTable));
}

bool FileInfo::HasBIDSElectCoords() const {
  std::string path;
  return Exists(GetBIDSFileName(path, kElectrodes, kTable));
}

bool FileInfo::HasR2731Info() const {
  std::string path;
  return Exists(GetR2731FileName(path, kR2731Suffix, kR2731Ext));
}

int FileInfo::LoadBIDSSensorInfo() {
  m_bidsSensorInfo = {};
  std::string path;
  if (GetBIDSFileName(path, kChannels, kTable).empty()) {
    m_bidsSensorInfo.result = tracecore::kBIDSNoPath;
    m_bidsSensorInfo.why = "the recording has no file name";
    return m_bidsSensorInfo.result;
  }
  tracecore::BIDSTable table;
  // A table that cannot be read reads as empty.
  if (!ReadTable(path, table, m_bidsSensorInfo)) return 0;

  std::vector<tracecore::BIDSChannelUnit> units;
  m_bidsSensorInfo = tracecore::ReadBIDSChannelUnits(table, units);
  if (m_bidsSensorInfo.result != 0) return m_bidsSensorInfo.result;
  TraceInfoType* trace = TIT();
  for (tracecore::BIDSChannelUnit const& u : units) {
    // Rows naming sensors the recording lacks are passed over.
    SensorType* sensor = trace ? trace->GetSensorByName(u.name.c_str()) : nullptr;
    if (sensor) sensor->SetMU(u.units.c_str());
  }
  return 0;
}

int FileInfo::LoadBIDSEvents() {
  m_bidsEvents = {};
  std::string path;
  if (GetBIDSFileName(path, kEvents, kTable).empty()) {
    m_bidsEvents.result = tracecore::kBIDSNoPath;
    m_bidsEvents.why = "the recording has no file name";
    return m_bidsEvents.result;
  }
  tracecore::BIDSTable table;
  if (!ReadTable(path, table, m_bidsEvents)) return 0;

  TraceInfoType* trace = TIT();
  EventsManager* events = EvMgr();
  // Event times are times of the recording: without its start nothing can be placed.
  if (!trace || !events || !trace->GetStartRecTime()) {
    m_bidsEvents.result = tracecore::kBIDSNoRecordingTime;
    m_bidsEvents.why = "the recording has no start time or no events to add to";
    return m_bidsEvents.result;
  }

  std::vector<tracecore::BIDSEventRow> rows;
  m_bidsEvents = tracecore::ReadBIDSEvents(table, trace->GetMemDataSR(), rows);
  if (m_bidsEvents.result != 0) return m_bidsEvents.result;
  for (tracecore::BIDSEventRow const& row : rows) {
    const Event::Class::enClass cls = row.length == 0 ? Event::Class::Spot : Event::Class::State;
    XEventType* type = FindEventType(row.value.c_str(), cls, "");
    if (!type) type = CreateNewEventType(row.value.c_str(), cls, Event::BuildMode::NotErasable, "");
    std::unique_ptr<XTimeInterval> interval(CreateTimeInterval(row.sample, row.length));
    if (!type || !interval) continue;
    events->AddSingleEvent(CreateNewSingleEvent(type, *interval, nullptr), nullptr);
  }
  return 0;
}

int FileInfo::LoadBIDSElectCoords() {
  std::string path;
  if (GetBIDSFileName(path, kElectrodes, kTable).empty()) return tracecore::kBIDSNoPath;
  // The coordinates are not applied: the table is only opened.
  std::ifstream table(path, std::ios::binary);
  return 0;
}
