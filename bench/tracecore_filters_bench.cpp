// links: TraceCore
// Time-domain filtering, the hot path of every page a viewer shows: a 10 s page
// of 64 channels at 500 Hz through a filter processor of each kind, as the
// viewers filter, in samples per second; and a whole hour of 64 channels at
// 512 Hz through the Chebyshev band-pass and two FIR band-passes (513 taps,
// and the default five seconds, 2561 taps). The Chebyshev hour runs three
// ways: through the processor with one design for every sensor; through the
// processor with a filter object of its own design a sensor (each high-pass
// a thousandth of a hertz from the next, as the filter editor lets a user
// set sensor by sensor: the same sections and the same work a sample, but no
// two sensors alike); and as a caller that filters one sensor a call, each
// through its own filter object. scipy's sosfilt and sosfiltfilt on the same
// samples in double, a channel at a time, are its peers in the same run. The
// hour's entries run five times each, interleaved with the peers, and the
// ratios of the medians are printed at the end with the range of each side,
// so that one run that lost its processor does not decide a ratio. Each hour
// entry also shows the heap its filtering took beyond what was held before
// (fresh_MB): scratch kept from the run before counts nothing there.
//
// The FIR filter of a page carries five seconds of taps (2501; 5001 with the
// notch on top of the band). Its peer is the same filter made to convolve
// directly (1.6 G multiply-adds a page with the notch), on the same data in
// the same run; the ratio is printed at the end. Transform rates of both FFT
// engines stand in tracecore_fft_bench. tracecore_filters_scipy.py beside
// this file times scipy on the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <valarray>
#include <vector>

#include "platform/os/random.h"
#include "support/heap_counter.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "tracecore/filters.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/traceinfo.h"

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

// A trace of 64 EEG sensors holding n samples at the rate, filtered by one
// processor of the kind with a 0.5 to 30 Hz band, and the 50 Hz notch when
// asked, as a viewer filters its pages. `firLength` sets the FIR filters'
// order when it is not 0.
struct FilteredTrace {
  FilteredTrace(Filter::enType kind, unsigned int rate, size_t n, bool notch,
                unsigned long long firLength = 0) {
    trace.SetMemDataSR(rate);
    for (int c = 0; c < kChannels; ++c) {
      sensors.push_back(
          new SensorType(("E" + std::to_string(c)).c_str(), rate, 0x20001, true, Sensor::Physical));
      trace.AddSensor(c, sensors.back());
    }
    trace.AllocMemory(n);
    trace.m_nLoadedSmpl = n;
    proc = new ProcFilterSensorsList(kind, "bench", 1, 0, true);
    trace.GetProcessors().AppendProcessor(proc);
    trace.ProcessingInit(nullptr);
    for (auto const& [sensor, filter] : proc->GetFilters())
      if (auto* fir = dynamic_cast<FilterFIRSignal*>(filter.get()); fir && firLength)
        fir->SetFIRLength(firLength);
    proc->SetFilterAll(-1, 0.5, 30, notch, true, rate);
  }
  ~FilteredTrace() { trace.ProcessingClose(); }
  TraceInfoType trace;
  std::vector<SensorType*> sensors;  // owned by the trace
  ProcFilterSensorsList* proc;       // owned by the trace's chain
};

void FilterPage(benchmark::State& state, Filter::enType kind, bool notch, bool direct) {
  FilteredTrace t(kind, kRate, kPage, notch);
  for (auto const& [sensor, filter] : t.proc->GetFilters())
    if (auto* fir = dynamic_cast<FilterFIRSignal*>(filter.get()); fir && direct)
      fir->GetConvolver().ForceTransformLength(0);
  std::vector<std::valarray<float>> const& page = Page();
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t c = 0; c < t.sensors.size(); ++c) t.sensors[c]->Signal() = page[c];
    state.ResumeTiming();
    t.proc->Execute(&t.trace);
    benchmark::DoNotOptimize(t.sensors.back()->Signal()[kPage - 1]);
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

// How the hour's sensors are handed to their filters.
enum class Hand {
  Together,       // the processor, one design for all
  OwnDesigns,     // the processor, each sensor's filter designed on its own
  CallEachFilter  // each sensor's filter called on its own samples in turn
};

void FilterHour(benchmark::State& state, Filter::enType kind, bool zeroPhase, unsigned long long firLength,
                Hand hand) {
  FilteredTrace t(kind, kHourRate, kHour, false, firLength);
  t.proc->SetZeroPhase(zeroPhase);
  if (hand == Hand::OwnDesigns)
    for (size_t c = 0; c < t.sensors.size(); ++c)
      t.proc->GetFilter(t.sensors[c])->SetHiPassFreq(0.5 + 0.001 * static_cast<double>(c));
  long long fresh = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t c = 0; c < t.sensors.size(); ++c) {
      std::valarray<float>& x = t.sensors[c]->Signal();
      for (size_t i = 0; i < kHour; ++i) x[i] = HourSample(c, i);
    }
    const long long held = qexbench::g_live.load();
    qexbench::g_peak = held;
    state.ResumeTiming();
    if (hand == Hand::CallEachFilter)
      for (SensorType* sensor : t.sensors) t.proc->GetFilter(sensor)->Execute(&t.trace, &sensor->Signal());
    else
      t.proc->Execute(&t.trace);
    benchmark::DoNotOptimize(t.sensors.back()->Signal()[kHour - 1]);
    fresh = std::max(fresh, qexbench::g_peak.load() - held);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChannels * kHour);
  // The most heap the filtering took at once beyond what was held before it:
  // scratch allocated (and first touched) anew rather than kept from the
  // previous run shows here.
  state.counters["fresh_MB"] = static_cast<double>(fresh) / 1e6;
}

