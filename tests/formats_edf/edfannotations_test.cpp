/*
 * Checks how the annotation signal of an EDF+ file is read into events and how such annotations
 * are written. The first tests hand raw bytes to the list parser or call the block writer
 * directly. The others build a file with the fixture, open it through the driver and compare the
 * events, counted in samples from the recording's start, with worked values. Onsets in a file
 * count from the header's time while events count from the first record's own start, so many
 * expected positions are an onset less that start, times the rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "edf_fixture.h"
#include "formats/common/edftal.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/numconv.h"

namespace {

using namespace std::string_literals;
using qexdrv::edf::TALAnnotation;

// The length goes along with the bytes because zeros are part of the format: each list ends in
// one. For the same reason the test strings carry the s suffix, without which a literal would end
// at its first \0.
std::vector<TALAnnotation> Parse(std::string const& bytes) {
  std::vector<TALAnnotation> out;
  qexdrv::edf::ParseTALBlock(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), out);
  return out;
}

// The first list has an onset and only an empty text, so it keeps time and adds no annotation. The
// third holds two texts after one onset, and each becomes an annotation of its own at 3 s: three
// in all from three lists.
TEST(EdfTal, ParsesOnsetsDurationsAndTexts) {
  // The literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: "\x152" or "\x14E" written in one piece would be read as a single, different escape.
  auto a =
      Parse(("+0\x14\x14\0+12.5\x15"
             "2\x14"
             "Eyes closed\x14\0+3\x14"
             "A\x14"
             "B\x14\0"s));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].text, "Eyes closed");
  EXPECT_DOUBLE_EQ(a[0].onset, 12.5);
  EXPECT_TRUE(a[0].hasDuration);
  EXPECT_DOUBLE_EQ(a[0].duration, 2.0);
  EXPECT_EQ(a[1].text, "A");
  EXPECT_EQ(a[2].text, "B");
  EXPECT_DOUBLE_EQ(a[2].onset, 3.0);
  EXPECT_FALSE(a[2].hasDuration);
}

TEST(EdfTal, DropsWhatIsNotEnded) {
  // A text without its closing 0x14, a TAL without its closing zero.
  EXPECT_TRUE(Parse(("+1\x14"
                     "A"s))
                  .empty());
  EXPECT_TRUE(Parse(("+1\x14"
                     "A\x14"s))
                  .empty());
  // A list that is properly ended is kept even when its numbers cannot be read: the onset "x" and
  // the duration "y" both come out as 0.
  auto a = Parse(("+x\x15y\x14Z\x14\0"s));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_DOUBLE_EQ(a[0].onset, 0.0);
  EXPECT_DOUBLE_EQ(a[0].duration, 0.0);
}

// Lists of clinical writers that leave out the \x00 ending each list: an
// onset right after the \x14\x14 closing a list opens the next; anything
// else after it is read strictly, as texts of the list.
TEST(EdfTal, ListsWithoutTheirEndingZero) {
  // The empty text between a closing pair is never expected as an annotation. A minus opens a list
  // as a plus does: after "A" and its pair, "-0.25" becomes the onset of both B and C. In the last
  // three cases the bytes that resemble an onset stay texts at 1 s, either since no number follows
  // the sign or since only one \x14 comes before it.
  struct Case {
    char const* what;
    std::string bytes;
    std::vector<std::pair<double, std::string>> annotations;
  } const cases[] = {
      {"time-keeping list, then one",
       "+1.000000\x14\x14+1.140000\x14"
       "A1+A2 OFF\x14\0\0"s,
       {{1.14, "A1+A2 OFF"}}},
      {"three back to back",
       "+2\x14\x14+2.1\x15"
       "0.5\x14"
       "A\x14\x14-0.25\x14"
       "B\x14"
       "C\x14\x14+3\x14"
       "D\x14\0"s,
       {{2.1, "A"}, {-0.25, "B"}, {-0.25, "C"}, {3, "D"}}},
      {"no onset after the closing pair",
       "+1\x14\x14+x\x14"
       "Y\x14\0"s,
       {{1, "+x"}, {1, "Y"}}},
      {"an onset after a single \\x14",
       "+1\x14"
       "A\x14+2\x14"
       "B\x14\0"s,
       {{1, "A"}, {1, "+2"}, {1, "B"}}},
      {"a sign without digits",
       "+1\x14\x14+\x14"
       "Z\x14\0"s,
       {{1, "+"}, {1, "Z"}}},
  };
  // Annotations are compared in the order they were parsed, so a list split at the wrong place
  // shows up as a wrong onset or as an extra text.
  for (Case const& c : cases) {
    std::vector<std::pair<double, std::string>> got;
    for (TALAnnotation const& a : Parse(c.bytes)) got.push_back({a.onset, a.text});
    EXPECT_EQ(got, c.annotations) << c.what;
  }
}

// Such records opened as a user opens the file: no event is named by an
// onset, and each lies at its own onset.
TEST(EdfTal, RecordsOfAClinicalWriterBecomeEvents) {
  EDFFileInfoType edf;
  // No block here contains a zero of its own. The fixture fills each one up to 120 bytes (60
  // samples of 2 bytes) with zeros, and that filling ends the last list of the record.
  const std::string path = edftest::WriteTemp(
      "clinical.edf", edftest::MakeFile(edftest::SubSecondEdfPlus({{0,
                                                                    "+0.000000\x14\x14+0.500000\x14"
                                                                    "Eyes open\x14"s},
                                                                   {1,
                                                                    "+1.000000\x14\x14+1.140000\x14"
                                                                    "A1+A2 OFF\x14"s},
                                                                   {2, "+2.000000\x14\x14"s}})));
  ASSERT_EQ(edftest::Open(edf, path), 0);
  // 1.14 s at 128 Hz is 145.92 samples: the nearest is 146.
  EXPECT_EQ(edftest::Spans(edf),
            (std::vector<edftest::EventSpan>{{"Eyes open", 64, 64}, {"A1+A2 OFF", 146, 146}}));
}

// The block starts with the record's own time, then takes the lists in order. A list that does not
// fit goes to `dropped` and does not stop the ones after it: the 300 bytes of x cannot go into
// 256, yet "B" behind them is still placed.
TEST(EdfTal, BlockKeepsTimeAndReportsWhatDoesNotFit) {
  std::vector<std::string> dropped;
  std::vector<std::string> tals{qexdrv::edf::MakeTAL(1.5, 1, "Label"), std::string(300, 'x'),
                                qexdrv::edf::MakeTAL(1.75, 0, "B")};
  const std::string block = qexdrv::edf::MakeAnnotationBlock(1, tals, 256, &dropped);
  // The block has exactly the size asked for, whatever the lists take up, since it has to fill the
  // signal's fixed share of a record.
  ASSERT_EQ(block.size(), 256u);
  // The time-keeping list is 7 bytes long, so the first annotation begins at offset 7 and takes
  // the next 20.
  EXPECT_EQ(block.substr(0, 7), ("+1.0\x14\x14\0"s));
  EXPECT_EQ(block.substr(7, 20), ("+1.500\x15"
                                  "1.000\x14Label\x14\0"s));
  EXPECT_NE(block.find(("+1.750\x15"
                        "0.000\x14"
                        "B\x14"s)),
            std::string::npos);
  ASSERT_EQ(dropped.size(), 1u);
  // One 512 Hz page of 16 samples lasts 0.03125 s. The three decimals that MakeTAL shows would
  // lose part of it, and here all five are kept.
  EXPECT_EQ(qexdrv::edf::FormatTALSeconds(16.0 / 512), "0.03125");
  // The separators of a TAL cannot come from a label.
  EXPECT_EQ(qexdrv::edf::MakeTAL(0, 0,
                                 ("a\x14"
                                  "b"s)),
            ("+0.000\x15"
             "0.000\x14"
             "a b\x14"s));
}

// "A" stands once without a duration and once with a duration of 0. Both must end up under the
// same spot type, while "Eyes closed" with its 0.25 s becomes a state.
TEST(EdfTal, AnnotationSignalBecomesEvents) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30});
  // The key is (signal, record), so {1, 0} is the annotation signal in the first record. Its block
  // holds 30 samples of 2 bytes, 60 in all, and the fixture would cut a longer text.
  spec.text[{1, 0}] =
      ("+0\x14\x14\0+0.5\x15"
       "0.25\x14"
       "Eyes closed\x14\0+0.5\x14"
       "A\x14\0"s);
  spec.text[{1, 1}] =
      ("+1\x14\x14\0+1.25\x15"
       "0\x14"
       "A\x14\0"s);
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("ann.edf", edftest::MakeFile(spec))), 0);
  // The annotation signal is not offered as a channel: of the two signals only the default one
  // remains.
  EXPECT_EQ(edftest::Physical(edf).size(), 1u);
  EventsManager* events = edf.GetEvMgr();
  ASSERT_EQ(events->GetNumEvents(), 3u);
  XEventType* state = events->GetEventType("Eyes closed", Event::Class::State, 0);
  XEventType* spot = events->GetEventType("A", Event::Class::Spot, 0);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetMode(), Event::BuildMode::Editable);
  std::list<XSingleEvent*> list;
  events->GetEventsOfType(list, spot, true);
  ASSERT_EQ(list.size(), 2u);
  XTime const* origin = edf.GetTIT()->GetStartRecTime();
  // At 256 Hz the onset of 0.5 s is sample 128, and 1.25 s, from the second record, is sample 320.
  EXPECT_EQ(list.front()->GetBeginTime()->GetSamplesFrom(origin, 256), 128);
  EXPECT_EQ(list.back()->GetBeginTime()->GetSamplesFrom(origin, 256), 320);
  list.clear();
  events->GetEventsOfType(list, state, true);
  ASSERT_EQ(list.size(), 1u);
  // 0.5 s + 0.25 s = 0.75 s, which is sample 192.
  EXPECT_EQ(list.front()->GetEndTime()->GetSamplesFrom(origin, 256), 192);
  // The annotation signal's samples are not placed.
  ASSERT_EQ(edftest::Load(edf, 0, 512), 0);
}

// An annotation of one sample (its duration one sample period, or rounded
// to the writer's decimals) or of none is a spot, a trigger to average on; a
// longer one a state over the samples it covers.
TEST(EdfTal, AnnotationsOfOneSampleOrNoneAreSpots) {
  // The borderline case is "Rounded": 0.004 s x 256 Hz = 1.024 samples, which counts as one sample
  // and so as a spot. 0.0078125 s is exactly two samples and the shortest state here.
  struct Case {
    const char* duration;  // null: none
    const char* name;
    int cls;
    long long length;  // samples at 256 Hz
  } const cases[] = {
      {nullptr, "None", Event::Class::Spot, 0},          {"0", "Zero", Event::Class::Spot, 0},
      {"0.00390625", "One", Event::Class::Spot, 0},      {"0.004", "Rounded", Event::Class::Spot, 0},
      {"0.0078125", "Two", Event::Class::State, 2},      {"0.5", "Half", Event::Class::State, 128},
  };
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  // 120 samples give the block 240 bytes. The time-keeping list and the six annotations need 111
  // of them, so nothing is cut off.
  spec.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 120});
  // The zero is appended as a single character. Appended as part of a plain literal it would be
  // taken for the literal's end and be lost.
  std::string block = "+0\x14\x14"s + '\0';
  for (Case const& c : cases)
    block += "+0.25"s + (c.duration ? "\x15"s + c.duration : ""s) + "\x14" + c.name + "\x14" + '\0';
  spec.text[{1, 0}] = block;
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("onesample.edf", edftest::MakeFile(spec))), 0);
  EventsManager* events = edf.GetEvMgr();
  // As many events as cases: the time-keeping list has added none.
  ASSERT_EQ(events->GetNumEvents(), std::size(cases));
  XTime const* origin = edf.GetTIT()->GetStartRecTime();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    XEventType* type = events->GetEventType(c.name, c.cls, 0);
    ASSERT_NE(type, nullptr);
    std::list<XSingleEvent*> list;
    events->GetEventsOfType(list, type, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->GetBeginTime()->GetSamplesFrom(origin, 256), 64);
    // A spot ends where it begins, even if the file gave it a duration of one sample: "One" is 64
    // to 64, "Two" is 64 to 66.
    EXPECT_EQ(list.front()->GetEndTime()->GetSamplesFrom(origin, 256), 64 + c.length);
  }
}

using edftest::SubSecondEdfPlus;

// The recording starts at the header's 12.57.02 plus the 0.3945312 s of the first time-keeping
// onset. Stim at 1.3945312 s is therefore exactly 1 s, or 128 samples, into the data.
TEST(EdfTal, OnsetsCountFromTheFirstRecordsStart) {
  EDFFileInfoType edf;
  const std::string path = edftest::WriteTemp(
      "late.edf", edftest::MakeFile(SubSecondEdfPlus({{0, "+0.3945312\x14\x14\0+1.3945312\x14Stim\x14\0"s},
                                                      {1,
                                                       "+1.3945312\x14\x14\0+2\x15"
                                                       "0.5\x14Late\x14\0"s},
                                                      {2, "+2.3945312\x14\x14\0"s}})));
  ASSERT_EQ(edftest::Open(edf, path), 0);
  // 1 s after the first sample; 1.6054688 s to 2.1054688 s (samples 205.5 and
  // 269.5 and a hair: the nearest are 206 and 270).
  EXPECT_EQ(edftest::Spans(edf), (std::vector<edftest::EventSpan>{{"Stim", 128, 128}, {"Late", 206, 270}}));
  // The first sample's clock time keeps the fraction.
  XTime const* start = edf.GetTIT()->GetStartRecTime();
  // 394.5312 ms comes out as 395, the nearest millisecond, not cut down to 394.
  EXPECT_EQ(start->GetSecond(), 2u);
  EXPECT_EQ(start->GetMillisecond(), 395u);
}

// 0.9996 s is 999.6 ms, and the nearest millisecond would be 1000, which is no millisecond of
// second 2. The value is held at 999 rather than carried into the next second.
TEST(EdfTal, AStartJustShortOfASecondStaysInItsSecond) {
  EDFFileInfoType edf;
  const std::string path = edftest::WriteTemp(
      "almost.edf", edftest::MakeFile(SubSecondEdfPlus({{0, "+0.9996\x14\x14\0"s},
                                                        {1, "+1.9996\x14\x14\0"s},
                                                        {2, "+2.9996\x14\x14\0"s}})));
  ASSERT_EQ(edftest::Open(edf, path), 0);
  XTime const* start = edf.GetTIT()->GetStartRecTime();
  EXPECT_EQ(start->GetSecond(), 2u);
  EXPECT_EQ(start->GetMillisecond(), 999u);
}

TEST(EdfTal, EventsOutsideTheDataAreCutOrLeftOut) {
  // 3 s of data from 0.3945312 s: the data end at 3.3945312 s.
  EDFFileInfoType edf;
  // Early lies wholly before the data and is left out. Across runs from 0.2 to 1.2 s: its begin is
  // cut to 0 and its end is (1.2 - 0.3945312) x 128 = 103.1, so 103. Over begins at 333.5 and a
  // hair, so 334, and is cut at 384. End falls exactly on the end and stays, while After at 9 s is
  // dropped. Record 1 has no text, so the fixture fills it with sample values, and no annotation
  // comes from them.
  const std::string path =
      edftest::WriteTemp("out.edf", edftest::MakeFile(SubSecondEdfPlus({{0,
                                                                         "+0.3945312\x14\x14\0+0.1\x14"
                                                                         "Early\x14\0+0.2\x15"
                                                                         "1\x14"
                                                                         "Across\x14\0"s},
                                                                        {2,
                                                                         "+2.3945312\x14\x14\0+3.3945312\x14"
                                                                         "End\x14\0+3\x15"
                                                                         "5\x14Over\x14\0+9\x14"
                                                                         "After\x14\0"s}})));
  ASSERT_EQ(edftest::Open(edf, path), 0);
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 384u);
  EXPECT_EQ(edftest::Spans(edf),
            (std::vector<edftest::EventSpan>{{"Across", 0, 103}, {"Over", 334, 384}, {"End", 384, 384}}));
  // A page at the end loads; no event points past it.
  ASSERT_EQ(edftest::Load(edf, 256, 128), 0);
}

// Onsets that are no time ("+nan", "+inf", "+1e300": a damaged file) reach no
// integer; they and the annotations past the end are left out, and the open
// says how many, once. A duration that is no time leaves a spot.
TEST(EdfTal, OnsetsThatAreNoTimeAndEventsPastTheEndAreLeftOutWithAWord) {
  // The three onsets that are no time are A, B and C, and After at 9 s is the one past the end. D
  // has a good onset and a bad duration, so it is kept and not counted.
  const std::string path =
      edftest::WriteTemp("damaged.edf", edftest::MakeFile(SubSecondEdfPlus({{0,
                                                                             "+0.3945312\x14\x14\0+nan\x14"
                                                                             "A\x14\0-inf\x15"
                                                                             "1\x14"
                                                                             "B\x14\0"s},
                                                                            {1,
                                                                             "+1.3945312\x14\x14\0+1e300\x14"
                                                                             "C\x14\0+1.5\x15nan\x14"
                                                                             "D\x14\0+2\x14Kept\x14\0"s},
                                                                            {2,
                                                                             "+2.3945312\x14\x14\0+9\x14"
                                                                             "After\x14\0"s}})));
  // The recorder has to exist before the file is opened, since the message comes during the
  // opening.
  qextest::BoxRecorder boxes;
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, path), 0);
  // 1.1054688 s and 1.6054688 s after the first sample.
  EXPECT_EQ(edftest::Spans(edf), (std::vector<edftest::EventSpan>{{"D", 142, 142}, {"Kept", 206, 206}}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("damaged.edf: 4 of its events are left out: 3 with an onset that is no "
                                     "time, 1 after the end of the data (3 s)."),
            std::string::npos)
      << boxes.boxes[0].text;
}

// A first record whose time-keeping onset is no time starts the data at the
// header's time: the annotations keep their onsets.
TEST(EdfTal, AFirstRecordStartThatIsNoTimeIsNone) {
  const std::string path = edftest::WriteTemp(
      "nanstart.edf",
      edftest::MakeFile(SubSecondEdfPlus(
          {{0, "+nan\x14\x14\0+0.5\x14Stim\x14\0"s}, {1, "+1\x14\x14\0"s}, {2, "+2\x14\x14\0"s}})));
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, path), 0);
  // With no usable start nothing is subtracted: 0.5 s x 128 Hz = 64.
  EXPECT_EQ(edftest::Spans(edf), (std::vector<edftest::EventSpan>{{"Stim", 64, 64}}));
  EXPECT_EQ(edf.GetTIT()->GetStartRecTime()->GetMillisecond(), 0u);
}

// Without data signals there is no rate to take from the file, and the recording gets 1 Hz, so
// samples are seconds. The length follows from the events: the last one lies at 120 s, and samples
// 0 to 120 make 121.
TEST(EdfTal, AnnotationOnlyFileOfZeroDurationOpensWithItsEvents) {
  // A hypnogram: one record of no duration holding only an annotation signal.
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = 1;
  spec.duration = "0";
  // The range fields are left blank, and the file must open all the same.
  spec.signals = {edftest::SignalSpec{"EDF Annotations", "", "", "", "", "", 60, ""}};
  spec.text[{0, 0}] =
      "+0\x14\x14\0+0\x15"
      "30\x14W\x14\0+30\x15"
      "90\x14N1\x14\0+120\x14Lights on\x14\0"s;
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("hyp.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetSR(), 1u);
  EXPECT_TRUE(edftest::Physical(edf).empty());
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 121u);
  EXPECT_EQ(edftest::Spans(edf),
            (std::vector<edftest::EventSpan>{{"W", 0, 30}, {"N1", 30, 120}, {"Lights on", 120, 120}}));
  EXPECT_EQ(edftest::Load(edf, 0, 121), 0);
}

// The sleep hypnogram of the shared data, against what MNE reads from it.
TEST(EdfTal, RealHypnogramMatchesAnIndependentReader) {
  const std::string path = qextest::RealRecordingPath("edf/SC4001EC-Hypnogram.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/edf_reference.txt");
  std::vector<edftest::EventSpan> expected;
  bool inFile = false;
  // The reference has one item a line with fields divided by tabs. A FILE line names the recording
  // that the lines after it belong to. An AN line gives onset, duration and text, and counts only
  // while the FILE line last seen named this hypnogram.
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, a, b, text;
    std::getline(fields, kind, '\t');
    std::getline(fields, a, '\t');
    if (kind == "FILE") inFile = a == "edf/SC4001EC-Hypnogram.edf";
    if (kind != "AN" || !inFile) continue;
    std::getline(fields, b, '\t');
    std::getline(fields, text, '\t');
    // Rounded to whole seconds, which are also the samples of a recording opened at 1 Hz.
    const long long onset = std::llround(platform::ToDouble(a));
    expected.push_back({text, onset, onset + std::llround(platform::ToDouble(b))});
  }
  // A reference that could not be read, or lacks this recording, would leave the list empty. The
  // fixed count stops the test here with a clear cause.
  ASSERT_EQ(expected.size(), 154u);
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, path), 0);
  EXPECT_TRUE(edftest::Physical(edf).empty());
  // The order counts too: Spans sorts by begin, so the reference has to list its annotations that
  // way.
  EXPECT_EQ(edftest::Spans(edf), expected);
}

}  // namespace
