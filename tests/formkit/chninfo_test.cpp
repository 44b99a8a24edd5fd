// The "Trace Settings" dialog: settings of chosen rows, common values, groups,
// and what reaches the caller's montage.
#include "formkit/montages/chninfo.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

#include "montage_fixture.h"

namespace {

using montagetest::Sensors;

MontageType Bipolar(Sensors const& s) {
  MontageType m("CAR");
  for (auto [a, b] : {std::pair{"Fp1", "RF"}, {"Fp2", "RF"}, {"EOG", "RF"}, {"Cz", "Pz"}}) {
    ChnType c(s[a], s[b]);
    m.AppendChannel(c);
  }
  return m;
}

void Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  Q_EMIT combo->activated(index);
}

TEST(ChnInfoDlg, ChosenRowsTakeTheComboSettingsAndOkWritesBack) {
  Sensors s;
  MontageType montage = Bipolar(s);
  montage.GetChn(0)->SetSens(Sens::uV10);
  montage.GetChn(1)->SetSens(Sens::uV20);
  ChnInfoDlg dialog(nullptr, &montage, false);
  dialog.show();
  QTreeWidget* list = dialog.List();
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Trace Settings (Montage = CAR)");
  EXPECT_FALSE(dialog.Combo(ChnInfoDlg::IDC_RECTIFY)->isEnabled());
  EXPECT_EQ(dialog.Combo(ChnInfoDlg::IDC_SENS)->count(), Sens::kStepCount);

  // Rows with 10 and 20 µV/mm: the combo keeps what it showed; a choice sets both.
  QComboBox* sens = dialog.Combo(ChnInfoDlg::IDC_SENS);
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(sens->currentIndex(), Sens::uV20);
  list->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(sens->currentIndex(), Sens::uV20);
  Choose(sens, Sens::uV50);
  EXPECT_EQ(dialog.WorkingCopy().GetChn(0)->GetSens(), Sens::uV50);
  EXPECT_EQ(dialog.WorkingCopy().GetChn(1)->GetSens(), Sens::uV50);
  EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), Sens::szPageHeight[Sens::uV50]);
  EXPECT_NE(dialog.WorkingCopy().GetChn(2)->GetSens(), Sens::uV50);
  // The chosen rows now share their polarity: the combo shows it.
  Choose(dialog.Combo(ChnInfoDlg::IDC_POLARITY), 1);
  list->clearSelection();
  list->setCurrentItem(list->topLevelItem(3));
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_EQ(dialog.Combo(ChnInfoDlg::IDC_POLARITY)->currentIndex(), 1);
  // The words of the side bar's Channels page for the same setting.
  EXPECT_EQ(list->topLevelItem(0)->text(3), "Pos. Up");
  EXPECT_EQ(list->topLevelItem(2)->text(3), "Neg. Up");
  EXPECT_EQ(dialog.Combo(ChnInfoDlg::IDC_POLARITY)->itemText(0), "Neg. Up");

  // Nothing reaches the caller before OK; hiding every channel still shows the first.
  list->selectAll();
  Choose(dialog.Combo(ChnInfoDlg::IDC_DISPLAY), 0);
  EXPECT_TRUE(montage.GetChn(0)->GetShow());
  EXPECT_EQ(montage.GetChn(0)->GetSens(), Sens::uV10);
  montagetest::Shot(dialog, "chninfo_dialog");
  dialog.accept();
  EXPECT_EQ(montage.GetChn(0)->GetSens(), Sens::uV50);
  EXPECT_TRUE(montage.GetChn(0)->GetPolarity());
  EXPECT_TRUE(montage.GetChn(0)->GetShow());
  for (unsigned i = 1; i < 4; ++i) EXPECT_FALSE(montage.GetChn(i)->GetShow()) << i;
}

TEST(ChnInfoDlg, CancelLeavesTheMontageAndViewMontageInfoTellsTheButton) {
  Sensors s;
  MontageType montage = Bipolar(s);
  const MontageType before = montage;
  for (bool ok : {false, true}) {
    montagetest::AnswerNextModal<ChnInfoDlg>([ok](ChnInfoDlg* d) {
      d->List()->selectAll();
      Choose(d->Combo(ChnInfoDlg::IDC_RECTIFY), 1);  // disabled in the window, driven here
      ok ? d->accept() : d->reject();
    });
    const int result = ViewMontageInfo(nullptr, &montage, true);
    EXPECT_EQ(result, ok ? 1 : 2);
    EXPECT_EQ(montage == before, !ok);
  }
  EXPECT_TRUE(montage.GetChn(3)->GetRectify());
  // An empty montage gives an empty list and comes back unchanged.
  MontageType empty("Empty");
  montagetest::AnswerNextModal<ChnInfoDlg>([](ChnInfoDlg* d) {
    EXPECT_EQ(d->List()->topLevelItemCount(), 0);
    d->accept();
  });
  EXPECT_EQ(ViewMontageInfo(nullptr, &empty, false), 1);
  EXPECT_EQ(empty.GetNumTraces(), 0u);
}

TEST(ChnInfoDlg, GroupBoxesSelectTheRowsOfTheirGroup) {
  Sensors s;
  MontageType montage = Bipolar(s);
  ChnInfoDlg dialog(nullptr, &montage, false);
  dialog.show();
  struct Case {
    bool eeg, poly, others;
    std::vector<int> rows;
  };
  for (Case const& c : {Case{true, false, false, {0, 1, 3}}, Case{false, true, false, {2}},
                        Case{true, true, false, {0, 1, 2, 3}}}) {
    dialog.GroupBox(ChnInfoDlg::IDC_EEG)->setChecked(c.eeg);
    dialog.GroupBox(ChnInfoDlg::IDC_POLYGRAPHIC)->setChecked(c.poly);
    dialog.GroupBox(ChnInfoDlg::IDC_OTHERS)->setChecked(c.others);
    dialog.SelectGroups();
    std::vector<int> selected;
    for (int i = 0; i < 4; ++i)
      if (dialog.List()->topLevelItem(i)->isSelected()) selected.push_back(i);
    EXPECT_EQ(selected, c.rows);
  }
}

}  // namespace
