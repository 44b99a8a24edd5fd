// The inserter dialogs over a synthetic recording: what each proposes, what
// reaches the recording on closing, and the entry point by mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/synthetic_recording.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/xtime.h"
#include "viewers/shared/inserters/inserterforms.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

// Sensor 0 carries pulses of 100 at the given samples (3 samples long);
// sensor 1 a sine; the rest 0.
std::unique_ptr<SyntheticRecording> Recording(std::vector<long long> pulses, unsigned rate = 250,
                                              unsigned seconds = 20) {
  SyntheticSpec spec;
  spec.rate = rate;
  spec.seconds = seconds;
  spec.sensors = qextest::EEGSensors(3);
  // pulses is captured by value because the recording keeps using this function after Recording()
  // has returned and its parameter is gone.
  spec.value = [pulses](int sensor, long long k) -> float {
    // The fast wave repeats about every 17 samples and the slow one about every 126, so
    // neighbouring cycles differ. A template cut from this channel therefore matches its own place
    // better than the cycles next to it.
    if (sensor == 1) return static_cast<float>(30 * std::sin(k * 0.37) + 10 * std::sin(k * 0.05));
    if (sensor != 0) return 0.0f;
    for (long long p : pulses)
      if (k >= p && k < p + 3) return 100.0f;
    return 0.0f;
  };
  auto rec = std::make_unique<SyntheticRecording>(spec);
  // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a function
  // that returns a pointer.
  EXPECT_EQ(rec->Open(), 0);
  return rec;
}

// "Name@begin..end" in stored samples at the recording's rate, in time order.
std::vector<std::string> EventsNamed(EEGFileInfoType& rec, char const* name) {
  std::vector<std::string> out;
  EventsManager* events = rec.GetEvMgr();
  XTime const* origin = rec.GetTIT()->GetStartRecTime();
  const unsigned rate = rec.GetTIT()->GetMemDataSR();
  // A spot type and a state type may share a name, so both classes are looked up, spots first. A
  // type that does not exist adds nothing, so callers can test for an empty result to show that no
  // event was inserted.
  for (Event::Class::enClass cls : {Event::Class::Spot, Event::Class::State}) {
    XEventType* type = events->GetEventType(name, cls, 0);
    if (!type) continue;
    std::list<XSingleEvent*> list;
    events->GetEventsOfType(list, type, true);
    for (XSingleEvent* e : list)
      out.push_back(std::string(name) + "@" +
                    std::to_string(e->GetBeginTime()->GetSamplesFrom(origin, rate)) + ".." +
                    std::to_string(e->GetEndTime()->GetSamplesFrom(origin, rate)));
  }
  return out;
}

// a and b count stored samples at the recording's rate, without the pauses; a spot has both equal.
// The type is created on first use, so several calls with one name add to the same type.
void AddEvent(EEGFileInfoType& rec, char const* name, Event::Class::enClass cls, unsigned a, unsigned b) {
  XEventType* type = rec.FindOrCreateEventType(name, cls, Event::BuildMode::Editable, "");
  auto* trace = rec.GetTIT();
  std::unique_ptr<XTime> ta(trace->CreateTime(Sample::Real, a, trace->GetMemDataSR()));
  std::unique_ptr<XTime> tb(trace->CreateTime(Sample::Real, b, trace->GetMemDataSR()));
  rec.GetEvMgr()->AddSingleEvent(rec.CreateNewSingleEvent(type, XTimeInterval(ta.get(), tb.get()), nullptr),
                                 nullptr);
}

