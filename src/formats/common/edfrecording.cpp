#include "formats/common/edfrecording.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/common/cutshort.h"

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
  for (auto const& t : kTypes)
    if (strcasecmp(word.c_str(), t.word) == 0) return t.type;
  return tracecore::TypeCode::Unknown;
}

std::string DatedTime::GetString(DTMode mode) const {
  const long long res = m_resolution ? m_resolution : 1;
  long long whole = m_ticks / res;
  long long rest = m_ticks % res;
  if (rest < 0) rest += res, --whole;
  // The start's own fraction of a second (the first record's start) counts too.
  long long ms =
      (rest * 1000 + res / 2) / res + (m_nMillisecond > 0 && m_nMillisecond < 1000 ? m_nMillisecond : 0);
  while (ms >= 1000) ms -= 1000, ++whole;
  long long t = m_nHour * 3600LL + m_nMinute * 60LL + m_nSecond + whole;
  t %= 86400;
  if (t < 0) t += 86400;
  const int hours = static_cast<int>(t / 3600 % 24);
  const int minutes = static_cast<int>(t / 60 % 60);
  const int seconds = static_cast<int>(t % 60);
  char const* sep = sTimeSep.c_str();
  char text[64];
  switch (mode) {
    case dtTimeMs:
      std::snprintf(text, sizeof text, "%02d%s%02d%s%02d.%03d", hours, sep, minutes, sep, seconds,
                    static_cast<int>(ms));
      break;
    case dtDate:
      std::snprintf(text, sizeof text, "%u/%u/%d", m_nDay, m_nMonth, m_nYear);
      break;
    case dtDateTime:
      std::snprintf(text, sizeof text, "%u/%u/%d, %02d%s%02d%s%02d", m_nDay, m_nMonth, m_nYear, hours, sep,
                    minutes, sep, seconds);
      break;
    case dtDateTimeMs:
      std::snprintf(text, sizeof text, "%u/%u/%d, %02d%s%02d%s%02d.%03d", m_nDay, m_nMonth, m_nYear, hours,
                    sep, minutes, sep, seconds, static_cast<int>(ms));
      break;
    default:
      std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", hours, sep, minutes, sep, seconds);
  }
  return text;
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
