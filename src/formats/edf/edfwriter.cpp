// Writing EDF and EDF+C: one-second records of 16-bit samples, R = the memory
// rate of the trace information given to the object, each signal scaled to the
// digital range -32768 .. 32767 over its symmetric physical range. EDF+ adds
// an "EDF Annotations" signal holding the events as TALs, one block a record,
// sized from the events so that none is lost.
//
// The file is written to a temporary file beside the target and replaces it
// only when it is finished (FileClose or destruction): an aborted write never
// leaves a half-written file in the place of a good one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "formats/common/edftal.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"

namespace {

constexpr int kDigitalMin = -32768;
constexpr int kDigitalMax = 32767;
constexpr long long kMinAnnotationSamples = 128;

char const* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

char const* MonthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

// A field of `width` bytes: the text cut to the width, padded with blanks.
void PutField(std::string& header, std::string const& text, size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  for (char& c : field)
    if (c == 0) c = ' ';
  field.resize(width, ' ');
  header += field;
}

std::string Blanked(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// The most precise decimal text of at most 8 characters: EDF numbers are
// 8-character fields, and cutting a longer text could change the value by
// orders of magnitude. No exponent form (many readers take none).
std::string FitNumber(double value) {
  for (int decimals = 7; decimals >= 0; --decimals) {
    std::string text = platform::FormatFixed(value, decimals);
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    if (text.size() <= 8) return text;
  }
  return value < 0 ? "-9999999" : "99999999";
}

// The written text's value: the scaling follows what a reader will see.
double ValueOf(std::string const& text) { return platform::ToDouble(text); }

// µ (Latin-1 or UTF-8) is not ASCII: EDF writes it as u.
std::string AsciiUnits(std::string units) {
  for (size_t at; (at = units.find("\xC2\xB5")) != std::string::npos;) units.replace(at, 2, "u");
  std::replace(units.begin(), units.end(), '\xB5', 'u');
  return units;
}

}  // namespace

struct EDFFileInfoType::Writer {
  platform::AtomicFile file;
  unsigned int rate = 0;  // samples a record and signal
  size_t sensors = 0;
  bool plus = false;
  std::vector<double> physMin;              // written values
  std::vector<double> step;                 // physical units a digital step
  std::vector<std::vector<float>> pending;  // samples not yet in a whole record
  long long records = 0;
  size_t annotationBytes = 0;
  std::map<long long, std::vector<std::string>> tals;  // by record
  std::vector<unsigned char> record;
  bool failed = false;

  int16_t Digital(size_t sensor, float value) const {
    const double d = std::round((value - physMin[sensor]) / step[sensor]) + kDigitalMin;
    if (!(d >= kDigitalMin)) return std::isnan(d) ? 0 : kDigitalMin;  // NaN stores 0
    return static_cast<int16_t>(d > kDigitalMax ? kDigitalMax : d);
  }

