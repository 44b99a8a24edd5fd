/*
 * Reads a whole CTF data set into memory at open and serves later page loads from there.
 * BeforeOpen derives the sibling paths and runs the loaders in a fixed order: the resources file
 * comes first because its counts, rate and gains lay out the samples file and place the markers.
 * The samples end up in m_samples, one run per channel with the trials end to end, and m_channels
 * keeps the same channel order. LoadSensors, CreateRecordingTime and DoLoadData then work from
 * these members without reading the files again.
 */
#include "formats/ctf/ctffileinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/common/bytereader.h"
#include "formats/common/eventbounds.h"
#include "formats/common/sensorlist.h"
#include "formats/common/units.h"
#include "platform/os/numconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace {

constexpr unsigned long long kMaxFileBytes = 16ull << 30;
// Stride from one sensor record to the next; LoadRes4File seeks by it, so the fields it leaves
// unread need no parsing.
constexpr size_t kSensorRecordBytes = 1328;

// The run date as the acquisition software wrote it: "29-Apr-2013", or
// "13/04/2000" (day, month, year) from older versions; the time "09:36" or
// "09:36:05", which older versions lead with a stray mark (".10:35").
bool ParseDate(std::string const& date, std::string const& time, int& d, int& mo, int& y, int& h, int& mi,
               int& s) {
  // "29-Apr-2013" gives d 29, mo 4, y 2013. A month name not in this table leaves mo at 0, which
  // the range check at the end refuses.
  static char const* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char month[8] = {};
  char end = 0;
  // The named-month form is tried first. The numeric form accepts nothing or a blank after the
  // year, and any other character there refuses the date.
  if (std::sscanf(date.c_str(), "%d-%3[A-Za-z]-%d", &d, month, &y) == 3) {
    mo = 0;
    for (int i = 0; i < 12; ++i)
      if (strcasecmp(month, kMonths[i]) == 0) mo = i + 1;
  } else if (std::sscanf(date.c_str(), "%d/%d/%d%c", &d, &mo, &y, &end) < 3 || (end != 0 && end != ' ')) {
    return false;
  }
  s = 0;
  // Starting at the first digit skips a leading mark: ".10:35" is read from "10:35", giving h 10,
  // mi 35 and s 0. A time without at least hours and minutes becomes midnight, and the date still
  // counts.
  const size_t digits = time.find_first_of("0123456789");
  const char* clock = digits == std::string::npos ? "" : time.c_str() + digits;
  if (std::sscanf(clock, "%d:%d:%d", &h, &mi, &s) < 2) h = mi = s = 0;
  return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && y > 1900 && y < 3000 && h >= 0 && h < 24 && mi >= 0 &&
         mi < 60 && s >= 0 && s < 61;
}

}  // namespace

// LoadMeg4File scales with the factor and CtfSensorType shows the unit, so both must come from
// here or values and labels would disagree. A type 5 value of 2e-13 T is shown as 200 fT.
qexdrv::ShownUnit CtfShownUnit(int16_t type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:  // reference magnetometers and gradiometers
      return {"T", 1.0};
    case 4:
    case 5:
    case 6:
    case 7:  // the helmet's magnetic sensors, in the femtotesla range
      return {"fT", 1e15};
    case 8:   // EEG reference
    case 9:   // EEG
    case 10:  // ADC
    case 14:  // DAC
    case 18:  // ADC in volts
    case 19:  // analog stimulus input
    case 21:  // bipolar EEG
      return qexdrv::ShownUnitOf("V");
    case 12:
    case 17:  // clocks: the gains give seconds
      return {"s", 1.0};
    case 13:  // head-localisation coil positions: the gains give metres
      return {"m", 1.0};
    default:  // stimulus codes, fit errors and other counts: no unit applies
      return {"n/a", 1.0};
  }
}

