// links: AverageViewerCore FormKit QexFormat PlotPanes
// Accepting or rejecting one trial, as the A and R keys do at every press:
// the trial's baseline-corrected samples enter or leave the running sums of
// an average of 256 sensors x 2048 samples. averageviewer_trials_numpy.py
// beside this file times numpy's add of the same trial into sums of the same
// size and prints the ratio ours / numpy (below 1: this code is faster). Target: under
// 5 ms an update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "tracecore/averaging/average.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"
#include "viewers/average/building/trialsums.h"

namespace {

constexpr int kSensors = 256;
constexpr int kSamples = 2048;

void trial_update(benchmark::State& state) {
  ErpMacroType macro;
  macro.m_PreMS = -200;
  macro.m_DurationMS = kSamples - 1;
  macro.m_BaselineEnable = true;
  macro.m_BaselineAllLength = false;
  macro.m_BaselineFromMS = -200;
  macro.m_BaselineToMS = 0;
  std::vector<std::unique_ptr<SensorType>> sensors;
  std::list<SensorType const*> list;
  for (int i = 0; i < kSensors; ++i) {
    sensors.push_back(std::make_unique<SensorType>(("E" + std::to_string(i)).c_str(), 1000, 0x20001, true,
                                                   Sensor::Physical));
    list.push_back(sensors.back().get());
  }
  AverageTypeBase avg(macro, list, 1000, "bench", nullptr);
  for (auto const& s : sensors) avg.GetSensorBuffers()[s.get()].resize(kSamples);
  XTime64 t(0, 1000);
  avg.AddTrial(&t, nullptr);
  averageviewer::TrialSamples samples;
  for (int c = 0; c < kSensors; ++c) {
    std::vector<float> v(kSamples);
    for (int j = 0; j < kSamples; ++j) v[j] = static_cast<float>(std::sin(0.001 * j * (c + 1)));
    samples.sensors.push_back(std::move(v));
  }
  bool accept = false;  // the trial starts accepted
  for (auto _ : state) {
    averageviewer::SetTrialState(avg, samples, accept, true);
    accept = !accept;
  }
  benchmark::DoNotOptimize(avg.GetSensorBuffers().begin()->second[0].GetSum());
  state.counters["values"] = static_cast<double>(kSensors) * kSamples;
}
BENCHMARK(trial_update)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
