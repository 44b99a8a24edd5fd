// links: ErpData QexFormat VxEngine TraceCore SysCore qex_synthetic_recording
// Loading an evoked-response data set: 15,000 flashes (125 trials of 10
// iterations of 12 flash types, 40 samples apart) of a native recording of
// 64 sensors at 256 Hz, epochs of 240 samples reduced to one sample in 12,
// the flashes labelled and averaged per trial and type. The timed load reads
// the whole recording from its file.
//
// Peer: numpy reads the same samples (a raw float32 copy of the recording)
// and cuts and decimates the same epochs and averages every trial's flashes
// of one type, in the same run. Reading alone is
// timed as well, since the native file is decoded and the recording's
// computed sensors made where numpy copies raw floats. Peak memory: the
// heap's growth during a load beyond the recording's samples as floats,
// printed as a share of those samples (the raw epochs are never
// copied when no scaler works on them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "platform/vxengine/encoder.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "support/row_column_speller.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"
#include "trainer/erpdata/erpdatasetinfo.h"

// Live heap bytes, for the peak of a load.
#include "support/heap_counter.h"
#include "support/qex_page_source.h"

namespace {

constexpr unsigned int kRate = 256;
constexpr unsigned int kSensors = 64;
constexpr unsigned int kTrials = 125;
constexpr unsigned int kPerTrial = 120;  // 10 iterations of 12 types
constexpr unsigned int kSoa = 40;
constexpr unsigned int kFirst = 256;
constexpr unsigned int kSamples = kFirst + kTrials * kPerTrial * kSoa + 2 * kRate;
constexpr unsigned int kPage = 10 * kRate;
constexpr int kEnd = 239;
constexpr int kDecimation = 12;

std::string Dir() {
  char const* d = std::getenv("QEX_BENCH_DIR");
  return std::string(d && *d ? d : "/tmp") + "/erpdataset_bench_" + std::to_string(getpid()) + "/";
}

// Pages of noise with a slow wave, appended one after the other.
bool WriteRecording(std::string const& path) {
  qexbench::PageSource source(kRate, kSensors, kPage, [](unsigned int i, unsigned int k) {
    return 20.0 * std::sin(0.013 * k * (i + 1)) + ((k * 7919 + i * 104729) % 2001) / 100.0;
  });
  return qexbench::WriteRecording(path, source, kSamples);
}

// The recording opened with its trials and flashes, and a data set ready to load.
struct Setup {
  QexFileInfoType file;
  ErpDataSetInfo set;
  std::unique_ptr<Vx::TEncoder> encoder = qextest::RowColumnSpeller();
  std::vector<long long> starts;
  std::vector<long long> types;  // flash type of every start, from 0

