#include "formats/bdf/bdfstatus.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>

namespace qexdrv::bdf {

namespace {

// More code changes than any trigger channel makes (one every 36 ms for ten
// hours at 2048 Hz): the runs are kept in memory while the file is scanned.
constexpr size_t kMostRuns = 1000000;

struct Run {
  long long begin, end, samples;
  uint16_t code;
};

}  // namespace

int StatusSignal(qexdrv::edf::Header const& header) {
  for (size_t i = 0; i < header.infos.size(); ++i)
    if (strcasecmp(qexdrv::edf::TrimField(header.infos[i].label).c_str(), "Status") == 0)
      return static_cast<int>(i);
  return -1;
}

StatusTriggers ScanStatus(std::FILE* file, qexdrv::edf::Header const& header, int signal,
                          qexdrv::edf::RecordTimeLine const& line) {
  StatusTriggers out;
  if (!file || signal < 0 || static_cast<size_t>(signal) >= header.numbers.size() || header.records < 1 ||
      header.recordBytes <= 0)
    return out;
  qexdrv::edf::SignalNumbers const& n = header.numbers[static_cast<size_t>(signal)];
  const long long A = header.maxSamples, count = n.samples;
  if (A <= 0 || count <= 0) return out;
  const int fd = fileno(file);
  // Of each record only the Status block is read: the pages of the other
  // signals stay unread. Records of a few pages are read whole, a megabyte of
  // them at a time, where that reads hardly more.
  const bool whole = header.recordBytes <= (8 << 10);
  const long long chunk = whole ? std::max(1LL, (1LL << 20) / header.recordBytes) : 1;
  const size_t block = static_cast<size_t>(count * 3);
  std::vector<unsigned char> buffer(whole ? static_cast<size_t>(chunk * header.recordBytes) : block);
  // Samples of each code: the resting one is the most common.
  std::vector<long long> histogram(65536, 0);
  std::vector<Run> runs;
  // The run being read: its code, first position and first sample (counted
  // over the signal's samples).
  uint16_t code = 0;
  long long begin = 0, first = 0;
  bool open = false;
  auto close = [&](long long end, long long sample) {
    if (!open) return;
    open = false;
    histogram[code] += sample - first;
    if (code == 0 || out.tooManyRuns) return;
    if (runs.size() == kMostRuns) {
      out.tooManyRuns = true;
      return;
    }
    runs.push_back(Run{begin, end, sample - first, code});
  };
  long long recordEnd = 0;  // where the record before ends on the line
  long long read = 0;       // samples of the signal read
  for (long long k0 = 0; k0 < header.records && !out.tooManyRuns; k0 += chunk) {
    const long long records = std::min(chunk, header.records - k0);
    const size_t bytes = whole ? static_cast<size_t>(records * header.recordBytes) : block;
    const long long at = header.headerBytes + k0 * header.recordBytes + (whole ? 0 : n.byteOffset);
    if (pread(fd, buffer.data(), bytes, static_cast<off_t>(at)) != static_cast<ssize_t>(bytes)) {
      out.readFailed = true;
      break;
    }
    for (long long r = 0; r < records; ++r) {
      const long long k = k0 + r;
      unsigned char const* samples =
          whole ? buffer.data() + r * header.recordBytes + n.byteOffset : buffer.data();
      const long long start = line.RecordPosition(k, A);
      // A run ends at a pause.
      if (start != recordEnd) close(recordEnd, k * count);
      for (long long i = 0; i < count; ++i) {
        // The low 16 bits: the first two of the sample's three bytes.
        const auto c = static_cast<uint16_t>(samples[3 * i] | (samples[3 * i + 1] << 8));
        if (open && c == code) continue;
        close(start + i * A / count, k * count + i);
        code = c;
        begin = start + i * A / count;
        first = k * count + i;
        open = true;
      }
      recordEnd = start + A;
      read += count;
    }
  }
  close(recordEnd, read);
  if (out.tooManyRuns) return out;
  out.rest = static_cast<uint16_t>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
  for (Run const& run : runs)
    if (run.code != out.rest) out.triggers.push_back(Trigger{run.begin, run.end, run.samples, run.code});
  return out;
}

std::string TooManyRunsText(std::string const& fileName) {
  return fileName + ": its Status signal changes its trigger code more than " + std::to_string(kMostRuns) +
         " times, more than triggers do: no events were made of it. It is shown as a signal.";
}

}  // namespace qexdrv::bdf
