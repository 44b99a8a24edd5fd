// The native sensor, the native recording time and the objects builder.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "formats/qex/qexbuilder.h"
#include "formats/qex/qexsensor.h"
#include "formats/qex/qextime.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/channels.h"

TEST(QexTimeWithOffset, ClockFromTheOffsetDateFromTheCalendar) {
  QexTimeWithOffset t(2021, 3, 2, 14, 35, 10, 250, 0, 512);
  EXPECT_EQ(t.GetString(0), "00:00:00");
  EXPECT_EQ(t.GetString(2), "2/3/2021");
  EXPECT_EQ(t.GetString(4), "2/3/2021, 00:00:00.000");
  EXPECT_EQ(t.GetHour(), 14u);
  EXPECT_EQ(t.GetSignedYear(), 2021);

  struct Case {
    int ticks;
    unsigned int rate;
    int mode;
    char const* text;
  };
  const Case cases[] = {
      {5000, 1000, 1, "00:00:05.000"},
      // 999.51 ms rounds to 1000 and wraps to 000 while the seconds stay 0.
      {2047, 2048, 1, "00:00:00.000"},
      {90000 * 4, 4, 0, "01:00:00"},
      {3 * 3600 * 10 + 61 * 10 + 5, 10, 3, "2/3/2021, 03:01:01"},
      {5, 10, 9, "00:00:00"},
  };
  for (Case const& c : cases) {
    QexTimeWithOffset x(2021, 3, 2, 14, 35, 10, 250, c.ticks, c.rate);
    EXPECT_EQ(x.GetString(c.mode), c.text) << c.ticks << "@" << c.rate;
  }
}

TEST(QexTimeWithOffset, RecordingClockAddsTheStartsTimeOfDayAndCarriesTheDate) {
  // A native recording's start keeps its time of day in the calendar fields
  // and an offset of 0: the status line and the event lists read one clock.
  const QexTimeWithOffset start(2020, 1, 1, 23, 59, 50, 500, 0, 256);
  std::unique_ptr<XTime> later(start.Clone());
  later->OffsetBySamples(15 * 256, 256);
  EXPECT_EQ(ClockText(later.get(), &start, XTime::dtDateTimeMs), "2/1/2020, 00:00:05.500");
  EXPECT_EQ(ClockText(later.get(), &start, XTime::dtTimeMs), "00:00:05.500");
  EXPECT_EQ(ClockText(&start, &start, XTime::dtDateTime), "1/1/2020, 23:59:50");
}

TEST(QexTimeWithOffset, SettersCloneAndInheritedTextsKeepTheCalendar) {
  QexTimeWithOffset t(2000, 1, 1, 0, 0, 0, 0, 0, 256);
  t.SetDate(31, 12, 1999);
  t.SetTime(23, 59, 58, 999);
  EXPECT_EQ(t.GetDay(), 31u);
  EXPECT_EQ(t.GetMonth(), 12u);
  EXPECT_EQ(t.GetSignedYear(), 1999);
  EXPECT_EQ(t.GetMillisecond(), 999u);
  std::unique_ptr<XTime> copy(t.Clone());
  EXPECT_EQ(copy->GetString(2), t.GetString(2));
  EXPECT_EQ(copy->GetString(2), "31/12/1999");
  // Moving the clone leaves the source alone; the moved text keeps the date.
  EXPECT_EQ(t.GetStringOffsetBySamples(256 * 61, 256, 3), "31/12/1999, 00:01:01");
  EXPECT_EQ(t.GetTicks(), 0);
}

