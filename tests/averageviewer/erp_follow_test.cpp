// What the average window shows follows every change of the averages on the
// user's road: File > "ERP Mode Open" with two macros in the Average
// Manager, trials rejected in "Select Trials...", all disabled, a new pair
// started, and the main average chosen on the toolbar or on the "ERP" page.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <string>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/recording/eegfileinfo.h"
#include "ttest_recording.h"
#include "viewers/average/building/formselecttrials.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/commands.h"

namespace {

// A command of the average window's "Averages" menu.
void Menu(TracceEP* window, int id) {
  QAction* a = widgetextras::FindCommand(window->GetChildMenu(), id);
  ASSERT_NE(a, nullptr) << id;
  ASSERT_TRUE(a->isEnabled()) << id;
  a->trigger();
  QApplication::processEvents();
}

void FileClose(rawtest::Workbench& wb) {
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE)) {
    close->trigger();
    QApplication::processEvents();
  }
}

// "Select Trials..." answered as a user answers it: the first `count` trials
// selected in the list, "Reject" from the list's menu, then OK.
void RejectInSelectTrials(TracceEP* window, int count) {
  qextest::AnswerLater<TFormSelectTrials>([count](TFormSelectTrials* form) {
    for (int i = 0; i < count && i < form->lvTrials->topLevelItemCount(); ++i)
      form->lvTrials->topLevelItem(i)->setSelected(true);
    form->UserRejectSelected1->trigger();
    form->BitBtnOK->click();
  });
  Menu(window, TracceEP::CM_SELECT_TRIALS);
}

AverageTypeBase* Named(ListAvg& list, std::string const& name) {
  for (AverageTypeBase* a : list)
    if (name == a->GetName()) return a;
  return nullptr;
}

// The averages of the average window.
ListAvg& Averages() { return erptest::TraceWindow()->GetAverages(); }

// The p values of the drawer's sensors, by name.
std::map<std::string, std::valarray<float>> DrawnP(TracceEP* window) {
  std::map<std::string, std::valarray<float>> p;
  for (auto const& [sensor, values] : window->GetTraxEP()->GetSensorStat()) p[sensor->GetName()] = values;
  return p;
}

// What the pair's trials give now, sensor by sensor, in double precision.
std::map<std::string, std::vector<double>> ExpectedP(AverageTypeBase const& main,
                                                     AverageTypeBase const& second) {
  std::map<std::string, std::vector<double>> p;
  for (auto const& [sensor, a] : main.GetSensorBuffers())
    if (AvgBuffer const* b = second.GetBuffer(sensor); b && !sensor->IsVirtual())
      p[sensor->GetName()] = tracecore::ComparePerSample(a, *b);
  return p;
}

// The drawer holds the p values of the main and the second average as their
// trials stand.
void ExpectBandsOf(TracceEP* window, AverageTypeBase const& main, AverageTypeBase const& second) {
  const auto drawn = DrawnP(window);
  const auto expected = ExpectedP(main, second);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(drawn.size(), expected.size());
  for (auto const& [name, p] : expected) {
    auto it = drawn.find(name);
    ASSERT_NE(it, drawn.end()) << name;
    ASSERT_EQ(it->second.size(), p.size()) << name;
    for (size_t k = 0; k < p.size(); ++k)
      ASSERT_NEAR(it->second[k], p[k], 1e-5 + 1e-3 * p[k]) << name << " sample " << k;
  }
}

