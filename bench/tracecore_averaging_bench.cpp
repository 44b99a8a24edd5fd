// links: TraceCore
// The averaging run and the comparison statistics of two averages.
//
// average_run: a recording of 64 EEG sensors at 512 Hz with 2000 triggers is
// segmented, checked for artifacts (whole trials, by amplitude), baseline
// corrected (the 200 ms before each trigger) and averaged over windows of
// 1 s (513 samples), through the recording object as a viewer does it. Its
// peer, plain_run, does the same arithmetic with plain loops over plain arrays:
// every sensor the average keeps (the 64 EEG sensors and the recording's
// computed ones: reference, time marker, average reference, field power) and
// every channel of the unipolar montage (each of them against the reference),
// with the computed sensors' samples ready in memory. numpy_run: numpy, in the
// same run and on the same samples (written to a file beside the benchmark),
// given the epochs ready cut out and timed warm (the best of repeated calls),
// rejects, corrects and averages them as the plain loops do.
// ttest_pair: the p value of every sample of every sensor and channel (64 +
// 64, 513 samples) between the averages of the odd and the even triggers.
// tracecore_averaging_numpy.py beside this file makes the same samples, times
// scipy on the t tests of the same two averages and prints the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "tracecore/averaging.h"
#include "tracecore/fileinfo.h"

namespace {

constexpr unsigned int kRate = 512;
constexpr size_t kSensors = 64;
constexpr unsigned int kTrials = 2000;
constexpr unsigned int kSpacing = 640;  // 1.25 s from trigger to trigger
constexpr unsigned int kFirst = 512;
constexpr unsigned int kLength = kFirst + kTrials * kSpacing + 2 * kRate;
constexpr int kPre = -102;        // -200 ms at 512 Hz
constexpr unsigned int kN = 513;  // 1000 ms at 512 Hz, both ends counted

struct Data {
  std::vector<std::vector<float>> x;
  std::vector<unsigned int> triggers;
};

// Noise of about 10 µV with an evoked wave after every trigger.
Data const& Recording() {
  static Data data;
  if (data.x.empty()) {
    platform::Random rnd(5);
    data.x.assign(kSensors, std::vector<float>(kLength));
    for (auto& s : data.x)
      for (float& v : s) v = static_cast<float>(rnd.Next()) / 1638.35f - 10.0f;
    for (unsigned int i = 0; i < kTrials; ++i) {
      const unsigned int t = kFirst + i * kSpacing;
      data.triggers.push_back(t);
      for (size_t s = 0; s < kSensors; ++s)
        for (unsigned int j = 0; j < 256; ++j) data.x[s][t + j] += 5.0f * std::sin(3.14159265f * j / 256.0f);
    }
  }
  return data;
}

// A format driver that reads from memory.
class MemoryRecording : public EEGFileInfoType {
 public:
  explicit MemoryRecording(Data const& data) : m_data(data) {}
  int Open() {
    SetMainFileName("bench.mem");
    CreateObjects();
    return FileOpen("bench.mem", 0);
  }
  void CreateRecordingTime() override {
    XTime64 begin(0, kRate), end(kLength, kRate);
    FileInfo::GetTIT()->SetRecTimeInterval(XTimeInterval(&begin, &end));
  }
  int BeforeOpen(char const*) override {
    SetSR(kRate, true);
    return LoadLength();
  }
  int LoadLength() override { return FileInfo::GetTIT()->SetRecLenSmpl(kLength, 0); }
  int LoadSensors() override {
    for (size_t s = 0; s < kSensors; ++s) {
      SensorType* sensor = GetObjBuilder()->CreateSensor(("E" + std::to_string(s + 1)).c_str(), kRate,
                                                         0x20001, true, Sensor::Physical);
      FileInfo::GetTIT()->AddSensor(static_cast<int>(s), sensor);
      m_sensors.push_back(sensor);
    }
    return 0;
  }
  int LoadEvents() override {
    for (size_t i = 0; i < m_data.triggers.size(); ++i) {
      XEventType* type =
          FindOrCreateEventType(i % 2 ? "B" : "A", Event::Class::Spot, Event::BuildMode::Editable, "");
      std::unique_ptr<XTimeInterval> at(CreateTimeInterval(m_data.triggers[i], 0));
      GetEvMgr()->FastAddSingleEvent(CreateNewSingleEvent(type, *at, nullptr));
    }
    return 0;
  }
  int DoLoadData() override {
    TraceInfoType* trace = FileInfo::GetTIT();
    const auto begin = static_cast<size_t>(trace->m_nViewStartSmpl);
    const unsigned int length = trace->m_nViewLenSmpl;
    // Every sample of the window is written below, as a file's reader writes
    // them: the buffers need no clearing first.
    trace->AllocMemoryForOverwrite(length);
    const size_t count = begin < kLength ? std::min<size_t>(length, kLength - begin) : 0;
    for (size_t s = 0; s < kSensors; ++s) {
      std::valarray<float>& x = m_sensors[s]->Signal();
      if (count) std::copy(m_data.x[s].begin() + begin, m_data.x[s].begin() + begin + count, &x[0]);
      if (length > count) std::fill(&x[0] + count, &x[0] + length, 0.0f);
    }
    trace->m_nLoadedSmpl = length;
    return 0;
  }

