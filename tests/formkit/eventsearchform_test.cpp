// The "Events Manager": what it lists, sorting, going to events, removing,
// copying and editing, and the notices its viewer hears.
#include "formkit/events/eventsearchform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "formkit/eventcalc_fixture.h"
#include "formkit/eventlist_fixture.h"
#include "formkit/events/evententry.h"
#include "formkit/events/eventremoval.h"
#include "formkit/events/eventtypeforms.h"
#include "support/test_shots.h"

namespace formkittest {
namespace {

// Each test fills the manager first and then opens the form on it. What the form announces to its
// viewer is collected in heard, apart from the manager's own change flag, which a Listener counts.
class SearchFormTest : public EventListTest {
 protected:
  // The test owns the form, so it is destroyed at the end of the test body, before the notifier,
  // manager and cursor it was given.
  std::unique_ptr<TEventSearchForm> Open(XSingleEvent* current = nullptr, bool allowEdit = true) {
    return std::make_unique<TEventSearchForm>(&notifier, nullptr, &mgr, &cursor, current, allowEdit);
  }
  // Reads the texts through the model in its present row order, so after a sort the result shows
  // the new order.
  static QStringList Column(TEventSearchForm& f, int col) {
    QStringList s;
    for (int r = 0; r < f.m_Model->rowCount(); ++r) s << f.m_Model->index(r, col).data().toString();
    return s;
  }
  static QStringList TypeColumn(TEventSearchForm& f, int col) {
    QStringList s;
    for (int i = 0; i < f.lvEventTypes->topLevelItemCount(); ++i)
      s << f.lvEventTypes->topLevelItem(i)->text(col);
    return s;
  }
  // Replaces the selection with whole rows, adding them one by one. Selecting through the
  // selection model does not move the view's current index, so a test must not take the current
  // index for the selected row.
  static void SelectRows(TEventSearchForm& f, std::vector<int> const& rows) {
    f.lvEvents->clearSelection();
    for (int r : rows)
      f.lvEvents->selectionModel()->select(f.m_Model->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  formkit::EventNotifier notifier;
  // Must stay below notifier: members are built in the order of declaration, and this one is built
  // from it.
  Heard heard{notifier};
};

TEST_F(SearchFormTest, ListsTypesAndEventsWithTheirTexts) {
  XEventType* stim = Type("Stim");
  XEventType* sleep = Type("Sleep", Event::Class::State);
  Spot(stim, 2500);
  Add(sleep, 1000, 4500);
  Spot(stim, 1250);
  auto f = Open();
  EXPECT_EQ(f->EditNumberEvents->text(), "3 / 3");
  EXPECT_EQ(Column(*f, 0), (QStringList{"1", "2", "3"}));
  // The events were added in the order 2500, 1000, 1250, but they are listed by start time.
  EXPECT_EQ(Column(*f, 1), (QStringList{"Sleep", "Stim", "Stim"}));
  // The number counts within the type: the spot at 1250 is the first Stim and the one at 2500 the
  // second.
  EXPECT_EQ(Column(*f, 2), (QStringList{"1", "1", "2"}));
  EXPECT_EQ(Column(*f, 3), (QStringList{"00:00:01.000", "00:00:01.250", "00:00:02.500"}));
  EXPECT_EQ(Column(*f, 4), (QStringList{"00:00:03.500", "00:00:00.000", "00:00:00.000"}));
  EXPECT_EQ(Column(*f, 5), (QStringList{"00:00:04.500", "00:00:01.250", "00:00:02.500"}));
  // The distance runs from start to start: 1250 - 1000 gives 0.250 s, although Sleep lasts until
  // 4500. The first event has no predecessor and shows a dash.
  EXPECT_EQ(Column(*f, 6), (QStringList{"-", "00:00:00.250", "00:00:01.250"}));
  EXPECT_EQ(TypeColumn(*f, 0), (QStringList{"Sleep", "Stim"}));
  EXPECT_EQ(TypeColumn(*f, 1), (QStringList{"State", "Spot"}));
  EXPECT_EQ(TypeColumn(*f, 2), (QStringList{"1", "2"}));
  // Sleep lasts 3500 samples, 3.5 s, and shows 3: the seconds are cut off, not rounded.
  EXPECT_EQ(TypeColumn(*f, 3), (QStringList{"3", "0"}));

  // The class filter and a type's check box choose what is listed.
  f->StateCheck->click();
  // Both classes start switched on here, so this click takes the states away.
  EXPECT_EQ(Column(*f, 1), (QStringList{"Stim", "Stim"}));
  EXPECT_EQ(TypeColumn(*f, 0), (QStringList{"Stim"}));
  f->lvEventTypes->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(f->EditNumberEvents->text(), "0 / 3");
  // Ticks the types listed at the moment. Sleep is still filtered out, so two of the three events
  // come back.
  f->BtnEnableAll->click();
  EXPECT_EQ(f->EditNumberEvents->text(), "2 / 3");
}

TEST_F(SearchFormTest, ALongAnnotationNameLeavesTheTimesInSight) {
  XEventType* note = Type("Comment: the subject reported a headache and asked for a pause before the next block");
  for (int i = 0; i < 60; ++i) Spot(note, 1000 + 250 * i);  // enough rows for a vertical scroll bar
  auto f = Open();
  f->show();
  // The column widths can be judged only once the window has been laid out on screen, hence the
  // wait and the event processing before measuring.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QApplication::processEvents();
  QHeaderView* header = f->lvEvents->horizontalHeader();
  // The viewport is what remains beside the vertical scroll bar, so column 6 has to end before the
  // bar and not under it.
  const int viewport = f->lvEvents->viewport()->width();
  EXPECT_LE(header->sectionViewportPosition(6) + header->sectionSize(6), viewport)
      << "name column " << header->sectionSize(1) << " of " << viewport;
  // The name column may give way to the times, but not so far that its own heading is cut.
  EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
  qextest::SaveShot(f.get(), "eventsmanager_long_name");
}

TEST_F(SearchFormTest, ManyEventsStartUntickedUnlessCurrent) {
  XEventType* beat = Type("Beat");
  XSingleEvent* some = nullptr;
  for (int i = 0; i < 600; ++i) some = Spot(beat, i * 10);
  {
    // This form lives in its own block, so it is gone before the second one opens on the same
    // manager.
    auto f = Open();
    EXPECT_EQ(f->EditNumberEvents->text(), "0 / 600");
    EXPECT_EQ(f->lvEventTypes->topLevelItem(0)->checkState(0), Qt::Unchecked);
  }
  // The current event must be visible in the list, so its type is ticked despite the number of
  // events. The loop left the last of the 600 in some, which is row 599.
  auto f = Open(some);
  EXPECT_EQ(f->EditNumberEvents->text(), "600 / 600");
  EXPECT_EQ(f->lvEvents->currentIndex().row(), 599);
}

TEST_F(SearchFormTest, SortingByColumns) {
  XEventType* b = Type("beta");
  XEventType* a = Type("Alpha");
  XEventType* s = Type("Sleep", Event::Class::State);
  for (int i = 0; i < 11; ++i) Spot(b, 100 + i);
  Spot(a, 50);
  Add(s, 0, 9000);
  Add(s, 1000, 1010);
  auto f = Open();
  f->SortEvents(1);
  EXPECT_EQ(Column(*f, 1).first(), "Alpha");
  // In byte order "Sleep" would follow "Alpha", since capitals sort before small letters.
  EXPECT_EQ(Column(*f, 1)[1], "beta") << "case-insensitive";
  f->SortEvents(2);
  EXPECT_EQ(Column(*f, 2).mid(0, 3), (QStringList{"1", "1", "1"}));
  // Sorted as text, 11 would stand right after the 1s and 9 would come last.
  EXPECT_EQ(Column(*f, 2).last(), "11") << "as integers";
  f->SortEvents(0);
  // There are 14 events, so a text sort would give 1, 10, 11 here.
  EXPECT_EQ(Column(*f, 0).mid(0, 3), (QStringList{"1", "2", "3"}));
  // Types: "Sec." sorts as text, so 10 comes before 9; "Count" as numbers.
  Add(s, 0, 0);  // nothing changes the seconds
  // The event went straight into the manager while the form was open, so the test collects and
  // redraws by hand before it sorts.
  f->Collect();
  f->Refresh();
  f->SortTypes(3);
  EXPECT_EQ(TypeColumn(*f, 3), (QStringList{"0", "0", "9"}));
  f->SortTypes(2);
  // As text the order would be 1, 11, 3. The 3 is Sleep with the empty event just added.
  EXPECT_EQ(TypeColumn(*f, 2), (QStringList{"1", "3", "11"}));
  XEventType* t = Type("Ten", Event::Class::State);
  Add(t, 0, 10000);
  f->Collect();
  f->Refresh();
  f->SortTypes(3);
  EXPECT_EQ(TypeColumn(*f, 3), (QStringList{"0", "0", "10", "9"}));
}

TEST_F(SearchFormTest, GoNextPrevAndTheirWarnings) {
  XEventType* stim = Type("Stim");
  XEventType* resp = Type("Resp");
  Spot(stim, 1000);
  Spot(resp, 1500);
  Add(stim, 2000, 2400);
  auto f = Open();
  SelectRows(*f, {0});
  // Next looks for the type of the selected event. From the Stim at 1000 it passes the Resp at
  // 1500 and stops at the Stim 2000-2400, whose middle is 2200.
  f->NextBtnClick();
  EXPECT_EQ(f->CurrentRow(), 2) << "the next Stim, skipping Resp";
  EXPECT_EQ(heard.samples, std::vector<unsigned>{2200}) << "the middle sample";
  f->NextBtnClick();
  EXPECT_EQ(boxes.size(), 1u) << "no further Stim: a warning";
  EXPECT_EQ(f->CurrentRow(), 2) << "selection unchanged";
  f->PrevBtnClick();
  EXPECT_EQ(f->CurrentRow(), 0);
  // Two selected: Go! goes nowhere and clears the current event.
  SelectRows(*f, {0, 1});
  f->BitBtn1Click();
  EXPECT_EQ(f->CurrentEvent(), nullptr);
  // The two samples come from the Next that succeeded and from Prev. The Next that failed and Go!
  // with two rows selected add none.
  EXPECT_EQ(heard.samples.size(), 2u);
}

TEST_F(SearchFormTest, RemoveSelectedKeepsAPlaceAndAnnounces) {
  XEventType* stim = Type("Stim");
  for (int i = 0; i < 8; ++i) Spot(stim, 100 * (i + 1));
  auto f = Open();
  SelectRows(*f, {2, 3});
  f->RemoveBtnClick();
  // The refused question still counts as a box, which matters for the total of five at the end.
  EXPECT_EQ(mgr.GetNumEvents(), 8u) << "No to the question keeps them";
  answers = {platform::BoxAnswer::Yes};
  f->RemoveBtnClick();
  EXPECT_EQ(boxes.back(), "2 events will be removed. Proceed?");
  EXPECT_EQ(mgr.GetNumEvents(), 6u);
  EXPECT_EQ(f->CurrentRow(), 2) << "the event now standing where the first removed one stood";
  // Rows 2 and 3 held 300 and 400. With them gone, the event at 500 moves up to row 2.
  EXPECT_EQ(Column(*f, 3)[2], "00:00:00.500");
  EXPECT_EQ(heard.changed, 1);
  // Removing the last three selects the new last row.
  SelectRows(*f, {3, 4, 5});
  answers = {platform::BoxAnswer::Yes};
  f->RemoveBtnClick();
  // Row 3, where the first removed event stood, no longer exists, so the selection falls back to
  // the last row, 2.
  EXPECT_EQ(f->CurrentRow(), 2);
  // Removing everything leaves nothing selected; then the list is empty.
  SelectRows(*f, {0, 1, 2});
  answers = {platform::BoxAnswer::Yes};
  f->RemoveBtnClick();
  EXPECT_EQ(f->CurrentRow(), -1);
  EXPECT_TRUE(TypeColumn(*f, 0).isEmpty()) << "an emptied type leaves the list";
  f->RemoveBtnClick();
  // Four questions, one of them refused, and then the warning.
  EXPECT_EQ(boxes.size(), 5u) << "an empty list warns";
}

TEST_F(SearchFormTest, EditingIsOffWithoutPermission) {
  Spot(Type("Stim"), 10);
  auto f = Open(nullptr, false);
  // A row is selected so that the buttons cannot be off merely for want of a selection. The second
  // form shows the same selection with editing allowed.
  SelectRows(*f, {0});
  for (QPushButton* b : {f->EditBtn, f->RemoveBtn, f->BitBtnCopyEvents, f->RemoveEventsByTypeBtn,
                         f->BitBtnCompact, f->BitBtnRemoveGroup, f->BitBtnCalculator})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(f->BitBtnImportList->isEnabled());
  EXPECT_TRUE(f->BitBtnExportList->isEnabled());
  EXPECT_FALSE(f->lvEventTypes->topLevelItem(0)->flags() & Qt::ItemIsEditable) << "no renaming either";
  auto g = Open(nullptr, true);
  SelectRows(*g, {0});
  EXPECT_TRUE(g->EditBtn->isEnabled());
  EXPECT_TRUE(g->BitBtnCopyEvents->isEnabled());
}

TEST_F(SearchFormTest, CopyEventsNotifiesOnce) {
  XEventType* stim = Type("Stim");
  Spot(stim, 100);
  Spot(stim, 200);
  Listener listener(mgr.m_mfEvents);
  auto f = Open();
  SelectRows(*f, {0, 1});
  // The handler has to be set up before the click, because the call below does not return until
  // the modal form has closed.
  OnModal([](QWidget* w) {
    auto* form = static_cast<TEditEventTypeForm*>(w);
    form->NewRadio->click();
    form->ebNewEvent->setText("Copied");
    form->BtnOk->click();
  });
  f->BitBtnCopyEventsClick();
  EXPECT_EQ(
      Events(),
      (std::vector<Ev>{{"Stim", 100, 100}, {"Copied", 100, 100}, {"Stim", 200, 200}, {"Copied", 200, 200}}));
  EXPECT_EQ(listener.count, 2) << "the new type, then the copies once";
  // The new type is listed and ticked at once, otherwise its two copies would count in the total
  // but not among the listed events.
  EXPECT_EQ(f->EditNumberEvents->text(), "4 / 4");
}

TEST_F(SearchFormTest, EditSingleEventAndRenameAtClose) {
  XEventType* stim = Type("Stim");
  XEventType* other = Type("Other");
  Spot(stim, 100);
  Spot(other, 200);
  auto f = Open();
  SelectRows(*f, {0});
  OnModal([other](QWidget* w) {
    auto* form = static_cast<TEditEventForm*>(w);
    form->EventCombo->setCurrentIndex(form->EventCombo->findText("Other"));
    form->BtnOk->click();
    (void)other;
  });
  f->EditBtnClick();
  EXPECT_EQ(Events()[0].label, "Other");
  EXPECT_EQ(heard.changed, 1);
  // Renaming a type in place takes effect at Close.
  f->lvEventTypes->topLevelItem(0)->setText(0, "Renamed");
  f->CloseBtnClick();
  EXPECT_STREQ(other->GetLabel(), "Renamed");
  EXPECT_EQ(heard.changed, 2);
}

TEST_F(SearchFormTest, RemovalFormsAnnounceEvenThoughTheyEndWithClose) {
  XEventType* stim = Type("Stim");
  Spot(stim, 100);
  Spot(stim, 20000);  // beyond the recording
  auto f = Open();
  OnModal([](QWidget* w) {
    auto* form = static_cast<TFormRemoveByCriteria*>(w);
    form->BtnRemoveEventsOutsideInterval->click();
    form->BitBtn1->click();
  });
  // The form ends with Close whether or not it removed anything, so the announcement has to depend
  // on a change and not on how the form was closed.
  f->BitBtnRemoveGroupClick();
  EXPECT_EQ(mgr.GetNumEvents(), 1u);
  EXPECT_EQ(heard.changed, 1);
  OnModal([](QWidget* w) { static_cast<TFormRemoveByCriteria*>(w)->BitBtn1->click(); });
  f->BitBtnRemoveGroupClick();
  EXPECT_EQ(heard.changed, 1) << "nothing changed, nothing announced";
}

TEST_F(SearchFormTest, EditEventReturnsTheEventGoneTo) {
  XEventType* stim = Type("Stim");
  Spot(stim, 100);
  XSingleEvent* second = Spot(stim, 300);
  OnModal([](QWidget* w) {
    auto* form = static_cast<TEventSearchForm*>(w);
    // Row 1 is the event at 300. The double click goes to it and ends the form, and that event
    // becomes the result of EditEvent.
    form->SelectRow(1);
    form->lvEventsDblClick(1);
  });
  EXPECT_EQ(EditEvent(&notifier, nullptr, mgr, cursor, nullptr, true), second);
  OnModal([](QWidget* w) {
    auto* form = static_cast<TEventSearchForm*>(w);
    EXPECT_FALSE(form->RemoveEventsByTypeBtn->isEnabled());
    form->CloseBtnClick();
  });
  // Also runs without a notifier and without permission to edit. Closing without going to an event
  // gives nullptr.
  EXPECT_EQ(EditEvent(nullptr, nullptr, mgr, cursor, nullptr, false), nullptr);
}

}  // namespace
}  // namespace formkittest
