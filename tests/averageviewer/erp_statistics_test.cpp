// The t test between the main and a second average on the user's road:
// File > "ERP Mode Open", two macros in the Average Manager, "Automatic", a
// second average and "t-test" on the "ERP" page of the side bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "../rawviewer/workbench_fixture.h"
#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/recording/eegfileinfo.h"
#include "ttest_recording.h"
#include "viewers/average/maps/erpmaps.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

// A command of the average window, from its toolbars or its menu.
bool Trigger(TracceEP* window, int id) {
  for (int bar : {1, 2})
    if (QAction* a = widgetextras::FindCommand(window->GetToolbar(bar), id); a && a->isEnabled()) {
      a->trigger();
      QApplication::processEvents();
      return true;
    }
  if (QAction* a = widgetextras::FindCommand(window->GetChildMenu(), id); a && a->isEnabled()) {
    a->trigger();
    QApplication::processEvents();
    return true;
  }
  return false;
}

// The second average's first entry chosen and "t-test" ticked on the page.
void CompareWithSecond(TFormListenerErp* page) {
  ASSERT_GT(page->lvErpSecondList->topLevelItemCount(), 0);
  page->lvErpSecondList->topLevelItem(0)->setSelected(true);
  QApplication::processEvents();
  ASSERT_TRUE(page->cbErpStat->isEnabled());
  if (!page->cbErpStat->isChecked()) page->cbErpStat->click();
  QApplication::processEvents();
}

void FileClose(rawtest::Workbench& wb) {
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
}

// The recording of two conditions opened with the "A" and "B" macros; the
// window, or null.
TracceEP* OpenConditions(rawtest::Workbench& wb, std::string const& dir) {
  const std::string path = dir + "/conditions.qex";
  EXPECT_EQ(erptest::WriteTTestRecording(path), 0);
  erptest::SaveMacro("A", "A");
  erptest::SaveMacro("B", "B");
  qextest::InteractiveScope interactive;
  erptest::ChooseMacros({"A", "B"}, averageviewer::ChoiceAutomatic);
  EXPECT_TRUE(erptest::OpenErp(wb, path));
  return erptest::TraceWindow();
}

}  // namespace

// Closing a recording with the t test on, then opening another: the list of
// the first recording's averages is gone with them, and nothing of it is
// compared with the new averages.
TEST(ErpStatistics, ClosingWithTheTestOnThenOpeningAnotherRecording) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string first = erptest::CopyRecording(qextest::MakeTempDir("ttestclose1"));
  const std::string second = erptest::CopyRecording(qextest::MakeTempDir("ttestclose2"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  erptest::SaveMacro("S255", "S255");
  erptest::SaveMacro("S253", "S253");
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255", "S253"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, first));
  }
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetErpPage(), nullptr);
  CompareWithSecond(window->GetErpPage());
  ASSERT_TRUE(window->GetErpPage()->cbErpStat->isChecked());
  FileClose(wb);
  EXPECT_FALSE(GW().m_bDataOpen);
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255", "S253"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, second));
  }
  ASSERT_TRUE(GW().m_bDataOpen);
  window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lvErpList->topLevelItemCount(), 2);
  EXPECT_FALSE(page->cbErpStat->isChecked());
  EXPECT_TRUE(window->GetTraxEP()->GetChnStat().empty());
  // The comparison works again on the new averages.
  CompareWithSecond(page);
  EXPECT_FALSE(window->GetTraxEP()->GetSensorStat().empty());
  FileClose(wb);
}

// Every layout draws the bands of the channels it shows: the pictures with
// the t test on differ from those with it off in the traces, the scalp and
// the channel matrix alike.
TEST(ErpStatistics, BandsShowInEveryLayout) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  TracceEP* window = OpenConditions(wb, qextest::MakeTempDir("ttestbands"));
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  CompareWithSecond(page);
  const struct {
    int command;
    char const* name;
  } layouts[] = {{TracceEP::CM_DISPLAY_ARRAY, "Traces"},
                 {TracceEP::CM_DISPLAY_SCALP, "Scalp"},
                 {TracceEP::CM_DISPLAY_BY_CHN, "Channel Matrix"}};
  for (auto const& layout : layouts) {
    SCOPED_TRACE(layout.name);
    if (window->GetDisplayMode() != layout.command - TracceEP::CM_DISPLAY_ARRAY)
      ASSERT_TRUE(Trigger(window, layout.command));
    ASSERT_EQ(window->GetDisplayMode(), layout.command - TracceEP::CM_DISPLAY_ARRAY);
    if (!page->cbErpStat->isChecked()) page->cbErpStat->click();
    QApplication::processEvents();
    const QImage on = window->grab().toImage();
    if (layout.command == TracceEP::CM_DISPLAY_ARRAY) qextest::SaveShot(wb.frame(), "erp_ttest_traces");
    page->cbErpStat->click();
    QApplication::processEvents();
    const QImage off = window->grab().toImage();
    ASSERT_EQ(on.size(), off.size());
    long long differ = 0;
    for (int y = 0; y < on.height(); ++y)
      for (int x = 0; x < on.width(); ++x) differ += on.pixel(x, y) != off.pixel(x, y);
    EXPECT_GT(differ, 300) << "no statistics band drawn";
  }
  FileClose(wb);
}

