/*
 * Checks how a trace cursor converts between stored samples, samples along the time line with
 * pauses counted in, and points in time. The fixture gives one cursor a rate, a length, a recorded
 * interval and a pause, in that order, and its tests read the conversions off it. The plain tests
 * build their own cursors to look at unset and partly set states. Expected times are compared as
 * sample offsets from a common start. A rate argument of 0 means the cursor's own memory rate.
 */
#include "tracecore/recording/tracecursor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr unsigned int kRate = 250;
constexpr long long kStart = 10LL * 3600 * kRate;  // 10:00:00

// Both bounds are sample offsets from kStart at 250 Hz: Span(50, 150) runs from 10:00:00.200 to
// 10:00:00.600.
XTimeInterval Span(long long b, long long e) {
  XTime64 tb(kStart + b, kRate), te(kStart + e, kRate);
  return XTimeInterval(&tb, &te);
}

long long FromStart(XTime const* t) {
  XTime64 start(kStart, kRate);
  return t->GetSamplesFrom(&start, kRate);
}

// 1000 stored samples at 250 Hz with one pause of 100 samples 50 samples in.
class CursorTest : public testing::Test {
 protected:
  void SetUp() override {
    cursor.SetMemDataSR(kRate);
    // The length has to agree with the interval below: 1000 stored samples and 100 paused ones
    // make its 1100.
    cursor.SetRecLenSmpl(1000, 0);
    cursor.SetRecTimeInterval(Span(0, 1100));
    XTimeList pauses;
    pauses.Append(Span(50, 150));
    // Comes after the interval, because pauses are sorted and cut to the recording only once its
    // times are known.
    cursor.SetPauseList(pauses);
  }
  TraceCursorType cursor;
};

TEST(TraceCursor, NewCursorAndRates) {
  TraceCursorType c;
  EXPECT_EQ(c.GetMemDataSR(), 1u);
  EXPECT_EQ(c.GetNumSamples(Sample::Real, 0), 0u);
  EXPECT_EQ(c.GetLastSecondRealSample(0), 0u);

  c.SetMemDataSR(250);
  c.m_nRecLenSmpl = 1000;
  // 1000 samples at 250 Hz last 4 s, which is 2000 samples at 500 Hz and 400 at 100 Hz.
  EXPECT_EQ(c.GetNumSamples(Sample::Real, 500), 2000u);
  EXPECT_EQ(c.GetNumRealSamples(100), 400u);
  EXPECT_EQ(c.GetLastSecondRealSample(0), 750u);
  EXPECT_EQ(c.GetLastSecondRealSample(500), 1500u);
  // The length is given at the second argument's rate and kept at the memory rate: 2000 * 250 /
  // 500 = 1000, and below 333 * 250 / 1000 = 83.25.
  c.SetRecLenSmpl(2000, 500);
  EXPECT_EQ(c.m_nRecLenSmpl, 1000u);
  c.SetRecLenSmpl(333, 1000);
  EXPECT_EQ(c.m_nRecLenSmpl, 83u) << "cut toward zero";

  c.m_nViewStartSmpl = 7;
  c.m_nLoadedSmpl = 3;
  TraceCursorType copy(c);
  c.Reset();
  EXPECT_EQ(c.m_nViewStartSmpl, 0);
  EXPECT_EQ(c.m_nRecLenSmpl, 0u);
  EXPECT_EQ(c.GetMemDataSR(), 1u);
  EXPECT_EQ(copy.m_nViewStartSmpl, 7);
  EXPECT_EQ(copy.m_nLoadedSmpl, 3u);
  EXPECT_EQ(copy.GetMemDataSR(), 250u);
}

