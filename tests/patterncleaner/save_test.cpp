// Saving a cleaning: the four files, their sizes and samples, the history
// entries, and the refusals and failures that leave nothing behind; then the
// searches and the save driven through the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

#include "formats/qex/qexfileinfo.h"
#include "qexformat/native_fixture.h"
#include "support/test_support.h"
#include "tools/patterncleaner/cleanerform.h"
#include "tools/patterncleaner/cleanersave.h"

// Qt last: its keyword macros clash with the native driver's names.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "support/test_shots.h"

namespace fs = std::filesystem;
using namespace patterncleaner;

namespace {

// 256 Hz, 6 s, a burst after every "Blink"; the header gets a "History" with
// one "Topic" holding one entry when asked.
std::string SaveFixture(std::string const& dir, bool history) {
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 6;
  spec.value = [](int i, long long k) {
    const long long phase = (k - 256) % 200;
    const double burst = k >= 256 && phase < 40 ? 20.0 * std::sin(phase * 0.3) : 0.0;
    return static_cast<float>(burst * (i + 1) + std::sin(k * 0.05 + i) * 3);
  };
  for (int s = 256; s < 256 * 5; s += 200) spec.events.push_back({"Blink", Event::Class::Spot, s, s});
  const std::string path = dir + "/rec.qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  if (history) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str()));
    doc.child("DOC").append_child("History").append_child("Topic").append_child("Earlier").text().set("x");
    EXPECT_TRUE(doc.save_file(path.c_str()));
  }
  return path;
}

std::vector<std::vector<float>> Samples(std::string const& path) {
  int rc = 0;
  auto rec = qextest::OpenNative(path, rc);
  EXPECT_EQ(rc, 0) << path;
  std::vector<std::vector<float>> out;
  if (rc != 0) return out;
  EXPECT_EQ(rec->LoadAllData(), 0);
  for (int i = 0; i < 4; ++i) {
    std::valarray<float> const& v = qextest::SamplesOf(*rec, i);
    out.emplace_back(std::begin(v), std::begin(v) + rec->GetTIT()->m_nLoadedSmpl);
  }
  rec->FileClose();
  return out;
}

std::vector<std::string> TopicChildren(std::string const& path) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(path.c_str()));
  std::vector<std::string> names;
  for (pugi::xml_node n : doc.child("DOC").child("History").child("Topic").children())
    names.push_back(n.name());
  return names;
}

std::vector<std::string> Lines(std::string const& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Loaded {
  TForm1 form;
  explicit Loaded(std::string const& path) {
    form.SetDataChooser([path](std::string& p) {
      p = path;
      return true;
    });
    form.BitBtnLoadDataClick();
    form.lvSpots->topLevelItem(0)->setSelected(true);
    form.lvSensors->topLevelItem(1)->setSelected(true);
  }
  // The save of the form's settings from `loaded` to `target`, with a
  // moving filter of 5 samples, the template evaluated with it.
  SaveRequest Request(std::string const& loaded, std::string const& target, MovingFilterKind filter) {
    SaveRequest request;
    request.loaded = loaded;
    request.target = target;
    request.settings = form.Settings();
    request.settings.movingFilter = filter;
    request.settings.movingLength = 5;
    form.Engine().EvaluateTemplate(request.settings);
    request.raw = &form.Engine().RawData();
    request.clean = &form.Engine().CleanData();
    return request;
  }
};

}  // namespace

