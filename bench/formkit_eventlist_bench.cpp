// links: FormKit
// The "Events Manager" and its bulk work on large recordings (1000 Hz): the
// window filled with 10^5 events of five types and sorted by "Event Type"
// (aim: under 0.5 s), the pauses cut out of 10^5 events with 100 pauses, and a
// 10^6-line import of sample and name lines (aim: under 2 s). Each reports
// events per second (items_per_second). No outside program does the same
// work, so there is no peer to compare with.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "formkit/events/eventlistfiles.h"
#include "formkit/events/eventremoval.h"
#include "formkit/events/eventsearchform.h"
#include "platform/os/random.h"
#include "tracecore/recording/tracecursor.h"

namespace {

constexpr int kEvents = 100000;
// This is 12,000,000 samples at 1000 Hz, small enough for the casts to int and unsigned below to
// keep its value.
constexpr long long kLength = 200LL * 60 * 1000;  // 200 minutes

// Takes sample positions at 1000 Hz, not times. Equal ends, as in Span(b, b), give the zero-length
// interval used for spots.
XTimeInterval Span(long long b, long long e) {
  XTime64 tb(b, 1000), te(e, 1000);
  return XTimeInterval(&tb, &te, 0, 0);
}

struct Recording {
  TraceCursorType cursor;
  std::unique_ptr<EventsManager> manager = std::make_unique<EventsManager>();

  Recording() {
    cursor.SetMemDataSR(1000);
    cursor.SetRecTimeInterval(Span(0, kLength));
    cursor.m_nRecLenSmpl = static_cast<unsigned>(kLength);
    manager->SetEventsSR(1000);
    char const* labels[] = {"Stim", "resp", "Blink", "Artifact", "sleep"};
    XEventType* types[5];
    for (int i = 0; i < 5; ++i) {
      // The first three types are spots and the last two states. The test t < 3 where the events
      // are made repeats this split, so the two must change together.
      types[i] = new XEventType(labels[i], i < 3 ? Event::Class::Spot : Event::Class::State, 2, "");
      manager->FastAddEventType(types[i]);
    }
    platform::Random rnd(11);
    for (int i = 0; i < kEvents; ++i) {
      // Starting at least 5000 samples before the end leaves room for the longest state, about
      // 4000 samples, inside the recording.
      const long long b = rnd.Below(static_cast<int>(kLength - 5000));
      const int t = static_cast<int>(rnd.Below(5));
      manager->FastAddSingleEvent(
          types[t]->CreateSingleEvent(Span(b, t < 3 ? b : b + 1 + rnd.Below(4000)), nullptr));
    }
    // The events are added in random time order, so one sort follows the whole fill.
    manager->SortEvents();
  }
};

// Built on the first call, which each benchmark makes before its timed loop, and then shared. A
// benchmark that changes events must work on its own copy.
Recording& Data() {
  static Recording r;
  return r;
}

void ListAndSort(benchmark::State& state) {
  Recording& r = Data();
  for (auto _ : state) {
    TEventSearchForm form(static_cast<QWidget*>(nullptr), nullptr, r.manager.get(), &r.cursor, nullptr, true);
    form.BtnEnableAllClick();
    form.SortEvents(1);
    benchmark::DoNotOptimize(form.m_Model->Rows().data());
    // A wrong row count marks the run as an error, so that a speed is not reported for a partly
    // filled list.
    if (form.m_Model->rowCount() != kEvents) state.SkipWithError("not every event is listed");
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void PauseRemoval(benchmark::State& state) {
  Recording& r = Data();
  // The pauses are set on a copy, so the shared cursor stays as it was for the other benchmarks.
  TraceCursorType cursor = r.cursor;
  XTimeList pauses;
  // One pause of 2000 samples in every 120,000: p = 1 gives 121,000 to 123,000.
  for (int p = 0; p < 100; ++p) pauses.Append(Span(p * (kLength / 100) + 1000, p * (kLength / 100) + 3000));
  cursor.SetPauseList(pauses);
  for (auto _ : state) {
    state.PauseTiming();
    // Removal changes the manager, so each pass needs a full copy again, made with the timer
    // stopped.
    EventsManager copy(*r.manager);
    state.ResumeTiming();
    benchmark::DoNotOptimize(formkit::RemoveEventsInPauses(copy, cursor));
    state.PauseTiming();
    copy.Init();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void ImportLines(benchmark::State& state) {
  constexpr int kLines = 1000000;
  Recording& r = Data();
  std::string text;
  text.reserve(kLines * 14);
  char const* names[] = {"Stim", "resp", "Blink", "R128", "S 12"};
  // Positions rise by 7 samples a line, so i = 3 gives "21 R128". The largest, 6,999,993, is below
  // kLength, so the modulo does not wrap at this line count. "S 12" puts a space inside a name.
  for (int i = 0; i < kLines; ++i) text += std::to_string(i * 7 % kLength) + " " + names[i % 5] + "\r\n";
  for (auto _ : state) {
    EventsManager events;
    events.SetEventsSR(1000);
    std::istringstream in(text);
    formkit::ImportReport report;
    {
      // The inner block ends this object's life before the timer is paused, so its destructor is
      // part of the measured import.
      PauseManagedFlag pause(events.m_mfEvents, nullptr);
      if (formkit::ReadEventList(formkit::kImportSampleNames, in, events, r.cursor, report) != 0)
        state.SkipWithError("the import stopped");
    }
    benchmark::DoNotOptimize(report.events);
    state.PauseTiming();
    events.Init();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so this must come first. A value
  // already set by the user is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("eventlist/list_and_sort_1e5", ListAndSort)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("eventlist/pause_removal_1e5_100", PauseRemoval)
      ->Unit(benchmark::kMillisecond);
  // The pass count is fixed at two instead of being chosen by the library.
  benchmark::RegisterBenchmark("eventlist/import_1e6_lines", ImportLines)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