std::string Temp(std::string const& name, std::string const& text) {
  const std::string path = testing::TempDir() + name;
  // Binary mode writes the line ends just as given. The temporary stream is closed at the end of
  // this statement, so the file is complete when its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ThresholdInserter, ProposesRunsAndInsertsThemOnlyOnClosing) {
  // Pulses 20 samples apart (inside the 25-sample gap) and one far away.
  auto rec = Recording({1000, 1023, 3000});
  TInserterThresholdForm form(nullptr, nullptr, rec.get());
  form.show();  // activation fills the lists
  EXPECT_EQ(form.windowTitle(), "Threshold Spot Inserter");
  EXPECT_FALSE(form.BitBtnFind->isEnabled());
  form.lbChannels->item(0)->setSelected(true);
  EXPECT_TRUE(form.BitBtnFind->isEnabled());
  form.cbAbsValue->setChecked(false);
  form.rgIntervalMode->setCurrentIndex(1);  // at the run's start
  form.BitBtnProcessClick();
  // Three pulses make two proposals: samples 1000 to 1002 and 1023 to 1025 have 20 samples between
  // them and form one run, while 3000 stands alone.
  EXPECT_EQ(form.ebEventsFound->text(), "2");
  EXPECT_TRUE(EventsNamed(*rec, "New Spot").empty());  // proposals only
  qextest::SaveShot(&form, "inserter_threshold");
  form.BitBtnSaveAndCloseClick();
  EXPECT_EQ(EventsNamed(*rec, "New Spot"),
            (std::vector<std::string>{"New Spot@1000..1000", "New Spot@3000..3000"}));
}

TEST(ThresholdInserter, SegmentsOfSelectedStatesTimeFromTheirOwnStart) {
  auto rec = Recording({500, 2600});
  AddEvent(*rec, "Seg", Event::Class::State, 2500, 2700);
  TInserterThresholdForm form(nullptr, nullptr, rec.get());
  form.show();
  ASSERT_EQ(form.lvStates->topLevelItemCount(), 1);
  form.rbSelEvent->setChecked(true);
  // Choosing the event mode is not enough: no state and no channel is selected yet, so there is
  // nothing to search.
  EXPECT_FALSE(form.BitBtnFind->isEnabled());
  form.lvStates->topLevelItem(0)->setSelected(true);
  form.lbChannels->item(0)->setSelected(true);
  form.cbSpot->setEditText("Hit");
  form.BitBtnProcessClick();
  form.BitBtnSaveAndCloseClick();
  // Only the pulse inside the segment, at its own sample (the peak is the first of equals).
  EXPECT_EQ(EventsNamed(*rec, "Hit"), std::vector<std::string>{"Hit@2600..2600"});
  // Clear List drops the proposals.
  form.BitBtnProcessClick();
  form.BitBtnClearClick();
  EXPECT_TRUE(form.Detected().empty());
  EXPECT_EQ(form.ebEventsFound->text(), "0");
}

TEST(ThresholdInserter, AProposalAfterAPauseKeepsItsStoredSample) {
  auto rec = Recording({2600});
  // At 250 Hz the pause runs from sample 50 to 300 of the time line, so each stored sample from 50
  // on lies 250 later there. It is set before the event and the form are made, so that both work
  // with it.
  XTime64 p0(50, 250), p1(300, 250);  // one second of pause at 0.2 s
  XTimeList pauses;
  pauses.Append(XTimeInterval(&p0, &p1));
  rec->GetTIT()->SetPauseList(pauses);
  // These bounds are stored samples. Taken as places on the time line they would cover stored
  // samples 2250 to 2450 and miss the pulse at 2600.
  AddEvent(*rec, "Seg", Event::Class::State, 2500, 2700);
  TInserterThresholdForm form(nullptr, nullptr, rec.get());
  form.show();
  form.rbSelEvent->setChecked(true);
  form.lvStates->topLevelItem(0)->setSelected(true);
  form.lbChannels->item(0)->setSelected(true);
  form.cbSpot->setEditText("Hit");
  form.BitBtnProcessClick();
  form.BitBtnSaveAndCloseClick();
  // Stored sample 2600 lies 250 samples later on the time line.
  EXPECT_EQ(EventsNamed(*rec, "Hit"), std::vector<std::string>{"Hit@2850..2850"});
}

