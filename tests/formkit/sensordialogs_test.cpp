// The gain and offset grid and "Reject On Channels".
#include "formkit/sensors/sensordialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>

#include "formkit_fixture.h"
#include "support/test_support.h"
#include "tracecore/processing/sensorprocessors.h"
#include "widgets/widgetextras/grid.h"

using formkittest::SmallTrace;

namespace {

// Pairs a small trace with a gain and offset processor bound to it. t is declared before proc, so
// the trace exists when Init takes its address and is destroyed after the processor.
struct Adjuster {
  Adjuster() { proc.Init(nullptr, &t.trace); }
  // Hands out a reference into the processor's own map, so a test can set an adjuster before the
  // form reads it and later see what OK stored there.
  SensorAdjuster& Of(SensorType const* s) { return proc.m_mapSensors[s]; }
  std::string Cell(TOWLAdjustSensorsForm& form, int row, int col) {
    char buffer[128] = {};
    form.Grid()->GetCellText(row, col, buffer, sizeof buffer);
    return buffer;
  }
  SmallTrace t;
  ProcAdjustSensorsList proc{"Gains", true};
};

}  // namespace

TEST(AdjustSensors, GridShowsFiveDecimalsAndOkReadsThemBack) {
  Adjuster a;
  // Six decimals, one more than the grid shows, so that the rounding on OK can be seen: 1.234567
  // becomes 1.23457, while -0.5 comes through unchanged.
  a.Of(a.t.eeg[0]) = SensorAdjuster(1.234567, -0.5);
  TOWLAdjustSensorsForm form(nullptr, &a.proc, &a.t.trace);
  form.Create();
  EXPECT_EQ(form.windowTitle(), "Adjust Sensors Gain and Offset");
  // Row 0 holds the titles and the first signal sits in row 1; the columns are name, gain and
  // offset.
  ASSERT_EQ(form.Grid()->GetRowCount(), static_cast<int>(a.proc.GetNumSignals()) + 1);
  EXPECT_EQ(a.Cell(form, 0, 1), "Gain");
  EXPECT_EQ(a.Cell(form, 1, 0), "Fp1");
  EXPECT_EQ(a.Cell(form, 1, 1), "1.23457");
  EXPECT_EQ(a.Cell(form, 1, 2), "-0.50000");
  EXPECT_EQ(a.Cell(form, 2, 1), "1.00000");

  // OK without edits rounds every value to its five decimals.
  form.done(TOWLAdjustSensorsForm::kOkId);
  EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[0]).GetGain(), 1.23457);
  EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[0]).GetOffset(), -0.5);
}

TEST(AdjustSensors, NumbersCarryADotAndBadCellsKeepTheirValue) {
  // Whatever the process's numeric locale, cells are written and read with a dot.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  Adjuster a;
  a.Of(a.t.eeg[1]) = SensorAdjuster(2.0, 3.0);
  TOWLAdjustSensorsForm form(nullptr, &a.proc, &a.t.trace);
  form.Create();
  EXPECT_EQ(a.Cell(form, 2, 1), "2.00000");
  // One good edit and two bad cells in another row: the good one has to be stored although the
  // others are refused.
  form.Grid()->SetCellText(1, 1, "0.25");
  form.Grid()->SetCellText(2, 1, "abc");
  form.Grid()->SetCellText(2, 2, "");
  qextest::BoxRecorder boxes;
  form.done(TOWLAdjustSensorsForm::kOkId);
  // Reset before the checks, because a failing ASSERT leaves the test at once and the German
  // locale would otherwise stay on for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[0]).GetGain(), 0.25);
  EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[1]).GetGain(), 2.0);
  EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[1]).GetOffset(), 3.0);
  // Both bad cells share one message box, which names them by sensor and column.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Fp2 (Gain): \"abc\""), std::string::npos);
  EXPECT_NE(boxes.boxes[0].text.find("Fp2 (Offset)"), std::string::npos);
  if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed: checked with the C locale only";
}

