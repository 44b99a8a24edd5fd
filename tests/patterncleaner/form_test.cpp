// The cleaner's window driven offscreen: loading, spot choice, millisecond
// boxes, one computation, the template file in the "From File" mode and the
// refusals that leave the form clean.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "formats/qex/qexfileinfo.h"
#include "qexformat/native_fixture.h"
#include "support/test_support.h"
#include "tools/patterncleaner/cleanerform.h"
#include "tools/patterncleaner/templatefile.h"

// Qt last: its keyword macros clash with the native driver's names.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "support/command_line.h"
#include "support/test_keys.h"
#include "support/test_shots.h"

using namespace patterncleaner;

namespace {

// A 256 Hz recording with a damped burst after every "Blink" (spaced 256)
// over a slow sine.
std::string FormFixture(std::string const& dir, std::vector<std::string> sensors = {"Fp1", "Fp2", "Cz", "Pz"},
                        std::vector<std::pair<int, int>> pauses = {}) {
  qextest::NativeSpec spec;
  spec.pauses = std::move(pauses);
  spec.rate = 256;
  spec.seconds = 12;
  spec.sensors = sensors;
  spec.value = [](int i, long long k) {
    const long long phase = (k - 256) % 256;
    const double burst =
        k >= 256 && phase < 60 ? 30.0 * std::exp(-phase / 15.0) * std::sin(phase * 0.4) : 0.0;
    return static_cast<float>(burst * (i + 1) * 0.5 + 5 * std::sin(k * 0.013 + i));
  };
  for (int s = 256; s < 256 * 11; s += 256) spec.events.push_back({"Blink", Event::Class::Spot, s, s});
  spec.events.push_back({"Mark", Event::Class::Spot, 100, 100});
  const std::string path = dir + "/rec.qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

QTreeWidgetItem* SpotItem(TForm1& f, char const* label) {
  for (int i = 0; i < f.lvSpots->topLevelItemCount(); ++i)
    if (f.lvSpots->topLevelItem(i)->text(0) == label) return f.lvSpots->topLevelItem(i);
  return nullptr;
}

}  // namespace

TEST(CleanerForm, LoadChooseComputeAndShow) {
  const std::string dir = qextest::MakeTempDir("cleaner_form");
  const std::string path = FormFixture(dir);
  TForm1 f;
  EXPECT_EQ(f.windowTitle(), "Qex PatternCleaner");
  f.SetDataChooser([&](std::string& p) {
    p = path;
    return true;
  });
  f.BitBtnLoadDataClick();
  EXPECT_EQ(f.leSR->text(), "256");
  EXPECT_EQ(f.leSamples->text(), "3072");
  EXPECT_EQ(f.leChnCount->text(), "4");
  EXPECT_EQ(f.lvSensors->topLevelItemCount(), 4);
  EXPECT_EQ(f.udTemplateFrom->value(), -128);
  EXPECT_EQ(f.udChartTo->value(), 512);
  EXPECT_FALSE(f.BitBtnCompute1->isEnabled());

  QTreeWidgetItem* blink = SpotItem(f, "Blink");
  ASSERT_NE(blink, nullptr);
  EXPECT_EQ(blink->text(1), "10");
  EXPECT_EQ(blink->text(2), "256");
  EXPECT_EQ(blink->text(3), "256.0");
  EXPECT_EQ(blink->text(4), "0.0");  // evenly spaced: no spread
  blink->setSelected(true);
  // P = 256 proposes From -25 and Duration 307: -97.65625 ms, 1101.6 ms, 282 samples.
  EXPECT_EQ(f.udTemplateFrom->value(), -25);
  EXPECT_EQ(f.udTemplateDuration->value(), 307);
  EXPECT_EQ(f.ebTemplateFrom_ms->text(), "-97.65625");
  EXPECT_EQ(f.leTemplateTo_ms->text(), "1101.6");
  EXPECT_EQ(f.leTemplateToSmpl->text(), "282");
  EXPECT_EQ(f.udSkipFirst->maximum(), 9);
  EXPECT_EQ(f.AutoFrom.range->value(), 153);
  EXPECT_TRUE(f.BitBtnCompute1->isEnabled());

  f.lvSensors->topLevelItem(3)->setSelected(true);
  EXPECT_EQ(f.Series("Final")->count(), 308);
  EXPECT_EQ(f.Series("Chain")->count(), 384 * 2 + 1);
  f.BitBtnCompute1Click();
  EXPECT_FALSE(f.leCleanedPower->text().isEmpty());
  EXPECT_GT(f.Series("ERP Cleaned")->count(), 0);
  const double raw = f.lePowerIn->text().toDouble();
  const double cleaned = f.leCleanedPower->text().toDouble();
  EXPECT_LT(cleaned, raw);
  qextest::SaveShot(&f, "patterncleaner_computed");

  f.cbOriginal->setChecked(false);
  EXPECT_FALSE(f.Series("Original")->isVisible());
  EXPECT_FALSE(f.Series("ERP Original")->isVisible());

  // No usable event for the ERP: the ERP power reads "-".
  f.udERPRelBegin->setValue(-100000);
  f.BitBtnCompute1Click();
  EXPECT_EQ(f.lePowerERPFinal->text(), "-");
}

// Without a sensor clicked the charts show the first one: a spot type picked
// draws its template, and "Compute" its averages.
TEST(CleanerForm, ChartsShowTheFirstSensorUntilAnotherIsPicked) {
  const std::string path = FormFixture(qextest::MakeTempDir("cleaner_first"));
  TForm1 f;
  f.SetDataChooser([&](std::string& p) {
    p = path;
    return true;
  });
  f.show();
  f.BitBtnLoadData->click();
  ASSERT_EQ(f.lvSensors->topLevelItemCount(), 4);
  QTreeWidgetItem* blink = SpotItem(f, "Blink");
  ASSERT_NE(blink, nullptr);
  f.lvSpots->setCurrentItem(blink);
  EXPECT_EQ(f.Series("Final")->count(), 308);
  EXPECT_TRUE(f.ChartERPTemplate->title().contains("Fp1")) << f.ChartERPTemplate->title().toStdString();
  f.BitBtnCompute1->click();
  EXPECT_GT(f.Series("ERP Cleaned")->count(), 0);
  EXPECT_TRUE(f.ChartERPResidual->title().contains("Fp1")) << f.ChartERPResidual->title().toStdString();
}

TEST(CleanerForm, TemplateFileInFromFileMode) {
  const std::string dir = qextest::MakeTempDir("cleaner_form_tpl");
  TForm1 f;
  f.SetDataChooser([&](std::string& p) {
    p = FormFixture(dir);
    return true;
  });
  f.BitBtnLoadDataClick();
  SpotItem(f, "Blink")->setSelected(true);
  const DoubleMatrix built = f.Engine().m_Template;
  f.SetTemplateSaveChooser([&](std::string& p) {
    p = dir + "/t.txt";
    return true;
  });
  f.BitBtnSaveTemplateClick();
  TemplateRead saved = ReadTemplateFile(dir + "/t.txt", 4);
  ASSERT_EQ(saved.message, "");
  EXPECT_EQ(saved.from, -25);

  f.rbFromFile->setChecked(true);
  EXPECT_TRUE(f.BitBtnLoadTemplate->isEnabled());
  EXPECT_FALSE(f.gbFromEventType->isEnabled());
  EXPECT_TRUE(f.PanelEventInterval->isVisibleTo(&f));
  // A template of another recording is refused with a message.
  WriteTemplateFile(dir + "/three.txt", {{1, 2}, {3, 4}, {5, 6}}, 7);
  f.SetTemplateOpenChooser([&](std::string& p) {
    p = dir + "/three.txt";
    return true;
  });
  {
    qextest::BoxRecorder boxes;
    f.BitBtnLoadTemplateClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("3 sensors"), std::string::npos);
  }
  EXPECT_EQ(f.Engine().m_Template, built);
  EXPECT_EQ(f.udTemplateFrom->value(), -25);

