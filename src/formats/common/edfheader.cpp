#include "formats/common/edfheader.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "formats/common/units.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/openfailure.h"

namespace qexdrv::edf {

namespace {

// The field less its leading blanks and its final blanks and zeroes, where it stands.
std::string_view Trimmed(std::string_view field) {
  size_t end = field.size();
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == 0)) --end;
  size_t begin = 0;
  while (begin < end && field[begin] == ' ') ++begin;
  return field.substr(begin, end - begin);
}

// A whole integer field: digits with an optional sign, nothing after but blanks.
bool FieldInt(std::string_view field, long long& value) {
  const std::string_view text = Trimmed(field);
  // Digits with an optional sign, too few to overflow: read here.
  if (!text.empty() && text.size() <= 18) {
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    const size_t first = i;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    if (i == text.size() && i > first) {
      value = text[0] == '-' ? -v : v;
      return true;
    }
  }
  size_t used = 0;
  if (text.empty() || !platform::ParseInt(text, value, &used)) return false;
  return text.find_first_not_of(' ', used) == std::string_view::npos;
}

bool FieldDouble(std::string_view field, double& value) {
  const std::string_view text = Trimmed(field);
  // A plain decimal of a few digits (as most physical ranges are written)
  // read as digits over a power of ten: both exact as doubles, the one
  // division rounds as the general conversion does.
  if (!text.empty() && text.size() <= 15) {
    static constexpr double kTens[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    long long digits = 0;
    size_t before = 0, after = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++before)
      digits = digits * 10 + (text[i] - '0');
    const bool dot = i < text.size() && text[i] == '.';
    if (dot)
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++after)
        digits = digits * 10 + (text[i] - '0');
    if (i == text.size() && before > 0 && (!dot || after > 0)) {
      const double v = static_cast<double>(digits) / kTens[after];
      value = text[0] == '-' ? -v : v;
      return true;
    }
  }
  size_t used = 0;
  if (text.empty() || !platform::ParseDouble(text, value, &used)) return false;
  return std::isfinite(value) && text.find_first_not_of(' ', used) == std::string_view::npos;
}

// Zero bytes of a word of eight field bytes read as blanks.
constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
std::uint64_t ZerosAsBlanks(std::uint64_t word) {
  // 0x80 in each byte that is zero (exact: no carry crosses a byte), moved down to 0x20.
  const std::uint64_t zeros = ~(((word & kLow7) + kLow7) | word | kLow7);
  return word | zeros >> 2;
}

// The width known when compiled, a multiple of eight (every field of a
// signal header): eight bytes at a time in a register. The end of the text is
// found in the input first, so that every word of the output is stored once
// and never read back (bytes or words stored and then read as a wider word
// stall the store).
template <size_t kWidth, bool kTrim>
void CopyField(char* out, unsigned char const* in) {
  static_assert(kWidth % 8 == 0, "signal header fields are whole words");
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i < kWidth; ++i) {
      const char c = static_cast<char>(in[i]);
      out[i] = c == 0 ? ' ' : c;
    }
    out[kWidth] = 0;
    if constexpr (kTrim)
      for (size_t end = kWidth; end > 0 && out[end - 1] == ' ';) out[--end] = 0;
    return;
  }
  constexpr size_t kWords = kWidth / 8;
  auto word = [in](size_t w) {
    std::uint64_t value;
    std::memcpy(&value, in + 8 * w, 8);
    return ZerosAsBlanks(value);
  };
  // The words that hold text, and of the last of them the bytes below its
  // final blanks (the end of the text is the word's highest bytes).
  size_t kept = kWords;
  std::uint64_t lastMask = ~std::uint64_t{0};
  if constexpr (kTrim) {
    while (kept > 0 && word(kept - 1) == kBlanks) --kept;
    if (kept > 0) lastMask >>= 8 * (std::countl_zero(word(kept - 1) ^ kBlanks) / 8);
  }
  for (size_t w = 0; w < kWords; ++w) {
    std::uint64_t value = w < kept ? word(w) : 0;
    if (w + 1 == kept) value &= lastMask;
    std::memcpy(out + 8 * w, &value, 8);
  }
  out[kWidth] = 0;
}

