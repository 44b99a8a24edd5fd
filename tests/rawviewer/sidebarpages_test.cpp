// The pages of a trace window's side bar on a synthetic recording: the page
// protocol, the Channels, Sensors, Events and Processors pages.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formkit/events/eventsearchform.h"
#include "sidebar_fixture.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/formlistenersensors.h"
#include "viewers/shared/sidebar/sidebartrax.h"

using sidebartest::CountingListener;
using sidebartest::Recording;

namespace {

// --- the page protocol -----------------------------------------------------------------------

class CountingPage : public TFormListener {
 public:
  // The listener is tied to both the page and the flag. A raise of the flag arrives as a call of
  // SomethingChanged, unless this listener is named as the one that raised it.
  CountingPage(QWidget* window, ManagedFlag& flag) : TFormListener(window), listener(this, "SideBar", flag) {}
  void SomethingChanged() override { ++refreshes; }
  FormFlagListener listener;
  int refreshes = 0;
};

// Runs one flag through every way it can be raised and counts what two pages hear. The cases cover
// the sender being left out, pausing, disabling and topics with a source.
TEST(SideBarProtocol, WhoHearsOfAChangeAndHowOften) {
  ManagedFlag flag("m_mfEvents");
  QWidget window;
  TSideBarFormTrax bar(&window);
  auto* a = new CountingPage(&window, flag);
  auto* b = new CountingPage(&window, flag);
  auto* freed = new CountingPage(&window, flag);
  bar.AddPage(a);
  bar.AddPage(b);
  bar.AddPage(freed);
  // The page goes before any step runs. The listener count at the end is 2, not 3, which shows
  // that its listener has left the flag as well.
  bar.RemovePage(freed);  // a page freed first gets nothing later

  // The steps share the flag and the two pages, so a and b are running totals, not counts for one
  // step. A step that is inserted or moved shifts the numbers of those after it.
  struct Step {
    char const* what;
    std::function<void()> act;
    int a, b;  // refreshes afterwards
  };
  const std::vector<Step> steps = {
      {"a raises the flag through its own listener", [&] { a->listener.SetFlag(); }, 0, 1},
      {"the flag is raised for everyone", [&] { flag.Set(nullptr); }, 1, 2},
      {"raised twice while paused",
       [&] {
         // The pause lasts as long as this object. Its destructor at the end of the lambda lets
         // one notice out for the two raises, so b goes from 2 to 3, and the check inside has to
         // run before that.
         PauseManagedFlag pause(flag, nullptr);
         flag.Set(nullptr);
         flag.Set(nullptr);
         EXPECT_EQ(b->refreshes, 2) << "held back during the pause";
       },
       2, 3},
      {"b disabled misses it and gets no replay",
       [&] {
         // The raise names a's listener as its source, so a is skipped, and b is disabled at that
         // moment. Neither count moves, and enabling b again brings nothing back.
         b->listener.SetEnable(false);
         flag.Set(&a->listener);
         b->listener.SetEnable(true);
       },
       2, 3},
      {"a topic recorded by b", [&] { flag.AppendTopic("Renamed Event Type", &b->listener, "", nullptr); }, 3,
       3},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(a->refreshes, step.a);
    EXPECT_EQ(b->refreshes, step.b);
  }
  EXPECT_EQ(flag.GetListeners().size(), 2u);
}

// --- Channels --------------------------------------------------------------------------------

qextest::SyntheticSpec ChannelSpec() {
  // Three sensors of one type and two of another. The page groups them as EEG and EOG, and the
  // tests rely on the order: rows 0 to 2 are EEG, rows 3 and 4 are EOG.
  qextest::SyntheticSpec spec;
  spec.sensors = {{"E1", 0x20001}, {"E2", 0x20001}, {"E3", 0x20001}, {"EOG1", 0x40002}, {"EOG2", 0x40002}};
  return spec;
}

// Selects exactly these rows, whatever was selected before. The widget's own selection signals
// fire on the way, so the page follows as it would for a user's clicks.
void SelectRows(TFormListenerChn& page, std::vector<int> const& rows) {
  page.lvChannels->clearSelection();
  for (int r : rows) page.lvChannels->topLevelItem(r)->setSelected(true);
}

TEST(ChannelsPage, SelectionShowsItsGroupAndGroupsSelectRows) {
  Recording r(ChannelSpec());
  ASSERT_EQ(r.opened, 0);
  ASSERT_NE(r.trace()->GetMtg(), nullptr);
  TFormListenerChn page(&r.window, r.rec.get(), nullptr);
  const int rows = page.lvChannels->topLevelItemCount();
  ASSERT_EQ(rows, static_cast<int>(r.trace()->GetNumTraces()));
  ASSERT_GE(rows, 5);
  // "All Types", one entry a type, one a channel.
  const int types = static_cast<int>(r.trace()->GetMtg()->GetChnTypeSet().size());
  // The group box holds one entry for everything, one for each channel type in the montage and one
  // for each channel.
  ASSERT_EQ(page.cbChnGroupType->count(), 1 + types + rows);
  // Channel 3 gets a colour of its own so that the last case below, rows 2 and 3, is a selection
  // of mixed colours.
  r.trace()->GetChn(3)->SetColor(0x0000FF);

  std::vector<int> all(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) all[static_cast<size_t>(i)] = i;
  struct Case {
    std::vector<int> rows;
    QString shown;  // empty: no entry
  };
  // An entry is shown only if the selection is exactly its group. Rows 3 and 4 are the whole EOG
  // type, rows 0 and 1 are only part of EEG, and rows 2 and 3 mix two types, so the last two show
  // nothing. The order counts: the colour check after the loop uses the selection the last case
  // leaves.
  const std::vector<Case> cases = {
      {all, "All Types"}, {{3, 4}, "EOG"}, {{1}, "E2-RF"}, {{0, 1}, ""}, {{2, 3}, ""},
  };
  for (Case const& c : cases) {
    SelectRows(page, c.rows);
    SCOPED_TRACE(c.shown.toStdString());
    EXPECT_EQ(page.cbChnGroupType->currentText(), c.shown);
  }
  // Two channels of different colours: no colour in the dialog, a hatched swatch.
  EXPECT_FALSE(page.GetDialogColor().isValid());

  const int eog = page.cbChnGroupType->findText("EOG");
  // The other direction: choosing a group entry replaces the selection with that group's rows,
  // here 3 and 4. The rows 2 and 3 selected before must not linger.
  page.cbChnGroupTypeChange(eog);
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(page.lvChannels->topLevelItem(i)->isSelected(), i == 3 || i == 4) << i;
}

TEST(ChannelsPage, EditsReachTheChannelsAndOnlySensitivityAndColourRaiseTheFlag) {
  Recording r(ChannelSpec());
  TFormListenerChn page(&r.window, r.rec.get(), nullptr);
  // Counts the raises of the montage list's update flag. The totals run through the whole test, so
  // each expected value includes the notices before it.
  CountingListener updated(r.rec->GetMontageList().m_mfUpdated);
  ChnType* e1 = r.trace()->GetChn(0);
  ChnType* e2 = r.trace()->GetChn(1);

  SelectRows(page, {0, 1});
  const int sens = Sens::GetSensIndex(e1->GetSens());
  // Picks an index that differs from the present one: 5, or 6 if the channel is at 5 already.
  // Without that the first change could be no change and raise nothing.
  page.cbChnSensChange(sens == 5 ? 6 : 5);
  EXPECT_EQ(updated.notices, 1);
  // sens was read before the first change, so the expression gives the same index again and the
  // call asks for what is already set.
  page.cbChnSensChange(sens == 5 ? 6 : 5);
  EXPECT_EQ(updated.notices, 1) << "the same sensitivity again raises nothing";
  EXPECT_EQ(e2->GetSens(), e1->GetSens());

  // The argument is the index of the chosen button. Index 0 turns the polarity off and index 1
  // turns rectifying on, for both selected channels, and the list column follows at once.
  page.rgChnPolarityClick(0);
  page.rgChnRectifyClick(1);
  EXPECT_FALSE(e1->GetPolarity());
  EXPECT_TRUE(e2->GetRectify());
  EXPECT_EQ(page.lvChannels->topLevelItem(1)->text(5), "Yes");
  EXPECT_EQ(updated.notices, 1);

  // Colouring a type keeps the colour in the type-colour table; one channel does not.
  const auto table = ChnType::s_mapStrType2Color;
  // Takes the place of the colour dialog: it writes the chosen colour into its argument, and true
  // stands for a dialog closed with OK.
  page.chooseColor = [](QColor& c) {
    c = QColor(10, 20, 30);
    return true;
  };
  const int eeg = page.cbChnGroupType->findText("EEG");
  // Both the box and the handler get the EEG entry, so the box shows the type and its rows are
  // selected when the colour is chosen.
  page.cbChnGroupType->setCurrentIndex(eeg);
  page.cbChnGroupTypeChange(eeg);
  page.BtnChnColorClick();
  EXPECT_EQ(updated.notices, 2);
  // Colours are kept with red in the lowest byte: 10, 20, 30 are 0x0A, 0x14, 0x1E, which gives
  // 0x1E140A.
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], 0x1E140Au);
  EXPECT_EQ(e2->GetColor(), 0x1E140Au);
  page.chooseColor = [](QColor& c) {
    c = QColor(1, 2, 3);
    return true;
  };
  // A single channel is selected, so the group box no longer stands on a type. The colour goes to
  // the channel alone and the table's EEG entry stays as it was.
  SelectRows(page, {3});
  page.BtnChnColorClick();
  EXPECT_EQ(r.trace()->GetChn(3)->GetColor(), 0x030201u);
  EXPECT_EQ(updated.notices, 3);
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], 0x1E140Au);
  EXPECT_EQ(ChnType::s_mapStrType2Color.count("E4"), 0u);
  // The table is static and shared by the whole test program, so the copy taken earlier is put
  // back for the tests that follow.
  ChnType::s_mapStrType2Color = table;

  // "Hide All" keeps the first channel shown.
  page.DisableAll1Click();
  for (int i = 0; i < page.lvChannels->topLevelItemCount(); ++i)
    EXPECT_EQ(r.trace()->GetChn(i)->GetShow(), i == 0) << i;
  page.ShowAllnonEEG1Click();
  // Channel 4 is EOG and comes back, while channel 1 is EEG and stays hidden.
  EXPECT_TRUE(r.trace()->GetChn(4)->GetShow());
  EXPECT_FALSE(r.trace()->GetChn(1)->GetShow());
  EXPECT_EQ(updated.notices, 3) << "show changes raise nothing";
}

