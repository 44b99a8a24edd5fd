// The grid control, driven as a user drives it.
#include "widgets/widgetextras/grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "support/test_shots.h"
#include "support/test_support.h"

namespace {

// Gives each test a fresh, visible grid of 3 columns and 5 rows. Row 0 and column 0 are headers,
// so the body cells run from (1, 1) to (4, 2).
class GridTest : public testing::Test {
 protected:
  void SetUp() override {
    grid = std::make_unique<TGrid>(nullptr, 300, 3, 5);
    grid->resize(400, 300);
    grid->SetCellText(0, 1, "Sensor");
    grid->SetCellText(0, 2, "Gain");
    for (int r = 1; r < 5; ++r) grid->SetCellText(r, 0, std::to_string(r).c_str());
    grid->show();
    // Lets the pending show and layout events run, so that CellRect and the scroll bar policy
    // reflect the final size.
    QApplication::processEvents();
  }
  // Mouse events must go to the viewport, whose coordinates CellRect uses; key events go to the
  // grid itself.
  QWidget* vp() const { return grid->viewport(); }
  QPoint Centre(int row, int col) const { return grid->CellRect(row, col).center(); }
  std::unique_ptr<TGrid> grid;
};

TEST_F(GridTest, StartsAtTheFirstBodyCellWithBoldHeadersAndStaysInside) {
  EXPECT_EQ(grid->GetActiveRow(), 1);
  EXPECT_EQ(grid->GetActiveCol(), 1);
  // The fonts come back as pointers, so they are checked before the lines below dereference them.
  ASSERT_TRUE(grid->GetCellFont(0, 1) && grid->GetCellFont(1, 0));
  // Bold marks the headers of the active cell's row and column only, which is why column 2's
  // header is plain.
  EXPECT_TRUE(grid->GetCellFont(0, 1)->bold());
  EXPECT_TRUE(grid->GetCellFont(1, 0)->bold());
  EXPECT_FALSE(grid->GetCellFont(0, 2)->bold());
  // Everything fits: no horizontal scroll bar.
  EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Narrower than its columns: the bar shows, and scrolls by whole columns.
  grid->resize(220, 300);
  QApplication::processEvents();
  EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // One step is one whole column: column 2 now starts right after the fixed header column, and
  // column 1 is scrolled out, so its rectangle is empty.
  grid->horizontalScrollBar()->setValue(1);
  EXPECT_EQ(grid->CellRect(1, 2).left(), grid->GetColWidth(0));
  EXPECT_TRUE(grid->CellRect(1, 1).isEmpty());
  // Scrolls back and restores the width, because the clicks further down need column 1 in view.
  grid->horizontalScrollBar()->setValue(0);
  grid->resize(400, 300);

  // The active cell is already the first body cell, so Up and Left must not carry it into the
  // headers.
  QTest::keyClick(grid.get(), Qt::Key_Up);
  QTest::keyClick(grid.get(), Qt::Key_Left);
  EXPECT_EQ(std::make_pair(grid->GetActiveRow(), grid->GetActiveCol()), std::make_pair(1, 1));
  // Six steps down and four to the right are more than the three and one needed, so the extra keys
  // test that the last cell (4, 2) stops them.
  for (int i = 0; i < 6; ++i) QTest::keyClick(grid.get(), Qt::Key_Down);
  for (int i = 0; i < 4; ++i) QTest::keyClick(grid.get(), Qt::Key_Right);
  EXPECT_EQ(std::make_pair(grid->GetActiveRow(), grid->GetActiveCol()), std::make_pair(4, 2));
  EXPECT_TRUE(grid->GetCellFont(4, 0)->bold());
  EXPECT_FALSE(grid->GetCellFont(1, 0)->bold());

  // A click makes a cell active; one beyond the last row changes nothing.
  QTest::mouseClick(vp(), Qt::LeftButton, {}, Centre(2, 1));
  EXPECT_EQ(std::make_pair(grid->GetActiveRow(), grid->GetActiveCol()), std::make_pair(2, 1));
  // y = 295 lies inside the 300 pixel high grid but below its last row.
  QTest::mouseClick(vp(), Qt::LeftButton, {}, QPoint(Centre(2, 1).x(), 295));
  EXPECT_EQ(grid->GetActiveRow(), 2);
}

TEST_F(GridTest, TypingEditsInPlaceEscapeRestoresEnterStoresAndMovesDown) {
  grid->SetCellText(1, 1, "old");
  // The typed character replaces the cell's text instead of extending it: the editor holds "a",
  // not "olda".
  QTest::keyClick(grid.get(), Qt::Key_A);
  ASSERT_TRUE(grid->GetEditor()->isVisible());
  EXPECT_EQ(grid->GetEditor()->text().toStdString(), "a");
  EXPECT_TRUE(grid->CellRect(1, 1).contains(grid->GetEditor()->geometry()));
  qextest::SaveShot(grid.get(), "grid-editing");
  QTest::keyClick(grid->GetEditor(), Qt::Key_Escape);
  EXPECT_FALSE(grid->GetEditor()->isVisible());
  // The edit reaches the cell only when it is stored, so Escape has nothing to undo there.
  EXPECT_STREQ(grid->GetCellTextPtr(1, 1), "old");

  // The first key opens the editor, which takes the rest.
  QTest::keyClick(grid.get(), Qt::Key_1);
  // These keys go to the editor, since it has taken over input: "1" from the grid plus "2.5" gives
  // "12.5".
  QTest::keyClicks(grid->GetEditor(), "2.5");
  QTest::keyClick(grid->GetEditor(), Qt::Key_Return);
  EXPECT_STREQ(grid->GetCellTextPtr(1, 1), "12.5");
  EXPECT_EQ(grid->GetActiveRow(), 2);

  // An arrow key stores and moves; F2 opens with the cell's text.
  QTest::keyClicks(grid.get(), "x");
  QTest::keyClick(grid->GetEditor(), Qt::Key_Right);
  EXPECT_STREQ(grid->GetCellTextPtr(2, 1), "x");
  EXPECT_EQ(grid->GetActiveCol(), 2);
  // The Right key left the cell at (2, 2); going back is needed for F2 to open on the stored "x".
  QTest::keyClick(grid.get(), Qt::Key_Left);
  QTest::keyClick(grid.get(), Qt::Key_F2);
  EXPECT_EQ(grid->GetEditor()->text().toStdString(), "x");
  QTest::keyClick(grid->GetEditor(), Qt::Key_Escape);
}

TEST_F(GridTest, ColumnBordersDragToAtLeast25Pixels) {
  const QRect header = grid->CellRect(0, 1);
  // The border is one pixel past the header's right edge, and IsSplitLine answers with the column
  // to its left, here 1.
  const QPoint border(header.right() + 1, header.center().y());
  ASSERT_EQ(grid->IsSplitLine(border.x(), border.y()), 1);
  QTest::mousePress(vp(), Qt::LeftButton, {}, border);
  // NoButton says that no button changed, while LeftButton in the next argument says it is still
  // held, which makes this move a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(header.left() + 10, border.y()),
                   vp()->mapToGlobal(QPointF(header.left() + 10, border.y())), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(vp(), &move);
  EXPECT_EQ(grid->GetColWidth(1), header.width());  // narrower than 25 is not shown
  // The drop point asks for a width of about 10, and the release is where the width is raised to
  // 25 and applied.
  QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(header.left() + 10, border.y()));
  EXPECT_EQ(grid->GetColWidth(1), 25);
  qextest::SaveShot(grid.get(), "grid-narrow-column");
}