// The recording of two conditions opened with the "A" and "B" macros (A
// measures the amplitude at Cz at 300 ms); A is the main average, B the
// second, and the t test is on. The window, or null.
TracceEP* OpenComparing(rawtest::Workbench& wb, std::string const& dir) {
  wb.frame()->resize(1400, 1000);
  const std::string path = dir + "/conditions.qex";
  EXPECT_EQ(erptest::WriteTTestRecording(path), 0);
  erptest::SaveMacro("A", "A", [](ErpMacroType& macro) {
    auto m = std::make_unique<ErpMeasMacro>("");
    m->SetSensP({"Cz"});
    m->SetMeasMode(0);
    m->SetMeasType(ErpMeas::Amplitude);
    m->Peak1().SetTime(300);
    m->Peak1().SetRange(0);
    macro.m_Measures.push_back(std::move(m));
  });
  erptest::SaveMacro("B", "B");
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"A", "B"}, averageviewer::ChoiceAutomatic);
    if (!erptest::OpenErp(wb, path)) return nullptr;
  }
  TracceEP* window = erptest::TraceWindow();
  if (!window || !window->GetErpPage()) return nullptr;
  TFormListenerErp* page = window->GetErpPage();
  // A chosen on the page, B as the second average, then "t-test".
  erptest::ShowErpPage(window);
  erptest::ClickRow(page->lvErpList, "A");
  erptest::ClickRow(page->lvErpSecondList, "B");
  page->cbErpStat->click();
  QApplication::processEvents();
  return page->cbErpStat->isChecked() ? window : nullptr;
}

}  // namespace

// The bands are those of the trials the averages hold after every change:
// trials rejected in Select Trials, all trials disabled, and a new pair.
TEST(ErpFollow, BandsFollowTheTrialsAndThePair) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenComparing(wb, qextest::MakeTempDir("erpfollowbands"));
  ASSERT_NE(window, nullptr);
  AverageTypeBase* a = Named(Averages(), "A");
  AverageTypeBase* b = Named(Averages(), "B");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(Averages().GetMainAvg(), a);
  ASSERT_EQ(Averages().GetSecondAvg(), b);
  const size_t trials = a->GetNumTrials();
  ASSERT_EQ(trials, static_cast<size_t>(erptest::kTTestTrials / 2));
  ExpectBandsOf(window, *a, *b);
  const auto before = DrawnP(window);

  // All trials of A but two rejected.
  RejectInSelectTrials(window, static_cast<int>(trials) - 2);
  ASSERT_EQ(a->GetNumAccepted(0), 2u);
  EXPECT_NE(window->StatusText().find("Accepted: 2/" + std::to_string(trials)), std::string::npos)
      << window->StatusText();
  EXPECT_TRUE(window->GetErpPage()->cbErpStat->isChecked());
  ExpectBandsOf(window, *a, *b);
  EXPECT_NE(DrawnP(window).at("Cz")[80], before.at("Cz")[80]) << "the bands of the 2 trials, not the 30";
  qextest::SaveShot(wb.frame(), "erp_bands_after_rejection");

  // Disabling every trial leaves nothing to compare: no bands.
  Menu(window, TracceEP::CM_DISABLE_ALL);
  ASSERT_EQ(a->GetNumAccepted(0), 0u);
  EXPECT_FALSE(window->GetErpPage()->cbErpStat->isChecked());
  EXPECT_TRUE(window->GetTraxEP()->GetSensorStat().empty());
  EXPECT_TRUE(window->GetTraxEP()->GetChnStat().empty());
  Menu(window, TracceEP::CM_ENABLE_ALL);
  window->GetErpPage()->cbErpStat->click();
  QApplication::processEvents();
  ASSERT_TRUE(window->GetErpPage()->cbErpStat->isChecked());
  ExpectBandsOf(window, *a, *b);

  // Start New Average with another pair (B again, then A): the new main
  // average is compared with the second the page shows, at once.
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"A", "B"}, averageviewer::ChoiceAutomatic);
    Menu(window, TracceEP::CM_NEW_AVERAGE);
  }
  ASSERT_EQ(Averages().size(), 4u);
  AverageTypeBase* main = Averages().GetMainAvg();
  AverageTypeBase* second = Averages().GetSecondAvg();
  ASSERT_TRUE(main && second);
  EXPECT_NE(main, a);
  EXPECT_NE(main, b);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_TRUE(page->cbErpStat->isChecked());
  ASSERT_EQ(page->lvErpSecondList->selectedItems().size(), 1);
  EXPECT_EQ(page->lvErpSecondList->selectedItems().front()->data(0, Qt::UserRole).value<void*>(),
            static_cast<void*>(second));
  ExpectBandsOf(window, *main, *second);
  FileClose(wb);
}

