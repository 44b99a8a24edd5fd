#include "formats/common/edfrecording.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/common/cutshort.h"
#include "tracecore/recording/clocktext.h"

namespace qexdrv::edf {

void TellIfCutShort(Header const& header, std::string const& path) {
  // -1 records: a file still being written, its length unknown to its header.
  if (header.declaredRecords <= header.records) return;
  formats::TellCutShort(formats::CutShortText(path, header.records, header.declaredRecords, "data records",
                                              static_cast<double>(header.records) * header.duration));
}

unsigned int SignalRate(long long samples, double duration) {
  if (duration <= 0) return 0;
  const double rate = std::floor(static_cast<double>(samples) / duration + 1.1920928955078125e-07);
  return rate < 1 ? 0 : rate > 4e9 ? 4000000000u : static_cast<unsigned int>(rate);
}

void StripReferenceSuffix(char* label) {
  const size_t n = std::strlen(label);
  if (n > 3 && strcasecmp(label + n - 3, "-RF") == 0) label[n - 3] = 0;
}

namespace {

bool IsNumber(std::string const& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string SensorNameOfLabel(std::string const& label) {
  if (label.size() <= 3 || strncasecmp(label.c_str(), "eeg", 3) != 0) return label;
  const size_t start = label.find_first_not_of(' ', 3);
  if (start == std::string::npos || IsNumber(label.substr(start))) return label;
  return label.substr(start);
}

int SignalTypeOfLabel(std::string const& label) {
  // The signal types of the EDF+ convention that name a sensor type, and the
  // spellings of them that files use.
  static constexpr struct {
    char const* word;
    int type;
  } kTypes[] = {{"EEG", 0x20001}, {"MEG", 0x20002},  {"EOG", 0x40002},  {"EMG", 0x40003},  {"ECG", 0x40004},
                {"EKG", 0x40004}, {"SaO2", 0x40005}, {"SpO2", 0x40005}, {"Resp", 0x40008}, {"Temp", 0x40009}};
  const size_t start = label.find_first_not_of(' ');
  if (start == std::string::npos) return tracecore::TypeCode::Unknown;
  // The type stands alone or before a blank and the sensor's own name.
  const std::string word = label.substr(start, label.find(' ', start) - start);
  for (auto const& t : kTypes) {
    const size_t n = std::strlen(t.word);
    if (word.size() >= n && strncasecmp(word.c_str(), t.word, n) == 0 &&
        (word.size() == n || IsNumber(word.substr(n))))
      return t.type;
  }
  return tracecore::TypeCode::Unknown;
}

std::string DatedTime::GetString(DTMode mode) const {
  const long long res = m_resolution ? m_resolution : 1;
  long long whole = m_ticks / res;
  long long rest = m_ticks % res;
  if (rest < 0) rest += res, --whole;
  long long ms = (rest * 1000 + res / 2) / res;
  if (ms >= 1000) ms -= 1000, ++whole;
  // The clock runs on from the start's time of day, and the date with it.
  const long long t = m_nHour * 3600LL + m_nMinute * 60LL + m_nSecond + whole;
  return tracecore::DatedClockText(m_nYear, m_nMonth, m_nDay, t * 1000 + m_nMillisecond + ms, mode, sTimeSep);
}

void DatedTime::SetDate(unsigned int day, unsigned int month, int year) {
  m_nDay = static_cast<int>(day);
  m_nMonth = static_cast<int>(month);
  m_nYear = year;
}

void DatedTime::SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) {
  m_nHour = static_cast<int>(hour);
  m_nMinute = static_cast<int>(minute);
  m_nSecond = static_cast<int>(second);
  m_nMillisecond = static_cast<int>(ms);
}

}  // namespace qexdrv::edf
