// links: TraceCore
// Time-domain filtering, the hot path of every page a viewer shows: a 10 s page
// of 64 channels at 500 Hz through each filter kind, in samples per second.
//
// The FIR filter carries five seconds of taps (2501; 5001 with the notch on
// top of the band). Its peer is the same filter made to convolve directly
// (1.6 G multiply-adds a page with the notch), on the same data in the same
// run; the ratio is printed at the end. Transform rates of both FFT engines
// stand in tracecore_fft_bench. tracecore_filters_scipy.py beside this file
// times scipy on the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <valarray>
#include <vector>

#include "platform/os/random.h"
#include "tracecore/filters.h"
#include "tracecore/tracecursor.h"
#include "tracecore/traceinfo.h"

#include "support/ratio_reporter.h"

namespace {

constexpr unsigned int kRate = 500;
constexpr unsigned int kPage = 10 * kRate;
constexpr int kChannels = 64;

std::vector<std::valarray<float>> const& Page() {
  static std::vector<std::valarray<float>> page;
  if (page.empty()) {
    platform::Random rnd(5);
    page.assign(kChannels, std::valarray<float>(kPage));
    for (auto& channel : page)
      for (float& v : channel) v = static_cast<float>(rnd.Next()) / 256.0f - 64.0f;
  }
  return page;
}

// A filter at 500 Hz with a 0.5 to 30 Hz band, and the 50 Hz notch when asked.
std::unique_ptr<FilterSignalBase> Make(Filter::enType kind, bool notch) {
  std::unique_ptr<FilterSignalBase> f;
  switch (kind) {
    case Filter::FIR:
      f = std::make_unique<FilterFIRSignal>(nullptr);
      break;
    case Filter::Recursive:
      f = std::make_unique<FilterRecursive>(nullptr);
      break;
    case Filter::FFT:
      f = std::make_unique<FilterFFTSignal>(nullptr);
      break;
    case Filter::Chebyshev:
      f = std::make_unique<ChebyshevFilterIIRSignal>(nullptr);
      break;
    default:
      f = std::make_unique<ChebyshevFilterIIRSignal2>(nullptr);
      break;
  }
  f->SetNotchFreq(50);
  f->Init(kRate);
  f->SetChnParams(0.5, 30, notch, true, kRate);
  return f;
}

void FilterPage(benchmark::State& state, Filter::enType kind, bool notch, bool direct) {
  std::unique_ptr<FilterSignalBase> filter = Make(kind, notch);
  if (auto* fir = dynamic_cast<FilterFIRSignal*>(filter.get()); fir && direct)
    fir->GetConvolver().ForceTransformLength(0);
  TraceCursorType cursor;
  cursor.m_nLoadedSmpl = kPage;
  std::vector<std::valarray<float>> data = Page();
  for (auto _ : state) {
    state.PauseTiming();
    data = Page();
    state.ResumeTiming();
    for (auto& channel : data) filter->Execute(&cursor, &channel);
    benchmark::DoNotOptimize(data.data());
  }
  const double samples = static_cast<double>(state.iterations()) * kChannels * kPage;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr unsigned int kHourRate = 512;
constexpr unsigned int kHour = 3600 * kHourRate;

// The same noise as tracecore_filters_scipy.py makes for the hour: channel c
// sample i is ((i * 7919 + c * 104729) mod 2048) / 16 - 64.
float HourSample(size_t c, size_t i) {
  return static_cast<float>((i * 7919 + c * 104729) % 2048) / 16.0f - 64.0f;
}

void FilterHour(benchmark::State& state, bool zeroPhase) {
  TraceInfoType trace;
  trace.SetMemDataSR(kHourRate);
  std::vector<SensorType*> sensors;
  for (int c = 0; c < kChannels; ++c) {
    sensors.push_back(
        new SensorType(("E" + std::to_string(c)).c_str(), kHourRate, 0x20001, true, Sensor::Physical));
    trace.AddSensor(c, sensors.back());
  }
  trace.AllocMemory(kHour);
  trace.m_nLoadedSmpl = kHour;
  auto* proc = new ProcFilterSensorsList(Filter::Chebyshev, "bench", 1, 0, true);
  trace.GetProcessors().AppendProcessor(proc);
  trace.ProcessingInit(nullptr);
  proc->SetFilterAll(-1, 0.5, 30, false, true, kHourRate);
  proc->SetZeroPhase(zeroPhase);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t c = 0; c < sensors.size(); ++c) {
      std::valarray<float>& x = sensors[c]->Signal();
      for (size_t i = 0; i < kHour; ++i) x[i] = HourSample(c, i);
    }
    state.ResumeTiming();
    proc->Execute(&trace);
    benchmark::DoNotOptimize(sensors.back()->Signal()[kHour - 1]);
  }
  trace.ProcessingClose();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChannels * kHour);
}

}  // namespace

int main(int argc, char** argv) {
  struct Entry {
    char const* name;
    Filter::enType kind;
    bool notch, direct;
  };
  const Entry entries[] = {
      {"fir_band", Filter::FIR, false, false},
      {"fir_band_notch", Filter::FIR, true, false},
      {"fir_band_notch_direct", Filter::FIR, true, true},
      {"fft_band_notch", Filter::FFT, true, false},
      {"chebyshev_band_notch", Filter::ChebyshevNotch, true, false},
      {"chebyshev_band", Filter::Chebyshev, false, false},
      {"recursive_band_notch", Filter::Recursive, true, false},
  };
  for (Entry const& e : entries) {
    auto* b = benchmark::RegisterBenchmark(e.name, FilterPage, e.kind, e.notch, e.direct);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (e.direct) b->Iterations(2);  // a few seconds a page
  }
  benchmark::RegisterBenchmark("hour/chebyshev_band_one_pass", FilterHour, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("hour/chebyshev_band_zero_phase", FilterHour, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // Another output format (the scipy script asks for JSON) goes without the ratio.
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("FIR page with notch (ms), transforms against direct", "fir_band_notch",
                      "fir_band_notch_direct");
  return 0;
}
