// links: qex_edf_driver TraceCore SysCore edf
// Reading a 1 h, 64-channel, 512 Hz EDF (about 236 MB, made here once)
// through the EDF driver page by page (10 s pages: memory bounded by the
// page) and whole, and with edflib (Debian libedf-dev) reading every sample of
// the same file as physical values, in the same run; the ratios are printed.
#include <benchmark/benchmark.h>
#include <edflib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/edf/edffileinfo.h"
#include "platform/os/folders.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_edf.h"

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 512;
constexpr int kSeconds = 3600;
constexpr unsigned kPage = 10 * kRate;

// Made once per run, removed at the end of main.
std::string const& File() {
  static std::string path = [] {
    char const* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/qex_formats_edf_bench.edf";
    const bool ok = qexbench::WriteSyntheticEdf(p, kChannels, kRate, kSeconds, [](int r, int c, int i) {
      return static_cast<int16_t>((r * 31 + c * 977 + i * 13) & 0x7FFF);
    });
    return ok ? p : std::string();
  }();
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

void OursByPage(benchmark::State& state) {
  EDFFileInfoType edf;
  Open(edf);
  TraceInfoType* trace = edf.GetTIT();
  for (auto _ : state) {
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
  EDFFileInfoType edf;
  Open(edf);
  TraceInfoType* trace = edf.GetTIT();
  for (auto _ : state) {
    trace->m_nViewStartSmpl = 0;
    trace->m_nViewLenSmpl = kSeconds * kRate;
    edf.LoadData();
    benchmark::DoNotOptimize(Checksum(edf));
  }
  state.SetBytesProcessed(state.iterations() * 2LL * kChannels * kRate * kSeconds);
}

void Edflib(benchmark::State& state) {
  std::vector<double> buffer(kPage);
  for (auto _ : state) {
    edf_hdr_struct hdr;
    if (edfopen_file_readonly(File().c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
      state.SkipWithError("edflib cannot open the file");
      return;
    }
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("edf/read_1h_64ch/ours_by_page", OursByPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/ours_whole", OursWhole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("edf/read_1h_64ch/edflib", Edflib)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (File().empty()) return 1;
  qexbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto peer = reporter.times.find("edf/read_1h_64ch/edflib");
  for (char const* ours : {"edf/read_1h_64ch/ours_by_page", "edf/read_1h_64ch/ours_whole"}) {
    auto found = reporter.times.find(ours);
    if (found != reporter.times.end() && peer != reporter.times.end() && found->second > 0)
      std::printf("%s: edflib time / our time = %.1f\n", ours, peer->second / found->second);
  }
  std::remove(File().c_str());
  benchmark::Shutdown();
  return 0;
}
