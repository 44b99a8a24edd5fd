// "CSP Filters": which component a map cell shows, the colour ranges of the
// three scalings, the number tables, the score labels and matrices smaller
// than the sensor list.
#include "formkit/filters/cspmaps.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "formkit/helpers/gridcells.h"
#include "formkit/helpers/numbertext.h"
#include "formkit_fixture.h"
#include "scalpplot/map2d.h"
#include "tracecore/sensors.h"

namespace {

// n EEG sensors round a circle, owned here.
struct Sensors {
  explicit Sensors(int n) {
    for (int i = 0; i < n; ++i) {
      auto s = std::make_unique<SensorType>(("S" + std::to_string(i + 1)).c_str(), 256, 0x20001, true,
                                            Sensor::Physical);
      const double a = 2 * 3.14159265358979 * i / n;
      s->SetCoords2D({0.7 * std::cos(a), 0.7 * std::sin(a)});
      list.push_back(s.get());
      owned.push_back(std::move(s));
    }
  }
  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<SensorType const*> list;
};

// An 8 x 8 A: element (k, j) = (j + 1) + k / 10, the columns 3 to 6 (from 1)
// holding the extremes.
EasyMat<double> MakeA() {
  EasyMat<double> a(8, 8);
  for (size_t k = 0; k < 8; ++k)
    for (size_t j = 0; j < 8; ++j) a[k][j] = (j + 1) + k / 10.0;
  a[0][0] = 0.1234567;
  a[4][2] = -50;
  a[5][5] = 90;
  return a;
}

void Click(QButtonGroup* group, int id) { group->button(id)->click(); }

}  // namespace

TEST(CspFilterMaps, BottomRowRunsBackwardsAndCellsDrawTheirColumn) {
  Sensors s(8);
  const EasyMat<double> a = MakeA();
  TCSPFiltersMapForm form(nullptr, nullptr, a, a, s.list);
  EXPECT_EQ(form.windowTitle(), "CSP Filters");
  EXPECT_EQ(form.dg->columnCount(), 8);
  EXPECT_EQ(form.dg->rowCount(), 2);
  ASSERT_NE(form.GetMap(), nullptr);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(form.ComponentOfCell(c, 0), c);
    EXPECT_EQ(form.ComponentOfCell(c, 1), 7 - c);
  }
  QImage image(200, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  form.dgDrawCell(0, 1, QRect(0, 0, 200, 200), painter);
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(form.GetValues()[k], a[k][7]);
  painter.end();
  // The map was drawn: not every pixel stays one colour.
  const QRgb corner = image.pixel(0, 0);
  bool drawn = false;
  for (int y = 0; y < 200 && !drawn; y += 5)
    for (int x = 0; x < 200 && !drawn; x += 5) drawn = image.pixel(x, y) != corner;
  EXPECT_TRUE(drawn);
  EXPECT_EQ(form.CellLabel(0), "1");
  EXPECT_FALSE(form.CBShowScores->isEnabled());
}

TEST(CspFilterMaps, ScalingRanges) {
  Sensors s(8);
  const EasyMat<double> a = MakeA();
  TCSPFiltersMapForm form(nullptr, nullptr, a, a, s.list, {}, 2);
  Map2d* map = form.GetMap();
  ASSERT_NE(map, nullptr);

  Click(form.rgScaling, 1);  // Global (all): A's extremes
  EXPECT_EQ(map->GetMin(), -50);
  EXPECT_EQ(map->GetMax(), 90);
  EXPECT_FALSE(map->GetAutoScale());

  Click(form.rgScaling, 2);  // Global (selected), 2 from each end: columns 1, 2, 7, 8
  double lo = 1e9, hi = -1e9;
  for (size_t k = 0; k < 8; ++k)
    for (size_t j : {0u, 1u, 6u, 7u}) {
      lo = std::min(lo, a[k][j]);
      hi = std::max(hi, a[k][j]);
    }
  EXPECT_EQ(map->GetMin(), lo);
  EXPECT_EQ(map->GetMax(), hi);
  EXPECT_FALSE(map->GetAutoScale());

  Click(form.rgScaling, 0);  // Local
  EXPECT_TRUE(map->GetAutoScale());

  // Without a count from each end "Global (selected)" scales automatically.
  TCSPFiltersMapForm editorForm(nullptr, nullptr, a, a, s.list);
  Click(editorForm.rgScaling, 2);
  EXPECT_TRUE(editorForm.GetMap()->GetAutoScale());
}