 private:
  Data const& m_data;
  std::vector<SensorType*> m_sensors;
};

ErpMacroType Macro(std::set<std::string> const& triggers) {
  ErpMacroType m;
  m.m_Triggers.insert(triggers.begin(), triggers.end());
  m.m_PreMS = -200;
  m.m_DurationMS = 1000;
  m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
  m.m_RejAllChannels = true;
  m.m_AmplMin = -200;
  m.m_AmplMax = 200;
  m.m_BaselineEnable = true;
  m.m_BaselineAllLength = false;
  m.m_BaselineFromMS = -200;
  m.m_BaselineToMS = 0;
  return m;
}

void AverageRun(benchmark::State& state) {
  MemoryRecording rec(Recording());
  if (rec.Open() != 0) {
    state.SkipWithError("the recording did not open");
    return;
  }
  const ErpMacroType macro = Macro({"A", "B"});
  for (auto _ : state) {
    AverageTypeBase avg(macro, &rec, AveragingMode::AllTrials, 0, nullptr);
    benchmark::DoNotOptimize(avg.GetNumAccepted(0));
  }
  state.SetItemsProcessed(state.iterations() * kTrials * static_cast<long long>(kSensors) * kN);
}

// The samples the recording's computed sensors hold after a load, for the
// whole recording: the reference (none: zeros), the time marker, the average
// reference and the field power of the EEG sensors.
std::vector<std::vector<float>> const& Computed() {
  static std::vector<std::vector<float>> computed;
  if (computed.empty()) {
    Data const& data = Recording();
    computed.assign(4, std::vector<float>(kLength, 0.0f));
    for (unsigned int j = 0; j < kLength; ++j) {
      double sum = 0.0, sumSq = 0.0;
      for (auto const& x : data.x) {
        sum += x[j];
        sumSq += static_cast<double>(x[j]) * x[j];
      }
      computed[1][j] = j % kRate < 8 ? -50.0f : 0.0f;
      computed[2][j] = static_cast<float>(sum / kSensors);
      computed[3][j] = static_cast<float>(std::sqrt(sumSq / kSensors));
    }
  }
  return computed;
}

void PlainRun(benchmark::State& state) {
  Data const& data = Recording();
  // Every sensor of the average: the EEG ones, then reference, marker, AR, GFP.
  std::vector<float const*> x;
  for (auto const& s : data.x) x.push_back(s.data());
  for (auto const& s : Computed()) x.push_back(s.data());
  const size_t sensors = x.size();
  const size_t reference = kSensors;  // every unipolar channel stands against it
  std::vector<size_t> channels;
  for (size_t s = 0; s < sensors; ++s)
    if (s != reference) channels.push_back(s);
  const size_t traces = sensors + channels.size();
  std::vector<double> sum(traces * kN), sumSq(traces * kN);
  std::vector<unsigned long long> count(traces * kN);
  std::vector<double> offset(sensors);
  std::vector<float> v(sensors * kN);
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(sumSq.begin(), sumSq.end(), 0.0);
    std::fill(count.begin(), count.end(), 0ULL);
    for (unsigned int t : data.triggers) {
      const unsigned int first = t + kPre;
      bool artifact = false;
      for (size_t s = 0; s < sensors && !artifact; ++s)
        for (unsigned int j = 0; j < kN; ++j) {
          const float f = x[s][first + j];
          if (f > 200.0f || f < -200.0f) {
            artifact = true;
            break;
          }
        }
      if (artifact) continue;
      for (size_t s = 0; s < sensors; ++s) {
        double b = 0.0;
        for (unsigned int j = first; j <= t; ++j) b += x[s][j];
        offset[s] = b / static_cast<double>(t - first + 1);
      }
      auto add = [&](size_t trace, size_t j, double value) {
        sum[trace * kN + j] += value;
        sumSq[trace * kN + j] += value * value;
        ++count[trace * kN + j];
      };
      for (size_t s = 0; s < sensors; ++s)
        for (unsigned int j = 0; j < kN; ++j) {
          v[s * kN + j] = static_cast<float>(x[s][first + j] - offset[s]);
          add(s, j, v[s * kN + j]);
        }
      for (size_t c = 0; c < channels.size(); ++c)
        for (unsigned int j = 0; j < kN; ++j)
          add(sensors + c, j,
              static_cast<double>(v[channels[c] * kN + j]) - static_cast<double>(v[reference * kN + j]));
    }
    benchmark::DoNotOptimize(sum.data());
    benchmark::DoNotOptimize(sumSq.data());
    benchmark::DoNotOptimize(count.data());
  }
  state.SetItemsProcessed(state.iterations() * kTrials * static_cast<long long>(kSensors) * kN);
}

std::string g_peerMade;  // the peer's folder, once made