TEST(QexTimeWithOffset, CalendarTimeCarriesTheOffsetIntoDateAndClock) {
  struct Case {
    int year;
    unsigned int month, day, hour, minute, second, ms;
    int ticks;
    unsigned int rate;
    char const* calendar;  // year month day hour minute second ms
  };
  const Case cases[] = {
      {2021, 3, 7, 9, 5, 0, 0, 0, 500, "2021 3 7 9 5 0 0"},
      {2021, 3, 7, 9, 5, 0, 0, 5000, 500, "2021 3 7 9 5 10 0"},
      // Into a leap day, and over the year's end.
      {2020, 2, 28, 23, 59, 59, 900, 1100, 1000, "2020 2 29 0 0 1 0"},
      {2021, 12, 31, 23, 59, 59, 999, 1, 1000, "2022 1 1 0 0 0 0"},
      // Backwards, and a tick of 1.953 ms rounds to 2.
      {2021, 3, 1, 0, 0, 0, 0, -500, 500, "2021 2 28 23 59 59 0"},
      {2021, 3, 1, 0, 0, 0, 0, 1, 512, "2021 3 1 0 0 0 2"},
      // Without a calendar date there is nothing to move: the fields stand.
      {0, 0, 0, 0, 0, 0, 0, 5000, 500, "0 0 0 0 0 0 0"},
      {2021, 3, 7, 25, 0, 0, 0, 5000, 500, "2021 3 7 25 0 0 0"},
  };
  for (Case const& c : cases) {
    const QexTimeWithOffset t(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, c.ticks, c.rate);
    const QexTimeWithOffset x = CalendarTimeOf(t);
    std::ostringstream text;
    text << x.GetSignedYear() << ' ' << x.GetMonth() << ' ' << x.GetDay() << ' ' << x.GetHour() << ' '
         << x.GetMinute() << ' ' << x.GetSecond() << ' ' << x.GetMillisecond();
    EXPECT_EQ(text.str(), c.calendar) << c.ticks << "@" << c.rate;
    EXPECT_EQ(x.GetTicks(), 0);
  }
}

TEST(QexSensorType, BufferOfOneSecondAndDecimationTakesTheFirstOfEachGroup) {
  SensorType generic("Cz", 256, 0x20001, true, Sensor::Physical);
  QexSensorType s(generic);
  ASSERT_EQ(s.Buffer().size(), 256u);
  for (size_t i = 0; i < s.Buffer().size(); ++i) s.Buffer()[i] = static_cast<float>(i);
  s.Signal().resize(100, -1.0f);
  EXPECT_TRUE(s.DecimateData(1, 10, Signal::Decimation::Mean));
  // 128 values 0, 2, ... 254 at indices 10..99, then 0..37 (over the first ones).
  EXPECT_EQ(s.Signal()[10], 200.0f);
  EXPECT_EQ(s.Signal()[38], 56.0f);
  EXPECT_EQ(s.Signal()[99], 178.0f);
  EXPECT_EQ(s.Signal()[0], 180.0f);
  EXPECT_EQ(s.Signal()[37], 254.0f);

  // Nothing to store is fine; something to store without a signal is refused.
  SensorType silent("X", 0, 0x20001, true, Sensor::Physical);
  QexSensorType empty(silent);
  EXPECT_TRUE(empty.Buffer().empty());
  EXPECT_TRUE(empty.DecimateData(0, 0, Signal::Decimation::First));
  QexSensorType noSignal(generic);
  EXPECT_FALSE(noSignal.DecimateData(0, 0, Signal::Decimation::First));

  // Moving takes the buffer.
  QexSensorType moved(std::move(s));
  EXPECT_EQ(moved.Buffer().size(), 256u);
  EXPECT_TRUE(s.Buffer().empty());
  EXPECT_EQ(moved.GetName(), "Cz");
}

TEST(QexSensorType, XmlFormIsTheGenericSensorForm) {
  SensorType generic("Fp1", 512, 0x20001, true, Sensor::Physical);
  generic.SetGain(2.5);
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Sensor");
  generic.WriteXML(node);
  QexSensorType s(node);
  EXPECT_EQ(s.GetName(), "Fp1");
  EXPECT_EQ(s.GetAcqSR(), 512u);
  EXPECT_EQ(s.GetGain(), 2.5);
  EXPECT_EQ(s.Buffer().size(), 512u);
  pugi::xml_document again;
  pugi::xml_node n2 = again.append_child("Sensor");
  s.WriteXML(n2);
  std::ostringstream a, b;
  doc.save(a);
  again.save(b);
  EXPECT_EQ(a.str(), b.str());
}

TEST(QexObjectsBuilder, MakesPlainTypesAndChannels) {
  QexObjectsBuilder builder;
  std::unique_ptr<XEventType> type(builder.CreateEventType("Stim", Event::Class::Spot, 2, "c"));
  EXPECT_STREQ(type->GetLabel(), "Stim");
  EXPECT_STREQ(type->GetComment(), "c");
  EXPECT_EQ(type->GetClass(), Event::Class::Spot);
  EXPECT_EQ(type->GetMode(), 2);
  std::unique_ptr<ChnType> chn(builder.CreateChn());
  EXPECT_NE(chn, nullptr);
}
