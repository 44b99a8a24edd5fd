// The single trials of an average on the user's road: File > "ERP Mode
// Open" on a BrainVision recording, the mode box set to "Single Trial Mode",
// a trial picked with the keyboard in the trial box, and Averages > "Copy
// Single Trial To Clipboard". Every trial shows and copies its own window,
// those whose window ends on the recording's last sample too, on the time
// scale of the average.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "qexformat/native_fixture.h"
#include "support/test_keys.h"
#include "support/test_support.h"
#include "support/text_capture.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/shared/measures/measview.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

using erptest::ChooseInBox;

// A BrainVision recording of `count` samples at `rate` whose clock starts just
// before midnight: channel IDX holds each sample's index, PULSE a one-sample
// pulse of 100 µV 50 ms after every "S1" at the samples of `triggers`; "S2"
// marks the samples of `others`.
std::string WriteIndexRecording(std::string const& dir, unsigned rate, unsigned count,
                                std::vector<unsigned> const& triggers,
                                std::vector<unsigned> const& others = {}) {
  std::vector<float> data(2 * static_cast<size_t>(count), 0.0f);
  for (unsigned s = 0; s < count; ++s) data[2 * s] = static_cast<float>(s);
  for (unsigned t : triggers)
    if (const unsigned p = t + rate / 20; p < count) data[2 * p + 1] = 100.0f;
  std::ofstream(dir + "/idx.eeg", std::ios::binary)
      .write(reinterpret_cast<char const*>(data.data()), static_cast<std::streamsize>(data.size() * 4));
  std::ofstream(dir + "/idx.vhdr")
      << "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
         "DataFile=idx.eeg\r\nMarkerFile=idx.vmrk\r\nDataFormat=BINARY\r\nDataOrientation=MULTIPLEXED\r\n"
         "NumberOfChannels=2\r\nSamplingInterval="
      << 1000000 / rate
      << "\r\n\r\n[Binary Infos]\r\nBinaryFormat=IEEE_FLOAT_32\r\n\r\n[Channel Infos]\r\n"
         "Ch1=IDX,,1,µV\r\nCh2=PULSE,,1,µV\r\n";
  std::ofstream marks(dir + "/idx.vmrk");
  marks << "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
           "DataFile=idx.eeg\r\n\r\n[Marker Infos]\r\nMk1=New Segment,,1,1,0,20261219235957000000\r\n";
  int k = 2;
  // Positions count from 1.
  for (unsigned t : triggers) marks << "Mk" << k++ << "=Stimulus,S1," << t + 1 << ",1,0\r\n";
  for (unsigned t : others) marks << "Mk" << k++ << "=Stimulus,S2," << t + 1 << ",1,0\r\n";
  return dir + "/idx.vhdr";
}

// The recording opened through File > "ERP Mode Open" and averaged with
// "Automatic" by the default window (-250 ms for 1000 ms): on S1 ("Edges"),
// and with `both` on S2 too ("Others").
// The averages' curves are drawn in green, apart from the channels' own
// colours of the single trials. `seen` looks at the Average Manager.
constexpr unsigned long kAverageColour = 0x00FF00;
TracceEP* OpenAveraged(rawtest::Workbench& wb, std::string const& path, bool both = false,
                       std::function<void(TFormMacro*)> const& seen = {}) {
  averageviewer::Session::SetCreateAverages({});
  wb.frame()->resize(1400, 1000);
  for (auto [name, trigger] : {std::pair{"Edges", "S1"}, std::pair{"Others", "S2"}})
    erptest::SaveMacro(name, trigger, [](ErpMacroType& macro) {
      macro.m_PreMS = -250;
      macro.m_DurationMS = 1000;
      macro.m_BaselineFromMS = -250;
      macro.m_BaselineToMS = 0;
      macro.m_Color = kAverageColour;
    });
  qextest::InteractiveScope interactive;
  if (both)
    erptest::ChooseMacros({"Edges", "Others"}, averageviewer::ChoiceAutomatic, seen);
  else
    erptest::ChooseMacros({"Edges"}, averageviewer::ChoiceAutomatic, seen);
  return erptest::OpenErp(wb, path) ? erptest::TraceWindow() : nullptr;
}

