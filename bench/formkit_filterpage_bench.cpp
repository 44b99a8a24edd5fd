// links: FormKit Qt6::Widgets
// The live FIR filter page of a 128-sensor recording: making the page (its
// sensor list, group choice and the length choice of 10 x rate - 5 entries) at
// 256 and 2048 Hz, and one high-pass change on every sensor, which redesigns
// the FIR filters and refreshes the rows once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <string>

#include "formkit/filters/filterforms.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

constexpr int kSensors = 128;

struct Recording : FileInfo {
  void CreateRecordingTime() override {}
  Recording(unsigned rate, Filter::enType kind) : proc(kind, "Trace Filter", 1, 0, true) {
    SensorType::BuildTypeStrings();
    CreateObjects();
    SetSR(rate, true);
    for (int i = 0; i < kSensors; ++i)
      GetTIT()->AddSensor(
          i, new SensorType(("E" + std::to_string(i + 1)).c_str(), rate, 0x20001, true, Sensor::Physical));
    proc.Init(nullptr, GetTIT());
  }
  ~Recording() override { GetTIT()->ProcessingClose(); }
  ProcFilterSensorsList proc;
};

void MakeFirPage(benchmark::State& state) {
  Recording r(static_cast<unsigned>(state.range(0)), Filter::FIR);
  for (auto _ : state) {
    TFormFilterFIR page(nullptr, &r, &r.proc);
    benchmark::DoNotOptimize(page.FrameFilter1->cbExtra->count());
  }
}

void HighPassOnEverySensor(benchmark::State& state) {
  Recording r(256, Filter::FIR);
  TFormFilterFIR page(nullptr, &r, &r.proc);
  QComboBox* hp = page.FrameFilter1->cbFilterHighPassFreq;
  const int presets = std::max(hp->count() - 1, 1);
  int k = 0;
  for (auto _ : state) {
    // Alternate the presets (and "Off" with only one) so that every pass
    // changes every filter.
    hp->setCurrentIndex(presets > 1 ? 1 + (k++ % 2) : (k++ % 2));
    page.FrameFilter1->cbFilterHighPassFreqCloseUp();
  }
  state.SetItemsProcessed(state.iterations() * kSensors);
}

}  // namespace

BENCHMARK(MakeFirPage)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassOnEverySensor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QEX_NONINTERACTIVE", "1");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
