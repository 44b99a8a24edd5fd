// links: qex_swlda VxEngine
// Stepwise linear discriminant training on a P300-sized set: 3000 trials x 384
// features (uniform, ten informative features). ours trains SWLDA; its peer,
// statsmodels, runs vxengine_swlda_statsmodels.py beside this file: the plain
// stepwise OLS loop on the same data, made by the same generator, timed inside
// the script (data generation left out). The ratio is printed after the run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "classifiers/StepDiscriminant/swlda.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kN = 3000, kP = 384;
constexpr int kInformative[] = {3, 40, 77, 101, 150, 199, 230, 288, 333, 380};

void Data(NEWMAT::Matrix& X, NEWMAT::ColumnVector& y) {
  uint64_t s = 7;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * 0x1.0p-53 * 2.0 - 1.0;
  };
  X.ReSize(kN, kP);
  y.ReSize(kN);
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kP; ++j) X(i, j) = next();
    double score = 0.0;
    for (int f : kInformative) score += 0.3 * X(i, f + 1);
    y(i) = score + 0.6 * next() > 0 ? 1.0 : -1.0;
  }
}

void BM_swlda_ours(benchmark::State& state) {
  NEWMAT::Matrix X;
  NEWMAT::ColumnVector y;
  Data(X, y);
  int selected = 0;
  for (auto _ : state) {
    SWLDA s;
    std::list<std::string> msgs;
    if (s.Train2(X, y, nullptr, msgs) != 0) state.SkipWithError("training failed");
    selected = 0;
    for (unsigned char b : s.GetSelection()) selected += b;
  }
  state.counters["selected"] = selected;
}
BENCHMARK(BM_swlda_ours)->Name("swlda/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_swlda_statsmodels(benchmark::State& state) {
  const std::string here = qexbench::SourceFolderOf(__FILE__);
  const std::string cmd = "/usr/bin/python3 '" + here + "vxengine_swlda_statsmodels.py'";
  int selected = 0;
  for (auto _ : state) {
    std::FILE* p = popen(cmd.c_str(), "r");
    double seconds = -1.0;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1) {
      if (p) pclose(p);
      state.SkipWithError("statsmodels peer did not run");
      break;
    }
    selected = 0;
    int f;
    while (std::fscanf(p, "%d", &f) == 1) ++selected;
    pclose(p);
    state.SetIterationTime(seconds);
  }
  state.counters["selected"] = selected;
}
BENCHMARK(BM_swlda_statsmodels)
    ->Name("swlda/statsmodels")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("SWLDA training", "swlda/ours", "swlda/statsmodels");
  return 0;
}
