// The event type choice forms, the quick insertion form and its entry points.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "formkit/eventlist_fixture.h"
#include "formkit/events/evententry.h"
#include "formkit/events/eventinsertform.h"
#include "formkit/events/eventtypeforms.h"
#include "support/test_shots.h"
#include "syscore/user.h"

namespace formkittest {
namespace {

using TypeFormTest = EventListTest;

// Four types exist, but only three are candidates, so the combo's count of 3 shows that it lists
// the candidates rather than what the manager holds. The blocks share ev, and each starts from the
// type the previous one left on it.
TEST_F(TypeFormTest, EditEventMovesTheEventToTheChosenOrANewType) {
  XEventType* stim = Type("stim");
  XEventType* alpha = Type("Alpha");
  XEventType* zeta = Type("Zeta");
  Type("Sleep", Event::Class::State);
  XSingleEvent* ev = Spot(zeta, 100);
  std::list<XEventType*> candidates{stim, zeta, alpha};
  {
    TEditEventForm form(nullptr, &mgr, &candidates, ev);
    ASSERT_EQ(form.EventCombo->count(), 3);
    EXPECT_EQ(form.EventCombo->itemText(0), "Alpha") << "labels sorted";
    EXPECT_EQ(form.EventCombo->currentText(), "Zeta") << "the current type preselected wherever it sorts";
    EXPECT_EQ(form.ebNewEvent->text(), "Zeta");
    EXPECT_FALSE(form.ebNewEvent->isEnabled());
    // Row 0 is Alpha, which stands last in candidates. The accepted type must therefore be looked
    // up by the sorted row, not by the position in the list passed in.
    form.EventCombo->setCurrentIndex(0);
    form.BtnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ev->GetType(), alpha);
  }
  {
    // A label that exists already still makes a second type.
    TEditEventForm form(nullptr, &mgr, &candidates, ev);
    form.NewRadio->click();
    EXPECT_TRUE(form.ebNewEvent->isEnabled());
    form.ebNewEvent->setText("stim");
    form.BtnOk->click();
    EXPECT_NE(ev->GetType(), stim);
    EXPECT_STREQ(ev->GetName(), "stim");
    EXPECT_EQ(ev->GetType()->GetMode(), Event::BuildMode::Editable);
    // Stim, Alpha, Zeta and Sleep make four, and the new "stim" is the fifth. Reusing the existing
    // label would have left the count at 4.
    EXPECT_EQ(mgr.GetNumTypes(), 5u);
  }
  {
    // A type outside the candidates: nothing selected, OK changes nothing.
    std::list<XEventType*> other{stim};
    // ev now has the second "stim" type, while other holds the first. The labels match, yet
    // nothing may be preselected, so the form has to compare types and not labels.
    XEventType* before = ev->GetType();
    TEditEventForm form(nullptr, &mgr, &other, ev);
    EXPECT_EQ(form.EventCombo->currentIndex(), -1);
    form.BtnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ev->GetType(), before);
  }
  // Without an event the combo stays empty even though three candidates are passed, and OK must
  // still cope with the null event.
  TEditEventForm none(nullptr, &mgr, &candidates, nullptr);
  EXPECT_EQ(none.EventCombo->count(), 0);
  EXPECT_TRUE(none.ebNewEvent->text().isEmpty());
  none.BtnOk->click();
}

TEST_F(TypeFormTest, EditEventTypeOffersTheClassAndMakesNewType) {
  XEventType* sleep = Type("Sleep", Event::Class::State);
  Type("Stim");
  // Stim is a Spot type, so asking for State leaves Sleep as the only entry.
  TEditEventTypeForm form(nullptr, &mgr, Event::Class::State, sleep);
  EXPECT_EQ(form.EventCombo->count(), 1);
  EXPECT_EQ(form.GetSelectedType(), sleep);
  EXPECT_EQ(form.ebNewEvent->text(), "New Type");
  form.NewRadio->click();
  // With the new-type choice active, GetSelectedType() creates a type as a side effect. A caller
  // that needs the result twice must keep the pointer, as done here.
  XEventType* made = form.GetSelectedType();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetLabel(), "New Type");
  EXPECT_EQ(made->GetClass(), Event::Class::State);
  EXPECT_NE(form.GetSelectedType(), made) << "each call makes another type";
}