// The sensor's name is the part before the first dash, so "MLC11-1706" becomes "MLC11"; a name
// without a dash is kept whole. Only the helmet's magnetic sensors with at least one coil get
// coordinates.
CtfSensorType::CtfSensorType(MYCtfSens const& record, unsigned int rate, unsigned long long frames)
    : qexdrv::RawSensorType<double>(record.name.substr(0, record.name.find('-')).c_str(), rate, 0x20002, true,
                                    Sensor::Physical) {
  const int t = record.type;
  const bool meg = t >= 4 && t <= 7;
  if ((t >= 0 && t <= 3) || t == 8 || (t >= 10 && t <= 25))
    SetType(0x800000);
  else if (meg)
    SetType(0x20002);
  else if (t == 9)
    SetType(0x20001);
  else
    SetType(0x2000000);
  if (meg && record.coils >= 1) {
    // The position is turned by 45 degrees about the z axis: x 10, y 0, z 0 gives r 10, theta -45
    // degrees and the 3D point (-7.07, 7.07, 0).
    const double x = record.dewarPosition[0], y = record.dewarPosition[1], z = record.dewarPosition[2];
    const double r = std::sqrt(x * x + y * y);
    const double theta = std::atan2(y, x) - M_PI / 4;
    SetCoords3D({r * std::sin(theta), r * std::cos(theta), z});
    // The flat position is a perspective projection from z = -45 onto the plane z = 0, so r
    // shrinks as z grows: r 10 stays 10 at z 0 and becomes 5 at z 45. A sensor at exactly z = -45
    // goes to the centre instead of dividing by zero.
    const double r2 = z + 45 != 0 ? r * 45 / (z + 45) : 0.0;
    SetCoords2D({-r2 * std::sin(theta) / 30, -r2 * std::cos(theta) / 30});
  }
  SetMU(CtfShownUnit(record.type).unit.c_str());
  SizeRawBufferToASecond(rate, frames);
}

CtfFileInfoType::CtfFileInfoType() = default;
CtfFileInfoType::~CtfFileInfoType() = default;

// Any loader's non-zero code ends the open at once. The order matters: LoadMeg4File and
// LoadMrkFile use the counts, gains and rate that LoadRes4File stores, and LoadLength uses the
// samples held.
int CtfFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  if (!path) return -10;
  std::string p(path);
  // Backslashes are turned into slashes so that one search finds the folder. "D:\run.ds\run.meg4"
  // gives the folder "D:/run.ds/" and the base "D:/run.ds/run".
  for (char& c : p)
    if (c == '\\') c = '/';
  const size_t slash = p.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  // A dot before the last slash belongs to a folder name, so "run.ds/run" keeps its whole path as
  // the base.
  const size_t dot = p.find_last_of('.');
  const std::string base =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p : p.substr(0, dot);
  m_res4Path = base + ".res4";
  if (const int r = LoadRes4File(m_res4Path.c_str())) return r;
  m_meg4Path = base + ".meg4";
  if (const int r = LoadMeg4File(m_meg4Path.c_str())) return r;
  m_mrkPath = folder + "MarkerFile.mrk";
  if (const int r = LoadMrkFile(m_mrkPath.c_str())) return r;
  // Markers after the last trial's end are left out.
  if (EventsManager* ev = FileInfo::GetEvMgr())
    formats::DropEventsPastEnd(*ev, static_cast<int64_t>(m_samplesPerTrial) * m_trials, m_mrkPath.c_str());
  m_hcPath = base + ".hc";
  if (const int r = LoadHeadCoilFile(m_hcPath.c_str())) return r;
  return LoadLength();
}

