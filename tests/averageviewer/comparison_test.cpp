// The comparison chart of averages: p values against scipy's pooled t test
// (comparison_reference.py), the series it draws, exports and saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <fstream>
#include <sstream>

#include "platform/os/msgsink.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"
#include "viewers/average/export/formdataexport.h"

namespace {

// Trials are the outer index of a and b and samples the inner one, while p holds one value per
// sample, so p[j] belongs to column j across the trials of both groups.
struct Groups {
  std::vector<std::vector<float>> a, b;
  std::vector<double> p;
};

// Reads one record per line, told apart by its first word: "p" lines append to the p values, "a"
// lines add a trial to a, and a line with any other word adds one to b. A file that cannot be
// opened fails the test but still returns empty groups, because a fatal ASSERT cannot be used in a
// function that returns a value.
Groups ReadReference() {
  Groups g;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/comparison_reference.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string kind;
    row >> kind;
    if (kind == "p") {
      for (double v; row >> v;) g.p.push_back(v);
      continue;
    }
    // Takes the integer between the kind and the samples off the stream; left there, it would be
    // read as the first sample and shift the trial by one.
    int t = 0;
    row >> t;
    std::vector<float> values;
    for (float v; row >> v;) values.push_back(v);
    (kind == "a" ? g.a : g.b).push_back(values);
  }
  return g;
}

// Two averages of one sensor from the reference trials; the second may be
// cut shorter.
struct Pair {
  // The address of cz is the key into the sensor buffers, so lookups must use this very object.
  // Declared first, it is destroyed after the averages that refer to it.
  SensorType cz{"Cz", 1000, 0x20001, true, Sensor::Physical};
  std::unique_ptr<AverageTypeBase> first, second;
  ListAvg list;
  std::unique_ptr<AverageTypeBase> Make(char const* name, std::vector<std::vector<float>> const& trials,
                                        size_t length) {
    ErpMacroType macro;
    macro.m_PreMS = -10;
    macro.m_DurationMS = 39;
    auto avg =
        std::make_unique<AverageTypeBase>(macro, std::list<SensorType const*>{&cz}, 1000, "rec", nullptr);
    avg->SetName(name);
    AvgBuffer& buffer = avg->GetSensorBuffers()[&cz];
    // The length is set here by hand, which is how the second average is cut short. Every trial
    // must hold at least this many values, as trial[j] is not range checked.
    buffer.resize(length);
    XTime64 t(0, 1000);
    for (auto const& trial : trials) {
      // Called once per trial, apart from the samples, which go straight into the buffer below.
      avg->AddTrial(&t, nullptr);
      for (size_t j = 0; j < length; ++j) buffer[j].Add(trial[j]);
    }
    return avg;
  }
  explicit Pair(Groups const& g, size_t secondLength = 40) {
    first = Make("A", g.a, 40);
    second = Make("B", g.b, secondLength);
    list.push_back(first.get(), nullptr);
    list.push_back(second.get(), nullptr);
  }
  // The list holds raw pointers to averages that the unique_ptrs own. A destructor body runs
  // before the members are destroyed, so the list is emptied while both averages still exist.
  ~Pair() { list.clear(nullptr); }
};

// Series that share a name collapse into one entry, so checking the map's size also checks that
// names are distinct. The cast is unchecked and relies on the chart holding line series only.
std::map<std::string, QLineSeries*> SeriesByName(QChart* chart) {
  std::map<std::string, QLineSeries*> named;
  for (QAbstractSeries* s : chart->series()) named[s->name().toStdString()] = static_cast<QLineSeries*>(s);
  return named;
}

// Makes the choices a user would: first average, first channel, second average. The items are used
// without a null check, so the channel list must be filled by the time its turn comes.
void Choose(TDataExportAndProcessForm& form) {
  form.lvAvg1->topLevelItem(0)->setSelected(true);
  form.lvChannel->item(0)->setSelected(true);
  form.lvAvg2->topLevelItem(1)->setSelected(true);
}

}  // namespace

TEST(ComparisonChart, PValuesMatchScipyPooledTTest) {
  const Groups g = ReadReference();
  Pair pair(g);
  const std::vector<double> p =
      UnpairedPValues(StatsOf(pair.first->GetBuffer(&pair.cz)), StatsOf(pair.second->GetBuffer(&pair.cz)));
  ASSERT_EQ(p.size(), 40u);
  // The tolerance joins an absolute and a relative part: a p of 0.5 may be off by 6e-5, while one
  // near 0 still gets 1e-5.
  for (size_t j = 0; j < 40; ++j) EXPECT_NEAR(p[j], g.p[j], 1e-5 + 1e-4 * g.p[j]) << j;
  for (size_t j = 10; j < 15; ++j) EXPECT_EQ(p[j], 1.0) << j;  // pooled variance 0
  // No degrees of freedom: 1, never a division by zero.
  SampleStats one{{1.0f}, {0.0f}, {1}};
  EXPECT_EQ(UnpairedPValues(one, one), std::vector<double>{1.0});
}