  bool Open(std::string const& path) {
    file.SetMainFileName(path);
    file.CreateObjects();
    if (file.FileOpen(path.c_str(), 0) != 0) return false;
    EventsManager* events = file.GetEvMgr();
    events->SetEventsSR(kRate);
    AskedTrgList::TypeList asked, triggers;
    for (char c = 'A'; c <= 'L'; ++c)
      asked.push_back(file.FindOrCreateEventType(std::string(1, c).c_str(), Event::Class::State,
                                                 Event::BuildMode::Editable, ""));
    for (int t = 1; t <= 12; ++t)
      triggers.push_back(file.FindOrCreateEventType(std::to_string(t).c_str(), Event::Class::Spot,
                                                    Event::BuildMode::Editable, ""));
    auto add = [&](XEventType* type, unsigned int at, unsigned int length) {
      std::unique_ptr<XTimeInterval> span(file.GetTIT()->CreateTimeInterval(Sample::Real, at, length, kRate));
      events->FastAddSingleEvent(file.CreateNewSingleEvent(type, *span, nullptr));
    };
    for (unsigned int trial = 0; trial < kTrials; ++trial) {
      const unsigned int first = kFirst + trial * kPerTrial * kSoa;
      add(*std::next(asked.begin(), trial % 12), first, kPerTrial * kSoa - 1);
      for (unsigned int f = 0; f < kPerTrial; ++f) {
        add(*std::next(triggers.begin(), (f * 5 + f / 12) % 12), first + f * kSoa, 0);
        starts.push_back(first + f * kSoa);
        types.push_back((f * 5 + f / 12) % 12);
      }
    }
    events->SortEvents();
    std::list<SensorType const*> sensors;
    file.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
    set.SetSensors(sensors);
    set.Decimation = kDecimation;
    set.TrgOffsetBeg = 0;
    set.TrgOffsetEnd = kEnd;
    set.SetIterToUse(0);
    for (int i = 0; i < 10; ++i) set.SetIterationEnabled(i, true);
    AskedTrgList list;
    list.SetAskedAndTriggers(events, asked, triggers);
    list.Compute(events, {}, 0, 0, kEnd);
    return set.SetAskedTrgList(list) == 0;
  }
};

std::string g_dir;
bool g_ready = false;
double g_extraPeak = -1;  // peak rise beyond the recording, as a share of it

bool Prepare() {
  if (g_ready) return true;
  g_dir = Dir();
  std::filesystem::create_directories(g_dir);
  if (!WriteRecording(g_dir + "r.qex")) return false;
  Setup s;
  if (!s.Open(g_dir + "r.qex")) return false;
  if (s.set.Load(&s.file, s.encoder.get(), {}, nullptr) != 0) return false;
  // The peer's copy: the samples as loaded, sensor after sensor, and the flashes.
  std::ofstream raw(g_dir + "r.f32", std::ios::binary);
  for (SensorType const* sensor : s.set.GetSensors())
    raw.write(reinterpret_cast<char const*>(&sensor->Signal()[0]),
              static_cast<std::streamsize>(sensor->Signal().size() * sizeof(float)));
  std::ofstream starts(g_dir + "starts.i64", std::ios::binary);
  starts.write(reinterpret_cast<char const*>(s.starts.data()),
               static_cast<std::streamsize>(s.starts.size() * sizeof(long long)));
  std::ofstream types(g_dir + "types.i64", std::ios::binary);
  types.write(reinterpret_cast<char const*>(s.types.data()),
              static_cast<std::streamsize>(s.types.size() * sizeof(long long)));
  g_ready = static_cast<bool>(raw) && static_cast<bool>(starts) && static_cast<bool>(types);
  return g_ready;
}

// Prepare, the benchmark skipped when the recording cannot be made.
bool Prepared(benchmark::State& state) {
  if (Prepare()) return true;
  state.SkipWithError("cannot make the recording");
  return false;
}

void BM_Load(benchmark::State& state) {
  if (!Prepared(state)) return;
  for (auto _ : state) {
    Setup s;
    s.Open(g_dir + "r.qex");
    const long long before = qexbench::g_live.load();
    qexbench::g_peak.store(before);
    const auto t0 = std::chrono::steady_clock::now();
    const int r = s.set.Load(&s.file, s.encoder.get(), {}, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    const double recording = static_cast<double>(kSamples) * kSensors * sizeof(float);
    g_extraPeak = (static_cast<double>(qexbench::g_peak.load() - before) - recording) / recording;
    if (r != 0 || s.set.decimatedFlashes.GetRowCount() != static_cast<int>(kTrials * kPerTrial))
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Reading the recording alone (the native format's decoding and the
// recording's computed sensors), the first step of every load.
void BM_ReadRecording(benchmark::State& state) {
  if (!Prepared(state)) return;
  for (auto _ : state) {
    Setup s;
    s.Open(g_dir + "r.qex");
    const auto t0 = std::chrono::steady_clock::now();
    s.file.LoadAllData();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_LoadNumpy(benchmark::State& state) {
  if (!Prepared(state)) return;
  const std::string script =
      "import time\nimport numpy as np\nt0 = time.perf_counter()\n"
      "x = np.fromfile('" +
      g_dir + "r.f32', dtype=np.float32).reshape(" + std::to_string(kSensors) +
      ", -1)\n"
      "starts = np.fromfile('" +
      g_dir +
      "starts.i64', dtype=np.int64)\n"
      "index = starts[:, None] + np.arange(0, " +
      std::to_string(kEnd + 1) + ", " + std::to_string(kDecimation) +
      ")[None, :]\n"
      "features = x[:, index].astype(np.float64)\n"
      "assert features.shape == (" +
      std::to_string(kSensors) + ", " + std::to_string(kTrials * kPerTrial) +
      ", 20)\n"
      // The averages of every trial's flashes of one type, as the load makes them.
      "types = np.fromfile('" +
      g_dir +
      "types.i64', dtype=np.int64)\n"
      "trial = np.arange(starts.size) // " +
      std::to_string(kPerTrial) +
      "\n"
      "order = np.lexsort((np.arange(starts.size), types, trial))\n"
      "averages = features[:, order].reshape(" +
      std::to_string(kSensors) + ", " + std::to_string(kTrials * 12) +
      ", -1, 20).mean(axis=2)\n"
      "print(time.perf_counter() - t0)\n";
  qexbench::TimePythonPeer(state, script);
}
BENCHMARK(BM_LoadNumpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("Load of 15000 flashes x 64 sensors", "BM_Load", "BM_LoadNumpy");
  const auto load = reporter.times.find("BM_Load"), read = reporter.times.find("BM_ReadRecording"),
             peer = reporter.times.find("BM_LoadNumpy");
  if (load != reporter.times.end() && read != reporter.times.end() && peer != reporter.times.end())
    std::printf("Load after reading the recording: ours %.3f, peer %.3f, ours / peer = %.2f\n",
                load->second - read->second, peer->second, (load->second - read->second) / peer->second);
  const auto fastLoad = reporter.fastest.find("BM_Load"), fastPeer = reporter.fastest.find("BM_LoadNumpy");
  if (fastLoad != reporter.fastest.end() && fastPeer != reporter.fastest.end())
    std::printf("Fastest load: ours %.3f, peer %.3f, ours / peer = %.2f\n", fastLoad->second, fastPeer->second,
                fastLoad->second / fastPeer->second);
  if (g_extraPeak > -1)
    std::printf("peak memory of a load beyond the recording: %.2f x its samples as floats\n", g_extraPeak);
  std::filesystem::remove_all(g_dir);
  return 0;
}