// --- Sensors ---------------------------------------------------------------------------------

TEST(SensorsPage, CountsSortsAndExportsWithoutATrailingLineFeed) {
  qextest::SyntheticSpec spec;
  // The rates are chosen so that sorting as text would show: as text "1000" comes before "256", as
  // numbers it comes last.
  spec.sensors = {{"b", 0x20001, 1000}, {"A", 0x20001, 500}, {"c", 0x40002, 256}};
  Recording r(spec);
  TFormListenerSensors page(&r.window, r.rec.get());
  // The recording's own virtual sensors (average reference, ...) come after the real ones.
  EXPECT_EQ(page.ebRealSensors->text(), "3");
  ASSERT_GE(page.lvTypeCounter->topLevelItemCount(), 2);
  EXPECT_EQ(page.lvTypeCounter->topLevelItem(0)->text(0), "EEG");
  EXPECT_EQ(page.lvTypeCounter->topLevelItem(0)->text(2), "2");

  // The three real sensors in the order shown.
  auto column = [&](int c) {
    // Collects one column of the rows marked "Real" from top to bottom, so the recording's virtual
    // sensors cannot disturb the expected order.
    std::vector<QString> v;
    for (int i = 0; i < page.lvSensors->topLevelItemCount(); ++i)
      if (page.lvSensors->topLevelItem(i)->text(2) == "Real")
        v.push_back(page.lvSensors->topLevelItem(i)->text(c));
    return v;
  };
  page.lvSensorsColumnClick(0);
  EXPECT_EQ(column(0), (std::vector<QString>{"A", "b", "c"})) << "names ignore case";
  page.lvSensorsColumnClick(3);
  EXPECT_EQ(column(3), (std::vector<QString>{"256", "500", "1000"})) << "rates sort as numbers";

  // Exported while the list is sorted by rate, so c with 256 must come before A with 500, although
  // A is first by name.
  const std::string text = page.ExportText();
  EXPECT_EQ(text.rfind("Name\tAlias\tType\tSR\tX\tY\n", 0), 0u) << text;
  // Rows in the sorted order.
  EXPECT_LT(text.find("\nc\tc\tEOG\t256\t"), text.find("\nA\tA\tEEG\t500\t"));
  EXPECT_NE(text.back(), '\n');

  const std::string dir = qextest::MakeTempDir("sensors_export");
  const std::string target = dir + "/list.txt";
  // Replaces the file dialog. The page passes its suggested path in, and the same string carries
  // the chosen path back.
  page.chooseFile = [&](std::string& path) {
    EXPECT_NE(path.find("_Sensors.txt"), std::string::npos);
    path = target;
    return true;
  };
  page.BitBtnExportListClick();
  // Read in binary so that line ends are not translated and the file is compared byte for byte
  // with the exported text.
  std::ifstream in(target, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), text);
}

