// links: PlotPanes TraceCore Qt6::Gui
// Painting one page of a continuous recording, the hot path of every trace
// window: a 10 s page of 64 channels at 512 Hz (and 128 channels at 2048 Hz)
// with spot and state events is drawn by the continuous trace renderer into a
// 1920 x 1080 image: grid, second lines, labels, traces and event marks.
//
// The peer draws the same points with a bare QPainter::drawPolyline per
// channel on an image of the same size, in the same run; the ratio
// (renderer / bare polyline) is printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "plotpanes/traxeeg.h"
#include "support/bare_polyline.h"
#include "support/ratio_reporter.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"

namespace {

const QSize kSurface(1920, 1080);

XTimeInterval Span(long long begin, long long end, unsigned int rate) {
  XTime64 b(begin, rate), e(end, rate);
  return XTimeInterval(&b, &e, 0, 0);
}

// A minute of recording with the first 10 s in memory: noise of about
// +-40 µV on every channel, a spot every second and three artifact states.
struct Page {
  EEGTraceInfoType trace;
  EventsManager events;
  MontageType montage{"bench"};
  std::set<const XEventType*> types;
  std::vector<std::vector<QPoint>> points;  // the renderer's points, for the peer

  Page(int channels, unsigned int rate) {
    trace.SetMemDataSR(rate);
    trace.SetRecLenSmpl(60 * rate, rate);
    trace.SetRecTimeInterval(Span(0, 60LL * rate, rate));
    std::vector<SensorType*> sensors;
    for (int s = 0; s < channels; ++s) {
      sensors.push_back(
          new SensorType(("E" + std::to_string(s + 1)).c_str(), rate, 0x20001, true, Sensor::Physical));
      trace.AddSensor(s, sensors.back());
    }
    auto* ref = new SensorType("RF", rate, 0x10001, false, Sensor::Virtual);
    trace.AddSensor(-1, ref);
    for (SensorType* s : sensors) {
      ChnType c(s, ref);
      c.SetSens(Sens::uV10);
      montage.AppendChannel(c);
    }
    trace.SetMtg(&montage, nullptr);
    const unsigned int page = 10 * rate;
    trace.m_nViewStartSmpl = 0;
    trace.m_nViewLenSmpl = page;
    trace.m_nLoadedSmpl = page;
    platform::Random rnd(7);
    for (unsigned int i = 0; i < trace.GetNumTraces(); ++i) {
      std::valarray<float>& x = trace.ChnData(trace.GetChn(i));
      x.resize(page);
      float v = 0;
      for (float& y : x) y = v = 0.9f * v + (static_cast<float>(rnd.Below(1000)) - 500.0f) / 50.0f;
    }
    auto* spot = new XEventType("Stim", Event::Class::Spot, 2, "");
    auto* state = new XEventType("Blink", Event::Class::State, 2, "");
    events.FastAddEventType(spot);
    events.FastAddEventType(state);
    for (int s = 0; s < 10; ++s)
      events.FastAddSingleEvent(
          spot->CreateSingleEvent(Span(s * rate + rate / 3, s * rate + rate / 3, rate), nullptr));
    for (int s = 1; s < 10; s += 3)
      events.FastAddSingleEvent(state->CreateSingleEvent(Span(s * rate, s * rate + rate / 2, rate), nullptr));
    types = {spot, state};
  }
};

std::unique_ptr<TraxEEG> MakeRenderer(Page& page) {
  auto trax = std::make_unique<TraxEEG>(nullptr, nullptr, page.events, &page.trace, 40.0, 40.0, nullptr);
  trax->SetEventTypesToDraw(page.types);
  trax->Resize(nullptr, QRect(QPoint(0, 0), kSurface));
  trax->ComputeScreenSamples(3);  // 10 s a page
  return trax;
}

Page& Shared(int channels, unsigned int rate) {
  static std::map<std::pair<int, unsigned int>, std::unique_ptr<Page>> pages;
  auto& p = pages[{channels, rate}];
  if (!p) {
    p = std::make_unique<Page>(channels, rate);
    auto trax = MakeRenderer(*p);
    QImage image(kSurface, QImage::Format_RGB32);
    QPainter painter(&image);
    trax->Paint(painter, "", "", false);
    for (const ChnType* c : trax->GetDisplayed()) {
      trax->Val2PointY(c);
      p->points.push_back(trax->GetTracePoints());
    }
  }
  return *p;
}

void Renderer(benchmark::State& state) {
  Page& page = Shared(static_cast<int>(state.range(0)), static_cast<unsigned int>(state.range(1)));
  auto trax = MakeRenderer(page);
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    trax->Paint(painter, "", "", false);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BarePolyline(benchmark::State& state) {
  Page& page = Shared(static_cast<int>(state.range(0)), static_cast<unsigned int>(state.range(1)));
  QImage image(kSurface, QImage::Format_RGB32);
  for (auto _ : state) {
    qexbench::PaintBarePolylines(image, page.points);
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const std::vector<std::pair<long long, long long>> cases{{64, 512}, {128, 2048}};
  for (const auto& [n, rate] : cases) {
    benchmark::RegisterBenchmark("renderer_page", Renderer)->Args({n, rate})->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_polyline", BarePolyline)
        ->Args({n, rate})
        ->Unit(benchmark::kMillisecond);
  }
  qexbench::RatioReporter reporter;
  if (!qexbench::RunPlain(argc, argv, reporter)) return 1;
  for (const auto& [n, rate] : cases) {
    const std::string args = "/" + std::to_string(n) + "/" + std::to_string(rate);
    const auto r = reporter.times.find("renderer_page" + args);
    const auto b = reporter.times.find("bare_polyline" + args);
    if (r != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::printf("%lld channels at %lld Hz: renderer / bare polyline = %.2f\n", n, rate,
                  r->second / b->second);
  }
  return 0;
}
