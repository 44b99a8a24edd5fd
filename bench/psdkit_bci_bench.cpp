// links: PsdKit FreqStore TraceCore Qt6::Widgets qex_synthetic_recording
// The BCI regression of the spectrum window's BCI page: straight-line fits of
// the contrast values (-1 and +1) on the per-interval powers of 64 sensors x
// 256 bins (two results of 20 one-second intervals each, 40 observations a
// fit), and sorting the 16k-row results list by "R" as a click on its header
// does. The peer, psdkit_bci_numpy.py beside this file, times numpy's least
// squares on the same fits and prints the ratio. Target for the sort: under
// 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cmath>
#include <list>
#include <memory>
#include <set>

#include "../tests/support/synthetic_recording.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/spectrapages.h"
#include "support/ratio_reporter.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

constexpr int kSensors = 64, kIntervals = 20;

struct Fits {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<SpectraMgr> mgr;
  std::list<SpectMacroResult*> results;
  std::set<SensorType const*> sensors;

  Fits() {
    qextest::SyntheticSpec spec;
    spec.rate = 512;
    spec.seconds = 4 * kIntervals;
    spec.sensors = qextest::EEGSensors(kSensors);
    spec.value = [](int s, long long k) {
      return static_cast<float>(std::sin(0.05 * k * (s + 1)) + ((k * 1103515245 + s) % 1000) / 1000.0);
    };
    for (unsigned i = 0; i < kIntervals; ++i) {
      spec.events.push_back({"A", Event::Class::State, 4 * i * 512, 512});
      spec.events.push_back({"B", Event::Class::State, (4 * i + 2) * 512, 512});
    }
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
    SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power);
    mgr = std::make_unique<SpectraMgr>(nullptr, SpectraMgr::TTestPerInterval, nullptr);
    for (auto [name, contrast] : {std::pair<char const*, int>{"A", -1}, {"B", 1}}) {
      SpectraMacro m;
      m.SetFFTSeconds(1.0);
      m.SetOverlapPerc(0);
      m.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
      m.SetRejectEventsList({});
      m.SetAcceptStateList({name});
      m.SetContrastValue(contrast);
      SpectMacroResult* r = mgr->CreateNewSpectra(&m);
      r->ComputeFFT(rec.get(), nullptr);
      results.push_back(r);
    }
    for (int i = 0; i < kSensors; ++i) sensors.insert(rec->Sensor(i));
  }
};

Fits& Shared() {
  static Fits fits;
  return fits;
}

void Regression(benchmark::State& state) {
  Fits& f = Shared();
  size_t n = 0;
  for (auto _ : state) {
    std::list<BCIReg> out;
    f.mgr->ComputeBCIRegression(f.results, out, f.sensors, 0, 256);
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["fits"] = static_cast<double>(n);
}

void Sort(benchmark::State& state) {
  Fits& f = Shared();
  std::list<BCIReg> out;
  f.mgr->ComputeBCIRegression(f.results, out, f.sensors, 0, 256);
  TFormBCIResults form(nullptr, &out, &f.results);
  form.FillGrid(true);
  for (auto _ : state) form.ColumnClick(2);
  state.counters["rows"] = form.RowCount();
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("bci_regression", Regression)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bci_sort", Sort)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunInterleaved(argc, argv, reporter)) return 1;
  return 0;
}