TEST(SensorsPage, AnExportThatCannotBeWrittenSaysSoAndWritesNothing) {
  Recording r;
  TFormListenerSensors page(&r.window, r.rec.get());
  qextest::BoxRecorder boxes;
  const std::string dir = qextest::MakeTempDir("sensors_export_fail");
  // The folder "missing" is never made, so the file cannot be created there.
  const std::string target = dir + "/missing/list.txt";
  page.chooseFile = [&](std::string& path) {
    path = target;
    return true;
  };
  page.BitBtnExportListClick();
  // Fatal, because the next line reads the first box.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("could not be written"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(target));

  // Cancelling writes nothing and says nothing.
  page.chooseFile = [](std::string&) { return false; };
  page.BitBtnExportListClick();
  // Still the one box from the failed write.
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// --- Events ----------------------------------------------------------------------------------

qextest::SyntheticSpec EventSpec(unsigned manySpots) {
  qextest::SyntheticSpec spec;
  spec.seconds = 40;
  // Spots two samples apart from sample 10 on: three of them lie at 10, 12 and 14, and 600 of them
  // end at 10 + 2 * 599 = 1208. With many spots they pass the Sleep and Click events, so no fixed
  // row belongs to those then.
  for (unsigned i = 0; i < manySpots; ++i) spec.events.push_back({"Many", Event::Class::Spot, 10 + 2 * i, 0});
  spec.events.push_back({"Sleep", Event::Class::State, 100, 50});
  spec.events.push_back({"Sleep", Event::Class::State, 300, 50});
  spec.events.push_back({"Click", Event::Class::Spot, 200, 0});
  return spec;
}

// Like the row text of a type, with "/on" or "/off" added for its tick, so a comparison also shows
// which types have their events listed.
std::vector<QString> TypeRows(TFormListenerEvents const& page) {
  std::vector<QString> rows;
  for (int i = 0; i < page.lvEventType->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = page.lvEventType->topLevelItem(i);
    rows.push_back(row->text(0) + "/" + row->text(1) + "/" + row->text(2) +
                   (row->checkState(0) == Qt::Checked ? "/on" : "/off"));
  }
  return rows;
}

TEST(EventsPage, TypesWithFiveHundredEventsStartHidden) {
  // The two sides of the limit: 499 events leave the type ticked, 500 start it unticked.
  for (unsigned many : {499u, 500u}) {
    SCOPED_TRACE(many);
    Recording r(EventSpec(many));
    TFormListenerEvents page(&r.window, nullptr, r.rec.get(), nullptr);
    const QString state = many < 500 ? "on" : "off";
    // The types come sorted by name, although the recording adds Many, then Sleep, then Click.
    EXPECT_EQ(TypeRows(page),
              (std::vector<QString>{"Click/Spot/1/on", "Many/Spot/" + QString::number(many) + "/" + state,
                                    "Sleep/State/2/on"}));
    // Two Sleep events and one Click are always listed. That makes 3 + 499 = 502 rows below the
    // limit and 3 at it.
    EXPECT_EQ(page.Instances()->rowCount(), static_cast<int>(3 + (many < 500 ? many : 0)));
  }
}

TEST(EventsPage, ClassFiltersRenamingAndGoingToAnEvent) {
  Recording r(EventSpec(3));
  TFormListenerEvents page(&r.window, nullptr, r.rec.get(), nullptr);
  EventsManager* events = r.rec->GetEvMgr();
  // Listens to the same flag as the page, to tell changes the page keeps to itself from those it
  // announces.
  CountingListener others(events->m_mfEvents);

  // Sorted by begin: Many x3 (10..14), Sleep (100), Click (200), Sleep (300).
  ASSERT_EQ(page.Instances()->rowCount(), 6);
  EXPECT_STREQ(page.Instances()->EventAt(4)->GetName(), "Click");
  // Only the rows shown have their times made into text.
  EXPECT_LE(page.Instances()->TextsMade(), 6u);

  page.cbEventStates->setChecked(false);
  page.cbEventStatesClick();
  EXPECT_EQ(TypeRows(page), (std::vector<QString>{"Click/Spot/1/on", "Many/Spot/3/on"}));
  // The two Sleep states drop out of the six events.
  EXPECT_EQ(page.Instances()->rowCount(), 4);
  page.cbEventStates->setChecked(true);
  page.cbEventStatesClick();

  // Unticking a type drops its events and tells the trace drawer nothing new here (no drawer).
  QTreeWidgetItem* many = page.lvEventType->findItems("Many", Qt::MatchExactly).front();
  // Changing the tick makes the tree widget emit itemChanged, so the page hears of it without a
  // handler being called by hand.
  many->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(page.Instances()->rowCount(), 3);
  EXPECT_EQ(others.notices, 0);

  // A rename reaches every other listener, not the page itself.
  QTreeWidgetItem* click = page.lvEventType->findItems("Click", Qt::MatchExactly).front();
  click->setText(0, "Tap");
  // With Many unticked the rows are Sleep, Tap, Sleep, so the renamed type is found through the
  // event at row 1.
  EXPECT_STREQ(page.Instances()->EventAt(1)->GetType()->GetLabel(), "Tap");
  EXPECT_EQ(others.notices, 1);
  EXPECT_EQ(page.lvEventType->topLevelItemCount(), 3) << "not refilled by its own notice";

  // Choosing an event centres the traces on the middle of it.
  r.window.messages.clear();
  page.lvEventInstance->setCurrentIndex(page.Instances()->index(0, 0));  // Sleep 100..150
  // The message carries the middle of the event: 100 + 50 / 2 = 125. A spot has no length and
  // gives its own sample, 200.
  ASSERT_EQ(r.window.messages.size(), 1u);
  EXPECT_EQ(r.window.messages[0].first, sidebar::kGotoSample);
  EXPECT_EQ(r.window.messages[0].second, 125);
  page.lvEventInstance->setCurrentIndex(page.Instances()->index(1, 0));  // the spot at 200
  EXPECT_EQ(r.window.messages.back().second, 200);

  // Sorting by name, then back by begin time.
  page.lvEventInstanceColumnClick(0);
  // Click is now called Tap, so Sleep comes first by name. Under the old name Click would have
  // led.
  EXPECT_STREQ(page.Instances()->EventAt(0)->GetName(), "Sleep");
  page.lvEventInstanceColumnClick(1);
  // The begin column shows the time with milliseconds, made from the event that the same row
  // stands for. This would fail if texts and events were sorted apart.
  EXPECT_EQ(page.Instances()->data(page.Instances()->index(2, 1), Qt::DisplayRole).toString(),
            QString::fromStdString(page.Instances()->EventAt(2)->GetBeginTime()->GetString(XTime::dtTimeMs)));
}

TEST(EventsPage, EnableAllChecksAtOnceAndNewTypesRefillOnNotice) {
  Recording r(EventSpec(600));
  TFormListenerEvents page(&r.window, nullptr, r.rec.get(), nullptr);
  // The 600 Many events are over the limit and start hidden, which leaves two Sleep and one Click.
  // Enabling all brings 600 + 3 = 603.
  EXPECT_EQ(page.Instances()->rowCount(), 3);
  page.BtnEventEnableAllClick();
  EXPECT_EQ(page.Instances()->rowCount(), 603);
  page.BtnEventsDisableAllClick();
  EXPECT_EQ(page.Instances()->rowCount(), 0);
  page.BtnEventEnableAllClick();

  // A new type reaches the page through the events manager's flag.
  EventsManager* events = r.rec->GetEvMgr();
  auto* type = new XEventType("New", Event::Class::Spot, Event::BuildMode::Editable, "");
  events->AddEventType(type, nullptr);
  std::unique_ptr<XTime> at(r.trace()->CreateTime(Sample::Real, 20, 0));
  // Begin and end are the same time, which makes the interval of a spot.
  XTimeInterval where(at.get(), at.get());
  events->AddSingleEvent(type->CreateSingleEvent(where, nullptr), nullptr);
  // Both additions were raised without a source, so the page refilled itself. The new type starts
  // ticked and its one event joins the 603 already shown.
  EXPECT_EQ(page.lvEventType->topLevelItemCount(), 4);
  EXPECT_EQ(page.Instances()->rowCount(), 604);
}

TEST(EventsPage, EventsListOpensOnTheChosenEventAndCentresOnTheOneGoneTo) {
  Recording r(EventSpec(3));
  TFormListenerEvents page(&r.window, nullptr, r.rec.get(), nullptr);
  page.lvEventInstance->setCurrentIndex(page.Instances()->index(3, 0));  // Sleep 100..150
  XSingleEvent* selected = page.SelectedEvent();
  ASSERT_NE(selected, nullptr);
  r.window.messages.clear();
  XSingleEvent* shownFirst = nullptr;
  // The answer is set up before the button is clicked, because the click does not return until the
  // modal window has closed.
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    shownFirst = form->CurrentEvent();
    // The last row is the event that begins latest, Sleep at 300 with length 50, so going to it
    // centres on 325.
    const int row = form->m_Model->rowCount() - 1;  // Sleep 300..350
    form->SelectRow(row);
    form->lvEventsDblClick(row);
  });
  page.BtnEventSearchClick();
  // The events list opened on the event that was current in the page, not on its first row.
  EXPECT_EQ(shownFirst, selected);
  ASSERT_FALSE(r.window.messages.empty());
  EXPECT_EQ(r.window.messages.back(), std::make_pair(sidebar::kGotoSample, 325LL));

  // Closed without going anywhere: the traces stay.
  r.window.messages.clear();
  qextest::AnswerNextModal<TEventSearchForm>([](TEventSearchForm* form) { form->reject(); });
  page.BtnEventSearchClick();
  EXPECT_TRUE(r.window.messages.empty());
}

