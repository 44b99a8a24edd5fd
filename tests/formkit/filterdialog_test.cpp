/*
 * Drives the filter settings dialog against a real filter processor and reads the outcome back
 * from the filters themselves, because the dialog writes each change to them at once. A setup
 * object supplies settings, trace and processor; a test then builds the dialog, calls Create
 * before touching its list, selects rows and applies cut-offs. Since changes are live, Cancel has
 * to put the old values back, and OK merely keeps what is there. The last test goes through the
 * editor, which runs the dialog modally and holds the processor's notifications until it closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <numbers>

#include "formkit/filters/filtereditor.h"
#include "formkit_fixture.h"
#include "tracecore/spatialfilters/spatialfilter.h"

using formkittest::SmallTrace;
using formkittest::TestPlatform;

namespace {

// The settings are written before Init, which receives the platform. The processor is declared
// last, so it is destroyed before the platform and the trace it was initialised with.
struct FilterSetup {
  explicit FilterSetup(bool useTC, char mark = '.') : platform(mark) {
    platform.Set("Filters", "UseTC", useTC ? "1" : "0");
    platform.Set("Filters", "TC0", "50");  // a preset of 0.5 s
    proc.Init(&platform, &t.trace);
  }
  FilterSignalBase* F(SensorType const* s) { return proc.GetFilter(s); }

  TestPlatform platform;
  SmallTrace t;
  ProcFilterSensorsList proc{Filter::Recursive, "Trace Filter", 1, 0, true};
};

// Replaces the selection. The first row given also becomes the current item, and an empty list
// just clears the selection.
void SelectRows(TFilterDlgClient& dlg, std::initializer_list<int> rows) {
  QTreeWidget* list = dlg.List();
  list->clearSelection();
  bool first = true;
  for (int r : rows) {
    // NoUpdate moves the current item without touching the selection, which the next lines build
    // up row by row.
    if (first) list->setCurrentItem(list->topLevelItem(r), 0, QItemSelectionModel::NoUpdate);
    first = false;
    list->topLevelItem(r)->setSelected(true);
  }
}

// Sends the focus event straight to the box, so no window has to be shown or active. It is
// delivered before the function returns, so the event may live on the stack.
void Leave(QComboBox* combo) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(combo, &out);
}

}  // namespace

TEST(FilterSettings, RowsShowEverySensorWithItsCutOffs) {
  FilterSetup s(false);
  s.F(s.t.eeg[0])->SetHiPassFreq(0.5);
  s.F(s.t.eeg[0])->SetLoPassFreq(30);
  s.F(s.t.eeg[1])->SetLoPassFreq(128);  // half the rate: no low-pass
  s.F(s.t.eeg[1])->SetNotch(true);
  TFilterDlgClient dlg(nullptr, &s.platform, &s.proc, 256);
  dlg.Create();
  EXPECT_EQ(dlg.windowTitle(), "Filter Settings");
  QTreeWidget* list = dlg.List();
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(s.proc.GetNumSignals()));
  // The rows stand in the order of Sensors(), so the position found here serves as the row number.
  // The second EEG sensor is expected in the row after it.
  const int fp1 = static_cast<int>(std::find(dlg.Sensors().begin(), dlg.Sensors().end(), s.t.eeg[0]) -
                                   dlg.Sensors().begin());
  QTreeWidgetItem* row = list->topLevelItem(fp1);
  EXPECT_EQ(row->text(0), "Fp1");
  EXPECT_EQ(row->text(2), "0.5");
  EXPECT_EQ(row->text(3), "30.0");
  // 128 Hz is half of the 256 Hz rate, where a low-pass has nothing left to cut.
  EXPECT_EQ(list->topLevelItem(fp1 + 1)->text(3), "Open");
  EXPECT_EQ(list->topLevelItem(fp1 + 1)->text(4), "ON");
  EXPECT_EQ(list->headerItem()->text(2), "Low Freq. (Hz)");
  EXPECT_EQ(dlg.findChild<QLabel*>("400")->text(), "Hz");
  EXPECT_EQ(dlg.LowCut()->itemText(0), "Open");
  EXPECT_EQ(dlg.Notch()->count(), 2);
}

TEST(FilterSettings, TimeConstantHalfASecondIsAbout0318Hz) {
  // The mark is the platform's decimal sign. Preset, list text and parsing must agree on it, so
  // the same check runs with 0.50 and 0,50.
  for (char mark : {'.', ','}) {
    FilterSetup s(true, mark);
    TFilterDlgClient dlg(nullptr, &s.platform, &s.proc, 256);
    dlg.Create();
    EXPECT_EQ(dlg.List()->headerItem()->text(2), "Time Const. (s)");
    SelectRows(dlg, {0});
    // The unit ("s") stands beside the box, not in its choices.
    const QString half = QString("0") + QChar(mark) + "50";
    const int index = dlg.LowCut()->findText(half);
    // Entry 0 is "Open" and a missing text gives -1, so a real preset has to be above 0.
    ASSERT_GT(index, 0) << half.toStdString();
    // Setting the index from code does not emit activated, so the user's choice is imitated by
    // emitting it.
    Q_EMIT dlg.LowCut()->activated(index);
    // The cut-off is 1 / (2 * pi * TC). With TC = 0.5 s this is 1 / pi, about 0.318 Hz.
    EXPECT_NEAR(s.F(dlg.Sensors()[0])->GetHiPassFreq(), 1.0 / std::numbers::pi, 1e-9) << mark;
    EXPECT_NEAR(s.F(dlg.Sensors()[0])->GetHiPassFreq(), 0.318, 5e-4);
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(2), QString("0") + QChar(mark) + "50");
  }
}

TEST(FilterSettings, LeavingAMixedComboChangesNothingUntilTheUserTypes) {
  FilterSetup s(false);
  TFilterDlgClient dlg(nullptr, &s.platform, &s.proc, 256);
  dlg.Create();
  s.F(dlg.Sensors()[0])->SetLoPassFreq(30);
  s.F(dlg.Sensors()[1])->SetLoPassFreq(40);
  SelectRows(dlg, {0, 1});
  dlg.ShowCommonValues();
  // The selected filters have 30 and 40, so there is no common value to show. Leaving the box must
  // not write this placeholder to the filters.
  EXPECT_EQ(dlg.HighCut()->currentText(), "***");
  Leave(dlg.HighCut());
  EXPECT_EQ(s.F(dlg.Sensors()[0])->GetLoPassFreq(), 30);
  EXPECT_EQ(s.F(dlg.Sensors()[1])->GetLoPassFreq(), 40);

  dlg.HighCut()->lineEdit()->setText("35");
  // setText does not emit textEdited, which is sent only for the user's own typing, so the test
  // emits it to mark the text as typed.
  Q_EMIT dlg.HighCut()->lineEdit()->textEdited("35");
  Leave(dlg.HighCut());
  EXPECT_EQ(s.F(dlg.Sensors()[0])->GetLoPassFreq(), 35);
  EXPECT_EQ(s.F(dlg.Sensors()[1])->GetLoPassFreq(), 35);
  EXPECT_EQ(dlg.List()->topLevelItem(1)->text(3), "35.0");

  // A chosen "Open" lifts the low-pass to half the rate; a typed one to 0.
  Q_EMIT dlg.HighCut()->activated(0);
  EXPECT_EQ(s.F(dlg.Sensors()[0])->GetLoPassFreq(), 128);
  dlg.HighCut()->lineEdit()->setText("Open");
  Q_EMIT dlg.HighCut()->lineEdit()->textEdited("Open");
  Leave(dlg.HighCut());
  EXPECT_EQ(s.F(dlg.Sensors()[1])->GetLoPassFreq(), 0);
}

TEST(FilterSettings, CancelRestoresEveryCutOffOkKeepsThem) {
  for (bool ok : {false, true}) {
    FilterSetup s(false);
    // Filled in the order of the processor's sensors. The check after closing walks the same
    // order, so the index pairs each filter with its old values.
    std::vector<std::tuple<double, double, bool>> before;
    for (SensorType const* sensor : s.proc) {
      FilterSignalBase* f = s.F(sensor);
      before.emplace_back(f->GetHiPassFreq(), f->GetLoPassFreq(), f->GetNotch());
    }
    TFilterDlgClient dlg(nullptr, &s.platform, &s.proc, 256);
    dlg.Create();
    SelectRows(dlg, {0, 2});
    dlg.ApplyLowCut("1.0 Hz", true);
    SelectRows(dlg, {1});
    dlg.ApplyHighCut("15", false);
    dlg.Notch()->setCurrentIndex(1);
    dlg.ApplyNotch();
    // Sensor 0 already has its low cut-off changed, so Cancel must undo two separate edits on one
    // filter.
    SelectRows(dlg, {0});
    dlg.ApplyHighCut("70", true);
    ok ? dlg.accept() : dlg.reject();
    size_t i = 0;
    for (SensorType const* sensor : s.proc) {
      FilterSignalBase* f = s.F(sensor);
      ASSERT_NE(f, nullptr);
      const auto now = std::make_tuple(f->GetHiPassFreq(), f->GetLoPassFreq(), f->GetNotch());
      // Exact comparison is right here: the old numbers must come back as they were, not be worked
      // out again from the displayed text.
      if (!ok) { EXPECT_EQ(now, before[i]) << sensor->GetName(); }
      ++i;
    }
    if (ok) {
      EXPECT_EQ(s.F(dlg.Sensors()[0])->GetLoPassFreq(), 70);
      EXPECT_EQ(s.F(dlg.Sensors()[1])->GetLoPassFreq(), 15);
      EXPECT_EQ(s.F(dlg.Sensors()[2])->GetHiPassFreq(), 1.0);
    }
  }
}

TEST(FilterSettings, GroupBoxesSelectTheirRows) {
  FilterSetup s(false);
  TFilterDlgClient dlg(nullptr, &s.platform, &s.proc, 256);
  dlg.Create();
  dlg.findChild<QCheckBox*>("213")->click();
  std::vector<std::string> picked;
  for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
    if (dlg.List()->topLevelItem(i)->isSelected()) picked.push_back(dlg.Sensors()[i]->GetName());
  // Comparing the whole list also proves that no other row was selected.
  EXPECT_EQ(picked, std::vector<std::string>{"EOG"});
}

TEST(FilterEditor, RunsTheDialogOnFilterProcessorsOnlyAndHoldsNotifications) {
  FilterSetup s(false);
  struct Counter : FlagListener {
    explicit Counter(ManagedFlag& f) : FlagListener("count", f) {}
    void PerformAction() override { ++calls; }
    int calls = 0;
  } counter(s.proc.m_mfProcBaseFlag);
  for (SensorType* e : s.t.eeg) {
    s.F(e)->SetHiPassFreq(0.5);
    s.F(e)->SetLoPassFreq(30);
    s.F(e)->SetNotch(true);
  }
  // Setting up the filters has already raised the flag, so counting starts afresh here.
  counter.calls = 0;
  FilterEditor editor(nullptr, &s.platform);
  CustomSpatialFilter other("x", "", {}, "", false);
  EXPECT_FALSE(editor.Edit(&other, &s.t.trace, nullptr));
  EXPECT_FALSE(editor.Edit(nullptr, &s.t.trace, nullptr));

  // Starts at -1, so the check for 0 below fails if the timer's code never ran or stopped early.
  int callsWhileOpen = -1;
  // Edit blocks until the dialog closes, so the timer is set first and fires inside the dialog's
  // own event loop.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TFilterDlgClient*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->List()->topLevelItem(0)->setSelected(true);
    dlg->List()->topLevelItem(1)->setSelected(true);
    formkittest::SaveScreenshot(*dlg, "filter_settings");
    s.proc.SetEnable(nullptr, false);
    dlg->ApplyHighCut("40", false);
    callsWhileOpen = counter.calls;
    dlg->reject();
  });
  EXPECT_TRUE(editor.Edit(&s.proc, &s.t.trace, nullptr)) << "true whichever button closed it";
  EXPECT_EQ(callsWhileOpen, 0);
  // Several changes were made while the dialog was open, and they are heard as a single
  // notification.
  EXPECT_EQ(counter.calls, 1) << "released when the dialog closed";
}
