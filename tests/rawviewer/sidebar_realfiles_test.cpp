// The side bar of the recording viewer's trace window on recordings written by
// other programs, opened through the workbench as a user does, with a picture
// of every tab.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "plotpanes/traccebase.h"
#include "support/test_shots.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/formlistenersensors.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "workbench_fixture.h"

namespace {

// The trace window of the recording at path, or null.
TracceEx* OpenTraceWindow(rawtest::Workbench& wb, std::string const& path) {
  // A failed open is only recorded here, not fatal, since a function that returns a value cannot
  // use ASSERT. The caller's null check on the result then ends the test.
  EXPECT_TRUE(wb.Open(path));
  if (GW().GetNumWindows() < 1) return nullptr;
  auto* window = dynamic_cast<TracceEx*>(*GW().GetWinBegin());
  // The side bar is made only if the window has none yet. Events are processed afterwards so that
  // the bar is laid out before a test reads it.
  if (window && !window->GetSideBar()) window->CreateSideBar();
  QApplication::processEvents();
  return window;
}

// Joins the first three columns of each top-level row, such as "type A/State/3", in the order
// shown, so one comparison covers content, order and number of rows.
std::vector<std::string> Rows(QTreeWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    rows.push_back((row->text(0) + "/" + row->text(1) + "/" + row->text(2)).toStdString());
  }
  return rows;
}

}  // namespace

TEST(SideBarRealFiles, EdfAnnotationsListTheirTypesAndEveryTabIsShown) {
  // Declared before the workbench, so it is destroyed after it and still exists while the
  // workbench shuts down.
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  const std::string path = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TracceEx* window = OpenTraceWindow(wb, path);
  ASSERT_NE(window, nullptr);
  TSideBarFormTrax* bar = window->GetSideBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetPageCount(), 4);
  std::vector<std::string> tabs;
  for (int i = 0; i < 4; ++i) tabs.push_back(bar->pgSideBar->tabText(i).toStdString());
  EXPECT_EQ(tabs, (std::vector<std::string>{"Channels", "Sensors", "Events", "Processors"}));
  EXPECT_EQ(bar->pgSideBar->currentIndex(), 0);

  TFormListenerEvents* events = window->GetEventsPage();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(Rows(events->lvEventType),
            (std::vector<std::string>{"start/Spot/1", "type A/State/3", "type B/Spot/1"}));
  // One row for each event of the ticked types: 1 + 3 + 1 from the counts above.
  EXPECT_EQ(events->Instances()->rowCount(), 5);
  events->cbEventStates->setChecked(false);
  // QCheckBox::setChecked emits toggled but not clicked, so the click handler is called by hand
  // after each change of the box.
  events->cbEventStatesClick();
  EXPECT_EQ(Rows(events->lvEventType), (std::vector<std::string>{"start/Spot/1", "type B/Spot/1"}));
  events->cbEventStates->setChecked(true);
  events->cbEventStatesClick();

  // The mean remover's live form under the processors.
  TFormListenerProc* procs = window->GetProcPage();
  ASSERT_NE(procs, nullptr);
  // Only a checked row qualifies, as the family may also hold processors that are switched off.
  // With several matches the last one stays current.
  for (int i = 0; i < procs->lvProcessors->topLevelItemCount(); ++i)
    if (procs->lvProcessors->topLevelItem(i)->text(1) == "Cephalic Processor" &&
        procs->lvProcessors->topLevelItem(i)->checkState(0) == Qt::Checked)
      procs->lvProcessors->setCurrentItem(procs->lvProcessors->topLevelItem(i));
  EXPECT_NE(procs->GetLiveForm(), nullptr);

  for (int i = 0; i < bar->GetPageCount(); ++i) {
    bar->pgSideBar->setCurrentIndex(i);
    // The page just chosen gets its pending layout and paint events before the picture is taken;
    // otherwise the shot could show the previous tab.
    QApplication::processEvents();
    const std::string name = "sidebar_tab_" + bar->pgSideBar->tabText(i).toLower().toStdString();
    qextest::SaveShot(wb.frame(), name.c_str());
  }
}

TEST(SideBarRealFiles, BdfSensorsAreCountedAndListed) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  const std::string path = rawtest::SharedFile("bdf/test.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TracceEx* window = OpenTraceWindow(wb, path);
  ASSERT_NE(window, nullptr);
  TFormListenerSensors* sensors = window->GetSensorsPage();
  ASSERT_NE(sensors, nullptr);
  EXPECT_EQ(sensors->ebRealSensors->text(), "73");
  const std::string text = sensors->ExportText();
  // rfind with position 0 matches only at the start of the text, so this checks the header line
  // without reading on.
  EXPECT_EQ(text.rfind("Name\tAlias\tType\tSR\tX\tY\n", 0), 0u);
  EXPECT_NE(text.back(), '\n');
}
