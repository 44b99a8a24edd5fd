// The average t-test tool: p values against scipy, the chart's series, the
// size messages and the averages that are left out.
// Before Qt: the native driver's names clash with Qt's keyword macros.
// clang-format off
#include "support/damaged_files.h"
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "formats/qex/qexaverage.h"
#include "formats/qex/qextime.h"
#include "support/shown_text.h"
#include "support/test_support.h"
#include "tools/targetttest/ttest.h"
#include "tracecore/sensors.h"

// Qt last: its keyword macros clash with the native format's names.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "support/command_line.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tools/targetttest/ttestform.h"

namespace {

struct Reference {
  // values[pop][avg][sensor][k]
  std::map<int, std::map<int, std::map<int, std::map<int, double>>>> values;
  std::map<std::pair<int, int>, double> ind, rel;
};

Reference ReadReference() {
  Reference ref;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/ttest_scipy.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string tag;
    f >> tag;
    if (tag == "v") {
      int p, a, s, k;
      double v;
      f >> p >> a >> s >> k >> v;
      ref.values[p][a][s][k] = v;
    } else {
      int s, k;
      double p;
      f >> s >> k >> p;
      (tag == "ind" ? ref.ind : ref.rel)[{s, k}] = p;
    }
  }
  return ref;
}

// Names the file's sensor types as the Average Builder writes them: the
// writer takes the names from the process's type table, which is empty in a
// process that has opened no recording, and would write every type empty.
void NameSensorTypes(std::string const& path, std::map<std::string, std::string> const& types) {
  std::string text = qextest::ReadFile(path);
  for (auto const& [sensor, type] : types) {
    const size_t tag = text.find("<Sensor Name=\"" + sensor + "\"");
    if (tag == std::string::npos) continue;
    const size_t value = text.find(" Type=\"", tag) + 7;
    ASSERT_LT(value, text.find('>', tag)) << sensor;
    text.replace(value, text.find('"', value) - value, type);
  }
  qextest::WriteFile(path, text);
}

// One average file: sensors Cz and Pz (or only Cz), samples from the table;
// with `clock`, also the recording's time sensor "TM".
std::string WriteAverage(std::string const& path, std::map<int, std::map<int, double>> const& sensors,
                         int preMS = -100, char const* name = "Target", bool onlyCz = false, int samples = 8,
                         unsigned long long durationMS = 32, bool clock = false) {
  SensorType cz{"Cz", 250, 0x20001, true, Sensor::Physical};
  SensorType pz{"Pz", 250, 0x20001, true, Sensor::Physical};
  SensorType tm{"TM", 250, 0x800000, true, Sensor::Virtual};
  ErpMacroType macro;
  macro.m_Name = name;
  macro.m_PreMS = preMS;
  macro.m_DurationMS = durationMS;
  QexTimeWithOffset begin{2021, 3, 7, 9, 5, 0, 0, 0, 250};
  QexTimeWithOffset end = begin;
  end.OffsetBySamples(2500, 250);
  XTimeInterval interval(&begin, &end);
  std::list<SensorType const*> list{&cz};
  if (!onlyCz) list.push_back(&pz);
  if (clock) list.push_back(&tm);
  QexAverageType avg(macro, list, 250, "rec.qex", &interval);
  int s = 0;
  for (SensorType const* sensor : list) {
    AvgBuffer buffer(samples);
    for (int k = 0; k < samples; ++k)
      buffer[k] = MeanAndVar(sensor == &tm ? k * 4.0 + preMS : sensors.at(s).at(k % 8), 0, 10);
    avg.GetSensorBuffers()[sensor] = buffer;
    ++s;
  }
  EXPECT_EQ(avg.SaveAs(path.c_str(), nullptr), 0);
  NameSensorTypes(path, {{"Cz", "EEG"}, {"Pz", "EEG"}, {"TM", "System"}});
  return path;
}

struct Files {
  std::vector<std::string> pop1, pop2;
};

Files WriteAll(Reference const& ref, std::string const& dir) {
  Files f;
  for (auto const& [a, sensors] : ref.values.at(1))
    f.pop1.push_back(WriteAverage(dir + "/t" + std::to_string(a) + ".qav", sensors, -100, "Target"));
  for (auto const& [a, sensors] : ref.values.at(2))
    f.pop2.push_back(WriteAverage(dir + "/n" + std::to_string(a) + ".qav", sensors, -100, "NonTarget"));
  return f;
}

