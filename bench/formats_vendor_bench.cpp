// links: qex_ant_driver qex_ctf_driver TraceCore SysCore
// Vendor recordings.
//
// ant_page_10s_64ch: 10 s pages of a 64-channel, 1000 Hz, 20 min ANT file
// (compressed blocks, written once here by the library's encoder), read
// through the ANT driver at spread positions, as a viewer pages.
//
// ctf_full_read: the shared CTF data set opened whole (resources, all
// samples of both trials scaled, each channel's median) through the CTF
// driver; mne_read_raw_ctf: MNE-Python reading the same data set with
// preload, timed inside one Python process run by this program (Debian's
// /usr/bin/python3), so that its start-up is not counted. The ratio is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ant/antfileinfo.h"
#include "formats/ctf/ctffileinfo.h"
#include "platform/eep/eep.h"
#include "platform/os/folders.h"
#include "support/ratio_reporter.h"
#include "tracecore/recording/traceinfo.h"

namespace {

constexpr int kChannels = 64, kRate = 1000, kSeconds = 1200;

std::string TempPath(char const* name) {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

std::string const& AntFile() {
  static std::string path = [] {
    const std::string p = TempPath("qex_formats_vendor_bench.cnt");
    const size_t n = static_cast<size_t>(kRate) * kSeconds;
    std::vector<int32_t> x(static_cast<size_t>(kChannels) * n);
    for (size_t c = 0; c < kChannels; ++c)
      for (size_t i = 0; i < n; ++i)
        x[c * n + i] = static_cast<int32_t>(40000 * std::sin(0.002 * i * (1 + c % 7)) + 3000 * std::sin(0.31 * i) +
                                            ((i * 2654435761u + c) >> 20) % 200);
    std::vector<std::string> labels;
    for (int c = 0; c < kChannels; ++c) labels.push_back("E" + std::to_string(c + 1));
    eep::WriteOptions o;
    o.rf64 = true;
    o.epochLength = 2000;
    o.rate = kRate;
    return eep::WriteCnt(p, labels, x, o) ? p : std::string();
  }();
  return path;
}

std::string CtfDataSet() {
  char const* env = std::getenv("QEX_SHARED_DATA_DIR");
  const std::string root = env && *env ? env : QEX_SHARED_DATA_DIR;
  return root + "/ctf/testdata_ctf_short_discontinuous.ds";
}

void AntPage(benchmark::State& state) {
  if (AntFile().empty()) return state.SkipWithError("the ANT file could not be written");
  ANTFileInfoType ant;
  ant.SetMainFileName(AntFile());
  ant.CreateObjects();
  if (ant.FileOpen(AntFile().c_str(), 0) != 0) return state.SkipWithError("the ANT file does not open");
  TraceInfoType* trace = ant.GetTIT();
  const unsigned int page = 10 * kRate, pages = kSeconds / 10;
  unsigned int k = 0;
  for (auto _ : state) {
    trace->m_nViewStartSmpl = static_cast<int>(((k++ * 37) % pages) * page);
    trace->m_nViewLenSmpl = page;
    if (ant.LoadData() != 0) return state.SkipWithError("a page does not load");
    benchmark::DoNotOptimize(trace->TODO_REMOVE_GetSensorByIndex(0)->Signal()[0]);
  }
  state.SetItemsProcessed(state.iterations() * page * kChannels);
}

void CtfFullRead(benchmark::State& state) {
  const std::string ds = CtfDataSet();
  const std::string meg4 = ds + "/testdata_ctf_short_discontinuous.meg4";
  if (!platform::IsRegularFile(meg4)) return state.SkipWithError("no shared CTF data set");
  for (auto _ : state) {
    CtfFileInfoType ctf;
    ctf.SetMainFileName(meg4);
    ctf.CreateObjects();
    if (ctf.FileOpen(meg4.c_str(), 0) != 0) return state.SkipWithError("the data set does not open");
    benchmark::DoNotOptimize(ctf.GetSamples().values.data());
  }
}

// MNE's times, one a read, from one Python process.
std::vector<double> const& MneTimes() {
  static std::vector<double> times = [] {
    std::vector<double> t;
    const std::string ds = CtfDataSet();
    if (!platform::IsDirectory(ds)) return t;
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys,time,mne\nmne.set_log_level('ERROR')\nfor i in range(7):\n"
        " s=time.perf_counter(); r=mne.io.read_raw_ctf(sys.argv[1], preload=True, verbose=False);"
        " print(time.perf_counter()-s)\" '" + ds + "' 2>/dev/null";
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
      double v;
      while (std::fscanf(p, "%lf", &v) == 1) t.push_back(v);
      pclose(p);
    }
    return t;
  }();
  return times;
}

void MneReadRawCtf(benchmark::State& state) {
  std::vector<double> const& times = MneTimes();
  if (times.empty()) return state.SkipWithError("MNE-Python could not read the data set");
  size_t k = 0;
  for (auto _ : state) state.SetIterationTime(times[k++ % times.size()]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ant_page_10s_64ch", AntPage)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ctf_full_read", CtfFullRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("mne_read_raw_ctf", MneReadRawCtf)->Unit(benchmark::kMillisecond)->UseManualTime();
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("CTF full read against MNE read_raw_ctf", "ctf_full_read", "mne_read_raw_ctf/manual_time");
  std::remove(AntFile().c_str());
  return 0;
}
