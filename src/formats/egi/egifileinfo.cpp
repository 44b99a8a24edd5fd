/*
 * Reads a continuous EGI recording whole into memory and serves it to the host program through the
 * EEGFileInfoType hooks. BeforeOpen does the parsing: it decodes the big-endian header, event
 * codes and samples, and leaves them in m_header, m_codes and m_memory. The later hooks take
 * sensors, event types, recording times and data windows from those three members rather than from
 * the file, so BeforeOpen has to succeed first. FileOpen wraps the sequence, supplying a failure
 * text or a notice that the recording is cut short.
 */
#include "formats/egi/egifileinfo.h"

#include <cmath>
#include <cstdio>

#include "formats/common/bytereader.h"
#include "formats/common/cutshort.h"
#include "formats/common/sensorlist.h"
#include "formats/common/units.h"
#include "syscore/textconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Larger files are not EGI recordings this reader can hold.
constexpr unsigned long long kMaxFileBytes = 4ull << 30;

}  // namespace

EGIFileInfoType::EGIFileInfoType() = default;
EGIFileInfoType::~EGIFileInfoType() = default;

int EGIFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  std::vector<char> bytes;
  if (!path || !formats::ReadWholeFile(path, bytes, kMaxFileBytes)) return -10;
  formats::ByteReader in(bytes, formats::ByteOrder::Big);
  Header h;
  h.version = in.I32();
  if (!in.Ok()) return kErrShort;
  // An odd version marks a segmented file, which is turned away before the rest of the header is
  // read.
  if (h.version & 1) return kErrSegmented;
  // The fields lie back to back and each read moves the position on, so the order and widths of
  // these reads must match the file layout, even for values not used later.
  h.year = in.I16();
  h.month = in.I16();
  h.day = in.I16();
  h.hour = in.I16();
  h.minute = in.I16();
  h.second = in.I16();
  h.millisecond = in.I32();
  h.rate = in.I16();
  h.channels = in.I16();
  h.boardGain = in.I16();
  h.bits = in.I16();
  h.range = in.I16();
  h.samples = in.I32();
  h.eventCodes = in.I16();
  if (!in.Ok()) return kErrShort;
  if (h.rate <= 0) {
    // This text carries the offending value; FileOpen adds the general one from
    // DescribeOpenFailure only when no text is set.
    tracecore::SetOpenFailure(this, "Its header's sampling rate field holds " + std::to_string(h.rate) +
                                        ", not a positive rate: the header is damaged.");
    return kErrRate;
  }
  // At least one channel is required, which also keeps the row count below from being zero when it
  // divides. Zero samples or zero event codes are accepted.
  if (h.channels <= 0 || h.samples < 0 || h.eventCodes < 0) {
    char const* field = h.channels <= 0 ? "number of channels"
                        : h.samples < 0 ? "number of samples"
                                        : "number of event codes";
    const long long value = h.channels <= 0 ? h.channels : h.samples < 0 ? h.samples : h.eventCodes;
    tracecore::SetOpenFailure(this, std::string("Its header's ") + field + " field holds " +
                                        std::to_string(value) + ": the header is damaged.");
    return kErrCounts;
  }
  m_codes.clear();
  for (int k = 0; k < h.eventCodes; ++k) m_codes.push_back(syscore::Cp1252ToUtf8(in.Text(4)));
  if (!in.Ok()) return kErrShort;

  // Every sample, converted to host order; a file shorter than its count keeps
  // the complete samples it holds.
  const int base = h.version & ~1;
  // Version 6 holds 8-byte floats, version 4 holds 4-byte floats, and any other even version is
  // read as 2-byte integers.
  const size_t width = base == 6 ? 8 : base == 4 ? 4 : 2;
  // Each sample instant stores one value per channel followed by one per event code, all of the
  // same width.
  const size_t rows = static_cast<size_t>(h.channels) + static_cast<size_t>(h.eventCodes);
  // Integer division drops a partial last instant: 3 channels and 1 code at 2 bytes take 8 bytes,
  // so 45 remaining bytes give 5 samples.
  const size_t available = (bytes.size() - in.Position()) / (rows * width);
  const size_t n = std::min<size_t>(static_cast<size_t>(h.samples), available);
  // Samples declared but not one whole: the file is cut inside its first sample.
  if (h.samples > 0 && n == 0) return kErrShort;
  // One step is the range divided by 2^bits: range 4096 with 12 bits gives 1.0, range 1024 gives
  // 0.25. If either field is zero, values are kept as stored.
  const double scale = (h.bits != 0 && h.range != 0) ? h.range / std::pow(2.0, h.bits) : 1.0;
  try {
    m_memory.Assign(rows, n);
  } catch (...) {
    return -10;
  }
  for (size_t t = 0; t < n; ++t) {
    for (size_t s = 0; s < rows; ++s) {
      double v;
      if (width == 8)
        v = in.F64();
      else if (width == 4)
        v = in.F32();
      else
        v = in.I16();
      // Event channels hold codes: neither scaled nor de-meaned.
      m_memory.Channel(s)[t] = static_cast<float>(s < static_cast<size_t>(h.channels) ? scale * v : v);
    }
  }
  // Each channel's mean is taken off.
  for (size_t s = 0; s < static_cast<size_t>(h.channels) && n > 0; ++s) {
    float* x = m_memory.Channel(s);
    // Summed in double, since adding many floats in single precision would lose low digits.
    double sum = 0;
    for (size_t t = 0; t < n; ++t) sum += x[t];
    const double mean = sum / static_cast<double>(n);
    for (size_t t = 0; t < n; ++t) x[t] = static_cast<float>(x[t] - mean);
  }
  // m_header keeps the declared sample count, not n; FileOpen compares it with m_memory.length to
  // detect a cut file.
  m_header = h;
  SetSR(static_cast<unsigned int>(h.rate), true);
  if (EventsManager* ev = FileInfo::GetEvMgr()) ev->SetEventsSR(static_cast<unsigned int>(h.rate));
  return LoadLength();
}

