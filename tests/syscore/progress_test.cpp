/*
 * Checks that the base progress object does nothing and that MSProgress drives a QProgressDialog.
 * The tests reach the dialog through Qt's list of widgets, then compare its state with the calls
 * made on the progress object. As that list covers the whole process, a dialog left open by one
 * test would disturb the next; a progress object therefore has to take its dialog with it.
 */
#include "syscore/progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "syscore/platformobject.h"
#include "syscore/window.h"

namespace {

// The progress dialogs a user would see on the desktop.
QList<QProgressDialog*> Dialogs() {
  QList<QProgressDialog*> found;
  // allWidgets includes hidden widgets, which is how a dialog is found before it has been shown.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w)) found.push_back(d);
  return found;
}

QString LabelText(QProgressDialog* d) {
  QLabel* label = d->findChild<QLabel*>();
  // A dialog without a label gives an empty text, not a crash.
  return label ? label->text() : QString();
}

TEST(GenericProgress, ShowsNothingAndNeverCancels) {
  WidgetGUI gui;
  MSWindow window;
  GenericProgress p(&window, &gui, "Work");
  // -1 reports that no dialog was shown; MSProgress gives 0 for ShowModeless.
  EXPECT_EQ(p.ShowModal(), -1);
  EXPECT_EQ(p.ShowModeless(), -1);
  p.UpdateProgress(5, 10);
  EXPECT_FALSE(p.HasUserCancelled());
  EXPECT_EQ(p.GetGUI(), &gui);
  EXPECT_EQ(p.GetParent(), &window);
}

TEST(MSProgress, StaysHiddenUntilShownAndKeepsItsLine) {
  WinPlatform platform;
  std::unique_ptr<GenericProgress> p(platform.CreateProgress(nullptr, false, "Averaging"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Dialogs().size(), 1);
  QProgressDialog* dlg = Dialogs().front();
  EXPECT_FALSE(dlg->isVisible());
  p->UpdateProgress(1, 4);
  EXPECT_FALSE(dlg->isVisible()) << "progress alone does not show the dialog";

  EXPECT_EQ(p->ShowModeless(), 0);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowModality(), Qt::NonModal);
  EXPECT_EQ(dlg->windowTitle(), "Averaging");
  // SetText is expected to leave the label as it was.
  p->SetText("Other text");
  EXPECT_EQ(LabelText(dlg), "Processing...");
  p->UpdateProgress(3, 10);
  EXPECT_EQ(dlg->maximum(), 10);
  EXPECT_EQ(dlg->value(), 3);
  // By default a QProgressDialog resets and hides on reaching its maximum; this one must not.
  p->UpdateProgress(10, 10);
  EXPECT_TRUE(dlg->isVisible()) << "the dialog stays up at 100 %";

  // A caption that is too long is dropped whole, not cut: 300 characters leave the title empty,
  // 255 still fit.
  p->SetCaption(std::string(300, 'x').c_str());
  EXPECT_EQ(dlg->windowTitle(), "");
  p->SetCaption(std::string(255, 'y').c_str());
  EXPECT_EQ(dlg->windowTitle().size(), 255);

  // The dialog goes with the object, so dlg may not be used from here on.
  p.reset();
  EXPECT_TRUE(Dialogs().isEmpty()) << "deleting the object closes the dialog";
}

TEST(MSProgress, HugeTotalsAreScaledToTheBar) {
  WidgetGUI gui;
  MSProgress p(nullptr, true, &gui, "Big");
  // Both numbers exceed the int range of the dialog's bar, so they must be scaled down together: 3
  // of 6 thousand million has to stay one half.
  p.UpdateProgress(3000000000ul, 6000000000ul);
  QProgressDialog* dlg = Dialogs().front();
  EXPECT_GT(dlg->maximum(), 0);
  EXPECT_NEAR(double(dlg->value()) / dlg->maximum(), 0.5, 1e-6);
}

TEST(MSProgress, ModalToItsParentWindowOnly) {
  // Declared before the progress object and so destroyed after it; the dialog is a child of this
  // widget and would otherwise be deleted first.
  QWidget owner;
  owner.show();
  MSWindow window(&owner);
  WidgetGUI gui;
  MSProgress p(&window, true, &gui, "Filtering");
  EXPECT_EQ(p.GetParent(), &window);
  QProgressDialog* dlg = Dialogs().front();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dlg->parentWidget(), &owner);

  // A window that is no MSWindow is not taken as parent, and the dialog is made without one.
  struct NotAnMSWindow : GenericWindow {
  } other;
  MSProgress q(&other, false, &gui, "x");
  EXPECT_EQ(q.GetParent(), nullptr);
}

// A job that runs on the user-interface thread, as the averaging and filter
// runs do: it sees a Cancel pressed while it works and stops early.
TEST(MSProgress, TheRunningJobSeesCancel) {
  WinPlatform platform;
  std::unique_ptr<GenericProgress> p(platform.CreateProgress(nullptr, true, "Job"));
  QProgressDialog* dlg = Dialogs().front();
  QPushButton* cancel = dlg->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");

  const unsigned long total = 1000;
  unsigned long done = 0;
  for (; done < total; ++done) {
    // The click is only queued here. The loop never runs events itself, so one of the two calls
    // below must do so for the cancel to arrive. Queued at step 10, it cannot stop the job
    // earlier.
    if (done == 10) QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    p->UpdateProgress(done, total);
    if (p->HasUserCancelled()) break;
  }
  EXPECT_LT(done, total);
  EXPECT_GE(done, 10u);
  EXPECT_TRUE(p->HasUserCancelled());
  // A plain QProgressDialog hides when cancelled; here the job decides when the dialog goes.
  EXPECT_TRUE(dlg->isVisible()) << "Cancel does not close the dialog by itself";
}

}  // namespace
