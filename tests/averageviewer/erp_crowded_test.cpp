// The average of a recording of many channels, opened through File > "ERP
// Mode Open": the traces keep to their rows as the recording viewer's do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/widgetextras/commands.h"

// edf/test.edf holds 139 channels: the average window shows as many as its
// traces' area holds apart (brain signals first), at a sensitivity at which
// nine in ten of them keep their average inside their own row.
TEST(ErpCrowded, ManyChannelsKeepToTheirRows) {
  const std::string shared = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  // A copy of its own: the averages offered for saving at the close go beside it.
  const std::string path = qextest::MakeTempDir("erpcrowded") + "/test.edf";
  std::filesystem::copy_file(shared, path, std::filesystem::copy_options::overwrite_existing);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  // The Builder's default: no baseline correction.
  erptest::SaveMacro("Type B", "type B", [](ErpMacroType& macro) { macro.m_BaselineEnable = false; });
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"Type B"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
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
  qextest::SaveShot(wb.frame(), "erp_average_139_channels");
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}
