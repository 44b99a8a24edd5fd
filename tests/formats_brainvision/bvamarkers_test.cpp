#include "formats/brainvision/bvamarkers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "tracecore/recording/clocktext.h"

namespace {

using qextest::BoxRecorder;
using qextest::EventSeen;
using qextest::HeaderSpec;
using qextest::Int16Bytes;
using qextest::kMarkerHead;
using qextest::OpenBva;
using qextest::WriteRecording;

constexpr int kSpot = Event::Class::Spot;
constexpr int kState = Event::Class::State;

// `extraCommon` goes into the header's common section, `tail` after the 5000
// samples of the sample file.
std::vector<EventSeen> EventsFor(std::string const& markers, size_t* boxCount = nullptr,
                                 std::string* lastBox = nullptr, std::string const& extraCommon = "",
                                 std::string const& tail = "") {
  BoxRecorder boxes;
  HeaderSpec s;
  s.channels = {"A"};
  s.extraCommon = extraCommon;
  int r = 1;
  auto rec = OpenBva(WriteRecording(s, Int16Bytes(std::vector<int>(5000, 0)) + tail, markers), r);
  EXPECT_EQ(r, 0);
  if (boxCount) *boxCount = boxes.boxes.size();
  if (lastBox && !boxes.boxes.empty()) *lastBox = boxes.boxes.back().caption + ": " + boxes.boxes.back().text;
  return r == 0 ? qextest::EventsOf(*rec) : std::vector<EventSeen>{};
}

TEST(BvaMarkers, MarkersBecomeEventsOfTypeAndDescription) {
  size_t shown = 9;
  const auto events = EventsFor(kMarkerHead +
                                    "Mk1=New Segment,,1,1,0,20131113161403794232\r\n"
                                    "Mk2=Stimulus,S  1,1001,1,0\r\n"
                                    "Mk3=Response,R  1,2001,5,0\r\n"
                                    "Mk4=Comment,hello,301\r\n"
                                    "Mk5=Same,Same,11,1,0\r\n"
                                    "Mk6=Time 0,,21,1,0\r\n"
                                    "Mk7=,untyped,31,1,0\r\n",
                                &shown);
  EXPECT_EQ(shown, 0u);
  // Positions count from 1; a size of n > 1 covers n samples: its end is
  // the sample after its last. An empty type or description names no event.
  const std::vector<EventSeen> expected = {
      {"Stimulus", kSpot, 1000, 1000}, {"S  1", kSpot, 1000, 1000},  {"Response", kState, 2000, 2005},
      {"R  1", kState, 2000, 2005},    {"Comment", kSpot, 300, 300}, {"hello", kSpot, 300, 300},
      {"Same", kSpot, 10, 10},         {"Time 0", kSpot, 20, 20},    {"untyped", kSpot, 30, 30}};
  EXPECT_EQ(events.size(), expected.size());
  for (EventSeen const& e : expected)
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e.name << " at " << e.begin;
}

TEST(BvaMarkers, LinesOutsideTheMarkerSectionOrWithOtherKeysAreIgnored) {
  const auto events = EventsFor(
      "Brain Vision Data Exchange Marker File, Version 1.0\r\n"
      "Mk1=Stimulus,S1,5,1,0\r\n"
      "[Marker Infos]\r\n"
      "mk2=Stimulus,lower,5,1,0\r\n"
      " Mk3=Stimulus,blank,5,1,0\r\n"
      "Mk4 no equals\r\n"
      "; Mk5=Stimulus,comment,5,1,0\r\n"
      "[Comment]\r\n"
      "Mk6=Stimulus,comment,5,1,0\r\n"
      "[marker infos]\r\n"
      "Mk7=Stimulus,other case,5,1,0\r\n"
      "[Marker Infos] \r\n"
      "Mk8=Stimulus,blank after,5,1,0\r\n");
  EXPECT_TRUE(events.empty());
}

TEST(BvaMarkers, CodedCommasAreDecoded) {
  const auto events = EventsFor(kMarkerHead + "Mk2=Type\\1A,Desc\\1B\\1C,3,1,0\r\n");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "Type,A");
  EXPECT_EQ(events[1].name, "Desc,B,C");
  EXPECT_EQ(bva::EncodeCommas("a,b,,c"), "a\\1b\\1\\1c");
  EXPECT_EQ(bva::DecodeCommas(bva::EncodeCommas("x,\\y,")), "x,\\y,");
}

TEST(BvaMarkers, GarbageNumbersDoNotBreakTheOpen) {
  const auto events = EventsFor(kMarkerHead +
                                "Mk2=A,a,-5,-3,0\r\n"
                                "Mk3=B,b,99999999999999,1,0\r\n"
                                "Mk4=C,c,xyz,abc\r\n"
                                "Mk5=" +
                                std::string(5000, ',') + "\r\n");
  EXPECT_FALSE(events.empty());
  for (EventSeen const& e : events) EXPECT_LE(e.begin, e.end) << e.name;
}

