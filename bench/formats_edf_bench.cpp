// links: qex_edf_driver TraceCore SysCore edf
// Reading a 1 h, 64-channel, 512 Hz EDF (about 236 MB, made here once)
// through the EDF driver page by page (10 s pages: memory bounded by the
// page) and whole, and with edflib (Debian libedf-dev) reading every sample of
// the same file as physical values, in the same run, page by page and each
// signal whole (edflib_whole, the peer of the whole load); the ratios are
// printed. floor_whole is the floor of the whole load: a plain read of the
// file, then its samples scaled into one float array a channel in fresh
// memory, on as many threads as the driver's load.
// Every side opens the file inside the timed loop. The whole load also reports
// its peak memory (the rise of the resident set's high-water mark, which the
// loop resets before each load), in MB of 10^6 bytes.
//
// page_chebyshev: a viewer's pages, every 10 s page of the hour in turn with
// the Chebyshev filter (0.5 to 30 Hz and the 50 Hz notch) in the processor
// chain, as a viewer shows them; the worst page is reported (worst_page_ms),
// which should stay below one frame of 16 ms.
//
// write_1h_64ch: the same hour written back to EDF+ as the converters write
// it, the file read page by page twice: a survey of every page, then the
// header and every page appended. Only the writer's calls are timed (the
// reads are not); survey_ms and append_ms split the time. Pages of 1 s (the
// converters' chunks) and of 10 s.
#include <benchmark/benchmark.h>
#include <edflib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/edf/edffileinfo.h"
#include "platform/os/folders.h"
#include "support/ratio_reporter.h"
#include "support/resident_peak.h"
#include "support/synthetic_edf.h"
#include "tracecore/filters/filterprocessor.h"

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 512;
constexpr int kSeconds = 3600;
constexpr unsigned kPage = 10 * kRate;

// Made once per run, removed at the end of main.
std::string const& File() {
  static std::string path =
      qexbench::WriteTempSyntheticEdf("qex_formats_edf_bench.edf", kChannels, kRate, kSeconds);
  return path;
}

void Open(EDFFileInfoType& edf) {
  edf.SetMainFileName(File());
  edf.CreateObjects();
  edf.FileOpen(File().c_str(), 0);
}

double Checksum(EDFFileInfoType& edf) {
  std::list<SensorType const*> sensors;
  edf.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  double sum = 0;
  for (SensorType const* s : sensors) sum += s->Signal()[0];
  return sum;
}

using qexbench::ResetPeak;
using qexbench::StatusKB;

