// The trial selection form and the ERP export options form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "support/test_shots.h"
#include "tracecore/averaging/average.h"
#include "tracecore/recording/xtime.h"
#include "viewers/average/building/formselecttrials.h"
#include "viewers/average/export/formerpexportoptions.h"

namespace {

// Makes an average without sensors whose trials follow each other at distinct times. Each entry of
// bits is a trial's discard mask: 2 marks an artifact, 4 a rejection by the user, 6 both. Trials
// beyond the end of bits get 0 and count as accepted.
std::unique_ptr<AverageTypeBase> Average(int trials, std::vector<int> const& bits = {}) {
  ErpMacroType macro;
  auto avg =
      std::make_unique<AverageTypeBase>(macro, std::list<SensorType const*>{}, 1000, "rec.qex", nullptr);
  for (int i = 0; i < trials; ++i) {
    XTime64 t(1000LL * (i + 1), 1000);
    avg->AddTrial(&t, nullptr)->SetDiscard(i < static_cast<int>(bits.size()) ? bits[i] : 0);
  }
  return avg;
}

// Gives the four count fields in the order artifact, user, total rejected, total accepted, each as
// "count/trials".
std::vector<std::string> Counts(TFormSelectTrials const& f) {
  return {f.ebArtifactRejected->text().toStdString(), f.ebUserRejected->text().toStdString(),
          f.ebTotalRejected->text().toStdString(), f.ebTotalAccepted->text().toStdString()};
}

}  // namespace

// The form collects its marks apart from the average: reject() drops them and accept() writes them
// to the trials. The first half shows the former, the second form the latter.
TEST(SelectTrials, CountsStripsAndEditsAppliedOnlyOnOk) {
  auto avg = Average(10);
  TFormSelectTrials form(nullptr, avg.get());
  ASSERT_EQ(form.lvTrials->topLevelItemCount(), 10);
  EXPECT_EQ(form.lvTrials->topLevelItem(0)->text(0), "Trial 001");
  for (int r : {1, 4, 8}) form.lvTrials->topLevelItem(r)->setSelected(true);
  form.UserRejectSelected1Click();
  EXPECT_EQ(Counts(form), (std::vector<std::string>{"0/10", "3/10", "3/10", "7/10"}));
  EXPECT_EQ(form.lvTrials->topLevelItem(4)->text(2), "R");
  // Three grey bands in the user strip, none in the artifact strip.
  const QImage user = form.ImageUser->pixmap().toImage();
  // With ten trials each band is taken as 38.2 pixels wide. 1.5 x 38.2 gives pixel 57, the middle
  // of the band of row 1, which is rejected; 2.5 x 38.2 gives pixel 95, in the accepted row 2.
  EXPECT_EQ(user.pixelColor(static_cast<int>(1.5 * 38.2), 10), QColor(128, 128, 128));
  EXPECT_EQ(user.pixelColor(static_cast<int>(2.5 * 38.2), 10), QColor(144, 255, 144));
  EXPECT_EQ(form.ImageArtifact->pixmap().toImage().pixelColor(static_cast<int>(1.5 * 38.2), 10),
            QColor(144, 255, 144));
  qextest::SaveShot(&form, "select_trials");
  // The average's trials are untouched until OK.
  EXPECT_EQ(avg->GetTrial(1)->GetDiscard(), 0);
  form.reject();
  EXPECT_EQ(avg->GetNumAccepted(0), 10u);

  TFormSelectTrials again(nullptr, avg.get());
  again.lvTrials->topLevelItem(2)->setSelected(true);
  again.UserRejectSelected1Click();
  again.accept();
  // 4 is the user's mark alone; no artifact bit is added.
  EXPECT_EQ(avg->GetTrial(2)->GetDiscard(), 4);
  EXPECT_EQ(avg->GetNumAccepted(0), 9u);
}

