#pragma once
// A console reporter that keeps the mean real time of every benchmark, so a
// benchmark program can print the ratio to its peer (edflib, numpy, a plain
// loop) after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qexbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace qexbench
