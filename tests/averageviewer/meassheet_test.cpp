// The measure sheet (cell texts, the narrow sheet, the clipboard text with the
// cursor times) and the measure selection dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>

#include "support/synthetic_recording.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/shared/measures/measuresdlg.h"
#include "viewers/shared/measures/measview.h"

namespace {

// A measure giving every channel the same fixed value.
class FixedMeas : public MyMeasBase {
 public:
  FixedMeas(std::string name, double v) : MyMeasBase(std::move(name), "µV"), m_v(v) {}
  Values const& GetValues(MeasManager* manager) override {
    EEGTraceInfoType* trace = manager ? manager->GetBipTrace() : nullptr;
    if (trace && trace->GetMtg())
      for (auto it = trace->GetMtg()->BeginChn(); it != trace->GetMtg()->EndChn(); ++it) m_values[&*it] = m_v;
    return m_values;
  }
  double m_v;
};

class FixedMgr : public MeasManager {
 public:
  explicit FixedMgr(EEGTraceInfoType* trace, std::vector<double> values) : MeasManager(trace) {
    for (size_t i = 0; i < values.size(); ++i)
      Append(std::make_unique<FixedMeas>("M" + std::to_string(i), values[i]));
  }
};

struct Recording {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  Recording() {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.sensors = qextest::EEGSensors(2);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    rec->GetTIT()->m_nViewStartSmpl = 0;
  }
  ~Recording() { rec->FileClose(); }
  std::map<ChnType const*, int> Positions() const {
    std::map<ChnType const*, int> out;
    // The two recorded channels.
    auto it = rec->GetTIT()->GetMtg()->BeginChn();
    out[&*it] = 70;
    out[&*std::next(it)] = 110;
    return out;
  }
};

std::string Cell(double v) {
  std::array<char, MeasView::kCellText> text{};
  MeasView::FormatValue(v, text);
  return text.data();
}

}  // namespace

TEST(MeasSheet, CellTextsKeepToTheirFormatsAndTheirCell) {
  const std::vector<std::pair<double, std::string>> cases = {
      {9999.0, " 9999.00"}, {9999.01, "1.00e+04"}, {-9999.5, "-1.00e+04"}, {-9999999.0, "****"},
      {0.125, "    0.12"},  {-3.0, "   -3.00"},    {1e300, "1.00e+300"}};
  for (auto const& [v, want] : cases) EXPECT_EQ(Cell(v), want) << v;
  // Never past the cell: a value whose text would be longer is cut.
  EXPECT_LE(Cell(-1.5e-300).size(), MeasView::kCellText - 1);
}

TEST(MeasSheet, DrawsColumnsAtTheRightEdgeAndNothingWhenNarrow) {
  Recording r;
  FixedMgr mgr(r.rec->GetTIT(), {1.5, -9999999.0, 12345.0});
  for (unsigned i = 0; i < 3; ++i) mgr.GetMeasure(i)->SetSelected(true);
  MeasView sheet(nullptr, &mgr);
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    sheet.Size(dc, QFont("DejaVu Sans", 9), QRect(0, 0, 400, 200));
    sheet.SetVertPos(r.Positions());
    EXPECT_EQ(sheet.GetTotExtent(), sheet.GetColumnWidth() * 3);
    // Short names: the column is still wider than its widest cell, so that
    // neighbouring values keep a gap.
    const QFontMetrics metrics(QFont("DejaVu Sans", 9), &image);
    EXPECT_GT(sheet.GetColumnWidth(), metrics.horizontalAdvance("-1.00e+04"));
    sheet.Draw(dc);
  }
  qextest::SaveShot(image, "measure_sheet_cells");
  ASSERT_EQ(sheet.GetRows().size(), 2u);
  EXPECT_STREQ(sheet.GetRows()[0].text[0].data(), "    1.50");
  EXPECT_STREQ(sheet.GetRows()[0].text[1].data(), "****");
  EXPECT_STREQ(sheet.GetRows()[1].text[2].data(), "1.23e+04");
  // Column 0 is the rightmost.
  EXPECT_EQ(sheet.GetRows()[0].anchor[0].x(), 400 - 5);
  EXPECT_EQ(sheet.GetRows()[0].anchor[1].x(), 400 - 5 - sheet.GetColumnWidth());
  int dark = 0;
  for (int x = 200; x < 400; ++x)
    for (int y = 0; y < 200; ++y) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 50);

  // A window 200 pixels wide: the sheet takes 20 pixels and draws nothing.
  QImage narrow(200, 200, QImage::Format_RGB32);
  narrow.fill(Qt::white);
  MeasView small(nullptr, &mgr);
  {
    QPainter dc(&narrow);
    small.Size(dc, QFont("DejaVu Sans", 9), QRect(0, 0, 200, 200));
    small.SetVertPos(r.Positions());
    EXPECT_EQ(small.GetTotExtent(), MeasView::kNarrowExtent);
    small.Draw(dc);
  }
  EXPECT_EQ(narrow.pixel(150, 70), QColor(Qt::white).rgb());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(narrow.pixel(x, y), QColor(Qt::white).rgb());
  EXPECT_STREQ(small.GetRows()[0].text[0].data(), "");
}