  // Record number `index` from pending samples [at, at + rate) of every sensor.
  void WriteRecord(size_t at, std::vector<std::string>* dropped) {
    record.resize(sensors * rate * 2 + annotationBytes);
    unsigned char* out = record.data();
    for (size_t s = 0; s < sensors; ++s) {
      float const* in = pending[s].data() + at;
      for (unsigned int i = 0; i < rate; ++i, out += 2) {
        const uint16_t v = static_cast<uint16_t>(Digital(s, in[i]));
        out[0] = static_cast<unsigned char>(v & 0xFF);
        out[1] = static_cast<unsigned char>(v >> 8);
      }
    }
    if (plus) {
      static const std::vector<std::string> none;
      auto found = tals.find(records);
      const std::string block = qexdrv::edf::MakeAnnotationBlock(
          records, found != tals.end() ? found->second : none, annotationBytes, dropped);
      std::memcpy(out, block.data(), annotationBytes);
      if (found != tals.end()) tals.erase(found);
    }
    if (!file.Write(record.data(), record.size())) failed = true;
    ++records;
  }
};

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
  const unsigned int rate = trace->GetMemDataSR() ? trace->GetMemDataSR() : 1;
  SetSR(rate, false);
  w->rate = rate;
  w->sensors = sensors.size();
  w->plus = m_nFormatType != etEDF;
  w->pending.resize(w->sensors);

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
        list.push_back(qexdrv::edf::MakeTAL(static_cast<double>(begin) / rate,
                                            static_cast<double>(std::max(end - begin, 0LL)) / rate,
                                            e->GetName()));
      }
    }
    for (auto const& [index, list] : w->tals) {
      size_t bytes = std::to_string(index).size() + 5;  // "+N.0\x14\x14\0"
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

  XTime const* start = trace->GetStartRecTime();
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

  std::string header;
  header.reserve(256 * static_cast<size_t>(ns + 1));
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

  std::vector<EDFSensInfo> infos(static_cast<size_t>(ns));
  auto set = [](char* field, size_t width, std::string const& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
    field[width] = 0;
  };
  size_t i = 0;
  for (SensorType const* s : sensors) {
    EDFSensInfo& info = infos[i];
    double m = std::max(std::fabs(s->GetMinDynamics()), std::fabs(s->GetMaxDynamics()));
    // A range of nothing stores a sample unit-for-unit around zero.
    if (!(m > 0) || !std::isfinite(m)) m = 0.5;
    std::string low = FitNumber(-m), high = FitNumber(m);
    set(info.label, 16, s->GetName());
    set(info.transducerType, 80, s->GetDescription());
    set(info.physDim, 8, AsciiUnits(s->GetMU()));
    set(info.physMin, 8, low);
    set(info.physMax, 8, high);
    set(info.digMin, 8, std::to_string(kDigitalMin));
    set(info.digMax, 8, std::to_string(kDigitalMax));
    set(info.prefiltering, 80, "");
    set(info.numSamples, 8, std::to_string(rate));
    set(info.reserved, 32, "");
    w->physMin.push_back(ValueOf(low));
    double step = (ValueOf(high) - ValueOf(low)) / (kDigitalMax - kDigitalMin);
    w->step.push_back(step > 0 ? step : 1.0);
    ++i;
  }
  if (w->plus) {
    EDFSensInfo& info = infos[i];
    set(info.label, 16, "EDF Annotations");
    set(info.transducerType, 80, "");
    set(info.physDim, 8, "");
    set(info.physMin, 8, "-4");
    set(info.physMax, 8, "4");
    set(info.digMin, 8, std::to_string(kDigitalMin));
    set(info.digMax, 8, std::to_string(kDigitalMax));
    set(info.prefiltering, 80, "");
    set(info.numSamples, 8, std::to_string(w->annotationBytes / 2));
    set(info.reserved, 32, "");
  }
  auto each = [&](auto member, size_t width) {
    for (EDFSensInfo const& info : infos) header.append(info.*member, width);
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
  m_vSensInfo = infos;
  if (!w->file.Write(header.data(), header.size())) return -50;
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
  for (; at + w->rate <= available; at += w->rate) w->WriteRecord(at, &m_vDropped);
  // The remainder waits for the next page, or for the end of the file.
  for (std::vector<float>& pending : w->pending)
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  // A page's records reach the disk now, so that a full disk is reported by
  // the append that met it.
  if (!w->file.Stream() || std::fflush(w->file.Stream()) != 0) w->failed = true;
  return w->failed ? -50 : 0;
}

int EDFFileInfoType::FinishWrite() {
  std::unique_ptr<Writer> w = std::move(m_pWriter);
  if (!w) return 0;
  if (!w->pending.empty() && !w->pending[0].empty()) {
    // The tail: a whole record, padded with zeros.
    for (std::vector<float>& pending : w->pending) pending.resize(w->rate, 0.0f);
    w->WriteRecord(0, &m_vDropped);
  }
  for (auto const& [index, list] : w->tals) m_vDropped.insert(m_vDropped.end(), list.begin(), list.end());
  std::FILE* f = w->file.Stream();
  std::string count = std::to_string(w->records);
  count.resize(8, ' ');
  if (!f || fseeko(f, 236, SEEK_SET) != 0 || std::fwrite(count.data(), 1, 8, f) != 8) w->failed = true;
  if (w->failed) {
    w->file.Abort();
    return -50;
  }
  return w->file.Commit() ? 0 : -50;
}