int TwoDigits(std::string_view text, size_t at, bool* valid = nullptr) {
  if (valid) *valid = false;
  if (text.size() < at + 2) return 0;
  long long value = 0;
  if (!platform::ParseInt(text.substr(at, 2), value)) return 0;
  if (valid) *valid = true;
  return static_cast<int>(value);
}

int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

void RemoveFinalSpaces(char* text, int length) {
  if (!text) return;
  int end = static_cast<int>(strnlen(text, static_cast<size_t>(length < 0 ? 0 : length)));
  while (end > 0 && text[end - 1] == ' ') text[--end] = 0;
}

void FinalZeroes2Space(char* text, int length) {
  if (!text) return;
  for (int i = length - 1; i >= 0 && (text[i] == 0 || text[i] == ' '); --i) text[i] = ' ';
}

std::string TrimField(std::string_view field) { return std::string(Trimmed(field)); }

namespace {
char const* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
}  // namespace

char const* MonthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

int MonthOfAbbreviation(std::string_view text) {
  if (text.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (strncasecmp(text.data(), kMonths[m], 3) == 0) return m + 1;
  return 0;
}

int FourDigitYear(int twoDigits, bool twoDigitsValid, std::string_view recording) {
  const int byRule = twoDigits >= 85 ? 1900 + twoDigits : 2000 + twoDigits;
  // "Startdate dd-MMM-yyyy": the year at characters 17-20.
  constexpr std::string_view kStart = "Startdate ";
  if (recording.substr(0, kStart.size()) != kStart || recording.size() < 21 || recording[12] != '-' ||
      recording[16] != '-')
    return byRule;
  const std::string_view digits = recording.substr(17, 4);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return byRule;
  long long year = 0;
  if (!platform::ParseInt(digits, year)) return byRule;
  if (recording.size() > 21 && recording[21] != ' ') return byRule;
  // A recording field that contradicts the date field is not trusted.
  if (twoDigitsValid && year % 100 != twoDigits) return byRule;
  return static_cast<int>(year);
}

bool IsAnnotationLabel(char const* label) {
  if (!label) return false;
  while (*label == ' ') ++label;
  // Neither 'E' nor 'B' in either case: no annotation label (most signals).
  const char first = static_cast<char>(*label | 0x20);
  if (first != 'e' && first != 'b') return false;
  // "EDF ..." and "BDF ...": a second letter other than 'D' (an "EEG" label) is none either.
  if ((label[1] | 0x20) != 'd') return false;
  // The label less its final blanks, read where it stands.
  std::string_view text(label);
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return false;
  text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
  constexpr size_t kLength = sizeof "EDF Annotations" - 1;
  return text.size() == kLength && (strncasecmp(text.data(), "EDF Annotations", kLength) == 0 ||
                                    strncasecmp(text.data(), "BDF Annotations", kLength) == 0);
}

int ParseHeader(unsigned char const* data, size_t size, long long fileSize, int bytesPerSample, Header& out) {
  out = Header();
  if (!data || size < kFixedHeaderBytes || fileSize < static_cast<long long>(kFixedHeaderBytes))
    return kErrTruncated;
  auto field = [data](size_t at, size_t width) {
    return std::string_view(reinterpret_cast<char const*>(data) + at, width);
  };
  out.version = std::string(field(0, 8));
  out.dateText = std::string(field(168, 8));
  out.timeText = std::string(field(176, 8));
  out.patient = TrimField(field(8, 80));
  out.recording = TrimField(field(88, 80));
  const std::string_view date = field(168, 8);
  out.day = TwoDigits(date, 0);
  out.month = TwoDigits(date, 3);
  bool yearValid = false;
  out.year = TwoDigits(date, 6, &yearValid);
  const std::string_view time = field(176, 8);
  bool hourValid = false, minuteValid = false, secondValid = false;
  out.hour = TwoDigits(time, 0, &hourValid);
  out.minute = TwoDigits(time, 3, &minuteValid);
  out.second = TwoDigits(time, 6, &secondValid);
  bool dayValid = false, monthValid = false;
  (void)TwoDigits(date, 0, &dayValid);
  (void)TwoDigits(date, 3, &monthValid);
  out.reserved = std::string(field(192, 44));

  // A damaged field may hold any byte: shown as read where it is printable.
  auto shown = [](std::string_view value) {
    std::string text = TrimField(value);
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return "\"" + text + "\"";
  };
  auto bad = [&out, &shown](std::string const& name, std::string_view value, std::string const& why = {}) {
    out.badField = name + " holds " + shown(value) + why;
    return kErrNumbers;
  };
  long long signals = 0;
  if (!FieldInt(field(184, 8), out.headerBytes))
    return bad("\"number of bytes in header record\"", field(184, 8));
  if (!FieldInt(field(236, 8), out.declaredRecords) || out.declaredRecords < -1)
    return bad("\"number of data records\"", field(236, 8));
  // A record of no duration gives no sampling rate (an annotation-only file
  // is judged below); -1 records means "unknown" in a file still being written.
  if (!FieldDouble(field(244, 8), out.duration) || out.duration < 0)
    return bad("\"duration of a data record\"", field(244, 8));
  if (!FieldInt(field(252, 4), signals) || signals < 0 || signals > kMaxSignals)
    return bad("\"number of signals\"", field(252, 4));
  out.signals = static_cast<int>(signals);
  const long long needed = static_cast<long long>(kFixedHeaderBytes + kSignalHeaderBytes * out.signals);
  if (out.headerBytes < needed) return bad("\"number of bytes in header record\"", field(184, 8));
  if (size < static_cast<size_t>(needed) || fileSize < out.headerBytes) return kErrTruncated;

  const size_t ns = static_cast<size_t>(out.signals);
  // Every byte of every field is written below: no need to clear them first.
  out.infos.reserve(ns);
  for (size_t i = 0; i < ns; ++i) out.infos.emplace_back(EDFSensInfo::Unfilled());
  out.numbers.resize(ns);
  size_t at = kFixedHeaderBytes;
  auto each = [&](auto width, auto member, auto trim) {
    constexpr size_t kWidth = decltype(width)::value;
    for (size_t i = 0; i < ns; ++i)
      CopyField<kWidth, decltype(trim)::value>(out.infos[i].*member, data + at + i * kWidth);
    at += ns * kWidth;
  };
  using Trim = std::true_type;
  using AsStored = std::false_type;
  each(std::integral_constant<size_t, 16>(), &EDFSensInfo::label, Trim());
  each(std::integral_constant<size_t, 80>(), &EDFSensInfo::transducerType, Trim());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::physDim, Trim());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::physMin, AsStored());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::physMax, AsStored());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::digMin, AsStored());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::digMax, AsStored());
  each(std::integral_constant<size_t, 80>(), &EDFSensInfo::prefiltering, Trim());
  each(std::integral_constant<size_t, 8>(), &EDFSensInfo::numSamples, Trim());
  each(std::integral_constant<size_t, 32>(), &EDFSensInfo::reserved, AsStored());

  // One record must fit in memory many times over: a bound far above any
  // real recording (about 60 MB a record).
  constexpr long long kMaxRecordBytes = 64LL << 20;
  long long offset = 0, allMax = 0;
  for (size_t i = 0; i < ns; ++i) {
    EDFSensInfo const& info = out.infos[i];
    SignalNumbers& n = out.numbers[i];
    auto signalField = [&](char const* name) {
      return "\"" + std::string(name) + "\" of signal " + std::to_string(i + 1) + " (" + shown(info.label) +
             ")";
    };
    // A field's whole width: zeroes stand only at its end, which reading skips.
    auto whole = [](auto const& field) { return std::string_view(field, sizeof field - 1); };
    if (!FieldInt(whole(info.numSamples), n.samples) || n.samples < 1 || n.samples > kMaxRecordBytes)
      return bad(signalField("nr of samples in each data record"), info.numSamples);
    const bool annotation = IsAnnotationLabel(info.label);
    // An annotation signal carries text: its numbers are not used for scaling.
    if (!FieldDouble(whole(info.physMin), n.physMin) || !FieldDouble(whole(info.physMax), n.physMax) ||
        !FieldInt(whole(info.digMin), n.digMin) || !FieldInt(whole(info.digMax), n.digMax)) {
      if (!annotation) {
        double d = 0;
        long long k = 0;
        if (!FieldDouble(info.physMin, d)) return bad(signalField("physical minimum"), info.physMin);
        if (!FieldDouble(info.physMax, d)) return bad(signalField("physical maximum"), info.physMax);
        if (!FieldInt(info.digMin, k)) return bad(signalField("digital minimum"), info.digMin);
        return bad(signalField("digital maximum"), info.digMax);
      }
      n.physMin = -1, n.physMax = 1, n.digMin = -32768, n.digMax = 32767;
    }
    if (n.digMax <= n.digMin) {
      if (!annotation)
        return bad(signalField("digital maximum"), info.digMax,
                   ", not above its \"digital minimum\" " + shown(info.digMin));
      n.digMin = -32768, n.digMax = 32767;
    }
    n.gain = (n.physMax - n.physMin) / static_cast<double>(n.digMax - n.digMin);
    n.offset = n.physMin - static_cast<double>(n.digMin) * n.gain;
    n.byteOffset = offset;
    offset += n.samples * bytesPerSample;
    if (offset > kMaxRecordBytes)
      return bad(signalField("nr of samples in each data record"), info.numSamples);
    // The rate comes from the signals: an annotation signal may be the longest.
    if (!annotation && n.samples > out.maxSamples) out.maxSamples = n.samples;
    if (!annotation) ++out.dataSignals;
    if (n.samples > allMax) allMax = n.samples;
  }
  // Records of no duration give their data signals no rate. Beside an
  // annotation signal (a device's event file, a checksum signal beside its
  // annotations) those signals are left out and the file opens as one of
  // annotations only; without one there is nothing to show.
  if (out.duration <= 0 && out.dataSignals > 0 && out.dataSignals < out.signals) {
    out.ratelessSignals = out.dataSignals;
    out.dataSignals = 0;
    out.maxSamples = 0;
  }
  if (out.duration <= 0 && (out.dataSignals > 0 || out.signals == 0))
    return bad("\"duration of a data record\"", field(244, 8));
  // Fewer samples than seconds a record (a pulse oximeter's one in 4 s): the
  // recording runs at the least whole rate that gives a record a whole number
  // of samples, and the loader holds each sample over its share of the record.
  if (out.dataSignals > 0 &&
      static_cast<double>(out.maxSamples) / out.duration + 1.1920928955078125e-07 < 1) {
    long long samples = 0;
    for (int rate = 1; rate <= 1000 && samples == 0; ++rate) {
      const double a = rate * out.duration;
      if (std::fabs(a - std::round(a)) < 1e-6 * a) samples = std::llround(a);
    }
    if (samples == 0) return kErrSlowRate;
    out.maxSamples = samples;
  }
  const bool plus =
      strncasecmp(out.reserved.c_str(), "EDF+", 4) == 0 || strncasecmp(out.reserved.c_str(), "BDF+", 4) == 0;
  out.fullYear =
      FourDigitYear(out.year, yearValid, plus ? std::string_view(out.recording) : std::string_view());
  if (out.maxSamples == 0) out.maxSamples = allMax;
  out.recordBytes = offset;
  // A start that is no calendar date would be shown and written on as an
  // invented one (day 0 of month 0). After 2084 the date field's year reads
  // "yy" and the EDF+ Startdate gives it.
  const bool yearKnown = yearValid || out.fullYear >= 2085;
  if (!dayValid || !monthValid || !yearKnown || out.month < 1 || out.month > 12 || out.day < 1 ||
      out.day > DaysInMonth(out.month, out.fullYear))
    return kErrDate;
  if (!hourValid || !minuteValid || !secondValid || out.hour < 0 || out.hour > 23 || out.minute < 0 ||
      out.minute > 59 || out.second < 0 || out.second > 59)
    return kErrTime;

  if (out.dataSignals > 0 && static_cast<double>(out.maxSamples) / out.duration > tracecore::kMaxSamplingRate)
    return kErrRate;
  const long long present = out.recordBytes > 0 ? (fileSize - out.headerBytes) / out.recordBytes : 0;
  out.records = out.declaredRecords < 0 ? present : std::min(out.declaredRecords, present);
  // Records were promised (or left unknown) and not one is whole: opened, it
  // would show an empty recording.
  if (out.dataSignals > 0 && out.declaredRecords != 0 && out.records == 0) return kErrNoRecord;
  return 0;
}