// The pixels of the averages' colour in the traces.
int AveragePixels(TracceEP* window) {
  const QImage image = window->grab().toImage();
  const QRect grid = window->GetTraxEP()->GetGridRect() & image.rect();
  const QColor colour = widgetextras::FromColorRef(kAverageColour);
  int count = 0;
  for (int y = grid.top(); y <= grid.bottom(); ++y)
    for (int x = grid.left(); x <= grid.right(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

// Averages > "Copy Single Trial To Clipboard" as a user picks it: the menu of
// the frame's menu bar dropped down, the pointer over the item, a click. The
// text copied.
std::string CopyThroughTheMenu(rawtest::Workbench& wb, TracceEP* window) {
  QMenuBar* bar = wb.frame()->GetMenu();
  QAction* averages = nullptr;
  for (QAction* top : bar->actions())
    if (top->menu() && top->text().remove('&') == QStringLiteral("Averages")) averages = top;
  QMenu* menu = averages ? averages->menu() : nullptr;
  QAction* copy = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_COPY_TRIAL_CLPBRD);
  EXPECT_TRUE(menu && copy && menu->actions().contains(copy));
  if (!menu || !copy) return {};
  QApplication::clipboard()->clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(averages).center());
  QApplication::processEvents();
  EXPECT_TRUE(menu->isVisible());
  const QPoint at = menu->actionGeometry(copy).center();
  QTest::mouseMove(menu, at);
  QApplication::processEvents();
  QTest::mouseClick(menu, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  return QApplication::clipboard()->text().toStdString();
}

// Averages > "Copy Single Trial To Clipboard": the rows of the copy, each its
// sample, time and the values of IDX and PULSE.
struct Row {
  long long sample;
  double ms, idx, pulse;
};
std::vector<Row> CopySingleTrial(TracceEP* window) {
  std::vector<Row> rows;
  QAction* copy = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_COPY_TRIAL_CLPBRD);
  EXPECT_TRUE(copy && copy->isEnabled());
  if (!copy) return rows;
  QApplication::clipboard()->clear();
  copy->trigger();
  QApplication::processEvents();
  std::istringstream in(QApplication::clipboard()->text().toStdString());
  std::string line;
  while (std::getline(in, line) && line.rfind("Sample\t", 0) != 0) {
  }
  // The columns by their names (the viewer's derived traces come first).
  auto split = [](std::string const& text) {
    std::vector<std::string> cells;
    std::istringstream cut(text);
    for (std::string cell; std::getline(cut, cell, '\t');) cells.push_back(cell);
    return cells;
  };
  const std::vector<std::string> names = split(line);
  const auto column = [&](char const* name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const size_t idx = column("IDX"), pulse = column("PULSE");
  EXPECT_TRUE(names.size() >= 2 && names[0] == "Sample" && names[1] == "Time(ms)") << line;
  EXPECT_LT(std::max(idx, pulse), names.size()) << line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split(line);
    if (cells.size() != names.size()) break;
    rows.push_back(
        {std::stoll(cells[0]), std::stod(cells[1]), std::stod(cells[idx]), std::stod(cells[pulse])});
  }
  return rows;
}

}  // namespace

// Triggers near the recording's end: the last trial's window ends on the
// recording's last sample, the one before lies within the last second. Each
// single trial, picked in the trial box, shows and copies its own window with
// the average's times: the trigger's row at 0 ms, a row every 2 ms.
TEST(ErpSingleTrial, EveryTrialShowsAndCopiesItsOwnWindow) {
  const std::string dir = qextest::MakeTempDir("erpsingle");
  const std::vector<unsigned> triggers{60, 1000, 2000, 3400, 3624, 3625};
  const std::string path = WriteIndexRecording(dir, 500, 4000, triggers);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenAveraged(wb, path);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  AverageTypeBase* avg = window->GetAverages().GetMainAvg();
  ASSERT_NE(avg, nullptr);
  ASSERT_EQ(avg->GetNumTrials(), 4u);  // 60 and 3625 do not fit

  ChooseInBox(window->GetErpModeBox(), 0);
  ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
  PComboBoxEx* trials = window->GetTrialBox();
  ASSERT_EQ(trials->count(), 4);
  // The last trial: End in the trial box's list.
  trials->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), trials);
  qextest::PressAtFocus(Qt::Key_F4);
  qextest::PressAtFocus(Qt::Key_End);
  qextest::PressAtFocus(Qt::Key_Return);
  EXPECT_EQ(trials->currentText(), "Trial 004");

  EEGTraceInfoType* trace = window->GetRecording() ? window->GetRecording()->GetTIT() : nullptr;
  ASSERT_NE(trace, nullptr);
  // From the last trial back to the first, Left in the window the box gave
  // the focus back to.
  for (int k = 3; k >= 0; --k) {
    const unsigned trigger = triggers[static_cast<size_t>(k) + 1];
    SCOPED_TRACE("trial at " + std::to_string(trigger));
    ASSERT_EQ(avg->GetCurrTrialIndex(), k);
    // The screen shows the trial's window.
    EXPECT_EQ(trace->m_nViewStartSmpl, static_cast<int>(trigger) - 125);
    const std::vector<Row> rows = CopySingleTrial(window);
    ASSERT_EQ(rows.size(), 501u);
    EXPECT_EQ(rows[150].pulse, 100.0);
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].sample, static_cast<long long>(i));
      ASSERT_DOUBLE_EQ(rows[i].ms, -250.0 + 2.0 * static_cast<double>(i)) << i;
      ASSERT_EQ(rows[i].idx, static_cast<double>(trigger) - 125 + static_cast<double>(i)) << i;
      // The pulses 50 ms after the triggers, the trial's own at +50 ms.
      const bool pulse = std::count(triggers.begin(), triggers.end(), rows[i].idx - 25) > 0;
      ASSERT_EQ(rows[i].pulse, pulse ? 100.0 : 0.0) << i;
    }
    if (k > 0) qextest::PressAtFocus(Qt::Key_Left);
  }
  wb.client()->CmFileClose();
}

