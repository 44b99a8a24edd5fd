// links: QexFormat TraceCore SysCore
// Writing and reading a native recording of one hour, 64 sensors at 512 Hz,
// in each data mode, in pages of 10 s (as the tools write and the viewer
// reads). The peers move the same bytes with plain fwrite / fread: the limit
// of the disk and the C library. A read has a floor too, of the same work
// done plainly: the same bytes read page by page and turned into one float
// array a sensor in one plain loop. MB/s counts the bytes of the sample file.
//
// Peak memory of a page read: the largest growth of live heap bytes while one
// page is loaded, for the hour and for a minute of recording; it must not
// grow with the recording's length. The files go to $QEX_BENCH_DIR (default
// /tmp) and are removed afterwards.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "tracecore/recording/traceinfo.h"

// Live heap bytes, for the peak of a page read.
#include "support/heap_counter.h"
#include "support/qex_page_source.h"

using qexbench::g_live;
using qexbench::g_peak;

namespace {

namespace Data = Qex::Format::Data;

constexpr unsigned int kRate = 512;
constexpr unsigned int kSensors = 64;
constexpr unsigned int kPage = 10 * kRate;
constexpr unsigned int kHour = 3600 * kRate;

std::string Dir() {
  char const* d = std::getenv("QEX_BENCH_DIR");
  return std::string(d && *d ? d : "/tmp") + "/qexformat_bench_" + std::to_string(getpid()) + "/";
}

// A recording held in memory, one page long, that the writer appends from.
struct PageSource : qexbench::PageSource {
  PageSource()
      : qexbench::PageSource(kRate, kSensors, kPage, [](unsigned int i, unsigned int k) {
          return 100.0 * std::sin(0.01 * k * (i + 1));
        }) {}
};

// Writes a recording of `samples` in the data mode; false on any failure.
bool WriteRecording(std::string const& path, Data::Mode mode, unsigned int samples, PageSource& source) {
  return qexbench::WriteRecording(path, source, samples, mode);
}

double SampleFileBytes(Data::Mode mode, unsigned int samples) {
  return static_cast<double>(samples) * kSensors * qexformat::SampleWidth(mode);
}

std::map<std::string, double> g_rates;  // MB/s by name, for the ratios at the end

void Record(benchmark::State& state, std::string const& name, double bytes, double seconds) {
  state.SetIterationTime(seconds);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  g_rates[name] = bytes / seconds / 1e6;
}

void BM_Write(benchmark::State& state) {
  const auto mode = static_cast<Data::Mode>(state.range(0));
  const std::string dir = Dir();
  std::filesystem::create_directories(dir);
  PageSource source;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = WriteRecording(dir + "w.qex", mode, kHour, source);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) state.SkipWithError("write failed");
    Record(state, std::string("write ") + qexformat::DataModeText(mode), SampleFileBytes(mode, kHour), s);
  }
  std::filesystem::remove_all(dir);
}

void BM_WritePeer(benchmark::State& state) {
  const auto mode = static_cast<Data::Mode>(state.range(0));
  const std::string dir = Dir();
  std::filesystem::create_directories(dir);
  std::vector<char> page(static_cast<size_t>(SampleFileBytes(mode, kPage)), 1);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen((dir + "peer.bin").c_str(), "wb");
    for (unsigned int p = 0; p < kHour; p += kPage) std::fwrite(page.data(), 1, page.size(), f);
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Record(state, std::string("write peer ") + qexformat::DataModeText(mode), SampleFileBytes(mode, kHour),
           s);
  }
  std::filesystem::remove_all(dir);
}

// One pass of the page loads over the whole recording, in seconds.
double ReadPages(QexFileInfoType& r) {
  TraceInfoType* t = r.GetTIT();
  const auto t0 = std::chrono::steady_clock::now();
  for (unsigned int p = 0; p < kHour; p += kPage) {
    t->m_nViewStartSmpl = static_cast<int>(p);
    t->m_nViewLenSmpl = kPage;
    r.LoadData();
  }
  benchmark::DoNotOptimize(t->m_nLoadedSmpl);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The plain peer: the sample file's bytes read page by page, nothing more.
double FreadPages(std::string const& path, std::vector<unsigned char>& page) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (std::fread(page.data(), 1, page.size(), f) == page.size()) benchmark::DoNotOptimize(page.data());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fclose(f);
  return s;
}

// A page of stored values (sample after sample, a value a sensor) into one
// float array a sensor, in one plain loop.
template <typename T>
void PlainConvert(unsigned char const* page, std::vector<std::vector<float>>& out) {
  for (unsigned int j = 0; j < kPage; ++j)
    for (unsigned int k = 0; k < kSensors; ++k) {
      T v;
      std::memcpy(&v, page + (static_cast<size_t>(j) * kSensors + k) * sizeof(T), sizeof v);
      out[k][j] = static_cast<float>(v);
    }
}

