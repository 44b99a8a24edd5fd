// Grids of maps: size from the profile and the picker, shared colour bar,
// values and their clipboard table, locked 3-D views, and the data selectors.
#include "plotpanes/multimapwin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "panekit/studio_fixture.h"
#include "plotpanes/map_fixture.h"
#include "plotpanes/plotpanesmodule.h"
#include "plotpanes/window_fixture.h"
#include "support/test_shots.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "widgets/widgetextras/combogadget.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

// A grid whose map i shows a tilted plane: value of electrode j = i + x_j * 10.
class PlaneGrid : public CartoonStat {
 public:
  // "Cartoons" is the profile section that Profile writes in the tests below; the two names must
  // match for the grid to find its size.
  PlaneGrid(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes, PModule* module)
      : CartoonStat(gw, is3D, electrodes, "Cartoons", module, ChildResInfo(1)) {}
  int dataSets = 1;
  // A value other than 0 makes ComputeAllMapsValues return it at once, before values or labels are
  // touched.
  int fail = 0;
  // The index becomes the map's number, which its notices carry back to the grid.
  TMapWindow* CreateMap(int index) override {
    return new TMapWindow(this, GW().GetPlatform(), m_electrodes, m_is3D, true, m_numNear, GetMapFile(),
                          index, GetPalIndex());
  }
  int ComputeAllMapsValues() override {
    if (fail) return fail;
    for (int i = 0; i < m_mapCount; ++i) {
      m_values[i].clear();
      // On map 1 an electrode at x = 0.5 gets 1 + 5 + 0.000001 = 6.000001. Clearing first keeps a
      // second computation from appending to the old values.
      for (auto const& e : m_electrodes) m_values[i].push_back(i + e.x * 10.0 + 1e-6);
      m_labels[i] = std::to_string(100 + 20 * i) + " ms";
    }
    return 0;
  }
  // Gives the maps one common range, so that equal colours mean equal values across the grid.
  // Slots without a window are skipped.
  void SetRange() override {
    for (int i = 0; i < m_mapCount; ++i)
      if (m_maps[i]) m_maps[i]->SetRange(m_dataMin, m_dataMax, false, false);
  }
  int GetDataListSize() const override { return dataSets; }
  // A grid starts without a mode selector, so tests can run UpdateCombos both before and after
  // making one.
  void MakeModeSelector() { m_modeSelector = new TComboBoxGadgetEx(this, 9400, 0, 0, 80, 20); }
  void SetDataMode(int mode) { m_dataMode = mode; }
  TComboBoxGadgetEx* ModeSelector() { return m_modeSelector; }
};

class MapGridTest : public qextest::StudioTest {
 protected:
  void SetUp() override {
    qextest::StudioTest::SetUp();
    AbstractMap::SetUserCfgFileName("");
    electrodes = qextest::MontageElectrodes("standard_1020");
    MakeFrame();
  }
  // Must run before the grid is constructed, as the size and the scale mode are taken from the
  // profile there.
  void Profile(int rows, int cols, int scaleMode) {
    gw.GetUser()->PutInt("Cartoons", "NumRows", rows);
    gw.GetUser()->PutInt("Cartoons", "NumCols", cols);
    gw.GetUser()->PutInt("Cartoons", "ScaleMode", scaleMode);
  }
  PlaneGrid* Open(bool is3D, QSize size = QSize(960, 600)) {
    return qextest::HostWindow(gw, *client, new PlaneGrid(gw, is3D, electrodes, module.get()), size);
  }
  std::vector<ElectInfo> electrodes;
};

