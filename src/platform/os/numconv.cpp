#include "platform/os/numconv.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <locale.h>
#include <stdlib.h>

namespace platform {

std::string FormatDouble(double value, int significantDigits) {
  if (significantDigits < 1) significantDigits = 1;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significantDigits);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The largest double has 309 digits before the point, so with a sign and the point up to 89
  // decimals fit for any finite value; a result too long for the buffer falls back to 17
  // significant digits.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return FormatDouble(value);
  return std::string(buf, r.ptr);
}

bool ParseDouble(std::string_view text, double& value, size_t* used) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no '+' and would read "-" itself; give it the unsigned part.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
  double v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // strtod gives infinity or zero here; ask it, under a C locale of our own.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string span(text.data() + i, r.ptr);
    v = strtod_l(span.c_str(), nullptr, cLocale);
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  // Counted from the start of text, so skipped blanks and the sign are included: " -1.5x" gives 5.
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return true;
}

double ToDouble(std::string_view text) {
  double v = 0;
  return ParseDouble(text, v) ? v : 0.0;
}

bool ParseInt(std::string_view text, long long& value, size_t* used) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digits = i;
  long long v = 0;
  bool overflow = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int d = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. With v = 922337203685477580,
    // a next digit 7 just fits, while 8 lowers the limit to 922337203685477579 and sets overflow.
    // The loop still runs on over the remaining digits, so *used covers the whole number.
    if (v > (std::numeric_limits<long long>::max() - d) / 10) overflow = true;
    if (!overflow) v = v * 10 + d;
  }
  // A text with no digit after the blanks and sign, such as "-" or an empty one, is not a number.
  if (i == digits) return false;
  if (overflow) v = std::numeric_limits<long long>::max();
  value = negative ? -v : v;
  if (used) *used = i;
  return true;
}

int ToInt(std::string_view text) {
  long long v = 0;
  if (!ParseInt(text, v)) return 0;
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace platform
