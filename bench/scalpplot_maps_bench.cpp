// links: ScalpPlot
// Scalp maps: the nearest-electrode weights of a 512 x 512 head (64, 128 and
// 256 electrodes, 8 nearest), one 64-electrode frame of the 2-D map (values to
// coloured picture with iso lines at 10 levels; the weights are made once for
// the layout and every frame is a sparse product over them), the same frame
// without iso lines, and one 512 x 512 frame of the 3-D head. scalpplot_maps_scipy.py beside this file does
// the same work with scipy's cKDTree and a numpy sparse product with a colour lookup, and prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <vector>

#include "scalpplot/map2d.h"
#include "scalpplot/map3d.h"
#include "support/ratio_reporter.h"

namespace {

// Electrodes spread evenly over the head (a sunflower spiral), as the peer script places them.
std::vector<ElectInfo> Spiral(int n) {
  std::vector<ElectInfo> list;
  for (int i = 0; i < n; ++i) {
    const double r = 0.85 * std::sqrt((i + 0.5) / n), a = i * 2.399963229728653;
    list.emplace_back(("E" + std::to_string(i)).c_str(), r * std::cos(a), r * std::sin(a), 0.0);
  }
  return list;
}

std::vector<double> Values(int n, int frame) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 40.0 * std::sin(0.37 * i + 0.1 * frame);
  return v;
}

void Weights(benchmark::State& state, int n) {
  Map2d map(nullptr, Spiral(n), 8, "", "Bench", 2);
  map.Setup(nullptr);
  map.InitVisual(nullptr, QRect());
  for (auto _ : state) {
    state.PauseTiming();
    AbstractMap::ClearWeightCache();
    state.ResumeTiming();
    map.ComputeWeights();
    benchmark::DoNotOptimize(map.GetCacheEntry().size());
  }
  AbstractMap::ClearWeightCache();
}

void Frame2d(benchmark::State& state, int isoLines) {
  Map2d map(nullptr, Spiral(64), 8, "", "Bench", 2);
  map.Setup(nullptr);
  map.SetIsoCurves(isoLines);
  const std::vector<double> a = Values(64, 0), b = Values(64, 1);
  map.Draw(nullptr, QRect(0, 0, 512, 512), a);
  int frame = 0;
  for (auto _ : state) map.Draw(nullptr, QRect(0, 0, 512, 512), ++frame % 2 ? b : a);
  AbstractMap::ClearWeightCache();
}

void Frame3d(benchmark::State& state) {
  std::vector<ElectInfo> list;
  for (ElectInfo e : Spiral(64)) {
    // On a dome over the built-in head's scalp.
    const double r2 = e.x * e.x + e.y * e.y;
    list.emplace_back(e.name.c_str(), 4.0 * e.x, 1.5 + 4.5 * std::sqrt(std::max(0.0, 1.0 - r2)), 4.0 * e.y);
  }
  Map3DX map(nullptr, list, 8, "", "Bench3d", 2);
  map.Setup(nullptr);
  const std::vector<double> a = Values(64, 0), b = Values(64, 1);
  map.Draw(nullptr, QRect(0, 0, 512, 512), a);
  int frame = 0;
  for (auto _ : state) map.Draw(nullptr, QRect(0, 0, 512, 512), ++frame % 2 ? b : a);
  AbstractMap::ClearWeightCache();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int n : {64, 128, 256})
    benchmark::RegisterBenchmark(("weights/" + std::to_string(n)).c_str(), Weights, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("frame2d/64", Frame2d, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
  // The peer's work exactly: the same frame without iso lines. The peer has no
  // iso lines to draw, so the frame a user sees (with them) does more work than
  // the peer's: the colour bands, their edge points chained into lines and the
  // lines drawn into the picture.
  benchmark::RegisterBenchmark("frame2d/64/no_iso_lines", Frame2d, 0)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("frame3d/64", Frame3d)->Unit(benchmark::kMillisecond)->UseRealTime();
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  return 0;
}
