// links: SpellerKit VxEngine
// The speller simulation tools' inner loops, each beside its numpy model
// (speller_simulation_numpy.py beside this file) on the same data, made by the
// same formulas: 30 logical symbols (the last the undo symbol), prior counts
// 900 on the diagonal and (7 r + 13 c) % 9 + 1 elsewhere.
//   walk:    the simulated user spelling 10^6 asked symbols (i * 7919) % 29;
//   shuffle: 1000 random fixed-length codings of 60 semantic symbols, each
//            drawn and rated as ShuffleSearch does: the expected selections
//            per semantic symbol, the matrix rows weighted by the coding.
// The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/vxengine/controlinterface.h"
#include "spellerkit/codinggenerator.h"
#include "spellerkit/randomsearch.h"
#include "spellerkit/simulation.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kK = 30;

struct Data {
  Vx::TEncoder encoder{"bench"};
  Vx::ConfusionMatrix prior;
  Data() {
    auto* lsa = new Vx::VxLogicalAlphabet("L", new Vx::TLogicalSymbol<std::string>("-"),
                                          new Vx::TLogicalSymbolCreator<std::string>());
    for (int i = 0; i < kK; ++i) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>("L" + std::to_string(i)));
    auto* ssa = new Vx::VxSemanticAlphabet("S", new Vx::TSemanticSymbolCreator<std::string>());
    std::map<std::string, double> probs;
    for (int i = 0; i < 60; ++i) {
      ssa->AddSymbol(new Vx::TSemanticSymbol<std::string>("S" + std::to_string(i)));
      probs["S" + std::to_string(i)] = 1.0 / 60;
    }
    ssa->SetSymbolsProb(probs);
    encoder.SetLSA(lsa);
    encoder.SetSSA(ssa);
    encoder.SetUndo(lsa->GetSymbol(kK - 1));
    EasyMat<int> counts(kK, kK + 1);
    for (int r = 0; r < kK; ++r)
      for (int c = 0; c <= kK; ++c) counts[r][c] = r == c ? 900 : (7 * r + 13 * c) % 9 + 1;
    prior.SetLSA(lsa, false);
    prior.SetMatrix(counts);
  }
  const Vx::VxLogicalSymbol* L(int i) const {
    return static_cast<const Vx::VxLogicalSymbol*>(encoder.GetLSA()->GetSymbol(i));
  }
};

void BM_walk_ours(benchmark::State& state) {
  Data data;
  int typed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Vx::LogicalList seq;
    for (int i = 0; i < 1000000; ++i) seq.push_back(data.L(static_cast<int>((i * 7919LL) % 29)));
    Vx::ConfusionMatrix post;
    state.ResumeTiming();
    typed = Vx::SimulateClassification(data.encoder, seq, data.prior, post);
  }
  state.counters["typed"] = typed;
}
BENCHMARK(BM_walk_ours)->Name("walk/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_shuffle_ours(benchmark::State& state) {
  Data data;
  speller::RandomCodingSearch search(data.encoder);
  search.Prepare(data.prior, nullptr);
  double best = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      search.Next();
      const double eff = search.Efficiency();
      if (eff > best) {
        best = eff;
        search.Install();
      }
    }
  }
  state.counters["best"] = best;
}
BENCHMARK(BM_shuffle_ours)->Name("shuffle/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The numpy model, run by /usr/bin/python3; it prints the seconds of its work.
void Peer(benchmark::State& state, const char* mode) {
  const std::string cmd =
      "/usr/bin/python3 '" + qexbench::SourceFolderOf(__FILE__) + "speller_simulation_numpy.py' " + mode;
  qexbench::TimePeerScript(state, cmd, "numpy peer");
}
void BM_walk_numpy(benchmark::State& state) { Peer(state, "walk"); }
void BM_shuffle_numpy(benchmark::State& state) { Peer(state, "shuffle"); }
BENCHMARK(BM_walk_numpy)->Name("walk/numpy")->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_shuffle_numpy)
    ->Name("shuffle/numpy")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  reporter.PrintRatio("Speller walk of 10^6 symbols", "walk/ours", "walk/numpy");
  reporter.PrintRatio("1000 ShuffleSearch candidates", "shuffle/ours", "shuffle/numpy");
  return 0;
}