int EGIFileInfoType::LoadLength() {
  // The length comes from the samples held in memory, clamped to what an unsigned 32-bit count can
  // express.
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(static_cast<unsigned int>(std::min<size_t>(m_memory.length, 0xFFFFFFFFu)), 0);
  return 0;
}

int EGIFileInfoType::LoadSensors() {
  std::vector<std::string> names;
  for (int i = 0; i < m_header.channels; ++i) names.push_back("Ch" + std::to_string(i + 1));
  return formats::AddTypedSensors(*this, names, [](std::string const& name, unsigned int rate) {
    // The samples are microvolts; the event channels below carry codes.
    auto* sensor = new SensorType(name.c_str(), rate, 0x2000000, true, Sensor::Physical);
    sensor->SetMU(qexdrv::kMicrovolts);
    return sensor;
  });
}

// The base class result is deliberately dropped; only DoLoadEvents decides the outcome.
int EGIFileInfoType::LoadEvents() {
  (void)EEGFileInfoType::LoadEvents();
  return DoLoadEvents();
}

int EGIFileInfoType::DoLoadEvents() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  const unsigned int rate = trace->GetMemDataSR();
  for (size_t k = 0; k < m_codes.size(); ++k) {
    // Each code is registered under both classes, so it is available for spot events and for state
    // events.
    CreateNewEventType(m_codes[k].c_str(), Event::Class::Spot, Event::BuildMode::Editable, "");
    CreateNewEventType(m_codes[k].c_str(), Event::Class::State, Event::BuildMode::Editable, "");
    char name[32];
    std::snprintf(name, sizeof name, "Ev_%zu", k + 1);
    // Event sensors follow the signal channels, matching the row order in m_memory: with 64
    // channels, Ev_1 gets index 64.
    trace->AddSensor(m_header.channels + static_cast<int>(k),
                     new SensorType(name, rate, 0x1000002, true, Sensor::Physical));
  }
  return 0;
}

void EGIFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = trace->GetMemDataSR();
  Header const& h = m_header;
  EGITime begin(0, rate);
  if (h.year > 0) {
    // The year is passed as an offset from 1900, so 2004 becomes 104. With a year of 0 or below,
    // the start stays as constructed and the header's time of day is ignored too.
    begin.SetDate(static_cast<unsigned int>(h.day), static_cast<unsigned int>(h.month), h.year - 1900);
    begin.SetTime(static_cast<unsigned int>(h.hour), static_cast<unsigned int>(h.minute),
                  static_cast<unsigned int>(h.second), static_cast<unsigned int>(h.millisecond));
  }
  EGITime end(begin);
  // The end is the start moved on by the recorded length, so LoadLength must have set that length
  // already.
  end.OffsetBySamples(static_cast<int>(trace->GetRecLen(Sample::Real, 0)), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int EGIFileInfoType::AfterOpen() {
  const int r = EEGFileInfoType::AfterOpen();
  if (r == 0) {
    // Fixed texts, not taken from the header, and set only after the base class step succeeds.
    SetPatientName("name");
    SetPatientFirstName("firstname");
    SetPatientLastName("lastname");
  }
  return r;
}

int EGIFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  if (r != 0) return r;
  // The base class call has to succeed before the window is filled from the samples already in
  // memory.
  return formats::LoadWindowFromMemory(*this, m_memory);
}

int EGIFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  const auto held = static_cast<long long>(m_memory.length);
  // A shortened recording still opens successfully; the user is only told. With 10000 samples
  // declared, 2500 held and a rate of 250, the reported duration is 10 seconds.
  if (r == 0 && m_header.samples > held && m_header.rate > 0)
    formats::TellCutShort(formats::CutShortText(name ? name : "", held, m_header.samples, "samples",
                                                static_cast<double>(held) / m_header.rate));
  return r;
}

// Unknown codes give an empty string, so such a failure gets no explanation from here.
std::string EGIFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "It is a segmented EGI file; this reader takes continuous recordings only.";
    case -30:
      return "Its header gives a sampling rate of 0 or below.";
    case -40:
      return "Its header names no channels, or negative counts.";
    case -50:
      return "It ends inside its header or event codes: the file is cut short.";
    default:
      return {};
  }
}
