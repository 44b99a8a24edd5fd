// The time of day of a recording's times: the start's calendar clock moved on
// by the span from the start, whatever time class holds the calendar.
#include "tracecore/recording/clocktext.h"

#include <gtest/gtest.h>

namespace {

// A start time that keeps a calendar clock beside its tick count and, as
// some drivers' times do, leaves the clock out of its own text.
class CalendarTime : public XTime64 {
 public:
  CalendarTime(long long ticks, unsigned rate, unsigned h, unsigned m, unsigned s, unsigned ms)
      : XTime64(ticks, rate), m_h(h), m_m(m), m_s(s), m_ms(ms) {}
  XTime* Clone() const override { return new CalendarTime(*this); }
  unsigned int GetHour() const override { return m_h; }
  unsigned int GetMinute() const override { return m_m; }
  unsigned int GetSecond() const override { return m_s; }
  unsigned int GetMillisecond() const override { return m_ms; }

 private:
  unsigned m_h, m_m, m_s, m_ms;
};

TEST(ClockText, TheStartsCalendarClockPlusTheSpanFromTheStart) {
  const CalendarTime start(0, 256, 23, 59, 50, 500);
  struct Case {
    XTime64 t;
    XTime::DTMode mode;
    char const* text;
  };
  const Case cases[] = {
      {XTime64(0, 256), XTime::dtTimeMs, "23:59:50.500"},
      {XTime64(512, 256), XTime::dtTimeMs, "23:59:52.500"},
      {XTime64(512, 256), XTime::dtTime, "23:59:52"},
      // Past midnight the clock starts the day again.
      {XTime64(12 * 256, 256), XTime::dtTimeMs, "00:00:02.500"},
      // Before the start, and at another resolution.
      {XTime64(-128, 256), XTime::dtTimeMs, "23:59:50.000"},
      {XTime64(1500, 1000), XTime::dtTimeMs, "23:59:52.000"},
      // Finer than the start's samples: its own milliseconds, not the nearest sample's.
      {XTime64(1503, 1000), XTime::dtTimeMs, "23:59:52.003"},
  };
  for (Case const& c : cases) EXPECT_EQ(ClockText(&c.t, &start, c.mode), c.text) << c.text;
  // A time of the start's own class reads the same way.
  CalendarTime later(start);
  later.OffsetBySamples(256, 256);
  EXPECT_EQ(ClockText(&later, &start, XTime::dtTimeMs), "23:59:51.500");
}

TEST(ClockText, WithoutACalendarTheTicksAreTheClock) {
  // A start whose tick count is its time of day.
  const XTime64 start(3600 * 100, 100);
  const XTime64 t(3600 * 100 + 250, 100);
  EXPECT_EQ(ClockText(&t, &start, XTime::dtTimeMs), "01:00:02.500");
  EXPECT_EQ(ClockText(&t, &start, XTime::dtTimeMs), t.GetString(XTime::dtTimeMs));
  EXPECT_EQ(ClockText(&t, nullptr, XTime::dtTimeMs), t.GetString(XTime::dtTimeMs));
  EXPECT_EQ(ClockText(nullptr, &start, XTime::dtTimeMs), "");
}

}  // namespace
