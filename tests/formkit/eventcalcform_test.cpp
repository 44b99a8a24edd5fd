// The event calculator form offscreen: control states, the preview and the
// hand-over of its events, sorting, settings, and a picture.
#include "formkit/events/eventcalcform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "formkit/eventcalc_fixture.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/recording/tracecursor.h"

namespace formkittest {
namespace {

// Gives each test a manager with two spot types and one state type, and a cursor that knows the
// recording. The forms receive pointers to both, and as locals of the tests they are gone before
// these members are.
class CalcFormTest : public EventCalcTest {
 protected:
  // Sets the cursor's interval and sample rate and adds the events before a test body runs, so a
  // form finds them when it is built.
  void SetUp() override {
    cursor.SetRecTimeInterval(rec);
    cursor.SetMemDataSR(kSR);
    stim = Type("Stim");
    resp = Type("resp");
    block = Type("Block", Event::Class::State);
    Spots(stim, {100, 1100, 2100, 3100});
    Spots(resp, {600, 1600, 20000});  // the last lies beyond the recording
    Ev(block, {{0, 1000}, {5000, 6000}});
  }
  // Selects by exact label and does not clear the list itself, so repeated calls can gather
  // several rows. A label that is not in the list selects nothing and reports nothing.
  static void Select(QTreeWidget* lv, const char* label) {
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (lv->topLevelItem(i)->text(0) == label) lv->topLevelItem(i)->setSelected(true);
  }
  // Reads the rows from top to bottom, so comparing a column also checks the order in which they
  // are shown.
  static QStringList Column(QTreeWidget* lv, int col) {
    QStringList s;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) s << lv->topLevelItem(i)->text(col);
    return s;
  }
  size_t EventCount() const { return mgr.GetNumEvents(); }

  TraceCursorType cursor;
  XEventType *stim = nullptr, *resp = nullptr, *block = nullptr;
};

// One form is led through several pages, and its state carries over from step to step, so the
// order of the steps is part of the test.
TEST_F(CalcFormTest, ControlStateRules) {
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
  EXPECT_FALSE(form.BitBtnCreate->isEnabled());
  Select(form.lvSpot2Spot, "Stim");
  EXPECT_FALSE(form.BitBtnCreate->isEnabled()) << "no destination yet";
  form.ebNewTypeName->setText("Shifted");
  EXPECT_TRUE(form.rbCreateNewType->isChecked()) << "typing chooses New Type";
  EXPECT_TRUE(form.BitBtnCreate->isEnabled());
  // Clearing the name takes the destination away although New Type stays chosen, so the button has
  // to follow the text as well as the radio button.
  form.ebNewTypeName->clear();
  EXPECT_FALSE(form.BitBtnCreate->isEnabled()) << "an empty name is no destination";
  Select(form.lvSpot2Spot, "resp");
  EXPECT_TRUE(form.rbCreateFromExisting->isChecked()) << "a source selection chooses From Existing";
  Select(form.lvEventTypes, "Stim");
  // Create needs a source and a destination; with From Existing chosen, the destination is the row
  // selected in the list of types.
  EXPECT_TRUE(form.BitBtnCreate->isEnabled());

  // Page 1: Trigger Mode hides list B and enables offset and duration.
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2St);
  EXPECT_EQ(form.DestinationClass(), Event::Class::State);
  EXPECT_FALSE(form.udSp2StOffsetSmpl->isEnabled());
  form.rgSp2StTrigger->setChecked(true);
  // The form is never shown in this test, so isVisible() would be false for every control.
  // isHidden() tells whether this list was hidden on its own account.
  EXPECT_TRUE(form.lvSpot2StateEnd->isHidden());
  EXPECT_TRUE(form.udSp2StOffsetSmpl->isEnabled());
  form.rgSp2StSequence->setChecked(true);
  EXPECT_FALSE(form.lvSpot2StateEnd->isHidden());

  // Page 5: State A with Spot B allows only AND and NOT; NOT frees group B.
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pLogic);
  EXPECT_FALSE(form.rbLogOpOR->isEnabled());
  EXPECT_TRUE(form.rbLogOpNOT->isEnabled());
  form.rbLogOpNOT->setChecked(true);
  EXPECT_FALSE(form.lvEvent2Ops->isEnabled());
  // click() also emits clicked(), which setChecked() does not. With spots in group A the chosen
  // NOT is no longer on offer, so the choice has to fall back to AND; spots in both groups then
  // allow OR.
  form.rgLogEvClassOp1->button(0)->click();
  EXPECT_TRUE(form.rbLogOpAND->isChecked()) << "NOT is not offered for spots";
  EXPECT_FALSE(form.rbLogOpNOT->isEnabled());
  EXPECT_TRUE(form.rbLogOpOR->isEnabled());

  // Page 10: a sequence of spots is emptied when the class turns to State, the pool stays.
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pPattern);
  Select(form.lvPatAvailList, "Stim");
  form.BitBtnPatAddToPool->click();
  // The sequence is filled from the rows selected in the pool, so a type has to enter the pool
  // first.
  form.lvPatPool->topLevelItem(0)->setSelected(true);
  form.BitBtnPatAddToSeq->click();
  // A second click adds the same type again: unlike a set, a sequence may repeat a type.
  form.BitBtnPatAddToSeq->click();
  EXPECT_EQ(form.lvPatSequence->topLevelItemCount(), 2);
  form.rgPatEvClass->button(1)->click();
  EXPECT_EQ(form.lvPatSequence->topLevelItemCount(), 0);
  EXPECT_EQ(form.lvPatPool->topLevelItemCount(), 1);
}

