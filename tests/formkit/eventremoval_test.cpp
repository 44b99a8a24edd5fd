// Removing events by type, by criteria and in pauses, and compacting them.
#include "formkit/events/eventremoval.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include "formkit/eventcalc_fixture.h"
#include "formkit/eventlist_fixture.h"

namespace formkittest {
namespace {

class RemovalTest : public EventListTest {
 protected:
  // Gives the labels in display order, so comparing the result with a list checks the sorting as
  // well as the contents.
  static QStringList Labels(QTreeWidget* lv) {
    QStringList s;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) s << lv->topLevelItem(i)->text(0);
    return s;
  }
  // Gives nullptr for a label that is not listed. The tests use the result directly, so ask only
  // for a row the current filter shows.
  static QTreeWidgetItem* Row(QTreeWidget* lv, char const* label) {
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (lv->topLevelItem(i)->text(0) == label) return lv->topLevelItem(i);
    return nullptr;
  }
};

TEST_F(RemovalTest, PausesAreCutOutOfEventsWithOneNotification) {
  XTimeList pauses;
  pauses.Append(I(4000, 5000));
  pauses.Append(I(8000, 8500));
  cursor.SetPauseList(pauses);
  XEventType* s = Type("Art", Event::Class::State);
  Add(s, 3000, 6000);        // spans the first pause
  Add(s, 4200, 4800);        // inside it
  Add(s, 3000, 4000);        // touches it
  Add(s, 3500, 9000);        // spans both
  Spot(Type("Stim"), 4500);  // a spot inside a pause
  Listener listener(mgr.m_mfEvents);
  TFormRemoveByCriteria form(nullptr, &mgr, &cursor);
  form.BtnRemoveEventsInPauses->click();
  EXPECT_TRUE(form.Changed());
  EXPECT_EQ(listener.count, 1);
  // The first event leaves 3000-4000 and 5000-6000. The last one is cut by both pauses into
  // 3500-4000, 5000-8000 and 8500-9000. The event that only touches the pause at 4000 stays whole,
  // which is why 3000-4000 appears twice. The event and the spot inside the pause vanish.
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Art", 3000, 4000},
                                       {"Art", 3000, 4000},
                                       {"Art", 3500, 4000},
                                       {"Art", 5000, 6000},
                                       {"Art", 5000, 8000},
                                       {"Art", 8500, 9000}}));
  // Again: nothing left to cut, nothing heard.
  TFormRemoveByCriteria again(nullptr, &mgr, &cursor);
  again.BtnRemoveEventsInPauses->click();
  EXPECT_FALSE(again.Changed());
  EXPECT_EQ(listener.count, 1);
}

TEST_F(RemovalTest, RemoveByTypeListsTicksAndRemoves) {
  XEventType* stim = Type("Stim");
  XEventType* resp = Type("resp");
  XEventType* sleep = Type("Sleep", Event::Class::State);
  Type("Empty");
  Spot(stim, 10);
  Spot(resp, 20);
  Add(sleep, 0, 100);
  TRemoveForm form(nullptr, &mgr);
  EXPECT_EQ(form.lvEventTypes->topLevelItemCount(), 0) << "both class filters start off";
  form.SpotCheck->click();
  // In byte order "Stim" would come before "resp", so this order shows that the sort ignores case.
  // "Empty" has no events and is left out.
  EXPECT_EQ(Labels(form.lvEventTypes), (QStringList{"resp", "Stim"})) << "sorted, only types with events";
  EXPECT_EQ(Row(form.lvEventTypes, "Stim")->checkState(0), Qt::Unchecked);
  form.StateCheck->click();
  form.BtnEnableAll->click();
  // Switching the class off and on again takes the Sleep row out of the list and puts it back, so
  // its tick must be kept somewhere other than in the row.
  form.StateCheck->click();
  form.StateCheck->click();
  EXPECT_EQ(Row(form.lvEventTypes, "Sleep")->checkState(0), Qt::Checked) << "marks survive the filter";
  Row(form.lvEventTypes, "resp")->setCheckState(0, Qt::Unchecked);  // by hand
  // No answer has been queued yet, and the question then counts as answered with No.
  form.RemoveBtnClick();
  EXPECT_EQ(mgr.GetNumEvents(), 3u) << "No keeps everything";
  EXPECT_FALSE(form.Changed());
  answers = {platform::BoxAnswer::Yes};
  Listener listener(mgr.m_mfEvents);
  form.RemoveBtnClick();
  EXPECT_EQ(Events(), (std::vector<Ev>{{"resp", 20, 20}}));
  EXPECT_EQ(listener.count, 1);
  EXPECT_TRUE(form.Changed());
  EXPECT_EQ(Labels(form.lvEventTypes), (QStringList{"resp"}));
  EXPECT_EQ(mgr.GetNumTypes(), 4u) << "the types stay";
}

TEST_F(RemovalTest, CompactMergesOverlapsOfTickedTypes) {
  XEventType* s = Type("Art", Event::Class::State);
  // Fixed gets the same overlapping pair as Art, 0-100 and 50-150, so that only its build mode can
  // explain a different outcome.
  XEventType* fixed = new XEventType("Fixed", Event::Class::State, Event::BuildMode::NotErasable, "");
  mgr.FastAddEventType(fixed);
  Add(s, 0, 100);
  Add(s, 50, 150);
  Add(s, 300, 400);
  Add(s, 350, 380);
  mgr.FastAddSingleEvent(fixed->CreateSingleEvent(I(0, 100), nullptr));
  mgr.FastAddSingleEvent(fixed->CreateSingleEvent(I(50, 150), nullptr));
  TCompactForm form(nullptr, &mgr);
  EXPECT_EQ(Labels(form.lvEventTypes), (QStringList{"Art", "Fixed"}));
  form.StateCheck->click();
  answers = {platform::BoxAnswer::Yes};
  form.CompactBtnClick();
  // Art's 0-100 and 50-150 become 0-150. Its 350-380 lies inside 300-400, so the merged event must
  // keep the later end, 400, and not the end of the event that starts last.
  EXPECT_EQ(Events(),
            (std::vector<Ev>{{"Fixed", 0, 100}, {"Art", 0, 150}, {"Fixed", 50, 150}, {"Art", 300, 400}}))
      << "a type that is not editable stays";
  EXPECT_EQ(Row(form.lvEventTypes, "Art")->text(2), "2");
}

}  // namespace
}  // namespace formkittest