// The sheet sets its cells glyph by glyph: they must look as Qt draws the
// same texts (the text's box filled, the text right-aligned in it), rows
// overlapping, in fonts that kern nothing and in fonts it leaves to Qt.
TEST(MeasSheet, CellsLookAsQtDrawsTheirTexts) {
  QFont pixels("DejaVu Sans");
  pixels.setPixelSize(9);
  QFont underlined("DejaVu Sans", 9);
  underlined.setUnderline(true);
  const std::vector<double> cells = {1.5, -9999999.0, 12345.0, -678.09};
  struct Case {
    QFont font;
    std::vector<double> values;
    qreal ratio = 1.0;  // device pixels a logical one
    QPoint moved;       // the painter's translation
  };
  const std::vector<Case> cases = {
      {QFont("DejaVu Sans", 9), cells, 1.0, {}},
      {pixels, {-0.004, 9999.99, -1.5e-7, 42.0}, 1.0, {}},
      {QFont("DejaVu Serif", 12, QFont::Bold), cells, 1.0, {}},
      {QFont("Nimbus Mono PS", 10), cells, 1.0, {}},
      {underlined, cells, 1.0, {}},
      // Texts of other characters among the cells.
      {QFont("DejaVu Sans", 9), {std::numeric_limits<double>::infinity(), 3.25, std::nan(""), -2.0}, 1.0, {}},
      {QFont("DejaVu Sans", 9), cells, 2.0, {}},
      {QFont("DejaVu Sans", 9), cells, 1.5, {}},
      {pixels, cells, 1.0, QPoint(-7, 3)},
  };
  for (auto const& [font, values, ratio, moved] : cases) {
    SCOPED_TRACE(font.toString().toStdString() + " at " + std::to_string(ratio));
    Recording r;
    FixedMgr mgr(r.rec->GetTIT(), values);
    for (unsigned i = 0; i < values.size(); ++i) mgr.GetMeasure(i)->SetSelected(true);
    MeasView sheet(nullptr, &mgr);
    QImage drawn(static_cast<int>(400 * ratio), static_cast<int>(200 * ratio), QImage::Format_RGB32);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::white);
    QImage texts = drawn;
    {
      QPainter dc(&drawn);
      dc.translate(moved);
      sheet.Size(dc, font, QRect(0, 0, 400, 200));
      auto it = r.rec->GetTIT()->GetMtg()->BeginChn();
      sheet.SetVertPos({{&*it, 70}, {&*std::next(it), 75}});
      sheet.Draw(dc);
    }
    {
      QPainter dc(&texts);
      dc.translate(moved);
      dc.setFont(font);
      dc.setBackgroundMode(Qt::OpaqueMode);
      dc.setBackground(Qt::white);
      dc.setPen(Qt::black);
      const QFontMetrics metrics(dc.font());
      for (size_t i = 0; i < values.size(); ++i)
        for (MeasView::Row const& row : sheet.GetRows()) {
          const QString text = QLatin1String(row.text[i].data());
          const int width = metrics.horizontalAdvance(text);
          const QRect box(row.anchor[i].x() - width, row.anchor[i].y(), width, metrics.height());
          dc.fillRect(box, dc.background());
          dc.drawText(box, Qt::AlignRight | Qt::AlignTop, text);
        }
    }
    int differing = 0, dark = 0;
    for (int y = static_cast<int>(66 * ratio); y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        differing += drawn.pixel(x, y) != texts.pixel(x, y);
        dark += qGray(drawn.pixel(x, y)) < 128;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 20);
  }
}

