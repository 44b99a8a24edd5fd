// Averages of dense caps (128 and 256 electrodes of the 10-5 system, two of
// them at one position; 256 channels of generic labels) through File > "ERP Mode
// Open": the scalp boxes and the channel matrix draw a response of a few
// microvolts at a scale it fits, whichever way the layout is reached.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "qexformat/native_fixture.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/defaultsensors.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/commands.h"

namespace {

constexpr double kResponse = 8.0;  // µV, the peak of every channel's response

// One response a second: a bump of kResponse µV 300 ms after each "S", over
// a few µV of a noise of each channel's own.
std::string WriteCap(std::vector<std::string> const& labels, int type, char const* name) {
  const std::string path = qextest::MakeTempDir("erpdense") + "/" + name + ".qex";
  qextest::NativeSpec spec;
  spec.rate = 250;
  spec.seconds = 60;
  spec.sensors = labels;
  spec.sensorType = type;
  spec.value = [](int i, long long k) {
    const double t = static_cast<double>(k % 250) / 250.0 - 0.3;
    const double noise = 3.0 * std::sin(0.37 * static_cast<double>(k) * (1.0 + 0.013 * i) + i);
    return static_cast<float>(kResponse * std::exp(-(t * t) / (2 * 0.05 * 0.05)) + noise);
  };
  for (int at = 250; at < 250 * 58; at += 250) spec.events.push_back({"S", Event::Class::Spot, at, at});
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

// T3 and T7, two names of one position, and 126 more of the 10-5 labels.
std::vector<std::string> Cap128() {
  std::vector<std::string> labels{"T3", "T7"};
  const unsigned n = tracecore::kDefaultEEGLabelCount;
  for (unsigned i = 0; labels.size() < 128 && i < 126; ++i) {
    const std::string label = tracecore::kDefaultEEGLabels[4 + i * (n - 5) / 125];
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
  }
  return labels;
}

// `count` labels of the 10-5 system that have a place on the head, spread
// over its list.
std::vector<std::string> Cap105(size_t count) {
  std::vector<std::string> labels;
  const unsigned n = tracecore::kDefaultEEGLabelCount;
  for (size_t i = 0; labels.size() < count && i < count; ++i) {
    const std::string label = tracecore::kDefaultEEGLabels[4 + i * (n - 5) / (count - 1)];
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
  }
  return labels;
}

std::vector<std::string> Generic256() {
  std::vector<std::string> labels;
  for (int i = 1; i <= 256; ++i) labels.push_back("EEG " + std::to_string(i));
  return labels;
}

TracceEP* Open(rawtest::Workbench& wb, std::string const& path) {
  wb.frame()->resize(1600, 1000);
  erptest::SaveMacro("S", "S");
  qextest::InteractiveScope interactive;
  erptest::ChooseMacros({"S"}, averageviewer::ChoiceAutomatic);
  if (!erptest::OpenErp(wb, path)) return nullptr;
  TracceEP* window = erptest::TraceWindow();
  QApplication::processEvents();
  if (window) window->grab();
  QApplication::processEvents();
  return window;
}

bool Trigger(TracceEP* window, int command) {
  QAction* action = widgetextras::FindCommand(window->GetChildMenu(), command);
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  QApplication::processEvents();
  window->grab();
  return true;
}

void FileClose(rawtest::Workbench& wb) {
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

struct ScalpPicture {
  int width = 0, height = 0;
  int step = -1;
};

ScalpPicture Scalp(TracceEP* window) {
  TraxEP* trax = window->GetTraxEP();
  ScalpPicture picture;
  auto const& regions = trax->GetSensorRegions();
  if (regions.empty()) return picture;
  picture.width = regions.begin()->second.m_width;
  picture.height = regions.begin()->second.m_height;
  for (auto const& [sensor, region] : regions) {
    EXPECT_EQ(region.m_width, picture.width) << sensor->GetName();
    EXPECT_EQ(region.m_height, picture.height) << sensor->GetName();
  }
  picture.step = Sens::GetSensIndex(trax->GetScalpSens());
  return picture;
}

}  // namespace

// The boxes of a dense cap (its one pair of coincident electrodes aside)
// hold a readable curve: tens of pixels each way, their names and scale
// texts written clear of each other, a response that takes a good part of
// them, the same picture on entering Scalp from the traces as on opening in
// it.
TEST(ErpDenseCap, ScalpBoxesHoldAReadableCurve) {
  struct Case {
    char const* name;
    std::vector<std::string> labels;
    bool scaled;  // boxes with room for their scale's texts
  };
  for (Case const& c : {Case{"128", Cap128(), true}, Case{"256", Cap105(256), false}}) {
    SCOPED_TRACE(c.name);
    const std::string path =
        WriteCap(c.labels, tracecore::TypeCode::EEG, (std::string("cap") + c.name).c_str());
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    TracceEP* window = Open(wb, path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
    FileClose(wb);

    // The next file opens in the scalp layout.
    window = Open(wb, path);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetDisplayMode(), TraxEP::Scalp);
    const ScalpPicture opened = Scalp(window);
    qextest::SaveShot(wb.frame(), (std::string("erp_scalp_") + c.name + "_channels").c_str());
    TraxEP* trax = window->GetTraxEP();
    auto const& regions = trax->GetSensorRegions();
    ASSERT_GE(regions.size(), c.labels.size() - 8);
    // In a window of 1600 by 1000 pixels.
    EXPECT_GE(opened.width, 60) << opened.width << " x " << opened.height;
    EXPECT_GE(opened.height, 40) << opened.width << " x " << opened.height;
    for (auto a = regions.begin(); a != regions.end(); ++a)
      for (auto b = std::next(a); b != regions.end(); ++b)
        EXPECT_FALSE(a->second.Overlap(b->second)) << a->first->GetName() << " " << b->first->GetName();
    const double pixels = kResponse * trax->GetPixPerCmY() / (Sens::fSensVal[opened.step] * 10.0);
    const double box = opened.height * 0.98;
    // The step is the most sensitive one that keeps every box's curve inside
    // it, so the bump takes less than the whole box.
    EXPECT_GE(pixels, 0.12 * box) << "a response of " << pixels << " pixels in a box of " << box;
    EXPECT_LE(pixels, box);
    const int named = erptest::CheckTexts(trax, regions, 980,
                                          [](SensorType const* s) { return std::string(s->GetName()); });
    EXPECT_GE(named * 10, static_cast<int>(regions.size()) * 9) << named << " of " << regions.size();
    // Scale texts beside the names, where the boxes have room for them.
    std::vector<std::string> names;
    for (auto const& [sensor, region] : regions) names.push_back(sensor->GetName());
    const auto& texts = trax->GetBoxTexts();
    const long scales = std::count_if(texts.begin(), texts.end(), [&names](TraxEP::BoxText const& t) {
      return std::find(names.begin(), names.end(), t.text.toStdString()) == names.end();
    });
    if (c.scaled) EXPECT_GE(scales * 4, static_cast<long>(names.size()) * 3);
    // Into the traces and back: the same picture.
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_ARRAY));
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
    const ScalpPicture entered = Scalp(window);
    EXPECT_EQ(entered.width, opened.width);
    EXPECT_EQ(entered.height, opened.height);
    EXPECT_EQ(entered.step, opened.step);
    // The next file starts in the traces.
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_ARRAY));
    FileClose(wb);
  }
}