// A pattern marks each occurrence with one spot from the first event's begin
// to the last one's end: the preview shows that end beside its duration.
TEST_F(CalcFormTest, PatternPreviewShowsTheOccurrencesEnd) {
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pPattern);
  Select(form.lvPatAvailList, "Stim");
  Select(form.lvPatAvailList, "resp");
  form.BitBtnPatAddToPool->click();
  for (const char* label : {"Stim", "resp"}) {
    // Without this, Stim would still be selected in the second pass and could enter the sequence
    // again. Adding one label at a time also fixes the order, Stim before resp.
    form.lvPatPool->clearSelection();
    Select(form.lvPatPool, label);
    form.BitBtnPatAddToSeq->click();
  }
  ASSERT_EQ(form.lvPatSequence->topLevelItemCount(), 2);
  form.ebNewTypeName->setText("Trial");
  form.BitBtnCreate->click();
  // Stim at 100 and 1100 are followed by resp at 600 and 1600. After 2100 and 3100 the only resp
  // is the one at 20000, and they give no pattern.
  ASSERT_EQ(form.TemporaryCount(), 2u);
  // Columns 1, 2 and 3 hold begin, end and duration: 100 to 600 ms is shown with 500 ms.
  EXPECT_EQ(Column(form.lvTemporary, 1), (QStringList{"00:00:00.100", "00:00:01.100"}));
  EXPECT_EQ(Column(form.lvTemporary, 2), (QStringList{"00:00:00.600", "00:00:01.600"}));
  EXPECT_EQ(Column(form.lvTemporary, 3), (QStringList{"00:00:00.500", "00:00:00.500"}));
}

TEST_F(CalcFormTest, CancelAfterTwoRunsKeepsOnlyTheNewType) {
  // Taken before the form exists and compared after it is destroyed, so it also covers what the
  // form's destructor does with its events.
  const size_t before = EventCount();
  {
    TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
    form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
    Select(form.lvSpot2Spot, "Stim");
    form.ebNewTypeName->setText("Late");
    form.udSp2SpShiftSamples->setValue(50);
    form.BitBtnCreate->click();
    EXPECT_EQ(form.TemporaryCount(), 4u);
    Select(form.lvSpot2Spot, "Stim");
    // Selecting a source switches to From Existing, so New Type has to be chosen after the
    // selection and not before it.
    form.rbCreateNewType->click();
    form.BitBtnCreate->click();
    EXPECT_EQ(form.TemporaryCount(), 8u) << "runs collect";
    EXPECT_EQ(form.lePreviewCount->text(), "8");
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_EQ(EventCount(), before);
  // The type enters the manager when the run is made, not when events are kept, so it outlasts a
  // cancelled form.
  EXPECT_NE(mgr.GetEventType("Late", Event::Class::Spot, 0), nullptr);
}

TEST_F(CalcFormTest, KeepHandsOverInOneNotification) {
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSt2Sp);
  Select(form.lvState2Spot, "Block");
  Select(form.lvEventTypes, "Stim");
  form.BitBtnCreate->click();
  // Each of the two states gives a spot at its begin and one at its end, so four are expected.
  ASSERT_EQ(form.TemporaryCount(), 4u);
  EXPECT_EQ(Column(form.lvTemporary, 0), (QStringList{"Stim", "Stim", "Stim", "Stim"}));
  EXPECT_EQ(Column(form.lvTemporary, 1), Column(form.lvTemporary, 2)) << "spots show their time twice";
  // Attached after Create, so the count leaves out anything the run itself announced and covers
  // the hand-over alone.
  Listener listener(mgr.m_mfEvents);
  const size_t before = EventCount();
  form.BitBtnAddTmp->click();
  EXPECT_EQ(listener.count, 1);
  // The four events reach the manager only now, and the preview has to be empty afterwards, or a
  // second click could hand over the same events again.
  EXPECT_EQ(EventCount(), before + 4);
  EXPECT_EQ(form.TemporaryCount(), 0u);
  EXPECT_EQ(form.lePreviewCount->text(), "0");
}

