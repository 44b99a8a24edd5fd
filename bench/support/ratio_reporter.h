#pragma once
// A console reporter that keeps the real time of every benchmark, so a
// benchmark program can print the ratio to its peer (edflib, numpy, a plain
// loop) after the run. Names are kept without the "/iterations:N",
// "/repeats:N" and "/real_time" suffixes that Iterations, Repetitions and
// UseRealTime add; with repetitions the median of the repeated runs is kept.
//
// RunInterleaved runs the registered benchmarks with three repetitions in a
// random interleaved order (unless the command line says otherwise), so that
// ours and the peer's runs alternate and share the machine's ups and downs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qexbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      for (std::string const suffix : {"/real_time", "/manual_time"})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          name.erase(name.size() - suffix.size());
      for (std::string const count : {"/repeats:", "/iterations:"}) {
        const size_t fixed = name.rfind(count);
        if (fixed != std::string::npos &&
            name.find_first_not_of("0123456789", fixed + count.size()) == std::string::npos)
          name.erase(fixed);
      }
      std::vector<double>& all = m_all[name];
      all.push_back(run.GetAdjustedRealTime());
      std::vector<double> sorted = all;
      std::sort(sorted.begin(), sorted.end());
      times[name] = sorted[sorted.size() / 2];
      fastest[name] = sorted.front();
    }
  }
  // Median real time of each benchmark, in its display unit.
  std::map<std::string, double> times;
  // Shortest real time of each benchmark, for peers whose times swing.
  std::map<std::string, double> fastest;

  // Prints "what: ours X, peer Y, ours / peer = R" when both ran.
  void PrintRatio(std::string const& what, std::string const& ours, std::string const& peer) const {
    const auto o = times.find(ours), p = times.find(peer);
    if (o == times.end() || p == times.end() || p->second <= 0) return;
    std::printf("%s: ours %.3f, peer %.3f, ours / peer = %.2f\n", what.c_str(), o->second, p->second,
                o->second / p->second);
  }

  // Prints "  name: N runs, shortest to longest, median M" when it ran, to
  // show how far the machine's load moved a benchmark's repeated runs.
  void PrintRange(std::string const& name) const {
    const auto r = m_all.find(name);
    if (r == m_all.end()) return;
    std::vector<double> t = r->second;
    std::sort(t.begin(), t.end());
    std::printf("  %s: %zu runs, %.0f to %.0f, median %.0f\n", name.c_str(), t.size(), t.front(), t.back(),
                t[t.size() / 2]);
  }

 private:
  std::map<std::string, std::vector<double>> m_all;
};

// Initialises the library with three interleaved repetitions unless the
// command line sets repetitions itself, runs every benchmark through the
// reporter (console output) or the library's own reporter (another format),
// and shuts the library down. False when an argument was not understood.
inline bool RunInterleaved(int argc, char** argv, RatioReporter& reporter) {
  std::vector<std::string> args(argv, argv + argc);
  bool repetitions = false, console = true;
  for (std::string const& a : args) {
    if (a.rfind("--benchmark_repetitions=", 0) == 0) repetitions = true;
    if (a.rfind("--benchmark_format=", 0) == 0 && a != "--benchmark_format=console") console = false;
  }
  if (!repetitions) {
    args.push_back("--benchmark_repetitions=3");
    args.push_back("--benchmark_enable_random_interleaving=true");
    args.push_back("--benchmark_report_aggregates_only=false");
  }
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  int count = static_cast<int>(pointers.size());
  benchmark::Initialize(&count, pointers.data());
  if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) return false;
  if (console)
    benchmark::RunSpecifiedBenchmarks(&reporter);
  else
    benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

// Initialises the library from the command line as it stands, runs every
// benchmark through the reporter and shuts the library down. False when an
// argument was not understood.
inline bool RunPlain(int& argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace qexbench