void ScaleVoltagesToMicrovolts(Header& header) {
  // Signals mostly share one dimension: its unit found once.
  char last[sizeof EDFSensInfo::physDim] = {};
  ShownUnit shown;
  bool known = false;
  for (size_t i = 0; i < header.infos.size() && i < header.numbers.size(); ++i) {
    EDFSensInfo& info = header.infos[i];
    if (IsAnnotationLabel(info.label)) continue;
    if (!known || std::memcmp(last, info.physDim, sizeof last) != 0) {
      std::memcpy(last, info.physDim, sizeof last);
      shown = ShownUnitOf(info.physDim);
      known = true;
    }
    if (shown.unit.size() >= sizeof info.physDim) continue;
    std::memset(info.physDim, 0, sizeof info.physDim);
    std::memcpy(info.physDim, shown.unit.data(), shown.unit.size());
    if (shown.factor == 1.0) continue;
    SignalNumbers& n = header.numbers[i];
    n.physMin *= shown.factor;
    n.physMax *= shown.factor;
    n.gain *= shown.factor;
    n.offset *= shown.factor;
  }
}

namespace {

// `size` bytes from `offset` of a regular file, read where they lie (the
// stream's position is left alone: every later read of the file seeks).
bool ReadAt(int fd, unsigned char* out, size_t size, long long offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n =
        pread(fd, out + done, size - done, static_cast<off_t>(offset + static_cast<long long>(done)));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int ReadHeader(std::FILE* file, int bytesPerSample, Header& out) {
  out = Header();
  if (!file) return kErrTruncated;
  // A regular file's size is known without moving to its end, and its header
  // is read where it lies; another file (a pipe) is read from its start on.
  long long fileSize = -1;
  struct stat st;
  const int fd = fileno(file);
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) {
    fileSize = static_cast<long long>(st.st_size);
  } else {
    if (fseeko(file, 0, SEEK_END) != 0) return kErrTruncated;
    fileSize = ftello(file);
  }
  if (fileSize < static_cast<long long>(kFixedHeaderBytes) || (!regular && fseeko(file, 0, SEEK_SET) != 0))
    return kErrTruncated;
  // The bytes from `offset` on, which follow those read before.
  auto read = [&](unsigned char* to, size_t size, long long offset) {
    return regular ? ReadAt(fd, to, size, offset) : std::fread(to, 1, size, file) == size;
  };
  unsigned char fixed[kFixedHeaderBytes];
  if (!read(fixed, sizeof fixed, 0)) return kErrTruncated;
  long long signals = 0;
  std::string_view count(reinterpret_cast<char const*>(fixed) + 252, 4);
  // The signal headers follow when the count is sound; ParseHeader judges it.
  if (FieldInt(count, signals) && signals > 0 && signals <= kMaxSignals) {
    const size_t total = kFixedHeaderBytes + kSignalHeaderBytes * static_cast<size_t>(signals);
    if (static_cast<long long>(total) <= fileSize) {
      // Every byte is read over: no need to clear them first.
      const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(total);
      std::memcpy(bytes.get(), fixed, sizeof fixed);
      if (!read(bytes.get() + kFixedHeaderBytes, total - kFixedHeaderBytes,
                static_cast<long long>(kFixedHeaderBytes)))
        return kErrTruncated;
      return ParseHeader(bytes.get(), total, fileSize, bytesPerSample, out);
    }
  }
  return ParseHeader(fixed, sizeof fixed, fileSize, bytesPerSample, out);
}

}  // namespace qexdrv::edf
