#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/common/cutshort.h"
#include "formats/common/eventbounds.h"
#include "formats/gdf/gdfcodes.h"
#include "formats/gdf/gdffileinfo.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"

namespace {

using qexdrv::gdf::CodeName;
using qexdrv::gdf::kCodes;

// The name of a code outside the standard table: "0x8001".
std::string HexName(unsigned int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", code);
  return hex;
}

uint32_t U32(unsigned char const* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A writer's "no position": the entry is not placed in the recording.
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

}  // namespace

// The entries of an event table.
struct qexdrv::gdf::EventTable {
  unsigned int mode = 0;
  double rate = 0;
  uint32_t declared = 0;  // the entries its head counts
  std::vector<uint32_t> positions;
  std::vector<uint16_t> codes;
  std::vector<uint32_t> durations;  // all 0 without durations
  bool hasDurations() const { return (mode & 2) != 0; }
};

// Reads the table at `pos`: false when not even its head is there. A table
// that ends early (a copy broken off) keeps the entries whose every field is
// there: positions, codes (and channels and durations) are stored as columns,
// so the last columns lose their entries first.
namespace {

using Table = qexdrv::gdf::EventTable;

bool ReadTable(std::FILE* file, long long pos, long long fileSize, bool v1, Table& t) {
  unsigned char head[8];
  if (pos < 0 || pos + 8 > fileSize || fseeko(file, pos, SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8)
    return false;
  t.mode = head[0];
  uint32_t n;
  if (v1) {
    t.rate = head[1] | (head[2] << 8) | (head[3] << 16);
    n = U32(head + 4);
  } else {
    n = head[1] | (head[2] << 8) | (head[3] << 16);
    float rate;
    const uint32_t bits = U32(head + 4);
    std::memcpy(&rate, &bits, sizeof rate);
    t.rate = rate;
  }
  t.declared = n;
  const long long count = n;
  const long long entryBytes = t.hasDurations() ? 12 : 6;
  const long long there = std::min(fileSize - pos - 8, count * entryBytes);
  // Whole items of a column of `width` bytes that begins at `from` in the table's body.
  auto whole = [&](long long from, long long width) {
    return std::clamp<long long>((there - from) / width, 0, count);
  };
  long long kept = std::min(whole(0, 4), whole(4 * count, 2));
  if (t.hasDurations()) kept = std::min(kept, whole(8 * count, 4));
  std::vector<unsigned char> body(static_cast<size_t>(std::max(there, 0LL)));
  if (!body.empty() && std::fread(body.data(), 1, body.size(), file) != body.size()) return false;
  const size_t k = static_cast<size_t>(kept);
  t.positions.resize(k);
  t.codes.resize(k);
  t.durations.assign(k, 0);
  if (k == 0) return true;
  unsigned char const* p = body.data();
  const size_t codes = 4 * static_cast<size_t>(n), durations = 8 * static_cast<size_t>(n);
  for (size_t i = 0; i < k; ++i) t.positions[i] = U32(p + 4 * i);
  for (size_t i = 0; i < k; ++i)
    t.codes[i] = static_cast<uint16_t>(p[codes + 2 * i] | (p[codes + 2 * i + 1] << 8));
  // Codes, then channels (not used), then durations.
  if (t.hasDurations())
    for (size_t i = 0; i < k; ++i) t.durations[i] = U32(p + durations + 4 * i);
  return true;
}

std::string Plural(long long n, char const* one, char const* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void GDFFileInfoType::AddTableEvent(XEventType* type, uint32_t position, uint32_t duration, double rate) {
  EventsManager* events = FileInfo::GetEvMgr();
  if (!type || !events) return;
  const unsigned int sr = events->GetEventsSR() ? events->GetEventsSR() : 1;
  // Positions count from 1 in the file.
  const double first = position > 0 ? position - 1.0 : 0.0;
  const double scale = rate > 0 && std::isfinite(rate) ? sr / rate : 1.0;
  // Far past any recording, yet begin and end stay within 64 bits: such an
  // event is left out as one past the end of the data.
  constexpr double kFar = 4e18;
  const long long begin = std::llround(std::min(first * scale, kFar));
  const long long end = begin + std::llround(std::min(duration * scale, kFar));
  GDFTime b(begin, sr), e(end, sr);
  events->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
}

int GDFFileInfoType::LoadEvents() {
  EEGFileInfoType::LoadEvents();
  int r;
  if (m_VersionMajor == 2)
    r = DoLoadEventsV2();
  else if (m_VersionMajor == 1)
    r = DoLoadEventsV1();
  else
    return -1000;
  EventsManager* events = FileInfo::GetEvMgr();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (events && trace)
    m_EventsPastEnd =
        formats::DropEventsPastEnd(*events, trace->m_nRecLenSmpl, GetMainFileName().c_str(), this);
  return r;
}

bool GDFFileInfoType::ReadEventTable(bool v1, qexdrv::gdf::EventTable& t) {
  if (!m_pFile || !ReadTable(m_pFile, m_EventTablePos, m_FileSize, v1, t)) return false;
  std::string const& file = GetMainFileName();
  if (t.positions.size() < t.declared)
    formats::AddOpenNote(this,
                         "The event table of " + file + " ends early (the file is cut short): it holds " +
                             std::to_string(t.positions.size()) + " of the " + std::to_string(t.declared) +
                             " events it declares; " +
                             Plural(t.declared - t.positions.size(), "event is", "events are") + " lost.");
  // A rate of 0 is the recording's. One that gives no sound time (not a
  // number, below 0.001 or above 1e10 positions a second: a damaged field)
  // is replaced by the recording's, and the user told.
  const double rate = t.rate;
  if (rate == 0) {
    t.rate = GetSR();
  } else if (!std::isfinite(rate) || rate < 1e-3 || rate > 1e10) {
    t.rate = GetSR();
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", rate);
    formats::AddOpenNote(
        this, "The event table of " + file + " gives its positions at a rate of " + shown +
                  " Hz, which no recording has (the field is damaged): they are taken at the recording's " +
                  std::to_string(GetSR()) + " Hz.");
  }
  // A writer's "no position" places the entry nowhere.
  size_t kept = 0;
  for (size_t i = 0; i < t.positions.size(); ++i) {
    if (t.positions[i] == kNoPosition) continue;
    t.positions[kept] = t.positions[i];
    t.codes[kept] = t.codes[i];
    t.durations[kept] = t.durations[i];
    ++kept;
  }
  if (const size_t none = t.positions.size() - kept; none > 0) {
    m_EventsNoPosition = static_cast<int>(none);
    tracecore::CountLeftOutEvents(this, "at no position (0xFFFFFFFF)", static_cast<long long>(none));
  }
  t.positions.resize(kept);
  t.codes.resize(kept);
  t.durations.resize(kept);
  return true;
}

int GDFFileInfoType::DoLoadEventsV1() {
  Table t;
  if (!ReadEventTable(true, t)) return 0;
  std::map<unsigned int, XEventType*> types;
  for (CodeName const& c : kCodes)
    types[c.code] =
        CreateNewEventType(c.v1Name ? c.v1Name : c.name, c.state ? Event::Class::State : Event::Class::Spot,
                           Event::BuildMode::NotErasable, "");
  // A code outside the standard table (BCI platforms write their own, 0x8001
  // and up) is named by the code in hexadecimal, a spot without a duration (or
  // of one sample) and a state with one, as in GDF 2: no entry of the table is
  // lost.
  std::map<unsigned int, XEventType*> states, spots;
  for (size_t i = 0; i < t.codes.size(); ++i) {
    const unsigned int code = t.codes[i];
    XEventType* type = nullptr;
    uint32_t duration = t.durations[i];
    if (auto it = types.find(code); it != types.end()) {
      type = it->second;
      // A spot of the table written for one sample is the spot it is.
      bool state = false;
      qexdrv::gdf::EventCodeName(code, true, &state);
      if (!state && duration <= 1) duration = 0;
    } else {
      const bool state = duration > 1;
      if (!state) duration = 0;
      XEventType*& own = (state ? states : spots)[code];
      if (!own)
        own = CreateNewEventType(HexName(code).c_str(), state ? Event::Class::State : Event::Class::Spot,
                                 Event::BuildMode::NotErasable, "");
      type = own;
    }
    AddTableEvent(type, t.positions[i], duration, t.rate);
  }
  return 0;
}

int GDFFileInfoType::DoLoadEventsV2() {
  Table t;
  if (!ReadEventTable(false, t)) return 0;
  std::map<unsigned int, XEventType*> states, spots;
  auto make = [this](std::map<unsigned int, XEventType*>& map, unsigned int code, char const* name,
                     bool state) {
    XEventType*& type = map[code];
    if (!type)
      type = CreateNewEventType(name, state ? Event::Class::State : Event::Class::Spot,
                                Event::BuildMode::NotErasable, "");
    return type;
  };
  for (CodeName const& c : kCodes) {
    make(states, c.code, c.name, true);
    make(spots, c.code, c.name, false);
  }
  // The name of a code outside the standard table: its text in the header
  // extension, else the code in hexadecimal.
  auto nameOf = [this](unsigned int code) {
    return code < m_CodeTexts.size() && !m_CodeTexts[code].empty() ? m_CodeTexts[code] : HexName(code);
  };
  const size_t n = t.codes.size();
  // Without durations an end mark (the code with 0x8000 set) closes the
  // latest earlier start of its code that no other mark has closed: the two
  // are one state from the start to the mark, and the mark is no event of its
  // own. An end mark that closes nothing stays a spot of its code.
  std::vector<size_t> closes(n, n);  // the start an end mark closes
  std::vector<bool> closed(n, false);
  if (!t.hasDurations()) {
    for (size_t i = 0; i < n; ++i) {
      if (t.codes[i] <= 0x8000) continue;
      const unsigned int c = t.codes[i] & 0x7FFF;
      for (size_t j = i; j-- > 0;) {
        if (t.codes[j] != c || closed[j]) continue;
        if (t.positions[i] >= t.positions[j]) {
          closes[i] = j;
          closed[j] = true;
        }
        break;
      }
    }
  }
  // Each start is the spot a user averages on; an entry of one sample is a
  // spot too.
  for (size_t i = 0; i < n; ++i) {
    if (closes[i] != n) continue;
    const bool state = t.durations[i] > 1;
    XEventType* type = make(state ? states : spots, t.codes[i], nameOf(t.codes[i]).c_str(), state);
    AddTableEvent(type, t.positions[i], state ? t.durations[i] : 0, t.rate);
  }
  for (size_t i = 0; i < n; ++i) {
    if (closes[i] == n) continue;
    const size_t j = closes[i];
    const unsigned int c = t.codes[j];
    AddTableEvent(make(states, c, nameOf(c).c_str(), true), t.positions[j],
                  t.positions[i] - t.positions[j] + 1, t.rate);
  }
  return 0;
}
