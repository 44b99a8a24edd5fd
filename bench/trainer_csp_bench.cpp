// links: QexTrainerForms
// One CSP training of the classifier program on a motor-imagery-sized set:
// 90 trials (45 a state) of 64 channels x 4 s at 160 Hz. ours runs the
// per-channel ranges and scaling, both class scatter matrices, both symmetric
// decompositions with the whitening, the filtering of every trial and the
// log-variance features (order 4). Its peer, trainer_csp_peer.py beside this
// file, does the same with numpy and scipy.linalg.eigh (single-threaded BLAS)
// on the same data, timed inside the script. The ratio is printed after the
// run. Target: at most 2x numpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "trainer/cspdataset.h"
#include "trainer/cspmodel.h"

namespace {

constexpr int kTrials = 90, kChannels = 64, kSamples = 4 * 160, kOrder = 4;

// Noise with two sources of state-dependent loudness; the same values go to
// the peer through a file of doubles (trial, channel, sample) and labels.
struct Data {
  std::vector<NEWMAT::Matrix> trials;
  NEWMAT::ColumnVector labels;
  std::string file;
  Data() {
    std::uint64_t s = 38;
    auto next = [&s] {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(s >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    };
    labels.ReSize(kTrials);
    std::vector<double> all;
    all.reserve(static_cast<size_t>(kTrials) * kChannels * kSamples + kTrials);
    for (int k = 0; k < kTrials; ++k) {
      const bool first = k % 2 == 0;
      labels.element(k) = first ? 1.0 : -1.0;
      NEWMAT::Matrix x(kChannels, kSamples);
      for (int c = 0; c < kChannels; ++c) {
        const double gain = (first && c == 20) || (!first && c == 40) ? 3.0 : 1.0 + 0.01 * c;
        for (int t = 0; t < kSamples; ++t) x.element(c, t) = gain * next() + 0.3 * next();
      }
      trials.push_back(x);
      all.insert(all.end(), x.Store(), x.Store() + kChannels * kSamples);
    }
    for (int k = 0; k < kTrials; ++k) all.push_back(labels.element(k));
    const char* tmp = std::getenv("TMPDIR");
    file = std::string(tmp && *tmp ? tmp : "/tmp") + "/qex_csp_bench.f64";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fwrite(all.data(), sizeof(double), all.size(), f);
      std::fclose(f);
    }
  }
};

Data& Shared() {
  static Data d;
  return d;
}

void BM_csp_ours(benchmark::State& state) {
  Data& d = Shared();
  NullProgress quiet;
  double check = 0;
  for (auto _ : state) {
    CSPDataSetInfo set;
    set.m_Trials = d.trials;
    trainer::CspModel model;
    trainer::ComputeScalingRange(model, set.m_Trials, quiet);
    trainer::ScaleData(model, set.m_Trials, quiet);
    if (trainer::ComputeCSPFilters(model, set.m_Trials, d.labels, false) != 0)
      state.SkipWithError("no filters");
    trainer::ApplyCSPFilters(model.W, set);
    trainer::ComputeFeatures(set, kOrder);
    check = set.m_Features.element(0, 0);
  }
  state.counters["feature00"] = check;
}
BENCHMARK(BM_csp_ours)->Name("csp/ours")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_csp_numpy(benchmark::State& state) {
  Data& d = Shared();
  const std::string here = qexbench::SourceFolderOf(__FILE__);
  const std::string cmd = "OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1 /usr/bin/python3 '" +
                          here + "trainer_csp_peer.py' '" + d.file + "' " + std::to_string(kTrials) + " " +
                          std::to_string(kChannels) + " " + std::to_string(kSamples) + " " +
                          std::to_string(kOrder);
  double check = 0;
  for (auto _ : state) {
    std::FILE* p = popen(cmd.c_str(), "r");
    double seconds = -1.0;
    if (!p || std::fscanf(p, "%lf %lf", &seconds, &check) != 2) {
      if (p) pclose(p);
      state.SkipWithError("numpy peer did not run");
      break;
    }
    pclose(p);
    state.SetIterationTime(seconds);
  }
  state.counters["feature00"] = check;
}
BENCHMARK(BM_csp_numpy)->Name("csp/numpy")->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("CSP training", "csp/ours", "csp/numpy");
  return 0;
}
