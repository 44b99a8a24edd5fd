// links: AverageViewerCore TraceCore
// Drawing the comparison chart of two averages of 2000 samples on its default
// page, as every choice of average or channel does: the two means, their
// difference and the p values, four lines of 2000 points, laid out by the
// chart (the view's grab paints them).
//
// The peer fills four series of the same points into a bare chart of the same
// size, each in one step, and paints it the same way, in the same run; the ratio
// (comparison chart / bare chart) is printed at the end. A line filled point by
// point is stroked again at every point, which makes the ratio grow with the
// number of samples.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <memory>
#include <vector>

#include "support/ratio_reporter.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"
#include "viewers/average/export/formdataexport.h"

namespace {

constexpr size_t kSamples = 2000;
constexpr int kTrials = 8;

struct Averages {
  SensorType cz{"Cz", 1000, 0x20001, true, Sensor::Physical};
  std::unique_ptr<AverageTypeBase> first, second;
  ListAvg list;

  std::unique_ptr<AverageTypeBase> Make(char const* name, double shift) {
    ErpMacroType macro;
    macro.m_PreMS = -200;
    macro.m_DurationMS = static_cast<int>(kSamples) - 1;
    auto avg =
        std::make_unique<AverageTypeBase>(macro, std::list<SensorType const*>{&cz}, 1000, "rec", nullptr);
    avg->SetName(name);
    AvgBuffer& buffer = avg->GetSensorBuffers()[&cz];
    buffer.resize(kSamples);
    XTime64 t(0, 1000);
    for (int trial = 0; trial < kTrials; ++trial) {
      avg->AddTrial(&t, nullptr);
      for (size_t j = 0; j < kSamples; ++j)
        buffer[j].Add(
            static_cast<float>(10.0 * std::sin(0.01 * j + shift) + std::cos(0.37 * (j + 13 * trial))));
    }
    return avg;
  }
  Averages() {
    first = Make("A", 0.0);
    second = Make("B", 0.5);
    list.push_back(first.get(), nullptr);
    list.push_back(second.get(), nullptr);
  }
  ~Averages() { list.clear(nullptr); }
};

void ComparisonChart(benchmark::State& state) {
  Averages averages;
  TDataExportAndProcessForm form(nullptr, "bench", averages.list);
  form.resize(1000, 700);
  form.lvAvg1->topLevelItem(0)->setSelected(true);
  form.lvChannel->item(0)->setSelected(true);
  form.lvAvg2->topLevelItem(1)->setSelected(true);
  for (auto _ : state) {
    form.UpdateChart();
    benchmark::DoNotOptimize(form.ChartView->grab());
  }
  state.counters["series"] = static_cast<double>(form.SignalChart->series().size());
}

void BareChart(benchmark::State& state) {
  Averages averages;
  QChart* chart = new QChart;
  QChartView view(chart);
  view.resize(700, 500);
  std::vector<QList<QPointF>> lines(4);
  for (size_t j = 0; j < kSamples; ++j)
    for (size_t k = 0; k < lines.size(); ++k)
      lines[k].append({static_cast<double>(j), std::sin(0.01 * j + static_cast<double>(k))});
  for (auto _ : state) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
      chart->removeAxis(axis);
      delete axis;
    }
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QList<QPointF> const& points : lines) {
      auto* s = new QLineSeries;
      chart->addSeries(s);
      s->attachAxis(x);
      s->attachAxis(y);
      s->replace(points);
    }
    x->setRange(0, static_cast<double>(kSamples));
    y->setRange(-1, 1);
    benchmark::DoNotOptimize(view.grab());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("comparison_chart", ComparisonChart)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_chart", BareChart)->Unit(benchmark::kMillisecond);
  qexbench::RatioReporter reporter;
  if (!qexbench::RunPlain(argc, argv, reporter)) return 1;
  reporter.PrintRatio("4 lines x 2000 samples", "comparison_chart", "bare_chart");
  return 0;
}