TEST_F(GridTest, CellAccessChecksItsCoordinatesAndSharesBrushes) {
  char buffer[4] = "zz";
  // An empty cell copies nothing and returns 0; the "zz" put in beforehand shows that the buffer
  // is left alone.
  EXPECT_EQ(grid->GetCellText(1, 1, buffer, 4), 0);
  EXPECT_STREQ(buffer, "zz");
  grid->SetCellText(1, 2, "Fp1-F3");
  // Four bytes hold three characters and the terminator, so "Fp1-F3" is cut to "Fp1" and the
  // number of characters copied is returned.
  EXPECT_EQ(grid->GetCellText(1, 2, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Fp1");
  // Rows run from 0 to 4, so row 5 is the first one refused.
  EXPECT_FALSE(grid->SetCellText(5, 0, "x"));
  EXPECT_EQ(grid->GetCellTextPtr(-1, 0), nullptr);
  // Cells are numbered row by row: 2 * 3 columns + 1 = 7.
  EXPECT_EQ(grid->GetCellIndex(2, 1), 7);
  int row = 0, col = 0;
  // Fifteen cells have indexes 0 to 14, so 15 is just outside, and both outputs become -1 instead
  // of keeping their zeros.
  grid->GetCellPosition(15, row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(-1, -1));
  grid->GetCellPosition(7, row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(2, 1));
  // Counted before any colour is set, so that two cells given the same colour can be seen to add
  // one brush, not two.
  const int brushes = grid->BrushCount();
  const int first = grid->SetCellColor(1, 1, QColor(255, 255, 200));
  EXPECT_EQ(grid->SetCellColor(2, 2, QColor(255, 255, 200)), first);
  EXPECT_EQ(grid->BrushCount(), brushes + 1);
  EXPECT_EQ(grid->GetCellColor(2, 2), QColor(255, 255, 200));
  EXPECT_EQ(grid->GetCellTextAlign(0, 1), 6);
  EXPECT_EQ(grid->GetCellTextAlign(1, 1), 2);
  // The height comes back negative, so "less than -50" means more than 50 pixels for the 72 points
  // of one inch.
  EXPECT_LT(grid->HeightInPixels(72), -50);  // a point is 1/72 inch
  // Changing the column count drops the cell texts: (1, 2) held "Fp1-F3" until here.
  grid->SetColCount(4);
  EXPECT_EQ(grid->GetCellTextPtr(1, 2), nullptr);
}

}  // namespace
