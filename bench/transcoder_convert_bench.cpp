// links: TranscodeKit QexFormat DriverHub TraceCore SysCore qex_synthetic_recording
// Converting a native recording of one hour, 64 sensors at 512 Hz, to native
// and to EDF through the converters' engine, beside the plain native read of
// the same file in the same one-second chunks. The ratio read / convert says
// how much of the read speed a conversion keeps (target: at least half).
// Peak memory: the largest growth of live heap bytes during a conversion; it
// is bounded by one chunk, not by the recording's length.
//
// The read finds the input in memory (it was just written), so by default
// the files are kept in memory too (/dev/shm where there is one): on a disk
// the conversion's final flush waits for the disk, and the figure would be
// the disk's. A plain write of the output's bytes in the same folder, with
// the same flush, is timed beside them: the floor of any conversion there.
//
// A native input of the output's layout is copied as its stored bytes; the
// same conversion with a processor on the input (one that changes nothing)
// decodes and encodes every page, as a conversion from another format does,
// and is timed beside it. So is the conversion of the same recording stored
// as EDF (16-bit integers of one-second records) to native, once as the
// batch converter makes it and once in two passes, as the conversion window
// makes it.
//
// QEX_BENCH_SECONDS shortens the recording (default 3600); the files go to
// $QEX_BENCH_DIR (default /dev/shm, else /tmp) and are removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driverhub/driverhub.h"
#include "platform/os/folders.h"
#include "support/heap_counter.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_recording.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/processors.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRate = 512;

unsigned Seconds() {
  char const* s = std::getenv("QEX_BENCH_SECONDS");
  return s && std::atoi(s) > 0 ? static_cast<unsigned>(std::atoi(s)) : 3600;
}

// The folder, made at the first call: the benchmarks run in a random order,
// and the plain write may come before anything else made it. (A repetition
// that fails where the others succeed would crash the library's statistics.)
std::string Dir() {
  static std::string const dir = [] {
    char const* d = std::getenv("QEX_BENCH_DIR");
    std::error_code ec;
    const std::string base = d && *d ? d : fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    const std::string made = base + "/transcoder_bench_" + std::to_string(getpid()) + "/";
    fs::create_directories(made, ec);
    return made;
  }();
  return dir;
}

struct Deleter {
  void operator()(FileInfo* f) const {
    f->FileClose();
    DeleteEEGFileInfo(nullptr, &f);
  }
};
using Recording = std::unique_ptr<FileInfo, Deleter>;

// The input file, written once.
std::string const& Input() {
  static std::string const path = [] {
    qextest::SyntheticSpec spec;
    spec.rate = kRate;
    spec.seconds = Seconds();
    spec.sensors = qextest::EEGSensors(64);
    spec.value = [](int s, long long k) { return static_cast<float>(std::sin(0.01 * k + s) * 40.0); };
    qextest::SyntheticRecording src(spec);
    src.Open();
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    s.chunkSamples = kRate * 10;
    const std::string p = Dir() + "input.qex";
    if (!transcode::Convert(src, p, s).ok) std::fprintf(stderr, "could not write the input\n");
    return p;
  }();
  return path;
}

Recording Open(std::string const& path, char const* driver) {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  PatientRecord patient;
  FileInfo* f = CreateEEGFileInfo2(nullptr, nullptr, driver, 1, &patient, &data);
  if (!f) return nullptr;
  if (f->FileOpen(path.c_str(), 0) != 0) {
    DeleteEEGFileInfo(nullptr, &f);
    return nullptr;
  }
  f->SetSR(f->GetTIT()->GetMemDataSR(), false);
  return Recording(f);
}

Recording OpenInput() { return Open(Input(), "QexFormat.QXD"); }

// The same recording as EDF, written once from the native input.
std::string const& EdfInput() {
  static std::string const path = [] {
    const std::string p = Dir() + "input.edf";
    Recording in = OpenInput();
    transcode::Settings s;
    s.driver = "EuroDataImport.QXD";
    s.rangePass = 2;
    if (!in || !transcode::Convert(*in, p, s).ok) std::fprintf(stderr, "could not write the EDF input\n");
    return p;
  }();
  return path;
}

void BM_NativeRead(benchmark::State& state) {
  Recording in = OpenInput();
  if (!in) return state.SkipWithError("no input");
  TraceInfoType* t = in->GetTIT();
  const unsigned total = t->GetNumSamples(Sample::Real, 0);
  for (auto _ : state) {
    for (unsigned start = 0; start < total; start += kRate) {
      t->m_nViewStartSmpl = static_cast<int>(start);
      t->m_nViewLenSmpl = std::min(kRate, total - start);
      benchmark::DoNotOptimize(in->FileInfo::LoadData());
    }
  }
}