TEST(CspFilterMaps, TablesScoresAndControls) {
  Sensors s(8);
  const EasyMat<double> a = MakeA();
  TCSPFiltersMapForm form(nullptr, nullptr, a, a, s.list, {{0, 0.5}, {1, 0.25}, {4, 0.912345}}, 1);
  EXPECT_EQ(formkit::GridCell(form.sg_a, 1, 1), formkit::FixedText(0.123, 6, 3));
  EXPECT_EQ(formkit::GridCell(form.sg_a, 1, 1), QLocale().toString(0.123, 'f', 3));
  EXPECT_EQ(formkit::GridCell(form.sg_w, 8, 8), formkit::FixedText(a[7][7], 6, 3));
  EXPECT_EQ(formkit::GridCell(form.sg_a, 0, 0), "");
  EXPECT_EQ(formkit::GridRows(form.sg_a), 9);
  // The fixed row and column say what each number belongs to: A has a row an
  // electrode and a column a component, W the other way round.
  for (int k = 0; k < 8; ++k) {
    const QString sensor = QString("S%1").arg(k + 1);
    const QString component = QString("Comp. %1").arg(k + 1);
    EXPECT_EQ(form.sg_a->verticalHeaderItem(k)->text(), sensor);
    EXPECT_EQ(form.sg_a->horizontalHeaderItem(k)->text(), component);
    EXPECT_EQ(form.sg_w->verticalHeaderItem(k)->text(), component);
    EXPECT_EQ(form.sg_w->horizontalHeaderItem(k)->text(), sensor);
    EXPECT_GE(form.sg_a->verticalHeader()->width(),
              form.sg_a->verticalHeader()->fontMetrics().horizontalAdvance(sensor));
    EXPECT_GE(form.sg_w->columnWidth(k), form.sg_w->horizontalHeader()->fontMetrics().horizontalAdvance(component));
  }

  EXPECT_TRUE(form.CBShowScores->isEnabled());
  form.CBShowScores->click();
  // The score entry (4, 0.912345) of component 3: the filter stood fifth before sorting.
  EXPECT_EQ(form.CellLabel(2), "Index: 3\nScore: 0.912345 (was 5)");
  EXPECT_EQ(form.CellLabel(0), "Index: 1\nScore: 0.5");
  // A component without a score shows its number only.
  EXPECT_EQ(form.CellLabel(6), "Index: 7");

  form.CBMapSize->setCurrentIndex(6);
  EXPECT_EQ(form.dg->columnWidth(3), 350);
  EXPECT_EQ(form.dg->rowHeight(1), 350);

  EXPECT_FALSE(form.udIsoLines->isEnabled());
  form.udIsoLines->setValue(4);
  EXPECT_EQ(form.GetMap()->GetIsoCurves(), 0);
  form.CBIsoLines->click();
  EXPECT_TRUE(form.udIsoLines->isEnabled());
  EXPECT_EQ(form.GetMap()->GetIsoCurves(), 4);
  form.CBIsoLines->click();
  EXPECT_EQ(form.GetMap()->GetIsoCurves(), 0);
  EXPECT_FALSE(form.udIsoLines->isEnabled());
}