class InsertTest : public EventListTest {
 protected:
  // The form is reached through free functions and outlives the test body. Deleting it here,
  // before the fixture's members are destroyed, keeps it from outliving the notifier, manager and
  // cursor it was opened with, and the next test starts without a form.
  void TearDown() override { EventInsertDelete(); }
  XTime64 T(long long ms) { return XTime64(ms, kSR); }
  TInsertEventFastForm* Open(long long ms, UserType* user = nullptr) {
    // This time dies when Open() returns, while the tests read InsertionTime() later, so they rely
    // on the form keeping its own copy.
    XTime64 t = T(ms);
    EXPECT_EQ(EventInsertGUI(&notifier, QPoint(10, 10), user, &t, mgr, cursor), 0);
    return GetInsertEventForm();
  }
  formkit::EventNotifier notifier;
  // Must stay declared after notifier, because members are initialised in declaration order and
  // Heard connects to the notifier in its constructor.
  Heard heard{notifier};
};

TEST_F(InsertTest, SpotAndStateCommandsInsertAndReport) {
  XEventType* blink = Type("Blink");
  TInsertEventFastForm* form = Open(1500);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ebTime->text().toStdString(), T(1500).GetString(XTime::dtTimeMs));
  EXPECT_NE(GetInsertEventHWND(), nullptr);
  qextest::SaveShot(form, "event_insert_form");

  form->cbSpot->setEditText("BLINK");  // another case reuses the type
  form->BitBtnSpot->click();
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Blink", 1500, 1500}}));
  EXPECT_EQ(mgr.GetNumTypes(), 1u);
  // One report, carrying true for a completed insertion; a cancelled one reports false.
  EXPECT_EQ(heard.ended, std::vector<bool>{true});
  EXPECT_EQ(heard.changed, 1);
  EXPECT_EQ(GetInsertEventHWND(), nullptr) << "hidden after the insertion";
  EXPECT_NE(GetInsertEventForm(), nullptr) << "but not deleted";
  (void)blink;

  form = Open(7000);
  form->cbState->setEditText("Sleep");
  // The state runs from the requested time to the end of the recording, 7000 to 10000. The button
  // clicked for 2000 below runs the other way, from 0 to 2000.
  form->BitBtnToEOF->click();
  form = Open(2000);
  form->cbState->setEditText("Sleep");
  form->BitBtnStateFromFileBegin->click();
  XEventType* sleep = mgr.GetEventType("Sleep", Event::Class::State, 0);
  ASSERT_NE(sleep, nullptr);
  EXPECT_EQ(sleep->GetMode(), Event::BuildMode::Editable);
  // Events() sorts by begin time, so the Sleep inserted last comes first.
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Sleep", 0, 2000}, {"Blink", 1500, 1500}, {"Sleep", 7000, 10000}}));

  // An empty label inserts nothing and the form stays.
  form = Open(3000);
  form->cbSpot->setEditText("");
  form->BitBtnSpot->click();
  EXPECT_EQ(mgr.GetNumEvents(), 3u);
  EXPECT_NE(GetInsertEventHWND(), nullptr);
}