  WriteTemplateFile(dir + "/four.txt", {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {4, 4, 4}}, -2);
  f.SetTemplateOpenChooser([&](std::string& p) {
    p = dir + "/four.txt";
    return true;
  });
  f.BitBtnLoadTemplateClick();
  EXPECT_EQ(f.udTemplateFrom->value(), -2);
  EXPECT_EQ(f.udTemplateDuration->value(), 2);
  EXPECT_EQ(f.Engine().m_Template[3], DoubleRow({4, 4, 4}));
  // Compute subtracts the loaded template as it stands.
  f.BitBtnCompute1Click();
  EXPECT_EQ(f.Engine().m_Template[3], DoubleRow({4, 4, 4}));
  EXPECT_FLOAT_EQ(f.Engine().RemovedData()[3][256 * 3 - 2], 4.0f);

  // One value a sensor covers From .. From + 0: Duration 0, as the file says.
  WriteTemplateFile(dir + "/one.txt", {{1}, {2}, {3}, {4}}, 5);
  f.SetTemplateOpenChooser([&](std::string& p) {
    p = dir + "/one.txt";
    return true;
  });
  f.BitBtnLoadTemplateClick();
  EXPECT_EQ(f.udTemplateFrom->value(), 5);
  EXPECT_EQ(f.udTemplateDuration->value(), 0);
  EXPECT_EQ(f.Engine().m_Template[3], DoubleRow({4}));
}