TEST(AdjustSensors, CancelChangesNothingAndEditTakesOnlyAdjusters) {
  Adjuster a;
  ProcAdjustSensorsList empty("none", true);
  {
    TOWLAdjustSensorsForm form(nullptr, &empty, &a.t.trace);
    form.Create();
    // The grid keeps one body row at least; it stays empty.
    EXPECT_EQ(form.Grid()->GetCellTextPtr(1, 0), nullptr);
    form.done(TOWLAdjustSensorsForm::kOkId);
    // Accepting the blank body row must not create an adjuster.
    EXPECT_TRUE(empty.m_mapSensors.empty());
  }
  AdjustSensorsEditor editor(nullptr);
  ProcAdjustSensorsList* none = nullptr;
  EXPECT_FALSE(editor.Edit(none, &a.t.trace, nullptr));
  // Cancel goes first: once OK has stored a gain of 4, the 1.0 expected after Cancel would no
  // longer hold.
  for (int button : {TOWLAdjustSensorsForm::kCancelId, TOWLAdjustSensorsForm::kOkId}) {
    // Edit blocks in the dialog's own event loop, so the typing and the click are queued
    // beforehand and run when that loop starts. Buttons are found by object name, which is their
    // id as text.
    QTimer::singleShot(0, [button] {
      auto* form = dynamic_cast<TOWLAdjustSensorsForm*>(QApplication::activeModalWidget());
      if (!form) return;
      form->Grid()->SetCellText(1, 1, "4");
      form->findChild<QPushButton*>(QString::number(button))->click();
    });
    const bool ok = editor.Edit(&a.proc, &a.t.trace, nullptr);
    EXPECT_EQ(ok, button == TOWLAdjustSensorsForm::kOkId);
    EXPECT_DOUBLE_EQ(a.Of(a.t.eeg[0]).GetGain(), ok ? 4.0 : 1.0);
  }
}

TEST(RejectOnChannels, SelectionComesBackOnOkOnly) {
  SmallTrace t;
  TRejChnForm::SensorMap chosen;
  for (SensorType const* s : t.eeg) chosen[s] = true;
  chosen[t.eog] = true;
  {
    TRejChnForm form(nullptr, &chosen);
    form.Create();
    EXPECT_EQ(form.windowTitle(), "Reject On Channels");
    ASSERT_EQ(form.List()->count(), 5);
    // Rows follow the map's order, that of the sensor pointers.
    int i = 0;
    for (auto const& [sensor, on] : chosen)
      EXPECT_EQ(form.List()->item(i++)->text().toStdString(), sensor->GetName());
    EXPECT_EQ(form.List()->selectedItems().size(), 5);
    // The list is emptied and then the form cancelled, so a form that wrote to the map on a click
    // would be caught by the loop after this block.
    form.findChild<QPushButton*>(QString::number(TRejChnForm::kUnselectAllId))->click();
    form.findChild<QPushButton*>(QString::number(TRejChnForm::kCancelId))->click();
    EXPECT_EQ(form.result(), TRejChnForm::kCancelId);
  }
  for (auto const& [sensor, on] : chosen) EXPECT_TRUE(on);

  // "Unselect All" and OK clear them all; a row clicked back on stays alone.
  auto selected = [&chosen] {
    return std::count_if(chosen.begin(), chosen.end(), [](auto const& e) { return e.second; });
  };
  {
    TRejChnForm form(nullptr, &chosen);
    form.findChild<QPushButton*>(QString::number(TRejChnForm::kUnselectAllId))->click();
    form.findChild<QPushButton*>(QString::number(TRejChnForm::kOkId))->click();
    EXPECT_EQ(form.result(), TRejChnForm::kOkId);
    EXPECT_EQ(selected(), 0);
  }
  // The map is all false by now, so this form opens with nothing selected, and picking row 1 must
  // set the second entry of the map and no other.
  TRejChnForm form(nullptr, &chosen);
  form.List()->item(1)->setSelected(true);
  form.Ok();
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(std::next(chosen.begin())->second);

  // Nobody to answer: no dialog, the map untouched.
  EXPECT_EQ(TRejChnForm::Execute(nullptr, &chosen), TRejChnForm::kCancelId);
  EXPECT_EQ(selected(), 1);

  TRejChnForm::SensorMap empty;
  TRejChnForm none(nullptr, &empty);
  none.Ok();
  EXPECT_TRUE(empty.empty());
}

