// links: RecordingJoin QexFormat DriverHub TraceCore SysCore qex_synthetic_recording
// Joining two native recordings of 5 minutes, 64 sensors at 512 Hz, with every
// sensor kept: read one second of each recording at a time and write it out
// a page at a time. The peers move the same bytes with plain fread / fwrite
// (both sample files copied into one). The join never leaves a half-written
// file in place of a good one: it syncs its output to the disk before
// renaming it over the target. The peer that does the same (synced, then
// renamed) does the same work, and its ratio is the one that counts; the
// peer that leaves its copy in the cache is printed beside it, to show what
// waiting for the disk costs. MB/s counts the bytes of the joined sample
// file. The files go to $QEX_BENCH_DIR (default /tmp) and are removed
// afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/folders.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_recording.h"
#include "syscore/user.h"
#include "tools/concatenator/concatenation.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/recording/traceinfo.h"

namespace {

namespace fs = std::filesystem;
constexpr unsigned kRate = 512, kSeconds = 300, kSensors = 64;

std::string Folder() {
  static const std::string dir = [] {
    char const* base = std::getenv("QEX_BENCH_DIR");
    fs::path p = fs::path(base && *base ? base : "/tmp") / ("qex_join_bench_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

// A native copy of a synthetic recording; the header path.
std::string Native(std::string const& name) {
  const std::string path = Folder() + "/" + name + ".qex";
  if (fs::exists(path)) return path;
  qextest::SyntheticSpec spec;
  spec.rate = kRate;
  spec.seconds = kSeconds;
  spec.sensors = qextest::EEGSensors(kSensors);
  qextest::SyntheticRecording source(spec);
  source.Open();
  QexFileInfoType target;
  target.SetMainFileName(path);
  target.CreateObjects();
  target.SetSR(kRate, false);
  target.SetEvMgr(source.GetEvMgr());
  target.SetTIT(source.GetTIT());
  std::list<SensorType const*> sensors;
  source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  target.FileSave(path.c_str(), sensors, nullptr);
  TraceInfoType* trace = source.GetTIT();
  for (unsigned s = 0; s < kSeconds; ++s) {
    trace->m_nViewStartSmpl = static_cast<int>(s * kRate);
    trace->m_nViewLenSmpl = kRate;
    source.LoadData();
    target.AppendData(&source, sensors, Signal::Decimation::Mode{});
  }
  target.SetTIT(nullptr);
  target.SetEvMgr(nullptr);
  target.FileClose();
  source.FileClose();
  return path;
}

std::unique_ptr<QexFileInfoType> Open(std::string const& path) {
  auto r = std::make_unique<QexFileInfoType>();
  r->SetMainFileName(path);
  r->CreateObjects();
  if (r->FileOpen(path.c_str(), 0) != 0) return nullptr;
  r->SetSR(r->GetTIT()->GetMemDataSR(), false);
  return r;
}

constexpr double kBytes = 2.0 * kRate * kSeconds * kSensors * 4;

void BM_Append(benchmark::State& state) {
  auto a = Open(Native("a"));
  auto b = Open(Native("b"));
  std::vector<std::string> names;
  std::list<SensorType const*> sensors;
  a->GetTIT()->GetSignalsList(sensors, Sensor::Physical);
  for (SensorType const* s : sensors) names.push_back(s->GetName());
  UserType user("", "", 40);
  const std::string out = Folder() + "/joined.qex";
  for (auto _ : state) {
    joiner::NativeOutput output(nullptr, &user);
    const joiner::JoinReport r = joiner::AppendRecordings({a.get(), b.get()}, names, out, output, {});
    if (!r.ok) state.SkipWithError(r.text.c_str());
  }
  state.counters["MB/s"] = benchmark::Counter(kBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain copy both peers make: the two inputs' bytes, one after the other.
void CopyInputs(std::FILE* w, std::vector<char>& buffer) {
  for (char const* name : {"/a.bin", "/b.bin"}) {
    std::FILE* r = std::fopen((Folder() + name).c_str(), "rb");
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), r)) > 0) std::fwrite(buffer.data(), 1, n, w);
    std::fclose(r);
  }
}

void BM_PeerCopy(benchmark::State& state) {
  Native("a");
  Native("b");
  const std::string out = Folder() + "/peer.bin";
  std::vector<char> buffer(kRate * kSensors * 4);
  for (auto _ : state) {
    std::FILE* w = std::fopen(out.c_str(), "wb");
    CopyInputs(w, buffer);
    std::fclose(w);
  }
  state.counters["MB/s"] = benchmark::Counter(kBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeerCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same copy made as safe as the join's output: written beside the target,
// synced to the disk, then renamed over it (the join never leaves a
// half-written file in place, so it waits for the disk at the end).
void BM_PeerCopySynced(benchmark::State& state) {
  Native("a");
  Native("b");
  const std::string out = Folder() + "/peer_synced.bin";
  const std::string temp = out + ".tmp";
  std::vector<char> buffer(kRate * kSensors * 4);
  for (auto _ : state) {
    std::FILE* w = std::fopen(temp.c_str(), "wb");
    CopyInputs(w, buffer);
    std::fflush(w);
    fsync(fileno(w));
    std::fclose(w);
    std::rename(temp.c_str(), out.c_str());
  }
  state.counters["MB/s"] = benchmark::Counter(kBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeerCopySynced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The plug-in manager finds the native driver in the build's program folder.
  platform::SetProgramFolder(QEX_PROGRAM_DIR);
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("Joining two recordings against a copy as durable (synced to the disk, then renamed)",
                      "BM_Append", "BM_PeerCopySynced");
  reporter.PrintRatio("(for comparison: against a copy left in the cache, which the join would not do)",
                      "BM_Append", "BM_PeerCopy");
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return ok ? 0 : 1;
}
