// links: FreqStore TraceCore qex_synthetic_recording
// Sensor spectra of a recording by spectral macro: 64 sensors, 1 h at 512 Hz,
// 2 s windows with 50 % overlap, with the built-in engine and with FFTW, the
// recording read through the recording object window by window: its reader
// copies the samples, ready in memory as scipy's are, into the trace's
// buffers, as a file's reader does, and the trace's default processors run
// on them (the average reference). Then the
// per-bin t tests of two results (64 sensors x 512 bins). The peer,
// freqstore_spectra_scipy.py beside this file, times scipy.signal.welch and
// scipy.stats.ttest_ind on the same data and prints the ratios.
//
// Sample k of sensor s is kBase[(k + 37 s) mod 4096], kBase a fixed mixture of
// two sines and a linear congruential noise (the script builds the same).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/synthetic_recording.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "platform/os/folders.h"
#include "syscore/platformobject.h"
#include "tracecore/processing/fft.h"

namespace {

constexpr unsigned kRate = 512, kSensors = 64, kPeriod = 4096;

std::vector<float> const& Base() {
  static std::vector<float> base = [] {
    std::vector<float> b(kPeriod);
    std::uint32_t state = 1;
    for (unsigned i = 0; i < kPeriod; ++i) {
      state = state * 1103515245u + 12345u;
      double noise = static_cast<double>((state >> 16) & 0x7fff) / 32768.0 - 0.5;
      b[i] = static_cast<float>(20 * std::sin(2 * M_PI * 10 * i / kRate) + 5 * std::sin(2 * M_PI * 23 * i / kRate) +
                                10 * noise);
    }
    return b;
  }();
  return base;
}

// The samples of `seconds`, a row a sensor; kept for the run.
std::vector<std::vector<float>> const& Stored(unsigned seconds) {
  static std::map<unsigned, std::vector<std::vector<float>>> rows;
  std::vector<std::vector<float>>& r = rows[seconds];
  if (r.empty()) {
    std::vector<float> const& base = Base();
    r.assign(kSensors, std::vector<float>(static_cast<size_t>(kRate) * seconds));
    for (unsigned s = 0; s < kSensors; ++s)
      for (size_t k = 0; k < r[s].size(); ++k) r[s][k] = base[(k + 37 * s) % kPeriod];
  }
  return r;
}

std::unique_ptr<qextest::SyntheticRecording> Recording(unsigned seconds) {
  qextest::SyntheticSpec spec;
  spec.rate = kRate;
  spec.seconds = seconds;
  spec.sensors = qextest::EEGSensors(kSensors);
  std::vector<float> const* base = &Base();
  spec.value = [base](int s, long long k) { return (*base)[static_cast<size_t>((k + 37 * s) % kPeriod)]; };
  spec.stored = &Stored(seconds);
  auto rec = std::make_unique<qextest::SyntheticRecording>(spec);
  rec->Open();
  return rec;
}

std::shared_ptr<FFTEngine> Engine(bool fftw) {
  if (!fftw) return std::make_shared<FFTPow2Eng>();
  const std::string lib = platform::ModulePathOf(reinterpret_cast<const void*>(&CreateFFTEngine));
  const std::string path = lib.substr(0, lib.rfind('/') + 1) + "libfftw3.so.3";
  if (!platform::IsRegularFile(path)) return nullptr;
  return std::make_shared<FFTWEng>(path, 16384);
}

SpectraMacro Macro(double seconds, unsigned overlap) {
  SpectraMacro m;
  m.SetFFTSeconds(seconds);
  m.SetOverlapPerc(overlap);
  m.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  m.SetRejectEventsList({});
  return m;
}

void SensorSpectra(benchmark::State& state, bool fftw) {
  std::shared_ptr<FFTEngine> engine = Engine(fftw);
  if (!engine) {
    state.SkipWithError("no libfftw3.so.3 in the program folder");
    return;
  }
  SPECT::GetGlobals()->SetFFTEngine(engine);
  auto rec = Recording(3600);
  SpectraMacro macro = Macro(2.0, 50);
  unsigned windows = 0;
  for (auto _ : state) {
    SpectMacroResult result(macro);
    XTimeList all;
    result.GetEventList(rec.get(), all, nullptr);
    result.ComputeFFT(rec.get(), kRate / 2, all, nullptr);
    windows = result.GetFFTCount();
    benchmark::DoNotOptimize(result.GetSpectrum(rec->Sensor(0)));
  }
  state.counters["windows"] = windows;
}

void TTests(benchmark::State& state) {
  SPECT::GetGlobals()->SetFFTEngine(std::make_shared<FFTPow2Eng>());
  auto rec = Recording(100);
  WinPlatform platform;
  SpectraMgr mgr(&platform, SpectraMgr::TTest, nullptr);
  SpectraMacro macro = Macro(2.0, 0);
  for (int i = 0; i < 2; ++i) {
    SpectMacroResult* r = mgr.CreateNewSpectra(&macro);
    XTimeList all;
    r->GetEventList(rec.get(), all, nullptr);
    r->ComputeFFT(rec.get(), kRate / 2, all, nullptr);
  }
  mgr.SetSecondary(*mgr.begin());
  mgr.EnableStatistics(true);
  for (auto _ : state) {
    mgr.ComputeStat();
    benchmark::DoNotOptimize(mgr.GetP(rec->Sensor(0)));
  }
  state.counters["windows"] = (*mgr.begin())->GetFFTCount();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("sensor_spectra/builtin", SensorSpectra, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("sensor_spectra/fftw", SensorSpectra, true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ttest_64x512", TTests)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