QLineSeries* SeriesNamed(QChart* chart, QString const& name) {
  for (QAbstractSeries* s : chart->series())
    if (s->name() == name) return qobject_cast<QLineSeries*>(s);
  return nullptr;
}

void SelectSensors(TTargetTTestForm& form, std::vector<int> rows) {
  for (int r : rows) form.lvSensorsCompute->topLevelItem(r)->setSelected(true);
}

// A click on "Load..." and, in its open dialog, the files of one folder as a
// user names them (quoted, blank-separated).
void LoadThroughDialog(QPushButton* button, std::string const& dir, std::vector<std::string> const& names) {
  std::string typed;
  for (std::string const& n : names) typed += (typed.empty() ? "\"" : " \"") + n + "\"";
  qextest::AnswerNextModal<QFileDialog>([dir, typed](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(dir));
    qextest::SelectFile(dialog, typed);
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(button, Qt::LeftButton);
}

// Two averages in each list, as the Average Builder makes them from -250 ms
// for 1000 ms at 250 Hz (252 samples, the last past the trial's end), loaded
// through the "Load..." buttons; the form is shown. `folder`: where the files
// t0, t1 (Average 1) and n0, n1 (Average 2) are.
void LoadBuiltAverages(TTargetTTestForm& form, std::string* folder = nullptr) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir("built");
  std::vector<std::string> names[2];
  for (int pop = 1; pop <= 2; ++pop)
    for (int a = 0; a < 2; ++a) {
      const std::string file = (pop == 1 ? "t" : "n") + std::to_string(a) + ".qav";
      WriteAverage(dir + "/" + file, ref.values.at(pop).at(a), -250, pop == 1 ? "Target" : "NonTarget", false,
                   252, 1000, true);
      names[pop - 1].push_back(file);
    }
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  LoadThroughDialog(form.BtnLoadTarget, dir, names[0]);
  LoadThroughDialog(form.BtnLoadNonTarget, dir, names[1]);
  ASSERT_EQ(form.lvAvg1->topLevelItemCount(), 2);
  ASSERT_EQ(form.lvAvg2->topLevelItemCount(), 2);
  if (folder) *folder = dir;
}

// A click on the sensor's row, as a user chooses it.
void ClickSensor(TTargetTTestForm& form, int row) {
  QTreeWidget* list = form.lvSensorsCompute;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(row)).center());
}

// The numbers the chart draws under its plot: the time axis's labels.
QStringList TimeLabels(QChart* chart) {
  const double bottom = chart->mapToScene(chart->plotArea()).boundingRect().bottom();
  std::vector<std::pair<double, QString>> labels;
  for (QGraphicsItem* item : chart->scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible()) continue;
    const QPointF at = text->sceneBoundingRect().center();
    bool number = false;
    text->toPlainText().toDouble(&number);
    if (number && at.y() > bottom + 2) labels.emplace_back(at.x(), text->toPlainText());
  }
  std::sort(labels.begin(), labels.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
  QStringList out;
  for (auto const& l : labels) out << l.second;
  return out;
}

// Both average lists show every column, the file's among them, without scrolling.
void ExpectEveryColumnInSight(TTargetTTestForm& form) {
  for (QTreeWidget* list : {form.lvAvg1, form.lvAvg2}) {
    QHeaderView* header = list->header();
    for (int c = 0; c < header->count(); ++c)
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), list->viewport()->width())
          << list->headerItem()->text(c).toStdString() << " is cut";
  }
}

}  // namespace