TEST_F(CursorTest, StoredAndTimeLineSamples) {
  // The pause holds the time line's samples 50 to 149: the stored sample 50
  // is the first recorded after it.
  struct Case {
    unsigned int stored, timeline;
  } const cases[] = {{0, 0}, {40, 40}, {49, 49}, {50, 150}, {60, 160}, {1000, 1100}};
  for (Case const& c : cases) {
    EXPECT_EQ(cursor.RealToVirtualSample(c.stored, 0), c.timeline) << c.stored;
    EXPECT_EQ(cursor.VirtualToRealSample(c.timeline, 0), c.stored) << c.timeline;
  }
  // The end position 1000 still converts, to 1100; one sample further there is no answer.
  EXPECT_EQ(cursor.RealToVirtualSample(1001, 0), TraceCursorType::kNoSample);
  EXPECT_EQ(cursor.VirtualToRealSample(1101, 0), TraceCursorType::kNoSample);
  EXPECT_EQ(cursor.GetNumSamples(Sample::Virtual, 0), 1100u);
  EXPECT_EQ(cursor.GetNumVirtualSamples(0), 1100u);
  // At twice the memory rate every count doubles.
  EXPECT_EQ(cursor.RealToVirtualSample(120, 500), 320u);
  // 1100 * 500 / 250 = 2200. Likewise the 120 above is stored sample 60, which is 160 on the time
  // line and 320 at 500 Hz.
  EXPECT_EQ(cursor.GetNumSamples(Sample::Virtual, 500), 2200u);
}

TEST_F(CursorTest, TimeLineSampleInsidePauseMapsToThePauseBegin) {
  // Paused positions have no stored sample, so the way back is not exact: 100 becomes 50, and 50
  // becomes 150.
  for (unsigned int a : {51u, 100u, 149u, 150u}) EXPECT_EQ(cursor.VirtualToRealSample(a, 0), 50u) << a;
  XTime64 inPause(kStart + 100, kRate);
  EXPECT_EQ(cursor.GetRealSample(&inPause, 0), 50u);
  EXPECT_EQ(cursor.GetSample(&inPause, Sample::Real, 0), 50u);
  EXPECT_EQ(cursor.GetSample(&inPause, Sample::Virtual, 0), 100u);
  EXPECT_EQ(cursor.GetSample(&inPause, static_cast<Sample::Mode>(5), 0), 0u);
}

TEST_F(CursorTest, TimesAndIntervals) {
  std::unique_ptr<XTime> t(cursor.CreateTime(Sample::Real, 60, 0));
  EXPECT_EQ(FromStart(t.get()), 160);
  t.reset(cursor.CreateTime(Sample::Virtual, 60, 0));
  EXPECT_EQ(FromStart(t.get()), 60);
  t.reset(cursor.CreateTime(Sample::Real, 1, 125));
  EXPECT_EQ(FromStart(t.get()), 2) << "one sample at 125 Hz is two at 250 Hz";
  // Unlike RealToVirtualSample, which gives kNoSample past the end, this goes on counting: 1010 +
  // 100 = 1110.
  t.reset(cursor.CreateTime(Sample::Real, 1010, 0));
  EXPECT_EQ(FromStart(t.get()), 1110) << "past the end the pauses still count";
  XTime64 base(kStart, kRate);
  t.reset(cursor.CreateTime(base, -4, 0));
  EXPECT_EQ(FromStart(t.get()), -4);

  // A pause inside the range lengthens a stored-sample interval.
  std::unique_ptr<XTimeInterval> iv(cursor.CreateTimeInterval(Sample::Real, 40, 20, 0));
  EXPECT_EQ(FromStart(iv->Begin()), 40);
  // Ten of the 20 stored samples lie before the pause and ten after it, so the end is 40 + 20 +
  // 100 = 160.
  EXPECT_EQ(FromStart(iv->End()), 160);
  EXPECT_EQ(iv->GetTag1(), 0);
  XTime64 at(kStart + 160, kRate);
  iv.reset(cursor.CreateTimeInterval(Sample::Real, at, 10, 0));
  EXPECT_EQ(FromStart(iv->Begin()), 160);
  EXPECT_EQ(FromStart(iv->End()), 170);

  cursor.m_nViewStartSmpl = 10;
  cursor.m_nViewLenSmpl = 50;
  iv.reset(cursor.GetActiveView());
  EXPECT_EQ(FromStart(iv->Begin()), 10);
  // The view is counted in stored samples: it ends at 10 + 50 = 60, which the pause moves to 160.
  EXPECT_EQ(FromStart(iv->End()), 160);

  // Stored sample 60 is 160 on the time line, and 160 / 250 = 0.64 s. The last argument chooses
  // between clock time (0) and time since the recording's start (1).
  EXPECT_EQ(cursor.GetTimeStrFromSmpl(Sample::Real, 0, 60, XTime::dtTimeMs, 0), "10:00:00.640");
  EXPECT_EQ(cursor.GetTimeStrFromSmpl(Sample::Real, 0, 60, XTime::dtTimeMs, 1), "00:00:00.640");
  EXPECT_EQ(cursor.GetTimeStrFromSmpl(Sample::Virtual, 0, 500, XTime::dtTime, 1), "00:00:02");
}

