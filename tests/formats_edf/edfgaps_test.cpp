// Discontinuous EDF+ and BDF+ (EDF+D, BDF+D): every record lies where its
// time-keeping annotation dates it, a record after a gap starts a stretch
// after a pause, and annotations are placed by the record whose time they
// fall in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "edf_fixture.h"
#include "formats/bdf/bdffileinfo.h"
#include "formats/common/edftimeline.h"

namespace {

using edftest::EventSpan;

// A stretch: its first stored sample, its samples and the clock it starts at.
struct Stretch {
  unsigned first, count;
  std::string clock;
  bool operator==(Stretch const&) const = default;
};
std::ostream& operator<<(std::ostream& out, Stretch const& s) {
  return out << s.first << "+" << s.count << " " << s.clock;
}

std::vector<Stretch> Stretches(FileInfo& rec) {
  TraceInfoType* trace = rec.GetTIT();
  std::vector<Stretch> out;
  for (XTimeInterval const& s : trace->GetRecTimeListInterval())
    out.push_back({trace->GetSample(s.Begin(), Sample::Real, 0), s.GetDuration(trace->GetMemDataSR()),
                   s.Begin()->GetString(XTime::dtDateTimeMs)});
  return out;
}

std::unique_ptr<FileInfo> Reader(bool bdf) {
  if (bdf) return std::make_unique<BDFFileInfoType>();
  return std::make_unique<EDFFileInfoType>();
}

TEST(EdfGaps, RecordsAfterAGapStartAStretchOnTheirOwnClock) {
  for (bool bdf : {false, true}) {
    SCOPED_TRACE(bdf ? "BDF+D" : "EDF+D");
    std::unique_ptr<FileInfo> rec = Reader(bdf);
    const std::string path =
        edftest::WriteTemp(bdf ? "gaps.bdf" : "gaps.edf", edftest::MakeFile(edftest::GappedEdfPlus(bdf)));
    ASSERT_EQ(edftest::Open(*rec, path), 0);
    TraceInfoType* trace = rec->GetTIT();
    EXPECT_EQ(trace->m_nRecLenSmpl, 1400u);
    // 14 s of data over 17 s: pauses from 2 to 3 s and from 5 to 7 s.
    EXPECT_EQ(trace->GetNumSamples(Sample::Virtual, 0), 1700u);
    EXPECT_EQ(trace->GetPauseList().size(), 2u);
    EXPECT_EQ(Stretches(*rec), (std::vector<Stretch>{{0, 200, "31/12/2025, 23:59:58.000"},
                                                     {200, 200, "1/1/2026, 00:00:01.000"},
                                                     {400, 1000, "1/1/2026, 00:00:05.000"}}));
    EXPECT_EQ(rec->GetTimeStrFromSmpl(199, XTime::dtTimeMs, 0), "23:59:59.990");
    EXPECT_EQ(rec->GetTimeStrFromSmpl(200, XTime::dtTimeMs, 0), "00:00:01.000");
    EXPECT_EQ(rec->GetTimeStrFromSmpl(450, XTime::dtTimeMs, 0), "00:00:05.500");
    // On the time line, where the file dates them; the one in a pause stays there.
    EXPECT_EQ(edftest::Spans(*rec),
              (std::vector<EventSpan>{
                  {"Early", 150, 150}, {"AfterGap", 325, 325}, {"InPause", 550, 550}, {"Late", 750, 750}}));
    EventsManager* events = rec->GetEvMgr();
    std::vector<unsigned> stored;
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      stored.push_back(trace->GetSample((*it)->GetBeginTime(), Sample::Real, 0));
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<unsigned>{150, 225, 400, 450}));
    // The stored samples run on unbroken: the third stretch begins with record 4.
    ASSERT_EQ(edftest::Load(*rec, 395, 10), 0);
    std::vector<SensorType const*> sensors = edftest::Physical(*rec);
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_FLOAT_EQ(sensors[0]->Signal()[4], 399.0f);
    EXPECT_FLOAT_EQ(sensors[0]->Signal()[5], 400.0f);
  }
}

TEST(EdfGaps, AContinuousFileKeepsItsRecordsEndToEnd) {
  // The same records and annotations said to be continuous: one stretch, the
  // annotations from the first sample.
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(
                edf, edftest::WriteTemp("c.edf", edftest::MakeFile(edftest::GappedEdfPlus(false, "EDF+C")))),
            0);
  EXPECT_TRUE(edf.GetTIT()->GetPauseList().empty());
  EXPECT_EQ(edf.GetTIT()->GetNumSamples(Sample::Virtual, 0), 1400u);
  EXPECT_EQ(edftest::Spans(edf),
            (std::vector<EventSpan>{
                {"Early", 150, 150}, {"AfterGap", 325, 325}, {"InPause", 550, 550}, {"Late", 750, 750}}));
}

TEST(EdfGaps, TimeLineOfRecordOnsets) {
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  using Pauses = std::vector<std::pair<long long, long long>>;
  struct Case {
    char const* what;
    std::vector<double> onsets;
    long long samples;  // a record
    double duration;
    unsigned rate;
    Pauses pauses;
    std::vector<std::pair<double, double>> placed;  // seconds from the first record: in, out
  } cases[] = {
      // Placed by the record they fall in: 4.47 s is 0.37 s into the record
      // dated 4.13 s, which starts 4.1 s into the time line.
      {"a gap after the second record; a start a tenth of a second late",
       {0.1, 1.1, 4.23},
       10,
       1,
       10,
       Pauses{{20, 41}},
       {{0.5, 0.5}, {3.05, 3.05}, {4.5, 4.47}}},
      // Records that follow within half a sample, lack their time or say they
      // start before the predecessor ends follow it.
      {"jitter, an unknown start and an overlap",
       {0, 1.04, unknown, 2.5, 5},
       10,
       1,
       10,
       Pauses{{40, 50}},
       {{1.5, 1.46}, {4.5, 4.46}, {5.5, 5.5}}},
      // 3 samples in a third of a second (9 Hz): no false pauses from the
      // fraction.
      {"records of no whole number of samples a second",
       {0, 1.0 / 3, 2.0 / 3, 1, 2},
       3,
       1.0 / 3,
       9,
       Pauses{{12, 18}},
       {{1.5, 1.5}, {2.5, 2.5}}},
      // A time in the pause stays in it, never past the next record's start;
      // a time before the first record is kept.
      {"a time in the pause",
       {0, 3.04},
       10,
       1,
       10,
       Pauses{{10, 30}},
       {{2, 2}, {3.02, 3}, {3.14, 3.1}, {-1, -1}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    qexdrv::edf::RecordTimeLine line(c.onsets, c.samples, c.duration, c.rate);
    EXPECT_EQ(line.Pauses(), c.pauses);
    for (auto const& [in, out] : c.placed) EXPECT_NEAR(line.Place(in), out, 1e-9) << in;
  }
  // A discontinuous file whose records follow each other has no pause.
  EXPECT_TRUE(qexdrv::edf::RecordTimeLine({0, 1, 2}, 100, 1, 100).Pauses().empty());
}

}  // namespace