// --- Processors ------------------------------------------------------------------------------

class ParamsProc : public ProcBase {
 public:
  ParamsProc() : ProcBase("Params", "Test Family", "with parameters", 2, 1, true) {
    // Parameters are one string with a line feed between them. The page shows them as separate
    // lines under a heading.
    m_params = "alpha=1\nbeta=2\ngamma=3";
    m_method = "M";
  }
};

TEST(ProcessorsPage, InfoTextSwitchesAndLiveForms) {
  Recording r;
  auto* params = new ParamsProc;
  auto* mean = new ProcDeOffsetSensorsList("mean", true);
  r.trace()->GetProcessors().AppendProcessor(params);
  r.trace()->GetProcessors().AppendProcessor(mean);
  mean->Init(nullptr, r.trace());
  // Built after both processors are in the list, so it shows them in that order: row 0 is Params,
  // row 1 the mean remover.
  TFormListenerProc page(&r.window, r.rec.get());
  ASSERT_EQ(page.lvProcessors->topLevelItemCount(), 2);
  EXPECT_TRUE(page.lvProcessors->selectedItems().isEmpty());

  page.lvProcessors->setCurrentItem(page.lvProcessors->topLevelItem(0));
  const QStringList lines = page.Memo1->toPlainText().split('\n');
  const qsizetype at = lines.indexOf("PARAMETERS");
  ASSERT_GE(at, 0);
  // The three parameters keep their order, and the line of dashes right after them shows that
  // nothing else got into the section.
  EXPECT_EQ(lines.mid(at + 1, 4), (QStringList{"alpha=1", "beta=2", "gamma=3", "----------"}));
  EXPECT_EQ(lines.front(), "NAME: Params");
  EXPECT_EQ(page.GetLiveForm(), nullptr);

  page.lvProcessors->setCurrentItem(page.lvProcessors->topLevelItem(1));
  // A QPointer becomes null when its object is destroyed, so it can show that the form was freed
  // and not just hidden.
  QPointer<TFormSideBarBase> live = page.GetLiveForm();
  ASSERT_FALSE(live.isNull());
  page.lvProcessors->clearSelection();
  EXPECT_TRUE(live.isNull()) << "deselecting frees the live form";
  EXPECT_TRUE(page.Memo1->toPlainText().isEmpty());

  // Unchecking a processor switches it off and tells everyone else, not the page.
  CountingListener others(params->m_mfProcBaseFlag);
  // The first notice goes to the other listeners of the processor's own flag. The page made the
  // change and is left out.
  page.lvProcessors->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(params->GetEnable());
  EXPECT_EQ(others.notices, 1);

  // A filter of a kind without a live page: the description only.
  auto* odd = new ProcFilterSensorsList(static_cast<Filter::enType>(9), "odd filter", 1, 0, true);
  r.trace()->GetProcessors().AppendProcessor(odd);
  // A new page built after the filter was appended, so the filter is its row 2.
  TFormListenerProc second(&r.window, r.rec.get());
  second.lvProcessors->setCurrentItem(second.lvProcessors->topLevelItem(2));
  EXPECT_EQ(second.GetLiveForm(), nullptr);
  EXPECT_TRUE(second.Memo1->toPlainText().startsWith("NAME: -"));

  // A change from elsewhere reaches the check boxes through the list's flag.
  params->SetEnable(nullptr, true);
  // The list's flag is raised with no source, so the first page reads the processors again and
  // ticks row 0, which was unticked above.
  r.trace()->GetProcessors().m_mfProcList.Set(nullptr);
  EXPECT_EQ(page.lvProcessors->topLevelItem(0)->checkState(0), Qt::Checked);
}

}  // namespace