// Every box of the channel matrix draws the response at a scale it fits,
// for channels typed EEG and for generic labels typed Unknown.
TEST(ErpDenseCap, ChannelMatrixFitsTheResponse) {
  struct Case {
    char const* name;
    std::vector<std::string> labels;
    int type;
  };
  for (Case const& c :
       {Case{"cap128", Cap128(), tracecore::TypeCode::EEG}, Case{"generic256", Generic256(), 0x2000000}}) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteCap(c.labels, c.type, c.name);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    TracceEP* window = Open(wb, path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_BY_CHN));
    qextest::SaveShot(wb.frame(), (std::string("erp_matrix_") + c.name).c_str());
    TraxEP* trax = window->GetTraxEP();
    auto const& regions = trax->GetChnRegions();
    ASSERT_FALSE(regions.empty());
    for (auto const& [channel, region] : regions) {
      const double box = region.m_height * 0.97;
      const double pixels = kResponse * trax->MatrixScale(channel);
      EXPECT_GE(pixels, 0.2 * box) << channel->GetLabel() << ": " << pixels << " pixels in a box of " << box;
      EXPECT_LE(pixels, box) << channel->GetLabel();
    }
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_ARRAY));
    FileClose(wb);
  }
}

namespace {

// A scale text of a box, read back: its value in µV and how far from the
// box's middle, in pixels, the level it names lies.
struct ScaleText {
  double value = 0;
  QRect rect;
};

bool ReadScale(QString const& text, double& value) {
  const QStringList parts = text.split(' ');
  if (parts.size() != 2) return false;
  bool ok = false;
  value = parts[0].toDouble(&ok);
  if (!ok) return false;
  if (parts[1] == QStringLiteral("nV"))
    value /= 1000;
  else if (parts[1] == QStringLiteral("mV"))
    value *= 1000;
  else if (parts[1] != QStringLiteral("µV"))
    return false;
  return true;
}

// Every box of the scalp layout holds the same scale texts: two values of
// one level, each beside the dotted line of its level outside the band
// between them, or none; a box showing them shows its name too. The number
// of boxes showing scale texts.
int CheckScaleTexts(TracceEP* window) {
  TraxEP* trax = window->GetTraxEP();
  auto const& regions = trax->GetSensorRegions();
  const double perUV =
      trax->GetPixPerCmY() / (Sens::fSensVal[Sens::GetSensIndex(trax->GetScalpSens())] * 10.0);
  std::vector<double> first;
  bool seen = false;
  int shown = 0;
  for (auto const& [sensor, region] : regions) {
    const QRect box = erptest::Drawn(region, 980);
    const QString name = QString::fromStdString(sensor->GetName());
    bool named = false;
    std::vector<ScaleText> scales;
    for (TraxEP::BoxText const& t : trax->GetBoxTexts()) {
      if (!box.contains(t.rect)) continue;
      named |= t.text == name;
      double value = 0;
      if (t.text != name && ReadScale(t.text, value)) scales.push_back({value, t.rect});
    }
    std::vector<double> values;
    for (ScaleText const& s : scales) {
      values.push_back(s.value);
      // Negative up: the level of -v lies v µV above the middle.
      const int level = box.center().y() + static_cast<int>(s.value * perUV);
      if (s.value < 0)
        EXPECT_NEAR(s.rect.bottom(), level, 2) << sensor->GetName() << " " << s.value << " at " << level;
      else
        EXPECT_NEAR(s.rect.top(), level, 2) << sensor->GetName() << " " << s.value << " at " << level;
    }
    std::sort(values.begin(), values.end());
    if (!seen) first = values;
    seen = true;
    EXPECT_EQ(values, first) << sensor->GetName();
    EXPECT_TRUE(values.empty() || (values.size() == 2 && values[0] == -values[1])) << sensor->GetName();
    if (!values.empty()) {
      ++shown;
      EXPECT_TRUE(named) << sensor->GetName() << " shows its scale but not its name";
    }
    if (::testing::Test::HasNonfatalFailure()) break;  // the first box at fault tells
  }
  return shown;
}

// The time texts of every box of the scalp layout: the times of its
// outermost lines, one each side of the trigger, and "[ms]", or none; alike
// in every box, and none on the red zero line.
void CheckTimeTexts(TracceEP* window) {
  TraxEP* trax = window->GetTraxEP();
  const QImage image = window->grab().toImage();
  const QColor red(255, 0, 0);
  int first = -1;
  for (auto const& [sensor, region] : trax->GetSensorRegions()) {
    const QRect box = erptest::Drawn(region, 980);
    const QString name = QString::fromStdString(sensor->GetName());
    std::vector<QString> times;
    for (TraxEP::BoxText const& t : trax->GetBoxTexts()) {
      double value = 0;
      if (!box.contains(t.rect) || t.text == name || ReadScale(t.text, value)) continue;
      times.push_back(t.text);
      // The zero line runs down the box; the middle line, across it.
      for (int x = t.rect.left(); x <= t.rect.right(); ++x) {
        int down = 0;
        for (int y = t.rect.top(); y <= t.rect.bottom(); ++y) down += image.pixelColor(x, y) == red;
        EXPECT_LT(down, 3) << sensor->GetName() << ": \"" << t.text.toStdString() << "\" on the zero line";
      }
    }
    std::sort(times.begin(), times.end(),
              [](QString const& a, QString const& b) { return a.toInt() < b.toInt(); });
    if (first < 0) first = static_cast<int>(times.size());
    EXPECT_EQ(static_cast<int>(times.size()), first) << sensor->GetName();
    if (times.size() == 3) {
      EXPECT_LT(times[0].toInt(), 0) << sensor->GetName();
      EXPECT_EQ(times[1], QStringLiteral("[ms]")) << sensor->GetName();
      EXPECT_GT(times[2].toInt(), 0) << sensor->GetName();
    } else {
      EXPECT_TRUE(times.empty()) << sensor->GetName() << ": " << times.size() << " time texts";
    }
    if (::testing::Test::HasNonfatalFailure()) break;  // the first box at fault tells
  }
}

}  // namespace