TEST(TargetTTest, PValuesMatchScipyUnpairedAndPaired) {
  const Reference ref = ReadReference();
  ASSERT_EQ(ref.ind.size(), 16u) << "missing ttest_scipy.txt";
  const std::string dir = qextest::MakeTempDir();
  const Files files = WriteAll(ref, dir);
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  form.LoadFiles(0, files.pop1);
  form.LoadFiles(1, files.pop2);
  ASSERT_EQ(form.lvSensorsCompute->topLevelItemCount(), 2);
  EXPECT_TRUE(form.Chart->series().isEmpty());  // nothing drawn right after a load
  SelectSensors(form, {0, 1});
  form.show();
  QApplication::processEvents();
  ExpectEveryColumnInSight(form);
  qextest::SaveShot(&form, "targetttest");

  // Two sensors, every box ticked: eight series in order.
  QStringList names;
  for (QAbstractSeries* s : form.Chart->series()) names << s->name();
  EXPECT_EQ(names, (QStringList{"Cz (Target)", "Cz (NonTarget)", "Diff(Cz)", "Cz p-value", "Pz (Target)",
                                "Pz (NonTarget)", "Diff(Pz)", "Pz p-value"}));
  for (int s = 0; s < 2; ++s) {
    QLineSeries* p = SeriesNamed(form.Chart, s == 0 ? "Cz p-value" : "Pz p-value");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count(), 8);
    for (int k = 0; k < 8; ++k) {
      EXPECT_DOUBLE_EQ(p->at(k).x(), k * 4.0 - 100);
      EXPECT_NEAR(p->at(k).y(), ref.ind.at({s, k}), 1e-6) << s << ":" << k;
    }
  }

  // Paired: the first three of population 2.
  form.LoadFiles(1, {files.pop2[0], files.pop2[1], files.pop2[2]});
  form.rbPaired->click();
  SelectSensors(form, {0, 1});
  for (int s = 0; s < 2; ++s) {
    QLineSeries* p = SeriesNamed(form.Chart, s == 0 ? "Cz p-value" : "Pz p-value");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count(), 8);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(p->at(k).y(), ref.rel.at({s, k}), 1e-9) << s << ":" << k;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(TargetTTest, LoadingAnotherPopulationRedrawsTheChartAndNamesEachFile) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir();
  const Files files = WriteAll(ref, dir);
  const std::string other = qextest::MakeTempDir("other");
  std::vector<std::string> late;
  // Names of one study, alike but for their ends, longer than the column.
  for (auto const& [a, sensors] : ref.values.at(2))
    late.push_back(WriteAverage(other + "/P300_study_subject_S014_session_2_late_run" + std::to_string(a) + ".qav",
                                sensors, -100, "Late"));
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  std::vector<std::string> next;
  form.SetFilesChooser([&next](std::vector<std::string>& paths) {
    paths = next;
    return true;
  });
  next = files.pop1;
  form.BtnLoadTarget->click();
  next = files.pop2;
  form.BtnLoadNonTarget->click();
  SelectSensors(form, {0});
  ASSERT_NE(SeriesNamed(form.Chart, "Cz (NonTarget)"), nullptr);

  // "Load..." of the second list: the chart shows the new averages at once.
  next = late;
  form.BtnLoadNonTarget->click();
  EXPECT_EQ(SeriesNamed(form.Chart, "Cz (NonTarget)"), nullptr);
  EXPECT_NE(SeriesNamed(form.Chart, "Cz (Late)"), nullptr);
  EXPECT_TRUE(form.lvSensorsCompute->topLevelItem(0)->isSelected()) << "the chosen sensor stays chosen";

  // The File column tells the files of one folder apart.
  form.show();
  QApplication::processEvents();
  QTreeWidget* list = form.lvAvg2;
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(late.size()));
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = list->topLevelItem(r);
    const std::string path = late[static_cast<size_t>(r)];
    EXPECT_EQ(row->text(0).toStdString(), path.substr(path.rfind('/') + 1));
    EXPECT_EQ(row->toolTip(0).toStdString(), path);
    // Too long to show whole: what is shown keeps the end that tells the
    // files apart.
    const QString shown = qextest::ShownText(list, row, 0);
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(path.substr(path.rfind("_run")))))
        << "cut: " << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("P300_")) << shown.toStdString();
    for (int c = 1; c < list->columnCount(); ++c) EXPECT_EQ(qextest::ShownText(list, row, c), row->text(c));
  }
  qextest::SaveShot(&form, "targetttest_reloaded");
  EXPECT_TRUE(boxes.boxes.empty());
}

