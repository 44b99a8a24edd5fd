// links: PlotPanes TraceCore
// Placing one plot box per sensor on a scalp layout, as the average viewer
// does whenever its window changes size: 64, 128 and 257 electrodes spread
// evenly over the upper head (a golden-angle spiral, projected as the
// electrode files are) into a 1920 x 1080 frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plotpanes/myrect.h"
#include "tracecore/sensors.h"

namespace {

struct Cap {
  std::vector<std::unique_ptr<SensorType>> sensors;
  std::list<const SensorType*> list;

  explicit Cap(int n) {
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
      const double z = 1.0 - static_cast<double>(i) / n;  // the upper half of the head
      const double theta = std::acos(z);
      const double phi = golden * i;
      sensors.push_back(std::make_unique<SensorType>(("E" + std::to_string(i + 1)).c_str(), 512, 0x20001,
                                                     true, Sensor::Physical));
      sensors.back()->SetCoords2D({theta * std::cos(phi), -theta * std::sin(phi)});
      list.push_back(sensors.back().get());
    }
  }
};

void Regions(benchmark::State& state) {
  const Cap cap(static_cast<int>(state.range(0)));
  const MyRect frame(960, 540, 1920, 1080);
  for (auto _ : state) {
    std::map<const SensorType*, MyRect> regions;
    benchmark::DoNotOptimize(Get2DViewRegions(regions, cap.list, frame));
  }
}

}  // namespace

BENCHMARK(Regions)->Arg(64)->Arg(128)->Arg(257)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