// scipy on the same hour, a channel at a time as float64 like ours, the four
// sections of the same design; glibc is told to keep freed memory so that its
// fresh arrays of every call do not pay for first touching new pages.
void ScipyHour(benchmark::State& state, char const* function) {
  qexbench::TimePythonPeer(
      state,
      std::string("import ctypes, time\n"
                  "import numpy as np\n"
                  "from scipy import signal\n"
                  "libc = ctypes.CDLL('libc.so.6')\n"
                  "libc.mallopt(-1, ctypes.c_int(2**30))\n"     // M_TRIM_THRESHOLD
                  "libc.mallopt(-3, ctypes.c_int(32 << 20))\n"  // M_MMAP_THRESHOLD
                  "R, N = 512, 3600 * 512\n"
                  "sos = np.concatenate([signal.cheby1(4, 0.0435, 30, fs=R, output='sos'),\n"
                  "                      signal.cheby1(4, 0.0435, 0.5, btype='high', fs=R, output='sos')])\n"
                  "i = np.arange(N, dtype=np.int64)\n"
                  "x = np.stack([((i * 7919 + c * 104729) % 2048).astype(np.float32) / np.float32(16)\n"
                  "              - np.float32(64) for c in range(64)])\n"
                  "f = signal.") +
          function +
          "\n"
          "f(sos, x[0].astype(np.float64))\n"
          "start = time.perf_counter()\n"
          "for c in range(64):\n"
          "    f(sos, x[c].astype(np.float64))\n"
          "print(time.perf_counter() - start)\n");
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
  struct Hour {
    char const* name;
    Filter::enType kind;
    bool zeroPhase;
    unsigned long long firLength;
    Hand hand;
  };
  constexpr int kHourRepetitions = 5;
  for (Hour const& h :
       {Hour{"hour/chebyshev_band_one_pass", Filter::Chebyshev, false, 0, Hand::Together},
        Hour{"hour/chebyshev_band_one_pass_per_channel", Filter::Chebyshev, false, 0, Hand::OwnDesigns},
        Hour{"hour/chebyshev_band_one_pass_call_each", Filter::Chebyshev, false, 0, Hand::CallEachFilter},
        Hour{"hour/chebyshev_band_zero_phase", Filter::Chebyshev, true, 0, Hand::Together},
        Hour{"hour/chebyshev_band_zero_phase_per_channel", Filter::Chebyshev, true, 0, Hand::OwnDesigns},
        Hour{"hour/chebyshev_band_zero_phase_call_each", Filter::Chebyshev, true, 0, Hand::CallEachFilter},
        Hour{"hour/fir_513", Filter::FIR, false, 512, Hand::Together},
        Hour{"hour/fir_band", Filter::FIR, false, 0, Hand::Together}}) {
    auto* b = benchmark::RegisterBenchmark(h.name, FilterHour, h.kind, h.zeroPhase, h.firLength, h.hand);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (h.kind == Filter::Chebyshev) b->Repetitions(kHourRepetitions);
  }
  for (char const* f : {"sosfilt", "sosfiltfilt"})
    benchmark::RegisterBenchmark((std::string("hour/scipy_") + f).c_str(), ScipyHour, f)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kHourRepetitions);
  // Another output format (the scipy script asks for JSON) goes without the ratio.
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("FIR page with notch (ms), transforms against direct", "fir_band_notch",
                      "fir_band_notch_direct");
  struct Ratio {
    char const* what;
    char const* ours;
    char const* peer;
  };
  for (Ratio const& r :
       {Ratio{"Chebyshev hour one pass (ms), ours against scipy sosfilt", "hour/chebyshev_band_one_pass",
              "hour/scipy_sosfilt"},
        Ratio{
            "Chebyshev hour one pass, a filter of its own design a channel (ms), ours against scipy sosfilt",
            "hour/chebyshev_band_one_pass_per_channel", "hour/scipy_sosfilt"},
        Ratio{"Chebyshev hour one pass, one channel a call (ms), ours against scipy sosfilt",
              "hour/chebyshev_band_one_pass_call_each", "hour/scipy_sosfilt"},
        Ratio{"Chebyshev hour zero phase (ms), ours against scipy sosfiltfilt",
              "hour/chebyshev_band_zero_phase", "hour/scipy_sosfiltfilt"},
        Ratio{"Chebyshev hour zero phase, a filter of its own design a channel (ms), ours against scipy "
              "sosfiltfilt",
              "hour/chebyshev_band_zero_phase_per_channel", "hour/scipy_sosfiltfilt"},
        Ratio{"Chebyshev hour zero phase, one channel a call (ms), ours against scipy sosfiltfilt",
              "hour/chebyshev_band_zero_phase_call_each", "hour/scipy_sosfiltfilt"}}) {
    reporter.PrintRatio(r.what, r.ours, r.peer);
    reporter.PrintRange(r.ours);
    reporter.PrintRange(r.peer);
  }
  return 0;
}
