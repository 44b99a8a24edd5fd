// links: PatternCleanerCore SysCore
// The artifact cleaner on 64 channels x 10 min at 500 Hz (300,000 samples)
// with an artifact after each of 600 events:
// evaluate: one evaluation (template from every event: average, mean removed,
// 5 % Tukey taper; copy of the data, subtraction at every event, averages of
// the loaded and cleaned data around the events, the four powers);
// median31: the moving median of width 31 over every channel.
// Beside each, numpy and scipy.ndimage (median_filter) do the same steps on
// the same data in the same run; the ratios are printed. The evaluation also
// reports its peak memory as a multiple of the loaded samples (the copies it
// makes keep it near three).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/random.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "support/resident_peak.h"
#include "tools/patterncleaner/cleanerengine.h"
#include "tracecore/events/eventtypes.h"

using namespace patterncleaner;

namespace {

constexpr size_t kChannels = 64;
constexpr long long kSamples = 500LL * 600;
constexpr int kEvents = 600;
// With the spacing below, events lie at 500, 990 and so on up to 500 + 599 * 490 = 294,010. The
// template and average windows around the first and last event therefore stay inside the 300,000
// samples, and no event is dropped at an edge.
constexpr long long kFirst = 500;
// This is the P of the comments below: 0.1 * 490 = 49, 1.2 * 490 = 588 and 490 / 2 = 245. Change
// them together.
constexpr long long kSpacing = 490;
constexpr int kFrom = -49;       // -0.1 P
// Longer than the spacing, so neighbouring windows overlap: one covers s - 49 to s + 539 and the
// next starts at s + 441, which leaves 99 samples where two templates are subtracted.
constexpr int kDuration = 588;   // 1.2 P
constexpr int kErpBegin = -245;  // -(P / 2)
constexpr int kErpEnd = 245;

// The writer, the reader, the Python scripts and the final removal each build the path here, so
// TMPDIR must not change during a run.
std::string DataFile() {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/qex_patterncleaner_bench.f32";
}

// Noise with a damped burst after every event, written once as float32,
// channel after channel, for both sides to read.
void WriteData() {
  // The fixed seed repeats the same noise in each run, which keeps the goal value comparable
  // between runs.
  platform::Random rnd(7);
  std::FILE* f = std::fopen(DataFile().c_str(), "wb");
  if (!f) return;
  std::vector<float> row(kSamples);
  for (size_t c = 0; c < kChannels; ++c) {
    // Scales a draw to the noise range: 0 gives -10 and 32,767 gives 10.
    for (float& v : row) v = static_cast<float>(rnd.Next()) / 1638.35f - 10.0f;
    for (int e = 0; e < kEvents; ++e) {
      const long long s = kFirst + e * kSpacing;
      // The burst starts at zero, decays with a constant of 40 samples and is scaled by 1 to 4
      // with the channel. Its 200 samples are shorter than the spacing, so bursts do not overlap,
      // and the last index, 294,209, stays inside the row.
      for (int k = 0; k < 200; ++k)
        row[s + k] += static_cast<float>(40.0 * std::exp(-k / 40.0) * std::sin(k * 0.3) * (1 + c % 4));
    }
    std::fwrite(row.data(), sizeof(float), row.size(), f);
  }
  std::fclose(f);
}

// Reads the rows in the order WriteData wrote them. If the file is missing or short, reading stops
// without telling the caller, and the remaining rows keep their constructed contents.
FloatMatrix ReadData() {
  FloatMatrix m(kChannels, FloatRow(kSamples));
  if (std::FILE* f = std::fopen(DataFile().c_str(), "rb")) {
    for (FloatRow& row : m)
      if (std::fread(row.data(), sizeof(float), row.size(), f) != row.size()) break;
    std::fclose(f);
  }
  return m;
}

// These settings must agree with the numpy script: the window constants are passed to it, but the
// roll-off of 5 % (r = 0.05 there) and the mean removal are written out in its text.
CleanerSettings Settings() {
  CleanerSettings s;
  s.templateFrom = kFrom;
  s.templateDuration = kDuration;
  s.rollOff = 5;
  s.removeMean = true;
  s.erpRelBegin = kErpBegin;
  s.erpRelEnd = kErpEnd;
  s.goal = MinCleanedErp;
  return s;
}

void Evaluate(benchmark::State& state) {
  // The baseline is taken and the peak reset before the data is loaded, so the loaded samples
  // themselves count as one of the multiples reported, while earlier memory use does not.
  const long long before = qexbench::StatusKB("VmRSS");
  qexbench::ResetPeak();
  CleanerEngine engine;
  engine.SetData(ReadData(), std::vector<bool>(kChannels, true));
  std::vector<SpotEvent> events;
  for (int e = 0; e < kEvents; ++e) events.push_back({nullptr, kFirst + e * kSpacing});
  XEventType type("Blink", Event::Class::Spot, Event::BuildMode::Editable, "");
  engine.SetEvents(events, nullptr, &type, 500);
  const CleanerSettings s = Settings();
  double goal = 0;
  // Only the evaluation is timed; reading the file and setting the events happen before the loop.
  for (auto _ : state) goal = engine.EvaluateTemplate(s).goal;
  // In kB, to match the status values: 64 * 300,000 * 4 / 1024 = 75,000. A peak 225,000 kB above
  // the baseline would be reported as 3.
  const double loaded = static_cast<double>(kChannels * kSamples * sizeof(float)) / 1024.0;
  state.counters["peak/loaded"] = static_cast<double>(qexbench::StatusKB("VmHWM") - before) / loaded;
  state.counters["goal"] = goal;
}

void Median(benchmark::State& state) {
  const FloatMatrix data = ReadData();
  FloatMatrix work;
  for (auto _ : state) {
    state.PauseTiming();
    // MovingMedian works in place, so each pass must start from the unfiltered data. The copy is
    // left out of the time.
    work = data;
    state.ResumeTiming();
    for (FloatRow& row : work) MovingMedian(row, 31);
  }
  benchmark::DoNotOptimize(work.front()[100]);
}

// The opening shared by both scripts. The reshape to channels by samples relies on the file
// holding whole channels one after another.
std::string PeerHead() {
  return "import time\nimport numpy as np\nfrom scipy import ndimage\n"
         "x = np.fromfile('" +
         DataFile() + "', dtype=np.float32).reshape(" + std::to_string(kChannels) + ", " +
         std::to_string(kSamples) + ")\n";
}

// The same steps as EvaluateTemplate, in numpy.
void NumpyEvaluate(benchmark::State& state) {
  // A window has L = 589 samples, both ends included. For the taper, a = 0.5 * 0.05 * 588 = 14.7,
  // so k1 = 15 and k2 = 574: the first 14 and last 15 weights are tapered, and the outermost are
  // zero. The subtraction runs event by event because the windows overlap and their templates must
  // add up. The first evaluate call is not timed, so one-time costs stay out of the printed
  // seconds.
  qexbench::TimePythonPeer(
      state, PeerHead() + "events = " + std::to_string(kFirst) + " + " + std::to_string(kSpacing) +
                 " * np.arange(" + std::to_string(kEvents) + ")\n" + "FROM, DUR, EB, EE = " +
                 std::to_string(kFrom) + ", " + std::to_string(kDuration) + ", " + std::to_string(kErpBegin) +
                 ", " + std::to_string(kErpEnd) +
                 "\n"
                 "def evaluate(x):\n"
                 "    n = x.shape[1]\n"
                 "    L = DUR + 1\n"
                 "    ok = events[(events + FROM >= 0) & (events + FROM + DUR <= n - 1)]\n"
                 "    idx = (ok + FROM)[:, None] + np.arange(L)[None, :]\n"
                 "    raw = x[:, idx].astype(np.float64).mean(axis=1)\n"
                 "    t = raw - raw.mean(axis=1, keepdims=True)\n"
                 "    r = 0.05\n"
                 "    w = np.ones(L)\n"
                 "    a = 0.5 * r * (L - 1)\n"
                 "    k1 = int(1 + a); k2 = int(L - a)\n"
                 "    m = np.arange(k1 - 1)\n"
                 "    w[:k1 - 1] = 0.5 * (1 + np.cos(2 * np.pi * m / (r * (L - 1)) - np.pi))\n"
                 "    m = np.arange(k2, L)\n"
                 "    w[k2:] = 0.5 * (1 + np.cos(2 * np.pi / r - 2 * np.pi * m / (r * (L - 1)) - np.pi))\n"
                 "    t = t * w\n"
                 "    clean = x.copy()\n"
                 "    removed = np.zeros_like(x)\n"
                 "    for s in events:\n"
                 "        p = s + FROM\n"
                 "        if p >= 1 and p + L < n:\n"
                 "            removed[:, p:p + L] += t\n"
                 "            clean[:, p:p + L] -= t\n"
                 "    le = EE - EB + DUR + 1\n"
                 "    p = events + FROM + EB\n"
                 "    p = p[(p >= 1) & (p + le < n)]\n"
                 "    idx = p[:, None] + np.arange(le)[None, :]\n"
                 "    cerp = clean[:, idx].astype(np.float64).mean(axis=1)\n"
                 "    rerp = x[:, idx].astype(np.float64).mean(axis=1)\n"
                 "    pc = (clean.astype(np.float64) ** 2).mean(axis=1).mean()\n"
                 "    pr = (removed.astype(np.float64) ** 2).mean(axis=1).mean()\n"
                 "    pe = (cerp ** 2).mean(axis=1).mean()\n"
                 "    return pe, pc + pr\n"
                 "evaluate(x)\n"
                 "t0 = time.perf_counter()\nevaluate(x)\nprint(time.perf_counter() - t0)");
}

void ScipyMedian(benchmark::State& state) {
  // The size (1, 31) filters along the samples only and never mixes channels. Imports and loading
  // come before the clock starts.
  qexbench::TimePythonPeer(state, PeerHead() +
                                      "t0 = time.perf_counter()\n"
                                      "y = ndimage.median_filter(x, size=(1, 31))\n"
                                      "print(time.perf_counter() - t0)");
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the benchmarks run, since both sides read this file.
  WriteData();
  benchmark::RegisterBenchmark("evaluate/64x300000/ours", Evaluate)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->UseRealTime();
  benchmark::RegisterBenchmark("evaluate/64x300000/numpy", NumpyEvaluate)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("median31/64x300000/ours", Median)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("median31/64x300000/scipy", ScipyMedian)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("One evaluation of 64 x 300,000 samples, 600 events (ms) against numpy",
                      "evaluate/64x300000/ours", "evaluate/64x300000/numpy");
  reporter.PrintRatio("Moving median of width 31 over 64 x 300,000 samples (ms) against scipy.ndimage",
                      "median31/64x300000/ours", "median31/64x300000/scipy");
  // The file can go only after both sides have run. It is removed, and the ratios are printed,
  // even if the run failed; the exit status carries the failure.
  std::remove(DataFile().c_str());
  return ok ? 0 : 1;
}
