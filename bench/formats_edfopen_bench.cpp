// links: qex_edf_driver TraceCore SysCore edf
// Opening a day-long EDF of 256 channels at 1 kHz (24 h, about 44 GB; made
// here as a sparse file, its records a hole that takes no disk room) and
// showing 10 s pages of it, as a viewer opens a recording and pages through
// it. The open must not cost in proportion to the file (target 50 ms), every
// page must stay within a frame (16 ms, the first page after the open
// included), and memory must be bounded by the page (2.56 M samples, 10.24 MB
// as floats), not the file.
//
// open: the driver's open (header, sensors, events) against edflib's
// edfopen_file_readonly of the same file in the same run; the ratio is
// printed. pages: the file opened, then 40 pages spread over the day each
// loaded on its own, the worst page reported (worst_page_ms; first_page_ms of
// the first after the open, which also makes the page's memory, later_page_ms
// of the others) and the rise of the resident set's high-water mark over the
// open and the pages (peak_MB).
// pages_of_holes reads pages of the hole (zeros the reader need not read);
// pages_of_data reads 40 other pages, each halfway between one of those and
// the next (the last before the day's end), whose records were written (a
// sawtooth, about 225 MB of disk in all) and so come from the page cache as a
// recording read before does. Those records are written in place: the file
// stays exactly header + 86400 records, as EDF asks and edflib checks (one
// byte more and edflib refuses the file as having format errors).
// The file goes to $TMPDIR (default /tmp) and is removed afterwards.
#include <benchmark/benchmark.h>
#include <edflib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "formats/edf/edffileinfo.h"
#include "support/ratio_reporter.h"
#include "support/resident_peak.h"
#include "support/synthetic_edf.h"

namespace {

constexpr int kChannels = 256;
constexpr int kRate = 1000;
constexpr int kSeconds = 24 * 3600;
constexpr unsigned kPage = 10 * kRate;
constexpr int kPages = 40;
constexpr long long kSamples = static_cast<long long>(kSeconds) * kRate;
// Pages spread over the day, none next to the one before, with room after
// the last for a data page halfway to the next.
constexpr long long kStride = (kSamples - kPage) / kPages;
static_assert((kPages - 1) * kStride + kStride / 2 + kPage <= kSamples, "a data page past the day's end");

// The first sample of page p of the holes (data = false) or of the written records.
long long PageStart(int p, bool data) { return p * kStride + (data ? kStride / 2 : 0); }

// Writes the records of the data pages into the sparse file.
bool WriteDataPages(std::string const& path) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  const long long header =
      static_cast<long long>(qexbench::SyntheticEdfHeader(kChannels, kRate, kSeconds).size());
  std::vector<int16_t> record(static_cast<size_t>(kChannels) * kRate);
  bool ok = true;
  for (int p = 0; p < kPages && ok; ++p) {
    const long long first = PageStart(p, true) / kRate, last = (PageStart(p, true) + kPage - 1) / kRate;
    for (long long r = first; r <= last && ok; ++r) {
      for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<int16_t>((r * 31 + static_cast<long long>(i) * 13) % 4001 - 2000);
      ok = r < kSeconds &&
           fseeko(f, header + r * 2LL * static_cast<long long>(record.size()), SEEK_SET) == 0 &&
           std::fwrite(record.data(), 2, record.size(), f) == record.size();
    }
  }
  return std::fclose(f) == 0 && ok;
}

// True when the file holds exactly the header and the records it declares.
bool WholeRecordsOnly(std::string const& path) {
  struct stat st;
  const long long expected =
      static_cast<long long>(qexbench::SyntheticEdfHeader(kChannels, kRate, kSeconds).size()) +
      2LL * kChannels * kRate * kSeconds;
  return stat(path.c_str(), &st) == 0 && static_cast<long long>(st.st_size) == expected;
}