TEST_F(CursorTest, DataExistAndRecordedStretches) {
  XTime64 start(kStart, kRate), inPause(kStart + 70, kRate), after(kStart + 1101, kRate),
      end(kStart + 1100, kRate), lastBefore(kStart + 49, kRate), pauseBegin(kStart + 50, kRate),
      firstAfter(kStart + 150, kRate);
  // The recording includes both its ends, while a pause includes its begin but not its end.
  EXPECT_TRUE(cursor.DataExist(&start));
  EXPECT_TRUE(cursor.DataExist(&end));
  EXPECT_FALSE(cursor.DataExist(&inPause));
  EXPECT_TRUE(cursor.DataExist(&lastBefore));
  EXPECT_FALSE(cursor.DataExist(&pauseBegin));
  EXPECT_TRUE(cursor.DataExist(&firstAfter)) << "the stretch after the pause starts at its end";
  EXPECT_FALSE(cursor.DataExist(&after));

  XTimeList recorded = cursor.GetRecTimeListInterval();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(FromStart(recorded.begin()->End()), 50);
  EXPECT_EQ(FromStart(std::next(recorded.begin())->Begin()), 150);
  EXPECT_EQ(cursor.GetPauseList().size(), 1u) << "the cursor's pauses stay";
}

// Without a recorded interval the pauses stay as given. With one they are sorted by time, and the
// pause at 5000, past the end at 1000, is dropped.
TEST(TraceCursor, PauseListIsFilteredOnlyOnceTheRecordingIsTimed) {
  XTimeList pauses;
  pauses.Append(Span(500, 600));
  pauses.Append(Span(5000, 5100));  // after the recording
  pauses.Append(Span(100, 200));

  TraceCursorType untimed;
  untimed.SetPauseList(pauses);
  XTimeList kept = untimed.GetPauseList();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(FromStart(kept.begin()->Begin()), 500) << "unsorted";

  TraceCursorType timed;
  timed.SetMemDataSR(kRate);
  timed.SetRecTimeInterval(Span(0, 1000));
  timed.SetPauseList(pauses);
  kept = timed.GetPauseList();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(FromStart(kept.begin()->Begin()), 100);
  EXPECT_EQ(FromStart(std::next(kept.begin())->Begin()), 500);
}

TEST(TraceCursor, NoRecordingStartGivesZeroOrNull) {
  TraceCursorType c;
  // Rate and length are set, so the missing start time alone causes the results below.
  c.SetMemDataSR(kRate);
  c.SetRecLenSmpl(100, 0);
  XTime64 t(kStart, kRate);
  EXPECT_EQ(c.GetRealSample(&t, 0), 0u);
  EXPECT_EQ(c.GetRealSample(nullptr, 0), 0u);
  EXPECT_EQ(c.GetVirtualSample(nullptr, 0), 0);
  EXPECT_EQ(c.CreateTime(Sample::Real, 5, 0), nullptr);
  std::unique_ptr<XTimeInterval> iv(c.CreateTimeInterval(Sample::Real, 0, 5, 0));
  // Callers have to test Begin() here: the interval object exists even without a start time,
  // whereas CreateTime returns null.
  EXPECT_EQ(iv->Begin(), nullptr);
  EXPECT_EQ(c.GetTimeStrFromSmpl(Sample::Real, 0, 1, XTime::dtTime, 0), "");
  EXPECT_FALSE(c.DataExist(&t));
}

}  // namespace