TEST(CleanerSave, WritesCleanedAndRemovedRecordings) {
  const std::string dir = qextest::MakeTempDir("cleaner_save");
  const std::string rec = SaveFixture(dir, true);
  Loaded l(rec);
  // The moving median's change lands in the removed recording as well.
  SaveRequest request = l.Request(rec, dir + "/clean.qex", MovingFilterKind::Median);
  ASSERT_EQ(SaveCleaned(request), "");
  for (char const* name : {"clean.qex", "clean.bin", "rec_removed.qex", "rec_removed.bin"})
    EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
  const auto N = static_cast<std::uintmax_t>(256 * 6);
  EXPECT_EQ(fs::file_size(dir + "/clean.bin"), 1040 + 4 * 4 * N);
  EXPECT_EQ(fs::file_size(dir + "/rec_removed.bin"), 1040 + 4 * 4 * N);

  const auto clean = Samples(dir + "/clean.qex");
  const auto removed = Samples(dir + "/rec_removed.qex");
  const auto raw = Samples(rec);
  ASSERT_EQ(clean.size(), 4u);
  ASSERT_EQ(removed.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(clean[i].size(), N);
    ASSERT_EQ(removed[i].size(), N);
    for (size_t j = 0; j < N; ++j) ASSERT_NEAR(clean[i][j] + removed[i][j], raw[i][j], 1e-4) << i << " " << j;
    EXPECT_EQ(clean[i][0], 0.0f);  // the median's edge
  }
  EXPECT_EQ(TopicChildren(dir + "/clean.qex"),
            std::vector<std::string>(
                {"Earlier", "Info", "FromSmpl", "DurationSmpl", "RollOff", "ErpFrom", "ErpDuration"}));
  EXPECT_EQ(TopicChildren(dir + "/rec_removed.qex"), std::vector<std::string>({"Earlier"}));
  pugi::xml_document doc;
  doc.load_file((dir + "/clean.qex").c_str());
  pugi::xml_node topic = doc.child("DOC").child("History").child("Topic");
  EXPECT_STREQ(topic.child("Info").text().get(), "PatternCleaner");
  EXPECT_EQ(topic.child("FromSmpl").text().as_int(), request.settings.templateFrom);
  EXPECT_EQ(topic.child("ErpDuration").text().as_int(),
            request.settings.erpRelEnd - request.settings.erpRelBegin + request.settings.templateDuration);
  // A header without a history gets one.
  request.target = dir + "/clean2.qex";
  const std::string plain = SaveFixture(qextest::MakeTempDir("cleaner_save_plain"), false);
  request.loaded = plain;
  ASSERT_EQ(SaveCleaned(request), "");
  EXPECT_EQ(TopicChildren(dir + "/clean2.qex").size(), 6u);
}

// A state channel (the stimulus codes that give the events) and a trigger
// channel are written as they were loaded, the template and the moving filter
// kept off them; the EEG beside them is cleaned.
TEST(CleanerSave, StateAndTriggerChannelsKeepTheirValues) {
  const std::string dir = qextest::MakeTempDir("cleaner_states");
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 6;
  spec.sensors = {"Fz", "Cz", "StimulusCode", "Trig"};
  spec.types = {{"StimulusCode", 0x1000002}, {"Trig", 0x400002}};
  spec.value = [](int i, long long k) {
    const long long phase = (k - 256) % 200;
    const bool on = k >= 256 && phase < 40;
    if (i >= 2) return on ? static_cast<float>(i + 3) : 0.0f;
    return static_cast<float>((on ? 20.0 * std::sin(phase * 0.3) : 0.0) + std::sin(k * 0.05 + i) * 3);
  };
  for (int s = 256; s < 256 * 5; s += 200) spec.events.push_back({"Blink", Event::Class::Spot, s, s});
  const std::string rec = dir + "/rec.qex";
  ASSERT_EQ(qextest::WriteNative(rec, spec), 0);
  Loaded l(rec);
  SaveRequest request = l.Request(rec, dir + "/clean.qex", MovingFilterKind::Average);
  ASSERT_EQ(SaveCleaned(request), "");
  const auto raw = Samples(rec), clean = Samples(dir + "/clean.qex"),
             removed = Samples(dir + "/rec_removed.qex");
  ASSERT_EQ(clean.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(spec.sensors[static_cast<size_t>(i)]);
    if (i >= 2) {
      EXPECT_EQ(clean[i], raw[i]);
      EXPECT_EQ(*std::max_element(removed[i].begin(), removed[i].end()), 0.0f);
    } else {
      EXPECT_NE(clean[i], raw[i]);
    }
  }
}

