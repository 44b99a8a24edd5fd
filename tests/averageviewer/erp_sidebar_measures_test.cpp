// The "Measures" group of the side bar's ERP page on the user's road: File >
// "ERP Mode Open" on brainvision/test.vhdr with an average whose macro holds
// a measure, then "Config...", "To Clipboard", "Edit...", the latency form of
// a double click on the measure's mark and "Delete...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "erp_workbench.h"
#include "platform/os/msgsink.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/averaging/erpmeasures.h"
#include "viewers/average/building/formerpmeasures.h"
#include "viewers/average/measures/formerpmeasadjust.h"
#include "viewers/average/sidebar/erpmeasclipcfg.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "widgets/widgetextras/commands.h"

namespace {

// Answers every box Yes, keeping their texts.
struct YesToBoxes {
  std::vector<std::string> texts;
  platform::BoxSink previous;
  YesToBoxes() {
    previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      texts.push_back(r.text);
      return platform::BoxAnswer::Yes;
    });
  }
  ~YesToBoxes() { platform::SetBoxSink(previous); }
};

}  // namespace

TEST(ErpSideBarMeasures, ConfigCopyEditAdjustAndDelete) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpsidemeas"));
  YesToBoxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenS255MeasuringCz(wb, path);
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->lvMeasures->topLevelItemCount(), 1);
  // The marks are drawn over the traces of the window's first layout.
  window->grab();
  qextest::SaveShot(wb.frame(), "erp_sidebar_measures");
  qextest::SaveShot(page, "erp_sidebar_page");
  // The main average's row is selected, and its "Color" cell still shows the
  // colour the traces are drawn in.
  {
    QTreeWidgetItem* row = page->lvErpList->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isSelected());
    const QColor want = row->background(2).color();
    const QImage list = page->lvErpList->viewport()->grab().toImage();
    const QRect cell = page->lvErpList->visualItemRect(row);
    const int x =
        page->lvErpList->header()->sectionPosition(2) + page->lvErpList->header()->sectionSize(2) / 2;
    EXPECT_EQ(list.pixelColor(x * list.width() / page->lvErpList->viewport()->width(),
                              cell.center().y() * list.height() / page->lvErpList->viewport()->height()),
              want);
  }

  // "Config...": header off, transposed; the next copy follows.
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerLater<TERPMeasConfig>([](TERPMeasConfig* form) {
      qextest::SaveShot(form, "erp_clipboard_options");
      form->cbClipHeader->click();
      form->cbClipTranspose->click();
      form->BitBtnOK->click();
    });
    page->BtnMeasCfg->click();
  }
  QApplication::clipboard()->clear();
  page->BtnMeasCopy->click();
  const QString table = QApplication::clipboard()->text();
  EXPECT_FALSE(table.contains(QStringLiteral("Average\t"))) << table.toStdString();
  EXPECT_TRUE(table.startsWith(QStringLiteral("S255\t\n"))) << table.toStdString();
  EXPECT_TRUE(table.endsWith('\n')) << table.toStdString();

  // "Edit..." on the selected measure: the editor shows, Cancel keeps it.
  page->lvMeasures->topLevelItem(0)->setSelected(true);
  ASSERT_TRUE(page->BtnMeasEdit->isEnabled());
  ASSERT_TRUE(page->BtnMeasErase->isEnabled());
  bool edited = false;
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerLater<TFormErpMeasures>([&edited](TFormErpMeasures* form) {
      edited = true;
      qextest::SaveShot(form, "erp_measure_editor");
      form->BitBtn3->click();
    });
    page->BtnMeasEdit->click();
  }
  EXPECT_TRUE(edited);
  ASSERT_EQ(page->lvMeasures->topLevelItemCount(), 1);

  // A double click on the mark opens the latency form.
  window->grab();
  auto const marks = window->GetTraxEP()->GetMeasureRegions();
  ASSERT_FALSE(marks.empty());
  const MyRect mark = marks.begin()->second;
  bool adjusted = false;
  qextest::AnswerLater<TFormErpMeasAdjust>([&adjusted](TFormErpMeasAdjust* form) {
    adjusted = true;
    qextest::SaveShot(form, "erp_latency_adjust");
    form->BitBtn1->click();
  });
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(mark.m_cx, mark.m_cy));
  QApplication::processEvents();
  EXPECT_TRUE(adjusted);

  // "Delete..." answered Yes: the measure goes from the list and from the
  // traces, and its old mark opens nothing.
  page->lvMeasures->topLevelItem(0)->setSelected(true);
  page->BtnMeasErase->click();
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_EQ(boxes.texts.back(), "Are you sure to remove the selected measure?");
  EXPECT_EQ(page->lvMeasures->topLevelItemCount(), 0);
  bool stale = false;
  window->adjustMeasures = [&stale](AverageTypeBase*, std::list<ErpMeasMacro const*>&) { stale = true; };
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(mark.m_cx, mark.m_cy));
  EXPECT_FALSE(stale) << "a deleted measure was offered for adjustment";
  window->grab();
  EXPECT_TRUE(window->GetTraxEP()->GetMeasureRegions().empty());

  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
}
