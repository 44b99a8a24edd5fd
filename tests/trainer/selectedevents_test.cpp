// The trial list of the evoked-response data set: counts, sorting, ticking
// and the export of the ticked trials.
#include "trainer/erpforms/selectedevents.h"

#include <QLineEdit>
#include <QTreeWidget>

#include "erp_fixture.h"
#include "support/test_shots.h"
#include "support/test_support.h"

using namespace erpfixture;

namespace {

// Trials "A" (120 flashes of the 12 types), "L" (40) and "B" (46).
qextest::SyntheticSpec ThreeTrials() {
  qextest::SyntheticSpec spec;
  spec.seconds = 60;
  const char* names[] = {"A", "L", "B"};
  const int counts[] = {120, 40, 46};
  for (int t = 0; t < 3; ++t) {
    // Trials start 4000 samples apart, at 256, 4256 and 8256. The longest spans 120 * 10 = 1200
    // samples, so no trial runs into the next.
    const unsigned int first = 256 + t * 4000;
    spec.events.push_back(State(names[t], first, first + 10 * counts[t]));
    // One flash every 10 samples, its type running from 1 to 12 and round again: f = 11 gives
    // "12", f = 12 gives "1".
    for (int f = 0; f < counts[t]; ++f)
      spec.events.push_back(Spot(std::to_string(f % 12 + 1).c_str(), first + 10 * f));
  }
  return spec;
}

QStringList Column(QTreeWidget* list, int c) {
  QStringList out;
  for (int r = 0; r < list->topLevelItemCount(); ++r) out << list->topLevelItem(r)->text(c);
  return out;
}

}  // namespace

TEST(SelectedEvents, RowsCountsSortingAndTicks) {
  Recording rec(ThreeTrials());
  AskedTrgList list;
  list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A", "L", "B"}), rec.Types(Names(1, 12)));
  TFormSelectedEvents form(nullptr, &list);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Selected events");
  ASSERT_EQ(form.lvAsked->topLevelItemCount(), 3);
  EXPECT_EQ(Column(form.lvAsked, 1), QStringList({"A", "L", "B"}));
  // Flashes divided by the 12 types, kept to two digits: 40 / 12 = 3.33 shows as 3.300 and 46 / 12
  // = 3.83 as 3.800.
  EXPECT_EQ(Column(form.lvAsked, 2), QStringList({"10.000", "3.300", "3.800"}));
  EXPECT_EQ(Column(form.lvAsked, 3), QStringList({"120", "40", "46"}));
  EXPECT_EQ(form.lvAsked->topLevelItem(0)->text(4), "00:00:01");
  EXPECT_EQ(form.ebTrials->text(), "3");
  // 120 + 40 + 46 flashes.
  EXPECT_EQ(form.ebStimuli->text(), "206");
  ASSERT_EQ(form.TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form.TreeView1->topLevelItem(0)->text(0), "Session");
  // Child 1 is the second trial, "L", with a node for each of its 40 flashes.
  EXPECT_EQ(form.TreeView1->topLevelItem(0)->child(1)->childCount(), 40);
  qextest::SaveShot(&form, "trainer_selected_events");

  // 3.300 and 3.800 compare equal: they keep the order the names gave them.
  form.lvAskedColumnClick(1);
  EXPECT_EQ(Column(form.lvAsked, 1), QStringList({"A", "B", "L"}));
  form.lvAskedColumnClick(2);
  // Compared as text, "10.000" would come before "3.300"; A in last place shows that numbers are
  // compared.
  EXPECT_EQ(Column(form.lvAsked, 1), QStringList({"B", "L", "A"}));
  // Back to the order of the trials, which the row numbers below rely on: 0 is A, 1 is L, 2 is B.
  form.lvAskedColumnClick(0);
  EXPECT_EQ(Column(form.lvAsked, 0), QStringList({"1", "2", "3"}));

  // A tick changes the counts at once, the flags only on OK.
  AskedTrgList::EventList asked;
  list.GetAsked(asked);
  form.lvAsked->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(form.ebTrials->text(), "2");
  // Without A, 40 + 46 = 86 flashes remain.
  EXPECT_EQ(form.ebStimuli->text(), "86");
  EXPECT_TRUE(list.IsAskedSelected(asked.front()));
  // The pop-up commands store at once, for the highlighted rows only.
  form.lvAsked->topLevelItem(1)->setSelected(true);
  form.Select2Click();
  // L, the highlighted row, loses its flag; A keeps its own although its box is already empty.
  EXPECT_FALSE(list.IsAskedSelected(*std::next(asked.begin())));
  EXPECT_TRUE(list.IsAskedSelected(asked.front()));

  const std::string dir = qextest::MakeTempDir("selected");
  // A is unticked and Select2Click has cleared L, so B is the one row exported. Newlines separate
  // the lines; none follows the last.
  ASSERT_TRUE(form.ExportCheckedTo(dir + "/one.tsv"));
  EXPECT_EQ(qextest::ReadFile(dir + "/one.tsv"),
            "Trial Index\tAsked  (true label)\tIterations\tStimuli instances\tBegin\tEnd\n"
            "3\tB\t3.800\t46\t" +
                form.lvAsked->topLevelItem(2)->text(4).toStdString() + "\t" +
                form.lvAsked->topLevelItem(2)->text(5).toStdString());
  // With no tick left, the export still succeeds and holds the column titles alone.
  form.lvAsked->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(form.ExportCheckedTo(dir + "/none.tsv"));
  EXPECT_EQ(qextest::ReadFile(dir + "/none.tsv"),
            "Trial Index\tAsked  (true label)\tIterations\tStimuli instances\tBegin\tEnd");
  EXPECT_FALSE(form.ExportCheckedTo(dir + "/no/folder/x.tsv"));

  // L is now the one ticked trial, so OK must clear the flags of A and B and set that of L again.
  form.lvAsked->topLevelItem(1)->setCheckState(0, Qt::Checked);
  form.BitBtnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(list.IsAskedSelected(asked.front()));
  EXPECT_TRUE(list.IsAskedSelected(*std::next(asked.begin())));
  EXPECT_FALSE(list.IsAskedSelected(asked.back()));

  // Shown again: filled afresh, once; without a selected type "Iterations" is "-".
  list.DeselectAll();
  form.show();
  ASSERT_EQ(form.lvAsked->topLevelItemCount(), 3);
  EXPECT_EQ(form.lvAsked->topLevelItem(0)->text(2), "-");
  EXPECT_EQ(form.TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form.ebTrials->text(), "0");
}

TEST(SelectedEvents, IterationsTexts) {
  struct Case {
    int flashes, types;
    const char* text;
  };
  // Two significant digits, with 125 rounded up to 130. Zero flashes give a plain 0.000, while
  // zero types cannot divide and give "-".
  for (Case c : {Case{120, 12, "10.000"}, Case{40, 12, "3.300"}, Case{46, 12, "3.800"},
                 Case{125, 1, "130.000"}, Case{0, 12, "0.000"}, Case{5, 0, "-"}})
    EXPECT_EQ(TFormSelectedEvents::IterationsText(c.flashes, c.types).toStdString(), c.text) << c.flashes;
}
