// Writing EDF and EDF+C: one-second records of 16-bit samples, R = the memory
// rate of the trace information given to the object. EDF+ adds an "EDF
// Annotations" signal holding the events as TALs, one block a record, sized
// from the events so that none is lost.
//
// Each signal's scaling is chosen from the data written, so that no
// resolution is lost: a signal whose values all lie on its source's grid
// (offset + k x gain) and fit 16 bits there keeps that grid exactly (digital
// -32768 .. 32767); any other gets the symmetric physical range of its
// largest magnitude over digital -32767 .. 32767. Zero then falls on a whole
// digital value (0) whenever the grid passes through it. The records are
// therefore spooled as floats while the pages come and converted when the
// file is finished. A signal without a unit is written "uV" when its type is
// a voltage one (the suite's voltages are in microvolts).
//
// The file is written to a temporary file beside the target and replaces it
// only when it is finished (FileClose or destruction): an aborted write never
// leaves a half-written file in the place of a good one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "formats/common/edffields.h"
#include "formats/common/edftal.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"

namespace {

using edffields::AsciiUnits;
using edffields::FitNumber;
using edffields::FitOutward;
using edffields::PutField;
using edffields::ValueOf;

constexpr int kDigitalMin = -32768;
constexpr int kDigitalMax = 32767;
constexpr long long kMinAnnotationSamples = 128;

char const* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

char const* MonthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

std::string Blanked(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// The grid and range of the values one signal received.
struct SignalStats {
  double gain = 0, offset = 0;  // the source's grid
  bool onGrid = true;
  bool any = false;          // a finite value was written
  double low = 0, high = 0;  // of the finite values
};

// Physical and digital range texts of one signal (see the file's comment).
struct Scaling {
  std::string physMin, physMax;
  int digMin = kDigitalMin, digMax = kDigitalMax;
};

Scaling ChooseScaling(SignalStats const& s, double dynMin, double dynMax) {
  const double g = std::fabs(s.gain);
  if (s.any && s.onGrid && g > 0 && std::isfinite(g) && std::isfinite(s.offset) &&
      std::llround((s.low - s.offset) / g) >= kDigitalMin &&
      std::llround((s.high - s.offset) / g) <= kDigitalMax) {
    Scaling grid{FitNumber(s.offset + kDigitalMin * g), FitNumber(s.offset + kDigitalMax * g)};
    if (ValueOf(grid.physMax) > ValueOf(grid.physMin)) return grid;
  }
  // Values all on one side of zero and not all the same: their own range
  // (zero, outside it, need not be whole).
  if (s.any && (s.low > 0 || s.high < 0) && s.high > s.low) {
    Scaling span{FitOutward(s.low, false), FitOutward(s.high, true)};
    if (ValueOf(span.physMax) > ValueOf(span.physMin)) return span;
  }
  double m = s.any ? std::max(std::fabs(s.low), std::fabs(s.high)) : 0;
  // No data (or only zeros): the sensor's dynamic range.
  if (!(m > 0) || !std::isfinite(m)) m = std::max(std::fabs(dynMin), std::fabs(dynMax));
  // A range of nothing stores a sample unit-for-unit around zero.
  if (!(m > 0) || !std::isfinite(m)) m = 0.5;
  // Symmetric about zero, so that zero is digital 0; the negative text is
  // the longer one, so it decides the precision.
  std::string magnitude = FitOutward(-m, false).substr(1);
  Scaling range{"-" + magnitude, magnitude, -kDigitalMax, kDigitalMax};
  if (!(ValueOf(range.physMax) > 0)) range = {"-1", "1", -kDigitalMax, kDigitalMax};
  return range;
}

// Voltage sensor types: EEG and the polygraphic voltages (EOG, EMG, ECG),
// and sensors of no known type, whose values the suite keeps in microvolts.
bool IsVoltageType(int type) {
  return type == tracecore::TypeCode::EEG || type == 0x40000 || type == 0x40002 || type == 0x40003 ||
         type == 0x40004 || type == tracecore::TypeCode::Unknown;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

struct EDFFileInfoType::Writer {
  platform::AtomicFile file;
  // Records as floats (sensor after sensor, R values each) until the end.
  std::unique_ptr<std::FILE, FileCloser> spool;
  unsigned int rate = 0;  // samples a record and signal
  size_t sensors = 0;
  bool plus = false;
  double fraction = 0;  // of a second the first record starts after the header's time
  std::string fixedHeader;
  std::vector<EDFSensInfo> infos;
  std::vector<double> dynMin, dynMax;
  std::vector<SignalStats> stats;
  std::vector<std::vector<float>> pending;  // samples not yet in a whole record
  long long records = 0;
  size_t annotationBytes = 0;
  std::map<long long, std::vector<std::string>> tals;  // by record
  std::vector<float> record;
  bool failed = false;

  // Record number `records` from pending samples [at, at + rate) of every sensor.
  void SpoolRecord(size_t at) {
    record.resize(sensors * rate);
    for (size_t s = 0; s < sensors; ++s) {
      float const* in = pending[s].data() + at;
      std::copy(in, in + rate, record.begin() + static_cast<std::ptrdiff_t>(s * rate));
      SignalStats& st = stats[s];
      // The range of the finite values first, then (while the signal is still
      // on its grid) the grid of each.
      float lo = std::numeric_limits<float>::infinity(), hi = -lo;
      bool finite = true;
      for (unsigned int i = 0; i < rate; ++i) {
        const float v = in[i];
        finite = finite && std::isfinite(v);
        if (!std::isfinite(v)) continue;
        lo = v < lo ? v : lo;
        hi = hi < v ? v : hi;
      }
      if (!finite) st.onGrid = false;
      if (lo <= hi) {
        st.low = st.any ? std::min<double>(st.low, lo) : lo;
        st.high = st.any ? std::max<double>(st.high, hi) : hi;
        st.any = true;
      }
      if (st.onGrid && st.gain != 0) {
        for (unsigned int i = 0; i < rate; ++i) {
          const double v = in[i];
          if (!std::isfinite(v)) continue;
          const double k = (v - st.offset) / st.gain;
          // Float values of k x gain: a relative error of about 1e-7 of k.
          if (std::fabs(k - std::round(k)) > 1e-3 + std::fabs(k) * 1e-6) {
            st.onGrid = false;
            break;
          }
        }
      }
    }
    if (std::fwrite(record.data(), sizeof(float), record.size(), spool.get()) != record.size()) failed = true;
    ++records;
  }

  // The signal headers, field by field for all signals in turn.
  std::string SignalHeaders() const {
    std::string out;
    auto each = [&](auto member, size_t width) {
      for (EDFSensInfo const& info : infos) out.append(info.*member, width);
    };
    each(&EDFSensInfo::label, 16);
    each(&EDFSensInfo::transducerType, 80);
    each(&EDFSensInfo::physDim, 8);
    each(&EDFSensInfo::physMin, 8);
    each(&EDFSensInfo::physMax, 8);
    each(&EDFSensInfo::digMin, 8);
    each(&EDFSensInfo::digMax, 8);
    each(&EDFSensInfo::prefiltering, 80);
    each(&EDFSensInfo::numSamples, 8);
    each(&EDFSensInfo::reserved, 32);
    return out;
  }

  // The header with the record count and the scaling the data chose, then
  // every spooled record converted. The dropped TALs are appended.
  void Finish(std::vector<std::string>* dropped);
};

namespace {

void SetField(char* field, size_t width, std::string const& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
  field[width] = 0;
}

}  // namespace

void EDFFileInfoType::Writer::Finish(std::vector<std::string>* dropped) {
  std::vector<double> physMin(sensors), step(sensors), low(sensors), high(sensors);
  for (size_t s = 0; s < sensors; ++s) {
    const Scaling scaling = ChooseScaling(stats[s], dynMin[s], dynMax[s]);
    EDFSensInfo& info = infos[s];
    SetField(info.physMin, 8, scaling.physMin);
    SetField(info.physMax, 8, scaling.physMax);
    SetField(info.digMin, 8, std::to_string(scaling.digMin));
    SetField(info.digMax, 8, std::to_string(scaling.digMax));
    // The written texts' values: the scaling follows what a reader will see.
    const double a = ValueOf(scaling.physMin), b = ValueOf(scaling.physMax);
    step[s] = (b - a) / (scaling.digMax - scaling.digMin);
    physMin[s] = a;
    low[s] = scaling.digMin;
    high[s] = scaling.digMax;
  }
  std::string count = std::to_string(records);
  count.resize(8, ' ');
  fixedHeader.replace(236, 8, count);
  std::FILE* out = file.Stream();
  if (!out || fseeko(out, 0, SEEK_SET) != 0 || !file.Write(fixedHeader) || !file.Write(SignalHeaders())) {
    failed = true;
    return;
  }
  if (std::fflush(spool.get()) != 0 || fseeko(spool.get(), 0, SEEK_SET) != 0) {
    failed = true;
    return;
  }
  std::vector<unsigned char> bytes(sensors * rate * 2 + annotationBytes);
  record.resize(sensors * rate);
  static const std::vector<std::string> none;
  for (long long r = 0; r < records && !failed; ++r) {
    if (std::fread(record.data(), sizeof(float), record.size(), spool.get()) != record.size()) {
      failed = true;
      break;
    }
    unsigned char* o = bytes.data();
    const unsigned int n = rate;
    for (size_t s = 0; s < sensors; ++s, o += 2 * static_cast<size_t>(n)) {
      // Locals: the byte stores below could otherwise be taken to change them.
      float const* in = record.data() + s * n;
      const double a = physMin[s], by = step[s], inverse = 1.0 / step[s], lo = low[s], hi = high[s];
      for (unsigned int i = 0; i < n; ++i) {
        const double q = (in[i] - a) * inverse;
        // Rounded half away from zero, as std::round of the quotient. The
        // product is within a millionth of the quotient; only a value that
        // close to a half is divided to decide its side.
        double r;
        if (std::fabs(q) < 1e9) {
          const long long t = static_cast<long long>(q);
          const double f = q - static_cast<double>(t);
          if (std::fabs(std::fabs(f) - 0.5) > 1e-6)
            r = static_cast<double>(t + (f > 0.5) - (f < -0.5));
          else
            r = std::round((in[i] - a) / by);
        } else {
          r = std::round((in[i] - a) / by);
        }
        const double d = r + lo;
        // NaN stores 0; beyond the range, its ends.
        const uint16_t v =
            static_cast<uint16_t>(std::isnan(d) ? int16_t(0) : static_cast<int16_t>(std::clamp(d, lo, hi)));
        const unsigned char le[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
        std::memcpy(o + 2 * static_cast<size_t>(i), le, 2);
      }
    }
    if (plus) {
      auto found = tals.find(r);
      const std::string block = qexdrv::edf::MakeAnnotationBlock(
          r, found != tals.end() ? found->second : none, annotationBytes, dropped, fraction);
      std::memcpy(o, block.data(), annotationBytes);
      if (found != tals.end()) tals.erase(found);
    }
    if (!file.Write(bytes.data(), bytes.size())) failed = true;
  }
}

// Beside the writer, whose state the object owns.
EDFFileInfoType::EDFFileInfoType(enType initial) : m_nFormatType(initial) {}

EDFFileInfoType::~EDFFileInfoType() {
  FinishWrite();
  CloseInput();
}

int EDFFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform*) {
  m_pWriter.reset();
  m_vDropped.clear();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace || sensors.empty()) return -20;
  auto w = std::make_unique<Writer>();
  if (!mainPath || !w->file.Open(mainPath)) return -10;
  w->spool.reset(std::tmpfile());
  if (!w->spool) return -50;
  const unsigned int rate = trace->GetMemDataSR() ? trace->GetMemDataSR() : 1;
  SetSR(rate, false);
  w->rate = rate;
  w->sensors = sensors.size();
  w->plus = m_nFormatType != etEDF;
  w->pending.resize(w->sensors);
  XTime const* start = trace->GetStartRecTime();
  // A start a fraction of a second after its whole second: the first record's
  // time-keeping TAL says so, and onsets count from the whole second.
  if (w->plus && start && start->GetMillisecond() > 0 && start->GetMillisecond() < 1000)
    w->fraction = start->GetMillisecond() / 1000.0;

  // The events as TALs, each in the record its begin falls in.
  const long long length = trace->m_nRecLenSmpl;
  const long long expected = (length + rate - 1) / rate;
  XTime const* origin = trace->GetStartRecTime();
  size_t biggest = 0;
  if (w->plus) {
    if (EventsManager const* events = FileInfo::GetEvMgr()) {
      for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
        XSingleEvent const* e = *it;
        XTime const* b = e->GetBeginTime();
        XTime const* s = e->GetEndTime();
        if (!b) continue;
        const long long begin = origin ? b->GetSamplesFrom(origin, rate) : 0;
        const long long end = s && origin ? s->GetSamplesFrom(origin, rate) : begin;
        if (begin < 0) {
          m_vDropped.push_back(e->GetName());
          continue;
        }
        long long index = begin / rate;
        if (expected > 0 && index >= expected) index = expected - 1;
        std::vector<std::string>& list = w->tals[index];
        list.push_back(qexdrv::edf::MakeTAL(static_cast<double>(begin) / rate + w->fraction,
                                            static_cast<double>(std::max(end - begin, 0LL)) / rate,
                                            e->GetName()));
      }
    }
    for (auto const& [index, list] : w->tals) {
      // "+N.0\x14\x14\0", or "+N.fff..." with a fraction (at most 9 decimals).
      size_t bytes = std::to_string(index).size() + (w->fraction > 0 ? 14 : 5);
      for (std::string const& tal : list) bytes += tal.size() + 1;
      biggest = std::max(biggest, bytes);
    }
    const long long samples =
        std::max<long long>(kMinAnnotationSamples, (static_cast<long long>(biggest) + 1) / 2 + 1);
    w->annotationBytes = static_cast<size_t>(samples * 2);
  }
  const int ns = static_cast<int>(w->sensors) + (w->plus ? 1 : 0);

  // Patient: "code sex birthdate name" as EDF+ has it.
  std::string patient = m_sLocalPatientID.substr(0, std::min<size_t>(m_sLocalPatientID.size(), 79));
  if (m_sLocalPatientID.empty()) {
    char const* fullName = GetPatientName();
    std::string name = fullName ? fullName : "";
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    name = name.empty() ? "FIRSTNAME_LASTNAME" : Blanked(name);
    std::string birth = "01-JAN-1900";
    char const* birthText = GetPatientBirthDate();
    if (birthText && *birthText) {
      std::string text = birthText;
      const size_t first = text.find('/');
      const size_t second = first == std::string::npos ? std::string::npos : text.find('/', first + 1);
      const int day = platform::ToInt(text);
      const int month = first == std::string::npos ? 0 : platform::ToInt(text.substr(first + 1));
      const int year = second == std::string::npos ? 0 : platform::ToInt(text.substr(second + 1));
      char buf[64];
      std::snprintf(buf, sizeof buf, "%02d-%s-%d", day, MonthName(month), year);
      birth = Blanked(buf);
    }
    patient = "01 X " + birth + " " + name;
  }

  int year = start ? static_cast<int>(start->GetYear()) : 0;
  int month = start ? static_cast<int>(start->GetMonth()) : 0;
  int day = start ? static_cast<int>(start->GetDay()) : 0;
  unsigned int hour = start ? start->GetHour() : 0, minute = start ? start->GetMinute() : 0;
  unsigned int second = start ? start->GetSecond() : 0;
  if (year < 0 || year > 2085) year = 0;
  if (year > 99)
    year = year >= 1985 && year <= 1999 ? year - 1900 : year >= 2000 && year <= 2084 ? year - 2000 : 0;
  if (day < 1 || day > 31) day = 1;
  if (month < 1 || month > 12) month = 1;
  if (hour > 23) hour = 0;
  if (minute > 59) minute = 0;
  if (second > 59) second = 0;
  char date[32], time[32], recording[128];
  std::snprintf(date, sizeof date, "%02d.%02d.%02d", day, month, year);
  std::snprintf(time, sizeof time, "%02u.%02u.%02u", hour, minute, second);
  std::string recordingID = m_sLocalRecordingID.substr(0, std::min<size_t>(m_sLocalRecordingID.size(), 79));
  if (m_sLocalRecordingID.empty()) {
    std::snprintf(recording, sizeof recording, "Startdate %02d-%s-%04d HOSPITAL TECHNICIAN EQUIPMENT", day,
                  MonthName(month), year < 85 ? 2000 + year : 1900 + year);
    recordingID = recording;
  }

  std::string& header = w->fixedHeader;
  PutField(header, "0", 8);
  PutField(header, patient, 80);
  PutField(header, recordingID, 80);
  PutField(header, date, 8);
  PutField(header, time, 8);
  PutField(header, std::to_string(256 * (ns + 1)), 8);
  PutField(header, m_nFormatType == etEDFPlusC ? "EDF+C" : m_nFormatType == etEDFPlusD ? "EDF+D" : "", 44);
  // Fixed when the file is finished: the records actually written.
  PutField(header, std::to_string(length / rate), 8);
  PutField(header, "1", 8);
  PutField(header, std::to_string(ns), 4);

  std::vector<EDFSensInfo>& infos = w->infos;
  infos.resize(static_cast<size_t>(ns));
  size_t i = 0;
  for (SensorType const* s : sensors) {
    EDFSensInfo& info = infos[i];
    std::string units = AsciiUnits(s->GetMU());
    if (units.empty() && IsVoltageType(s->GetType())) units = "uV";
    SetField(info.label, 16, s->GetName());
    SetField(info.transducerType, 80, s->GetDescription());
    SetField(info.physDim, 8, units);
    // The ranges are chosen from the data when the file is finished.
    SetField(info.physMin, 8, "-1");
    SetField(info.physMax, 8, "1");
    SetField(info.digMin, 8, std::to_string(kDigitalMin));
    SetField(info.digMax, 8, std::to_string(kDigitalMax));
    SetField(info.prefiltering, 80, "");
    SetField(info.numSamples, 8, std::to_string(rate));
    SetField(info.reserved, 32, "");
    w->dynMin.push_back(s->GetMinDynamics());
    w->dynMax.push_back(s->GetMaxDynamics());
    SignalStats stats;
    stats.gain = s->GetGain();
    stats.offset = s->GetOffset();
    w->stats.push_back(stats);
    ++i;
  }
  if (w->plus) {
    EDFSensInfo& info = infos[i];
    SetField(info.label, 16, "EDF Annotations");
    SetField(info.transducerType, 80, "");
    SetField(info.physDim, 8, "");
    SetField(info.physMin, 8, "-4");
    SetField(info.physMax, 8, "4");
    SetField(info.digMin, 8, std::to_string(kDigitalMin));
    SetField(info.digMax, 8, std::to_string(kDigitalMax));
    SetField(info.prefiltering, 80, "");
    SetField(info.numSamples, 8, std::to_string(w->annotationBytes / 2));
    SetField(info.reserved, 32, "");
  }
  m_vSensInfo = infos;
  if (!w->file.Write(header) || !w->file.Write(w->SignalHeaders())) return -50;
  m_pWriter = std::move(w);
  return 0;
}

int EDFFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode) {
  Writer* w = m_pWriter.get();
  if (!w) return -10;
  if (sensors.size() != w->sensors) return -20;
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  const size_t page = trace ? trace->m_nViewLenSmpl : 0;
  size_t s = 0;
  for (SensorType const* sensor : sensors) {
    std::valarray<float> const& x = sensor->Signal();
    const size_t n = std::min(page, x.size());
    std::vector<float>& pending = w->pending[s++];
    const size_t at = pending.size();
    pending.resize(at + page, 0.0f);
    if (n) std::copy(&x[0], &x[0] + n, pending.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const size_t available = w->pending[0].size();
  size_t at = 0;
  for (; at + w->rate <= available; at += w->rate) w->SpoolRecord(at);
  // The remainder waits for the next page, or for the end of the file.
  for (std::vector<float>& pending : w->pending)
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  // A page's records reach the disk now, so that a full disk is reported by
  // the append that met it.
  if (std::fflush(w->spool.get()) != 0) w->failed = true;
  return w->failed ? -50 : 0;
}

int EDFFileInfoType::FinishWrite() {
  std::unique_ptr<Writer> w = std::move(m_pWriter);
  if (!w) return 0;
  if (!w->pending.empty() && !w->pending[0].empty()) {
    // The tail: a whole record, padded with zeros.
    for (std::vector<float>& pending : w->pending) pending.resize(w->rate, 0.0f);
    w->SpoolRecord(0);
  }
  if (!w->failed) w->Finish(&m_vDropped);
  for (auto const& [index, list] : w->tals) m_vDropped.insert(m_vDropped.end(), list.begin(), list.end());
  m_vSensInfo = w->infos;
  if (w->failed) {
    w->file.Abort();
    return -50;
  }
  return w->file.Commit() ? 0 : -50;
}