TEST(CleanerForm, WindowFitsAScreenOf1600By1000) {
  TForm1 f;
  f.show();
  // Room for a title bar of 40 pixels above it.
  EXPECT_LE(f.minimumSizeHint().height(), 960);
  EXPECT_LE(f.height(), 960);
  EXPECT_LE(f.width(), 1600);
}

// The settings scroll beside the charts: a wheel turned over a box without the focus
// scrolls the column and leaves the box's value, as the column moves boxes under a
// still pointer; a box clicked first takes the wheel.
TEST(CleanerForm, WheelOverTheSettingsScrollsThemAndLeavesTheValues) {
  TForm1 f;
  f.show();
  QApplication::processEvents();
  QScrollBar* bar = f.SettingsArea->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_EQ(bar->value(), 0);
  f.udSkipFirst->setValue(3);
  auto wheel = [&] { qextest::TurnWheelOver(f.udSkipFirst); };
  wheel();
  EXPECT_EQ(f.udSkipFirst->value(), 3);
  EXPECT_GT(bar->value(), 0);

  bar->setValue(0);
  ASSERT_TRUE(qextest::ClickToFocus(f.udSkipFirst));
  wheel();
  EXPECT_EQ(f.udSkipFirst->value(), 2);
  EXPECT_EQ(bar->value(), 0);
}

