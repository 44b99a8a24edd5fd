#include "formats/bdf/bdfstatus.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include "formats/common/edfrecords.h"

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
  // Small records are read whole, a megabyte of them at a time; of a large
  // one only the Status block.
  const bool whole = header.recordBytes <= (64 << 10);
  const long long chunk = whole ? std::max(1LL, (1LL << 20) / header.recordBytes) : 1;
  const size_t block = static_cast<size_t>(count * 3);
  std::vector<unsigned char> buffer(whole ? static_cast<size_t>(chunk * header.recordBytes) : block);
  std::vector<long long> histogram(65536, 0);
  std::vector<Run> runs;
  Run current{0, 0, 0, 0};
  bool open = false;
  auto close = [&] {
    if (!open) return;
    open = false;
    if (current.code == 0) return;
    if (runs.size() == kMostRuns) {
      out.tooManyRuns = true;
      return;
    }
    runs.push_back(current);
  };
  for (long long k0 = 0; k0 < header.records && !out.tooManyRuns; k0 += chunk) {
    const long long records = std::min(chunk, header.records - k0);
    const size_t bytes = whole ? static_cast<size_t>(records * header.recordBytes) : block;
    const long long at = header.headerBytes + k0 * header.recordBytes + (whole ? 0 : n.byteOffset);
    if (pread(fd, buffer.data(), bytes, static_cast<off_t>(at)) != static_cast<ssize_t>(bytes)) {
      out.readFailed = true;
      break;
    }
    for (long long r = 0; r < records; ++r) {
      unsigned char const* samples =
          whole ? buffer.data() + r * header.recordBytes + n.byteOffset : buffer.data();
      const long long start = line.RecordPosition(k0 + r, A);
      for (long long i = 0; i < count; ++i) {
        const auto code = static_cast<uint16_t>(qexdrv::edf::Int24(samples + 3 * i) & 0xFFFF);
        ++histogram[code];
        const long long begin = start + i * A / count, end = start + (i + 1) * A / count;
        // A run ends where the code changes and at a pause.
        if (open && (code != current.code || begin != current.end)) close();
        if (!open) {
          current = Run{begin, end, 1, code};
          open = true;
        } else {
          current.end = end;
          ++current.samples;
        }
      }
    }
  }
  close();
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
