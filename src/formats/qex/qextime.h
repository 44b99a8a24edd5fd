#pragma once
// The native recording's time: a tick count (an offset, usually from the
// recording's begin) next to the calendar date and clock read from the header.

#include <string>

#include "tracecore/recording/xtime.h"

class QexTimeWithOffset : public XTime64 {
 public:
  // The tick part from (ticks, resolution), the calendar fields from the first
  // seven arguments. The resolution must not be 0.
  QexTimeWithOffset(int year, unsigned int month, unsigned int day, unsigned int hour, unsigned int minute,
                    unsigned int second, unsigned int millisecond, int const& ticks, unsigned int resolution);
  QexTimeWithOffset(QexTimeWithOffset const&) = default;
  // The tick count (the resolution stays, as for XTime64) and the seven fields.
  QexTimeWithOffset& operator=(QexTimeWithOffset const& other);
  ~QexTimeWithOffset() override;

  XTime* Clone() const override;
  // The clock comes from the tick count alone (the offset), the date from the
  // calendar fields: 0 "hh:mm:ss", 1 "hh:mm:ss.mmm", 2 "d/m/y",
  // 3 "d/m/y, hh:mm:ss", 4 "d/m/y, hh:mm:ss.mmm"; other modes as 0. The
  // milliseconds are rounded on their own and not carried into the seconds.
  std::string GetString(DTMode mode) const override;

  // The calendar fields. The year is signed; the interface hands it out as the
  // same 32 bits, GetSignedYear as the signed value.
  unsigned int GetYear() const override { return static_cast<unsigned int>(m_nYear); }
  int GetSignedYear() const { return m_nYear; }
  unsigned int GetMonth() const override { return m_nMonth; }
  unsigned int GetDay() const override { return m_nDay; }
  unsigned int GetHour() const override { return m_nHour; }
  unsigned int GetMinute() const override { return m_nMinute; }
  unsigned int GetSecond() const override { return m_nSecond; }
  unsigned int GetMillisecond() const override { return m_nMillisecond; }
  // Note the order: day, month, year.
  void SetDate(unsigned int day, unsigned int month, int year) override;
  void SetTime(unsigned int hour, unsigned int minute, unsigned int second,
               unsigned int millisecond) override;

 private:
  int m_nYear;
  unsigned int m_nMonth;
  unsigned int m_nDay;
  unsigned int m_nHour;
  unsigned int m_nMinute;
  unsigned int m_nSecond;
  unsigned int m_nMillisecond;
};

// The calendar date and clock that a time stands for: its calendar fields
// moved on by its tick offset (rounded to the millisecond), with no offset
// left, at the time's resolution. The native files' time attributes hold this
// value. A time without a valid calendar date (or without a tick count) gives
// its calendar fields as they stand.
QexTimeWithOffset CalendarTimeOf(XTime const& time);