TEST(ComparisonChart, DrawsExportsAndSavesTheSeries) {
  const Groups g = ReadReference();
  Pair pair(g);
  TDataExportAndProcessForm form(nullptr, "Subject", pair.list);
  ASSERT_EQ(form.lvAvg1->topLevelItemCount(), 2);
  EXPECT_EQ(form.lvAvg1->topLevelItem(0)->text(1), "12/12");
  form.FormActivate();  // again: still one row an average
  EXPECT_EQ(form.lvAvg2->topLevelItemCount(), 2);
  Choose(form);
  auto named = SeriesByName(form.SignalChart);
  ASSERT_EQ(named.size(), 4u);
  // Indexing a missing name inserts a null pointer, which the next check catches.
  QLineSeries* p = named["Cz p-value"];
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->count(), 40);
  EXPECT_DOUBLE_EQ(p->at(0).x(), -10.0);
  for (int j = 0; j < 40; ++j) EXPECT_NEAR(p->at(j).y(), g.p[j], 1e-5 + 1e-4 * g.p[j]) << j;
  EXPECT_NE(named.count("Diff(Cz)"), 0u);
  form.resize(900, 600);
  form.show();
  QApplication::processEvents();
  qextest::SaveShot(&form, "comparison_chart");

  const std::string dir = qextest::MakeTempDir("comparison");
  std::string target = dir + "series.txt";
  // The callback stands in for the file dialog. It captures target by reference, so assigning
  // target later redirects the next save.
  form.chooseDataFile = [&target](std::string& path) {
    path = target;
    return true;
  };
  ASSERT_TRUE(form.BitBtnSaveDataClick());
  const std::string table = qextest::ReadFile(target);
  EXPECT_EQ(table.substr(0, table.find('\n')), "Time\tCz (A)\tCz (B)\tDiff(Cz)\tCz p-value");
  // One header line plus 40 sample rows, each ended by a newline.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 41);
  form.choosePictureFile = [&dir](std::string& path) {
    path = dir + "chart.bmp";
    return true;
  };
  ASSERT_TRUE(form.BitBtnSaveChartClick());
  EXPECT_FALSE(QImage(QString::fromStdString(dir + "chart.bmp")).isNull());

  // A file that cannot be written is reported.
  std::vector<std::string> boxes;
  auto previous = platform::SetBoxSink([&boxes](platform::BoxRequest const& r) {
    boxes.push_back(r.text);
    return platform::BoxAnswer::Ok;
  });
  // The test never creates this subdirectory, so the file cannot be opened for writing.
  target = dir + "missing/series.txt";
  EXPECT_FALSE(form.BitBtnSaveDataClick());
  ASSERT_EQ(boxes.size(), 1u);
  platform::SetBoxSink(previous);
}

TEST(ComparisonChart, ShorterSecondAverageAndTooFewTrials) {
  Groups g = ReadReference();
  {
    Pair pair(g, 25);  // the second average holds 25 samples only
    TDataExportAndProcessForm form(nullptr, "", pair.list);
    Choose(form);
    auto named = SeriesByName(form.SignalChart);
    ASSERT_NE(named["Cz p-value"], nullptr);
    EXPECT_EQ(named["Cz p-value"]->count(), 25);
    EXPECT_EQ(named["Diff(Cz)"]->count(), 25);
  }
  // One trial is left in b against 12 in a. That still gives 12 + 1 - 2 = 11 degrees of freedom,
  // so what is tested here is the form's own demand on group size.
  g.b.resize(1);
  Pair pair(g);
  std::vector<std::string> boxes;
  // Installed before the form is built and the choices are made, so that a message raised by
  // either is recorded and answered with Ok.
  auto previous = platform::SetBoxSink([&boxes](platform::BoxRequest const& r) {
    boxes.push_back(r.text);
    return platform::BoxAnswer::Ok;
  });
  TDataExportAndProcessForm form(nullptr, "", pair.list);
  Choose(form);
  EXPECT_EQ(SeriesByName(form.SignalChart).count("Cz p-value"), 0u);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "The size of the two populations must be greater than 1");
  platform::SetBoxSink(previous);
}