void OursByPage(benchmark::State& state) {
  for (auto _ : state) {
    EDFFileInfoType edf;
    Open(edf);
    TraceInfoType* trace = edf.GetTIT();
    double sum = 0;
    for (unsigned at = 0; at < kSeconds * kRate; at += kPage) {
      trace->m_nViewStartSmpl = static_cast<int>(at);
      trace->m_nViewLenSmpl = kPage;
      edf.LoadData();
      sum += Checksum(edf);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

void OursWhole(benchmark::State& state) {
  long long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const long long before = StatusKB("VmRSS");
    state.ResumeTiming();
    {
      EDFFileInfoType edf;
      Open(edf);
      TraceInfoType* trace = edf.GetTIT();
      trace->m_nViewStartSmpl = 0;
      trace->m_nViewLenSmpl = kSeconds * kRate;
      edf.LoadData();
      benchmark::DoNotOptimize(Checksum(edf));
      peak = std::max(peak, StatusKB("VmHWM") - before);
    }
  }
  state.counters["peak_MB"] = static_cast<double>(peak) * 1024.0 / 1e6;
  // One float a sample: the least a whole load can hold.
  state.counters["samples_MB"] = 4.0 * kChannels * kRate * kSeconds / 1e6;
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

// The worst page of every run of page_chebyshev, for the summary.
double g_worstPage = 0.0;

void OursPageChebyshev(benchmark::State& state) {
  EDFFileInfoType edf;
  Open(edf);
  TraceInfoType* trace = edf.GetTIT();
  auto* filters = new ProcFilterSensorsList(Filter::ChebyshevNotch, "Trace Filter", 1, 0, true);
  trace->GetProcessors().AppendProcessor(filters);  // the chain owns it
  trace->ProcessingInit(nullptr);
  filters->SetFilterAll(-1, 0.5, 30, true, true, kRate);
  double worst = 0.0;
  unsigned at = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    trace->m_nViewStartSmpl = static_cast<int>(at);
    trace->m_nViewLenSmpl = kPage;
    edf.LoadData();
    benchmark::DoNotOptimize(Checksum(edf));
    worst = std::max(
        worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    at = (at + kPage) % (kSeconds * kRate);
  }
  state.counters["worst_page_ms"] = worst;
  g_worstPage = std::max(g_worstPage, worst);
  edf.FileClose();
}

void OursWrite(benchmark::State& state) {
  const unsigned page = static_cast<unsigned>(state.range(0)) * kRate;
  const std::string target = File() + ".written.edf";
  double survey = 0, append = 0;
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
  };
  for (auto _ : state) {
    EDFFileInfoType source;
    Open(source);
    TraceInfoType* trace = source.GetTIT();
    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::Physical);
    EDFFileInfoType writer(EDFFileInfoType::etEDFPlusC);
    double seconds = 0;
    auto load = [&](unsigned at) {
      trace->m_nViewStartSmpl = static_cast<int>(at);
      trace->m_nViewLenSmpl = page;
      source.LoadData();
    };
    for (unsigned at = 0; at < kSeconds * kRate; at += page) {
      load(at);
      const auto begin = Clock::now();
      writer.SurveyData(&source, sensors);
      seconds += since(begin);
    }
    survey += seconds;
    auto begin = Clock::now();
    writer.SetMainFileName(target);
    writer.CreateObjects();
    writer.SetSR(kRate, false);
    writer.SetEvMgr(source.GetEvMgr());
    writer.SetTIT(trace);
    const bool saved = writer.FileSave(target.c_str(), sensors, nullptr) == 0;
    double appending = since(begin);
    for (unsigned at = 0; saved && at < kSeconds * kRate; at += page) {
      load(at);
      begin = Clock::now();
      writer.AppendData(&source, sensors, Signal::Decimation::Mode{});
      appending += since(begin);
    }
    begin = Clock::now();
    writer.SetTIT(nullptr);
    writer.SetEvMgr(nullptr);
    const bool closed = writer.FileClose() == 0;
    appending += since(begin);
    append += appending;
    if (!saved || !closed) {
      state.SkipWithError("the EDF file could not be written");
      break;
    }
    state.SetIterationTime(seconds + appending);
  }
  std::remove(target.c_str());
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["survey_ms"] = survey * 1e3 / runs;
  state.counters["append_ms"] = append * 1e3 / runs;
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

// The bench's file opened by edflib, without its annotations.
bool OpenWithEdflib(benchmark::State& state, edf_hdr_struct& hdr) {
  if (edfopen_file_readonly(File().c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS) == 0) return true;
  state.SkipWithError("edflib cannot open the file");
  return false;
}

void Edflib(benchmark::State& state) {
  std::vector<double> buffer(kPage);
  for (auto _ : state) {
    edf_hdr_struct hdr;
    if (!OpenWithEdflib(state, hdr)) return;
    double sum = 0;
    // Page by page as a viewer would: every signal of one page, then the next.
    for (long long at = 0; at < static_cast<long long>(kSeconds) * kRate; at += kPage)
      for (int c = 0; c < hdr.edfsignals; ++c) {
        edfseek(hdr.handle, c, at, EDFSEEK_SET);
        edfread_physical_samples(hdr.handle, c, static_cast<int>(kPage), buffer.data());
        sum += buffer[0];
      }
    edfclose_file(hdr.handle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

// A whole-recording read with edflib: every signal read in full, as physical
// values, into one buffer of a whole signal reused from signal to signal (the
// least memory a full read with edflib takes).
void EdflibWhole(benchmark::State& state) {
  std::vector<double> buffer;
  for (auto _ : state) {
    edf_hdr_struct hdr;
    if (!OpenWithEdflib(state, hdr)) return;
    double sum = 0;
    for (int c = 0; c < hdr.edfsignals; ++c) {
      const long long n = hdr.signalparam[c].smp_in_file;
      buffer.resize(static_cast<size_t>(n));
      edfread_physical_samples(hdr.handle, c, static_cast<int>(n), buffer.data());
      sum += buffer[0];
    }
    edfclose_file(hdr.handle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

// The floor of the whole load: the file read with plain reads into fresh
// memory, then every 16-bit sample scaled (the header's gain and offset, in
// double) into one float array a channel in fresh memory, record after
// record in one plain loop. The driver shares a long load among up to four
// threads (tracecore's workers); so does the floor, each thread reading and
// scaling its quarter of the records.
void FloorWhole(benchmark::State& state) {
  const std::string header = qexbench::SyntheticEdfHeader(kChannels, kRate, kSeconds);
  // -3276.8 .. 3276.7 physical over -32768 .. 32767 digital.
  const double gain = (3276.7 - -3276.8) / (32767.0 - -32768.0), offset = -3276.8 - gain * -32768.0;
  const size_t samples = static_cast<size_t>(kRate) * kSeconds;
  const size_t recordBytes = 2 * static_cast<size_t>(kRate) * kChannels;
  const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  for (auto _ : state) {
    const int fd = open(File().c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("the EDF file cannot be opened");
      return;
    }
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[recordBytes * kSeconds]);
    std::vector<std::unique_ptr<float[]>> channels;
    for (int c = 0; c < kChannels; ++c) channels.emplace_back(new float[samples]);
    std::atomic<bool> short_{false};
    auto part = [&](unsigned w) {
      const size_t first = kSeconds * w / threads, last = kSeconds * (w + 1) / threads;
      unsigned char* at = bytes.get() + first * recordBytes;
      const size_t want = (last - first) * recordBytes;
      size_t done = 0;
      while (done < want) {
        const auto from = static_cast<off_t>(header.size() + first * recordBytes + done);
        const ssize_t r = pread(fd, at + done, want - done, from);
        if (r <= 0) break;
        done += static_cast<size_t>(r);
      }
      if (done < want) short_ = true;
      unsigned char const* record = at;
      for (size_t r = first; r < last; ++r)
        for (int c = 0; c < kChannels; ++c) {
          float* out = channels[static_cast<size_t>(c)].get() + r * kRate;
          for (int i = 0; i < kRate; ++i, record += 2) {
            int16_t v;
            std::memcpy(&v, record, 2);
            out[i] = static_cast<float>(v * gain + offset);
          }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < threads; ++w) pool.emplace_back(part, w);
    part(0);
    for (std::thread& t : pool) t.join();
    close(fd);
    if (short_) {
      state.SkipWithError("the EDF file is short");
      return;
    }
    benchmark::DoNotOptimize(channels[0][0]);
  }
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("edf/read_1h_64ch/ours_by_page", OursByPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/ours_whole", OursWhole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/floor_whole", FloorWhole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/edflib", Edflib)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/edflib_whole", EdflibWhole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/write_1h_64ch/ours_pages_of_seconds", OursWrite)
      ->Arg(1)
      ->Arg(10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // Every page of the hour once a repetition.
  benchmark::RegisterBenchmark("edf/page_chebyshev", OursPageChebyshev)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kSeconds * kRate / kPage);
  if (File().empty()) return 1;
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  for (char const* ours : {"edf/read_1h_64ch/ours_by_page", "edf/read_1h_64ch/ours_whole"})
    reporter.PrintRatio(std::string(ours) + " (ms) against edflib", ours, "edf/read_1h_64ch/edflib");
  reporter.PrintRatio("edf/read_1h_64ch/ours_whole (ms) against edflib's full read of every signal",
                      "edf/read_1h_64ch/ours_whole", "edf/read_1h_64ch/edflib_whole");
  reporter.PrintRatio(
      "edf/read_1h_64ch/ours_whole (ms) against its floor (a plain read of the file, then its samples scaled "
      "into one float array a channel in fresh memory)",
      "edf/read_1h_64ch/ours_whole", "edf/read_1h_64ch/floor_whole");
  if (auto page = reporter.times.find("edf/page_chebyshev"); page != reporter.times.end())
    std::printf("page with the Chebyshev filter: median %.2f ms a page, worst page %.2f ms\n", page->second,
                g_worstPage);
  std::remove(File().c_str());
  return ok ? 0 : 1;
}