TEST_F(MapGridTest, SharedBarGridShrinksThroughThePicker) {
  Profile(3, 4, 1);
  PlaneGrid* grid = Open(false);
  ASSERT_EQ(grid->GetMapCount(), 12);
  // Scale mode 1 gives one colour bar for the whole grid, and mode 0 gives the maps their own.
  EXPECT_TRUE(grid->GetSinglePalette());
  ASSERT_EQ(grid->SetMapValues(true), 0);
  grid->SetMeasUnit("µV");
  grid->SetTitle("Grand average, condition A");
  const QImage shot = grid->grab().toImage();
  qextest::SaveShot(shot, "map_grid_3x4");
  // Each cell loses a twelfth of the width shared by the columns; no own bars.
  const int w = grid->GetClientRect().width();
  // Map 5 stands in the second row and the second column, so its place depends on both the column
  // width and the row height.
  const QRect cell = grid->GetMapWindow(5)->geometry();
  // w / 12 is an integer division. For w = 960 a column is 240 - 80 / 4 = 220 wide, so the cell
  // starts at 221 and is 440 - 220 - 2 = 218 wide, a pixel free on both sides.
  const double colW = double(w) / 4 - (w / 12) / 4;
  EXPECT_EQ(cell.left(), static_cast<int>(colW) + 1);
  EXPECT_EQ(cell.width(), static_cast<int>(2 * colW) - static_cast<int>(colW) - 2);
  EXPECT_GT(grid->GetTitleHeight(), 0);
  // Twice the title's height is kept free at the top, and the second row starts a third of the
  // remaining height below that.
  EXPECT_EQ(cell.top(),
            static_cast<int>(2 * grid->GetTitleHeight() +
                             double(grid->GetClientRect().height() - 2 * grid->GetTitleHeight()) / 3) +
                1);
  EXPECT_FALSE(grid->GetMapWindow(0)->GetShowPalette());

  grid->EvMsgActiveMap(9, 0);
  EXPECT_EQ(grid->GetActiveMap(), 9);
  EXPECT_TRUE(grid->GetMapWindow(9)->GetActive());
  // The picker's report: columns low, rows high.
  widgetextras::SendWindowMessage(grid, MultiMapWin::MsgMouseMove, (2u << 16) | 2u, 0);
  EXPECT_EQ(grid->GetMapCount(), 4);
  // The slots of removed maps must be null, because other code tests the pointer to see whether a
  // map exists.
  for (int i = 4; i < MultiMapWin::kMaxMaps; ++i) EXPECT_EQ(grid->GetMapWindow(i), nullptr) << i;
  // Map 9 was active and is gone in the 2 by 2 grid, so the choice falls back to map 0, which is
  // also marked.
  EXPECT_EQ(grid->GetActiveMap(), 0);
  EXPECT_TRUE(grid->GetMapWindow(0)->GetActive());
  // The same size or an empty choice change nothing.
  EXPECT_FALSE(grid->ResetWindows(2, 2));
  // Three rows and no columns: the choice is dropped and the four maps stay.
  EXPECT_EQ(grid->EvTable(3u << 16, 0), 0);
  EXPECT_EQ(grid->GetMapCount(), 4);

  // The close must be allowed first. Closing then writes the current size to the profile, 2 by 2
  // instead of the 3 by 4 it was opened with.
  grid->SetClosable(true);
  ASSERT_TRUE(grid->GetHost()->close());
  EXPECT_EQ(gw.GetUser()->GetInt("Cartoons", "NumRows", 0), 2);
  EXPECT_EQ(gw.GetUser()->GetInt("Cartoons", "NumCols", 0), 2);
  EXPECT_EQ(gw.GetUser()->GetInt("Cartoons", "ScaleMode", 0), 1);
}

TEST_F(MapGridTest, ProfileSizesAreClamped) {
  struct Case {
    int rows, cols, wantRows, wantCols;
  };
  // Rows are held to 1 - 8 and columns to 1 - 16. Zero becomes 1, but a negative number becomes
  // the upper limit: -1 and -3 give 8 and 16.
  for (Case c : {Case{0, 40, 1, 16}, Case{9, 0, 8, 1}, Case{-1, -3, 8, 16}, Case{2, 3, 2, 3}}) {
    Profile(c.rows, c.cols, 0);
    PlaneGrid grid(gw, false, electrodes, module.get());
    EXPECT_EQ(grid.GetNumRows(), c.wantRows) << c.rows;
    EXPECT_EQ(grid.GetNumCols(), c.wantCols) << c.cols;
    EXPECT_FALSE(grid.GetSinglePalette());
    gw.ClearWinAndChilds();
  }
}

