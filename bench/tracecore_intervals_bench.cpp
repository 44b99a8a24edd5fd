// links: TraceCore
// Interval lists of 10^4 intervals (accepted states AND NOT rejected ones, as
// averaging and spectra combine them): AND, merge, NOT and difference. Each runs
// on the tick path (every time at one resolution) and, as its peer, on the
// general path through the virtual time comparisons (every other interval at
// another resolution); the ratio is printed. The general AND compares every
// pair of intervals, so its peer runs at 10^3 intervals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/random.h"
#include "support/ratio_reporter.h"
#include "tracecore/recording/intervals.h"

namespace {

constexpr unsigned int kRate = 2048;

// n intervals of 0.2 to 2 s, unsorted and partly overlapping, over n seconds;
// with `mixed`, every other one at twice the resolution.
XTimeList MakeList(int n, unsigned int seed, bool mixed) {
  platform::Random rnd(seed);
  XTimeList list;
  for (int i = 0; i < n; ++i) {
    const long long b = static_cast<long long>(rnd.Below(n)) * kRate + rnd.Below(kRate);
    const long long len = kRate / 5 + rnd.Below(9 * kRate / 5);
    const long long s = (mixed && i % 2) ? 2 : 1;
    XTime64 tb(b * s, kRate * s), te((b + len) * s, kRate * s);
    list.Append(XTimeInterval(&tb, &te, 0, 0));
  }
  return list;
}

XTimeInterval Bounds(int n) {
  XTime64 b(0, kRate), e(static_cast<long long>(n + 2) * kRate, kRate);
  return XTimeInterval(&b, &e, 0, 0);
}

void And(benchmark::State& state, bool mixed) {
  const int n = static_cast<int>(state.range(0));
  const XTimeList a = MakeList(n, 1, mixed), b = MakeList(n, 2, mixed);
  for (auto _ : state) {
    XTimeList x(a);
    benchmark::DoNotOptimize(x.LogicalAnd(b));
  }
}

void Merge(benchmark::State& state, bool mixed) {
  const int n = static_cast<int>(state.range(0));
  const XTimeList a = MakeList(n, 1, mixed), b = MakeList(n, 2, mixed);
  for (auto _ : state) {
    XTimeList x(a);
    benchmark::DoNotOptimize(x.Merge(b));
  }
}

void Not(benchmark::State& state, bool mixed) {
  const int n = static_cast<int>(state.range(0));
  const XTimeList a = MakeList(n, 1, mixed);
  const XTimeInterval bounds = Bounds(n);
  for (auto _ : state) {
    XTimeList x(a);
    benchmark::DoNotOptimize(x.LogicalNot(bounds));
  }
}

// Accepted stretches without the rejected ones: NOT, then AND on merged lists.
void Difference(benchmark::State& state, bool mixed) {
  const int n = static_cast<int>(state.range(0));
  XTimeList accepted = MakeList(n, 1, mixed), rejected = MakeList(n, 2, mixed);
  accepted.RemoveOverlap();
  rejected.RemoveOverlap();
  const XTimeInterval bounds = Bounds(n);
  for (auto _ : state) {
    XTimeList x(accepted);
    benchmark::DoNotOptimize(x.Remove(rejected, bounds));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("intervals/and/tick", And, false)
      ->Arg(1000)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/and/general", And, true)->Arg(1000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/merge/tick", Merge, false)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/merge/general", Merge, true)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/not/tick", Not, false)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/not/general", Not, true)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/difference/tick", Difference, false)
      ->Arg(1000)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intervals/difference/general", Difference, true)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  qexbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Peers at the same size: "name/tick/size" against "name/general/size".
  const std::pair<const char*, const char*> pairs[] = {{"intervals/and", "1000"},
                                                       {"intervals/merge", "10000"},
                                                       {"intervals/not", "10000"},
                                                       {"intervals/difference", "1000"}};
  for (auto [name, size] : pairs) {
    auto t = reporter.times.find(std::string(name) + "/tick/" + size);
    auto g = reporter.times.find(std::string(name) + "/general/" + size);
    if (t != reporter.times.end() && g != reporter.times.end() && t->second > 0)
      std::printf("%s at %s: general path / tick path = %.1f\n", name, size, g->second / t->second);
  }
  benchmark::Shutdown();
  return 0;
}
