#pragma once
// What the vendor-format tests share: recordings opened the way the plug-in
// manager opens them, page loads, binary fixtures written field by field, and
// the real recordings of ../shared/data with their MNE references.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/driver_road.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace qextest {

template <class Rec>
std::unique_ptr<Rec> OpenRecording(std::string const& path, int& result) {
  auto r = std::make_unique<Rec>();
  result = roadtest::Open(*r, path);
  return r;
}

// Loads stored samples [begin, begin + length) into the sensors' signals.
inline int LoadPage(FileInfo& r, int begin, unsigned int length) { return roadtest::Load(r, begin, length); }

using roadtest::Physical;

// Spot and state events as (type name, begin sample, end sample) from the
// start on the time line, and the stored sample they begin at (pauses left out).
struct SeenEvent {
  std::string name;
  long long begin, end;
  long long stored = 0;
};
inline std::vector<SeenEvent> Events(FileInfo& r) {
  std::vector<SeenEvent> out;
  EventsManager* ev = r.GetEvMgr();
  TraceInfoType const* trace = r.GetTIT();
  XTime const* origin = trace->GetStartRecTime();
  const unsigned int rate = ev->GetEventsSR() ? ev->GetEventsSR() : 1;
  for (auto it = ev->GetEventBegin(); it != ev->GetEventEnd(); ++it)
    out.push_back({(*it)->GetName() ? (*it)->GetName() : "",
                   (*it)->GetBeginTime()->GetSamplesFrom(origin, rate),
                   (*it)->GetEndTime()->GetSamplesFrom(origin, rate),
                   trace->GetSample((*it)->GetBeginTime(), Sample::Real, rate)});
  return out;
}

// A binary fixture written field by field.
class Bytes {
 public:
  explicit Bytes(bool bigEndian) : m_big(bigEndian) {}
  Bytes& Int(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (m_big ? width - 1 - i : i);
      data.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    return *this;
  }
  Bytes& I16(int v) { return Int(static_cast<uint16_t>(v), 2); }
  Bytes& I32(long long v) { return Int(static_cast<uint32_t>(v), 4); }
  Bytes& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Int(u, 4);
  }
  Bytes& F64(double f) {
    uint64_t u;
    std::memcpy(&u, &f, 8);
    return Int(u, 8);
  }
  // `width` bytes: the text, then zeros.
  Bytes& Text(std::string const& s, size_t width) {
    for (size_t i = 0; i < width; ++i) data.push_back(i < s.size() ? s[i] : '\0');
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.append(n, '\0');
    return *this;
  }
  // Overwrites at an offset (the fixture grows when needed).
  Bytes& At(size_t offset, Bytes const& part) {
    if (data.size() < offset + part.data.size()) data.resize(offset + part.data.size(), '\0');
    std::memcpy(&data[offset], part.data.data(), part.data.size());
    return *this;
  }
  std::string data;

 private:
  bool m_big;
};

inline nlohmann::json ReadJson(std::string const& path) { return nlohmann::json::parse(ReadFile(path)); }

}  // namespace qextest