// The "ERP" page shows the counts and the measure of the trials the average
// holds after Select Trials, as "To Clipboard" copies them.
TEST(ErpFollow, PageCountsAndMeasuresFollowTheTrials) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenComparing(wb, qextest::MakeTempDir("erpfollowpage"));
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  auto rowOf = [page](char const* name) -> QTreeWidgetItem* {
    for (int i = 0; i < page->lvErpList->topLevelItemCount(); ++i)
      if (page->lvErpList->topLevelItem(i)->text(0) == name) return page->lvErpList->topLevelItem(i);
    return nullptr;
  };
  ASSERT_NE(rowOf("A"), nullptr);
  EXPECT_EQ(rowOf("A")->text(1), "30/30  (100.0 %)");
  ASSERT_EQ(page->lvMeasures->topLevelItemCount(), 1);
  const QString value30 = page->lvMeasures->topLevelItem(0)->text(1);

  RejectInSelectTrials(window, 3);
  ASSERT_NE(rowOf("A"), nullptr);
  EXPECT_EQ(rowOf("A")->text(1), "27/30  (90.0 %)");
  ASSERT_EQ(page->lvMeasures->topLevelItemCount(), 1);
  const QString shown = page->lvMeasures->topLevelItem(0)->text(1);
  EXPECT_NE(shown, value30);
  // The value copied is the one shown (the copy's value column holds the
  // number alone).
  page->BtnMeasCopy->click();
  const QString copied = QApplication::clipboard()->text();
  const QString number = shown.left(shown.indexOf(QRegularExpression("[^-0-9.]")));
  ASSERT_FALSE(number.isEmpty()) << shown.toStdString();
  EXPECT_TRUE(copied.contains(number)) << copied.toStdString() << " / " << shown.toStdString();
  FileClose(wb);
}

// The main average is one choice: chosen on the page, the toolbar's box, the
// status line and the commands take it; chosen in the box, the page does.
TEST(ErpFollow, ToolbarAndPageShowOneMainAverage) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenComparing(wb, qextest::MakeTempDir("erpfollowmain"));
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  PComboBoxEx* box = window->GetTrialBox();
  ASSERT_NE(box, nullptr);
  AverageTypeBase* a = Named(Averages(), "A");
  AverageTypeBase* b = Named(Averages(), "B");
  auto pageMain = [page]() -> QString {
    auto items = page->lvErpList->selectedItems();
    return items.size() == 1 ? items.front()->text(0) : QString();
  };
  ASSERT_EQ(pageMain(), "A");
  ASSERT_TRUE(box->currentText().startsWith("A - ")) << box->currentText().toStdString();

  // B on the page.
  erptest::ClickRow(page->lvErpList, "B");
  EXPECT_EQ(Averages().GetMainAvg(), b);
  EXPECT_TRUE(box->currentText().startsWith("B - ")) << box->currentText().toStdString();
  EXPECT_EQ(window->StatusText().rfind("B: ", 0), 0u) << window->StatusText();
  // Disable All acts on B, the average shown as the main one everywhere.
  Menu(window, TracceEP::CM_DISABLE_ALL);
  EXPECT_EQ(b->GetNumAccepted(0), 0u);
  EXPECT_EQ(a->GetNumAccepted(0), a->GetNumTrials());
  Menu(window, TracceEP::CM_ENABLE_ALL);

  // A picked in the toolbar's box: the list dropped down, its row clicked.
  QTest::mouseClick(box, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(box->view()->isVisible());
  // The list takes no click as quick as a double click after it dropped down.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  const QRect row = box->view()->visualRect(box->model()->index(0, 0));
  QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, row.center());
  QApplication::processEvents();
  EXPECT_EQ(Averages().GetMainAvg(), a);
  EXPECT_TRUE(box->currentText().startsWith("A - ")) << box->currentText().toStdString();
  EXPECT_EQ(pageMain(), "A");
  EXPECT_EQ(window->GetTraxEP()->GetAverage1(), a);
  FileClose(wb);
}