TEST(ArtifactInserter, StatesAroundCrossingsMergedOnInsertion) {
  auto rec = Recording({1000, 1060, 5}, 256);
  TInserterArtifactForm form(nullptr, nullptr, rec.get());
  form.show();
  int named = 0;
  for (QLabel* label : form.findChildren<QLabel*>()) named += label->text() == "State event to be inserted";
  EXPECT_EQ(named, 1);
  // Every row is set, not just the first, so that a channel the form may have selected by itself
  // is switched off.
  for (int i = 0; i < form.lvChannels->topLevelItemCount(); ++i)
    form.lvChannels->topLevelItem(i)->setSelected(i == 0);
  form.BitBtnProcessClick();
  form.BitBtnProcessClick();  // listed twice
  // Each pass lists two stretches, one for the pulse at 5 and one for those at 1000 and 1060,
  // which are close enough to be joined. The second pass repeats both; the duplicates stay in the
  // list and disappear only when the events are inserted.
  EXPECT_EQ(form.lvEvents->topLevelItemCount(), 4);
  EXPECT_TRUE(form.BitBtnSaveAndClose->isEnabled());
  qextest::SaveShot(&form, "inserter_artifact");
  form.BitBtnSaveAndCloseClick();
  // One crossing at 5 starts at the recording's begin; 1000..1062 widened by 64.
  EXPECT_EQ(EventsNamed(*rec, "Artifact"),
            (std::vector<std::string>{"Artifact@0..71", "Artifact@936..1126"}));
  EXPECT_TRUE(form.Detected().empty());
}

TEST(CorrelationInserter, FindsTheTemplateAndInsertsSpotsAndStates) {
  auto rec = Recording({}, 250, 10);
  TInserterCorrelationForm form(nullptr, nullptr, rec.get());
  form.show();
  form.show();  // activating again lists the types once
  form.lbChannels->setCurrentRow(1);
  std::valarray<float> all;
  ChnType const channel(*rec->GetTIT()->GetMtg()->GetChn(1));
  ASSERT_EQ(rec->LoadChn(&channel, all, rec->GetTIT()->GetRecTimeInterval(), nullptr), 0);
  // The template is samples 400 to 459 of the channel itself, so the search must find it again at
  // lag 400 with a correlation of 1. The second argument is the offset inside the template, here
  // its middle.
  form.SetTemplate(all[std::slice(400, 60, 1)], 30);
  form.udCorrelationThreshold->setValue(99);
  // 200 ms are 50 samples at 250 Hz, slightly less than the 60 samples of the template.
  form.udMinNextTime_ms->setValue(200);
  form.BitBtnGoClick();
  ASSERT_FALSE(form.GetDetections().empty());
  // Detections are lags, the sample where the matching window begins, not the point marked by the
  // offset.
  EXPECT_NE(std::find(form.GetDetections().begin(), form.GetDetections().end(), 400),
            form.GetDetections().end());
  EXPECT_NEAR(form.GetCorrelation()[400], 1.0f, 1e-5);
  EXPECT_TRUE(form.BitBtnOK->isEnabled());
  qextest::SaveShot(&form, "inserter_correlation");
  const std::size_t n = form.GetDetections().size();
  form.InsertEvents();
  // Each detection gives one spot and one state, so both types end up with as many events as there
  // were detections. The state covers the whole window: lag 400 plus 60 template samples gives
  // 400..460.
  EXPECT_EQ(EventsNamed(*rec, "New Spot").size(), n);
  EXPECT_EQ(EventsNamed(*rec, "New State").size(), n);
  const std::vector<std::string> states = EventsNamed(*rec, "New State");
  EXPECT_NE(std::find(states.begin(), states.end(), "New State@400..460"), states.end());

  // A template file that cannot be read leaves no template.
  EXPECT_EQ(form.LoadTemplate(QString::fromStdString(Temp("broken.tmx", "<DOC"))), -1);
  EXPECT_EQ(form.GetTemplate().size(), 0u);
  EXPECT_FALSE(form.BitBtnGo->isEnabled());
  // The spot name is taken from the file name without its extension, even though reading the file
  // failed.
  EXPECT_EQ(form.cbSpot->currentText(), "broken");
}