// The samples of PlainRun's sensors, sensor after sensor, and the triggers,
// in a folder of their own for the numpy peer; empty when they cannot be
// written.
std::string const& PeerFolder() {
  static std::string const folder = []() -> std::string {
    char const* d = std::getenv("QEX_BENCH_DIR");
    const std::string dir =
        std::string(d && *d ? d : "/tmp") + "/averaging_bench_" + std::to_string(getpid()) + "/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    g_peerMade = dir;
    std::ofstream x(dir + "x.f32", std::ios::binary);
    for (auto const& s : Recording().x)
      x.write(reinterpret_cast<char const*>(s.data()),
              static_cast<std::streamsize>(s.size() * sizeof(float)));
    for (auto const& s : Computed())
      x.write(reinterpret_cast<char const*>(s.data()),
              static_cast<std::streamsize>(s.size() * sizeof(float)));
    std::vector<long long> triggers(Recording().triggers.begin(), Recording().triggers.end());
    std::ofstream t(dir + "t.i64", std::ios::binary);
    t.write(reinterpret_cast<char const*>(triggers.data()),
            static_cast<std::streamsize>(triggers.size() * sizeof(long long)));
    return x && t ? dir : std::string();
  }();
  return folder;
}

// numpy on the same samples: the epochs cut out beforehand (untimed), then
// the rejection, the baseline correction and the means and deviations of
// every sensor and every channel against the reference, as PlainRun does.
void NumpyRun(benchmark::State& state) {
  if (PeerFolder().empty()) return state.SkipWithError("cannot write the samples for numpy");
  const std::string script =
      "import time\nimport numpy as np\n"
      "SENSORS, PRE, N = " +
      std::to_string(kSensors) + ", " + std::to_string(kPre) + ", " + std::to_string(kN) +
      "\n"
      "x = np.fromfile('" +
      PeerFolder() + "x.f32', dtype=np.float32).reshape(" + std::to_string(kSensors + 4) +
      ", -1)\n"
      "triggers = np.fromfile('" +
      PeerFolder() + R"(t.i64', dtype=np.int64)
index = (triggers + PRE)[:, None] + np.arange(N)[None, :]
ready = np.ascontiguousarray(x[:, index].transpose(1, 0, 2))  # trials, sensors, samples
del x, index
def average(epochs):
    keep = np.abs(epochs).max(axis=(1, 2)) <= 200.0
    e = epochs[keep].astype(np.float64)
    e -= e[:, :, :1 - PRE].mean(axis=2, keepdims=True)
    e = e.astype(np.float32).astype(np.float64)
    channels = np.delete(e, SENSORS, axis=1) - e[:, SENSORS:SENSORS + 1]
    both = np.concatenate([e, channels], axis=1)
    return both.mean(axis=0), both.std(axis=0, ddof=1), len(e)
average(ready)
best = None
for _ in range(3):
    t0 = time.perf_counter()
    average(ready)
    t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
print(best)
)";
  // numpy is timed warm: glibc keeps freed memory for the next call.
  setenv("MALLOC_MMAP_THRESHOLD_", std::to_string(32 << 20).c_str(), 1);
  setenv("MALLOC_TRIM_THRESHOLD_", std::to_string(1ULL << 40).c_str(), 1);
  qexbench::TimePythonPeer(state, script);
  unsetenv("MALLOC_MMAP_THRESHOLD_");
  unsetenv("MALLOC_TRIM_THRESHOLD_");
}

void TTestPair(benchmark::State& state) {
  MemoryRecording rec(Recording());
  if (rec.Open() != 0) {
    state.SkipWithError("the recording did not open");
    return;
  }
  AverageTypeBase a(Macro({"A"}), &rec, AveragingMode::AllTrials, 0, nullptr);
  AverageTypeBase b(Macro({"B"}), &rec, AveragingMode::AllTrials, 0, nullptr);
  ListAvg list;
  list.push_back(&a, nullptr);
  list.push_back(&b, nullptr);
  list.SetMainAvg(&a);
  list.SetSecondAvg(&b);
  list.EnableStatistics(true);
  const size_t traces = list.GetSensorP().size() + list.GetChnP().size();
  for (auto _ : state) {
    list.ComputeStat();
    benchmark::DoNotOptimize(list.GetSensorP().size());
  }
  state.counters["traces"] = static_cast<double>(traces);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(traces) * kN);
}

}  // namespace

int main(int argc, char** argv) {
  // The EEG trace loads and saves the user's channel colours: keep them away
  // from the real user folder.
  char folder[] = "/tmp/qexbench.XXXXXX";
  const bool ownFolder = mkdtemp(folder) != nullptr;
  if (ownFolder) setenv("XDG_CONFIG_HOME", folder, 1);

  benchmark::RegisterBenchmark("average_run", AverageRun)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_run", PlainRun)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("numpy_run", NumpyRun)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("ttest_pair", TTestPair)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("averaging run (ms) against plain loops", "average_run", "plain_run");
  reporter.PrintRatio("averaging run (ms) against numpy on ready epochs", "average_run", "numpy_run");
  std::error_code ec;
  if (!g_peerMade.empty()) std::filesystem::remove_all(g_peerMade, ec);
  if (ownFolder) std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
