#include "formats/common/edftimeline.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/common/edfrecording.h"
#include "formats/common/edftal.h"

namespace qexdrv::edf {

RecordTimeLine::RecordTimeLine(std::vector<double> const& onsets, long long samplesPerRecord, double duration,
                               unsigned rate)
    : m_rate(rate) {
  if (onsets.empty() || rate == 0 || samplesPerRecord <= 0 || !(duration > 0)) return;
  const double first = std::isfinite(onsets[0]) ? onsets[0] : 0.0;
  const double halfSample = 0.5 / rate;
  m_start.assign(onsets.size(), 0.0);
  m_line.assign(onsets.size(), 0);
  for (size_t k = 1; k < onsets.size(); ++k) {
    const double follows = m_start[k - 1] + duration;
    const double said = onsets[k] - first;
    const long long next = m_line[k - 1] + samplesPerRecord;
    // An unknown start, or one before the predecessor's end: the record follows it.
    if (!std::isfinite(said) || said < follows - halfSample) {
      m_start[k] = follows;
      m_line[k] = next;
      continue;
    }
    m_start[k] = said;
    // The gap counted from the predecessor's end, so that a rate of no whole
    // number of samples a record does not add up to false pauses.
    const double gap = said - follows;
    const double samples = std::floor(gap * rate + 0.5);
    if (gap <= halfSample || samples < 1) {
      m_line[k] = next;
      continue;
    }
    m_line[k] = next + static_cast<long long>(std::min(samples, 4e18));
    m_pauses.emplace_back(next, m_line[k]);
  }
}

long long RecordTimeLine::PausedSamples() const {
  long long total = 0;
  for (auto const& [begin, end] : m_pauses) total += end - begin;
  return total;
}

double RecordTimeLine::Place(double seconds) const {
  if (m_pauses.empty() || !(seconds >= 0) || m_start.empty()) return seconds;
  // The last record starting at or before the time (a hair's tolerance for a
  // decimal onset that falls just short of the record's start).
  const auto after = std::upper_bound(m_start.begin(), m_start.end(), seconds + 1e-9);
  const size_t k = static_cast<size_t>(after - m_start.begin()) - 1;
  double placed = static_cast<double>(m_line[k]) / m_rate + (seconds - m_start[k]);
  // A time in the pause after the record stays in that pause: never past
  // the next record's first sample.
  if (k + 1 < m_line.size()) placed = std::min(placed, static_cast<double>(m_line[k + 1]) / m_rate);
  return placed;
}

long long RecordTimeLine::RecordPosition(long long k, long long samplesPerRecord) const {
  if (m_line.empty() || k < 0) return k * samplesPerRecord;
  const long long last = static_cast<long long>(m_line.size()) - 1;
  return k <= last ? m_line[static_cast<size_t>(k)] : m_line.back() + (k - last) * samplesPerRecord;
}

bool IsDiscontinuous(Header const& header) {
  return strncasecmp(header.reserved.c_str(), "EDF+D", 5) == 0 ||
         strncasecmp(header.reserved.c_str(), "BDF+D", 5) == 0;
}

RecordTimeLine ReadTimeLine(std::FILE* file, Header const& header, int bytesPerSample) {
  if (!file || !IsDiscontinuous(header) || header.records < 2 || !(header.duration > 0)) return {};
  size_t signal = header.numbers.size();
  for (size_t i = 0; i < header.numbers.size() && signal == header.numbers.size(); ++i)
    if (IsAnnotationLabel(header.infos[i].label)) signal = i;
  if (signal == header.numbers.size()) return {};
  SignalNumbers const& n = header.numbers[signal];
  const size_t bytes = static_cast<size_t>(std::max(0LL, n.samples) * bytesPerSample);
  if (bytes == 0) return {};
  std::vector<unsigned char> block(bytes + 1, 0);
  std::vector<double> onsets(static_cast<size_t>(header.records), std::numeric_limits<double>::quiet_NaN());
  for (long long d = 0; d < header.records; ++d) {
    std::fill(block.begin(), block.end(), 0);
    if (fseeko(file, header.headerBytes + d * header.recordBytes + n.byteOffset, SEEK_SET) != 0 ||
        std::fread(block.data(), 1, bytes, file) != bytes)
      break;
    double seconds = 0;
    if (ParseRecordStart(block.data(), block.size(), seconds)) onsets[static_cast<size_t>(d)] = seconds;
  }
  return RecordTimeLine(onsets, header.maxSamples, header.duration,
                        SignalRate(header.maxSamples, header.duration));
}

}  // namespace qexdrv::edf