TEST(CspFilterMaps, SmallerMatricesLeaveTheirCellsEmpty) {
  // The classifier passes every sensor of the recording with an A trained on
  // fewer of them, and fewer scores than components.
  Sensors s(6);
  EasyMat<double> a(3, 2);
  a[0] = {1, 2};
  a[1] = {3};  // a short row
  a[2] = {5, 6};
  TCSPFiltersMapForm form(nullptr, nullptr, a, a, s.list, {{1, 0.75}}, 4);
  EXPECT_EQ(formkit::GridCell(form.sg_a, 2, 2), "");
  EXPECT_EQ(formkit::GridCell(form.sg_a, 2, 3), formkit::FixedText(6, 6, 3));
  QImage image(120, 120, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 2; ++r) form.dgDrawCell(c, r, QRect(0, 0, 120, 120), painter);
  // Component 2 is A's second column; electrodes without it show 0.
  form.dgDrawCell(1, 0, QRect(0, 0, 120, 120), painter);
  EXPECT_EQ(form.GetValues(), (std::vector<double>{2, 0, 6, 0, 0, 0}));
  form.CBShowScores->click();
  EXPECT_EQ(form.CellLabel(1), "Index: 2");
  Click(form.rgScaling, 2);
  EXPECT_EQ(form.GetMap()->GetMin(), 1);
  EXPECT_EQ(form.GetMap()->GetMax(), 6);

  // No sensors, or none with a position: no map, the page says why in place
  // of the grid, and the controls do nothing to a map.
  Sensors unplaced(6);
  for (auto& sensor : unplaced.owned) sensor->SetCoords2D({SensorType::kNoCoord, SensorType::kNoCoord});
  for (std::list<SensorType const*> const& sensors : {unplaced.list, std::list<SensorType const*>()}) {
    TCSPFiltersMapForm none(nullptr, nullptr, a, a, sensors);
    EXPECT_EQ(none.GetMap(), nullptr);
    EXPECT_FALSE(none.lbNoPositions->isHidden());
    EXPECT_TRUE(none.dg->isHidden());
    Click(none.rgScaling, 1);
    none.CBIsoLines->click();
    for (int c = 0; c < none.dg->columnCount(); ++c) none.dgDrawCell(c, 0, QRect(0, 0, 120, 120), painter);
  }
}

// The maps page as a user sets it (map size 100, electrodes shown): every cell of both rows holds
// a coloured head with its electrodes; the inverse's page shows every number whole.
TEST(CspFilterMaps, PicturesShowEveryMapAndWholeNumbers) {
  Sensors s(8);
  const EasyMat<double> a = MakeA();
  TCSPFiltersMapForm form(nullptr, nullptr, a, a, s.list, {{0, 0.5}, {1, 0.25}, {4, 0.912345}}, 2);
  form.CBMapSize->setCurrentIndex(1);
  form.CBShowElectrodes->click();
  form.resize(1146, 513);
  form.show();
  const QImage maps = form.grab().toImage();
  formkittest::SaveScreenshot(form, "CSPFiltersMaps");
  ASSERT_EQ(form.dg->rowCount(), 2);
  ASSERT_EQ(form.dg->columnCount(), 8);
  auto coloured = [](QColor const& c) { return c.saturation() > 120 && c.value() > 120; };
  auto black = [](QColor const& c) { return c.value() < 60; };
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 8; ++col) {
      const QRect cell(form.dg->viewport()->mapTo(&form, QPoint(form.dg->columnViewportPosition(col),
                                                                form.dg->rowViewportPosition(row))),
                       QSize(form.dg->columnWidth(col), form.dg->rowHeight(row)));
      ASSERT_EQ(cell.width(), 100);
      EXPECT_TRUE(form.rect().contains(cell)) << row << "," << col;
      // A head of 100 pixels is mostly colour; the electrodes are dots of black among it.
      EXPECT_GT(formkittest::CountPixels(maps, cell, coloured), 3000) << row << "," << col;
      EXPECT_GT(formkittest::CountPixels(maps, cell.adjusted(15, 15, -15, -15), black), 8) << row << "," << col;
    }

  form.PageControl1->setCurrentIndex(2);
  formkittest::SaveScreenshot(form, "CSPFiltersMatrixA");
  const QFontMetrics metrics(form.sg_a->font());
  for (int row = 1; row < form.sg_a->rowCount(); ++row)
    for (int col = 1; col < form.sg_a->columnCount(); ++col) {
      const QString text = formkit::GridCell(form.sg_a, col, row);
      EXPECT_LE(metrics.horizontalAdvance(text), form.sg_a->columnWidth(col)) << text.toStdString();
    }
  EXPECT_EQ(formkit::GridCell(form.sg_a, 3, 5), "-50.000");
  EXPECT_EQ(formkit::GridCell(form.sg_a, 6, 6), "90.000");
}