// The floor of a page read: the same bytes as the reader's (the samples,
// after the file's header) read page by page, each page turned into the
// sensors' floats by PlainConvert.
double FloorPages(std::string const& path, Data::Mode mode, std::vector<unsigned char>& page,
                  std::vector<std::vector<float>>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  const auto header = static_cast<long>(std::filesystem::file_size(path) -
                                        static_cast<std::uintmax_t>(SampleFileBytes(mode, kHour)));
  const auto t0 = std::chrono::steady_clock::now();
  std::fseek(f, header, SEEK_SET);
  while (std::fread(page.data(), 1, page.size(), f) == page.size()) {
    switch (mode) {
      case Data::Int16: PlainConvert<int16_t>(page.data(), out); break;
      case Data::Int32: PlainConvert<int32_t>(page.data(), out); break;
      case Data::Uint16: PlainConvert<uint16_t>(page.data(), out); break;
      case Data::Uint32: PlainConvert<uint32_t>(page.data(), out); break;
      case Data::Real4: PlainConvert<float>(page.data(), out); break;
      case Data::Real8: PlainConvert<double>(page.data(), out); break;
    }
    benchmark::DoNotOptimize(out[0].data());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fclose(f);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The reader, the floor and the plain peer read the same file from the page
// cache (as a recording read before is), taking turns, three rounds; the
// medians are reported. The writer leaves the file out of the cache, so one
// untimed read comes first.
void BM_Read(benchmark::State& state) {
  const auto mode = static_cast<Data::Mode>(state.range(0));
  const std::string dir = Dir();
  std::filesystem::create_directories(dir);
  {
    PageSource source;
    if (!WriteRecording(dir + "r.qex", mode, kHour, source)) state.SkipWithError("write failed");
  }
  const std::string bin = dir + "r.bin";
  std::vector<unsigned char> page(static_cast<size_t>(SampleFileBytes(mode, kPage)));
  std::vector<std::vector<float>> floats(kSensors, std::vector<float>(kPage));
  FreadPages(bin, page);
  std::vector<double> ours, floor, peer;
  for (auto _ : state) {
    QexFileInfoType r;
    r.SetMainFileName(dir + "r.qex");
    r.CreateObjects();
    if (r.FileOpen((dir + "r.qex").c_str(), 0) != 0) state.SkipWithError("open failed");
    ReadPages(r);  // the page buffers made once, as a viewer's are
    for (int round = 0; round < 3; ++round) {
      ours.push_back(ReadPages(r));
      floor.push_back(FloorPages(bin, mode, page, floats));
      peer.push_back(FreadPages(bin, page));
    }
    Record(state, std::string("read ") + qexformat::DataModeText(mode), SampleFileBytes(mode, kHour),
           Median(ours));
  }
  g_rates[std::string("read floor ") + qexformat::DataModeText(mode)] =
      SampleFileBytes(mode, kHour) / Median(floor) / 1e6;
  g_rates[std::string("read peer ") + qexformat::DataModeText(mode)] =
      SampleFileBytes(mode, kHour) / Median(peer) / 1e6;
  std::filesystem::remove_all(dir);
}

// The heap growth while one page is loaded from a recording of `seconds`.
void BM_PageReadPeakMemory(benchmark::State& state) {
  const unsigned int samples = static_cast<unsigned int>(state.range(0)) * kRate;
  const std::string dir = Dir();
  std::filesystem::create_directories(dir);
  {
    PageSource source;
    if (!WriteRecording(dir + "m.qex", Data::Real4, samples, source)) state.SkipWithError("write failed");
  }
  QexFileInfoType r;
  r.SetMainFileName(dir + "m.qex");
  r.CreateObjects();
  r.FileOpen((dir + "m.qex").c_str(), 0);
  TraceInfoType* t = r.GetTIT();
  long long peak = 0;
  for (auto _ : state) {
    t->m_nViewStartSmpl = static_cast<int>(samples / 2);
    t->m_nViewLenSmpl = kPage;
    const long long before = g_live.load();
    g_peak.store(before);
    r.LoadData();
    peak = std::max(peak, g_peak.load() - before);
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["page_bytes"] = SampleFileBytes(Data::Real4, kPage);
  r.FileClose();
  std::filesystem::remove_all(dir);
}

void Modes(benchmark::internal::Benchmark* b) {
  for (int m = 0; m < 6; ++m) b->Arg(m);
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Write)->Apply(Modes);
BENCHMARK(BM_WritePeer)->Apply(Modes);
BENCHMARK(BM_Read)->Apply(Modes);
BENCHMARK(BM_PageReadPeakMemory)->Arg(60)->Arg(3600)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Rates are MB/s; the ratio is of the times the same bytes take, as every benchmark states it.
  std::printf("\nThe native format against the plain peer, ms a MB:\n");
  for (int m = 0; m < 6; ++m) {
    const std::string mode = qexformat::DataModeText(static_cast<unsigned int>(m));
    for (char const* op : {"write", "read"}) {
      auto a = g_rates.find(std::string(op) + " " + mode);
      auto b = g_rates.find(std::string(op) + " peer " + mode);
      if (a != g_rates.end() && b != g_rates.end())
        std::printf("%s %s (ms a MB): ours %.3f, peer %.3f, ours / peer = %.2f\n", op, mode.c_str(),
                    1e3 / a->second, 1e3 / b->second, b->second / a->second);
    }
  }
  // The floor of a read: the bytes read and turned into the sensors' floats.
  std::printf("\nThe native format's page read against its floor (fread of the page, then its values into "
              "one float array a sensor in one plain loop), ms a MB:\n");
  for (int m = 0; m < 6; ++m) {
    const std::string mode = qexformat::DataModeText(static_cast<unsigned int>(m));
    auto a = g_rates.find("read " + mode);
    auto b = g_rates.find("read floor " + mode);
    if (a != g_rates.end() && b != g_rates.end())
      std::printf("read %s against fread + plain float conversion (ms a MB): ours %.3f, floor %.3f, "
                  "ours / floor = %.2f\n",
                  mode.c_str(), 1e3 / a->second, 1e3 / b->second, b->second / a->second);
  }
  return 0;
}
