// links: qex_infomax qex_platform_os newmat
// A whole Infomax run as ComponentSplitter starts it with the form's defaults
// and "Extended" 1 (learning rate 1e-4, blocks of 20, stop at a weight change
// of 1e-6, at most 512 steps, annealing by 0.98 beyond 60 degrees, bias on),
// on 8 channels x 56,840 samples (8 independent sources, half Laplacian and
// half uniform, under a fixed random mixing, stored as the 32-bit floats the
// program reads), to the end of its training. Its peer, infomax_run_mne.py
// beside this file, runs MNE's extended infomax with all its own defaults
// (learning rate, block size, stopping rules, 200 steps at most) after the
// same centring and sphering in numpy, on the same data in the same run. The
// ratio of the two whole runs is printed at the end, with the steps each took.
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

constexpr size_t kChannels = 8;
constexpr size_t kSamples = 56840;

qexbench::MixedSources const& TheData() {
  static const qexbench::MixedSources d =
      qexbench::MakeMixedSources(kChannels, kSamples, 23, "qex_infomax_run_bench.f32");
  return d;
}

int g_oursSteps = 0;

void Ours(benchmark::State& state) {
  qexbench::MixedSources const& d = TheData();
  if (d.x.empty()) {
    state.SkipWithError("the data file could not be made");
    return;
  }
  // The script ComponentSplitter writes with its form's defaults and "Extended" 1.
  infomax::Script script;
  script.chans = static_cast<long>(kChannels);
  script.frames = static_cast<long>(kSamples);
  script.extended = 1;
  script.lrate = 1e-4;
  script.blocksize = 20;
  script.stop = 1e-6;
  script.maxsteps = 512;
  script.annealstep = 0.98;
  script.annealdeg = 60;
  script.verbose = false;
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
    g_oursSteps = result.steps;
    benchmark::DoNotOptimize(result.weights.data());
  }
}

void Mne(benchmark::State& state) {
  const std::string command = "/usr/bin/python3 '" + qexbench::SourceFolderOf(__FILE__) +
                              "infomax_run_mne.py' '" + TheData().file + "' " + std::to_string(kSamples) +
                              " " + std::to_string(kChannels);
  qexbench::TimePeerScript(state, command, "the MNE peer");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("infomax_run/extended_default/ours", Ours)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("infomax_run/extended_default/mne", Mne)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio(
      "Infomax extended, a whole default run on 8 x 56,840 samples (ms), ours against MNE's default run",
      "infomax_run/extended_default/ours", "infomax_run/extended_default/mne");
  std::printf("ours ended after %d steps\n", g_oursSteps);
  std::remove(TheData().file.c_str());
  return ok ? 0 : 1;
}
