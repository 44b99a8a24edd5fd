// The average of a recording of many channels, opened through File > "ERP
// Mode Open": the traces keep to their rows as the recording viewer's do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "qexformat/native_fixture.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"

namespace {

// edf/test.edf copied into a folder of its own (the averages offered for saving at the close go
// beside it) and opened through "ERP Mode Open" in a 1400 x 1000 workbench, its "type B" trials
// averaged with the Builder's default of no baseline correction.
bool OpenTypeBAverage(rawtest::Workbench& wb, std::string const& shared, char const* folder) {
  const std::string path = qextest::MakeTempDir(folder) + "/test.edf";
  std::filesystem::copy_file(shared, path, std::filesystem::copy_options::overwrite_existing);
  wb.frame()->resize(1400, 1000);
  erptest::SaveMacro("Type B", "type B", [](ErpMacroType& macro) { macro.m_BaselineEnable = false; });
  qextest::InteractiveScope interactive;
  erptest::ChooseMacros({"Type B"}, averageviewer::ChoiceAutomatic);
  return erptest::OpenErp(wb, path);
}

// The traces the recording computes (time marker, average reference, global
// field power) are no channels of it: the Channels page does not count them.
bool Computed(EEGTraceInfoType const* trace, ChnType const* chn) {
  SensorType const* active = chn ? chn->GetSensorPos() : nullptr;
  return active && (active == trace->GetSensorTM() || active == trace->GetSensorAR() ||
                    active == trace->GetSensorGFP());
}

// The channels the page lists, and of them those whose row is unticked.
std::pair<int, int> ListedAndUnticked(TFormListenerChn* page, EEGTraceInfoType const* trace) {
  int listed = 0, unticked = 0;
  for (int i = 0; i < page->lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = page->lvChannels->topLevelItem(i);
    if (Computed(trace, static_cast<ChnType const*>(row->data(0, Qt::UserRole).value<void*>()))) continue;
    ++listed;
    unticked += row->checkState(0) == Qt::Unchecked;
  }
  return {listed, unticked};
}

}  // namespace