TEST(CorrelationInserter, AClickOnTheTemplateMovesTheOffsetToTheNearestSample) {
  auto rec = Recording({}, 250, 2);
  TInserterCorrelationForm form(nullptr, nullptr, rec.get());
  form.show();
  std::valarray<float> ramp(61);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 7);
  form.SetTemplate(ramp, 30);
  InserterChart* chart = form.ChartTemplate;
  // The plot area leaves 40 pixels on the left, 8 on the right, the title and
  // the axis labels 20 above and below; 61 samples at 250 Hz span 0..240 ms.
  const double left = 40, width = chart->width() - 48;
  const int y = chart->height() / 2;
  // Maps a sample to a pixel. 61 samples have 60 intervals between them, so sample 0 is the left
  // edge of the plot area and sample 60 the right one. Rounding moves the point by at most half a
  // pixel, which still hits the intended sample as long as samples lie more than a pixel apart.
  auto at = [&](double sample) {
    return QPoint(static_cast<int>(std::lround(left + sample / 60.0 * width)), y);
  };
  QTest::mouseClick(chart, Qt::LeftButton, {}, at(10));
  EXPECT_EQ(form.GetOffset(), 10);
  EXPECT_EQ(form.udOffsetSamples->value(), 10);
  // 10 samples at 250 Hz are 40 ms.
  EXPECT_EQ(form.ebOffsetMS->text(), "40.000");
  QTest::mouseClick(chart, Qt::LeftButton, {}, at(60));
  EXPECT_EQ(form.GetOffset(), 60);
  qextest::SaveShot(&form, "inserter_correlation_offset");
  // Clicks beside the plot area or with the other button leave it.
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(5, y));
  QTest::mouseClick(chart, Qt::RightButton, {}, at(20));
  EXPECT_EQ(form.GetOffset(), 60);
}

TEST(SpotListInserter, NamesTriggersFromTheListAndReportsUnreadableFiles) {
  auto rec = Recording({});
  for (unsigned s : {250u, 500u, 750u, 1000u}) AddEvent(*rec, "Trig", Event::Class::Spot, s, s);
  // Added last but second to last but one in time: the form has to put included and skipped
  // triggers into one sequence by time before it hands out the lines.
  AddEvent(*rec, "Lost", Event::Class::Spot, 600, 600);
  TInserterListSpotForm form(nullptr, nullptr, rec.get());
  form.show();
  EXPECT_FALSE(form.BitBtnProcess->isEnabled());
  EXPECT_FALSE(form.LoadFile(QString::fromStdString(testing::TempDir() + "no_list.txt")));
  EXPECT_EQ(form.ebLoadedEvents->text(), "0");
  // Five lines with one blank among them: the blank one is dropped and four names remain.
  ASSERT_TRUE(form.LoadFile(QString::fromStdString(Temp("abca.txt", "A\n\nB\nC\nA\n"))));
  EXPECT_EQ(form.ebLoadedEvents->text(), "4");
  form.rbByEvent->setChecked(true);
  auto select = [](QTreeWidget* list, char const* name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == name) list->topLevelItem(i)->setSelected(true);
  };
  select(form.lvInclude, "Trig");
  select(form.lvSkip, "Lost");
  ASSERT_TRUE(form.BitBtnProcess->isEnabled());
  qextest::SaveShot(&form, "inserter_spotlist");
  // Triggers 250 500 (Lost 600) 750 1000 and lines A B C A: the skip trigger eats C.
  EXPECT_EQ(form.BitBtnProcessClick(), 4);
  // The fourth line, A, goes to the trigger at 750. None is left for the one at 1000, so nothing
  // is inserted there.
  EXPECT_EQ(EventsNamed(*rec, "A"), (std::vector<std::string>{"A@250..250", "A@750..750"}));
  EXPECT_EQ(EventsNamed(*rec, "B"), std::vector<std::string>{"B@500..500"});
  EXPECT_TRUE(EventsNamed(*rec, "C").empty());
  EXPECT_TRUE(form.lastMessage.startsWith("Added 4 events  (Elapsed "));
  EXPECT_FALSE(form.BitBtnProcess->isEnabled());
}

TEST(SpotListInserter, LongLinesAndLinesWithBlanksNameTheirOwnTypes) {
  auto rec = Recording({});
  for (unsigned s : {250u, 500u, 750u}) AddEvent(*rec, "Trig", Event::Class::Spot, s, s);
  // A line of 300 characters has to stay one name. Were it cut into pieces, the rest would count
  // as further names and move "Left hand" and "B" to the wrong triggers.
  const std::string longName(300, 'L');
  TInserterListSpotForm form(nullptr, nullptr, rec.get());
  ASSERT_TRUE(form.LoadFile(QString::fromStdString(Temp("long.txt", longName + "\nLeft hand\nB\n"))));
  form.rbByEvent->setChecked(true);
  form.lvInclude->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(form.BitBtnProcessClick(), 3);
  EXPECT_EQ(EventsNamed(*rec, longName.c_str()).size(), 1u);
  EXPECT_EQ(EventsNamed(*rec, "Left hand"), std::vector<std::string>{"Left hand@500..500"});
  EXPECT_EQ(EventsNamed(*rec, "B"), std::vector<std::string>{"B@750..750"});
}

