// The "Average Builder" on a synthetic recording: the end time, the absolute
// amplitude threshold, a save that keeps every field (conditions, artifact
// events and channels, colour and the settings without controls), the event
// lists' counts, times and sorting, Escape, and a save that fails.
#include "viewers/average/building/formaverager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formkit/sensors/sensordialogs.h"
#include "support/synthetic_recording.h"
#include "support/test_keys.h"
#include "support/test_support.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"
#include "viewers/average/building/formerpmeasures.h"

namespace {

// Returns the whole file as text, and an empty string when it cannot be opened.
std::string Read(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One recording, one macro saved as A.max and one box recorder for each test. Forms get a pointer
// to the macro and to the recording's event manager, so a form has to be declared after the
// fixture and is then destroyed before it. The sensor list starts empty and holds plain pointers;
// a test that adds sensors keeps them alive itself.
struct Fixture {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  ErpMacroType macro;
  std::string dir = qextest::MakeTempDir("builder");
  std::list<SensorType const*> sensors;
  qextest::BoxRecorder boxes;
  Fixture() {
    qextest::SyntheticSpec spec;
    // At 1000 samples a second one sample is one millisecond, so the positions below can be read
    // as times.
    spec.rate = 1000;
    // Five S1 events, at 1000, 2000, 3000, 4000 and 5000. With one R and ten Beep the three counts
    // differ, which the sorting test relies on.
    for (unsigned s = 1000; s < 6000; s += 1000) spec.events.push_back({"S1", Event::Class::Spot, s, 0});
    spec.events.push_back({"R", Event::Class::Spot, 1500, 0});
    for (unsigned s = 0; s < 10; ++s) spec.events.push_back({"Beep", Event::Class::Spot, 200 + 700 * s, 0});
    // Two Blink states of 1250 samples add up to 2500, or 2.5 seconds; the single Sleep state of
    // 500 gives 0.5.
    spec.events.push_back({"Blink", Event::Class::State, 1000, 1250});
    spec.events.push_back({"Blink", Event::Class::State, 6000, 1250});
    spec.events.push_back({"Sleep", Event::Class::State, 3000, 500});
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    rec->GetEvMgr()->SetEventsSR(1000);  // as the file readers set it
    // The recording has no event named "Gone", so a form opened on the recording has no row for
    // it.
    macro.m_Triggers = {"S1", "Gone"};
    macro.m_ArtRejectMode = 1;
    // A minimum that is easy to recognise, so a test can tell it from one mirrored from the
    // maximum.
    macro.m_AmplMin = -500;
    // This also gives the macro its file name, which the form's Save later writes to. A failure is
    // only noted, since a constructor cannot use the ASSERT macros.
    EXPECT_EQ(macro.SaveAs((dir + "/A.max").c_str()), 0);
  }
  ~Fixture() { rec->FileClose(); }
};

}  // namespace

// ReadControls moves the controls into the macro in memory without touching the file, so it can be
// called repeatedly to see what each setting yields.
TEST(AverageBuilder, EndTimeAndAbsoluteThreshold) {
  Fixture f;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.ebTriggerBegin->setValue(-200);
  form.ebTriggerDuration->setValue(1000);
  // The end is begin plus duration: -200 + 1000 = 800.
  EXPECT_EQ(form.teTriggerEnd->text(), "800");
  // The picture is taken only when the environment variable names a file; the checks are the same
  // either way.
  if (char const* shot = std::getenv("QEX_SCREENSHOT_BUILDER")) {
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromUtf8(shot));
  }
  form.cbArtAbsolute->setChecked(true);
  form.ebAmplitudeMax->setValue(70);
  // While the threshold is absolute the minimum follows from the maximum, so 70 gives -70 and the
  // minimum box is locked.
  EXPECT_FALSE(form.ebAmplitudeMin->isEnabled());
  form.ReadControls();
  EXPECT_EQ(f.macro.m_AmplMin, -70);
  form.cbArtAbsolute->setChecked(false);
  form.ReadControls();
  // The form held on to its own minimum while the mirrored one was in use, so unticking the box
  // brings back -500 and not -70.
  EXPECT_EQ(f.macro.m_AmplMin, -500);
  // "None" disables the amplitude settings.
  form.rejectRadios[0]->setChecked(true);
  EXPECT_FALSE(form.ebAmplitudeMax->isEnabled());
}