TEST(CleanerSave, RefusesAndFailsWithoutLeavingFiles) {
  const std::string dir = qextest::MakeTempDir("cleaner_save_fail");
  const std::string rec = SaveFixture(dir, false);
  Loaded l(rec);
  l.form.Engine().EvaluateTemplate(l.form.Settings());
  const std::string before = qextest::ReadFile(rec);
  SaveRequest request;
  request.loaded = rec;
  request.settings = l.form.Settings();
  request.raw = &l.form.Engine().RawData();
  request.clean = &l.form.Engine().CleanData();
  for (std::string const& target : {rec, dir + "/rec.xml", dir + "/rec_removed.qex", dir + "/./rec.qex"}) {
    request.target = target;
    EXPECT_NE(SaveCleaned(request).find("cannot be saved as"), std::string::npos) << target;
  }
  request.target = dir + "/missing/clean.qex";
  const std::string failure = SaveCleaned(request);
  EXPECT_NE(failure.find("the cleaned samples"), std::string::npos) << failure;
  EXPECT_EQ(qextest::ReadFile(rec), before);
  EXPECT_FALSE(fs::exists(dir + "/rec_removed.qex"));
  EXPECT_FALSE(fs::exists(dir + "/rec_removed.bin"));
  std::vector<std::string> names;
  for (auto const& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"rec.bin", "rec.qex"}));
}

// Stands in for charts that take longer to draw than an evaluation takes (a
// long recording, a slow machine): each view the search hands to the window
// holds the window thread for a while, the first one longest. It notes the job
// box's bar at each view; at the last one it presses the box's Cancel and
// stops holding.
class SlowViews : public QObject {
 public:
  static constexpr size_t kViews = 6;
  std::vector<int> boxValues;

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MetaCall || boxValues.size() >= kViews) return false;
    QProgressDialog* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) box = d;
    boxValues.push_back(box ? box->value() : -2);
    if (boxValues.size() == kViews) {
      if (box) Q_EMIT box->canceled();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(boxValues.size() == 1 ? 1200 : 400));
    return false;
  }
};

TEST(CleanerSearchForm, JobBoxBarMovesBetweenSlowViews) {
  const std::string dir = qextest::MakeTempDir("cleaner_slow_views");
  Loaded l(SaveFixture(dir, false));
  TForm1& f = l.form;
  f.show();
  f.rbRandom->setChecked(true);
  f.udMaxIter->setValue(200000);
  SlowViews slow;
  f.installEventFilter(&slow);
  f.BitBtnCompute2Click();
  f.removeEventFilter(&slow);
  ASSERT_EQ(slow.boxValues.size(), SlowViews::kViews);
  // The box was served between the views: views queued faster than they
  // were drawn would be drawn one after the other with the box's bar standing
  // still throughout. On a busy machine the search itself may not move on
  // while one view is held, so the bar must move between most views, never
  // back.
  size_t moves = 0;
  for (size_t i = 1; i < slow.boxValues.size(); ++i) {
    EXPECT_GE(slow.boxValues[i], slow.boxValues[i - 1]) << "view " << i;
    if (slow.boxValues[i] > slow.boxValues[i - 1]) ++moves;
  }
  EXPECT_GE(moves, (SlowViews::kViews - 1) / 2 + 1);
}

TEST(CleanerSearchForm, PanelFollowsTheModes) {
  TForm1 f;
  f.show();
  EXPECT_TRUE(f.AutoFrom.value->isVisible());
  EXPECT_TRUE(f.AutoFrom.step->isVisible());
  EXPECT_FALSE(f.AutoFrom.range->isVisible());
  EXPECT_EQ(f.udMaxIter->value(), 5);
  EXPECT_FALSE(f.udMaxIter->isReadOnly());
  EXPECT_FALSE(f.PanelMovingRange->isVisible());
  f.rbSistematic->setChecked(true);
  EXPECT_TRUE(f.udMaxIter->isReadOnly());
  EXPECT_TRUE(f.AutoFrom.range->isVisible());
  // From 0 +- 0: 1; Duration 1 +- 1 by 5: 1; roll-off 0 +- 0: 1.
  EXPECT_EQ(f.udMaxIter->value(), 1);
  f.AutoEventRelFrom.range->setValue(1000);
  f.AutoEventRelTo.range->setValue(1000);
  f.rbEventsSubset->setChecked(true);
  EXPECT_TRUE(f.PanelMovingRange->isVisible());
  EXPECT_EQ(f.udMaxIter->value(), 25);
  f.rbRandom->setChecked(true);
  EXPECT_FALSE(f.AutoFrom.step->isVisible());
  EXPECT_TRUE(f.AutoFrom.range->isVisible());
}