TEST(StateListInserter, StatesAroundChannelTriggersNamedFromTheUserList) {
  // Pulses of 3 samples: each sample above the threshold is a trigger.
  for (auto [pulse, names, expected] :
       {std::tuple{2500LL, "Rest now\n\nTask",
                   std::vector<std::string>{"Rest@2250..2750", "Task@2251..2751"}},
        {125LL, "Rest", std::vector<std::string>{"Rest@0..375"}}}) {  // cut at the recording's start
    // The default offsets of 1000 ms are 250 samples each way. The pulse at 2500 triggers at 2500,
    // 2501 and 2502; the two names use up the first two, giving 2250..2750 and 2251..2751. For the
    // pulse at 125 the begin would be -125 and becomes 0, while the end is 375.
    auto rec = Recording({pulse});
    TInserterListStateForm form(nullptr, nullptr, rec.get());
    form.show();
    form.rbByChannel->setChecked(true);
    form.lbChannels->setCurrentRow(0);
    // Only the first word of a line becomes the name here, so "Rest now" gives "Rest"; the spot
    // list form keeps the whole line.
    form.Memo1->setPlainText(names);
    form.cbCompactEvents->setChecked(false);
    ASSERT_TRUE(form.BitBtnProcess->isEnabled());
    if (pulse == 2500) qextest::SaveShot(&form, "inserter_statelist");
    EXPECT_EQ(form.BitBtnProcessClick(), static_cast<int>(expected.size()));
    std::vector<std::string> got = EventsNamed(*rec, "Rest"), task = EventsNamed(*rec, "Task");
    got.insert(got.end(), task.begin(), task.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(form.BitBtnProcess->isEnabled());
  }
}

TEST(StateListInserter, SkippedEventsUseNoNameAndCompactionMerges) {
  auto rec = Recording({});
  // Added out of time order on purpose. Sorted, the triggers are 1000, 1250, the skipped 3000 and
  // 4000, so the names X, X, Y fall on the three Trial events. A skipped event takes no name in
  // this form, unlike in the spot list form.
  AddEvent(*rec, "Trial", Event::Class::State, 4000, 4500);
  AddEvent(*rec, "Trial", Event::Class::State, 1000, 1000);
  AddEvent(*rec, "Trial", Event::Class::State, 1250, 1250);
  AddEvent(*rec, "Bad", Event::Class::State, 3000, 3000);
  TInserterListStateForm form(nullptr, nullptr, rec.get());
  form.show();
  form.rbByEvent->setChecked(true);
  form.Memo1->setPlainText("X\nX\nY");
  for (QTreeWidget* list : {form.lvInclude, form.lvSkip})
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) ==
                                         (list == form.lvInclude ? "Trial" : "Bad"));
  form.cbCompactEvents->setChecked(true);
  // The result counts the three named triggers before compaction joins 750..1250 and 1000..1500
  // into one event.
  EXPECT_EQ(form.BitBtnProcessClick(), 3);
  // Two X one second apart with +-1000 ms merge; the state trigger is widened.
  EXPECT_EQ(EventsNamed(*rec, "X"), std::vector<std::string>{"X@750..1500"});
  EXPECT_EQ(EventsNamed(*rec, "Y"), std::vector<std::string>{"Y@3750..4750"});
  // Begin +500 ms and end -500 ms on a spot trigger: the ends are swapped.
  form.Memo1->setPlainText("S");
  form.udOffsetBegin->setValue(500);
  form.udOffsetEnd->setValue(-500);
  // One name serves one trigger, the earliest, at 1000. 500 ms are 125 samples, so the begin lands
  // at 1125 and the end at 875 before they are exchanged.
  EXPECT_EQ(form.BitBtnProcessClick(), 1);
  EXPECT_EQ(EventsNamed(*rec, "S"), std::vector<std::string>{"S@875..1125"});
}

