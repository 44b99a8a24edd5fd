// links: PlotPanes TraceCore Qt6::Gui qex_synthetic_recording
// Painting the average trace window: a 128-channel average of 4096 samples
// drawn by the averaged-response renderer into a 1920 x 1080 image (grid,
// labels, scale and one trace a channel), as every repaint of the window does.
//
// The peer draws the same number of points a channel with a bare
// QPainter::drawPolyline on an image of the same size, in the same run; the
// ratio (renderer / bare polyline) is printed at the end. Target: under 16 ms
// a paint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "plotpanes/traxep.h"
#include "support/bare_polyline.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_average.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

constexpr int kChannels = 128;
constexpr int kSamples = 4096;
const QSize kSurface(1920, 1080);

double Value(int c, int s) { return 20.0 * std::sin(0.002 * s * (c + 1)); }

struct Average : qexbench::SyntheticAverage {
  std::vector<std::vector<QPoint>> points;  // the peer's polylines

  Average() : SyntheticAverage(kChannels, kSamples, -100, Value) {
    const int row = kSurface.height() / kChannels;
    for (size_t c = 0; c < avg->GetChnBuffers().size(); ++c) {
      std::vector<QPoint> line(kSamples);
      for (int s = 0; s < kSamples; ++s)
        line[static_cast<size_t>(s)] = QPoint(s * kSurface.width() / kSamples,
                                              row * static_cast<int>(c) + row / 2 +
                                                  static_cast<int>(Value(static_cast<int>(c), s) / 4));
      points.push_back(std::move(line));
    }
    avg->Mount(*rec->GetTIT()->GetMtg());
  }

  std::unique_ptr<TraxEP> Renderer() {
    auto trax =
        std::make_unique<TraxEP>(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40.0, 40.0, nullptr);
    trax->SetMontage(&avg->GetMontage(), false);
    trax->Resize(nullptr, QRect(QPoint(0, 0), kSurface));
    trax->SetAverage1(avg.get());
    trax->ShowAverage1(true);
    return trax;
  }
};

Average& Shared() {
  static Average average;
  return average;
}

void Renderer(benchmark::State& state) {
  Average& average = Shared();
  auto trax = average.Renderer();
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    trax->Paint(painter, "", "", false);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["channels"] = static_cast<double>(trax->GetDisplayed().size());
}

void BarePolyline(benchmark::State& state) {
  Average& average = Shared();
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    qexbench::PaintBarePolylines(image, average.points);
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::RegisterBenchmark("average_paint", Renderer)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_polyline", BarePolyline)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunPlain(argc, argv, reporter)) return 1;
  reporter.PrintRatio("128 channels x 4096 samples", "average_paint", "bare_polyline");
  return 0;
}