// "Begin" and "End" of a row are where the trial starts and ends around its
// trigger, as the Average Builder shows them.
TEST(TargetTTest, AverageRowsShowWhereTheTrialBeginsAndEnds) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir();
  const std::string path =
      WriteAverage(dir + "/late.qav", ref.values.at(1).begin()->second, -250, "Target", false, 8, 1000);
  TTargetTTestForm form;
  form.SetFilesChooser([&path](std::vector<std::string>& paths) {
    paths = {path};
    return true;
  });
  form.BtnLoadTarget->click();
  ASSERT_EQ(form.lvAvg1->topLevelItemCount(), 1);
  QTreeWidgetItem* row = form.lvAvg1->topLevelItem(0);
  EXPECT_EQ(form.lvAvg1->headerItem()->text(4), "Begin");
  EXPECT_EQ(row->text(4), "-250");
  EXPECT_EQ(form.lvAvg1->headerItem()->text(5), "End");
  EXPECT_EQ(row->text(5), "750");
}

TEST(TargetTTest, SensorListNamesEachSensorsType) {
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  ASSERT_NO_FATAL_FAILURE(LoadBuiltAverages(form));
  QTreeWidget* sensors = form.lvSensorsCompute;
  ASSERT_EQ(sensors->topLevelItemCount(), 3);
  EXPECT_EQ(sensors->headerItem()->text(1), "Type");
  const std::pair<char const*, char const*> typed[] = {{"Cz", "EEG"}, {"Pz", "EEG"}, {"TM", "System"}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(sensors->topLevelItem(r)->text(0).toStdString(), typed[r].first);
    EXPECT_EQ(qextest::ShownText(sensors, sensors->topLevelItem(r), 1).toStdString(), typed[r].second)
        << typed[r].first;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The same files loaded again and again into either list: the lists keep
// their width, every column in sight, and the chart keeps its room.
TEST(TargetTTest, LoadingTheSameFilesAgainKeepsTheListsWidth) {
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(LoadBuiltAverages(form, &dir));
  QApplication::processEvents();
  const int listWidth = form.lvAvg1->width(), chartWidth = form.ChartView->width();
  for (int again = 1; again <= 6; ++again) {
    const bool second = again % 2 == 0;
    LoadThroughDialog(second ? form.BtnLoadNonTarget : form.BtnLoadTarget, dir,
                      second ? std::vector<std::string>{"n0.qav", "n1.qav"}
                             : std::vector<std::string>{"t0.qav", "t1.qav"});
    QApplication::processEvents();
    ASSERT_EQ((second ? form.lvAvg2 : form.lvAvg1)->topLevelItemCount(), 2);
    EXPECT_EQ(form.lvAvg1->width(), listWidth) << "load " << again;
    EXPECT_EQ(form.lvAvg2->width(), listWidth) << "load " << again;
    EXPECT_EQ(form.ChartView->width(), chartWidth) << "load " << again;
  }
  ExpectEveryColumnInSight(form);
  qextest::SaveShot(&form, "targetttest_loaded_again");
  EXPECT_TRUE(boxes.boxes.empty());
}

// The time axis spans the trials, -250 to 750 ms as the "End" column says,
// with round ticks and one at the trigger.
TEST(TargetTTest, TimeAxisSpansTheTrialsWithATickAtTheTrigger) {
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  ASSERT_NO_FATAL_FAILURE(LoadBuiltAverages(form));
  ClickSensor(form, 0);
  ASSERT_EQ(form.Chart->series().size(), 4);
  QApplication::processEvents();
  auto* time = qobject_cast<QValueAxis*>(form.Chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(time, nullptr);
  EXPECT_DOUBLE_EQ(time->min(), -250);
  EXPECT_DOUBLE_EQ(time->max(), 750);
  EXPECT_EQ(TimeLabels(form.Chart).join(" ").toStdString(), "-250 0 250 500 750");
  qextest::SaveShot(&form, "targetttest_time_axis");
  EXPECT_TRUE(boxes.boxes.empty());
}

// The distance of the time ticks over spans of other averages: round, at
// most six ticks, both ends on a tick where a round distance allows it.
TEST(TargetTTest, TimeTicksAreRound) {
  const struct {
    double from, to, step;
  } cases[] = {
      {-250, 750, 250}, {-200, 800, 200}, {0, 1000, 200}, {-100, 900, 200}, {-500, 1500, 500},
      {-100, -68, 10},  {100, 600, 100},  {-50, 50, 25},  {0, 0, 0},
  };
  for (auto const& c : cases)
    EXPECT_DOUBLE_EQ(targetttest::TickStep(c.from, c.to, 6), c.step) << c.from << " .. " << c.to;
}

TEST(TargetTTest, SizeMessagesAsWorded) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir();
  const Files files = WriteAll(ref, dir);
  struct Case {
    bool paired;
    size_t n1, n2;
    std::string message;
  };
  const std::vector<Case> cases{
      {true, 3, 4, "The size of the two populations must be the same! "},
      {true, 1, 1, "The size of the two populations must be greater than 1 "},
      {false, 1, 4, "The size of the two populations must be greater than 1"},
  };
  for (Case const& c : cases) {
    qextest::BoxRecorder boxes;
    TTargetTTestForm form;
    form.LoadFiles(0, std::vector<std::string>(files.pop1.begin(), files.pop1.begin() + c.n1));
    form.LoadFiles(1, std::vector<std::string>(files.pop2.begin(), files.pop2.begin() + c.n2));
    (c.paired ? form.rbPaired : form.rbUnpaired)->setChecked(true);
    SelectSensors(form, {0});
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, c.message);
    // The traces stay; the p value is not added.
    EXPECT_EQ(form.Chart->series().size(), 3);
  }
}

TEST(TargetTTest, AveragesThatDoNotFitAreLeftOutAndSaid) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir();
  const Files files = WriteAll(ref, dir);
  const auto& a0 = ref.values.at(2).at(0);
  std::vector<std::string> pop2 = files.pop2;
  pop2.push_back(WriteAverage(dir + "/onlycz.qav", a0, -100, "OnlyCz", true));
  pop2.push_back(WriteAverage(dir + "/short.qav", a0, -100, "Short", false, 5));
  qextest::WriteFile(dir + "/broken.qav", "<DOC><Sensor");
  pop2.push_back(dir + "/broken.qav");
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  form.LoadFiles(0, files.pop1);
  form.LoadFiles(1, pop2);
  EXPECT_EQ(form.lvAvg2->topLevelItem(6)->text(1), "(unreadable)");
  EXPECT_FALSE(form.lvAvg2->topLevelItem(6)->isSelected());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(dir + "/broken.qav\n"), std::string::npos) << boxes.boxes[0].text;
  boxes.boxes.clear();
  SelectSensors(form, {1});  // Pz: "OnlyCz" lacks it, "Short" is too short
  const QString notes = form.lblStatus->text();
  EXPECT_TRUE(notes.contains("\"OnlyCz\"")) << notes.toStdString();
  EXPECT_TRUE(notes.contains("\"Short\"")) << notes.toStdString();
  QLineSeries* p = SeriesNamed(form.Chart, "Pz p-value");
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(p->at(k).y(), ref.ind.at({1, k}), 1e-6);

  // Reference averages of different begin times: only the grand averages, and why.
  form.LoadFiles(1, {WriteAverage(dir + "/late.qav", a0, 0, "Late"), files.pop2[1]});
  SelectSensors(form, {0, 1});
  EXPECT_EQ(form.Chart->series().size(), 2);
  EXPECT_TRUE(form.lblStatus->text().contains("begin time")) << form.lblStatus->text().toStdString();
  EXPECT_TRUE(boxes.boxes.empty());
}