TEST_F(MapGridTest, ValuesGoToTheMapsAndTheClipboard) {
  Profile(1, 2, 0);
  PlaneGrid* grid = Open(false);
  grid->fail = -3;
  // The error code comes back unchanged and the maps receive nothing.
  EXPECT_EQ(grid->SetMapValues(false), -3);
  EXPECT_TRUE(grid->GetMapWindow(0)->GetValues().empty());
  grid->fail = 0;
  ASSERT_EQ(grid->SetMapValues(false), 0);
  EXPECT_TRUE(grid->GetMapWindow(0)->GetShowPalette());
  ASSERT_EQ(grid->GetMapWindow(1)->GetValues().size(), electrodes.size());
  EXPECT_DOUBLE_EQ(grid->GetMapWindow(1)->GetValues()[0], 1 + electrodes[0].x * 10 + 1e-6);
  EXPECT_STREQ(grid->GetMapWindow(1)->GetLabel(), "120 ms");
  grid->CmCopy2ClpBrd();
  const std::string text = QApplication::clipboard()->text().toStdString();
  char first[64];
  // A row starts with the label, then the values with five decimals, a tab after each of them.
  std::snprintf(first, sizeof first, "100 ms\t%.5f\t", electrodes[0].x * 10 + 1e-6);
  EXPECT_EQ(text.rfind(first, 0), 0u) << text;
  size_t lines = 0;
  // Steps over both characters of a line end, so one is not counted twice. Two maps give two rows.
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 2u);
  // The last value has its tab as well, and the last row its line end.
  EXPECT_EQ(text.substr(text.size() - 3), "\t\r\n");
  // A comma would be the decimal sign of some locales; the table must have points whatever the
  // locale.
  EXPECT_EQ(text.find(','), std::string::npos);
}

TEST_F(MapGridTest, LockedHeadsTurnTogether) {
  Profile(1, 3, 0);
  PlaneGrid* grid = Open(true, QSize(900, 320));
  ASSERT_EQ(grid->SetMapValues(true), 0);
  grid->CmLock();
  // Locking takes the mark off the active map, as the heads now move as one.
  EXPECT_FALSE(grid->GetMapWindow(0)->GetActive());
  TMapWindow* first = grid->GetMapWindow(1);
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(100, 100));
  // From 100 to 60 is 40 pixels to the left, which at half a degree per pixel turns the head to 20
  // degrees.
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 80), QPointF(60, 80), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(first, &move);
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(60, 80));
  scalpplot::Vec3 a{}, b{}, za{}, zb{};
  first->GetOrientation(a, za);
  grid->GetMapWindow(2)->GetOrientation(b, zb);
  EXPECT_FLOAT_EQ(a.x, 20.0f);
  // Map 2 got no mouse event, so its angles can only have come through the lock.
  EXPECT_FLOAT_EQ(b.x, a.x);
  EXPECT_FLOAT_EQ(b.y, a.y);
  grid->CmLeft();
  grid->GetMapWindow(0)->GetOrientation(b, zb);
  // The view command also reaches map 0, although the drag was made on map 1.
  EXPECT_FLOAT_EQ(b.x, 270.0f);
  qextest::SaveShot(grid->grab().toImage(), "map_grid_3d_locked");
}

TEST_F(MapGridTest, ModeSelectorFollowsTheDataSets) {
  Profile(1, 1, 1);
  PlaneGrid* grid = Open(false);
  grid->UpdateCombos();  // no selector: only the lists
  grid->MakeModeSelector();
  // Mode 2 does not exist with a single data set, so UpdateCombos has to put the mode back to 0
  // and the unit to µV.
  grid->SetDataMode(2);
  grid->dataSets = 1;
  grid->UpdateCombos();
  EXPECT_EQ(grid->ModeSelector()->count(), 1);
  EXPECT_EQ(grid->GetDataMode(), 0);
  EXPECT_STREQ(grid->GetMeasUnit(), "µV");
  grid->dataSets = 3;
  // With three data sets mode 2 is valid: it is kept, selected in the list, and changes the unit
  // to percent.
  grid->SetDataMode(2);
  grid->UpdateCombos();
  ASSERT_EQ(grid->ModeSelector()->count(), 3);
  EXPECT_EQ(grid->ModeSelector()->itemText(1).toStdString(), "Difference");
  EXPECT_EQ(grid->ModeSelector()->GetSelIndex(), 2);
  EXPECT_STREQ(grid->GetMeasUnit(), "%");
}

TEST(PlotPanesModule, MadeOnceAndLeavesTheLocaleAlone) {
  // With a null locale setlocale only asks. The answer is copied into a string because a later
  // call may overwrite the buffer it points to.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  PModule* m = PlotPanesModule();
  EXPECT_EQ(m, PlotPanesModule());
  EXPECT_EQ(before, std::setlocale(LC_NUMERIC, nullptr));
  char text[32];
  // The decimal point is checked in real output too, since other code writes numbers with printf
  // formats.
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
}

}  // namespace
