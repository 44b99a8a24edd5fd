#pragma once
// The road the plug-in manager and a viewer take through a format driver's
// recording object, for the driver tests: open, load a window, the sensors.

#include <algorithm>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace roadtest {

// Appends the bytes of `v` as this host stores them (little-endian), for
// building binary files in a test.
template <typename T>
void Append(std::string& s, T v) {
  s.append(reinterpret_cast<char const*>(&v), sizeof v);
}

// `bytes` written as `name` in a fresh temporary folder; the path.
inline std::string WriteTemp(std::string const& name, std::string const& bytes) {
  const std::string path = qextest::MakeTempDir("rec") + "/" + name;
  qextest::WriteFile(path, bytes);
  return path;
}

inline int Open(FileInfo& recording, std::string const& path) {
  recording.SetMainFileName(path);
  recording.CreateObjects();
  return recording.FileOpen(path.c_str(), 0);
}

// Loads [first, first + length): 0 or the load's code.
inline int Load(FileInfo& recording, int first, unsigned int length) {
  TraceInfoType* trace = recording.GetTIT();
  trace->m_nViewStartSmpl = first;
  trace->m_nViewLenSmpl = length;
  return recording.LoadData();
}

inline std::vector<SensorType const*> Physical(FileInfo& recording) {
  std::list<SensorType const*> list;
  recording.GetTIT()->GetSensorsList(list, Sensor::Physical);
  return {list.begin(), list.end()};
}

// The events as "name@begin+length" in samples at the events' rate from the
// recording start, in the manager's order.
inline std::vector<std::string> Events(FileInfo& recording) {
  std::vector<std::string> out;
  EventsManager* events = recording.GetEvMgr();
  XTime const* origin = recording.GetTIT()->GetStartRecTime();
  const unsigned int rate = events->GetEventsSR();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    const long long b = (*it)->GetBeginTime()->GetSamplesFrom(origin, rate);
    const long long e = (*it)->GetEndTime()->GetSamplesFrom(origin, rate);
    out.push_back(std::string((*it)->GetName() ? (*it)->GetName() : "") + "@" + std::to_string(b) + "+" +
                  std::to_string(e - b));
  }
  return out;
}

// Writes the source the way the batch converter does: lend trace and events,
// FileSave, one AppendData a page (first, length), take them back, FileClose.
// The file's rate is the source's unless `fileRate` gives another. The codes
// are those of each step (the last failing AppendData's).
struct Conversion {
  int header = 0, append = 0, close = 0;
};

inline Conversion Convert(FileInfo& source, FileInfo& target, std::string const& path,
                          std::vector<std::pair<int, unsigned>> const& pages, unsigned fileRate = 0) {
  Conversion c;
  target.SetMainFileName(path);
  target.CreateObjects();
  target.SetSR(fileRate ? fileRate : source.GetSR(), false);
  target.SetEvMgr(source.GetEvMgr());
  target.SetTIT(source.GetTIT());
  std::list<SensorType const*> sensors;
  source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  c.header = target.FileSave(path.c_str(), sensors, nullptr);
  for (auto [first, length] : pages) {
    Load(source, first, length);
    if (const int r = target.AppendData(&source, sensors, Signal::Decimation::Mode{})) c.append = r;
  }
  target.SetTIT(nullptr);
  target.SetEvMgr(nullptr);
  c.close = target.FileClose();
  return c;
}

// Pages of `size` samples over `total`, the last one shorter.
inline std::vector<std::pair<int, unsigned>> Pages(int total, unsigned size) {
  std::vector<std::pair<int, unsigned>> pages;
  for (int first = 0; first < total; first += static_cast<int>(size))
    pages.emplace_back(first, std::min<unsigned>(size, static_cast<unsigned>(total - first)));
  return pages;
}

}  // namespace roadtest
