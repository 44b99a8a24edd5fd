// The table-size picker: dragging picks columns x rows for its owner.
#include "widgets/widgetextras/tablewnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "support/test_shots.h"
#include "support/test_support.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

// The message number handed to each picker, which comes back in the MessageEvent that the picker
// posts to its owner on release. Owner compares against it to tell a choice from other messages.
constexpr unsigned int kPicked = 0x0500;

class Owner : public QWidget {
 public:
  bool event(QEvent* e) override {
    if (e->type() == widgetextras::MessageEvent::EventType()) {
      // The cast is valid only because the event type was compared first. Every MessageEvent is
      // reported as handled, but only kPicked is recorded.
      auto* m = static_cast<widgetextras::MessageEvent*>(e);
      if (m->Message() == kPicked) choices.push_back(m->WParam());
      return true;
    }
    return QWidget::event(e);
  }
  std::vector<quintptr> choices;
};

void Move(QWidget* w, QPoint p, Qt::MouseButtons buttons) {
  // A move has no button that caused it, hence NoButton, while the held buttons go in separately
  // to make it a drag. sendEvent delivers before returning, so the event can live on the stack.
  QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

TEST(TablePicker, SizeFollowsTheResolution) {
  Owner owner;
  auto* at96 = new TTableWnd(&owner, QPoint(10, 10), 8, 8, 3, 2, kPicked, 96);
  // Three columns of 22 pixels plus a 2-pixel margin on each side give the width of 70.
  EXPECT_EQ(at96->size(), QSize(70, 68));
  EXPECT_EQ(at96->LabelFont().pixelSize(), 14);
  auto* at120 = new TTableWnd(&owner, QPoint(10, 10), 8, 8, 3, 2, kPicked, 120);
  // 120 is only 1.25 times 96, yet the cell goes from 22 to 44 and the font from 14 to 28: both
  // double.
  EXPECT_EQ(at120->CellSize(), 44);
  EXPECT_EQ(at120->LabelFont().pixelSize(), 28);
  delete at96;
  delete at120;
}

TEST(TablePicker, ReleasingOnACellPostsTheChoice) {
  Owner owner;
  QPointer<TTableWnd> picker = new TTableWnd(&owner, QPoint(10, 10), 4, 4, 3, 2, kPicked, 96);
  picker->show();
  QApplication::processEvents();
  // The middle of the second column in the first row: x = 2 + 22 + 11 = 35, y = 13.
  const QPoint second(2 + 22 + 11, 2 + 11);
  QTest::mousePress(picker, Qt::LeftButton, {}, second);
  Move(picker, second, Qt::LeftButton);
  EXPECT_EQ(picker->LabelText().toStdString(), "  2 x 1 ");
  qextest::SaveShot(picker, "table-picker");
  QTest::mouseRelease(picker, Qt::LeftButton, {}, second);
  QApplication::processEvents();
  ASSERT_EQ(owner.choices.size(), 1u);
  // 65538 is 0x10002: rows (1) in the high 16 bits, columns (2) in the low 16.
  EXPECT_EQ(owner.choices[0], 65538u);
  // Deferred deletes are flushed explicitly because no event loop is running to do it; the
  // QPointer then turns null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(picker.isNull());
}

TEST(TablePicker, DraggingGrowsUpToTheMaximumAndLeftOfTheGridCancels) {
  Owner owner;
  QPointer<TTableWnd> picker = new TTableWnd(&owner, QPoint(10, 10), 4, 3, 3, 2, kPicked, 96);
  picker->show();
  QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(13, 13));
  // x = 63 is still inside the third column, which ends at 68; the next move, to 71, passes that
  // edge.
  Move(picker, QPoint(2 + 3 * 22 - 5, 13), Qt::LeftButton);
  Move(picker, QPoint(2 + 3 * 22 + 3, 13), Qt::LeftButton);  // past the right edge: one more column
  EXPECT_EQ(picker->VisibleColumns(), 4);
  EXPECT_EQ(picker->ChosenColumns(), 4);
  // Only the columns grew; the row count stays at its initial 2.
  EXPECT_EQ(picker->size(), picker->CalcSize(4, 2));
  Move(picker, QPoint(2 + 4 * 22 + 3, 13), Qt::LeftButton);  // at the maximum: no growth
  EXPECT_EQ(picker->VisibleColumns(), 4);
  EXPECT_EQ(picker->ChosenColumns(), 4);
  Move(picker, QPoint(-5, 13), Qt::LeftButton);
  EXPECT_EQ(picker->LabelText().toStdString(), "Cancel");
  // A release left of the grid posts no choice, but the picker still deletes itself.
  QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(-5, 13));
  QApplication::processEvents();
  EXPECT_TRUE(owner.choices.empty());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(picker.isNull());
}

}  // namespace
