// links: qex_infomax qex_platform_os newmat
// One training step of the Infomax program on 32 channels x 100,000 samples
// (32 independent sources, half Laplacian and half uniform, under a fixed
// random mixing, stored as the 32-bit floats the program reads): centring,
// sphering, one pass over the data in shuffled blocks and the sign of each
// component, logistic and extended (the kurtosis of the components estimated
// every block to start with, as "Extended 1" asks). Its peer,
// infomax_step_mne.py beside this file, runs MNE's infomax with the same
// settings (the same learning rate, block size and form, one step, bias on)
// after the same centring and sphering in numpy, on the same data in the same
// run; the ratios are printed at the end. The block sizes are the component
// tool's default (20) and MNE's own for this length (floor(sqrt(n / 3)) =
// 182).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/infomax/infomax.h"
#include "support/mixed_sources.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"

namespace {

constexpr size_t kChannels = 32;
constexpr size_t kSamples = 100000;

qexbench::MixedSources const& TheData() {
  static const qexbench::MixedSources d =
      qexbench::MakeMixedSources(kChannels, kSamples, 11, "qex_infomax_bench.f32");
  return d;
}

infomax::Script StepScript(long block, bool extended) {
  infomax::Script s;
  s.chans = static_cast<long>(kChannels);
  s.frames = static_cast<long>(kSamples);
  s.lrate = 1e-4;
  s.blocksize = block;
  s.maxsteps = 1;
  s.extended = extended ? 1 : 0;
  s.verbose = false;
  return s;
}

void Ours(benchmark::State& state, long block, bool extended) {
  qexbench::MixedSources const& d = TheData();
  if (d.x.empty()) {
    state.SkipWithError("the data file could not be made");
    return;
  }
  const infomax::Script script = StepScript(block, extended);
  std::vector<double> x;
  for (auto _ : state) {
    state.PauseTiming();
    x = d.x;
    state.ResumeTiming();
    infomax::Result result;
    if (infomax::Run(script, x, nullptr, result, nullptr) != 0) {
      state.SkipWithError("Infomax failed");
      return;
    }
    benchmark::DoNotOptimize(result.weights.data());
  }
}

void Mne(benchmark::State& state, long block, bool extended) {
  qexbench::MixedSources const& d = TheData();
  const std::string command = "/usr/bin/python3 '" + qexbench::SourceFolderOf(__FILE__) +
                              "infomax_step_mne.py' '" + d.file + "' " + std::to_string(kSamples) + " " +
                              std::to_string(kChannels) + " " + std::to_string(block) + " " +
                              (extended ? "1" : "0");
  qexbench::TimePeerScript(state, command, "the MNE peer");
}

std::string Name(long block, bool extended) {
  return std::string("infomax_step/") + (extended ? "extended/" : "") + "block" + std::to_string(block);
}

}  // namespace

int main(int argc, char** argv) {
  const long blocks[] = {20, 182};
  for (bool extended : {false, true})
    for (long block : blocks) {
      const std::string name = Name(block, extended);
      benchmark::RegisterBenchmark((name + "/ours").c_str(), Ours, block, extended)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseRealTime();
      benchmark::RegisterBenchmark((name + "/mne").c_str(), Mne, block, extended)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseManualTime();
    }
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  for (bool extended : {false, true})
    for (long block : blocks) {
      const std::string name = Name(block, extended);
      reporter.PrintRatio(std::string("Infomax") + (extended ? " extended" : "") +
                              ", one step of 32 x 100,000 samples in blocks of " + std::to_string(block) +
                              " (ms), ours against MNE",
                          name + "/ours", name + "/mne");
    }
  std::remove(TheData().file.c_str());
  return ok ? 0 : 1;
}
