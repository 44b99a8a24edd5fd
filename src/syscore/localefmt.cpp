/*
 * Writes doubles and durations as text and reads numbers back. FormatFloat rounds on the exact
 * decimal digits, and the FloatToStr forms differ only in the mark they pass and in how they
 * return the text. The "Loc" forms ask the virtual GetDecimalChar at each call, so a derived
 * locale changes their mark by overriding that alone. Reading a localised number goes the other
 * way: the locale's mark becomes a dot before the conversion.
 */
#include "syscore/localefmt.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/os/numconv.h"
#include "syscore/spantext.h"

namespace {

// Every double's exact decimal expansion ends within this many decimals.
constexpr unsigned kExactDecimals = 1074;

// Rounds the exact value of the double half away from zero at the last
// decimal. (Adding half a unit and truncating, in double precision, would turn
// exact halves such as 2.25 or 2.75 down and could lose a digit.) A negative
// value keeps its minus sign when it rounds to zero, except with no decimals.
std::string FormatFloat(double value, unsigned int decimals, char mark) {
  if (!std::isfinite(value)) return platform::FormatDouble(value);
  if (decimals > kExactDecimals) decimals = kExactDecimals;
  // The largest double has 309 digits before the mark; with the mark and 1074 decimals that makes
  // 1384 characters, within the 1474 here. Each thread reuses its own buffer.
  static thread_local std::vector<char> exact(kExactDecimals + 400);
  const auto r = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                               std::chars_format::fixed, static_cast<int>(kExactDecimals));
  if (r.ec != std::errc()) return platform::FormatDouble(value);
  const std::string_view text(exact.data(), static_cast<size_t>(r.ptr - exact.data()));
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = text.substr(dot + 1);
  const size_t kept = decimals < fraction.size() ? decimals : fraction.size();

  std::string digits(whole);
  digits.append(fraction.substr(0, kept));
  // The digits are exact, so the first dropped one alone tells whether the rest is at least half:
  // 2.25 at one decimal keeps "22", drops a 5 and becomes "23".
  if (kept < fraction.size() && fraction[kept] >= '5') {
    // The carry runs left through nines: 9.96 at one decimal keeps "99", turns it into "00" and
    // needs a new leading 1, giving "100" and then "10.0".
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  digits.append(decimals - kept, '0');

  std::string out;
  const bool allZero = digits.find_first_not_of('0') == std::string::npos;
  // A value of -0.0 is not below zero, so it gets no sign.
  if (value < 0 && !(decimals == 0 && allZero)) out.push_back('-');
  out.append(digits, 0, digits.size() - decimals);
  if (decimals > 0) {
    out.push_back(mark);
    out.append(digits, digits.size() - decimals, std::string::npos);
  }
  return out;
}

// The size counts the terminator: "12.50" with size 4 gives "12.". With a null buffer or a size
// below 1 nothing is written.
char* CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  size_t n = text.size() < static_cast<size_t>(size) - 1 ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

}  // namespace

std::string syscore::SpanText(long long milliseconds, bool withMillis, std::string const& timeSep,
                              std::string const& decimalMark) {
  const bool negative = milliseconds < 0;
  // Negated as unsigned, since the lowest long long has no positive counterpart.
  const unsigned long long ms = negative ? 0ull - static_cast<unsigned long long>(milliseconds)
                                         : static_cast<unsigned long long>(milliseconds);
  const unsigned long long seconds = ms / 1000;
  char text[48];
  // Hours are not wrapped at a day: 90061000 ms gives "25:01:01".
  std::snprintf(text, sizeof text, "%02llu", seconds / 3600);
  std::string out = negative ? "-" : "";
  out += text;
  std::snprintf(text, sizeof text, "%02llu", seconds / 60 % 60);
  out += timeSep + text;
  std::snprintf(text, sizeof text, "%02llu", seconds % 60);
  out += timeSep + text;
  if (withMillis) {
    std::snprintf(text, sizeof text, "%03llu", ms % 1000);
    out += decimalMark + text;
  }
  return out;
}

GenericLocale::~GenericLocale() = default;

char* GenericLocale::GetTime(int seconds, char* buffer, int size, bool wrap24) const {
  // Widened so that the later product with 1000 cannot overflow an int.
  long long total = seconds;
  // The hours of the day alone: whole days are dropped (the sign stays).
  if (wrap24) total %= 86400;
  const std::string text = syscore::SpanText(total * 1000, false, std::string(1, GetTimeSep()));
  return CopyOut(text, buffer, size);
}

char* GenericLocale::FloatToStr(char* buffer, int size, double value, unsigned int decimals,
                                char mark) const {
  return CopyOut(FormatFloat(value, decimals, mark), buffer, size);
}

std::string GenericLocale::FloatToStr(double value, unsigned int decimals, char mark) const {
  std::string s = FormatFloat(value, decimals, mark);
  if (s.size() > 63) s.resize(63);
  return s;
}

char* GenericLocale::FloatToStrLoc(char* buffer, int size, double value, unsigned int decimals) const {
  return FloatToStr(buffer, size, value, decimals, GetDecimalChar());
}

std::string GenericLocale::FloatToStrLoc(double value, unsigned int decimals) const {
  return FloatToStr(value, decimals, GetDecimalChar());
}

char* GenericLocale::FloatToStrEng(char* buffer, int size, double value, unsigned int decimals) const {
  return FloatToStr(buffer, size, value, decimals, '.');
}

std::string GenericLocale::FloatToStrEng(double value, unsigned int decimals) const {
  return FloatToStr(value, decimals, '.');
}

double GenericLocale::StrToFloat(char* text) const { return text ? std::strtod(text, nullptr) : 0.0; }

double GenericLocale::StrLocToFloat(char* text) const {
  if (!text) return 0.0;
  std::string copy = text;
  const char mark = GetDecimalChar();
  if (mark != '.') {
    for (char& c : copy)
      if (c == mark) c = '.';
  }
  return platform::ToDouble(copy);
}

// The caller's text must be writable: with a comma as mark "2.5" becomes "2,5" in place, which
// StrLocToFloat turns back in its own copy and reads as 2.5.
double GenericLocale::StrEngToFloat(char* text) const {
  if (!text) return 0.0;
  const char mark = GetDecimalChar();
  for (char* p = text; *p; ++p)
    if (*p == '.') *p = mark;
  return StrLocToFloat(text);
}

char MSWinLocale::GetDecimalChar() const {
  const QByteArray mark = QLocale::system().decimalPoint().toUtf8();
  // A mark longer than one byte in UTF-8 does not fit the char returned, so the dot stands in.
  return mark.size() == 1 ? mark[0] : '.';
}
