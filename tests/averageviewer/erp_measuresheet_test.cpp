// The measure sheet of the average window on the user's road: File > "ERP
// Mode Open" on brainvision/test.vhdr, the "S255" average built by
// "Automatic" (or found stored at the next open), the toolbar's "Measures",
// a cursor dragged, "Copy Measures to Clipboard": every cell is the value
// numpy takes of MNE's average between the cursors (vhdr_measures_mne.py).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/averaging/erpmeasures.h"
#include "viewers/average/measures/formerpmeasadjust.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/shared/measures/measmanager.h"
#include "viewers/shared/measures/measview.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// MNE's average by channel (upper case) and sample.
std::map<std::string, std::vector<double>> Reference() {
  std::map<std::string, std::vector<double>> out;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/vhdr_measures_mne.txt");
  std::string kind, channel;
  while (in >> kind >> channel) {
    if (kind != "avg") {
      std::string rest;
      std::getline(in, rest);
      continue;
    }
    int sample = 0;
    double value = 0;
    in >> sample >> value;
    auto& row = out[Upper(channel)];
    row.resize(std::max<size_t>(row.size(), static_cast<size_t>(sample) + 1));
    row[static_cast<size_t>(sample)] = value;
  }
  return out;
}

// Ampli, Delta, Area (uV*s at 1000 Hz) and Mean between the cursors.
std::vector<double> Measures(std::vector<double> const& w, int left, int right) {
  double sum = 0, area = 0;
  for (int s = left; s < right; ++s) {
    sum += w[static_cast<size_t>(s)];
    area += std::fabs(w[static_cast<size_t>(s)]);
  }
  return {w[static_cast<size_t>(left)], w[static_cast<size_t>(left)] - w[static_cast<size_t>(right)],
          area / 1000.0, right > left ? sum / (right - left) : 0.0};
}

// The clipboard's table: column titles and the cells of every row by label.
struct Sheet {
  std::vector<std::string> titles;
  std::map<std::string, std::vector<std::string>> rows;
};

Sheet ReadClipboard() {
  Sheet sheet;
  std::istringstream text(QApplication::clipboard()->text().toStdString());
  std::string line, cell;
  bool first = true;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream row(line);
    std::vector<std::string> cells;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    if (first) {
      sheet.titles.assign(cells.begin() + (cells.empty() ? 0 : 1), cells.end());
      first = false;
    } else if (!cells.empty() && cells[0].rfind("Left:", 0) != 0) {
      sheet.rows[Upper(cells[0])].assign(cells.begin() + 1, cells.end());
    }
  }
  return sheet;
}

// Copies the sheet through the window's menu and checks every cell of the
// reference channels against the reference between the manager's cursors.
void ExpectSheet(TracceEP* window, std::map<std::string, std::vector<double>> const& ref) {
  QApplication::clipboard()->clear();
  window->grab();  // the sheet is drawn, as on the screen
  QAction* copy = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_TRX_ERP_COPYCLPBRD);
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  const Sheet sheet = ReadClipboard();
  ASSERT_EQ(sheet.titles, (std::vector<std::string>{"Ampli", "Delta", "Area", "Mean"}));
  MeasManager* manager = window->GetMeasEng();
  ASSERT_NE(manager, nullptr);
  const int left = manager->GetLeftCursor(), right = manager->GetRightCursor();
  ASSERT_LE(left, right);
  size_t noValue = 0;
  for (auto const& [label, cells] : sheet.rows)
    for (std::string const& c : cells) noValue += c.find("****") != std::string::npos;
  EXPECT_EQ(noValue, 0u) << "cells without a value";
  for (auto const& [channel, wave] : ref) {
    // The channels of the recorded montage are named after their sensor and reference.
    const std::string name = channel;
    auto row = std::find_if(sheet.rows.begin(), sheet.rows.end(), [&name](auto const& r) {
      return r.first == name || r.first.rfind(name + "-", 0) == 0;
    });
    ASSERT_NE(row, sheet.rows.end()) << channel;
    ASSERT_EQ(row->second.size(), 4u) << channel;
    const std::vector<double> want = Measures(wave, left, right);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(std::stod(row->second[k]), want[k], 0.011)
          << channel << " " << sheet.titles[k] << " between " << left << " and " << right;
  }
}

// Drags a bar of the measure cursor to the sample with the mouse.
void DragBar(TracceEP* window, int bar, int sample) {
  MeasCursor* cursor = window->GetMeasCursor();
  ASSERT_NE(cursor, nullptr);
  const QRect grid = window->GetTraxEP()->GetGridRect();
  const int y = grid.center().y();
  int target = -1;
  for (int x = grid.left(); x <= grid.right() && target < 0; ++x)
    if (cursor->GetPageSmplFromPnt(QPoint(x, y)) >= sample) target = x;
  ASSERT_GE(target, 0);
  const QPoint from(cursor->GetPixel(bar), y);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(window, QPoint((from.x() + target) / 2, y));
  QTest::mouseMove(window, QPoint(target, y));
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(target, y));
  QApplication::processEvents();
}

}  // namespace

