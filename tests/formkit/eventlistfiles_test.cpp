// Event-list files byte for byte, the import formats, damaged files and
// unwritable exports.
#include "formkit/events/eventlistfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formkit/eventcalc_fixture.h"
#include "formkit/eventlist_fixture.h"
#include "formkit/events/eventexportform.h"
#include "formkit/events/eventsearchform.h"
#include "support/test_shots.h"
#include "syscore/user.h"

namespace formkittest {
namespace {

using formkit::EventListText;

// A recording at 500 Hz from 0 to 20 s whose start is a time of day.
class DayTime : public XTime64 {
 public:
  // Only the hour and minute are overridden. The ticks still count from the start of the
  // recording, so a clock time and a sample position can be set independently.
  DayTime(long long ticks, unsigned res, unsigned h, unsigned m) : XTime64(ticks, res), m_h(h), m_m(m) {}
  // A copy made through Clone() must stay a DayTime; as a plain XTime64 it would lose the fixed
  // hour and minute.
  XTime* Clone() const override { return new DayTime(*this); }
  unsigned GetHour() const override { return m_h; }
  unsigned GetMinute() const override { return m_m; }

 private:
  unsigned m_h, m_m;
};

class FilesTest : public EventListTest {
 protected:
  formkit::EventRows Rows() {
    // Rows are built in begin-time order whatever order the events were added in, and the
    // difference column depends on it.
    mgr.SortEvents();
    std::list<XSingleEvent*> all(mgr.GetEventBegin(), mgr.GetEventEnd());
    return formkit::MakeEventRows(all, cursor.GetStartRecTime(), false);
  }
  std::string Text(int format, formkit::CustomColumns const& layout = {}) {
    return EventListText(format, Rows(), mgr, cursor, layout);
  }
  int Read(int format, std::string const& text) {
    std::istringstream in(text);
    // The report is cleared for each read, but the events and types pile up in mgr, so counts
    // after a second Read() include the first.
    report = {};
    return formkit::ReadEventList(format, in, mgr, cursor, report);
  }
  // Replaces the fixture's 1000 Hz set-up. Manager and cursor must change together, and the end of
  // 10000 samples now means 20 s.
  void At500() {
    mgr.SetEventsSR(500);
    cursor.SetMemDataSR(500);
    XTime64 b(0, 500), e(10000, 500);
    cursor.SetRecTimeInterval(XTimeInterval(&b, &e));
    cursor.m_nRecLenSmpl = 10000;
  }
  // The fixture's Add() counts in 1000 Hz ticks, so events at 500 Hz need this one: tick 2500 lies
  // at 5 s.
  XSingleEvent* Add500(XEventType* t, long long b, long long e) {
    XTime64 tb(b, 500), te(e, 500);
    auto* ev = t->CreateSingleEvent(XTimeInterval(&tb, &te), nullptr);
    mgr.FastAddSingleEvent(ev);
    return ev;
  }
  std::string Dir() {
    // Process id and test name keep parallel runs apart. Repeated calls within one test return the
    // same directory, and the test removes it itself.
    auto d = std::filesystem::temp_directory_path() /
             ("qex_evfiles_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(d);
    return d.string();
  }
  static std::string Slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  formkit::ImportReport report;
};

TEST_F(FilesTest, InternalListByteForByteAndBack) {
  At500();
  Add500(Type("Stim"), 2500, 2500);
  Add500(Type("Sleep", Event::Class::State), 3000, 4500);
  // The sampling rate comes first, then a label line followed by class, begin and end in samples.
  // Here 1 is Spot and 2 is State, so Sleep covers 3000 to 4500, or 6 s to 9 s at 500 Hz.
  const std::string qev = "500\r\nStim\r\n1 2500 2500\r\nSleep\r\n2 3000 4500\r\n";
  EXPECT_EQ(Text(formkit::kExportInternal), qev);

  EventsManager empty;
  // Same rate as the file's first line, so that the sample numbers come back unchanged.
  empty.SetEventsSR(500);
  std::istringstream in(qev);
  EXPECT_EQ(formkit::ReadEventList(formkit::kImportInternal, in, empty, cursor, report), 0);
  std::list<XSingleEvent*> all(empty.GetEventBegin(), empty.GetEventEnd());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(EventListText(formkit::kExportInternal,
                          formkit::MakeEventRows(all, cursor.GetStartRecTime(), false), empty, cursor),
            qev);
  EXPECT_EQ(all.back()->GetClass(), Event::Class::State);
}

TEST_F(FilesTest, EmptyListInEveryFormat) {
  const std::string vmrk =
      "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common "
      "Infos]\r\nCodepage=UTF-8\r\nDataFile=\r\n\r\n"
      "[Marker Infos]\r\n"
      "; Each entry: Mk<Marker number>=<Type>,<Description>,<Position in data points>,\r\n"
      "; <Size in data points>, <Channel number (0 = marker is related to all channels)>\r\n"
      "; Fields are delimited by commas, some fields might be omitted (empty).\r\n"
      "; Commas in type or description text are coded as \"\\1\".\r\n"
      "Mk1=New Segment,,1,1,0,00000000000000000000\r\n";
  // An empty list still has its fixed parts. The marker file opens with a New Segment entry, which
  // is why events are numbered from Mk2 elsewhere, and the EEGLAB header ends without a line
  // break.
  const std::vector<std::pair<int, std::string>> cases{
      {formkit::kExportPlain,
       "Event\tVirtualSampleBegin\tVirtualSampleEnd\tRealSampleBegin\tRealSampleEnd\tEvent Type\tRel "
       "Ind\tFrom\t"
       "Duration\tTo\tDiff. Prev.\r\n"},
      {formkit::kExportCartool, "TL02\r\n"},
      {formkit::kExportEeglab, "type\tlatency(ms)\tduration(ms)\t"},
      {formkit::kExportInternal, "1000\r\n"},
      {formkit::kExportBrainVision, vmrk},
  };
  for (auto const& [format, text] : cases) EXPECT_EQ(Text(format), text) << "format " << format;
  formkit::CustomColumns none;
  EXPECT_EQ(Text(formkit::kExportCustom, none), "\r\n") << "an empty header line";
}

TEST_F(FilesTest, LineFormatsOfEvents) {
  XEventType* stim = Type("Stim 1");
  Spot(stim, 1500);
  Add(Type("Blk", Event::Class::State), 2000, 3234);
  XEventType* odd = Type("a,b\tc");
  Spot(odd, 4000);
  cursor.SetMemDataSR(1000);
  // Spaces and tabs in labels become underscores because they would split the columns, while the
  // comma stays. Line breaks stand between rows only, so the last row has none. The duration of
  // Blk is 3234 - 2000 = 1234.
  EXPECT_EQ(Text(formkit::kExportEeglab),
            "type\tlatency(ms)\tduration(ms)\t\r\nStim_1\t1500\t0\r\nBlk\t2000\t1234\r\na,b_c\t4000\t0");
  // Labels are quoted here, so the space in "Stim 1" survives and only the tab is turned into a
  // space.
  EXPECT_EQ(Text(formkit::kExportCartool),
            "TL02\r\n\t1500\t1500\t\"Stim 1\"\r\n\t2000\t3234\t\"Blk\"\r\n\t4000\t4000\t\"a,b c\"\r\n");
  // Positions count from 1, so sample 1500 is written as 1501, and a spot gets size 1 rather than
  // 0. A comma in a label is coded as backslash and 1, since commas delimit the fields.
  const std::string bv = Text(formkit::kExportBrainVision);
  // A state covers its samples from the begin up to the end: their count
  // reads back as the same stretch.
  EXPECT_NE(bv.find("Mk2=Stimulus,Stim 1,1501,1,0\r\nMk3=Stimulus,Blk,2001,1234,0\r\nMk4=Stimulus,a\\1b "
                    "c,4001,1,0\r\n"),
            std::string::npos)
      << bv;
  // Skips the header line, then compares the 81 characters that cover the first row and the start
  // of the second. The first event has no predecessor, so its difference is "-".
  EXPECT_EQ(
      Text(formkit::kExportPlain).substr(Text(formkit::kExportPlain).find("\r\n") + 2, 81),
      "1\t1500\t1500\t1500\t1500\tStim 1\t1\t00:00:01.500\t00:00:00.000\t00:00:01.500\t-\t\r\n2\t2000\t")
      << "every line ends with a tab";
}

// Events kept finer than the samples (EDF+ annotations to the millisecond)
// are marked at the nearest data point: a marker file counts samples.
TEST_F(FilesTest, BrainVisionMarksFinerEventsAtTheNearestDataPoint) {
  At500();
  // Must follow At500(), which would set the event rate back to 500. One data point is now 16
  // event ticks.
  mgr.SetEventsSR(8000);
  for (long long ticks : {8003LL, 8010LL}) {
    XTime64 at(ticks, 8000);
    mgr.FastAddSingleEvent(Type("Stim")->CreateSingleEvent(XTimeInterval(&at, &at), nullptr));
  }
  // 500.1875 and 500.625 samples.
  const std::string bv = Text(formkit::kExportBrainVision);
  // 8003 / 16 = 500.1875 rounds to 500 and is written as 501; 8010 / 16 = 500.625 rounds to 501
  // and is written as 502. Truncating would put both at 501.
  EXPECT_NE(bv.find("Mk2=Stimulus,Stim,501,1,0\r\nMk3=Stimulus,Stim,502,1,0\r\n"), std::string::npos) << bv;
}

TEST_F(FilesTest, ChosenColumns) {
  Spot(Type("Stim"), 2500);
  Spot(Type("Resp"), 2600);
  formkit::CustomColumns layout;
  // The index is the place in the output and the value selects the column: 2 is the name, 9 the
  // begin sample. Unused places such as 1 and 2 leave no empty field.
  layout.columns[0] = 2;
  layout.columns[3] = 9;
  layout.separator = ";";
  layout.header = false;
  EXPECT_EQ(Text(formkit::kExportCustom, layout), "Stim;2500\r\nResp;2600\r\n");
  layout.header = true;
  layout.columns[5] = 16;
  layout.columns[6] = 7;
  layout.separator = "||";
  // Column 16 comes before column 7 because places 5 and 6 decide the order, not the column
  // numbers. The separator may be longer than one character.
  EXPECT_EQ(Text(formkit::kExportCustom, layout).substr(0, 40), "Name||RealSmplBeg||RelTimeEnd_ms||RelTim");
  formkit::CustomColumns diff;
  diff.columns[4] = 17;
  diff.header = false;
  ASSERT_TRUE(formkit::OnlyDiffColumn(diff));
  // The first event has nothing to be compared with and gives 0 here, unlike the "-" of the plain
  // list; the second gives 2600 - 2500 = 100.
  EXPECT_EQ(Text(formkit::kExportCustom, diff), "0\r\n100\r\n");
  // Drops the first event's meaningless 0.
  diff.skipFirst = true;
  EXPECT_EQ(Text(formkit::kExportCustom, diff), "100\r\n");
}

TEST_F(FilesTest, WritesWholeFilesAndReportsFailures) {
  Spot(Type("Stim"), 10);
  const std::string dir = Dir();
  EXPECT_EQ(formkit::WriteEventList(formkit::kExportCartool, dir + "/a.mrk", Rows(), mgr, cursor), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/a.mrk"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.mrk.mrk")) << ".mrk added only when missing";
  EXPECT_EQ(formkit::WriteEventList(formkit::kExportCartool, dir + "/b", Rows(), mgr, cursor), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/b.mrk"));

  // Through the window: a file that cannot be written is reported.
  formkit::EventNotifier notifier;
  TEventSearchForm form(&notifier, nullptr, &mgr, &cursor, nullptr, true);
  // The parent directories do not exist and are not created, so the export returns -10. The
  // message reaches boxes through the fixture's sink.
  EXPECT_EQ(form.ExportTo(formkit::kExportInternal, dir + "/missing/dir/x.qev"), -10);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("could not be written"), std::string::npos);
  EXPECT_EQ(form.ExportTo(formkit::kExportInternal, dir + "/x.qev"), 0);
  EXPECT_EQ(Slurp(dir + "/x.qev"), "1000\r\nStim\r\n1 10 10\r\n");
  std::filesystem::remove_all(dir);
}

TEST_F(FilesTest, SampleListAndWordList) {
  // Rate and label come first, then the samples. The -5 is passed over without stopping the
  // import, and 20.9 is cut to 20, not rounded to 21.
  EXPECT_EQ(Read(formkit::kImportSampleList, "1000 Stim 10 -5 20.9\n"), 0);
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Stim", 10, 10}, {"Stim", 20, 20}}));
  // Fields may continue on the next line. This format makes a new type on each import even when
  // the label exists, whereas the word list below reuses types regardless of case.
  EXPECT_EQ(Read(formkit::kImportSampleList, "1000 Stim\n10\n"), 0);
  EXPECT_EQ(mgr.GetNumTypes(), 2u) << "a second Stim type";
  EXPECT_EQ(mgr.GetNumEvents(), 3u) << "no extra event for the line end";
  EXPECT_EQ(Read(formkit::kImportCmp, "alpha beta\nALPHA\n"), 0);
  EXPECT_EQ(mgr.GetNumTypes(), 4u) << "ALPHA reuses alpha";
  // Three words add three events to the three already there, though they bring only two new types.
  EXPECT_EQ(mgr.GetNumEvents(), 6u);
  EXPECT_EQ(Events().front(), (Ev{"alpha", 0, 0}));
}

TEST_F(FilesTest, SampleNameLines) {
  // The blank line is skipped without counting as damage, and the second label matches the first
  // despite its case.
  EXPECT_EQ(Read(formkit::kImportSampleNames, "100 Blink\r\n\r\n250 blink\r\n"), 0);
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Blink", 100, 100}, {"Blink", 250, 250}}));
  EXPECT_EQ(mgr.GetNumTypes(), 1u);
}

TEST_F(FilesTest, InternalListSkipsBadIntervals) {
  // One interval ends before it begins and the other begins before sample 0. Both are skipped and
  // the read still returns 0, unlike malformed text, which stops it.
  EXPECT_EQ(Read(formkit::kImportInternal, "1000\nArt\n2 500 400\nOk\n1 -3 5\n"), 0);
  EXPECT_EQ(mgr.GetNumTypes(), 2u) << "the types are made";
  EXPECT_EQ(mgr.GetNumEvents(), 0u) << "but no events";
}

TEST_F(FilesTest, MicromedTimesOfDay) {
  // Tick 0 is set to 10:00, so the clock time 10:00:05.250 becomes 5250 ms. The end, 100,000 s
  // later, leaves room for events after midnight.
  DayTime b(0, 1000, 10, 0), e(100000000, 1000, 10, 0);
  cursor.SetRecTimeInterval(XTimeInterval(&b, &e));
  // Two header lines come before the events. A comma works as decimal mark, the blank line is
  // skipped, and the label ends at the next space, so "Spike extra" gives Spike.
  EXPECT_EQ(Read(formkit::kImportMicromed,
                 "Micromed\nheader\n10:00:05.250 10:00:06.250 00:00:01.000 Arousal\n\n"
                 "10:00:07,000 10:00:07.000 00:00:00.000 Spike extra\n"),
            0);
  EXPECT_EQ(Events(), (std::vector<Ev>{{"Arousal", 5250, 6250}, {"Spike", 7000, 7000}}));
  // After midnight, in a recording that began at 23:30.
  DayTime late(0, 1000, 23, 30), lateEnd(100000000, 1000, 23, 30);
  cursor.SetRecTimeInterval(XTimeInterval(&late, &lateEnd));
  EXPECT_EQ(Read(formkit::kImportMicromed, "a\nb\n00:10:00.000 00:10:00.000 00:00:00.000 Late\n"), 0);
  // 00:10 is earlier than the 23:30 start and so belongs to the next day: 30 minutes up to
  // midnight plus 10 after it make 40.
  EXPECT_EQ(Events().back(), (Ev{"Late", 40 * 60000, 40 * 60000}));
}

TEST_F(FilesTest, DamagedFilesStopAndSayWhere) {
  // line counts from 1, and events is the number kept from before the damage.
  struct Case {
    int format;
    std::string text;
    int line;
    unsigned long long events;
  };
  // Reading stops at the first bad field, not at the end of its line: in the first case 10 and 20
  // are kept, x30 stops the read and 40 is never reached. The later cases cover overlong numbers,
  // missing fields, clock times without seconds and an hour too large to hold.
  const std::vector<Case> cases{
      {formkit::kImportSampleList, "1000 Stim 10\n20 x30 40\n", 2, 2},
      {formkit::kImportSampleList, "fast Stim 10\n", 1, 0},
      {formkit::kImportSampleNames, "10 A\n" + std::string(1100, '7') + " B\n20 C\n", 2, 1},
      {formkit::kImportSampleNames, "10 A\nB 20\n", 2, 1},
      {formkit::kImportInternal, "1000\nA\n1 10 10\nB\n1 20\nC\n1 30 30\n", 5, 1},
      {formkit::kImportInternal, "many\nA\n1 10 10\n", 1, 0},
      {formkit::kImportMicromed, "h\nh\n10:00:00.000 x 00:00:00.000 A\n10:00 x 00:00:00.000 B\n", 4, 1},
      {formkit::kImportMicromed, "h\nh\n00:00:01.000 only\n", 3, 0},
      {formkit::kImportMicromed, "h\nh\n99999999999:00:00.000 x 00:00:00.000 A\n", 3, 0},
  };
  // A recording from 10:00 on, so that the clock times above lie inside it.
  DayTime b(0, 1000, 10, 0), e(100000000, 1000, 10, 0);
  cursor.SetRecTimeInterval(XTimeInterval(&b, &e));
  for (Case const& c : cases) {
    // A new manager for each case, so that the event counts do not add up across cases.
    EventsManager fresh;
    fresh.SetEventsSR(1000);
    std::istringstream in(c.text);
    formkit::ImportReport r;
    EXPECT_EQ(formkit::ReadEventList(c.format, in, fresh, cursor, r), -20) << c.text;
    EXPECT_EQ(r.stoppedAtLine, c.line) << c.text;
    EXPECT_EQ(fresh.GetNumEvents(), c.events) << c.text;
    EXPECT_FALSE(r.problem.empty());
  }
  // Through the window: the user is told, and the events read stay.
  const std::string dir = Dir();
  { std::ofstream(dir + "/bad.txt") << "1000 Stim 10\n20 x30\n"; }
  formkit::EventNotifier notifier;
  Heard heard(notifier);
  // Attached before the import, so it would count a notification for each event if the import sent
  // them singly.
  Listener listener(mgr.m_mfEvents);
  TEventSearchForm form(&notifier, nullptr, &mgr, &cursor, nullptr, true);
  EXPECT_EQ(form.ImportFrom(formkit::kImportSampleList, dir + "/bad.txt"), -20);
  EXPECT_EQ(
      boxes.back(),
      "The import stopped at line 2: \"x30\" is not a sample number.\n2 events read before it were added.");
  EXPECT_EQ(form.EditNumberEvents->text(), "2 / 2");
  EXPECT_EQ(listener.count, 1) << "one notification for the whole import";
  EXPECT_EQ(heard.changed, 1);
  // One event is one.
  { std::ofstream(dir + "/one.txt") << "1000 Stim 10\nx30\n"; }
  // The manager now holds three events, but the message counts only those of this import, hence
  // the singular wording.
  EXPECT_EQ(form.ImportFrom(formkit::kImportSampleList, dir + "/one.txt"), -20);
  EXPECT_EQ(boxes.back(),
            "The import stopped at line 2: \"x30\" is not a sample number.\n1 event read before it was added.");
  std::filesystem::remove_all(dir);
}

TEST_F(FilesTest, ExportOptionsComeBackFromTheProfile) {
  UserType user("", "export", 0);
  {
    // The scope ends this form before the second one is made, so the values checked later can only
    // come from the profile.
    TFormEventExport form(nullptr, &user);
    // Loads the stored options. The profile is still empty, so the checks below pin the defaults.
    form.FormActivate();
    for (int i = 0; i < TFormEventExport::kRows; ++i) EXPECT_FALSE(form.m_Checks[i]->isChecked()) << i;
    EXPECT_TRUE(form.rbTab->isChecked());
    EXPECT_TRUE(form.rbSameAsFile->isChecked());
    EXPECT_FALSE(form.udSR->isEnabled());
    EXPECT_TRUE(form.cbHeader->isChecked());
    form.m_Checks[0]->setChecked(true);
    form.m_Combos[0]->setCurrentIndex(2);
    form.m_Checks[1]->setChecked(true);
    form.m_Combos[1]->setCurrentIndex(9);
    form.m_Checks[2]->setChecked(false);
    // A column is picked in a row that stays unchecked: Layout() must give -1 for it rather than
    // 5.
    form.m_Combos[2]->setCurrentIndex(5);
    form.rbCustom->setChecked(true);
    form.ebCustom->setText(";");
    form.rbSR->setChecked(true);
    EXPECT_TRUE(form.udSR->isEnabled());
    form.udSR->setValue(250);
    form.cbHeader->setChecked(false);
    // OK has to store the options, since the checks on the profile and on the second form depend
    // on it.
    form.BitBtnOk->click();
    auto layout = form.Layout();
    EXPECT_EQ(layout.columns[0], 2);
    EXPECT_EQ(layout.columns[1], 9);
    EXPECT_EQ(layout.columns[2], -1);
    EXPECT_EQ(layout.separator, ";");
    EXPECT_EQ(layout.rate, 250u);
  }
  // Rows are numbered from 0 in the key, so this is the unchecked third row. The default of 7
  // tells a stored -1 from a missing entry.
  EXPECT_EQ(user.GetInt("EventExport", "Option02", 7), -1);
  TFormEventExport again(nullptr, &user);
  again.FormActivate();
  EXPECT_TRUE(again.m_Checks[1]->isChecked());
  EXPECT_EQ(again.m_Combos[1]->currentIndex(), 9);
  EXPECT_TRUE(again.rbCustom->isChecked());
  EXPECT_TRUE(again.rbSR->isChecked());
  EXPECT_EQ(again.udSR->value(), 250);
  EXPECT_FALSE(again.cbHeader->isChecked());
  qextest::SaveShot(&again, "event_export_options");
  // A longer separator is saved but comes back as a tab.
  user.PutString("EventExport", "Separator", "||");
  // A second activation reads the profile again, so the separator written directly above takes
  // effect on the same form and replaces the custom choice.
  again.FormActivate();
  EXPECT_TRUE(again.rbTab->isChecked());
}

}  // namespace
}  // namespace formkittest
