// links: FormKit
// The event calculator's order-dependent operations on 5 x 10^4 spots of three
// types in random order (1000 Hz): the first B after each A, the pattern A then
// B (plain and "Perfect Match" with the pool {A, B, C}), and counter types over
// every event. Each reports events per second (items_per_second).
#include <benchmark/benchmark.h>

#include <vector>

#include "formkit/events/eventcalc.h"
#include "platform/os/random.h"

namespace {

constexpr int kSpots = 50000;

struct Recording {
  EventsManager manager;
  XEventType* types[3];
  XEventType* target;

  Recording() {
    const char* labels[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      types[i] = new XEventType(labels[i], Event::Class::Spot, 2, "");
      manager.FastAddEventType(types[i]);
    }
    target = new XEventType("Out", Event::Class::Spot, 2, "");
    manager.FastAddEventType(target);
    platform::Random rnd(5);
    long long t = 0;
    for (int i = 0; i < kSpots; ++i) {
      t += 1 + rnd.Below(400);
      XTime64 at(t, 1000);
      XTimeInterval iv(&at, &at, 0, 0);
      manager.FastAddSingleEvent(types[rnd.Below(3)]->CreateSingleEvent(iv, nullptr));
    }
    manager.SortEvents();
  }
  XTimeList Of(XEventType const* type) const {
    XTimeList l;
    manager.GetEventsOccurrences(type, l, nullptr);
    l.sort();
    return l;
  }
};

Recording& Data() {
  static Recording r;
  return r;
}

void BM_RelativePosition(benchmark::State& state) {
  Recording& r = Data();
  const XTimeList first = r.Of(r.types[0]);
  for (auto _ : state) {
    auto made = formkit::RelativePosition(r.manager, first, r.types[1], Search::Forward, false, r.target);
    benchmark::DoNotOptimize(made.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpots);
}

void BM_Pattern(benchmark::State& state) {
  Recording& r = Data();
  const bool perfect = state.range(0) != 0;
  for (auto _ : state) {
    auto made = formkit::PatternEvents(r.manager, {r.types[0], r.types[1]},
                                       {r.types[0], r.types[1], r.types[2]}, 1000, perfect, false, r.target);
    benchmark::DoNotOptimize(made.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpots);
}

void BM_Counter(benchmark::State& state) {
  Recording& r = Data();
  XTimeList all;
  r.manager.GetTimeListFromTypeSet(all, {r.types[0], r.types[1], r.types[2]});
  all.sort();
  for (auto _ : state) {
    EventsManager scratch;  // the counter types go to a manager of their own
    auto made = formkit::CounterEvents(scratch, all, r.target, 1, kSpots, 10, 0);
    benchmark::DoNotOptimize(made.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpots);
}

BENCHMARK(BM_RelativePosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Counter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
