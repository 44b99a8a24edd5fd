#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/common/eventbounds.h"
#include "formats/gdf/gdffileinfo.h"
#include "tracecore/events/eventsmanager.h"

namespace {

struct CodeName {
  unsigned int code;
  char const* name;
  char const* v1Name;  // where GDF 1 names it otherwise
  bool state;          // the class GDF 1 gives it
};

constexpr CodeName kCodes[] = {
    {0x0101, "Artifact_EOG", nullptr, true},
    {0x0102, "Artifact_ECG", nullptr, true},
    {0x0103, "Artifact_EMG", nullptr, true},
    {0x0104, "Artifact_Movement", nullptr, true},
    {0x0105, "Artifact_Failing", "Artifact_Failing Electrode", true},
    {0x0106, "Artifact_Sweat", nullptr, true},
    {0x0107, "Artifact_50/60 Hz Main interference", nullptr, true},
    {0x0108, "Artifact_breathing", nullptr, true},
    {0x0109, "Artifact_pulse", nullptr, true},
    {0x0111, "EEG_Sleep Spindles", nullptr, true},
    {0x0112, "EEG_K-complexes", nullptr, true},
    {0x0113, "EEG_Saw-tooth waves", nullptr, true},
    {0x0300, "Trigger, start of trial", nullptr, false},
    {0x0301, "Left - cue onset", nullptr, false},
    {0x0302, "Right - cue onset", nullptr, false},
    {0x0303, "Foot - cue onset", nullptr, false},
    {0x0304, "Tongue - cue onset", nullptr, false},
    {0x0306, "Down - cue onset", nullptr, false},
    {0x030C, "Up - cue onset", nullptr, false},
    {0x030D, "Feedback (continuous) - onset", nullptr, false},
    {0x030E, "Feedback (discrete) - onset", nullptr, false},
    {0x0311, "Beep (acoustic stimulus)", nullptr, false},
    {0x0312, "Cross on screen", nullptr, false},
    {0x03FF, "Rejection of whole trial", nullptr, false},
    {0x0401, "Obstructive Apnea/Hypopnea Event", nullptr, true},
    {0x0402, "Respiratory Effort Related Arousal", nullptr, true},
    {0x0403, "Central Apnea/Hypopnea Event", nullptr, true},
    {0x0404, "Cheyne-Stokes Breathing", nullptr, true},
    {0x0405, "Sleep Hypoventilation", nullptr, true},
    {0x0410, "Wake", nullptr, true},
    {0x0411, "Stage 1", nullptr, true},
    {0x0412, "Stage 2", nullptr, true},
    {0x0413, "Stage 3", nullptr, true},
    {0x0414, "Stage 4", nullptr, true},
    {0x0415, "REM", nullptr, true},
    {0x0501, "ECG_Fiducial point of QRS complex", nullptr, true},
    {0x0502, "ECG_P-wave", nullptr, true},
    {0x0503, "ECG_Q-point", nullptr, true},
    {0x0504, "ECG_R-point", nullptr, true},
    {0x0505, "ECG_S-point", nullptr, true},
    {0x0506, "ECG_T-point", nullptr, true},
    {0x0507, "ECG_U-wave", nullptr, true},
};

// The name of a code outside the standard table: "0x8001".
std::string HexName(unsigned int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", code);
  return hex;
}

uint32_t U32(unsigned char const* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The entries of an event table.
struct Table {
  unsigned int mode = 0;
  double rate = 0;
  std::vector<uint32_t> positions;
  std::vector<uint16_t> codes;
  std::vector<uint32_t> durations;  // all 0 without durations
  bool hasDurations() const { return (mode & 2) != 0; }
};

// Reads the table at `pos`: false when it cannot be read in full.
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
  const long long entryBytes = t.hasDurations() ? 12 : 6;
  if (static_cast<long long>(n) * entryBytes > fileSize - pos - 8) return false;
  std::vector<unsigned char> body(static_cast<size_t>(n * entryBytes));
  if (!body.empty() && std::fread(body.data(), 1, body.size(), file) != body.size()) return false;
  t.positions.resize(n);
  t.codes.resize(n);
  t.durations.assign(n, 0);
  unsigned char const* p = body.data();
  for (uint32_t i = 0; i < n; ++i) t.positions[i] = U32(p + 4 * i);
  p += 4 * static_cast<size_t>(n);
  for (uint32_t i = 0; i < n; ++i) t.codes[i] = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  if (t.hasDurations()) {
    p += 4 * static_cast<size_t>(n);  // codes, then channels (not used)
    for (uint32_t i = 0; i < n; ++i) t.durations[i] = U32(p + 4 * i);
  }
  return true;
}

}  // namespace

