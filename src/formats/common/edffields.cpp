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
  return up ? "99999999" : "-9999999";
}

double ValueOf(std::string const& text) { return platform::ToDouble(text); }

std::string AsciiUnits(std::string units) {
  for (size_t at; (at = units.find("\xC2\xB5")) != std::string::npos;) units.replace(at, 2, "u");
  std::replace(units.begin(), units.end(), '\xB5', 'u');
  return units;
}

RecordChoice ChooseRecord(long long length, unsigned rate, size_t bytesPerSample) {
  RecordChoice choice = ChooseRecord(std::vector<long long>{length}, {}, rate, bytesPerSample);
  if (choice.samples > 0) return choice;
  // No duration fits: one-second records, the last one padded.
  const long long second = rate ? rate : 1;
  return {second, "1", false, length > 0 ? (second - length % second) % second : 0};
}

RecordChoice ChooseRecord(std::vector<long long> const& lengths, std::vector<long long> const& room,
                          unsigned rate, size_t bytesPerSample) {
  RecordChoice second{static_cast<long long>(rate ? rate : 1), "1", true, 0};
  long long longestStretch = 0, total = 0;
  bool wholeSeconds = rate != 0;
  for (long long length : lengths) {
    longestStretch = std::max(longestStretch, length);
    total += std::max(0LL, length);
    wholeSeconds = wholeSeconds && length % rate == 0;
  }
  if (rate == 0 || total <= 0 || wholeSeconds) return second;
  constexpr long long kMaxField = 99999999;
  constexpr size_t kMaxRecordBytes = 61440;
  const size_t limit = std::max(kMaxRecordBytes, bytesPerSample * rate);
  const long long longest =
      std::min<long long>(kMaxField, static_cast<long long>(limit / std::max<size_t>(1, bytesPerSample)));
  RecordChoice best{0, "", false, 0};
  bool bestExact = false;
  double bestDistance = 0;
  for (long long d = 1; d <= longest; ++d) {
    long long records = 0, padding = 0;
    bool fits = true;
    for (size_t k = 0; k < lengths.size() && fits; ++k) {
      const long long length = std::max(0LL, lengths[k]);
      const long long n = (length + d - 1) / d;
      records += n;
      padding += n * d - length;
      // The padded record would run into the next stretch.
      if (k < room.size() && n * d - length > room[k]) fits = false;
    }
    // Longer records than the longest stretch only pad more.
    if (best.samples > 0 && d > longestStretch && padding > best.padding) break;
    if (!fits || records > kMaxField || (best.samples > 0 && padding > best.padding)) continue;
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
  return best;
}

StretchLayout LayOutStretches(std::vector<unsigned long long> const& positions,
                              std::vector<double> const& starts, long long length, unsigned factor,
                              unsigned rate, size_t bytesPerSample) {
  StretchLayout out;
  const size_t n = positions.size();
  if (n < 2 || starts.size() != n || positions[0] != 0 || length <= 0 || rate == 0) return out;
  const unsigned f = std::max(1u, factor);
  long long at = 0;
  for (size_t k = 0; k < n; ++k) {
    long long samples = 0;
    if (k + 1 < n) {
      if (positions[k + 1] <= positions[k]) return {};
      samples = static_cast<long long>((positions[k + 1] - positions[k] + f - 1) / f);
    } else {
      samples = length - at;
    }
    if (samples <= 0 || !std::isfinite(starts[k]) || (k > 0 && !(starts[k] > starts[k - 1]))) return {};
    out.firsts.push_back(at);
    out.lengths.push_back(samples);
    at += samples;
  }
  out.starts = starts;
  // The samples between a stretch's end and the next one's start, which its
  // padded record may fill (negative when the clocks overlap).
  std::vector<long long> room;
  for (size_t k = 0; k + 1 < n; ++k)
    room.push_back(static_cast<long long>(std::floor((starts[k + 1] - starts[k]) * rate + 1e-6)) -
                   out.lengths[k]);
  out.record = ChooseRecord(out.lengths, room, rate, bytesPerSample);
  return out;
}

}  // namespace edffields