// The map sequence's "Statistics" computes p values of the two averages; the
// side bar's "ERP" tab opened afterwards for the first time and a second
// average picked there: the traces show no band while "t-test" is unticked,
// and show them once it is ticked.
TEST(ErpStatistics, BandsFollowTheTTestBoxAfterTheMapSequencesStatistics) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  TracceEP* window = OpenConditions(wb, qextest::MakeTempDir("ttestmapstat"));
  ASSERT_NE(window, nullptr);
  auto* sequence = rawtest::Find<CartoonERP>();
  ASSERT_NE(sequence, nullptr);
  rawtest::Choose(wb, sequence->GetMenuID(), true);
  QApplication::processEvents();
  TComboBoxGadgetEx* mode = sequence->ModeSelector();
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->count(), 3);
  erptest::ChooseInBox(mode, 2);
  ASSERT_EQ(sequence->GetDataMode(), 2);
  rawtest::Choose(wb, window->GetMenuID(), true);
  QApplication::processEvents();
  if (!window->GetSideBar()) window->CreateSideBar();
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  QTabWidget* tabs = window->GetSideBar()->pgSideBar;
  int erp = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == "ERP") erp = i;
  ASSERT_GE(erp, 0);
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(erp).center());
  QApplication::processEvents();
  ASSERT_EQ(tabs->currentIndex(), erp);
  ASSERT_GT(page->lvErpSecondList->topLevelItemCount(), 0);
  erptest::ClickRow(page->lvErpSecondList, page->lvErpSecondList->topLevelItem(0)->text(0));
  ASSERT_TRUE(page->lvErpSecondList->topLevelItem(0)->isSelected());
  ASSERT_TRUE(page->cbErpStat->isEnabled());
  ASSERT_FALSE(page->cbErpStat->isChecked());
  auto bandPixels = [&] {
    window->repaint();
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    long long n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == QColor(255, 212, 212);
    return n;
  };
  EXPECT_EQ(bandPixels(), 0) << "bands drawn with the t-test box unticked";
  QTest::mouseClick(page->cbErpStat, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(page->cbErpStat->isChecked());
  EXPECT_GT(bandPixels(), 0);
  FileClose(wb);
}

// The p values the bands show are those of scipy's t test on the epochs as
// the averages use them (ttest_reference.py beside this file).
TEST(ErpStatistics, TestsTheTrialsAsTheyAreAveraged) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenConditions(wb, qextest::MakeTempDir("ttestref"));
  ASSERT_NE(window, nullptr);
  CompareWithSecond(window->GetErpPage());
  // The sensors' p values (the scalp view's bands) and the channels' (those
  // of the traces and of the channel matrix).
  auto const& stat = window->GetTraxEP()->GetSensorStat();
  auto const& channels = window->GetTraxEP()->GetChnStat();
  std::ifstream ref(QEX_TEST_SOURCE_DIR + "/ttest_reference.txt");
  ASSERT_TRUE(ref.good());
  std::string name;
  int sample = 0;
  double p = 0;
  int compared = 0, baselineHits = 0;
  while (ref >> name >> sample >> p) {
    std::valarray<float> const* mine = nullptr;
    for (auto const& [sensor, values] : stat)
      if (sensor && sensor->GetName() == name) mine = &values;
    ASSERT_NE(mine, nullptr) << name;
    ASSERT_LT(static_cast<size_t>(sample), mine->size()) << name;
    std::valarray<float> const* channel = nullptr;
    for (auto const& [c, values] : channels)
      if (c && (c->GetLabel() == name || c->GetLabel().rfind(name + "-", 0) == 0)) channel = &values;
    ASSERT_NE(channel, nullptr) << name;
    ASSERT_LT(static_cast<size_t>(sample), channel->size()) << name;
    EXPECT_NEAR((*channel)[static_cast<size_t>(sample)], (*mine)[static_cast<size_t>(sample)], 1e-6) << name;
    const double q = (*mine)[static_cast<size_t>(sample)];
    EXPECT_NEAR(std::log10(std::max(q, 1e-30)), std::log10(std::max(p, 1e-30)), 0.02)
        << name << " sample " << sample << ": " << q << " against " << p;
    // The trigger lies at sample 25: nothing before it may differ where scipy finds no difference.
    if (sample < 25 && q < 0.05 && p >= 0.05) ++baselineHits;
    ++compared;
  }
  EXPECT_EQ(compared, 3 * 125);
  EXPECT_EQ(baselineHits, 0);
  FileClose(wb);
}

// A baseline-corrected average compared with an uncorrected one: the rows the
// trace derives (time marker, global field power, average reference) get no
// band, the electrodes' rows do.
TEST(ErpStatistics, DerivedRowsAreNotTested) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  const std::string dir = qextest::MakeTempDir("ttestderived");
  const std::string path = dir + "/conditions.qex";
  ASSERT_EQ(erptest::WriteTTestRecording(path), 0);
  erptest::SaveMacro("A", "A");
  erptest::SaveMacro("B", "B", [](ErpMacroType& macro) { macro.m_BaselineEnable = false; });
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"A", "B"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  CompareWithSecond(window->GetErpPage());
  TraxEP* trax = window->GetTraxEP();
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  int derived = 0, electrodes = 0;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i) {
    ChnType const* c = trace->GetChn(i);
    SensorType const* p = c->GetSensorPos();
    ASSERT_NE(p, nullptr);
    if (p->IsVirtual()) {
      ++derived;
      EXPECT_EQ(trax->ChnStatOf(c), nullptr) << c->GetLabel();
    } else {
      ++electrodes;
      EXPECT_NE(trax->ChnStatOf(c), nullptr) << c->GetLabel();
    }
  }
  EXPECT_GT(derived, 0) << "the montage shows derived rows";
  EXPECT_GT(electrodes, 0);
  for (auto const& [sensor, p] : trax->GetSensorStat())
    EXPECT_FALSE(sensor->IsVirtual()) << sensor->GetName();
  FileClose(wb);
}
