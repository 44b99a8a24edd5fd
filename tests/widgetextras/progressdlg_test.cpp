// The progress dialog: percentages drawn, Cancel and clicks that stop the work.
#include "widgets/widgetextras/progressdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "support/test_shots.h"
#include "support/test_support.h"

namespace {

// One dialog serves the whole test, so each expectation depends on the percentage left by the call
// before it. Both update calls return whether the work should stop, which stays false here because
// nothing is clicked. The gauge text changes only when the limited percentage differs from the
// last one.
TEST(ProgressDialog, DrawsLimitedPercentagesWithTheText) {
  QWidget owner;
  owner.setGeometry(100, 100, 600, 400);
  owner.show();
  TProgressDlg dialog(&owner, false);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Processing");
  EXPECT_EQ(dialog.Gauge()->Text().toStdString(), "Click to Cancel");

  struct Case {
    int percent;
    const char* text;
    int drawn;
    const char* shown;
  } cases[] = {{0, "Averaging", 0, "Click to Cancel"},  // 0 right after set-up draws nothing
               {150, "Averaging", 100, "Averaging 100%"},
               {-5, "Averaging", 0, "Averaging 0%"}};
  for (const Case& c : cases) {
    // The order of the cases matters: -5 is limited to 0 like the first case, but it follows 100,
    // so this time the 0 is a change and "Averaging 0%" is drawn.
    EXPECT_FALSE(dialog.SetPercentage(c.percent, c.text));
    EXPECT_EQ(dialog.Gauge()->Percent(), c.drawn) << c.percent;
    EXPECT_EQ(dialog.Gauge()->Text().toStdString(), c.shown) << c.percent;
  }
  // 3 of 4 gives 75; the 30 of 40 below gives 75 again, so its new text "Other" is dropped.
  EXPECT_FALSE(dialog.UpdateProgress(3, 4, "Filtering"));
  EXPECT_EQ(dialog.Gauge()->Text().toStdString(), "Filtering 75%");
  qextest::SaveShot(&dialog, "progress");
  EXPECT_FALSE(dialog.UpdateProgress(30, 40, "Other"));  // the same 75 %: nothing new
  EXPECT_EQ(dialog.Gauge()->Text().toStdString(), "Filtering 75%");
  // A total of 0 or less: 0 %, no division.
  EXPECT_FALSE(dialog.UpdateProgress(5, 0, "Empty"));
  EXPECT_EQ(dialog.Gauge()->Text().toStdString(), "Empty 0%");
  EXPECT_FALSE(dialog.UpdateProgress(5, -3, "Empty"));
  EXPECT_EQ(dialog.LastPercentage(), 0);
}

TEST(ProgressDialog, CancelAlwaysStopsClicksOnlyWhenAskedFor) {
  TProgressDlg keep(static_cast<QWidget*>(nullptr), false);
  keep.show();
  // The second constructor argument is false for this dialog, so a click on the gauge leaves the
  // next call returning false.
  QTest::mouseClick(keep.Gauge(), Qt::LeftButton);
  EXPECT_FALSE(keep.SetPercentage(10, "Work"));
  QTest::keyClick(&keep, Qt::Key_Escape);
  EXPECT_TRUE(keep.SetPercentage(20, "Work"));
  EXPECT_TRUE(keep.isVisible());  // Cancel stops the work; the caller closes the dialog

  TProgressDlg click(static_cast<QWidget*>(nullptr), true);
  click.show();
  // A false result before the click shows that the true after it comes from the click.
  EXPECT_FALSE(click.UpdateProgress(1, 10, "Work"));
  QTest::mouseClick(click.Gauge(), Qt::LeftButton);
  EXPECT_TRUE(click.UpdateProgress(2, 10, "Work"));
  EXPECT_TRUE(click.UpdateProgress(3, 10, "Work"));  // stays cancelled
}

}  // namespace