std::string const& File() {
  static const std::string path = [] {
    char const* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/qex_formats_edfopen_bench.edf";
    return qexbench::WriteSparseSyntheticEdf(p, kChannels, kRate, kSeconds) && WriteDataPages(p) &&
                   WholeRecordsOnly(p)
               ? p
               : std::string();
  }();
  return path;
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

void OursOpen(benchmark::State& state) {
  for (auto _ : state) {
    EDFFileInfoType edf;
    const auto begin = Clock::now();
    edf.SetMainFileName(File());
    edf.CreateObjects();
    const int r = edf.FileOpen(File().c_str(), 0);
    state.SetIterationTime(MsSince(begin) / 1e3);
    if (r != 0) {
      state.SkipWithError("the driver cannot open the file");
      break;
    }
    edf.FileClose();
  }
}

void EdflibOpen(benchmark::State& state) {
  for (auto _ : state) {
    edf_hdr_struct hdr;
    const auto begin = Clock::now();
    const int r = edfopen_file_readonly(File().c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS);
    state.SetIterationTime(MsSince(begin) / 1e3);
    if (r != 0) {
      // filetype holds edflib's reason (EDFLIB_FILE_CONTAINS_FORMAT_ERRORS, ...).
      const std::string why = "edflib cannot open the file (error " + std::to_string(hdr.filetype) + ")";
      state.SkipWithError(why.c_str());
      break;
    }
    edfclose_file(hdr.handle);
  }
}

// By kind of page: holes, data.
double g_worstPage[2] = {0, 0}, g_firstPage[2] = {0, 0}, g_laterPage[2] = {0, 0}, g_peakMB[2] = {0, 0};

void OursPages(benchmark::State& state) {
  const bool data = state.range(0) != 0;
  for (auto _ : state) {
    qexbench::ResetPeak();
    const long long before = qexbench::StatusKB("VmRSS");
    double worst = 0, total = 0;
    {
      EDFFileInfoType edf;
      edf.SetMainFileName(File());
      edf.CreateObjects();
      if (edf.FileOpen(File().c_str(), 0) != 0) {
        state.SkipWithError("the driver cannot open the file");
        break;
      }
      TraceInfoType* trace = edf.GetTIT();
      double sum = 0;
      for (int p = 0; p < kPages; ++p) {
        const auto begin = Clock::now();
        trace->m_nViewStartSmpl = static_cast<int>(PageStart(p, data));
        trace->m_nViewLenSmpl = kPage;
        edf.LoadData();
        std::list<SensorType const*> sensors;
        trace->GetSensorsList(sensors, Sensor::Physical);
        for (SensorType const* s : sensors) sum += s->Signal()[kPage - 1];
        const double ms = MsSince(begin);
        worst = std::max(worst, ms);
        if (p == 0)
          g_firstPage[data] = std::max(g_firstPage[data], ms);
        else
          g_laterPage[data] = std::max(g_laterPage[data], ms);
        total += ms;
      }
      benchmark::DoNotOptimize(sum);
      g_peakMB[data] =
          std::max(g_peakMB[data], static_cast<double>(qexbench::StatusKB("VmHWM") - before) * 1024.0 / 1e6);
      edf.FileClose();
    }
    state.SetIterationTime(total / kPages / 1e3);
    g_worstPage[data] = std::max(g_worstPage[data], worst);
  }
  state.counters["worst_page_ms"] = g_worstPage[data];
  state.counters["first_page_ms"] = g_firstPage[data];
  state.counters["later_page_ms"] = g_laterPage[data];
  state.counters["peak_MB"] = g_peakMB[data];
  state.counters["page_MB"] = 4.0 * kChannels * kPage / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("edf/open_24h_256ch/ours", OursOpen)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/open_24h_256ch/edflib", EdflibOpen)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // One iteration: the open and 40 pages; the time is the mean page's.
  benchmark::RegisterBenchmark("edf/open_24h_256ch/ours_pages_of_holes", OursPages)
      ->Arg(0)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("edf/open_24h_256ch/ours_pages_of_data", OursPages)
      ->Arg(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  if (File().empty()) {
    std::fprintf(stderr, "the sparse EDF file cannot be written, or is not header + records exactly\n");
    return 1;
  }
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("open of 24 h x 256 ch at 1 kHz (ms) against edflib", "edf/open_24h_256ch/ours",
                      "edf/open_24h_256ch/edflib");
  if (auto open = reporter.times.find("edf/open_24h_256ch/ours"); open != reporter.times.end())
    std::printf("open %.2f ms (target 50)\n", open->second);
  for (int data : {0, 1})
    std::printf(
        "pages of %s: worst page %.2f ms, worst first page after the open %.2f ms, worst later page "
        "%.2f ms (target 16); peak %.1f MB over a page of %.2f MB\n",
        data ? "data" : "holes", g_worstPage[data], g_firstPage[data], g_laterPage[data], g_peakMB[data],
        4.0 * kChannels * kPage / 1e6);
  std::remove(File().c_str());
  return ok ? 0 : 1;
}