TEST(ErpMeasureSheet, ShowsAndCopiesTheValuesOfAFreshAndAStoredAverage) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpsheet"));
  const auto ref = Reference();
  ASSERT_EQ(ref.size(), 3u);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  erptest::SaveMacro("S255", "S255");
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored average" : "fresh average");
    {
      qextest::InteractiveScope interactive;
      if (!stored) erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
      ASSERT_TRUE(erptest::OpenErp(wb, path));
    }
    TracceEP* window = erptest::TraceWindow();
    ASSERT_NE(window, nullptr);
    QAction* measures = widgetextras::FindCommand(window->GetToolbar(1), TracceEP::CM_TRX_ERP_MEASURE);
    ASSERT_NE(measures, nullptr);
    measures->trigger();
    QApplication::processEvents();
    ASSERT_NE(window->GetMeasCursor(), nullptr);
    ExpectSheet(window, ref);
    DragBar(window, 0, 150);
    DragBar(window, 1, 350);
    // A pixel holds more than one sample: as many as the grid's width gives.
    const QRect grid = window->GetTraxEP()->GetGridRect();
    MeasCursor* cursor = window->GetMeasCursor();
    const int perPixel =
        cursor->GetPageSmplFromPnt(QPoint(grid.right(), grid.center().y())) /
            std::max(1, grid.width() - 1) +
        1;
    EXPECT_NEAR(window->GetMeasEng()->GetLeftCursor(), 150, perPixel);
    EXPECT_NEAR(window->GetMeasEng()->GetRightCursor(), 350, perPixel);
    ExpectSheet(window, ref);
    if (!stored) qextest::SaveShot(wb.frame(), "erp_measure_sheet");
    QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
    ASSERT_NE(close, nullptr);
    close->trigger();
    QApplication::processEvents();
  }
  // The first close saved the new average beside the recording.
  EXPECT_TRUE(std::filesystem::exists(path.substr(0, path.rfind('/')) + "/test-S255.qav"));
}

// An ERP measure of the macro in the side bar's list: its unit reads "µV",
// and a latency moved by hand in the latency form (a double click on the
// measure's mark) shows at once with the value the clipboard copies.
TEST(ErpMeasureSheet, SideBarMeasureFollowsItsLatencyWithItsUnit) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpmeaslat"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenS255MeasuringCz(wb, path);
  ASSERT_NE(window, nullptr);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->lvMeasures->topLevelItemCount(), 1);
  QTreeWidgetItem* item = page->lvMeasures->topLevelItem(0);
  const QString before = item->text(1);
  EXPECT_TRUE(before.endsWith(QString::fromUtf8("µV"))) << before.toStdString();
  EXPECT_FALSE(before.contains(QChar(0xC2))) << before.toStdString();

  // The marks are drawn over the traces of the window's first layout.
  window->grab();
  auto const& marks = window->GetTraxEP()->GetMeasureRegions();
  ASSERT_FALSE(marks.empty());
  const MyRect mark = marks.begin()->second;
  QString latency;
  qextest::AnswerLater<TFormErpMeasAdjust>([&latency](TFormErpMeasAdjust* form) {
    form->lvErpMeas->topLevelItem(0)->setSelected(true);
    form->cbAdjust->click();
    form->udManualSmpl1->setValue(form->udManualSmpl1->value() + 40);
    latency = form->ebManualSmpl1->text();
    EXPECT_FALSE(form->lvErpMeas->topLevelItem(0)->text(1).contains(QChar(0xC2)));
    form->BitBtn1->click();
  });
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(mark.m_cx, mark.m_cy));
  QApplication::processEvents();
  ASSERT_FALSE(latency.isEmpty()) << "the latency form did not show";
  item = page->lvMeasures->topLevelItem(0);
  auto* measure = static_cast<ErpMeasMacro*>(item->data(0, Qt::UserRole).value<void*>());
  ASSERT_NE(measure, nullptr);
  char now[256] = {0};
  measure->GetMeasValueAndUnit(0, now, sizeof now);
  EXPECT_EQ(item->text(1), QString::fromUtf8(now));
  EXPECT_NE(item->text(1), before);
  // The clipboard's table has the value the list shows.
  const std::string table = page->BtnMeasCopyClick();
  char value[256] = {0};
  measure->GetMeasValue(0, value, sizeof value);
  EXPECT_NE(table.find(value), std::string::npos) << table;
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
}