// The bytes of the native output's samples written in 8 MB blocks, each
// handed to the disk at once, and flushed to their medium at the end, as the
// conversion's output is.
void BM_PlainWrite(benchmark::State& state) {
  const unsigned long long bytes = 64ULL * kRate * Seconds() * sizeof(float);
  std::vector<char> block(8 << 20, 1);
  const std::string path = Dir() + "plain.bin";
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return state.SkipWithError("cannot write");
    for (unsigned long long done = 0; done < bytes;) {
      const size_t n = static_cast<size_t>(std::min<unsigned long long>(block.size(), bytes - done));
      if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
        close(fd);
        return state.SkipWithError("write failed");
      }
      // The disk is kept busy as the converters keep it: each block is
      // handed to it as soon as it is written.
      sync_file_range(fd, static_cast<off_t>(done), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
      done += n;
    }
    fsync(fd);
    close(fd);
    state.PauseTiming();
    fs::remove(path);
    state.ResumeTiming();
  }
}

void Convert(benchmark::State& state, char const* driver, char const* ext, bool decoded = false,
             bool edf = false, bool twoPasses = false) {
  Recording in = edf ? Open(EdfInput(), "EuroDataImport.QXD") : OpenInput();
  if (!in) return state.SkipWithError("no input");
  if (decoded)
    in->GetTIT()->GetProcessors().AppendProcessor(new ProcBase("Unchanged", "Bench", "", 1, 0, true));
  const std::string out = Dir() + "out" + ext;
  long long peak = 0;
  for (auto _ : state) {
    transcode::Settings s;
    s.driver = driver;
    s.overwrite = true;
    s.rangePass = std::string(ext) == ".edf" || twoPasses ? 2 : 0;
    const long long before = qexbench::g_live.load();
    qexbench::g_peak = before;
    const transcode::Result r = transcode::Convert(*in, out, s);
    if (!r.ok) return state.SkipWithError(r.error.c_str());
    peak = std::max(peak, qexbench::g_peak.load() - before);
    state.PauseTiming();
    for (auto const& f : r.files) fs::remove(f);
    state.ResumeTiming();
  }
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_ConvertToNative(benchmark::State& state) { Convert(state, "QexFormat.QXD", ".qex"); }
void BM_ConvertToNativeDecoded(benchmark::State& state) { Convert(state, "QexFormat.QXD", ".qex", true); }
void BM_ConvertToEdf(benchmark::State& state) { Convert(state, "EuroDataImport.QXD", ".edf"); }
void BM_ConvertEdfToNative(benchmark::State& state) { Convert(state, "QexFormat.QXD", ".qex", false, true); }
// As the conversion window makes it: a pass for the value ranges the header
// declares, then the write.
void BM_ConvertEdfToNativeTwoPasses(benchmark::State& state) {
  Convert(state, "QexFormat.QXD", ".qex", false, true, true);
}

BENCHMARK(BM_NativeRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertToNative)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertToNativeDecoded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertToEdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertEdfToNative)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertEdfToNativeTwoPasses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The drivers are in the program folder beside this benchmark's folder.
  platform::SetProgramFolder((fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string());
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("Conversion to native (ms) against the native read of the same file",
                      "BM_ConvertToNative", "BM_NativeRead");
  reporter.PrintRatio("Conversion to EDF, two passes (ms) against the native read of the same file",
                      "BM_ConvertToEdf", "BM_NativeRead");
  reporter.PrintRatio(
      "Conversion to native (ms) against a plain write of its sample bytes in the same folder",
      "BM_ConvertToNative", "BM_PlainWrite");
  reporter.PrintRatio("Conversion to native, every page decoded (ms), against the same plain write",
                      "BM_ConvertToNativeDecoded", "BM_PlainWrite");
  reporter.PrintRatio(
      "Conversion of the EDF copy to native (ms), every record decoded, against the same plain write",
      "BM_ConvertEdfToNative", "BM_PlainWrite");
  reporter.PrintRatio(
      "Conversion of the EDF copy to native in two passes (ms), ranges then the write, against the same "
      "plain write",
      "BM_ConvertEdfToNativeTwoPasses", "BM_PlainWrite");
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return ok ? 0 : 1;
}