// Nearly every control gets a new value, and the file is then loaded into a fresh macro, so the
// checks see what was written and not what is still in memory.
TEST(AverageBuilder, SaveKeepsEveryFieldAndDropsTriggersTheRecordingLacks) {
  Fixture f;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  // Only spot events are listed here; the Blink and Sleep states have lists of their own.
  ASSERT_EQ(form.lvSpots->topLevelItemCount(), 3);  // Beep, R and S1, with their counts
  form.ebTriggerBegin->setValue(-150);
  // The trial now runs from -150 to 500 ms, so the artifact window of -50 to 300 and the baseline
  // of -150 to 0 both lie inside it.
  form.ebTriggerDuration->setValue(650);
  form.ebTimeDivision->setValue(50);
  // The position of the radio button is the stored mode, so the third button saves as 2.
  form.rejectRadios[2]->setChecked(true);
  form.ebArtRejFrom->setValue(-50);
  form.ebArtRejTo->setValue(300);
  form.cbArtAbsolute->setChecked(false);
  form.ebAmplitudeMax->setValue(90);
  form.ebAmplitudeMin->setValue(-80);
  form.rbRejAllEEGChannels->setChecked(true);
  form.CheckBaselineEnable->setChecked(true);
  form.RadioBaselineUserDefined->setChecked(true);
  form.ebBaselineFrom->setValue(-150);
  form.ebBaselineTo->setValue(0);
  form.cbLineStyle->setCurrentIndex(2);
  form.ebThickness->setValue(3);
  form.BitBtnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);

  ErpMacroType back;
  ASSERT_EQ(back.Load((f.dir + "/A.max").c_str()), 0);
  EXPECT_EQ(back.m_PreMS, -150);
  EXPECT_EQ(back.m_DurationMS, 650u);
  EXPECT_EQ(back.m_DivisionLen, 50);
  EXPECT_EQ(back.m_ArtRejectMode, 2);
  EXPECT_EQ(back.m_ArtFromMS, -50);
  EXPECT_EQ(back.m_ArtToMS, 300);
  EXPECT_EQ(back.m_AmplMax, 90);
  EXPECT_EQ(back.m_AmplMin, -80);
  EXPECT_TRUE(back.m_RejAllChannels);
  EXPECT_TRUE(back.m_BaselineEnable);
  EXPECT_FALSE(back.m_BaselineAllLength);
  EXPECT_EQ(back.m_BaselineFromMS, -150);
  EXPECT_EQ(back.m_BaselineToMS, 0);
  EXPECT_EQ(back.m_Style, 2u);
  EXPECT_EQ(back.m_Thickness, 3u);
  // The triggers are taken from the selected rows. "Gone" has no row, so saving leaves S1 alone.
  EXPECT_EQ(back.m_Triggers, (tracecore::NameSet{"S1"}));
  EXPECT_EQ(back.m_Color, f.macro.m_Color);
}

// The first form is closed by a key press and the second by nothing at all: its save fails, and it
// has to stay open so that the edits are not lost.
TEST(AverageBuilder, EscapeClosesWithoutSavingAndAFailedSaveIsSaid) {
  Fixture f;
  const std::string before = Read(f.dir + "/A.max");
  {
    TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
    // The form has to be shown first, or the later check that it is hidden would prove nothing.
    form.show();
    form.ebTriggerBegin->setValue(-10);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, so the result can be read on the next line.
    QApplication::sendEvent(&form, &escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
  }
  // The changed begin time of -10 must not have reached the file.
  EXPECT_EQ(Read(f.dir + "/A.max"), before);

  // The folders in this path do not exist, so the write cannot succeed.
  f.macro.SetFileName((f.dir + "/no/such/folder/B.max").c_str());
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.show();
  form.BitBtnSaveClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.isVisible());
  // Stops the test here if no box came up, because back() on an empty list is undefined.
  ASSERT_FALSE(f.boxes.boxes.empty());
  EXPECT_NE(f.boxes.boxes.back().text.find("Unable to save the macro file"), std::string::npos);
}

