// links: ViewerCore qex_synthetic_recording
// The Events page of the side bar on a recording with 10^5 events (250 spot
// types of 400 events each, so every type is shown): filling the type and
// event lists as the page does when it is built, with one paint of the page
// (rows are made for what is shown only), and sorting the events list by
// begin time from name order. The peer is a plain std::sort of the same
// events in the same order by begin time; the ratios are printed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/shared/sidebar/formlistenerevents.h"

namespace {

constexpr unsigned kEvents = 100000;
constexpr unsigned kTypes = 250;

qextest::SyntheticRecording& Recording() {
  static std::unique_ptr<qextest::SyntheticRecording> rec = [] {
    qextest::SyntheticSpec spec;
    spec.rate = 256;
    spec.seconds = 4 * 3600;
    spec.sensors = qextest::EEGSensors(2);
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> at(0, spec.rate * spec.seconds - 1);
    for (unsigned i = 0; i < kEvents; ++i)
      spec.events.push_back({"T" + std::to_string(i % kTypes), Event::Class::Spot, at(random), 0});
    auto r = std::make_unique<qextest::SyntheticRecording>(spec);
    r->Open();
    return r;
  }();
  return *rec;
}

void FillEventsPage(benchmark::State& state) {
  QWidget window;
  size_t rows = 0, made = 0;
  for (auto _ : state) {
    TFormListenerEvents page(&window, nullptr, &Recording(), nullptr);
    page.resize(260, 640);
    QImage shot = page.grab().toImage();
    benchmark::DoNotOptimize(shot);
    rows = static_cast<size_t>(page.Instances()->rowCount());
    made = page.Instances()->TextsMade();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows made"] = static_cast<double>(made);
}

void SortEventsPage(benchmark::State& state) {
  QWidget window;
  TFormListenerEvents page(&window, nullptr, &Recording(), nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    page.lvEventInstanceColumnClick(0);
    state.ResumeTiming();
    page.lvEventInstanceColumnClick(1);
  }
  state.counters["rows"] = page.Instances()->rowCount();
}

void SortPeer(benchmark::State& state) {
  QWidget window;
  TFormListenerEvents page(&window, nullptr, &Recording(), nullptr);
  page.lvEventInstanceColumnClick(0);
  const std::vector<XSingleEvent*> byName = page.Instances()->Events();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<XSingleEvent*> events = byName;
    state.ResumeTiming();
    std::sort(events.begin(), events.end(), [](XSingleEvent const* a, XSingleEvent const* b) {
      return a->GetBeginTime()->IsLessThan(b->GetBeginTime());
    });
    benchmark::DoNotOptimize(events.data());
  }
}

}  // namespace

BENCHMARK(FillEventsPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SortEventsPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SortPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("events page, 10^5 events, fill against std::sort (ms)", "FillEventsPage", "SortPeer");
  reporter.PrintRatio("events page, 10^5 events, sort by begin against std::sort (ms)", "SortEventsPage",
                      "SortPeer");
  return 0;
}