// Small boxes of a dense cap in a window of a laptop's size and a roomy one
// show the same scale texts in every box, at the levels they name, and never
// at the cost of a name; so also after the window was made smaller and
// larger again.
TEST(ErpDenseCap, ScaleTextsAreAlikeInEveryBoxAndStandAtTheirLevels) {
  struct Case {
    char const* name;
    size_t channels;
    int width, height;
  };
  for (Case const& c : {Case{"128 at 900x600", 128, 900, 600}, Case{"256 at 1000x650", 256, 1000, 650},
                        Case{"128 at 1600x1000", 128, 1600, 1000}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> labels = c.channels == 128 ? Cap128() : Cap105(c.channels);
    const std::string path = WriteCap(labels, tracecore::TypeCode::EEG, "capscale");
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    TracceEP* window = Open(wb, path);
    ASSERT_NE(window, nullptr);
    wb.frame()->resize(c.width, c.height);
    QApplication::processEvents();
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
    const int shown = CheckScaleTexts(window);
    CheckTimeTexts(window);
    qextest::SaveShot(wb.frame(), (std::string("erp_scalp_scale_") + std::to_string(c.channels) + "_" +
                                   std::to_string(c.width))
                                      .c_str());
    if (c.width >= 1600) EXPECT_GT(shown, 0);
    const int named = erptest::CheckTexts(window->GetTraxEP(), window->GetTraxEP()->GetSensorRegions(), 980,
                                          [](SensorType const* s) { return std::string(s->GetName()); });
    EXPECT_EQ(named, static_cast<int>(window->GetTraxEP()->GetSensorRegions().size()));
    wb.frame()->resize(c.width * 2 / 3, c.height * 2 / 3);
    QApplication::processEvents();
    window->grab();
    wb.frame()->resize(c.width, c.height);
    QApplication::processEvents();
    window->grab();
    // The step may have changed with the bars' settling; the texts are alike still.
    CheckScaleTexts(window);
    CheckTimeTexts(window);
    ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_ARRAY));
    FileClose(wb);
  }
}