// The pictures of the two dialogs as they first show: every sensor's row whole in the grid with
// its name and values drawn, the buttons on the form; the chosen channels highlighted, the others
// not.
TEST(SensorDialogs, FirstShowDrawsEveryRowAndTheChoice) {
  Adjuster a;
  TOWLAdjustSensorsForm gains(nullptr, &a.proc, &a.t.trace);
  gains.show();
  const QImage grid = gains.grab().toImage();
  formkittest::SaveScreenshot(gains, "AdjustSensorsGainOffset");
  const int rows = static_cast<int>(a.proc.GetNumSignals());
  ASSERT_EQ(gains.Grid()->GetRowCount(), rows + 1);
  // Lightness runs from 0 to 255; below 110 counts as text.
  auto dark = [](QColor const& c) { return c.lightness() < 110; };
  for (int row = 0; row <= rows; ++row)
    for (int col = 0; col < 3; ++col) {
      const QRect cell = gains.Grid()->CellRect(row, col);
      ASSERT_FALSE(cell.isEmpty()) << row << "," << col;
      // The picture is of the whole form, so the cell is moved from grid to form coordinates
      // before its pixels are counted.
      const QRect shown(gains.Grid()->mapTo(&gains, cell.topLeft()), cell.size());
      EXPECT_TRUE(gains.Grid()->rect().contains(cell)) << "row " << row << " cut, column " << col;
      // Two pixels are taken off on all sides to keep the cell borders from counting as text.
      EXPECT_GT(formkittest::CountPixels(grid, shown.adjusted(2, 2, -2, -2), dark), 5)
          << "row " << row << ", column " << col << ": no text drawn";
    }
  EXPECT_EQ(a.Cell(gains, rows, 0), "Trig");
  for (int id : {TOWLAdjustSensorsForm::kOkId, TOWLAdjustSensorsForm::kCancelId}) {
    auto* button = gains.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(gains.rect().contains(QRect(button->mapTo(&gains, QPoint()), button->size())));
  }

  std::map<SensorType const*, bool> chosen;
  // The second EEG sensor and the eog one stay off, so the list has rows of both kinds to compare.
  for (SensorType const* s : a.t.eeg) chosen[s] = s != a.t.eeg[1];
  chosen[a.t.eog] = false;
  TRejChnForm channels(nullptr, &chosen);
  channels.show();
  const QImage list = channels.grab().toImage();
  formkittest::SaveScreenshot(channels, "RejectOnChannels");
  ASSERT_EQ(channels.List()->count(), static_cast<int>(chosen.size()));
  const QColor highlight = channels.List()->palette().color(QPalette::Active, QPalette::Highlight);
  int row = 0;
  for (auto const& [sensor, on] : chosen) {
    QListWidgetItem* item = channels.List()->item(row++);
    const QRect r = channels.List()->visualItemRect(item);
    EXPECT_TRUE(channels.List()->viewport()->rect().contains(r)) << sensor->GetName();
    // A strip 4 px wide at the row's left edge is enough to tell the background, and leaving out
    // its top and bottom line keeps a neighbour's highlight from counting.
    const QRect shown(channels.List()->viewport()->mapTo(&channels, r.topLeft()), QSize(4, r.height()));
    const int lit = formkittest::CountPixels(list, shown.adjusted(0, 1, 0, -1), [&](QColor const& c) {
      return std::abs(c.hue() - highlight.hue()) < 10 && c.saturation() > 100;
    });
    EXPECT_EQ(lit > 0, on) << sensor->GetName() << " drawn " << (lit ? "highlighted" : "plain");
  }
}