TEST(CleanerSearchForm, SystematicSearchWritesItsResultsAndAppliesTheBest) {
  const std::string dir = qextest::MakeTempDir("cleaner_search_form");
  Loaded l(SaveFixture(dir, false));
  TForm1& f = l.form;
  f.show();
  for (TForm1::Regressor* r : {&f.AutoDuration, &f.AutoRollOff}) r->check->setChecked(false);
  f.AutoFrom.value->setValue(0);
  f.AutoFrom.range->setValue(10);
  f.AutoFrom.step->setValue(5);
  f.rbSistematic->setChecked(true);
  EXPECT_EQ(f.udMaxIter->value(), 5);
  const std::string results = dir + "/results.txt";
  f.SetResultsChooser([&](std::string& p) {
    p = results;
    return true;
  });
  f.BitBtnCompute2Click();
  std::vector<std::string> lines = Lines(results);
  ASSERT_EQ(lines.size(), 5u);
  double best = 1e300;
  int bestFrom = 0;
  for (std::string const& line : lines) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '\t');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 7u) << line;
    if (std::stod(fields[3]) < best) {
      best = std::stod(fields[3]);
      bestFrom = std::stoi(fields[4]);
    }
  }
  EXPECT_EQ(f.udTemplateFrom->value(), bestFrom);
  EXPECT_EQ(f.ProgressBar1->value(), f.ProgressBar1->maximum());
  qextest::SaveShot(&f, "patterncleaner_after_search");
  f.BitBtnCompute2Click();
  EXPECT_EQ(Lines(results).size(), 10u);
  // A results file that cannot be written is reported once; the search still runs.
  f.SetResultsChooser([&](std::string& p) {
    p = dir + "/missing/results.txt";
    return true;
  });
  f.udTemplateFrom->setValue(33);
  {
    qextest::BoxRecorder boxes;
    f.BitBtnCompute2Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("missing/results.txt"), std::string::npos);
  }
  EXPECT_EQ(f.udTemplateFrom->value(), bestFrom);

  // The automatic search runs from the Value fields and keeps a combination
  // no worse than the start.
  f.rbAutomatic->setChecked(true);
  f.BtnFillValuesAndRangeClick();
  f.BitBtnCompute1Click();
  const double start = f.lePowerERPFinal->text().toDouble();
  f.udMaxIter->setValue(2);
  f.BitBtnCompute2Click();
  EXPECT_LE(f.lePowerERPFinal->text().toDouble(), start + 1e-3);

  // While a long random search runs, the progress box's bar and the window's
  // own bar both move; Cancel in the box stops it.
  {
    f.rbRandom->setChecked(true);
    f.udMaxIter->setValue(200000);
    int boxValue = -1, formValue = -1;
    QTimer::singleShot(1500, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) {
          boxValue = box->value() - box->minimum();
          formValue = f.ProgressBar1->value() - f.ProgressBar1->minimum();
          Q_EMIT box->canceled();
        }
    });
    f.BitBtnCompute2Click();
    EXPECT_GT(boxValue, 0);
    EXPECT_GT(formValue, 0);
  }

  // With QEX_SHOT_DIR set, a longer random search is pictured while it runs.
  if (std::getenv("QEX_SHOT_DIR")) {
    f.rbRandom->setChecked(true);
    f.udMaxIter->setValue(20000);
    QTimer::singleShot(600, [] {
      if (QScreen* screen = QGuiApplication::primaryScreen())
        qextest::SaveShot(screen->grabWindow(0).toImage(), "patterncleaner_during_search");
    });
    f.BitBtnCompute2Click();
  }

  // "Save..." through the window.
  f.SetSaveChooser([&](std::string& p) {
    p = dir + "/cleaned";
    return true;
  });
  f.BitBtnSaveClick();
  EXPECT_TRUE(fs::exists(dir + "/cleaned.qex"));
  EXPECT_TRUE(fs::exists(dir + "/cleaned.bin"));
  EXPECT_TRUE(fs::exists(dir + "/rec_removed.qex"));
}