// Files that hold no average, chosen with the load button: each gets its row,
// marked and left out, and one message names every one of them and says why.
TEST(TargetTTest, FilesWithoutAnAverageAreLeftOutWithTheirReason) {
  const Reference ref = ReadReference();
  const std::string dir = qextest::MakeTempDir("noaverage");
  const Files files = WriteAll(ref, dir);
  struct Case {
    std::string name;
    std::function<void(std::string const&)> make;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"empty.qav", [](std::string const& p) { qextest::WriteFile(p, ""); }, "The file is empty."},
      {"junk.qav", [](std::string const& p) { qextest::WriteFile(p, qextest::PictureBytes()); },
       "It is not a native average file"},
      {"cut.qav", [](std::string const& p) { qextest::WriteFile(p, "<DOC><Sensor Name=\"Cz\""); },
       "The document is cut short"},
      {"notes.qav", [](std::string const& p) { qextest::WriteFile(p, "<DOC><Notes Text=\"x\"/></DOC>"); },
       "It holds no average"},
      {"recording.qex", [](std::string const& p) { qextest::GoodNative(p); },
       "It is a native recording, not an average."},
  };
  std::vector<std::string> chosen{files.pop2[0]};
  for (Case const& c : cases) {
    chosen.push_back(dir + "/" + c.name);
    c.make(chosen.back());
  }
  qextest::BoxRecorder boxes;
  TTargetTTestForm form;
  form.SetFilesChooser([&chosen](std::vector<std::string>& paths) {
    paths = chosen;
    return true;
  });
  form.BtnLoadNonTarget->click();
  ASSERT_EQ(form.lvAvg2->topLevelItemCount(), 6);
  EXPECT_EQ(form.lvAvg2->topLevelItem(0)->text(1), "NonTarget");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  for (size_t i = 0; i < cases.size(); ++i) {
    QTreeWidgetItem* row = form.lvAvg2->topLevelItem(static_cast<int>(i) + 1);
    EXPECT_EQ(row->text(1), "(unreadable)") << cases[i].name;
    EXPECT_EQ(row->text(2), "") << cases[i].name << ": no trial count for what is not an average";
    EXPECT_FALSE(row->isSelected()) << cases[i].name;
    EXPECT_NE(row->toolTip(1).toStdString().find(cases[i].words), std::string::npos) << cases[i].name;
    EXPECT_NE(text.find(chosen[i + 1] + "\n" + cases[i].words), std::string::npos) << text;
  }
}

