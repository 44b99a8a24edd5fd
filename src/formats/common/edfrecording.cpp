#include "formats/common/edfrecording.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "formats/common/cutshort.h"
#include "tracecore/recording/clocktext.h"

namespace qexdrv::edf {

void TellIfCutShort(Header const& header, std::string const& path) {
  // -1 records: a file still being written, its length unknown to its header.
  if (header.declaredRecords <= header.records) return;
  formats::TellCutShort(formats::CutShortText(path, header.records, header.declaredRecords, "data records",
                                              static_cast<double>(header.records) * header.duration));
}

std::string RatelessText(Header const& header, std::string const& path) {
  if (header.ratelessSignals <= 0) return {};
  std::string names;
  for (EDFSensInfo const& info : header.infos) {
    if (IsAnnotationLabel(info.label)) continue;
    std::string label = TrimField(info.label);
    for (char& c : label)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    names += (names.empty() ? "\"" : ", \"") + label + "\"";
  }
  const bool one = header.ratelessSignals == 1;
  return path + ": its data records last no time (\"duration of a data record\" 0), so its " +
         std::to_string(header.ratelessSignals) + (one ? " signal " : " signals ") + names +
         (one ? " has" : " have") + " no sampling rate and " + (one ? "is" : "are") +
         " left out. It opens with its annotations, dated by the records' onsets.";
}

unsigned int SignalRate(long long samples, double duration) {
  if (duration <= 0) return 0;
  const double rate = std::floor(static_cast<double>(samples) / duration + 1.1920928955078125e-07);
  return rate < 1 ? 0 : rate > 4e9 ? 4000000000u : static_cast<unsigned int>(rate);
}

void StripReferenceSuffix(char* label) {
  const size_t n = std::strlen(label);
  if (n <= 3) return;
  char* suffix = label + n - 3;
  if (suffix[0] == '-' && (suffix[1] | 0x20) == 'r' && (suffix[2] | 0x20) == 'f') suffix[0] = 0;
}

namespace {

bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string_view SensorNameOfLabel(std::string_view label) {
  if (label.size() <= 3 || strncasecmp(label.data(), "eeg", 3) != 0) return label;
  const size_t start = label.find_first_not_of(' ', 3);
  if (start == std::string_view::npos || IsNumber(label.substr(start))) return label;
  return label.substr(start);
}

int SignalTypeOfLabel(std::string_view label) {
  // The signal types of the EDF+ convention that name a sensor type, and the
  // spellings of them that files use.
  static constexpr struct {
    std::string_view word;
    int type;
  } kTypes[] = {{"EEG", 0x20001}, {"MEG", 0x20002},  {"EOG", 0x40002},  {"EMG", 0x40003},  {"ECG", 0x40004},
                {"EKG", 0x40004}, {"SaO2", 0x40005}, {"SpO2", 0x40005}, {"Resp", 0x40008}, {"Temp", 0x40009}};
  size_t start = 0;
  while (start < label.size() && label[start] == ' ') ++start;
  if (start == label.size()) return tracecore::TypeCode::Unknown;
  // The type stands alone or before a blank and the sensor's own name.
  size_t end = start;
  while (end < label.size() && label[end] != ' ') ++end;
  const std::string_view word = label.substr(start, end - start);
  // Every type word begins with three letters (most labels of numbered
  // electrodes, "E12", "A1", do not).
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (word.size() < 3 || !letter(word[0]) || !letter(word[1]) || !letter(word[2]))
    return tracecore::TypeCode::Unknown;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  const char first = lower(word[0]);
  for (auto const& t : kTypes) {
    if (first != lower(t.word[0])) continue;
    const size_t n = t.word.size();
    if (word.size() < n) continue;
    size_t k = 0;
    while (k < n && lower(word[k]) == lower(t.word[k])) ++k;
    if (k < n) continue;
    // A channel number may follow the word.
    while (k < word.size() && word[k] >= '0' && word[k] <= '9') ++k;
    if (k == word.size()) return t.type;
  }
  return tracecore::TypeCode::Unknown;
}

namespace {

// "X" stands for a subfield that is not known.
std::string Known(std::string const& word) { return word == "X" ? std::string() : word; }

// An EDF+ date "dd-MMM-yyyy" as "d/m/yyyy", the form the writer reads back;
// empty when it is no such date.
std::string DayMonthYear(std::string const& text) {
  if (text.size() != 11 || text[2] != '-' || text[6] != '-') return {};
  for (size_t i : {0u, 1u, 7u, 8u, 9u, 10u})
    if (text[i] < '0' || text[i] > '9') return {};
  const int day = std::stoi(text.substr(0, 2));
  const int year = std::stoi(text.substr(7, 4));
  const int month = MonthOfAbbreviation(std::string_view(text).substr(3, 3));
  if (month == 0 || day < 1 || day > 31) return {};
  return std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year);
}

}  // namespace

void ReadPatient(std::string const& field, bool plus, PatientRecord& patient) {
  // "code sex birthdate name": the name is the fourth word. Only EDF+ fixes
  // the other three and writes the name's blanks as '_'.
  std::istringstream words(field);
  std::string word[4];
  for (int i = 0; i < 4 && (words >> word[i]); ++i) word[i] = Known(word[i]);
  std::string name = word[3];
  // What the file does not know leaves what the caller gave the record.
  if (plus) {
    std::replace(name.begin(), name.end(), '_', ' ');
    if (!word[0].empty()) patient.SetPID(word[0].c_str());
    if (word[1] == "M" || word[1] == "F") patient.SetGender(word[1].c_str());
    const std::string birth = DayMonthYear(word[2]);
    if (!word[2].empty()) patient.SetBirthDate((birth.empty() ? word[2] : birth).c_str());
    // "Last, First" or "First Last".
    const size_t comma = name.find(',');
    const size_t blank = name.rfind(' ');
    std::string first, last = name;
    if (comma != std::string::npos) {
      // Either part may be "X", not known, as any subfield: "X,X" names no one.
      last = Known(TrimField(name.substr(0, comma)));
      first = Known(TrimField(name.substr(comma + 1)));
      if (first.empty() || last.empty()) name = first.empty() ? last : first;
    } else if (blank != std::string::npos) {
      first = name.substr(0, blank);
      last = name.substr(blank + 1);
    }
    first = TrimField(first);
    last = TrimField(last);
    if (!name.empty()) {
      patient.SetFirstName(first.c_str());
      patient.SetLastName(last.c_str());
    }
  }
  // Set last: the name stays as the file gives it.
  patient.SetFullName(name.c_str());
}

bool HasPatientSubfields(std::string const& field) {
  std::istringstream words(field);
  std::string word[4];
  for (int i = 0; i < 4; ++i)
    if (!(words >> word[i])) return false;
  return (word[1] == "M" || word[1] == "F" || word[1] == "X") &&
         (word[2] == "X" || !DayMonthYear(word[2]).empty());
}

std::string PatientFieldText(std::string_view field) {
  std::istringstream words{std::string(field.substr(0, field.find('\0')))};
  std::string word, text;
  while (words >> word)
    if (word != "X") text += (text.empty() ? "" : " ") + word;
  return text;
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