TEST(BvaMarkers, MissingMarkerFileWarnsOnceAndOpens) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(WriteRecording(HeaderSpec{}, Int16Bytes({1, 2})), r);  // rec.vmrk not written
  EXPECT_EQ(r, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Warning!");
  EXPECT_EQ(rec->FileInfo::GetEvMgr()->GetNumEvents(), 0u);
}

TEST(BvaMarkers, MarkersPastTheEndAreLeftOutOrCutAndLogged) {
  const std::string log = std::string(QexUserFolder("").GetFolder()) + "_debug.txt";
  std::remove(log.c_str());
  // 5000 samples: the last is at position 5000, the data's end at 5001.
  // Markers beginning after the end are left out, those running past it cut
  // at it; one at the end itself stays (a "recording ends" mark). Markers
  // past the samples mean a sample file cut short: the user is told.
  size_t shown = 0;
  std::string box;
  const auto events = EventsFor(kMarkerHead +
                                    "Mk2=In,last,5000,1,0\r\n"
                                    "Mk3=Over,run,4991,20,0\r\n"
                                    "Mk4=End,at,5001,1,0\r\n"
                                    "Mk5=Past,far,5002,1,0\r\n"
                                    "Mk6=Past,farther,2000000000,3,0\r\n",
                                &shown, &box);
  const std::vector<EventSeen> expected = {{"In", kSpot, 4999, 4999},    {"last", kSpot, 4999, 4999},
                                           {"Over", kState, 4990, 5000}, {"run", kState, 4990, 5000},
                                           {"End", kSpot, 5000, 5000},   {"at", kSpot, 5000, 5000}};
  EXPECT_EQ(events.size(), expected.size());
  for (EventSeen const& e : expected)
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e.name;
  EXPECT_NE(qextest::ReadFile(log).find("rec.vmrk: 4 event(s) after the end of the data left out"),
            std::string::npos);
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(box.rfind("Warning!: ", 0), 0u) << box;
  EXPECT_NE(box.find("rec.eeg holds only"), std::string::npos) << box;
  // Two markers (of two events each) are left out; a whole sample file is not called cut short.
  EXPECT_NE(box.find("2 markers that the marker file places after its end are left out."), std::string::npos)
      << box;
  EXPECT_EQ(box.find("cut short"), std::string::npos) << box;
}

// A sample file is called cut short only where it shows so: the header
// declares more samples than it holds, or its last sample lacks a channel.
TEST(BvaMarkers, MarkersPastTheEndCallTheFileCutShortOnlyWhereItIs) {
  struct Case {
    const char* extraCommon;
    const char* tail;
    bool cut;
  } const cases[] = {
      {"DataPoints=5000\r\n", "", false},
      {"DataPoints=6000\r\n", "", true},
      {"", "\x01", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.extraCommon) + (*c.tail ? "half a sample more" : ""));
    size_t shown = 0;
    std::string box;
    EventsFor(kMarkerHead + "Mk2=Past,far,5002,1,0\r\n", &shown, &box, c.extraCommon, c.tail);
    EXPECT_EQ(shown, 1u);
    EXPECT_NE(box.find("1 marker that the marker file places after its end is left out."), std::string::npos)
        << box;
    EXPECT_EQ(box.find("The sample file may be cut short.") != std::string::npos, c.cut) << box;
  }
}

TEST(BvaMarkers, SegmentDateIsTheRecordingStart) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(qextest::WriteUnitRecording("Mk2=Stimulus,S1,3,1,0\r\n"), r);
  ASSERT_EQ(r, 0);
  XTime const* start = rec->FileInfo::GetTIT()->GetStartRecTime();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetYear(), 2013u);
  EXPECT_EQ(start->GetString(XTime::dtDateTimeMs), "13/11/2013, 16:14:03.794");
  // Times within the recording run on from the start's clock.
  EXPECT_EQ(rec->GetTimeStrFromSmpl(2, XTime::dtTimeMs, 0), "16:14:03.796");

  bva::SegmentDate d;
  for (char const* bad :
       {"00000000000000000000", "2013111316140379423", "20131313161403794232", "2013111316140379423x"})
    EXPECT_FALSE(bva::ParseSegmentDate(bad, d)) << bad;
}