TEST_F(CalcFormTest, CountsAndHeaderSorting) {
  // Added before the form is built so that its lists include it. Five events also give it a count
  // that differs from the other two types.
  Spots(Type("alpha"), {10, 20, 30, 40, 50});
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
  EXPECT_EQ(Column(form.lvSpot2Spot, 0), (QStringList{"alpha", "resp", "Stim"}))
      << "by label without regard to case";
  EXPECT_EQ(Column(form.lvSpot2Spot, 1), (QStringList{"5", "3", "4"})) << "source lists count every event";
  // The rows are Stim, resp and alpha, in the order the types were added. resp shows 2 here and 3
  // in the source list, because its spot at 20000 lies outside the recording.
  EXPECT_EQ(Column(form.lvEventTypes, 1), (QStringList{"4", "2", "5"}))
      << "destinations count within the recording";
  // Emitting the header's signal stands in for a mouse click, which would need a form laid out on
  // screen.
  Q_EMIT form.lvSpot2Spot->header()->sectionClicked(1);
  EXPECT_EQ(Column(form.lvSpot2Spot, 0), (QStringList{"resp", "Stim", "alpha"})) << "ascending counts";
  Q_EMIT form.lvEventTypes->header()->sectionClicked(0);
  EXPECT_EQ(Column(form.lvEventTypes, 0), (QStringList{"alpha", "resp", "Stim"}));
}

TEST_F(CalcFormTest, CounterRangeFollowsTheSelectedType) {
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pCounter);
  form.rgCounterEvClass->button(0)->click();
  EXPECT_EQ(Column(form.lvCounter, 0), (QStringList{"resp", "Stim"}));
  form.udCounterEvFrom->setValue(1);
  Select(form.lvCounter, "Stim");
  // The first position stops one short of the last: with Stim's four events, from goes up to 3 and
  // to goes up to 4, so a range can span at least two events.
  EXPECT_EQ(form.udCounterEvFrom->maximum(), 3);
  EXPECT_EQ(form.udCounterEvTo->maximum(), 4);
  EXPECT_EQ(form.udCounterEvTo->value(), 2) << "positions that still fit stay";
  form.rbCreateNewType->click();
  form.udCounterEvTo->setValue(4);
  form.BitBtnCreate->click();
  // Positions 1 to 4 cover all of Stim's events. Four events need one digit, and the labels build
  // on the name the form offers when none is typed.
  ASSERT_EQ(form.TemporaryCount(), 4u);
  EXPECT_EQ(Column(form.lvTemporary, 0),
            (QStringList{"New Type_1", "New Type_2", "New Type_3", "New Type_4"}));
}

TEST_F(CalcFormTest, RandomSpotsRepeatFromFormToForm) {
  QStringList first;
  // Each pass builds and destroys its own form, so equal times in both passes mean that the random
  // sequence starts afresh with each form and does not run on.
  for (int run = 0; run < 2; ++run) {
    TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
    form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pRandom);
    form.rbCreateNewType->click();
    form.udRndCount->setValue(5);
    form.BitBtnCreate->click();
    ASSERT_EQ(form.TemporaryCount(), 5u);
    if (run == 0)
      first = Column(form.lvTemporary, 1);
    else
      EXPECT_EQ(Column(form.lvTemporary, 1), first);
  }
}

TEST_F(CalcFormTest, StoredPageOutsideTheFormOpensTheFirst) {
  UserType user("", "calc", 0);
  // 7 is a page of the form and is opened as stored. 11 and -1 lie on either side of the valid
  // indexes and both lead to page 0.
  for (int stored : {7, 11, -1}) {
    user.PutInt("EventsCalculator", "PageIndex", stored);
    TInserterEventCalculatorForm form(nullptr, &user, &mgr, &cursor);
    form.LoadSettings();
    EXPECT_EQ(form.pcSourceMode->currentIndex(), stored == 7 ? 7 : 0) << stored;
  }
  {
    TInserterEventCalculatorForm form(nullptr, &user, &mgr, &cursor);
    // Only the page is changed and nothing is saved by hand; the new index must have been stored
    // by the time the form is destroyed at the end of this block.
    form.pcSourceMode->setCurrentIndex(9);
  }
  // None of the values put in above is 9, and the default of -5 differs from it too, so a 9 can
  // come only from the last form.
  EXPECT_EQ(user.GetInt("EventsCalculator", "PageIndex", -5), 9);
}

TEST_F(CalcFormTest, Picture) {
  TInserterEventCalculatorForm form(nullptr, nullptr, &mgr, &cursor);
  form.show();
  form.pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
  Select(form.lvSpot2Spot, "Stim");
  Select(form.lvEventTypes, "resp");
  form.rbSp2SpTrain->setChecked(true);
  form.udSp2SpTrainStep->setValue(100);
  form.udSp2SpTrainDuration->setValue(200);
  form.BitBtnCreate->click();
  // A step of 100 within a duration of 200 gives pulses at 0, 100 and 200 after each spot, and
  // three pulses for four Stim spots make 12.
  EXPECT_EQ(form.TemporaryCount(), 12u);
  qextest::SaveShot(&form, "event_calculator");
  form.close();
}

}  // namespace
}  // namespace formkittest
