// links: EventInserters
// The template-matching inserter's correlation: Pearson's r of a template of
// T = 256 and 512 samples at every lag of 10^6 samples of noise, in ms per
// 10^6 samples. The peer, numpy_T, computes the same sliding Pearson with
// numpy (windows in blocks, a matrix product a block) in the same run; the
// ratio ours / numpy is printed after the run.
#include <benchmark/benchmark.h>

#include <string>
#include <valarray>
#include <vector>

#include "platform/os/random.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "viewers/shared/inserters/autodetect.h"

namespace {

constexpr int kSamples = 1000000;

void Ours(benchmark::State& state) {
  const auto T = static_cast<std::size_t>(state.range(0));
  platform::Random rnd(11);
  std::vector<float> s(kSamples);
  for (float& v : s) v = static_cast<float>(rnd.Next() / 327.68 - 50.0);
  const std::valarray<float> t(&s[1000], T);
  for (auto _ : state) {
    std::valarray<float> r = autodetect::CorrelateTemplate(s.data(), s.size(), t);
    benchmark::DoNotOptimize(&r[0]);
  }
}

std::string NumpyScript(int T) {
  return "import time\nimport numpy as np\n"
         "rng = np.random.default_rng(11)\n"
         "L, T = " + std::to_string(kSamples) + ", " + std::to_string(T) + "\n"
         "s = (rng.random(L) * 100 - 50).astype(np.float32)\n"
         "t = s[1000:1000 + T].astype(np.float64); t -= t.mean(); nt = np.sqrt((t * t).sum())\n"
         "start = time.perf_counter()\n"
         "r = np.zeros(L + T + 1, np.float32)\n"
         "x = s.astype(np.float64)\n"
         "view = np.lib.stride_tricks.sliding_window_view(x, T)[: L - T]\n"
         "for a in range(0, L - T, 8192):\n"
         "    w = view[a:a + 8192]\n"
         "    w = w - w.mean(axis=1, keepdims=True)\n"
         "    r[a:a + len(w)] = (w @ t) / (np.sqrt((w * w).sum(axis=1)) * nt)\n"
         "print(time.perf_counter() - start)\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (int T : {256, 512}) {
    benchmark::RegisterBenchmark(("ours_" + std::to_string(T)).c_str(), Ours)
        ->Arg(T)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("numpy_" + std::to_string(T)).c_str(),
                                 [T](benchmark::State& s) { qexbench::TimePythonPeer(s, NumpyScript(T)); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  for (int T : {256, 512})
    reporter.PrintRatio("ms per 10^6 samples at T = " + std::to_string(T), "ours_" + std::to_string(T) + "/" + std::to_string(T),
                        "numpy_" + std::to_string(T));
  return 0;
}