// A refused file leaves the recording loaded before and the spot chosen on
// it; a recording of another format is told to be converted first.
TEST(CleanerForm, RefusedLoadKeepsTheRecordingAndSaysWhatItOpens) {
  const std::string dir = qextest::MakeTempDir("cleaner_form_fail");
  TForm1 f;
  std::string next = FormFixture(dir);
  f.SetDataChooser([&](std::string& p) {
    p = next;
    return true;
  });
  f.BitBtnLoadDataClick();
  SpotItem(f, "Blink")->setSelected(true);
  ASSERT_TRUE(f.BitBtnCompute1->isEnabled());
  const int sensors = f.lvSensors->topLevelItemCount();
  const QString samples = f.leSamples->text();
  qextest::WriteFile(dir + "/rec.edf", std::string(600, 'x'));
  struct Case {
    std::string path, caption, words;
  } const cases[] = {
      {dir + "/missing.qex", "Unable to access the file:", "No such file or directory"},
      {dir + "/rec.edf", "The following file was not opened",
       "PatternCleaner opens native recordings (*.qex) only. Convert this file into one first with "
       "BatchTranscoder or TranscodeWizard"},
  };
  for (Case const& c : cases) {
    next = c.path;
    qextest::BoxRecorder boxes;
    f.BitBtnLoadDataClick();
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
    EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    EXPECT_EQ(boxes.boxes[0].text.rfind(c.path + "\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].text.find("top element"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(f.lvSensors->topLevelItemCount(), sensors) << c.path;
    EXPECT_EQ(f.leSamples->text(), samples) << c.path;
    ASSERT_NE(SpotItem(f, "Blink"), nullptr);
    EXPECT_TRUE(SpotItem(f, "Blink")->isSelected()) << c.path;
    EXPECT_TRUE(f.BitBtnCompute1->isEnabled()) << c.path;
  }
}

// "PatternCleaner rec.qex" loads the recording as "Load Data File..." loads
// the file chosen in its dialog; a name that is not there is told as such.
TEST(CleanerForm, ARecordingNamedOnTheCommandLineIsLoaded) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("cleaner_args")).string();
  FormFixture(dir);
  {
    qextest::BoxRecorder boxes;
    const auto started = qextest::StartWith<TForm1>({"rec.qex"}, dir);
    TForm1& f = *started;
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(f.leSamples->text(), "3072");
    EXPECT_EQ(f.lvSensors->topLevelItemCount(), 4);
    EXPECT_NE(SpotItem(f, "Blink"), nullptr);
  }
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TForm1>({"gone.qex"}, dir);
  TForm1& f = *started;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(dir + "/gone.qex"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("No such file or directory"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(f.lvSensors->topLevelItemCount(), 0);
}

// A recording stopped and started: the windows that hold a pause are left out
// of the template, and the form says how many; with a window longer than any
// stretch none fits, and the form says why and what to change.
TEST(CleanerForm, WindowsLeftOutByPausesAreSaid) {
  const std::string dir = qextest::MakeTempDir("cleaner_pauses");
  const std::string path = FormFixture(dir, {"Fp1", "Fp2", "Cz", "Pz"}, {{1400, 1500}});
  TForm1 f;
  f.show();
  f.SetDataChooser([&](std::string& p) {
    p = path;
    return true;
  });
  f.BitBtnLoadData->click();
  QTreeWidgetItem* blink = SpotItem(f, "Blink");
  ASSERT_NE(blink, nullptr);
  blink->setSelected(true);
  const auto windows = f.Engine().LastTemplateWindows();
  ASSERT_GT(windows.used, 0);
  ASSERT_LT(windows.used, windows.candidates);
  EXPECT_TRUE(f.lbTemplateWindows->isVisible());
  const std::string said = f.lbTemplateWindows->text().toStdString();
  EXPECT_NE(said.find("The template averages " + std::to_string(windows.used) + " of " +
                      std::to_string(windows.candidates) + " windows"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("past the recording or into a pause"), std::string::npos) << said;

  auto points = [](QChart* chart) {
    int n = 0;
    for (QAbstractSeries* series : chart->series())
      if (auto* line = qobject_cast<QLineSeries*>(series)) n += line->count();
    return n;
  };
  ASSERT_GT(points(f.ChartERPTemplate), 0);
  ASSERT_TRUE(f.BitBtnSaveTemplate->isEnabled());

  // A Duration longer than the longest stretch, typed: no window fits, and the text says the
  // Duration as typed and the samples its windows span (both ends included).
  const long long longest = f.Engine().LongestStretch();
  const int typed = static_cast<int>(longest) + 10;
  ASSERT_TRUE(qextest::ClickToFocus(f.udTemplateDuration));
  qextest::TypeAtFocus(QString::number(typed), Qt::Key_Tab);
  ASSERT_EQ(f.udTemplateDuration->value(), typed);
  f.BtnUpdateChart->click();
  EXPECT_EQ(f.Engine().LastTemplateWindows().used, 0);
  const std::string none = f.lbTemplateWindows->text().toStdString();
  EXPECT_NE(none.find("No window fits"), std::string::npos) << none;
  const int from = f.udTemplateFrom->value();
  EXPECT_NE(none.find("windows of Duration " + std::to_string(typed) + " (samples " + std::to_string(from) +
                      " to " + std::to_string(from + typed) + " around each event)"),
            std::string::npos)
      << none;
  EXPECT_EQ(none.find(std::to_string(typed + 1)), std::string::npos) << none;
  EXPECT_NE(none.find("The longest stretch between pauses holds " + std::to_string(longest) +
                      " samples: choose a Duration below that."),
            std::string::npos)
      << none;
  // As the text says: no template, empty charts, nothing to save.
  EXPECT_TRUE(f.Engine().m_Template.empty());
  EXPECT_EQ(points(f.ChartERPTemplate), 0);
  EXPECT_EQ(points(f.ChartERPResidual), 0);
  EXPECT_FALSE(f.BitBtnSaveTemplate->isEnabled());
  EXPECT_NE(f.BitBtnSaveTemplate->toolTip().toStdString().find("No window fits"), std::string::npos);
  // The buttons that need a template say why they are off.
  for (QPushButton* off : {f.BitBtnCompute1, f.BitBtnCompute2, f.BtnEstimate}) {
    EXPECT_FALSE(off->isEnabled()) << off->text().toStdString();
    EXPECT_NE(off->toolTip().toStdString().find("No window fits"), std::string::npos)
        << off->text().toStdString() << ": " << off->toolTip().toStdString();
  }
  // Both charts are empty to their axes: none keeps the last template's range.
  auto range = [](QChart* chart) {
    for (QAbstractAxis* a : chart->axes(Qt::Vertical))
      if (a->alignment() == Qt::AlignLeft) {
        auto* axis = qobject_cast<QValueAxis*>(a);
        return std::make_pair(axis->min(), axis->max());
      }
    return std::make_pair(0.0, 0.0);
  };
  EXPECT_EQ(range(f.ChartERPTemplate), range(f.ChartERPResidual));
  EXPECT_LE(range(f.ChartERPTemplate).second, 2.0);
}

// Return after a number typed in a value box takes the number and presses no
// button: the data file's dialog (which would replace the recording) stays shut.
TEST(CleanerForm, ReturnInAValueBoxTakesTheValueAndOpensNoDialog) {
  const std::string dir = qextest::MakeTempDir("cleaner_return");
  const std::string path = FormFixture(dir, {"Fp1", "Fp2", "Cz", "Pz"}, {});
  TForm1 f;
  f.show();
  int asked = 0;
  f.SetDataChooser([&](std::string& p) {
    ++asked;
    p = path;
    return true;
  });
  f.BitBtnLoadData->click();
  ASSERT_EQ(asked, 1);
  QTreeWidgetItem* blink = SpotItem(f, "Blink");
  ASSERT_NE(blink, nullptr);
  blink->setSelected(true);
  for (QSpinBox* box : {f.udTemplateDuration, f.udTemplateFrom}) {
    const int typed = box->value() == box->minimum() ? box->minimum() + 1 : box->value() - 1;
    ASSERT_TRUE(qextest::ClickToFocus(box));
    qextest::TypeAtFocus(QString::number(typed), Qt::Key_Return);
    EXPECT_EQ(box->value(), typed) << box->objectName().toStdString();
    EXPECT_EQ(asked, 1) << box->objectName().toStdString();
    EXPECT_EQ(f.lbFileName->text().isEmpty(), false);
  }
}