TEST(TargetTTest, NoPointWhereTheErrorTermIsZero) {
  MeanAndVarHistory a, b;
  for (double v : {1.0, 1.0, 1.0}) a.Insert(v);
  for (double v : {1.0, 1.0, 1.0}) b.Insert(v);
  double p = -1;
  EXPECT_FALSE(targetttest::UnpairedP(a, b, p));
  EXPECT_FALSE(targetttest::PairedP(a, b, p));
  // A zero difference with a positive error gives t = 0 and p = 1.
  MeanAndVarHistory c, d;
  for (double v : {1.0, 2.0, 3.0}) c.Insert(v);
  for (double v : {3.0, 2.0, 1.0}) d.Insert(v);
  ASSERT_TRUE(targetttest::UnpairedP(c, d, p));
  EXPECT_NEAR(p, 1.0, 1e-12);
  ASSERT_TRUE(targetttest::PairedP(c, d, p));
  EXPECT_NEAR(p, 1.0, 1e-12);
}

// "TargetTTest t1.qav t2.qav gone.qav": the averages make the first
// population, as its Load button loads the files chosen in its dialog; the
// missing one is marked and named with the system's reason.
TEST(TargetTTest, AveragesNamedOnTheCommandLineMakeTheFirstPopulation) {
  const Reference ref = ReadReference();
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir()).string();
  const Files files = WriteAll(ref, dir);
  ASSERT_GE(files.pop1.size(), 2u);
  qextest::BoxRecorder boxes;
  const std::string first = std::filesystem::path(files.pop1[0]).filename().string();
  const std::string second = std::filesystem::path(files.pop1[1]).filename().string();
  const auto started = qextest::StartWith<TTargetTTestForm>({first, second, "gone.qav"}, dir);
  TTargetTTestForm& form = *started;
  ASSERT_EQ(form.lvAvg1->topLevelItemCount(), 3);
  EXPECT_EQ(form.lvAvg1->topLevelItem(0)->toolTip(0).toStdString(), dir + "/" + first);
  EXPECT_EQ(form.lvAvg1->topLevelItem(1)->text(1), "Target");
  EXPECT_EQ(form.lvAvg1->topLevelItem(2)->text(1), "(unreadable)");
  EXPECT_EQ(form.lvAvg2->topLevelItemCount(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(dir + "/gone.qav\n"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("No such file or directory"), std::string::npos) << boxes.boxes[0].text;
}
