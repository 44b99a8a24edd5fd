#include "formats/micromed/trcfileinfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/common/bytereader.h"
#include "formats/common/eventbounds.h"
#include "formats/common/sensorlist.h"
#include "platform/os/folders.h"
#include "syscore/textconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace {

constexpr size_t kHeaderBytes = 640;
constexpr size_t kElectrodeBytes = 128;

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool ReadAt(std::FILE* f, uint64_t at, std::vector<char>& out, size_t n) {
  out.assign(n, 0);
  if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) return false;
  out.resize(std::fread(out.data(), 1, n, f));
  return true;
}

}  // namespace

TRCSensorType::TRCSensorType(Micromed_New_Electrode const& r, unsigned int rate, unsigned long long frames)
    : qexdrv::RawSensorType<int32_t>(r.positive.c_str(), rate, 0x2000000, true, Sensor::Physical) {
  if (r.negative != "G2") SetName((r.positive + "-" + r.negative).c_str());
  // The file's micro sign is the code-page byte 0xB5; held here as UTF-8.
  // Voltages in mV or V are shown in µV.
  const double toShown = r.unit == 1 ? 1e3 : r.unit == 2 ? 1e6 : 1.0;
  SetMU(r.unit <= 2 ? "\xC2\xB5V" : "--");
  m_zero = r.logicGround;
  m_gainValue = toShown * (static_cast<double>(r.physicalMax) - r.physicalMin) /
                (static_cast<double>(r.logicMax) - r.logicMin + 1);
  SizeRawBufferToASecond(rate, frames);
}

TRCFileInfoType::TRCFileInfoType() = default;

TRCFileInfoType::~TRCFileInfoType() {
  if (m_file) std::fclose(m_file);
}

int TRCFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  if (m_file) std::fclose(m_file);
  m_file = path ? std::fopen(path, "rb") : nullptr;
  if (!m_file) return -10;
  const long long fileSize = platform::FileSize(path);
  std::vector<char> head;
  if (fileSize < 0 || !ReadAt(m_file, 0, head, kHeaderBytes)) return -10;
  formats::ByteReader in(head, formats::ByteOrder::Little);
  in.Seek(64);
  const std::string surname = syscore::Cp1252ToUtf8(in.Text(22));
  const std::string name = syscore::Cp1252ToUtf8(in.Text(20));
  SetPatientFirstName(name.c_str());
  SetPatientLastName(surname.c_str());
  SetPatientName((name + " " + surname).c_str());
  SetPatientBirthDate("---");
  in.Seek(128);
  m_day = in.U8(), m_month = in.U8(), m_year = in.U8();
  m_hour = in.U8(), m_minute = in.U8(), m_second = in.U8();
  in.Seek(138);
  m_dataStart = in.U32();
  const uint16_t channels = in.U16();
  m_rowBytes = in.U16();
  m_rate = in.U16();
  const uint16_t bytesPerSample = in.U16();
  in.Seek(175);
  m_headerType = in.U8();
  if (!in.Ok()) return -10;
  if (m_headerType != 4) {
    tracecore::SetOpenFailure(this, "Its \"Header_Type\" is " + std::to_string(m_headerType) +
                                        ": this reader takes Micromed headers of type 4 only.");
    return -10;
  }
  std::array<uint32_t, 15> area{};
  in.Seek(176);
  for (uint32_t& a : area) {
    in.Skip(8);
    a = in.U32();
    in.Skip(4);
  }
  // Every channel two bytes a sample at the file's rate, rows of exactly
  // that many bytes, and samples that start inside the file.
  auto bad = [this](char const* field, unsigned long long value, std::string const& wanted) {
    tracecore::SetOpenFailure(
        this, std::string("Its \"") + field + "\" is " + std::to_string(value) + ", not " + wanted +
                  ": the header is damaged or of a layout this reader does not decode.");
    return kErrLayout;
  };
  if (channels == 0) return bad("Num_Chan", channels, "a positive count");
  if (m_rate == 0) return bad("Rate_Min", m_rate, "a positive rate");
  if (bytesPerSample != 2) return bad("Bytes", bytesPerSample, "2 bytes a sample");
  if (m_rowBytes != channels * 2u)
    return bad("Multiplexer", m_rowBytes,
               std::to_string(channels * 2u) + " (2 bytes for each of its channels)");
  if (m_dataStart > static_cast<unsigned long long>(fileSize))
    return bad("Data_Start_Offset", m_dataStart,
               "an offset inside the file of " + std::to_string(fileSize) + " bytes");

  std::vector<char> bytes;
  ReadAt(m_file, area[0], bytes, 2u * channels);
  if (bytes.size() < 2u * channels) return kErrLayout;
  formats::ByteReader order(bytes, formats::ByteOrder::Little);
  std::vector<Micromed_New_Electrode> electrodes;
  for (uint16_t i = 0; i < channels; ++i) {
    const uint16_t index = order.U16();
    std::vector<char> rec;
    ReadAt(m_file, area[1] + static_cast<uint64_t>(index) * kElectrodeBytes, rec, kElectrodeBytes);
    if (rec.size() < kElectrodeBytes) return kErrLayout;
    formats::ByteReader e(rec, formats::ByteOrder::Little);
    Micromed_New_Electrode el;
    e.Seek(2);
    el.positive = syscore::Cp1252ToUtf8(e.Text(6));
    el.negative = syscore::Cp1252ToUtf8(e.Text(6));
    el.logicMin = e.U32(), el.logicMax = e.U32(), el.logicGround = e.U32();
    el.physicalMin = e.I32(), el.physicalMax = e.I32();
    el.unit = e.U16();
    e.Seek(44);
    el.rateCoefficient = e.U16();
    if (el.rateCoefficient > 1 || el.logicMax < el.logicMin) return kErrLayout;
    electrodes.push_back(el);
  }
  m_electrodes = std::move(electrodes);

  // The tables: only the records the file holds.
  auto table = [&](uint32_t at, size_t count, size_t width, auto&& take) {
    std::vector<char> t;
    ReadAt(m_file, at, t, count * width);
    formats::ByteReader r(t, formats::ByteOrder::Little);
    for (size_t k = 0; k < t.size() / width; ++k) take(r);
  };
  m_notes.clear(), m_flags.clear(), m_eventA.clear(), m_eventB.clear(), m_triggers.clear();
  table(area[2], 200, 44, [&](formats::ByteReader& r) {
    const uint32_t s = r.U32();
    m_notes.push_back({s, TrimRight(syscore::Cp1252ToUtf8(r.Text(40)))});
  });
  auto pairs = [&](std::vector<Pair>& out) {
    return [&out](formats::ByteReader& r) {
      const int32_t b = r.I32();
      out.push_back({b, r.I32()});
    };
  };
  table(area[3], 100, 8, pairs(m_flags));
  table(area[12], 100, 8, pairs(m_eventA));
  table(area[13], 100, 8, pairs(m_eventB));
  table(area[14], 8192, 6, [&](formats::ByteReader& r) {
    const int32_t s = r.I32();
    m_triggers.push_back({s, r.U16()});
  });
  m_position = 0;
  SetSR(m_rate, true);
  if (EventsManager* ev = FileInfo::GetEvMgr()) ev->SetEventsSR(m_rate);
  return LoadLength();
}

int TRCFileInfoType::LoadLength() {
  if (!m_file || m_rowBytes == 0) return -10;
  const long long size = platform::FileSize(GetMainFileName());
  const unsigned long long bytes = size > 0 && static_cast<unsigned long long>(size) > m_dataStart
                                       ? static_cast<unsigned long long>(size) - m_dataStart
                                       : 0;
  const unsigned long long n = std::min<unsigned long long>(bytes / m_rowBytes, 0xFFFFFFFFull);
  if (TraceInfoType* trace = FileInfo::GetTIT()) trace->SetRecLenSmpl(static_cast<unsigned int>(n), 0);
  return 0;
}

int TRCFileInfoType::LoadSensors() {
  TraceInfoType const* trace = FileInfo::GetTIT();
  const unsigned long long frames = trace ? trace->m_nRecLenSmpl : 0;
  return formats::AddTypedSensors(*this, m_electrodes,
                                  [frames](Micromed_New_Electrode const& e, unsigned int rate) {
                                    return new TRCSensorType(e, rate, frames);
                                  });
}

void TRCFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = trace->GetMemDataSR();
  TRCTime begin(0, rate);
  begin.SetDate(m_day, m_month, m_year);
  begin.SetTime(m_hour, m_minute, m_second, 0);
  TRCTime end(begin);
  end.OffsetBySamples(static_cast<int>(trace->GetRecLen(Sample::Real, 0)), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int TRCFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_file || !trace) return -10;
  const unsigned int n = std::min(trace->m_nViewLenSmpl, trace->GetNumSamples(Sample::Real, 0));
  AllocMemory(n);
  trace->m_nLoadedSmpl = n;
  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  const size_t m = m_electrodes.size();
  const uint64_t first = trace->m_nViewStartSmpl < 0 ? 0 : static_cast<uint64_t>(trace->m_nViewStartSmpl);
  const uint64_t at = m_dataStart + first * m * 2;
  m_window.assign(static_cast<size_t>(n) * m, 0);
  if (at != m_position && fseeko(m_file, static_cast<off_t>(at), SEEK_SET) != 0) return -10;
  const size_t got = std::fread(m_window.data(), 1, m_window.size() * 2, m_file);
  m_position = at + got;
  if (got < m_window.size() * 2) std::clearerr(m_file);
  size_t k = 0;
  for (SensorType const* s : list) {
    if (k >= m) break;
    auto* trc = dynamic_cast<TRCSensorType const*>(s);
    const float zero = static_cast<float>(trc ? trc->ZeroLevel() : 0.0);
    const double gain = trc ? trc->Gain() : 1.0;
    std::valarray<float>& signal = const_cast<SensorType*>(s)->Signal();
    for (size_t i = 0; i < n && i < signal.size(); ++i) {
      const unsigned char* b = reinterpret_cast<unsigned char const*>(&m_window[i * m + k]);
      const uint16_t raw = static_cast<uint16_t>(b[0] | b[1] << 8);
      signal[i] = static_cast<float>((static_cast<float>(raw) - zero) * gain);
    }
    ++k;
  }
  return r;
}

int TRCFileInfoType::LoadEvents() {
  (void)EEGFileInfoType::LoadEvents();
  return DoLoadEvents();
}

int TRCFileInfoType::DoLoadEvents() {
  EventsManager* events = FileInfo::GetEvMgr();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!events || !trace) return 0;
  const unsigned int rate = trace->GetMemDataSR();
  auto add = [&](XEventType* type, long long begin, long long length) {
    if (!type || begin < 0 || length < 0) return;
    TRCTime b(begin, rate), e(begin + length, rate);
    if (XSingleEvent* ev = CreateNewSingleEvent(type, XTimeInterval(&b, &e), nullptr))
      events->FastAddSingleEvent(ev);
  };
  const Event::BuildMode::enMode fixed = Event::BuildMode::NotErasable;
  for (Note const& note : m_notes) {
    if (note.sample == 0) continue;
    add(CreateNewEventType(note.text.c_str(), Event::Class::Spot, fixed, ""), note.sample, 0);
  }
  auto states = [&](char const* name, std::vector<Pair> const& pairs) {
    XEventType* type = CreateNewEventType(name, Event::Class::State, fixed, "");
    for (Pair const& p : pairs) {
      if (p.begin == 0) continue;
      const long long length = static_cast<long long>(p.end) - p.begin;
      // A pair of one sample (or none) marks a moment: a spot.
      if (length == 0 || length == 1)
        add(FindOrCreateEventType(name, Event::Class::Spot, fixed, ""), p.begin, 0);
      else
        add(type, p.begin, length);
    }
  };
  states("FLAG", m_flags);
  states("EventA", m_eventA);
  states("EventB", m_eventB);
  for (Trigger const& t : m_triggers) {
    if (t.sample < 0) continue;
    char name[24];
    std::snprintf(name, sizeof name, "TRG_%X",
                  static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(t.value))));
    add(FindOrCreateEventType(name, Event::Class::Spot, fixed, ""), t.sample, 0);
  }
  // Notes, flags and triggers after the last sample are left out.
  formats::DropEventsPastEnd(*events, trace->GetNumSamples(Sample::Real, 0), GetMainFileName().c_str());
  return 0;
}

int TRCFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

std::string TRCFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened, or it is not a Micromed file.";
    case -2:
      return "Its sample layout is not one this reader decodes.";
    default:
      return {};
  }
}