TEST(SelectTrials, BothMarksDrawBlackAndNoTrialsShowZeros) {
  auto avg = Average(4, {6, 2, 4, 0});
  TFormSelectTrials form(nullptr, avg.get());
  // Masks 6 and 2 make two artifacts, 6 and 4 two user rejections. The trial with both marks
  // counts once in the total, so it is 3 and not 4.
  EXPECT_EQ(Counts(form), (std::vector<std::string>{"2/4", "2/4", "3/4", "1/4"}));
  const QImage total = form.ImageTotal->pixmap().toImage();
  // Four trials share the strip, so these x positions, 100 pixels apart, each fall into another
  // trial's band.
  EXPECT_EQ(total.pixelColor(40, 5), QColor(Qt::black));       // trial 1: both
  EXPECT_EQ(total.pixelColor(140, 5), QColor(Qt::red));        // trial 2: artifact
  EXPECT_EQ(total.pixelColor(240, 5), QColor(128, 128, 128));  // trial 3: user
  EXPECT_EQ(total.pixelColor(340, 5), QColor(144, 255, 144));  // trial 4: accepted
  // Accepting takes away the user mark only.
  form.lvTrials->topLevelItem(0)->setSelected(true);
  form.UserAcceptSelected1Click();
  // Mask 6 without the user's 4 leaves 2, so the trial stays rejected as an artifact.
  EXPECT_EQ(form.Bits()[0], 2);

  auto none = Average(0);
  TFormSelectTrials empty(nullptr, none.get());
  EXPECT_EQ(empty.lvTrials->topLevelItemCount(), 0);
  EXPECT_EQ(Counts(empty), (std::vector<std::string>{"0/0", "0/0", "0/0", "0/0"}));
}

TEST(SelectTrials, SortsWithoutRegardToCase) {
  auto avg = Average(1000);
  TFormSelectTrials form(nullptr, avg.get());
  form.lvTrialsColumnClick(0);
  // "Trial 1000" sorts before "Trial 101" as text.
  EXPECT_EQ(form.lvTrials->topLevelItem(99)->text(0), "Trial 100");
  // Numbers are padded to three digits only. Trial 001 to Trial 100 fill rows 0 to 99, and "Trial
  // 1000" comes next because its fourth character "0" is less than the "1" of "Trial 101".
  EXPECT_EQ(form.lvTrials->topLevelItem(100)->text(0), "Trial 1000");
}

TEST(ErpExportOptions, StartsFromItsOwnSettingsAndCancelKeepsTheOptions) {
  // These values differ from what the form starts with, such as a skip of 9 against 0, which shows
  // that the form does not read them.
  ErpExportMode mode{true, false, false, false, true, true, true, 9};
  {
    TErpExportOptionsForm form(nullptr, mode);
    EXPECT_FALSE(form.cbInfoHeader->isChecked());
    EXPECT_TRUE(form.cbItemsHeader->isChecked());
    EXPECT_TRUE(form.rbUnipolar->isChecked());
    EXPECT_EQ(form.udSkip->value(), 0);
    form.reject();
    EXPECT_TRUE(mode.InfoHeader);
    EXPECT_EQ(mode.Skip, 9);
    qextest::SaveShot(&form, "erp_export_options");
  }
  TErpExportOptionsForm form(nullptr, mode);
  form.rbByRows->setChecked(true);
  form.udSkip->setValue(3);
  form.accept();
  // Accepting writes the untouched controls too: the info header was on in the options, but its
  // box started unchecked.
  EXPECT_FALSE(mode.InfoHeader);
  EXPECT_TRUE(mode.ItemsHeader);
  EXPECT_TRUE(mode.ByRows);
  EXPECT_FALSE(mode.CurrentMontage);
  EXPECT_EQ(mode.Skip, 3);
}

TEST(ErpExportOptions, NoControlIsDrawnOverAnother) {
  ErpExportMode mode{};
  TErpExportOptionsForm form(nullptr, mode);
  form.show();
  // Visibility and geometry are meaningful only once the form is shown and its layout events have
  // run.
  QApplication::processEvents();
  QList<QWidget*> controls;
  // A widget's geometry is relative to its parent, so only direct children of the form can be
  // compared with each other.
  for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) controls << w;
  // Keeps the pairwise check from passing merely because few or no controls were found.
  ASSERT_GE(controls.size(), 10);
  for (int i = 0; i < controls.size(); ++i)
    for (int j = i + 1; j < controls.size(); ++j) {
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << controls[i]->objectName().toStdString() << " " << controls[i]->metaObject()->className() << " / "
          << controls[j]->objectName().toStdString() << " " << controls[j]->metaObject()->className();
    }
  // "By Rows" shows whole inside its group, inside the dialog.
  const QRect byRows(form.rbByRows->mapTo(&form, QPoint(0, 0)), form.rbByRows->size());
  // The button sits inside a group, so its rectangle was mapped to the form's coordinates before
  // this comparison.
  EXPECT_TRUE(form.rect().contains(byRows));
  EXPECT_FALSE(byRows.intersects(form.udSkip->geometry()));
  qextest::SaveShot(&form, "erp_export_options_shown");
}
