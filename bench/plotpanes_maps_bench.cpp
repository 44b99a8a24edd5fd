// links: PlotPanes ScalpPlot
// A grid of 8 x 16 map windows of 64-electrode 2-D maps in a 1920 x 1080
// window, made and painted once, against one map window of the same cell
// size. The maps of a grid share one weight table (the same electrodes, the
// same picture size): the grid pays for the weights once, so it costs far
// less than 128 single maps. A map's picture is computed at the size it is
// shown at, at most its head mask's: the shipped 512 and 200 pixel masks are
// both measured.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "plotpanes/mapwindow.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kRows = 8, kCols = 16, kWidth = 1920, kHeight = 1080;

// 64 electrodes spread evenly over the upper head (a golden-angle spiral,
// projected as the electrode files are).
std::vector<ElectInfo> Cap() {
  std::vector<ElectInfo> list;
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < 64; ++i) {
    const double theta = std::acos(1.0 - i / 64.0);
    list.emplace_back(("E" + std::to_string(i + 1)).c_str(), 0.6 * theta * std::cos(golden * i),
                      -0.6 * theta * std::sin(golden * i), 0.0);
  }
  return list;
}

std::vector<double> Values(std::vector<ElectInfo> const& cap, int map) {
  std::vector<double> v;
  for (auto const& e : cap) v.push_back(10 * std::sin(3 * e.x + 0.1 * map) + 5 * e.y);
  return v;
}

// The shipped head mask of that size, from the folder of the map library.
std::string Mask(int size) {
  std::string folder = platform::ModulePathOf(reinterpret_cast<void const*>(&AbstractMap::ClearWeightCache));
  folder.erase(folder.find_last_of('/') + 1);
  return folder + (size == 200 ? "mask200.bmp" : "mask.bmp");
}

void PaintGrid(benchmark::State& state, int rows, int cols) {
  const std::vector<ElectInfo> cap = Cap();
  const std::string mask = Mask(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    AbstractMap::ClearWeightCache();
    QWidget frame;
    frame.resize(kWidth, kHeight);
    frame.show();  // so that the map windows are laid out at their cell size
    std::vector<std::unique_ptr<TMapWindow>> maps;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        auto w = std::make_unique<TMapWindow>(&frame, nullptr, cap, false, true, 6, mask.c_str(),
                                              r * kCols + c, 2);
        w->setGeometry(c * kWidth / kCols, r * kHeight / kRows, kWidth / kCols, kHeight / kRows);
        w->show();  // delivers the resize, so the map is drawn at its cell size
        w->SetValues(Values(cap, r * cols + c), "100 ms", true);
        maps.push_back(std::move(w));
      }
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (auto& w : maps) {
      QPainter painter(&picture);
      painter.translate(w->pos());
      w->PaintOn(painter);
    }
    benchmark::DoNotOptimize(picture.bits());
  }
}

void GridOfMaps(benchmark::State& state) { PaintGrid(state, kRows, kCols); }
void OneMap(benchmark::State& state) { PaintGrid(state, 1, 1); }

}  // namespace

BENCHMARK(GridOfMaps)->Arg(512)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneMap)->Arg(512)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AbstractMap::SetUserCfgFileName("");
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  // The same work on both sides: one map, in a grid (its share of the grid's time) and alone.
  for (const char* size : {"512", "200"}) {
    const auto grid = reporter.times.find(std::string("GridOfMaps/") + size);
    const auto one = reporter.times.find(std::string("OneMap/") + size);
    if (grid == reporter.times.end() || one == reporter.times.end() || one->second <= 0) continue;
    const double share = grid->second / (kRows * kCols);
    std::printf("one map of an 8 x 16 grid (the grid's time / 128) against one map alone, mask %s (ms): ours %.3f, "
                "peer %.3f, ours / peer = %.2f\n",
                size, share, one->second, share / one->second);
  }
  return 0;
}