// The mode decides which buttons work. New allows only saving under another name, even though this
// macro already has a file, and View allows neither saving nor editing.
TEST(AverageBuilder, NewMacroCannotSaveOverAFileAndViewEditsNothing) {
  Fixture f;
  TFormAverager fresh(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::New);
  EXPECT_FALSE(fresh.BitBtnSave->isEnabled());
  EXPECT_TRUE(fresh.BitBtnSaveAs->isEnabled());
  // Without an event manager there is no recording to take events from, so the rows come from the
  // macro.
  TFormAverager view(nullptr, f.dir + "/", &f.macro, nullptr, f.sensors, TFormAverager::View);
  EXPECT_FALSE(view.BitBtnSaveAs->isEnabled());
  EXPECT_FALSE(view.ebTriggerBegin->isEnabled());
  // S1 and "Gone" make two rows, where the same macro opened on the recording shows the three
  // recorded spots.
  EXPECT_EQ(view.lvSpots->topLevelItemCount(), 2);  // the macro's own names
}

// The measure form gets its sensors and time span from the builder and hands back a measure, which
// the builder keeps to itself until its own save.
TEST(AverageBuilder, MeasuresAreEditedInTheMeasureFormAndSavedWithTheMacro) {
  Fixture f;
  // Declared before the form, so the sensor outlives the form that points to it.
  SensorType cz("Cz", 1000, 0, true, Sensor::Physical);
  f.sensors.push_back(&cz);
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.ebTriggerBegin->setValue(-200);
  // The measure form opens modally; answer it once it shows.
  auto answer = [](bool ok) {
    // NewMeasure does not return until the measure form closes, so the answer has to be queued
    // beforehand. The timer fires inside the modal form's event loop, once that form is active.
    QTimer::singleShot(0, [ok] {
      auto* measure = dynamic_cast<TFormErpMeasures*>(QApplication::activeModalWidget());
      ASSERT_NE(measure, nullptr);
      // The builder's begin has been set to -200 but not saved, so this value can only have come
      // from its controls.
      EXPECT_EQ(measure->udTime1->minimum(), -200);  // the span the builder shows
      measure->lvSens1->setCurrentItem(measure->lvSens1->topLevelItem(0));
      measure->ebName->setText("P3");
      (ok ? measure->BitBtnOk : measure->BitBtn3)->click();
    });
  };
  // Has to come before NewMeasure, which would otherwise wait for an answer that nobody gives.
  answer(false);
  form.NewMeasure();
  EXPECT_EQ(form.lvMeasures->count(), 0);  // a cancelled new measure is dropped
  answer(true);
  form.NewMeasure();
  ASSERT_EQ(form.lvMeasures->count(), 1);
  // The row shows the name typed in the measure form.
  EXPECT_EQ(form.lvMeasures->item(0)->text(), "P3");
  EXPECT_TRUE(f.macro.m_Measures.empty());  // nothing reaches the macro before a save

  form.BitBtnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  ErpMacroType back;
  ASSERT_EQ(back.Load((f.dir + "/A.max").c_str()), 0);
  // Only the accepted measure is in the file; the cancelled one left nothing behind.
  ASSERT_EQ(back.m_Measures.size(), 1u);
  std::list<std::string> positive;
  back.m_Measures.front()->GetSensP(positive);
  EXPECT_EQ(positive, std::list<std::string>{"Cz"});
  EXPECT_STREQ(back.m_Measures.front()->GetAltName(), "P3");
}

