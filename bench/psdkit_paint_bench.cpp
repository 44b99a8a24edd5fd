// links: PsdKit FreqStore TraceCore Qt6::Widgets qex_synthetic_recording
// Painting the spectrum window's plot boxes offscreen into a 1920 x 1080
// image: a 10 x 10 grid of 512-bin spectra with the SD curve, points, lines
// and the eight band fills, and the same grid as a compressed spectral array
// of 30 steps, as a repaint of the window does.
//
// The peer draws the same points with a bare QPainter::drawPolyline (one line
// a box, or one a step in CSA) on an image of the same size, in the same run;
// the ratios (boxes / bare polyline) are printed at the end. Target: under
// 16 ms a paint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "../tests/support/synthetic_recording.h"
#include "formats/qex/qexmodes.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/spectrumbox.h"
#include "support/bare_polyline.h"
#include "support/ratio_reporter.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

constexpr int kGrid = 10, kSteps = 30;
QSize const kSurface(1920, 1080);

// 1024 Hz, 1 s windows (513 bins, 1 Hz each) over 30 one-second state events.
struct Spectra {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<SpectraMgr> mgr;
  std::vector<SpectrumPlotBox> boxes;
  std::vector<std::vector<QPoint>> lines, steps;

  Spectra() {
    qextest::SyntheticSpec spec;
    spec.rate = 1024;
    spec.seconds = 2 * kSteps + 2;
    spec.sensors = qextest::EEGSensors(4);
    spec.value = [](int s, long long k) {
      return static_cast<float>(10 * std::sin(2 * M_PI * 10 * k / 1024.0) + std::sin(0.37 * k * (s + 1)));
    };
    for (unsigned i = 0; i < kSteps; ++i)
      spec.events.push_back({"S", Event::Class::State, 2 * i * 1024, 1024});
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
    mgr = std::make_unique<SpectraMgr>(nullptr, SpectraMgr::TTest, nullptr);
    SpectraMacro macro;
    macro.SetFFTSeconds(1.0);
    macro.SetOverlapPerc(0);
    macro.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
    macro.SetRejectEventsList({});
    macro.SetAcceptStateList({"S"});
    SpectMacroResult* r = mgr->CreateNewSpectra(&macro);
    r->ComputeFFT(rec.get(), nullptr);
    mgr->SetMain(r);
    SpectrumDisplay& sd = GetSpectrumDisplay();
    sd.MinFreq = 0;
    sd.MaxFreq = 512;
    sd.ShowSD = sd.ShowPoints = sd.ShowLines = true;
    sd.FontScale = 0.5 * std::sqrt(10.0);
    ChnType const* chn = r->GetMontage().GetChn(0);
    int const w = kSurface.width() / kGrid, h = kSurface.height() / kGrid;
    for (int k = 0; k < kGrid * kGrid; ++k) {
      SpectrumPlotBox box(mgr.get());
      box.SetMain(r->GetSpectrum(chn));
      box.SetRect(QRect((k % kGrid) * w, (k / kGrid) * h, w, h));
      box.SetYRange(0, 60);
      boxes.push_back(box);
      std::vector<QPoint> line;
      for (int i = 0; i <= 512; ++i)
        line.emplace_back(box.Col(0.1 + 0.88 * i / 512.0), box.Row(0.92 - 0.87 * ((i * 7) % 50) / 60.0));
      lines.push_back(line);
      for (int s = 0; s < kSteps; ++s) {
        std::vector<QPoint> step(line);
        for (QPoint& p : step) p.setY(p.y() - s);
        steps.push_back(std::move(step));
      }
    }
  }
};

Spectra& Shared() {
  static Spectra spectra;
  return spectra;
}

void Paint(benchmark::State& state, SPECT::Data::Mode mode) {
  Spectra& s = Shared();
  GetSpectrumDisplay().DataMode = mode;
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (SpectrumPlotBox& box : s.boxes) box.Draw(painter, false, false);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  GetSpectrumDisplay().DataMode = SPECT::Data::Mean;
}

void Bare(benchmark::State& state, bool csa) {
  Spectra& s = Shared();
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    qexbench::PaintBarePolylines(image, csa ? s.steps : s.lines);
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("spectrum_grid_paint", Paint, SPECT::Data::Mean)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_polyline_grid", Bare, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("spectrum_csa_paint", Paint, SPECT::Data::CSA)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_polyline_csa", Bare, true)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("10 x 10 boxes of 512 bins with SD and bands", "spectrum_grid_paint",
                      "bare_polyline_grid");
  reporter.PrintRatio("10 x 10 boxes, CSA of 30 steps", "spectrum_csa_paint", "bare_polyline_csa");
  return 0;
}