namespace qexdrv::gdf {

char const* EventCodeName(unsigned int code, bool version1, bool* state) {
  for (CodeName const& c : kCodes) {
    if (c.code != code) continue;
    if (state) *state = c.state;
    return version1 && c.v1Name ? c.v1Name : c.name;
  }
  return nullptr;
}

}  // namespace qexdrv::gdf

void GDFFileInfoType::AddTableEvent(XEventType* type, uint32_t position, uint32_t duration, double rate) {
  EventsManager* events = FileInfo::GetEvMgr();
  if (!type || !events) return;
  const unsigned int sr = events->GetEventsSR() ? events->GetEventsSR() : 1;
  // Positions count from 1 in the file.
  const double first = position > 0 ? position - 1.0 : 0.0;
  const double scale = rate > 0 && std::isfinite(rate) ? sr / rate : 1.0;
  const long long begin = std::llround(first * scale);
  const long long end = begin + std::llround(duration * scale);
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
  if (events && trace) formats::DropEventsPastEnd(*events, trace->m_nRecLenSmpl, GetMainFileName().c_str());
  return r;
}

int GDFFileInfoType::DoLoadEventsV1() {
  Table t;
  if (!m_pFile || !ReadTable(m_pFile, m_EventTablePos, m_FileSize, true, t)) return 0;
  if (t.rate == 0) t.rate = GetSR();
  std::map<unsigned int, XEventType*> types;
  for (CodeName const& c : kCodes)
    types[c.code] =
        CreateNewEventType(c.v1Name ? c.v1Name : c.name, c.state ? Event::Class::State : Event::Class::Spot,
                           Event::BuildMode::NotErasable, "");
  // A code outside the standard table (BCI platforms write their own, 0x8001
  // and up) is named by the code in hexadecimal, a spot without a duration and
  // a state with one, as in GDF 2: no entry of the table is lost.
  std::map<unsigned int, XEventType*> states, spots;
  for (size_t i = 0; i < t.codes.size(); ++i) {
    const unsigned int code = t.codes[i];
    XEventType* type = nullptr;
    if (auto it = types.find(code); it != types.end()) {
      type = it->second;
    } else {
      const bool state = t.durations[i] != 0;
      XEventType*& own = (state ? states : spots)[code];
      if (!own)
        own = CreateNewEventType(HexName(code).c_str(), state ? Event::Class::State : Event::Class::Spot,
                                 Event::BuildMode::NotErasable, "");
      type = own;
    }
    AddTableEvent(type, t.positions[i], t.durations[i], t.rate);
  }
  return 0;
}

int GDFFileInfoType::DoLoadEventsV2() {
  Table t;
  if (!m_pFile || !ReadTable(m_pFile, m_EventTablePos, m_FileSize, false, t)) return 0;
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
  for (size_t i = 0; i < t.codes.size(); ++i) {
    const bool state = t.durations[i] != 0;
    XEventType* type = make(state ? states : spots, t.codes[i], nameOf(t.codes[i]).c_str(), state);
    AddTableEvent(type, t.positions[i], t.durations[i], t.rate);
  }
  if (t.hasDurations()) return 0;
  // Without durations an end mark (the code with 0x8000 set) closes the latest
  // earlier onset of its code.
  for (size_t i = 0; i < t.codes.size(); ++i) {
    if (t.codes[i] <= 0x8000) continue;
    const unsigned int c = t.codes[i] & 0x7FFF;
    for (size_t j = i; j-- > 0;) {
      if (t.codes[j] != c) continue;
      if (t.positions[i] >= t.positions[j])
        AddTableEvent(make(states, c, nameOf(c).c_str(), true), t.positions[j],
                      t.positions[i] - t.positions[j] + 1, t.rate);
      break;
    }
  }
  return 0;
}
