#include "formats/common/edfannotations.h"

#include <numeric>

#include "syscore/textconv.h"

namespace qexdrv::edf {

namespace {

// Reads the block of annotation signal `i` of record `d` into `block` (one
// byte longer, always ending in a zero). False when the file does not hold it.
bool ReadBlock(std::FILE* file, Header const& header, size_t i, long long d, int bytesPerSample,
               std::vector<unsigned char>& block) {
  SignalNumbers const& n = header.numbers[i];
  const size_t bytes = static_cast<size_t>(n.samples * bytesPerSample);
  block.assign(bytes + 1, 0);
  if (fseeko(file, header.headerBytes + d * header.recordBytes + n.byteOffset, SEEK_SET) != 0) return false;
  return std::fread(block.data(), 1, bytes, file) == bytes;
}

// Each byte the character of that value.
std::string Latin1ToUtf8(std::string const& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// No recording lasts a million years: a time beyond that is damage.
constexpr double kLongestSeconds = 3.2e13;

// The decimals (0 to 6) `seconds` needs: 6 for a time finer than the microsecond.
int Decimals(double seconds) {
  double scale = 1;
  for (int d = 0; d < 6; ++d, scale *= 10) {
    const double v = seconds * scale;
    if (std::fabs(v - std::nearbyint(v)) <= 1e-3) return d;
  }
  return 6;
}

bool OnSample(double seconds, unsigned int rate) {
  const double v = seconds * rate;
  return std::fabs(v - std::nearbyint(v)) <= 1e-6 * std::max(1.0, std::fabs(v) * 1e-6);
}

}  // namespace

bool TicksOf(double seconds, unsigned int resolution, long long& ticks) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLongestSeconds) return false;
  ticks = std::llround(seconds * static_cast<double>(resolution ? resolution : 1));
  return true;
}

unsigned int AnnotationResolution(std::vector<TALAnnotation> const& list, unsigned int rate, double seconds) {
  if (rate == 0) rate = 1;
  int decimals = -1;
  for (TALAnnotation const& a : list) {
    for (double t : {a.onset, a.onset + a.duration}) {
      if (!std::isfinite(t) || std::fabs(t) > kLongestSeconds || OnSample(t, rate)) continue;
      decimals = std::max(decimals, Decimals(t));
    }
  }
  if (decimals < 0) return rate;
  // The whole recording in ticks within 31 bits, with a second to spare.
  const double longest = std::max(0.0, std::isfinite(seconds) ? seconds : 0.0) + 1;
  auto fits = [longest](unsigned long long r) { return r <= 0xFFFFFFFFull && longest * r <= 2147483647.0; };
  unsigned long long ten = 1;
  for (int d = 0; d < decimals; ++d) ten *= 10;
  for (int d = decimals; d >= std::min(decimals, 3); --d, ten /= 10) {
    const unsigned long long r = std::lcm(static_cast<unsigned long long>(rate), ten);
    if (fits(r)) return static_cast<unsigned int>(r);
  }
  // A multiple of the rate finer than the millisecond.
  const unsigned long long r = static_cast<unsigned long long>(rate) * ((999 + rate) / rate);
  return fits(r) ? static_cast<unsigned int>(r) : rate;
}

bool ReadFirstRecordStart(std::FILE* file, Header const& header, int bytesPerSample, double& seconds) {
  if (!file || header.records < 1) return false;
  std::vector<unsigned char> block;
  for (size_t i = 0; i < header.numbers.size(); ++i) {
    if (!IsAnnotationLabel(header.infos[i].label)) continue;
    // A start that is no time (a damaged "+nan") is none: the onsets keep theirs.
    double start = 0;
    if (!ReadBlock(file, header, i, 0, bytesPerSample, block) ||
        !ParseRecordStart(block.data(), block.size(), start) || !std::isfinite(start) ||
        std::fabs(start) > kLongestSeconds)
      return false;
    seconds = start;
    return true;
  }
  return false;
}

FileAnnotations ReadAnnotations(std::FILE* file, Header const& header, int bytesPerSample) {
  FileAnnotations out;
  if (!file) return out;
  ReadFirstRecordStart(file, header, bytesPerSample, out.firstRecordStart);
  std::vector<unsigned char> block;
  std::vector<TALAnnotation> record;
  for (size_t i = 0; i < header.numbers.size(); ++i) {
    if (!IsAnnotationLabel(header.infos[i].label)) continue;
    for (long long d = 0; d < header.records; ++d) {
      if (!ReadBlock(file, header, i, d, bytesPerSample, block)) break;
      record.clear();
      ParseTALBlock(block.data(), block.size(), record);
      out.list.insert(out.list.end(), record.begin(), record.end());
    }
  }
  for (TALAnnotation& a : out.list) {
    a.onset -= out.firstRecordStart;
    if (syscore::IsValidUtf8(a.text)) continue;
    if (out.latin1Texts++ == 0) out.firstLatin1 = Latin1ToUtf8(a.text);
    a.text = Latin1ToUtf8(a.text);
  }
  return out;
}

std::string Latin1Text(std::string const& fileName, int count, std::string const& example) {
  return fileName + ": " + std::to_string(count) +
         (count == 1 ? " annotation text is" : " annotation texts are") +
         " not UTF-8, as EDF+ stores texts, and " + (count == 1 ? "was" : "were") + " read as Latin-1 (\"" +
         example + "\").";
}

}  // namespace qexdrv::edf
