/*
 * Pins down the arithmetic of times held as a tick count plus a resolution in ticks per second.
 * XTime64 is checked first: its text forms, comparison and distance between different resolutions,
 * rescaling, offsets and subtraction. Mixed-resolution work goes through conversion to samples, so
 * rounding, truncation and clamping decide many expected values. A derived clock-time class then
 * shows that a span is printed as a length even when the time itself prints as time of day. The
 * closing tests fix the answers of calls that change nothing and the defaults of the XTTime
 * template.
 */
#include "tracecore/recording/xtime.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace {

TEST(XTime64, DefaultTimeIsZeroAtResolutionOne) {
  XTime64 t;
  EXPECT_EQ(t.GetResolutionSR(), 1u);
  EXPECT_EQ(t.GetTicks(), 0);
  EXPECT_EQ(t.GetString(XTime::dtTime), "00:00:00");
}

TEST(XTime64, TextForms) {
  struct Case {
    long long ticks;
    unsigned int res;
    XTime::DTMode mode;
    const char* text;
  };
  // 90500 ticks at 1000 a second are 90.5 s. Modes without milliseconds cut the half second
  // instead of rounding it, and the date modes print no date. One tick at 3 a second is 333.3 ms,
  // cut to 333.
  const Case cases[] = {
      {90500, 1000, XTime::dtTime, "00:01:30"},
      {90500, 1000, XTime::dtTimeMs, "00:01:30.500"},
      {90500, 1000, XTime::dtDate, "00:01:30"},
      {90500, 1000, XTime::dtDateTime, "00:01:30"},
      {90500, 1000, XTime::dtDateTimeMs, "00:01:30.500"},
      {90000, 1, XTime::dtTime, "25:00:00"},   // the hours run on past a day
      {-3725, 1, XTime::dtTime, "-01:02:05"},  // before the start: one sign
      {1, 3, XTime::dtTimeMs, "00:00:00.333"},
      // 30 days and 1.25 s at 2048 Hz: beyond 2^31 ticks.
      {(30LL * 86400 + 1) * 2048 + 512, 2048, XTime::dtTimeMs, "720:00:01.250"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XTime64(c.ticks, c.res).GetString(c.mode), c.text)
        << c.ticks << "@" << c.res << " mode " << c.mode;
}

TEST(XTime64, SeparatorIsShared) {
  const std::string saved = XTime64::sTimeSep;
  // The separator is static, so it affects every XTime64 in the process and must be put back or
  // later tests would print dots. EXPECT lets the test run on to the restore even when the check
  // fails.
  XTime64::sTimeSep = ".";
  EXPECT_EQ(XTime64(3725, 1).GetString(XTime::dtTime), "01.02.05");
  XTime64::sTimeSep = saved;
}

TEST(XTime64, ComparisonsAcrossResolutions) {
  // Both are one second, with different tick counts.
  XTime64 a(1000, 1000), b(500, 500);
  EXPECT_TRUE(a.IsEqualTo(&b));
  EXPECT_TRUE(a.IsLessEqThan(&b));
  EXPECT_TRUE(a.IsGreaterEqThan(&b));
  EXPECT_FALSE(a.IsLessThan(&b));
  // Equality goes by the time, not by the ticks 1000 and 500, so a == b and b < a hold together.
  // For mixed resolutions, order has to come from the named methods.
  EXPECT_TRUE(a == b);
  // The free operators compare raw ticks.
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(a > b);

  XTime64 later(1003, 1000);  // 501.5 samples at 500 Hz: rounds to 502
  // Asked of later, the comparison runs at 1000 Hz, 1003 against 1000; asked of b, it runs at 500
  // Hz, 500 against 502.
  EXPECT_TRUE(later.IsGreaterThan(&b));
  EXPECT_TRUE(b.IsLessThan(&later));
  // The time asked decides the rate: at 1000 Hz 999 is before 1000; at 500 Hz
  // 999 ticks round to sample 500, equal to b.
  XTime64 close(999, 1000);
  // The two answers differ with the side asked, so times of mixed resolution do not form a strict
  // order to sort by.
  EXPECT_TRUE(close.IsLessThan(&b));
  EXPECT_TRUE(b.IsEqualTo(&close));
}

TEST(XTime64, LongRecordingsKeepExactOrder) {
  // 30 days: 5.3e9 ticks at 2048 Hz and 2.6e9 at 1000 Hz, both past 2^31.
  const long long day = 86400;
  // a and b are the same instant; c is one second later, hence the distances of 2048 and 1000
  // samples below.
  XTime64 a(30 * day * 2048, 2048), b(30 * day * 1000, 1000), c(30 * day * 1000 + 1000, 1000);
  EXPECT_TRUE(a.IsEqualTo(&b));
  EXPECT_TRUE(b.IsEqualTo(&a));
  EXPECT_TRUE(c.IsGreaterThan(&a));
  EXPECT_TRUE(a.IsLessThan(&c));
  EXPECT_EQ(c.GetSamplesFrom(&a, 2048), 2048);
  EXPECT_EQ(c.GetSamplesFrom64(&a, 1000), 1000);
  XTime64 zero(0, 1000);
  EXPECT_EQ(b.GetSamplesFrom64(&zero, 1000), 30 * day * 1000);
  // 30 days at 1000 Hz are 2,592,000,000 samples, above the int limit of 2,147,483,647. A wrapped
  // value would turn negative and reverse the order; GetSamplesFrom64 gives the exact count.
  EXPECT_EQ(b.GetSamplesFrom(&zero, 1000), INT_MAX) << "clamped, sign kept";
  EXPECT_EQ(zero.GetSamplesFrom(&b, 1000), INT_MIN);
}

TEST(XTime64, SamplesFromUsesNearestSampleAtEachEnd) {
  XTime64 t(1500, 1000), origin(250, 1000);
  EXPECT_EQ(t.GetSamplesFrom(&origin, 100), 125);  // 150 - 25
  // Each end is rounded before the subtraction. Were 4.5 taken down to 4, the answer would be 3.
  EXPECT_EQ(t.GetSamplesFrom(&origin, 3), 4);      // 4.5 -> 5 minus 0.75 -> 1
  // A null origin gives 0, the same answer as for two equal times.
  EXPECT_EQ(t.GetSamplesFrom(nullptr, 100), 0);
}

TEST(XTime64, ForeignTimeKindsCompareEqual) {
  // A time of another class yields no sample distance, so it is "equal" to any
  // XTime64 of another resolution.
  XTTime<long long> other(777, 500);
  // 10 ms here against 1.554 s in other: the times differ plainly, and the equality rests only on
  // the distance of 0.
  XTime64 t(10, 1000);
  EXPECT_EQ(t.GetSamplesFrom(&other, 1000), 0);
  EXPECT_TRUE(t.IsEqualTo(&other));
  EXPECT_FALSE(t.IsLessThan(&other));
}

TEST(XTime64, AssignmentFormsAndRescaling) {
  XTime64 target(5, 1000), source(7, 250);
  // Only the ticks are taken over: 7 ticks meant 28 ms in source and mean 7 ms in target. Assign
  // copies the resolution too, so the time is preserved.
  target = source;
  EXPECT_EQ(target.GetTicks(), 7);
  EXPECT_EQ(target.GetResolutionSR(), 1000u) << "operator= keeps the target's resolution";
  target.Assign(&source);
  EXPECT_EQ(target.GetResolutionSR(), 250u);

  XTime64 r(3, 1000);
  r.ChangeTimeSR(500);
  // Rescaling truncates, unlike GetSamplesFrom, which takes the nearest sample; 1.5 becomes 1 here
  // and would be 2 there.
  EXPECT_EQ(r.GetTicks(), 1);  // 1500 / 1000 truncated
  EXPECT_EQ(r.GetResolutionSR(), 500u);
  XTime64 n(-3, 1000);
  n.ChangeTimeSR(500);
  EXPECT_EQ(n.GetTicks(), -1);  // toward zero
  n.ChangeTimeSR(0);
  EXPECT_EQ(n.GetResolutionSR(), 500u) << "a zero resolution is refused";
  // A zero resolution given at construction becomes 1, so the 4 ticks read as 4 seconds.
  EXPECT_EQ(XTime64(4, 0).GetResolutionSR(), 1u);
  EXPECT_EQ(XTime64(4, 0).GetString(XTime::dtTime), "00:00:04");
}

TEST(XTime64, OffsetSubtractAndRelativeTexts) {
  XTime64 t(1000, 1000);
  // The object itself is changed and returned. 10 samples at 250 Hz are 40 ms, so 40 ticks are
  // added.
  EXPECT_EQ(t.OffsetBySamples(10, 250), &t);
  EXPECT_EQ(t.GetTicks(), 1040);
  t.OffsetBySamples(-1, 3);  // -333.3 ticks -> -333
  EXPECT_EQ(t.GetTicks(), 707);

  XTime64 a(2000, 1000), b(250, 500);
  a.Subtract(&b);
  // 250 ticks at 500 Hz are half a second, or 500 ticks at a's resolution: 2000 - 500.
  EXPECT_EQ(a.GetTicks(), 1500);
  EXPECT_EQ(b.GetTicks(), 250) << "the subtrahend is untouched";
  XTime64 c(2000, 1000);
  // The cast selects the overload taking the base type, which must give the same result.
  c.Subtract(static_cast<XTime const*>(&b));
  EXPECT_EQ(c.GetTicks(), 1500);

  XTime64 end(65500, 1000), begin(5000, 1000);
  EXPECT_EQ(end.GetStringFrom(&begin, XTime::dtTimeMs), "00:01:00.500");
  EXPECT_EQ(end.GetStringFrom(nullptr, XTime::dtTimeMs), end.GetString(XTime::dtTimeMs));
  // Two samples at 4 Hz add 0.5 s to 65.5 s in the text alone; the ticks checked next stay as they
  // were.
  EXPECT_EQ(end.GetStringOffsetBySamples(2, 4, XTime::dtTimeMs), "00:01:06.000");
  EXPECT_EQ(end.GetTicks(), 65500);

  // The caller owns the clone, so it goes straight into a unique_ptr.
  std::unique_ptr<XTime> clone(end.Clone());
  EXPECT_NE(dynamic_cast<XTime64*>(clone.get()), nullptr);
  EXPECT_TRUE(clone->IsEqualTo(&end));
  EXPECT_EQ(clone->GetResolutionSR(), 1000u);
}

// A driver's time reads as the clock time it stands for; the span between two
// such times must not: 16:14:03.794 is the start, not a length.
class ClockTime : public XTime64 {
 public:
  using XTime64::XTime64;
  // Without this override a clone would be a plain XTime64 and lose the clock-time text.
  XTime* Clone() const override { return new ClockTime(*this); }
  std::string GetString(DTMode mode) const override {
    // The start is converted to ticks at this time's own resolution. Formatting through a plain
    // XTime64 avoids calling this override again without end.
    return XTime64(GetTicks() + kStartMs * GetResolutionSR() / 1000, GetResolutionSR()).GetString(mode);
  }
  // 58,443,794 ms after midnight.
  static constexpr long long kStartMs = (16 * 3600 + 14 * 60 + 3) * 1000LL + 794;
};

TEST(XTime64, SpansBetweenClockTimesAreLengths) {
  ClockTime start(0, 1000), spot(486, 1000), later(496, 1000), coarse(240, 500);
  EXPECT_EQ(spot.GetString(XTime::dtTimeMs), "16:14:04.280");
  EXPECT_EQ(spot.GetStringFrom(&start, XTime::dtTimeMs), "00:00:00.486");
  EXPECT_EQ(spot.GetStringFrom(&spot, XTime::dtTimeMs), "00:00:00.000");
  EXPECT_EQ(later.GetStringFrom(&spot, XTime::dtTime), "00:00:00");
  EXPECT_EQ(later.GetStringFrom(&spot, XTime::dtDateTimeMs), "00:00:00.010");
  // 240 ticks at 500 Hz are 480 ms, and 496 - 480 leaves 16.
  EXPECT_EQ(later.GetStringFrom(&coarse, XTime::dtTimeMs), "00:00:00.016") << "another resolution";
  EXPECT_EQ(spot.GetStringFrom(nullptr, XTime::dtTimeMs), "16:14:04.280") << "no origin: the time itself";
  EXPECT_EQ(spot.GetTicks(), 486) << "the time is untouched";
  // Spans count their hours on past a day, and read below zero with one sign.
  const long long hour = 3600LL * 1000;
  // Five seconds short of 50 hours, and 1.5 s before the start.
  ClockTime days(50 * hour - 5000, 1000), before(-1500, 1000);
  EXPECT_EQ(days.GetStringFrom(&start, XTime::dtTimeMs), "49:59:55.000");
  EXPECT_EQ(days.GetStringFrom(&start, XTime::dtTime), "49:59:55");
  EXPECT_EQ(before.GetStringFrom(&start, XTime::dtTimeMs), "-00:00:01.500");
}

TEST(XTime64, FixedAnswersOfTheCoreTime) {
  XTime64 t(5, 10);
  // The text is refused with -100 and the ticks stay; the date and time setters below leave them
  // alone too, and SetZero is the one call here that changes them.
  EXPECT_EQ(t.SetString("00:00:01", XTime::dtTime), -100);
  EXPECT_EQ(t.GetTicks(), 5);
  EXPECT_EQ(t.GetYear() + t.GetMonth() + t.GetDay() + t.GetHour() + t.GetMinute() + t.GetSecond() +
                t.GetMillisecond(),
            0u);
  t.SetDate(1, 2, 2000);
  t.SetTime(1, 2, 3, 4);
  EXPECT_EQ(t.GetTicks(), 5);
  t.SetZero();
  EXPECT_EQ(t.GetTicks(), 0);
}

TEST(XTTime, TemplateDefaults) {
  XTTime<long long> t(5, 10);
  EXPECT_EQ(t.GetString(XTime::dtTime), "GetString");
  EXPECT_EQ(t.SetString("x", XTime::dtTime), -1);
  // The template returns null where XTime64 returns itself, so the result cannot be chained on a
  // plain XTTime.
  EXPECT_EQ(t.OffsetBySamples(3, 10), nullptr);
  EXPECT_EQ(t.GetTicks(), 5);
  try {
    t.ChangeTimeSR(20);
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "ChangeTimeSR Must Be Implemented");
  }
  // Subtracting a time of another resolution needs ChangeTimeSR of its clone.
  XTTime<long long> other(1, 20);
  EXPECT_THROW(t.Subtract(&other), std::logic_error);
  XTTime<long long> same(2, 10);
  t.Subtract(&same);
  // 5 - 2 = 3 also shows that the subtraction that threw had left t at 5.
  EXPECT_EQ(t.GetTicks(), 3);
}

}  // namespace
