// links: TraceCore
// The events manager on a recording with 10^5 events (a long trigger channel
// plus artifact stretches, 2048 Hz, 14 hours): queries by type, class and
// range, adding, sorting, compacting and removing in bulk. Range queries and
// sorts run twice on the same data: on the tick path (every time at one
// resolution) and on the general path through the virtual time comparisons
// (the query range at another resolution), and the ratio is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "tracecore/events.h"

#include "support/ratio_reporter.h"

namespace {

constexpr unsigned int kRate = 2048;
constexpr int kEvents = 100000;

XTimeInterval Span(long long begin, long long end, unsigned int res = kRate) {
  XTime64 b(begin, res), e(end, res);
  return XTimeInterval(&b, &e, 0, 0);
}

// The same recording for every benchmark: six trigger types (spot events in
// time order, as a driver adds them) and two artifact types (overlapping
// stretches of 0.5 to 3 s), 10^5 events in all.
struct Recording {
  EventsManager manager;
  std::vector<XEventType*> types;
  long long lengthTicks = 0;

  Recording() {
    for (int i = 0; i < 6; ++i) {
      types.push_back(new XEventType(std::to_string(i + 1).c_str(), Event::Class::Spot, 2, ""));
      manager.FastAddEventType(types.back());
    }
    for (const char* label : {"Blink", "Muscle"}) {
      types.push_back(new XEventType(label, Event::Class::State, 2, ""));
      manager.FastAddEventType(types.back());
    }
    platform::Random rnd(11);
    long long t = 0;
    for (int i = 0; i < kEvents; ++i) {
      t += kRate / 4 + rnd.Below(kRate / 2);
      if (i % 10 == 9) {
        const long long len = kRate / 2 + rnd.Below(5 * kRate / 2);
        manager.FastAddSingleEvent(types[6 + rnd.Below(2)]->CreateSingleEvent(Span(t, t + len), nullptr));
      } else {
        manager.FastAddSingleEvent(types[rnd.Below(6)]->CreateSingleEvent(Span(t, t), nullptr));
      }
    }
    lengthTicks = t;
  }
};

Recording& Shared() {
  static Recording r;
  return r;
}

// 10-second windows spread over the recording; `scale` 2 gives the same
// windows at twice the resolution, which forces the general path.
std::vector<XTimeInterval> Windows(int scale) {
  std::vector<XTimeInterval> w;
  const long long len = 10LL * kRate;
  for (int i = 0; i < 64; ++i) {
    const long long b = Shared().lengthTicks / 64 * i;
    w.push_back(Span(b * scale, (b + len) * scale, kRate * scale));
  }
  return w;
}

void QueryByType(benchmark::State& state) {
  Recording& r = Shared();
  const bool sorted = state.range(0) != 0;
  for (auto _ : state) {
    std::list<XSingleEvent*> out;
    r.manager.GetEventsOfType(out, r.types[2], sorted);
    benchmark::DoNotOptimize(out.size());
  }
}

void QueryByClass(benchmark::State& state) {
  Recording& r = Shared();
  for (auto _ : state) {
    std::list<XSingleEvent*> out;
    r.manager.GetEventsOfClass(out, Event::Class::State, 2);
    benchmark::DoNotOptimize(out.size());
  }
}

void QueryRange(benchmark::State& state, int scale) {
  Recording& r = Shared();
  const std::vector<XTimeInterval> windows = Windows(scale);
  std::size_t i = 0;
  for (auto _ : state) {
    std::list<XSingleEvent*> out;
    r.manager.GetEventListInRange2(windows[i++ % windows.size()], out, nullptr, true);
    benchmark::DoNotOptimize(out.size());
  }
}

void CountInRange(benchmark::State& state, int scale) {
  Recording& r = Shared();
  const std::vector<XTimeInterval> windows = Windows(scale);
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(r.manager.GetNumEventOfType(r.types[0], &windows[i++ % windows.size()]));
}

// All events, once with every begin at the recording's rate and once with
// every other event at twice the rate.
void SortAll(benchmark::State& state, int scale) {
  Recording& r = Shared();
  std::vector<std::unique_ptr<XSingleEvent>> own;
  std::list<XSingleEvent*> base;
  int n = 0;
  for (auto it = r.manager.GetEventBegin(); it != r.manager.GetEventEnd(); ++it, ++n) {
    XSingleEvent const* e = *it;
    auto* t = static_cast<XTime64 const*>(e->GetBeginTime());
    const unsigned int s = (n % 2) ? scale : 1;
    own.emplace_back(
        e->GetType()->CreateSingleEvent(Span(t->GetTicks() * s, t->GetTicks() * s, kRate * s), nullptr));
    base.push_back(own.back().get());
  }
  platform::Random rnd(5);
  std::vector<XSingleEvent*> shuffled(base.begin(), base.end());
  rnd.Shuffle(shuffled.begin(), shuffled.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::list<XSingleEvent*> list(shuffled.begin(), shuffled.end());
    state.ResumeTiming();
    r.manager.SortEvents(list);
    benchmark::DoNotOptimize(list.front());
  }
}

void AddEvents(benchmark::State& state) {
  XEventType type("1", Event::Class::Spot, 2, "");
  for (auto _ : state) {
    auto manager = std::make_unique<EventsManager>();
    manager->FastAddEventType(type.Clone());
    XEventType* t = *manager->GetTypeBegin();
    for (long long i = 0; i < kEvents; ++i)
      manager->AddSingleEvent(t->CreateSingleEvent(Span(i * 512, i * 512), nullptr), nullptr);
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void CompactAll(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<EventsManager>(Shared().manager);
    state.ResumeTiming();
    copy->CompactAllEvents(nullptr);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}

void RemoveTenthInBulk(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<EventsManager>(Shared().manager);
    std::list<XSingleEvent*> gone;
    int n = 0;
    for (auto it = copy->GetEventBegin(); it != copy->GetEventEnd(); ++it)
      if (n++ % 10 == 0) gone.push_back(*it);
    state.ResumeTiming();
    copy->RemoveEvents(gone, nullptr);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("events/by_type", QueryByType)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/by_class_sorted", QueryByClass)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/range_10s_sorted/tick", QueryRange, 1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/range_10s_sorted/general", QueryRange, 2)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/count_in_range/tick", CountInRange, 1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/count_in_range/general", CountInRange, 2)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("events/sort_all/tick", SortAll, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("events/sort_all/general", SortAll, 2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("events/add_1e5_recorded", AddEvents)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("events/compact_all", CompactAll)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("events/remove_tenth_in_bulk", RemoveTenthInBulk)
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  qexbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"events/range_10s_sorted", "events/count_in_range", "events/sort_all"}) {
    auto tick = reporter.times.find(std::string(name) + "/tick");
    auto general = reporter.times.find(std::string(name) + "/general");
    if (tick != reporter.times.end() && general != reporter.times.end() && tick->second > 0)
      std::printf("%s: general path / tick path = %.1f\n", name, general->second / tick->second);
  }
  benchmark::Shutdown();
  return 0;
}
