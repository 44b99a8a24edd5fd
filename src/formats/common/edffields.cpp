// Header fields of the EDF layout shared by every writer of EDF files.
#include "formats/common/edffields.h"

#include <algorithm>
#include <cmath>

#include "platform/os/numconv.h"

namespace edffields {

void PutField(std::string& header, std::string const& text, size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  for (char& c : field)
    if (c == 0) c = ' ';
  field.resize(width, ' ');
  header += field;
}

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

namespace {

// The text of at most 8 characters in exponent form nearest `value` on the
// outer side ("4.295e+9" for 4294967040 upwards, "-4.30e+9" for its
// negative downwards); empty when none is.
std::string OutwardExponent(double value, bool up) {
  if (!std::isfinite(value) || value == 0) return {};
  for (int decimals = 6; decimals >= 0; --decimals) {
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, decimals);
    double mantissa = value / std::pow(10.0, exponent);
    mantissa = up ? std::ceil(mantissa * scale - 1e-9) / scale : std::floor(mantissa * scale + 1e-9) / scale;
    if (std::fabs(mantissa) >= 10) {
      mantissa /= 10;
      ++exponent;
    }
    std::string text = platform::FormatFixed(mantissa, decimals);
    text += exponent < 0 ? "e-" : "e+";
    text += std::to_string(std::abs(exponent));
    if (text.size() > 8) continue;
    // The text's value, as a reader takes it, must lie on the outer side.
    const double stated = ValueOf(text);
    if (up ? stated >= value : stated <= value) return text;
  }
  return {};
}

}  // namespace

std::string FitOutward(double value, bool up) {
  for (int decimals = 7; decimals >= 0; --decimals) {
    const double scale = std::pow(10.0, decimals);
    const double v = up ? std::ceil(value * scale - 1e-6) / scale : std::floor(value * scale + 1e-6) / scale;
    std::string text = platform::FormatFixed(v, decimals);
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    if (text.size() <= 8) return text;
  }
  // Beyond what 8 digits hold: the exponent form other writers use too.
  if (std::string text = OutwardExponent(value, up); !text.empty()) return text;
  return up ? "99999999" : "-9999999";
}

double ValueOf(std::string const& text) { return platform::ToDouble(text); }

std::string AsciiUnits(std::string units) {
  for (size_t at; (at = units.find("\xC2\xB5")) != std::string::npos;) units.replace(at, 2, "u");
  std::replace(units.begin(), units.end(), '\xB5', 'u');
  return units;
}

RecordChoice ChooseRecord(long long length, unsigned rate, size_t bytesPerSample) {
  RecordChoice second{static_cast<long long>(rate ? rate : 1), "1", true, 0};
  if (rate == 0 || length <= 0 || length % rate == 0) return second;
  constexpr long long kMaxField = 99999999;
  constexpr size_t kMaxRecordBytes = 61440;
  const size_t limit = std::max(kMaxRecordBytes, bytesPerSample * rate);
  const long long longest =
      std::min<long long>(kMaxField, static_cast<long long>(limit / std::max<size_t>(1, bytesPerSample)));
  RecordChoice best{0, "", false, 0};
  bool bestExact = false;
  double bestDistance = 0;
  for (long long d = 1; d <= longest; ++d) {
    // Longer records than the length only pad more.
    if (best.samples > 0 && d - length > best.padding) break;
    const long long records = (length + d - 1) / d;
    const long long padding = records * d - length;
    if (records > kMaxField || (best.samples > 0 && padding > best.padding)) continue;
    const std::string text = FitNumber(static_cast<double>(d) / rate);
    const double stated = ValueOf(text);
    // The field must give back exactly this many samples a record at the rate.
    if (!(stated > 0) || std::fabs(stated * rate - static_cast<double>(d)) > 1e-6) continue;
    const bool exact = static_cast<double>(d) / stated == static_cast<double>(rate);
    const double distance = std::fabs(std::log(static_cast<double>(d) / rate));
    const bool better =
        best.samples == 0 || padding < best.padding ||
        (exact != bestExact ? exact
                            : distance < bestDistance || (distance == bestDistance && d > best.samples));
    if (!better) continue;
    best = {d, text, padding == 0, padding};
    bestExact = exact;
    bestDistance = distance;
  }
  if (best.samples > 0) return best;
  // No duration fits: one-second records, the last one padded.
  second.whole = false;
  second.padding = (rate - length % rate) % rate;
  return second;
}

}  // namespace edffields
