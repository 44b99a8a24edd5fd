#include "formats/common/edftal.h"

#include <cmath>
#include <string_view>

#include "platform/os/numconv.h"

namespace qexdrv::edf {

namespace {

constexpr char kDuration = 0x15;
constexpr char kEnd = 0x14;

double Seconds(std::string_view text) {
  double value = 0;
  return platform::ParseDouble(text, value) ? value : 0.0;
}

// Whether the text opens with an onset: a sign, digits with a decimal point
// or without, and the byte that ends an onset.
bool OpensWithOnset(std::string_view text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  size_t at = 1, digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  }
  return digits > 0 && at < text.size() && (text[at] == kEnd || text[at] == kDuration);
}

// One list's annotations; where the next list begins in `tal` when this one
// ran into it without its zero (npos otherwise).
size_t ParseOneTAL(std::string_view tal, std::vector<TALAnnotation>& out) {
  const size_t onsetEnd = tal.find_first_of(std::string_view("\x14\x15", 2));
  TALAnnotation a;
  a.onset = Seconds(tal.substr(0, onsetEnd));
  if (onsetEnd == std::string_view::npos) return std::string_view::npos;
  size_t at = onsetEnd;
  if (tal[at] == kDuration) {
    const size_t durationEnd = tal.find(kEnd, at + 1);
    if (durationEnd == std::string_view::npos) return std::string_view::npos;
    a.hasDuration = true;
    a.duration = Seconds(tal.substr(at + 1, durationEnd - at - 1));
    at = durationEnd;
  }
  // tal[at] ends the onset (and duration); texts follow, each ended by \x14.
  ++at;
  while (at < tal.size()) {
    const size_t end = tal.find(kEnd, at);
    if (end == std::string_view::npos) break;
    // Some clinical writers leave out the zero that ends a list: an onset
    // right after the \x14\x14 that closes one opens the next.
    if (end == at && OpensWithOnset(tal.substr(end + 1))) return end + 1;
    if (end > at) {
      a.text.assign(tal.substr(at, end - at));
      out.push_back(a);
    }
    at = end + 1;
  }
  return std::string_view::npos;
}

void ParseTAL(std::string_view tal, std::vector<TALAnnotation>& out) {
  for (size_t next = ParseOneTAL(tal, out); next != std::string_view::npos; next = ParseOneTAL(tal, out))
    tal.remove_prefix(next);
}

}  // namespace

void ParseTALBlock(unsigned char const* data, size_t size, std::vector<TALAnnotation>& out) {
  if (!data) return;
  std::string_view block(reinterpret_cast<char const*>(data), size);
  size_t at = 0;
  while (at < block.size()) {
    const size_t end = block.find('\0', at);
    if (end == std::string_view::npos) break;  // not ended before the block's end
    if (end > at) ParseTAL(block.substr(at, end - at), out);
    at = end + 1;
  }
}

bool ParseRecordStart(unsigned char const* data, size_t size, double& seconds) {
  if (!data) return false;
  std::string_view block(reinterpret_cast<char const*>(data), size);
  const size_t end = block.find('\0');
  if (end == std::string_view::npos) return false;
  const std::string_view tal = block.substr(0, end);
  // An onset, then an empty annotation list.
  const size_t onsetEnd = tal.find_first_of(std::string_view("\x14\x15", 2));
  if (onsetEnd == 0 || onsetEnd == std::string_view::npos || tal.substr(onsetEnd, 2) != "\x14\x14")
    return false;
  if (tal[0] != '+' && tal[0] != '-') return false;
  double value = 0;
  if (!platform::ParseDouble(tal.substr(0, onsetEnd), value) || !std::isfinite(value)) return false;
  seconds = value;
  return true;
}

std::string FormatTALSeconds(double seconds) {
  std::string text = platform::FormatFixed(seconds, 9);
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  size_t keep = text.size();
  while (keep > dot + 4 && text[keep - 1] == '0') --keep;
  text.resize(keep);
  return text;
}

std::string MakeTAL(double onset, double duration, std::string const& text) {
  std::string clean = text;
  for (char& c : clean)
    if (c == 0 || c == kEnd || c == kDuration) c = ' ';
  std::string tal = onset < 0 ? "" : "+";
  tal += FormatTALSeconds(onset);
  tal += kDuration;
  tal += FormatTALSeconds(duration);
  tal += kEnd;
  tal += clean;
  tal += kEnd;
  return tal;
}

std::string MakeAnnotationBlock(double recordStart, std::vector<std::string> const& tals, size_t size,
                                std::vector<std::string>* dropped, double fraction) {
  const bool whole = fraction <= 0 && recordStart == std::floor(recordStart) && recordStart < 1e15;
  std::string block = "+" + (whole ? std::to_string(static_cast<long long>(recordStart)) + ".0"
                                   : FormatTALSeconds(recordStart + fraction));
  block += kEnd;
  block += kEnd;
  block += '\0';
  for (std::string const& tal : tals) {
    if (block.size() + tal.size() + 1 <= size) {
      block += tal;
      block += '\0';
    } else if (dropped) {
      dropped->push_back(tal);
    }
  }
  if (block.size() > size) block.resize(size);
  block.resize(size, '\0');
  return block;
}

}  // namespace qexdrv::edf
