#include "formats/brainvision/bvamarkers.h"

#include <algorithm>
#include <climits>

#include "formats/common/units.h"
#include "platform/os/numconv.h"

namespace bva {

namespace {

constexpr size_t kKeyMax = 127;
constexpr size_t kValueMax = 1023;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int ToInt32(std::string_view field) {
  long long v = 0;
  platform::ParseInt(field, v);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

std::string EncodeCommas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ',')
      out += "\\1";
    else
      out.push_back(c);
  }
  return out;
}

std::string DecodeCommas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '1') {
      out.push_back(',');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  for (;;) {
    const size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
      fields.push_back(text.substr(pos));
      return fields;
    }
    fields.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
}

namespace {

constexpr char kMicro[] = "\xC2\xB5";
// The unit field of a channel without a unit ("not applicable").
constexpr char kNoUnit[] = "n/a";

}  // namespace

ChannelUnit ReadChannelUnit(std::string_view field) {
  // A channel without unit is in microvolts.
  const std::string text = qexdrv::Utf8Unit(field);
  if (text.empty()) return {std::string(kMicro) + "V", 1.0};
  const qexdrv::ShownUnit shown = qexdrv::ShownUnitOf(field);
  return {shown.unit, shown.factor};
}

std::string WrittenUnit(std::string_view unit, bool voltage) {
  const std::string text = qexdrv::Utf8Unit(unit);
  if (!text.empty()) return EncodeCommas(text);
  return voltage ? std::string(kMicro) + "V" : std::string(kNoUnit);
}

bool BeginsAsMarkerFile(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t end = text.find('\n');
  std::string squeezed;
  for (char c : text.substr(0, end))
    if (c != ' ' && c != '\t' && c != '\r')
      squeezed.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (std::string_view form : {"brainvisiondataexchangemarkerfile", "brainvisioncoredataexchangemarkerfile"})
    if (squeezed.compare(0, form.size(), form) == 0) return true;
  return false;
}

std::vector<std::string> KeptMarkerLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != ';') lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

std::vector<BVAMarkerInfo> ParseMarkers(std::vector<std::string> const& lines, int* segments,
                                        std::string* segmentDate, std::vector<SegmentMarker>* all) {
  std::vector<BVAMarkerInfo> markers;
  if (all) all->clear();
  if (segments) *segments = 0;
  if (segmentDate) segmentDate->clear();
  bool firstSegment = true;
  bool inMarkers = false;
  for (std::string const& line : lines) {
    if (line == "[Common Infos]" || line == "[Comment]") {
      inMarkers = false;
      continue;
    }
    if (line == "[Marker Infos]") {
      inMarkers = true;
      continue;
    }
    if (!inMarkers) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq > kKeyMax || eq < 2 || line[0] != 'M' || line[1] != 'k') continue;
    std::string_view value = std::string_view(line).substr(eq + 1);
    if (value.size() > kValueMax) value = value.substr(0, kValueMax);
    const std::vector<std::string_view> f = SplitFields(value);
    auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    BVAMarkerInfo m;
    m.type = DecodeCommas(field(0));
    if (EqualNoCase(m.type, "New Segment")) {
      if (segments) ++*segments;
      if (segmentDate && firstSegment) *segmentDate = std::string(field(5));
      firstSegment = false;
      if (all) all->push_back({ToInt32(field(2)), std::string(field(5))});
      continue;
    }
    m.description = DecodeCommas(field(1));
    m.position = ToInt32(field(2));
    m.size = ToInt32(field(3));
    m.channel = ToInt32(field(4));
    markers.push_back(std::move(m));
  }
  return markers;
}

bool ParseSegmentDate(std::string_view text, SegmentDate& date) {
  if (text.size() != 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto part = [text](size_t at, size_t width) {
    int v = 0;
    for (size_t i = at; i < at + width; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  SegmentDate d{part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2), part(14, 6)};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
      d.second > 60)
    return false;
  date = d;
  return true;
}

long long SegmentMicroseconds(SegmentDate const& d) {
  // Days from the civil date (the proleptic Gregorian calendar).
  const long long y = d.month <= 2 ? d.year - 1 : d.year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long m = d.month;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = era * 146097 + doe - 719468;
  return ((days * 24 + d.hour) * 60 + d.minute) * 60000000LL + d.second * 1000000LL + d.microsecond;
}

}  // namespace bva