TEST_F(InsertTest, PendingStateEndsAtTheNextClickEitherSide) {
  TInsertEventFastForm* form = Open(5000);
  form->cbState->setEditText("Artifact");
  // Nothing is inserted yet: 5000 is kept as one end, and the time of the next request becomes the
  // other. The label stays editable meanwhile, but the other insertion commands are blocked.
  form->BitBtnToNextClick->click();
  EXPECT_TRUE(form->IsPending());
  EXPECT_FALSE(form->gbSpot->isEnabled());
  EXPECT_FALSE(form->BitBtnToEOF->isEnabled());
  EXPECT_TRUE(form->cbState->isEnabled());
  // A click while pending completes the state, earlier than the start here.
  XTime64 click = T(4200);
  // While a state is pending, this call completes it instead of opening a form. The click at 4200
  // lies before the start at 5000, so the two ends are swapped to give 4200 to 5000.
  EXPECT_EQ(EventInsertGUI(&notifier, QPoint(99, 99), nullptr, &click, mgr, cursor), 0);
  EXPECT_EQ(GetInsertEventForm(), form) << "the same form, not a new one";
  EXPECT_FALSE(form->IsPending());
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Artifact", 4200, 5000}}));

  // Empty state label: -10, the form stays shown.
  form = Open(100);
  form->cbState->setEditText("");
  form->BitBtnToNextClick->click();
  XTime64 later = T(200);
  // The label is checked when the second click arrives, not when the button is pressed.
  EXPECT_EQ(EventInsertGUI(&notifier, QPoint(), nullptr, &later, mgr, cursor), -10);
  EXPECT_NE(GetInsertEventHWND(), nullptr);

  // Cancel while pending reports (no insertion) and the next request starts idle.
  form->cbState->setEditText("X");
  form->BitBtnToNextClick->click();
  form->BitBtnCancel->click();
  EXPECT_FALSE(form->IsPending());
  EXPECT_EQ(heard.ended.back(), false);
  form = Open(300);
  EXPECT_FALSE(form->IsPending());
  EXPECT_TRUE(form->gbSpot->isEnabled());
}

TEST_F(InsertTest, OneFormAtATimeAndItsLifetime) {
  TInsertEventFastForm* first = Open(1000);
  // QPointer turns null when its object is destroyed. Comparing first with second would prove
  // less, since a new form could be allocated at the old address.
  QPointer<TInsertEventFastForm> guard(first);
  TInsertEventFastForm* second = Open(2000);
  EXPECT_TRUE(guard.isNull()) << "a second request replaces the first form";
  EXPECT_EQ(second->InsertionTime()->GetString(XTime::dtTimeMs), T(2000).GetString(XTime::dtTimeMs));
  EventInsertUpdateTime(T(2500));
  EXPECT_EQ(second->ebTime->text().toStdString(), T(2500).GetString(XTime::dtTimeMs));
  EventInsertClose();
  // The two getters differ on purpose: the window handle is null once the form is hidden, while
  // the form pointer stays until deletion.
  EXPECT_EQ(GetInsertEventHWND(), nullptr);
  EXPECT_EQ(GetInsertEventForm(), second) << "closing keeps the form";
  EventInsertDelete();
  EXPECT_EQ(GetInsertEventForm(), nullptr);
  EventInsertDelete();  // nothing to delete
  // Updating and closing must also do nothing when no form exists.
  EventInsertUpdateTime(T(1));
  EventInsertClose();

  // The form goes with the notifier of the viewer that closed.
  {
    // The inner scope destroys this notifier while the form is still open, and the form has to
    // disappear with it.
    formkit::EventNotifier local;
    XTime64 t = T(10);
    EventInsertGUI(&local, QPoint(), nullptr, &t, mgr, cursor);
    ASSERT_NE(GetInsertEventForm(), nullptr);
  }
  EXPECT_EQ(GetInsertEventForm(), nullptr);
}

TEST_F(InsertTest, ComboTextsComeBackFromTheProfile) {
  UserType user("", "insert", 0);
  Type("Stim");
  TInsertEventFastForm* form = Open(1000, &user);
  form->cbSpot->setEditText("Stim");
  form->cbState->setEditText("Drowsy");
  form->BitBtnSpot->click();
  // This request replaces the first form, so the texts can only come back through the profile.
  // "Drowsy" was never inserted, yet it is kept as well.
  form = Open(2000, &user);
  EXPECT_EQ(form->cbSpot->currentText(), "Stim");
  EXPECT_EQ(form->cbState->currentText(), "Drowsy");
  char buffer[256];
  user.GetString("TInsertEventFastForm", "cbState", buffer, 255, "");
  EXPECT_STREQ(buffer, "Drowsy");
}

}  // namespace
}  // namespace formkittest