namespace {
// Finds a row by the exact text of its first column and returns null when there is none.
QTreeWidgetItem* Row(QTreeWidget* list, char const* label) {
  const auto found = list->findItems(QString::fromUtf8(label), Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.front();
}
}  // namespace

// Names and modes go through the file and back, then a second form is opened on the loaded macro
// to try another rejection mode.
TEST(AverageBuilder, ConditionsArtifactEventsAndLineColourRoundTrip) {
  Fixture f;
  // Set only in memory. The form reads the macro it is given and not A.max, so Sleep comes up
  // selected.
  f.macro.m_ArtEvents = {"Sleep"};
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  ASSERT_EQ(form.lvCond2States->topLevelItemCount(), 2);
  // States show their total time in seconds with one decimal.
  ASSERT_NE(Row(form.lvArtRejEvents, "Blink"), nullptr);
  // Column 1 holds the count and column 2 the total time, so Blink shows 1.250 + 1.250 = 2.5.
  EXPECT_EQ(Row(form.lvArtRejEvents, "Blink")->text(2), "2.5");
  EXPECT_EQ(Row(form.lvArtRejEvents, "Sleep")->text(1), "1");
  EXPECT_TRUE(Row(form.lvArtRejEvents, "Sleep")->isSelected());

  // Again the button's position is the stored mode: 1 for the spot condition here and 2 for the
  // state condition below.
  form.cond1Radios[1]->setChecked(true);
  form.ebCond1From->setValue(100);
  form.ebCond1To->setValue(900);
  form.cbResponseTime->setChecked(true);
  Row(form.lvCond1Spots, "R")->setSelected(true);
  form.cond2Radios[2]->setChecked(true);
  Row(form.lvCond2States, "Blink")->setSelected(true);
  // Rejection mode 1 keeps the stored artifact events whatever the rows show.
  Row(form.lvArtRejEvents, "Blink")->setSelected(true);
  form.SetLineColor(0x123456);
  form.BitBtnSaveClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  ErpMacroType back;
  ASSERT_EQ(back.Load((f.dir + "/A.max").c_str()), 0);
  EXPECT_EQ(back.m_CondSpot.m_Mode, 1);
  EXPECT_EQ(back.m_CondSpot.m_FromMS, 100);
  EXPECT_EQ(back.m_CondSpot.m_ToMS, 900);
  EXPECT_TRUE(back.m_CondSpot.m_IsUserResponse);
  EXPECT_EQ(back.m_CondSpot.m_Events, (tracecore::NameSet{"R"}));
  EXPECT_EQ(back.m_CondState.m_Mode, 2);
  EXPECT_EQ(back.m_CondState.m_Events, (tracecore::NameSet{"Blink"}));
  // Blink was selected too, but mode 1 does not take the artifact rows over, so Sleep stands
  // alone.
  EXPECT_EQ(back.m_ArtEvents, (tracecore::NameSet{"Sleep"}));
  EXPECT_EQ(back.m_Color, 0x123456u);

  // Rejection by event stores the selected rows.
  TFormAverager again(nullptr, f.dir + "/", &back, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  again.rejectRadios[3]->setChecked(true);
  // Sleep is already selected from the stored set, and selecting Blink adds to it, so both names
  // are expected.
  Row(again.lvArtRejEvents, "Blink")->setSelected(true);
  again.ReadControls();
  EXPECT_EQ(back.m_ArtRejectMode, 3);
  EXPECT_EQ(back.m_ArtEvents, (tracecore::NameSet{"Blink", "Sleep"}));
}

// The file is compared as a whole, so a field that the form drops, resets or bounds shows up
// without being checked by name.
TEST(AverageBuilder, SettingsWithoutControlsSurviveAnEdit) {
  Fixture f;
  f.macro.m_RangeEnabled = true;
  f.macro.m_RangeFrom = 4;
  // A control with a lower limit would cut this value down, and the saved file would then differ.
  f.macro.m_RangeTo = 100000;  // beyond the usual bound
  f.macro.m_UserResponse = true;
  f.macro.m_ComputeVariance = false;
  f.macro.m_EstimateSNR = false;
  f.macro.m_MovingRange = {7, 0, 1, 0, 1};
  // "Gone" has to be left out here: the form would drop it on saving and the files would differ
  // for that reason alone.
  f.macro.m_Triggers = {"S1"};
  f.macro.m_AmplMin = -f.macro.m_AmplMax;  // "Absolute Value" is ticked on opening
  // Writes the settings above to A.max, which gives the text to compare with.
  ASSERT_EQ(f.macro.Save(), 0);
  const std::string before = Read(f.dir + "/A.max");
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  // The form is never shown, so the question is whether the control would appear if it were.
  EXPECT_FALSE(form.hiddenRange->isVisibleTo(&form));
  form.BitBtnSaveClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Read(f.dir + "/A.max"), before);
}

// The lists open sorted by label. Each click below asks for an order that differs from that, so a
// sort that does nothing fails.
TEST(AverageBuilder, ColumnClicksSortEveryListByThatColumn) {
  Fixture f;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  // Joins the labels in the order in which the rows stand.
  auto order = [](QTreeWidget* list) {
    QStringList labels;
    for (int i = 0; i < list->topLevelItemCount(); ++i) labels << list->topLevelItem(i)->text(0);
    return labels.join(',');
  };
  EXPECT_EQ(order(form.lvSpots), "Beep,R,S1");
  // Sorted as text, "10" would come before "5" and the result would be R, Beep, S1.
  form.SortColumn(form.lvSpots, 1);  // counts as numbers: 1, 5, 10
  EXPECT_EQ(order(form.lvSpots), "R,S1,Beep");
  form.SortColumn(form.lvSegStates, 2);  // times: 0.5 before 2.5
  EXPECT_EQ(order(form.lvSegStates), "Sleep,Blink");
}

// The dialog works on a map from sensor to a used flag. The test runs it by itself and then passes
// the map to the builder by hand, so no modal dialog has to be answered.
TEST(AverageBuilder, ArtifactChannelsComeFromTheChannelDialog) {
  Fixture f;
  SensorType cz("Cz", 1000, 0, true, Sensor::Physical);
  SensorType pz("Pz", 1000, 0, true, Sensor::Physical);
  f.sensors = {&cz, &pz};
  f.macro.m_ArtRejectMode = 1;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.RadioRejectSpecificChannels->setChecked(true);
  // The button works only while specific channels are chosen, and choosing all EEG channels locks
  // it again.
  EXPECT_TRUE(form.BitBtnArtChnChoose->isEnabled());
  form.rbRejAllEEGChannels->setChecked(true);
  EXPECT_FALSE(form.BitBtnArtChnChoose->isEnabled());

  // The dialog: every row preselected; Cancel keeps the map, OK after
  // "Unselect All" and one row clears all but that one.
  TRejChnForm::SensorMap used{{&cz, true}, {&pz, true}};
  {
    TRejChnForm dialog(nullptr, &used);
    EXPECT_EQ(dialog.list->selectedItems().size(), 2);
    // Clears the selection in the dialog only; the map is written by Ok.
    dialog.SelectAll(false);
    dialog.reject();
  }
  EXPECT_TRUE(used[&cz] && used[&pz]);
  TRejChnForm dialog(nullptr, &used);
  dialog.SelectAll(false);
  // The row is looked up by its text, so the test does not depend on the order of the list.
  for (int i = 0; i < dialog.list->count(); ++i)
    if (dialog.list->item(i)->text() == "Pz") dialog.list->item(i)->setSelected(true);
  dialog.Ok();
  // 1 is the value of QDialog::Accepted.
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_FALSE(used[&cz]);
  EXPECT_TRUE(used[&pz]);
  form.ApplyChannelChoice(used);
  // Only the sensors flagged true are kept, by name, and they reach the macro in memory without a
  // save.
  EXPECT_EQ(f.macro.m_ArtChannels, std::list<std::string>{"Pz"});
}

// One measure over three sensors is shown as three rows, so the row count and the measure count
// differ. Deleting from any of these rows concerns the whole measure.
TEST(AverageBuilder, DeletingAMeasureRemovesAllItsRows) {
  Fixture f;
  auto meas = std::make_unique<ErpMeasMacro>("");
  meas->SetSensP({"Cz", "Pz", "Fz"});
  f.macro.m_Measures.push_back(std::move(meas));
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  ASSERT_EQ(form.lvMeasures->count(), 3);
  // The middle row is neither the first nor the last, so the form has to find the measure that the
  // row belongs to.
  form.lvMeasures->setCurrentRow(1);
  EXPECT_TRUE(form.BitBtnMeasDelete->isEnabled());
  EXPECT_FALSE(form.MemoMeasureInfo->toPlainText().isEmpty());
  {
    qextest::BoxRecorder no;  // "No" keeps it
    form.DeleteMeasure();
    EXPECT_EQ(form.lvMeasures->count(), 3);
  }
  // From here each question is answered Yes; the old sink is put back right after the one call
  // that needs it.
  auto previous = platform::SetBoxSink([](platform::BoxRequest const&) { return platform::BoxAnswer::Yes; });
  form.DeleteMeasure();
  platform::SetBoxSink(previous);
  EXPECT_EQ(form.lvMeasures->count(), 0);
  // With the list empty there is nothing left to delete.
  EXPECT_FALSE(form.BitBtnMeasDelete->isEnabled());
}

// Begin and Duration typed beyond their limits (Duration 0 among them), or
// no triggering event chosen: "Save" refuses in words with the limits, the
// form stays open showing what was typed, and the file keeps the macro it had.
TEST(AverageBuilder, SaveRefusesTimesBeyondTheLimitsAndNoTrigger) {
  // Each case breaks one rule. The pointer to member picks the box to type into, so the same steps
  // serve both Begin and Duration.
  struct Case {
    char const* name;
    QSpinBox* TFormAverager::*box;  // null: the triggers are unchosen instead
    QString typed;
    char const* said;
  } const cases[] = {
      {"begin", &TFormAverager::ebTriggerBegin, "-40000", "Begin of -40000 ms lies outside -32767 to 32767 ms"},
      {"duration", &TFormAverager::ebTriggerDuration, "99999", "Duration of 99999 ms lies outside 1 to 32767 ms"},
      {"no duration", &TFormAverager::ebTriggerDuration, "0", "Duration of 0 ms lies outside 1 to 32767 ms"},
      {"no trigger", nullptr, {}, "No triggering event is chosen"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case, so the boxes and the file of one do not carry over to the
    // next.
    Fixture f;
    const std::string before = Read(f.dir + "/A.max");
    TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
    form.show();
    if (c.box) {
      ASSERT_TRUE(qextest::ClickToFocus(form.*c.box));
      // Typed as keys because setValue would bound the number to the box's own range. The Tab
      // leaves the box, so its editing is finished before Save is clicked.
      qextest::TypeAtFocus(c.typed, Qt::Key_Tab);
    } else {
      form.lvSpots->clearSelection();
    }
    QTest::mouseClick(form.BitBtnSave, Qt::LeftButton);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(f.boxes.boxes.empty());
    EXPECT_NE(f.boxes.boxes.back().text.find(c.said), std::string::npos) << f.boxes.boxes.back().text;
    // The text is compared and not the value, to show that the number was not quietly corrected.
    if (c.box) EXPECT_EQ((form.*c.box)->text(), c.typed);
    EXPECT_EQ(Read(f.dir + "/A.max"), before);
  }
}