// Everything is read into locals and checked first; the header members change only once the last
// sensor record has been read, so a refused file leaves them as they were.
int CtfFileInfoType::LoadRes4File(char const* path) {
  std::vector<char> bytes;
  if (!formats::ReadWholeFile(path, bytes, kMaxFileBytes)) return -10;
  // Eight bytes are compared, so the zero byte that ends the seven-letter literal must be in the
  // file too.
  if (bytes.size() < 8 ||
      (std::memcmp(bytes.data(), "MEG41RS", 8) != 0 && std::memcmp(bytes.data(), "MEG42RS", 8) != 0))
    return kErrMagic;
  formats::ByteReader in(bytes, formats::ByteOrder::Big);
  in.Seek(778);
  const std::string time = in.Text(255);
  const std::string date = in.Text(255);
  in.Seek(1288);
  const int32_t samples = in.I32();
  const int16_t channels = in.I16();
  in.Skip(2);
  const double rate = in.F64();
  in.Skip(8);  // epoch time
  const int16_t trials = in.I16();
  // The run description's length, then 4 bytes, then the description.
  in.Seek(1836);
  const int32_t described = in.I32();
  // Checked before the values are judged, so a file that ends early is reported as short and not
  // as having a damaged field.
  if (!in.Ok()) return kErrShort;
  // The resources file's own names of its fields.
  auto bad = [this](char const* field, std::string const& value, char const* wanted) {
    tracecore::SetOpenFailure(this, std::string("Its resources file's \"") + field + "\" is " + value +
                                        ", not " + wanted + ": the header is damaged.");
    return kErrHeader;
  };
  if (samples <= 0) return bad("no_samples", std::to_string(samples), "a positive count");
  if (channels <= 0) return bad("no_channels", std::to_string(channels), "a positive count");
  if (trials <= 0) return bad("no_trials", std::to_string(trials), "a positive count");
  // Written as a negated range so that a NaN rate is refused as well. The lower bound also keeps
  // the truncated whole-number rate at 1 or more.
  if (!(rate >= 1 && rate < 1e7))
    return bad("sample_rate", platform::FormatDouble(rate, 6), "a rate of 1 Hz to 10 MHz");
  if (described < 0) return bad("rdlen", std::to_string(described), "a length");
  // The total is passed on as a 32-bit length, so the product is formed in 64 bits first:
  // 2,000,000,000 samples in each of 3 trials would be 6,000,000,000 and is refused.
  if (static_cast<unsigned long long>(samples) * static_cast<unsigned long long>(trials) > 0xFFFFFFFFull)
    return bad("no_samples", std::to_string(samples) + " in each of " + std::to_string(trials) + " trials",
               "a length this reader holds");
  in.Skip(4);
  in.Skip(static_cast<size_t>(described));
  // Filters: frequency, class, type, parameters; read past.
  const int16_t filters = in.I16();
  if (filters < 0) return bad("num_filters", std::to_string(filters), "a count");
  // Filters vary in length with their parameter count, so each has to be walked to find where the
  // channel names begin. A negative count is refused because the cast to size_t would make it a
  // huge skip.
  for (int f = 0; f < filters && in.Ok(); ++f) {
    in.Skip(8 + 4 + 4);
    const int16_t parameters = in.I16();
    if (parameters < 0) return bad("num_params", std::to_string(parameters), "a count");
    in.Skip(8 * static_cast<size_t>(parameters));
  }
  std::vector<MYCtfSens> records(static_cast<size_t>(channels));
  // All the names come first, 32 bytes each, followed by all the sensor records; hence two loops
  // over the same vector.
  for (MYCtfSens& r : records) r.name = in.Text(32);
  for (MYCtfSens& r : records) {
    // Fields are placed relative to the record's start: type at 0, the two gains at 8 and 16, the
    // coil count at 40, coil 0's position at 48. The final seek moves to the next record however
    // much was read.
    const size_t start = in.Position();
    r.type = in.I16();
    in.Skip(2 + 4);
    r.properGain = in.F64();
    r.qGain = in.F64();
    in.Skip(16);
    r.coils = in.I16();
    in.Seek(start + 48);
    for (double& v : r.dewarPosition) v = in.F64();
    in.Seek(start + kSensorRecordBytes);
  }
  if (!in.Ok()) return kErrShort;
  m_channels = std::move(records);
  m_samplesPerTrial = samples;
  m_trials = trials;
  m_rate = rate;
  // Year 0 means that no date is known; CreateRecordingTime tests for it. An unreadable date does
  // not fail the open.
  m_year = 0;
  int d, mo, y, h, mi, s;
  if (ParseDate(date, time, d, mo, y, h, mi, s)) {
    m_day = d, m_month = mo, m_year = y, m_hour = h, m_minute = mi, m_second = s;
  }
  // The shared rate is a whole number, so 1171.875 Hz becomes 1171, while m_rate keeps the
  // fraction for placing markers.
  const unsigned int sr = static_cast<unsigned int>(rate);
  SetSR(sr, true);
  if (EventsManager* ev = FileInfo::GetEvMgr()) ev->SetEventsSR(sr);
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(static_cast<unsigned int>(samples) * static_cast<unsigned int>(trials), 0);
  return 0;
}

