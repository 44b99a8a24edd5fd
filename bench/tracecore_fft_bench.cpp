// links: TraceCore
// Transforms per second of both FFT engines at 256 to 16384 points: forward on
// real data (spectra) and inverse on complex data (the FFT filter's way back).
// tracecore_fft_numpy.py beside this file times numpy.fft on the same sizes and
// prints the ratios.
#include <benchmark/benchmark.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/random.h"
#include "tracecore/processing/fft.h"

namespace {

// The build puts FFTW beside the libraries, in the program folder.
std::string FftwPath() {
  const std::string lib = platform::ModulePathOf(reinterpret_cast<const void*>(&CreateFFTEngine));
  const std::string path = lib.substr(0, lib.rfind('/') + 1) + "libfftw3.so.3";
  return platform::IsRegularFile(path) ? path : std::string();
}

void Transform(benchmark::State& state, bool fftw, FFT::Mode mode) {
  std::unique_ptr<FFTEngine> engine;
  if (fftw) {
    const std::string path = FftwPath();
    if (!path.empty()) engine = std::make_unique<FFTWEng>(path, 16384);
  } else {
    engine = std::make_unique<FFTPow2Eng>();
  }
  if (!engine) {
    state.SkipWithError("no libfftw3.so.3 in the program folder");
    return;
  }
  const auto n = static_cast<size_t>(state.range(0));
  platform::Random rnd(7);
  std::vector<std::complex<double>> input(n), data(n);
  for (auto& v : input)
    v = {rnd.Next() / 16384.0 - 1.0, mode == FFT::Inverse ? rnd.Next() / 16384.0 - 1.0 : 0.0};
  engine->Init(n, mode);
  for (auto _ : state) {
    data = input;
    engine->FFT(data.data(), n, mode);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations());  // items per second = transforms per second
}

}  // namespace

int main(int argc, char** argv) {
  for (bool fftw : {false, true})
    for (FFT::Mode mode : {FFT::Forward, FFT::Inverse}) {
      const std::string name = std::string(fftw ? "fftw" : "builtin") +
                               (mode == FFT::Forward ? "_forward_real" : "_inverse_complex");
      benchmark::RegisterBenchmark(name.c_str(), Transform, fftw, mode)
          ->RangeMultiplier(2)
          ->Range(256, 16384)
          ->UseRealTime();  // wall time, as the numpy peer is timed
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