// At 16 Hz a sample lasts 62.5 ms: the time axis's labels lie where the
// curves put those times, "0" on the trigger's line.
TEST(ErpSingleTrial, TimeLabelsLieOnTheTimesOfTheCurves) {
  const std::string dir = qextest::MakeTempDir("erpsingle16");
  std::vector<unsigned> triggers;
  for (unsigned s = 32; s < 900; s += 32) triggers.push_back(s);
  const std::string path = WriteIndexRecording(dir, 16, 960, triggers);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenAveraged(wb, path);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  ChooseInBox(window->GetErpModeBox(), 0);
  ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
  TraxEP* trax = window->GetTraxEP();
  ASSERT_NE(trax, nullptr);
  // A sample 62.5 ms long is a few pixels wide on a window of this size.
  const QRect grid = trax->GetGridRect();
  ASSERT_GT(grid.width(), 300);
  // The window's drawer paints through an image; its texts are read from a
  // paint straight onto the capture.
  qextest::TextCapture capture(window->width(), window->height());
  {
    QPainter dc(&capture);
    trax->Paint(dc, "", "", false);
  }
  // Times from -250 to 750 ms over the grid's width.
  auto xOf = [&](double ms) { return grid.left() + (ms + 250.0) * grid.width() / 1000.0; };
  const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
  bool zero = false;
  int others = 0;
  for (qextest::DrawnText const& t : capture.Within(QRectF(grid).adjusted(-1, -1, 1, 1))) {
    if (!number.match(QString::fromStdString(t.text)).hasMatch()) continue;
    const double ms = std::stod(t.text);
    if (ms == 0) {
      // Right-aligned to the trigger.
      EXPECT_NEAR(t.box.right(), xOf(0), 2.0);
      zero = true;
    } else if (t.box.left() > grid.left() + 2 && t.box.right() < grid.right() - 2) {
      EXPECT_NEAR(t.box.center().x(), xOf(ms), 2.0) << t.text;
      ++others;
    }
  }
  EXPECT_TRUE(zero);
  EXPECT_GT(others, 0);
  wb.client()->CmFileClose();
}

// In single-trial mode another average chosen on the "ERP" page shows and
// copies its own current trial, not the last one of the average before.
TEST(ErpSingleTrial, AnotherAverageShowsItsOwnTrial) {
  const std::string dir = qextest::MakeTempDir("erpsingleswitch");
  const std::string path = WriteIndexRecording(dir, 500, 4000, {1000, 2000}, {2500, 3000});
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenAveraged(wb, path, true);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  ASSERT_EQ(window->GetAverages().size(), 2u);
  ChooseInBox(window->GetErpModeBox(), 0);
  ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
  erptest::ShowErpPage(window);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  erptest::ClickRow(page->lvErpList, "Edges");
  ASSERT_STREQ(window->GetAverages().GetMainAvg()->GetName(), "Edges");
  window->setFocus();
  QApplication::processEvents();
  qextest::PressAtFocus(Qt::Key_End);
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  ASSERT_EQ(trace->m_nViewStartSmpl, 2000 - 125);

  erptest::ClickRow(page->lvErpList, "Others");
  AverageTypeBase* others = window->GetAverages().GetMainAvg();
  ASSERT_STREQ(others->GetName(), "Others");
  ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
  const unsigned trigger = others->GetCurrTrialIndex() == 0 ? 2500 : 3000;
  EXPECT_EQ(trace->m_nViewStartSmpl, static_cast<int>(trigger) - 125);
  const std::vector<Row> rows = CopySingleTrial(window);
  ASSERT_EQ(rows.size(), 501u);
  EXPECT_EQ(rows[125].idx, trigger);
  wb.client()->CmFileClose();
}

