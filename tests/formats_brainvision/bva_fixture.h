#pragma once
// Small BrainVision recordings written by hand, opened the way the plug-in
// manager does, and the message boxes the driver shows on the way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/brainvision/bvafileinfo.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"

namespace qextest {

inline std::unique_ptr<BVAFileInfoType> OpenBva(std::string const& path, int& result) {
  auto r = std::make_unique<BVAFileInfoType>();
  r->SetMainFileName(path);
  r->CreateObjects();
  result = r->FileOpen(path.c_str(), 0);
  return r;
}

// Loads stored samples [begin, begin + length) into the sensors' signals.
inline int LoadPage(BVAFileInfoType& r, int begin, unsigned int length) {
  TraceInfoType* t = r.FileInfo::GetTIT();
  t->m_nViewStartSmpl = begin;
  t->m_nViewLenSmpl = length;
  return r.LoadData();
}

inline std::valarray<float> const& SignalOf(BVAFileInfoType& r, int sensor) {
  return r.FileInfo::GetTIT()->TODO_REMOVE_GetSensorByIndex(sensor)->Signal();
}

inline std::string Int16Bytes(std::vector<int> const& values, bool bigEndian = false) {
  std::string out;
  for (int v : values) {
    const uint16_t u = static_cast<uint16_t>(v);
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// A header of `channels` entries with the given common and extra sections.
struct HeaderSpec {
  std::string dataFile = "rec.eeg";
  std::string markerFile = "rec.vmrk";
  std::string format = "BINARY";
  std::string orientation = "MULTIPLEXED";
  std::string binaryFormat = "INT_16";
  std::string interval = "1000";
  std::string channelsKey;  // NumberOfChannels; empty: the number of entries
  std::vector<std::string> channels{"C1,,1", "C2,,1"};
  std::string extraCommon;   // lines added to [Common Infos]
  std::string extraSection;  // text appended after the binary section
};

inline std::string HeaderText(HeaderSpec const& s) {
  std::string h = "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\n";
  if (!s.dataFile.empty()) h += "DataFile=" + s.dataFile + "\r\n";
  if (!s.markerFile.empty()) h += "MarkerFile=" + s.markerFile + "\r\n";
  if (!s.format.empty()) h += "DataFormat=" + s.format + "\r\n";
  if (!s.orientation.empty()) h += "DataOrientation=" + s.orientation + "\r\n";
  h += "NumberOfChannels=" + (s.channelsKey.empty() ? std::to_string(s.channels.size()) : s.channelsKey) +
       "\r\n";
  if (!s.interval.empty()) h += "SamplingInterval=" + s.interval + "\r\n";
  h += s.extraCommon;
  h += "\r\n[Binary Infos]\r\nBinaryFormat=" + s.binaryFormat + "\r\n";
  h += s.extraSection;
  h += "\r\n[Channel Infos]\r\n";
  for (size_t i = 0; i < s.channels.size(); ++i)
    h += "Ch" + std::to_string(i + 1) + "=" + s.channels[i] + "\r\n";
  return h;
}

inline std::string const kMarkerHead =
    "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Marker Infos]\r\n";

// Writes rec.vhdr, rec.eeg and (when markers is not empty) rec.vmrk into a
// fresh folder; the header's path.
inline std::string WriteRecording(HeaderSpec const& spec, std::string const& data,
                                  std::string const& markers = std::string(),
                                  std::string const& folder = "bva") {
  const std::string dir = MakeTempDir(folder);
  WriteFile(dir + "/rec.vhdr", HeaderText(spec));
  WriteFile(dir + "/rec.eeg", data);
  if (!markers.empty()) WriteFile(dir + "/rec.vmrk", markers);
  return dir + "/rec.vhdr";
}

// Channel entries in several units, and what a file value of 10 reads as:
// voltages in microvolts, other units as written.
struct UnitCase {
  std::string entry;
  std::string unit;
  double value;
};
inline std::vector<UnitCase> const& UnitCases() {
  static const std::vector<UnitCase> cases = {{"N,,100,nV", "\xC2\xB5V", 1.0},
                                              {"M,,0.002,mV", "\xC2\xB5V", 20.0},
                                              {"V,,0.000001,V", "\xC2\xB5V", 10.0},
                                              {"S,,0.5,\xC2\xB5S", "\xC2\xB5S", 5.0},
                                              {"U,,0.5,uV", "\xC2\xB5V", 5.0},
                                              {"E,,0.5,", "\xC2\xB5V", 5.0},
                                              {"L,,0.5,\xB5V", "\xC2\xB5V", 5.0},
                                              {"T,,2, C ", "C", 20.0},
                                              {"A,,1,ARU", "ARU", 10.0},
                                              {"K,,0.5,\xCE\xBCV", "\xC2\xB5V", 5.0},
                                              {"R,,1,\xCE\xB5", "\xCE\xB5", 10.0},
                                              {"G,,0.25", "\xC2\xB5V", 2.5}};
  return cases;
}

// A header of the unit cases over 16-bit samples of 10 (4 samples), with a
// dated segment marker and the given marker lines; the header's path.
inline std::string WriteUnitRecording(std::string const& markerLines = std::string()) {
  HeaderSpec s;
  s.channels.clear();
  for (UnitCase const& c : UnitCases()) s.channels.push_back(c.entry);
  return WriteRecording(s, Int16Bytes(std::vector<int>(4 * UnitCases().size(), 10)),
                        kMarkerHead + "Mk1=New Segment,,1,1,0,20131113161403794232\r\n" + markerLines,
                        "units");
}

struct EventSeen {
  std::string name;
  int cls;
  unsigned int begin;
  unsigned int end;
  bool operator==(EventSeen const& o) const {
    return name == o.name && cls == o.cls && begin == o.begin && end == o.end;
  }
};

inline std::vector<EventSeen> EventsOf(BVAFileInfoType& r) {
  std::vector<EventSeen> out;
  EventsManager* ev = r.FileInfo::GetEvMgr();
  TraceInfoType* t = r.FileInfo::GetTIT();
  for (auto it = ev->GetEventBegin(); it != ev->GetEventEnd(); ++it) {
    XSingleEvent const* e = *it;
    out.push_back({e->GetName(), static_cast<int>(e->GetClass()),
                   t->GetSample(e->GetBeginTime(), Sample::Real, 0),
                   t->GetSample(e->GetEndTime(), Sample::Real, 0)});
  }
  return out;
}

}  // namespace qextest
