// links: RawViewerCore FormKit PlotPanes qex_synthetic_recording
// The navigator strip of the recording viewer and its measure sheet.
//
// navigator_paint: both bars of a one-hour recording rebuilt (10^5 spot
// events of four types) and painted into the strip's 1600 x 60 image, as a
// change of the events makes it do. The peer, bare_lines, draws the same event
// lines and section rectangles with a bare QPainter into an image of the
// same size (no rebuild, no look-ups). The ratio ours / peer is printed;
// target: under 16 ms a paint.
//
// measures_drag and measures_repaint: the measure sheet's four measures
// (amplitude, alpha, dominant frequency, maximum) over 64 channels x 10 s at
// 1 kHz between two cursors 9 s apart, as a drag moves one cursor by a sample
// (spectra computed again) and as a repaint with the cursors standing (the
// band spectra reused). rawviewer_navigator_numpy.py beside this file times
// numpy's rfft on the same data for the ratio of one computation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "support/ratio_reporter.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/raw/measeeg.h"
#include "viewers/raw/navigator.h"
#include "viewers/shared/measures/measview.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 60;
constexpr unsigned kEvents = 100000;

struct Recording {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  Recording() {
    qextest::SyntheticSpec spec;
    spec.rate = 256;
    spec.seconds = 3600;
    spec.sensors = qextest::EEGSensors(2);
    char const* labels[] = {"Stim", "Resp", "Blink", "Marker"};
    for (unsigned k = 0; k < kEvents; ++k)
      spec.events.push_back({labels[k % 4], Event::Class::Spot, static_cast<unsigned>((k * 9216ull) / 1000), 0});
    for (unsigned k = 0; k < 50; ++k)
      spec.events.push_back({"Artifact", Event::Class::State, k * 256 * 70, 256 * 5});
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
  }
  ~Recording() { rec->FileClose(); }
};

std::unique_ptr<Navigator> MakeNavigator(Recording& r) {
  auto nav = std::make_unique<Navigator>(nullptr, nullptr, r.rec.get(), "/dev/null/none.xml");
  nav->SetPosition(QRect(0, 0, kWidth, kHeight), false);
  XTime64 a(256 * 1200, 256), b(256 * 1210, 256);
  nav->SetShownInterval(XTimeInterval(&a, &b));
  return nav;
}

void navigator_paint(benchmark::State& state) {
  Recording r;
  std::unique_ptr<Navigator> nav = MakeNavigator(r);
  for (auto _ : state) {
    nav->GetFileBar()->RebuildEvents();
    nav->GetTraceBar()->RebuildEvents();
    nav->PaintImage();
    benchmark::DoNotOptimize(nav->GetImage().constBits());
  }
  state.counters["spots"] = static_cast<double>(nav->GetFileBar()->SpotEvents().size() +
                                                nav->GetTraceBar()->SpotEvents().size());
}
BENCHMARK(navigator_paint)->Unit(benchmark::kMillisecond)->UseRealTime();

void bare_lines(benchmark::State& state) {
  Recording r;
  std::unique_ptr<Navigator> nav = MakeNavigator(r);
  std::vector<QLine> lines;
  std::vector<QRect> boxes;
  for (NavigatorBar* bar : {nav->GetFileBar(), nav->GetTraceBar()}) {
    boxes.push_back(bar->GetArea());
    for (auto const& [e, rect] : bar->StateEvents()) boxes.push_back(rect);
    for (auto const& [e, rect] : bar->SpotEvents())
      if (rect.left() >= bar->GetArea().left() && rect.left() <= bar->GetArea().right())
        lines.emplace_back(rect.left(), rect.top(), rect.left(), rect.bottom());
  }
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter dc(&image);
    dc.fillRect(image.rect(), Qt::white);
    dc.setBrush(Qt::yellow);
    for (QRect const& b : boxes) dc.drawRect(b);
    dc.setPen(QPen(Qt::darkGreen, 1));
    for (QLine const& l : lines) dc.drawLine(l);
    dc.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(bare_lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 channels x 10 s at 1 kHz held in memory.
struct MeasureData {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<MeasMgrEEG> mgr;
  MeasureData() {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.seconds = 10;
    spec.sensors = qextest::EEGSensors(64);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
    EEGTraceInfoType* trace = rec->GetTIT();
    int c = 0;
    for (auto it = trace->GetMtg()->BeginChn(); it != trace->GetMtg()->EndChn(); ++it, ++c) {
      std::valarray<float> x(10000);
      for (int i = 0; i < 10000; ++i) x[i] = static_cast<float>(std::sin(0.01 * i * (c % 64 + 1)));
      trace->ChnData(&*it) = x;
    }
    trace->m_nLoadedSmpl = 10000;
    mgr = std::make_unique<MeasMgrEEG>(trace);
    for (unsigned i : {4u, 6u, 9u}) mgr->GetMeasure(i)->SetSelected(true);
  }
  ~MeasureData() { rec->FileClose(); }
  double Measure() {
    double sum = 0;
    std::vector<MyMeasBase*> selected;
    mgr->GetSelected(selected);
    for (MyMeasBase* m : selected)
      for (auto const& [c, v] : m->GetValues(mgr.get())) sum += v;
    return sum;
  }
};

void measures_drag(benchmark::State& state) {
  MeasureData d;
  int right = 9500;
  for (auto _ : state) {
    d.mgr->SetCursors(500, right);
    right = right == 9500 ? 9499 : 9500;
    benchmark::DoNotOptimize(d.Measure());
  }
}
BENCHMARK(measures_drag)->Unit(benchmark::kMillisecond)->UseRealTime();

void measures_repaint(benchmark::State& state) {
  MeasureData d;
  d.mgr->SetCursors(500, 9500);
  d.Measure();
  for (auto _ : state) benchmark::DoNotOptimize(d.Measure());
}
BENCHMARK(measures_repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("navigator rebuild and paint, 10^5 spots", "navigator_paint", "bare_lines");
  return 0;
}