TEST(MeasSheet, ClipboardTextHasNamesCellsAndCursorTimes) {
  Recording r;
  FixedMgr mgr(r.rec->GetTIT(), {2.0, 3.0});
  MeasView sheet(nullptr, &mgr);
  // Nothing selected: an empty first line, no rows, the time line.
  sheet.SetVertPos(r.Positions());
  sheet.SetCursors(1500, 0);
  EXPECT_EQ(sheet.GetClipboardText(), "\r\nLeft:00:00:00.000\tRight:00:00:01.500\r\n");

  mgr.GetMeasure(0)->SetSelected(true);
  mgr.GetMeasure(1)->SetSelected(true);
  mgr.GetMeasure(1)->SetShownName("Second");
  sheet.SetVertPos(r.Positions());
  // Before any drawing the cells are empty.
  const std::string labels[2] = {r.rec->GetTIT()->GetMtg()->BeginChn()->GetLabel(),
                                 std::next(r.rec->GetTIT()->GetMtg()->BeginChn())->GetLabel()};
  EXPECT_EQ(sheet.GetClipboardText(), "\tM0\tSecond\r\n" + labels[0] + "\t\t\r\n" + labels[1] +
                                          "\t\t\r\nLeft:00:00:00.000\tRight:00:00:01.500\r\n");
  QImage image(600, 200, QImage::Format_RGB32);
  {
    QPainter dc(&image);
    sheet.Size(dc, QFont("DejaVu Sans", 9), QRect(0, 0, 600, 200));
    // The view of the loaded samples starts an hour and a bit in.
    r.rec->GetTIT()->m_nViewStartSmpl = 3723004;
    sheet.UpdateMeasure(dc, 0, 1);
  }
  EXPECT_EQ(sheet.GetClipboardText(),
            "\tM0\tSecond\r\n" + labels[0] + "\t    2.00\t    3.00\r\n" + labels[1] +
                "\t    2.00\t    3.00\r\nLeft:01:02:03.004\tRight:01:02:03.005\r\n");
}

namespace {

// Runs the dialog's body while it is shown, then presses a button.
int RunDialog(MeasManager& mgr, std::function<void(MeasuresDlg&)> body, int button) {
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<MeasuresDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    body(*dlg);
    qextest::SaveShot(dlg, "measures_dialog");
    dlg->findChild<QPushButton*>(QString::number(button))->click();
  });
  return SetMeasureDlg(nullptr, &mgr);
}

}  // namespace

TEST(MeasuresDialog, SlotsFollowTheSelectionAndOkKeepsTheTypedNames) {
  qextest::BoxRecorder boxes;
  FixedMgr mgr(nullptr, {1, 2, 3, 4, 5});
  const int result = RunDialog(
      mgr,
      [&](MeasuresDlg& d) {
        ASSERT_EQ(d.List()->count(), 5);
        EXPECT_FALSE(d.OkButton()->isEnabled());
        for (int row : {0, 2, 3}) {
          d.List()->setCurrentRow(row);
          d.MeasInsert();
        }
        EXPECT_TRUE(d.OkButton()->isEnabled());
        EXPECT_EQ(d.NameEdit(2)->text(), "M3");
        // Clearing slot 0 of three moves the others up.
        d.DeleteMeas(0);
        EXPECT_EQ(d.NameEdit(0)->text(), "M2");
        EXPECT_EQ(d.NameEdit(1)->text(), "M3");
        EXPECT_EQ(d.NameEdit(2)->text(), "");
        d.DeleteMeas(3);  // an empty slot: nothing
        // A typed name is replaced when the slots are filled again.
        d.NameEdit(0)->setText("typed");
        d.List()->setCurrentRow(0);
        d.MeasInsert();
        EXPECT_EQ(d.NameEdit(0)->text(), "M0");
        for (int row : {1, 4}) {
          d.List()->setCurrentRow(row);
          d.MeasInsert();
        }
        EXPECT_EQ(mgr.GetSelCount(), 4u);  // the fifth did not get in
        d.NameEdit(1)->setText("Peak");
        d.UnitEdit(1)->setText("nV");
      },
      1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mgr.GetMeasure(1)->GetShownName(), "Peak");
  EXPECT_EQ(mgr.GetMeasure(1)->GetShownUnit(), "nV");
  EXPECT_FALSE(mgr.GetMeasure(4)->IsSelected());

  // Cancel keeps the selection made but not the typed names.
  FixedMgr other(nullptr, {1, 2});
  EXPECT_EQ(RunDialog(
                other,
                [](MeasuresDlg& d) {
                  d.List()->setCurrentRow(1);
                  d.MeasInsert();
                  d.NameEdit(0)->setText("lost");
                  d.List()->setCurrentRow(-1);
                  d.List()->clearSelection();
                },
                2),
            2);
  EXPECT_TRUE(other.GetMeasure(1)->IsSelected());
  EXPECT_EQ(other.GetMeasure(1)->GetShownName(), "M1");

  // No list selection: "Invalid selection".
  FixedMgr none(nullptr, {});
  RunDialog(
      none,
      [&](MeasuresDlg& d) {
        EXPECT_EQ(d.List()->count(), 0);
        d.MeasInsert();
        d.DeleteMeas(0);
      },
      2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid selection");
  EXPECT_EQ(boxes.boxes[0].caption, "Warning");
}