// In single-trial mode with "Over Average" down, another average chosen on the
// "ERP" page draws its own average over its trials; the button goes on
// switching it.
TEST(ErpSingleTrial, OverAverageHoldsForAnotherAverage) {
  const std::string dir = qextest::MakeTempDir("erpsingleover");
  const std::string path = WriteIndexRecording(dir, 500, 4000, {1000, 2000}, {2500, 3000});
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenAveraged(wb, path, true);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  ChooseInBox(window->GetErpModeBox(), 0);
  ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
  QAction* over = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (!over && bar->isVisible()) over = widgetextras::FindCommand(bar, TracceEP::CM_OVER_AVERAGE);
  ASSERT_NE(over, nullptr);
  ASSERT_TRUE(over->isChecked());
  erptest::ShowErpPage(window);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  for (char const* name : {"Edges", "Others"}) {
    erptest::ClickRow(page->lvErpList, name);
    ASSERT_STREQ(window->GetAverages().GetMainAvg()->GetName(), name);
    EXPECT_TRUE(over->isChecked()) << name;
    EXPECT_GT(AveragePixels(window), 0) << name << ": no average over the trial";
  }
  rawtest::Choose(wb, TracceEP::CM_OVER_AVERAGE, true);
  EXPECT_FALSE(over->isChecked());
  EXPECT_EQ(AveragePixels(window), 0);
  rawtest::Choose(wb, TracceEP::CM_OVER_AVERAGE, true);
  EXPECT_TRUE(over->isChecked());
  EXPECT_GT(AveragePixels(window), 0);
  wb.client()->CmFileClose();
}

// The recording's date, from its clock, as the recording viewer's traces
// read it: on the status line while the Average Manager asks for the
// averages, and in the copy of a single trial; so also for a native file,
// whose header stores a date text of its own. The copy, picked from the
// menu, leaves the status line on the trial.
TEST(ErpSingleTrial, TheCopyTellsTheDateAndLeavesTheStatusLine) {
  const std::string dir = qextest::MakeTempDir("erpsingledate");
  qextest::NativeSpec native;
  native.rate = 500;
  native.seconds = 8;
  for (int at : {1000, 2000}) native.events.push_back({"S1", Event::Class::Spot, at, at});
  const std::string nativePath = dir + "/dated.qex";
  ASSERT_EQ(qextest::WriteNative(nativePath, native), 0);
  struct Case {
    std::string path;
    std::string date;
  };
  for (Case const& c : {Case{WriteIndexRecording(dir, 500, 4000, {1000, 2000}), "19/12/2026, 23:59:57.000"},
                        Case{nativePath, "7/3/2021, 09:05:00.000"}}) {
    SCOPED_TRACE(c.path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    std::string managed;
    TracceEP* window =
        OpenAveraged(wb, c.path, false, [&managed](TFormMacro*) { managed = rawtest::StatusLine(); });
    ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
    EXPECT_EQ(managed, "Recording date: " + c.date);
    ChooseInBox(window->GetErpModeBox(), 0);
    ASSERT_TRUE(window->GetAverages().IsSingleTrialMode());
    window->setFocus();
    QApplication::processEvents();
    qextest::PressAtFocus(Qt::Key_End);
    const std::string status = window->StatusText();
    ASSERT_NE(status.find("Trial 2/2"), std::string::npos) << status;
    EXPECT_EQ(rawtest::StatusLine(), status);
    const std::string copied = CopyThroughTheMenu(wb, window);
    EXPECT_NE(copied.find("Recording Date: " + c.date + "\n"), std::string::npos) << copied.substr(0, 200);
    EXPECT_EQ(rawtest::StatusLine(), status);
    wb.client()->CmFileClose();
  }
}