// The 61 electrodes of an 88-channel cap of the 10-10 system (its mastoids,
// EOG and bipolar channels have no place on the head), in the Averages
// window maximised for the scalp layout and restored again, as its title
// bar's buttons do: boxes apart from each other, each showing its name and
// the same scale and time texts, none over another.
TEST(ErpDenseCap, ARestoredWindowKeepsTheBoxesOfACapApart) {
  const std::vector<std::string> labels{
      "Fp1", "Fpz", "Fp2", "F7",  "F3",  "Fz",  "F4",  "F8",  "FC5", "FC1", "FC2", "FC6", "T7",
      "C3",  "Cz",  "C4",  "T8",  "CP5", "CP1", "CP2", "CP6", "P7",  "P3",  "Pz",  "P4",  "P8",
      "POz", "O1",  "O2",  "AF7", "AF3", "AF4", "AF8", "F5",  "F1",  "F2",  "F6",  "FC3", "FCz",
      "FC4", "C5",  "C1",  "C2",  "C6",  "CP3", "CP4", "P5",  "P1",  "P2",  "P6",  "PO5", "PO3",
      "PO4", "PO6", "FT7", "FT8", "TP7", "TP8", "PO7", "PO8", "Oz"};
  const std::string path = WriteCap(labels, tracecore::TypeCode::EEG, "cap61");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = Open(wb, path);
  ASSERT_NE(window, nullptr);
  QMdiSubWindow* host = window->GetHost();
  ASSERT_NE(host, nullptr);
  host->showMaximized();
  QApplication::processEvents();
  ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
  host->showNormal();
  QApplication::processEvents();
  // The offscreen screen's maximised frame is smaller: the frame and the
  // window are given their sizes back.
  wb.frame()->resize(1600, 1000);
  host->resize(1000, 500);
  QApplication::processEvents();
  window->grab();
  qextest::SaveShot(wb.frame(), "erp_scalp_cap61_restored");
  TraxEP* trax = window->GetTraxEP();
  auto const& regions = trax->GetSensorRegions();
  ASSERT_EQ(regions.size(), labels.size());
  for (auto a = regions.begin(); a != regions.end(); ++a)
    for (auto b = std::next(a); b != regions.end(); ++b)
      EXPECT_FALSE(erptest::Drawn(a->second, 980).intersects(erptest::Drawn(b->second, 980)))
          << a->first->GetName() << " " << b->first->GetName();
  CheckScaleTexts(window);
  CheckTimeTexts(window);
  const int named =
      erptest::CheckTexts(trax, regions, 980, [](SensorType const* s) { return std::string(s->GetName()); });
  EXPECT_EQ(named, static_cast<int>(regions.size()));
  ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_ARRAY));
  FileClose(wb);
}