// Needs the channels and counts of LoadRes4File, which are above zero by then, so the divisions in
// the size check cannot divide by zero.
int CtfFileInfoType::LoadMeg4File(char const* path) {
  std::vector<char> bytes;
  if (!formats::ReadWholeFile(path, bytes, kMaxFileBytes)) return -10;
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "MEG41CP", 8) != 0) return kErrMagic;
  // With 2 channels, 3 trials and 100 samples per trial the file needs 8 + 2400 bytes. One byte
  // less and the divisions give 599, 299 and 2 trials, so it is refused; bytes beyond the last
  // trial are ignored.
  const size_t channels = m_channels.size();
  const size_t perTrial = static_cast<size_t>(m_samplesPerTrial);
  const size_t trials = static_cast<size_t>(m_trials);
  // Every count is checked against the file before anything is held.
  if ((bytes.size() - 8) / 4 / channels / perTrial < trials) return kErrShort;
  const size_t n = perTrial * trials;
  // An exception while the buffer is sized becomes an error code, and m_samples is left empty.
  try {
    m_samples.Assign(channels, n);
  } catch (...) {
    m_samples = {};
    return kErrShort;
  }
  std::vector<double> gain(channels);
  for (size_t c = 0; c < channels; ++c) {
    MYCtfSens const& r = m_channels[c];
    // Dividing by both gains gives SI units, and the factor turns them into the shown unit. For a
    // type 5 channel whose gains multiply to 1e15, a count of 250 becomes 250 fT.
    gain[c] = CtfShownUnit(r.type).factor / (r.properGain * r.qGain);
  }
  auto const* p = reinterpret_cast<unsigned char const*>(bytes.data()) + 8;
  // The file runs by trial, then channel, then sample, so p moves straight on while out jumps:
  // with 100 samples per trial, trial 1 of a channel fills its samples 100 to 199.
  for (size_t t = 0; t < trials; ++t)
    for (size_t c = 0; c < channels; ++c) {
      double* out = m_samples.Channel(c) + t * perTrial;
      for (size_t s = 0; s < perTrial; ++s, p += 4) {
        // The big-endian bytes are joined unsigned and only then made signed: FF FF FF FE gives
        // -2.
        const int32_t v =
            static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        out[s] = v * gain[c];
      }
    }
  // Each channel's median (the upper middle value) is taken off.
  std::vector<double> sorted(n);
  for (size_t c = 0; c < channels && n > 0; ++c) {
    double* x = m_samples.Channel(c);
    // nth_element reorders its input, so it works on a copy and the samples keep their time order.
    // For 1, 2, 3, 10 the index n / 2 is 2 and the value taken off is 3.
    std::copy(x, x + n, sorted.begin());
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n / 2), sorted.end());
    const double median = sorted[n / 2];
    for (size_t i = 0; i < n; ++i) x[i] -= median;
  }
  return 0;
}

int CtfFileInfoType::LoadLength() {
  SetSR(static_cast<unsigned int>(m_rate), true);
  // The length comes from the samples held in memory, and is 0 while the trace has no memory rate.
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(trace->GetMemDataSR() ? static_cast<unsigned int>(m_samples.length) : 0u, 0);
  return 0;
}

int CtfFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  const unsigned int rate = trace->GetMemDataSR();
  // The sensor's index is its place in the resources file, which is also its channel in m_samples;
  // the two must stay in step.
  for (size_t i = 0; i < m_channels.size(); ++i)
    trace->AddSensor(static_cast<int>(i), new CtfSensorType(m_channels[i], rate, trace->m_nRecLenSmpl));
  return 0;
}

void CtfFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = GetSR();
  CtfTime begin(0, rate);
  // Without a date the start stays at sample 0 with no calendar time set. The year is passed as
  // years since 1900, so 2013 goes in as 113.
  if (m_year > 0) {
    begin.SetDate(static_cast<unsigned int>(m_day), static_cast<unsigned int>(m_month), m_year - 1900);
    begin.SetTime(static_cast<unsigned int>(m_hour), static_cast<unsigned int>(m_minute),
                  static_cast<unsigned int>(m_second), 0);
  }
  // The end is the start moved on by all trials laid end to end, with no gaps counted: 3 trials of
  // 1200 samples at 600 Hz end 6 seconds later.
  CtfTime end(begin);
  end.OffsetBySamples(static_cast<int>(static_cast<long long>(m_trials) * m_samplesPerTrial), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int CtfFileInfoType::AfterOpen() {
  const int r = EEGFileInfoType::AfterOpen();
  formats::EventsAtMemoryRate(*this);
  return r;
}

// The window is copied from memory even when the base reports a failure, but the base's code is
// the one returned.
int CtfFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  const int w = formats::LoadWindowFromMemory(*this, m_samples);
  return r != 0 ? r : w;
}

int CtfFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // LoadRes4File may already have named the damaged field; that sentence is kept, and the general
  // one for the code is used only when there is none.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

// The literals mirror kErrMagic, kErrShort and kErrHeader and must change with them.
std::string CtfFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "It is not a CTF resources or samples file.";
    case -30:
      return "A file of the recording ends before what its header promises: it is cut short.";
    case -40:
      return "Its header names no channels, trials or samples, or a rate below 1 Hz.";
    default:
      return {};
  }
}