TEST(InserterSettings, WrittenOnClosingAndReadAtTheNextActivation) {
  auto rec = Recording({1000});
  UserType user("", "", 40);
  {
    TInserterThresholdForm form(nullptr, &user, rec.get());
    form.show();
    EXPECT_EQ(form.udThresholdValue->value(), 50);  // the form's own defaults
    form.udThresholdValue->setValue(75);
    form.rgThresholdMode->setCurrentIndex(1);
    form.close();  // discarding keeps the old settings
  }
  // The fallback -1 comes back, which shows that the setting was not stored at all, not merely
  // left at its default.
  EXPECT_EQ(user.GetInt("TInserterThresholdForm", "udThresholdValue", -1), -1);
  {
    TInserterThresholdForm form(nullptr, &user, rec.get());
    form.show();
    form.udThresholdValue->setValue(75);
    form.udMinNextTime_ms->setValue(40);
    form.BitBtnSaveAndCloseClick();
  }
  TInserterThresholdForm threshold(nullptr, &user, rec.get());
  threshold.show();
  EXPECT_EQ(threshold.udThresholdValue->value(), 75);
  EXPECT_EQ(threshold.udMinNextTime_ms->value(), 40);

  {
    TInserterArtifactForm form(nullptr, &user, rec.get());
    form.show();
    form.udPreTime_ms->setValue(-100);
    form.cbAbsValue->setChecked(false);
    form.BitBtnSaveAndCloseClick();
  }
  // The section is called TArtifactInserterForm, which differs from the class name. Settings are
  // found again only under this spelling, so it must not be changed to follow the class.
  EXPECT_EQ(user.GetInt("TArtifactInserterForm", "udPreTime_ms", 0), -100);
  // The fallback is 1, the opposite of the stored value, so a missing setting cannot pass for a
  // saved one.
  EXPECT_EQ(user.GetInt("TArtifactInserterForm", "cbAbsValue", 1), 0);

  {
    TInserterListStateForm form(nullptr, &user, rec.get());
    form.show();
    EXPECT_EQ(form.udOffsetBegin->value(), -1000);
    form.rbFromFile->setChecked(true);
    form.rgThresholdMode->setCurrentIndex(1);
    form.udOffsetEnd->setValue(300);
    // The list form stores its settings even when it is dismissed, whereas the threshold form
    // above drops them on close().
    form.reject();  // closing, however, writes them
  }
  TInserterListStateForm state(nullptr, &user, rec.get());
  state.show();
  EXPECT_TRUE(state.rbFromFile->isChecked());
  EXPECT_FALSE(state.rbFromList->isChecked());
  EXPECT_EQ(state.rgThresholdMode->currentIndex(), 1);
  EXPECT_EQ(state.udOffsetEnd->value(), 300);

  {
    TInserterCorrelationForm form(nullptr, &user, rec.get());
    form.show();
    form.udCorrelationThreshold->setValue(80);
    // No template was set and no search was run: OK stores the settings all the same.
    form.BitBtnOKClick();
  }
  EXPECT_EQ(user.GetInt("TInserterCorrelationForm", "udCorrelationThreshold", 0), 80);
}

TEST(EventInsertAuto, ModesOutsideTheTableShowNothing) {
  auto rec = Recording({});
  EXPECT_EQ(EventInsertAuto(nullptr, nullptr, rec.get(), 7), -1);
  EXPECT_EQ(EventInsertAuto(nullptr, nullptr, rec.get(), -1), -1);
  // The valid modes are 0 to 6; the two calls above test the values just outside either end.
  for (int mode = 0; mode <= 6; ++mode)
    EXPECT_EQ(EventInsertAuto(nullptr, nullptr, rec.get(), mode), 0) << mode;
}

TEST(CmndProgressHWND, SetsTheBarOncePerChange) {
  QProgressBar bar;
  // An odd range and value, so that the checks below can tell that the constructor really sets 0
  // to 100 and position 0.
  bar.setRange(5, 7);
  bar.setValue(6);
  int changes = 0;
  QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++changes; });
  {
    CmndProgressHWND progress(&bar);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 0);
    // The constructor's own reset may already have raised valueChanged, so counting starts afresh
    // here.
    changes = 0;
    EXPECT_EQ(progress.SetPosition(40), 40);
    // Repeating a position returns 0 and leaves the bar alone, so the change counter stays at 1.
    EXPECT_EQ(progress.SetPosition(40), 0);
    EXPECT_EQ(changes, 1);
  }
  EXPECT_EQ(bar.value(), 40);  // the end shows nothing
}

}  // namespace