// A "New Segment" marker after the first starts a stretch at its date: the
// time from the clock the samples before it reach to that date is a pause,
// so that each stretch and its markers read the clock they were recorded at
// (at a time of day, and past midnight). A later segment without a date, or
// dated no later than the samples before it reach, starts no pause; a file
// of one segment reads as before.
TEST(BvaMarkers, LaterSegmentsStartStretchesAtTheirDates) {
  struct Case {
    const char* name;
    std::string markers;
    std::vector<std::string> stretches;  // "first stored sample@date, clock"
    std::string stimulus;                // the clock of the marker at sample 15 (stored 14)
  } cases[] = {
      {"one segment",
       "Mk1=New Segment,,1,1,0,20261219120000000000\r\n",
       {"0@19/12/2026, 12:00:00.000"},
       "19/12/2026, 12:00:00.014"},
      {"time of day",
       "Mk1=New Segment,,1,1,0,20261219120000000000\r\nMk3=New Segment,,11,1,0,20261219120005000000\r\n",
       {"0@19/12/2026, 12:00:00.000", "10@19/12/2026, 12:00:05.000"},
       "19/12/2026, 12:00:05.004"},
      {"past midnight",
       "Mk1=New Segment,,1,1,0,20261219235959995000\r\nMk3=New Segment,,11,1,0,20261220000002500000\r\n",
       {"0@19/12/2026, 23:59:59.995", "10@20/12/2026, 00:00:02.500"},
       "20/12/2026, 00:00:02.504"},
      {"no date",
       "Mk1=New Segment,,1,1,0,20261219120000000000\r\nMk3=New Segment,,11,1,0\r\n",
       {"0@19/12/2026, 12:00:00.000"},
       "19/12/2026, 12:00:00.014"},
      {"clock not after",
       "Mk1=New Segment,,1,1,0,20261219120000000000\r\nMk3=New Segment,,11,1,0,20261219120000005000\r\n",
       {"0@19/12/2026, 12:00:00.000"},
       "19/12/2026, 12:00:00.014"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    int r = 1;
    HeaderSpec spec;
    auto rec =
        OpenBva(WriteRecording(spec, Int16Bytes(std::vector<int>(2 * 20, 1)),
                               qextest::kMarkerHead + c.markers + "Mk2=Stimulus,S1,15,1,0\r\n", "segments"),
                r);
    ASSERT_EQ(r, 0);
    TraceInfoType* trace = rec->FileInfo::GetTIT();
    std::vector<std::string> stretches;
    for (XTimeInterval const& s : trace->GetRecTimeListInterval())
      stretches.push_back(std::to_string(trace->GetSample(s.Begin(), Sample::Real, 0)) + "@" +
                          ClockText(s.Begin(), trace->GetStartRecTime(), XTime::dtDateTimeMs));
    EXPECT_EQ(stretches, c.stretches);
    EXPECT_EQ(trace->GetNumSamples(Sample::Real, 0), 20u);
    const auto events = qextest::EventsOf(*rec);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].begin, 14u);
    EventsManager* ev = rec->FileInfo::GetEvMgr();
    EXPECT_EQ(
        ClockText((*ev->GetEventBegin())->GetBeginTime(), trace->GetStartRecTime(), XTime::dtDateTimeMs),
        c.stimulus);
  }
}

// A marker file that does not begin as the format's do (its first line
// damaged, or another file named by the header) opens with the markers that
// can be read and a word on it; writers' own first lines pass without one.
TEST(BvaMarkers, AMarkerFileThatDoesNotBeginAsOneIsToldWithTheMarkersRead) {
  struct Case {
    const char* name;
    std::string text;
    size_t events;
    const char* words;  // empty: no box
  } const cases[] = {
      {"writer's line",
       "Brain Vision Data Exchange Marker File, Version 1.0\r\n[Marker Infos]\r\nMk2=S,s,5,1,0\r\n", 2, ""},
      {"newer writer",
       "\xEF\xBB\xBF"
       "BrainVision Data Exchange Marker File Version 2.0\n[Marker Infos]\nMk2=S,s,5,1,0\n",
       2, ""},
      {"first line damaged",
       "Br\xC3\xA1in V\x7Fsion Data Exch\r\n[Marker Infos]\r\nMk2=S,s,5,1,0\r\nMk3=R,r,9,1,0\r\n", 4,
       "2 markers are read from it."},
      {"another file", "Subject 12, session 2\nsee the lab book\n", 0,
       "No markers are read from it: the recording opens without events."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    size_t shown = 9;
    std::string box;
    EXPECT_EQ(EventsFor(c.text, &shown, &box).size(), c.events);
    if (!*c.words) {
      EXPECT_EQ(shown, 0u) << box;
      continue;
    }
    ASSERT_EQ(shown, 1u);
    EXPECT_NE(box.find("Warning!: The marker file rec.vmrk does not begin as a BrainVision marker file does"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find(c.words), std::string::npos) << box;
  }
}

TEST(BvaMarkers, KeptLinesDropCommentsAndLineEnds) {
  EXPECT_EQ(bva::KeptMarkerLines("a\r\n\r\n;x\n b\nc"), (std::vector<std::string>{"a", " b", "c"}));
}

}  // namespace
