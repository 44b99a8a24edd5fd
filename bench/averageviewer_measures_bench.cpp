// links: AverageViewerCore ViewerCore FormKit QexFormat PlotPanes qex_synthetic_recording Qt6::Gui
// The ERP measures of the average window's measure sheet (amplitude, delta,
// area, mean) over 256 channels of an average of 4096 samples, cursors 100
// and 4000, measured twice:
//
// measures_compute: the four measures as the sheet asks for them at every
// paint (in one round of the manager), taken from the average's accumulators.
// averageviewer_measures_numpy.py beside this file times numpy on the same
// work (the means read from the accumulators' sums and counts, then the four
// measures) and prints the ratio ours / numpy.
//
// measures_paint: the whole sheet painted into a 1920 x 1080 image as a
// cursor move repaints it (the measures, then a header and 256 cells a
// column, each right-aligned on an opaque background). Its floor,
// plain_paint, takes the same four measures in plain loops over the sums and
// draws the same texts at the same places with a bare QPainter; the ratio
// ours / floor is printed at the end. Target: under 16 ms a paint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "support/ratio_reporter.h"
#include "support/synthetic_average.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/measures/measerp.h"
#include "viewers/shared/measures/measview.h"

namespace {

constexpr int kChannels = 256;
constexpr int kSamples = 4096;
constexpr int kLeft = 100, kRight = 4000;
const QSize kSurface(1920, 1080);

struct Data : qexbench::SyntheticAverage {
  Data()
      : SyntheticAverage(kChannels, kSamples, 0, [](int c, int s) { return std::sin(0.001 * s * (c + 1)); }) {
  }
};

Data& Shared() {
  static Data data;
  return data;
}

QFont SheetFont() {
  QFont font;
  font.setPixelSize(9);
  return font;
}

// The y of each channel's trace, as the trace window lays them out.
std::map<ChnType const*, int> Rows(Data& data) {
  std::map<ChnType const*, int> rows;
  MontageType const* mtg = data.rec->GetTIT()->GetMtg();
  int k = 0;
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it, ++k)
    rows[&*it] = 20 + k * (kSurface.height() - 40) / kChannels;
  return rows;
}

void measures_compute(benchmark::State& state) {
  Data& data = Shared();
  MeasMgrERP mgr(data.rec->GetTIT(), data.avg.get());
  mgr.SetCursors(kLeft, kRight);
  double sink = 0;
  for (auto _ : state) {
    MeasManager::Round round(mgr);
    std::vector<MyMeasBase*> shown;
    mgr.GetSelected(shown);
    for (MyMeasBase* m : shown) sink += m->GetValues(&mgr).begin()->second;
    benchmark::DoNotOptimize(sink);
  }
  state.counters["channels"] = static_cast<double>(data.avg->GetChnBuffers().size());
}

void measures_paint(benchmark::State& state) {
  Data& data = Shared();
  MeasMgrERP mgr(data.rec->GetTIT(), data.avg.get());
  MeasView view(nullptr, &mgr);
  QImage image(kSurface, QImage::Format_RGB32);
  {
    QPainter dc(&image);
    view.Size(dc, SheetFont(), QRect(QPoint(0, 0), kSurface));
  }
  view.SetCursors(kLeft, kRight);
  view.SetVertPos(Rows(data));
  for (auto _ : state) {
    QPainter dc(&image);
    view.Draw(dc);
    dc.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The same sheet drawn plainly: the four measures in one pass over each
// channel's sums, then each text at its right-aligned place.
void plain_paint(benchmark::State& state) {
  Data& data = Shared();
  const std::map<ChnType const*, int> rows = Rows(data);
  std::vector<std::pair<AvgBuffer const*, int>> channels;
  MontageType const* mtg = data.rec->GetTIT()->GetMtg();
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it)
    channels.emplace_back(data.avg->FindChnBuffer(&*it), rows.at(&*it));
  char const* names[] = {"Ampli", "Delta", "Area", "Mean"};
  char const* units[] = {"\xC2\xB5V", "\xC2\xB5V", "\xC2\xB5V\xC2\xB7sec", "\xC2\xB5V"};
  QImage image(kSurface, QImage::Format_RGB32);
  const QFont font = SheetFont();
  const QFontMetrics metrics(font);
  const int column = metrics.horizontalAdvance(QLatin1String("-0.00e+00 ")) + 1;
  const int height = metrics.height();
  const double rate = 1000.0;
  for (auto _ : state) {
    QPainter dc(&image);
    dc.setFont(font);
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(Qt::white);
    dc.setPen(Qt::black);
    for (int i = 0; i < 4; ++i) {
      const int x = kSurface.width() - i * column - 5;
      dc.drawText(QRect(x - column, 0, column, height), Qt::AlignRight | Qt::AlignTop, names[i]);
      dc.drawText(QRect(x - column, height, column, height), Qt::AlignRight | Qt::AlignTop,
                  QString::fromUtf8(units[i]));
    }
    for (auto const& [buffer, y] : channels) {
      AvgBuffer const& a = *buffer;
      double area = 0, sum = 0;
      for (int s = kLeft; s < kRight; ++s) {
        const double w = a[s].GetSum() / static_cast<double>(a[s].Count());
        area += std::fabs(w);
        sum += w;
      }
      const double left = a[kLeft].GetMean();
      const double values[] = {left, left - a[kRight].GetMean(), area / rate, sum / (kRight - kLeft)};
      for (int i = 0; i < 4; ++i) {
        char text[MeasView::kCellText];
        std::snprintf(text, sizeof text, std::fabs(values[i]) > 9999.0 ? "%8.2e" : "%8.2f", values[i]);
        const int x = kSurface.width() - i * column - 5;
        dc.drawText(QRect(x - column, y, column, height), Qt::AlignRight | Qt::AlignTop, QLatin1String(text));
      }
    }
    dc.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::RegisterBenchmark("measures_compute", measures_compute)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("measures_paint", measures_paint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_paint", plain_paint)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio(
      "measure sheet of 4 measures x 256 channels, one paint (ms), ours against a plain paint",
      "measures_paint", "plain_paint");
  return 0;
}
