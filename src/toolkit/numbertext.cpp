#include "toolkit/numbertext.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/os/numconv.h"
#include "syscore/localefmt.h"

namespace toolkit {

namespace {

// "d.ddddE+xx" with the exponent written with at least minExp digits.
std::string Scientific(double value, int precision, int minExp, bool trimZeros) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", std::max(0, precision - 1), value);
  std::string s(buf);
  const auto e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = std::atoi(s.c_str() + e + 1);
  if (trimZeros && mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  std::string digits = std::to_string(std::abs(exp));
  while (static_cast<int>(digits.size()) < minExp) digits.insert(0, "0");
  return mant + "E" + (exp < 0 ? "-" : "+") + digits;
}

std::string WithMark(std::string s, char mark) {
  std::replace(s.begin(), s.end(), '.', mark);
  return s;
}

}  // namespace

char UserDecimalMark() {
  const QString point = QLocale().decimalPoint();
  return point.isEmpty() ? '.' : point.at(0).toLatin1();
}

std::string FloatToStrF(double value, NumberFormat format, int precision, int digits, char mark) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  if (format == NumberFormat::Fixed) {
    const double magnitude = std::fabs(value);
    const int intDigits = magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    if (intDigits > precision) return WithMark(Scientific(value, precision, 0, false), mark);
    // Halves round away from zero, on the exact value of the double.
    return GenericLocale().FloatToStr(value, static_cast<unsigned>(digits), mark);
  }
  if (value == 0.0) return "0";
  char probe[64];
  std::snprintf(probe, sizeof probe, "%.*e", precision - 1, value);
  const int exp = std::atoi(std::string(probe).substr(std::string(probe).find('e') + 1).c_str());
  if (exp < -5 || exp >= precision) return WithMark(Scientific(value, precision, digits, true), mark);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exp), value);
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return WithMark(s, mark);
}

std::string FloatToStrF(double value, NumberFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, UserDecimalMark());
}

}  // namespace toolkit

namespace toolkit {

bool ReadUserNumber(const std::string& text, double& value) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  std::string s = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const char mark = UserDecimalMark();
  if (mark != '.') std::replace(s.begin(), s.end(), mark, '.');
  std::size_t used = 0;
  double v = 0;
  if (!platform::ParseDouble(s, v, &used) || used != s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace toolkit
