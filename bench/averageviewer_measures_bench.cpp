// links: AverageViewerCore FormKit QexFormat PlotPanes qex_synthetic_recording
// The ERP measures as the measure sheet asks for them at every paint while a
// cursor moves: the four measures (amplitude, delta, area, mean) over 256
// channels of an average of 4096 samples, cursors 100 and 4000.
// averageviewer_measures_numpy.py beside this file times numpy on the same
// sizes and prints the ratio ours / numpy (below 1: this code is faster). Target: under
// 16 ms a paint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "support/synthetic_average.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/measures/measerp.h"

namespace {

constexpr int kChannels = 256;
constexpr int kSamples = 4096;

struct Data : qexbench::SyntheticAverage {
  Data() : SyntheticAverage(kChannels, kSamples, 0, [](int c, int s) { return std::sin(0.001 * s * (c + 1)); }) {}
};

void measures_paint(benchmark::State& state) {
  Data data;
  MeasMgrERP mgr(data.rec->GetTIT(), data.avg.get());
  mgr.SetCursors(100, 4000);
  double sink = 0;
  for (auto _ : state) {
    std::vector<MyMeasBase*> shown;
    mgr.GetSelected(shown);
    for (MyMeasBase* m : shown) sink += m->GetValues(&mgr).begin()->second;
    benchmark::DoNotOptimize(sink);
  }
  state.counters["channels"] = static_cast<double>(data.avg->GetChnBuffers().size());
}
BENCHMARK(measures_paint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