// edf/test.edf holds 139 channels: the average window shows as many as its
// traces' area holds apart (brain signals first), at a sensitivity at which
// nine in ten of them keep their average inside their own row.
TEST(ErpCrowded, ManyChannelsKeepToTheirRows) {
  const std::string shared = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenTypeBAverage(wb, shared, "erpcrowded"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->GetNumAccepted(0), 0u);
  QApplication::processEvents();
  window->grab();
  QApplication::processEvents();
  EEGTraceInfoType* trace = window->GetRecording() ? window->GetRecording()->GetTIT() : nullptr;
  ASSERT_NE(trace, nullptr);
  ASSERT_GE(trace->GetNumTraces(), 139u);
  TraxEP* trax = window->GetTraxEP();
  const QRect grid = trax->GetGridRect();
  std::vector<ChnType*> shown;
  bool brainHidden = false, otherShown = false;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i) {
    ChnType* c = trace->GetChn(i);
    if (c->GetShow()) shown.push_back(c);
    const bool brain = c->GetType() & 0x20000;
    brainHidden = brainHidden || (brain && !c->GetShow());
    otherShown = otherShown || (!brain && c->GetShow());
  }
  ASSERT_GT(shown.size(), 8u);
  EXPECT_LT(shown.size(), trace->GetNumTraces());
  const double lane = static_cast<double>(grid.height()) / static_cast<double>(shown.size() + 1);
  // Rows of three quarters of a line of the window's text at least: the
  // labels stand apart.
  EXPECT_GE(lane, 0.75 * QFontMetrics(window->font()).height() - 1.0)
      << shown.size() << " rows in " << grid.height() << " pixels";
  EXPECT_FALSE(brainHidden && otherShown) << "brain signals come first";
  const auto params = trax->GetChnToDrawParamsMap();
  int within = 0, drawn = 0;
  for (ChnType* c : shown) {
    AvgBuffer const* b = trax->BufferOf(main, c);
    if (!b || b->size() < 2) continue;
    std::vector<double> values;
    for (MeanAndVar const& v : *b) values.push_back(v.GetMean());
    std::sort(values.begin(), values.end());
    const double spread = values[values.size() * 98 / 100] - values[values.size() * 2 / 100];
    within += spread * params.at(c).m_PixPerUnit <= lane;
    ++drawn;
  }
  ASSERT_GT(drawn, 8);
  EXPECT_GE(within * 10, drawn * 9) << within << " of " << drawn;
  // The Channels page says how many the traces leave out.
  TFormListenerChn* page = window->GetChnPage();
  ASSERT_NE(page, nullptr);
  int hidden = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
    hidden += !Computed(trace, trace->GetChn(i)) && !trace->GetChn(i)->GetShow();
  auto const [listed, unticked] = ListedAndUnticked(page, trace);
  ASSERT_LT(listed, page->lvChannels->topLevelItemCount()) << "the computed traces are listed";
  EXPECT_EQ(unticked, hidden);
  EXPECT_TRUE(page->lbChnHidden->isVisible());
  EXPECT_EQ(page->lbChnHidden->text().toStdString(),
            std::to_string(unticked) + " of " + std::to_string(listed) + " channels not shown");
  qextest::SaveShot(wb.frame(), "erp_average_139_channels");
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// Its A and B rows have generic labels, typed Unknown: their averages are
// drawn at a scale their spread fits, not at the recording's 100 µV/mm at
// which they lie flat, in the traces and in the channel matrix alike.
TEST(ErpCrowded, UnknownTypedChannelsShowTheirCurves) {
  const std::string shared = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenTypeBAverage(wb, shared, "erpunknown"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  QApplication::processEvents();
  window->grab();
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  TraxEP* trax = window->GetTraxEP();
  const double lane =
      static_cast<double>(trax->GetGridRect().height()) / static_cast<double>(trax->GetNumDisplayed() + 1);
  const auto params = trax->GetChnToDrawParamsMap();
  std::vector<double> heights;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i) {
    ChnType* c = trace->GetChn(i);
    AvgBuffer const* b = trax->BufferOf(main, c);
    if (c->GetType() != 0x2000000 || !c->GetShow() || !b || b->size() < 2) continue;
    std::vector<double> values;
    for (MeanAndVar const& v : *b) values.push_back(v.GetMean());
    std::sort(values.begin(), values.end());
    heights.push_back((values[values.size() * 98 / 100] - values[values.size() * 2 / 100]) *
                      params.at(c).m_PixPerUnit);
  }
  ASSERT_GE(heights.size(), 16u);
  std::sort(heights.begin(), heights.end());
  EXPECT_GE(heights[heights.size() / 2], lane / 4) << "pixels of a row of " << lane;

  // The channel matrix's first page holds A1 to A6, at the scale of their
  // rows: their curves in the macro's colour are no flat lines.
  QAction* matrix = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_DISPLAY_BY_CHN);
  ASSERT_NE(matrix, nullptr);
  matrix->trigger();
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  qextest::SaveShot(wb.frame(), "erp_matrix_unknown_typed");
  const QColor curve = widgetextras::FromColorRef(main->GetMacro()->m_Color);
  ASSERT_FALSE(trax->GetChnRegions().empty());
  for (auto const& [c, region] : trax->GetChnRegions()) {
    ASSERT_EQ(c->GetType(), 0x2000000) << c->GetLabel();
    const int h = region.m_height * 970 / 1000, w = region.m_width * 970 / 1000;
    int top = image.height(), bottom = -1;
    for (int y = region.m_cy - h / 2; y < region.m_cy + h / 2; ++y)
      for (int x = region.m_cx - w / 2 + 2; x < region.m_cx + w / 2 - 2; ++x)
        if (image.pixelColor(x, y) == curve) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    EXPECT_GE(bottom - top, std::max(6, h / 40))
        << c->GetLabel() << ": a curve of " << bottom - top << " pixels in " << h;
  }
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// A few channels of generic labels, typed Unknown, fit the traces' area at
// any scale: their average of a 10 µV response still opens at the scale its
// spread fits, not flat at their type's 100 µV/mm.
TEST(ErpCrowded, FewUnknownTypedChannelsShowTheirCurves) {
  const std::string path = qextest::MakeTempDir("erpgeneric") + "/generic.qex";
  qextest::NativeSpec spec;
  spec.rate = 250;
  spec.seconds = 40;
  spec.sensors = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
  spec.sensorType = 0x2000000;
  spec.value = [](int i, long long k) {
    const long long d = k % 500;
    return static_cast<float>(d < 100 ? 10.0 * std::sin(3.14159265358979 * static_cast<double>(d) / 100.0)
                                      : 0.0) +
           0.5f * static_cast<float>(i);
  };
  for (int at = 500; at < 9500; at += 500) spec.events.push_back({"S", Event::Class::Spot, at, at});
  ASSERT_EQ(qextest::WriteNative(path, spec), 0);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenAveraged(wb, path, "S", "S");
  ASSERT_NE(window, nullptr);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->GetNumAccepted(0), 10u);
  QApplication::processEvents();
  window->grab();
  qextest::SaveShot(wb.frame(), "erp_average_generic_labels");
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  TraxEP* trax = window->GetTraxEP();
  const double lane =
      static_cast<double>(trax->GetGridRect().height()) / static_cast<double>(trax->GetNumDisplayed() + 1);
  const auto params = trax->GetChnToDrawParamsMap();
  int checked = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i) {
    ChnType* c = trace->GetChn(i);
    if (c->GetType() != 0x2000000) continue;
    ASSERT_TRUE(c->GetShow()) << c->GetLabel();
    // The 10 µV response takes a good part of its row, and stays in it.
    const double height = 10.0 * params.at(c).m_PixPerUnit;
    EXPECT_GE(height, lane / 5) << c->GetLabel() << ": " << height << " pixels of a row of " << lane;
    EXPECT_LE(height, lane) << c->GetLabel();
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// The fitting leaves out what a smaller window has no room for, and only
// until it has the room again: the channels shown at first are shown again
// once the window is back at its size.
TEST(ErpCrowded, ShrinkingTheWindowKeepsTheChannelsShown) {
  const std::string shared = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenTypeBAverage(wb, shared, "erpshrink"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      window->grab();
    }
    QApplication::processEvents();
  };
  auto shownNow = [trace] {
    std::vector<std::string> shown;
    for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
      if (trace->GetChn(i)->GetShow()) shown.push_back(trace->GetChn(i)->GetLabel());
    return shown;
  };
  TFormListenerChn* page = window->GetChnPage();
  ASSERT_NE(page, nullptr);
  EEGTraceInfoType const* recorded = window->GetRecording()->GetTIT();
  auto unticked = [page, recorded] { return ListedAndUnticked(page, recorded).second; };
  settle();
  const std::vector<std::string> first = shownNow();
  const int leftOut = unticked();
  ASSERT_GT(leftOut, 0);
  wb.frame()->resize(1000, 650);
  settle();
  EXPECT_LT(shownNow().size(), first.size()) << "a smaller window shows fewer";
  EXPECT_GT(unticked(), leftOut);
  wb.frame()->resize(1400, 1000);
  settle();
  // The bars may leave the traces a line more than at the first layout.
  const std::vector<std::string> again = shownNow();
  for (std::string const& label : first)
    EXPECT_NE(std::find(again.begin(), again.end(), label), again.end()) << label << " is left out";
  EXPECT_LE(unticked(), leftOut);
  EXPECT_EQ(page->lbChnHidden->text().toStdString(),
            std::to_string(unticked()) + " of " + std::to_string(ListedAndUnticked(page, recorded).first) +
                " channels not shown");
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// The Channels page counts what the view shown leaves out: the channels the
// traces' fitting unticked, the channels without an electrode's box in the
// scalp, none in the channel matrix (it pages through all). The count of
// the traces is the same again at the same size, after the window's frame
// was restored and maximised again.
TEST(ErpCrowded, TheCountFollowsTheViewShown) {
  const std::string shared = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenTypeBAverage(wb, shared, "erpcount"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      window->grab();
    }
    QApplication::processEvents();
  };
  auto command = [&](int id) {
    QAction* action = widgetextras::FindCommand(window->GetChildMenu(), id);
    ASSERT_TRUE(action && action->isEnabled()) << id;
    action->trigger();
    settle();
  };
  wb.frame()->resize(1400, 1000);
  settle();
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  TFormListenerChn* page = window->GetChnPage();
  ASSERT_NE(page, nullptr);
  const int all = ListedAndUnticked(page, trace).first;
  auto said = [page] {
    return page->lbChnHidden->isVisible() ? page->lbChnHidden->text().toStdString() : "";
  };
  auto count = [all](int n) {
    return std::to_string(n) + " of " + std::to_string(all) + " channels not shown";
  };
  int unticked = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
    unticked += !Computed(trace, trace->GetChn(i)) && !trace->GetChn(i)->GetShow();
  ASSERT_GT(unticked, 0);
  const std::string traces = said();
  EXPECT_EQ(traces, count(unticked));
  const int grid = window->GetTraxEP()->GetGridRect().height();

  command(TracceEP::CM_DISPLAY_SCALP);
  std::set<SensorType const*> boxed;
  for (auto const& [sensor, region] : window->GetTraxEP()->GetSensorRegions()) boxed.insert(sensor);
  ASSERT_GT(boxed.size(), 10u);
  int without = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
    without += !Computed(trace, trace->GetChn(i)) && !boxed.count(trace->GetChn(i)->GetSensorPos());
  ASSERT_GT(without, 0);
  EXPECT_EQ(said(), count(without));
  command(TracceEP::CM_DISPLAY_BY_CHN);
  EXPECT_EQ(said(), "");
  command(TracceEP::CM_DISPLAY_ARRAY);
  EXPECT_EQ(said(), traces);

  // The window's frame restored and maximised again, as its title bar's
  // buttons do: the same traces' area, the same count.
  QMdiSubWindow* host = window->GetHost();
  ASSERT_NE(host, nullptr);
  host->showNormal();
  settle();
  host->showMaximized();
  settle();
  EXPECT_EQ(window->GetTraxEP()->GetGridRect().height(), grid);
  EXPECT_EQ(said(), traces);
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// 34 EEG channels whose averages swing 2 mV: at the viewer's 2 µV/mm each
// would cross the whole page, so the first picture takes a step at which
// nine in ten keep inside their own row.
TEST(ErpCrowded, AnAverageOfMillivoltsOpensAtAStepThePageShows) {
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 44;
  spec.sensors.clear();
  for (int i = 1; i <= 34; ++i) spec.sensors.push_back("E" + std::to_string(i));
  for (int t = 1; t <= 20; ++t) spec.events.push_back({"S1", Event::Class::Spot, t * 512, t * 512});
  spec.value = [](int s, long long k) {
    return static_cast<float>((1500.0 + 20.0 * s) *
                              std::sin(2 * M_PI * 3 * static_cast<double>(k % 512) / 256.0));
  };
  const std::string path = qextest::MakeTempDir("erpmillivolts") + "/mv.qex";
  ASSERT_EQ(qextest::WriteNative(path, spec), 0);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenAveraged(wb, path, "S1 mV", "S1");
  ASSERT_NE(window, nullptr);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->GetNumAccepted(0), 10u);
  QApplication::processEvents();
  window->grab();
  QApplication::processEvents();
  TraxEP* trax = window->GetTraxEP();
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  const double lane =
      static_cast<double>(trax->GetGridRect().height()) / static_cast<double>(trax->GetNumDisplayed() + 1);
  const auto params = trax->GetChnToDrawParamsMap();
  int within = 0, drawn = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i) {
    ChnType* c = trace->GetChn(i);
    AvgBuffer const* b = c && c->GetShow() ? trax->BufferOf(main, c) : nullptr;
    if (!b || b->size() < 2 || c->GetType() != TracceEP::kEEGSensors) continue;
    std::vector<double> values;
    for (MeanAndVar const& v : *b) values.push_back(v.GetMean());
    std::sort(values.begin(), values.end());
    const double spread = values[values.size() * 98 / 100] - values[values.size() * 2 / 100];
    within += spread * params.at(c).m_PixPerUnit <= lane;
    ++drawn;
    EXPECT_NE(c->GetSens(), Sens::uV2) << c->GetLabel();
  }
  ASSERT_GE(drawn, 30);
  EXPECT_GE(within * 10, drawn * 9) << within << " of " << drawn << " in rows of " << lane;
  qextest::SaveShot(wb.frame(), "erp_average_millivolts");
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}
