#pragma once
// A driver time with the recording's calendar date and clock: the ANT,
// Micromed and EGI drivers count ticks from the recording's first sample and
// keep the start's date and time of day beside them, so a time reads as the
// clock time it stands for.
//
//   mode 0  hh:mm:ss            mode 2  d/m/yyyy
//   mode 1  hh:mm:ss.mmm        mode 3  d/m/yyyy, hh:mm:ss
//                               mode 4  d/m/yyyy, hh:mm:ss.mmm
//
// as every dated time of the system writes it, the date carried over midnight.

#include <cmath>
#include <string>

#include "formats/common/driverfamily.h"
#include "tracecore/recording/clocktext.h"

namespace qexdrv {

template <class Derived>
class DatedDriverTime : public DriverTime<Derived> {
 public:
  DatedDriverTime() = default;
  DatedDriverTime(long long const& ticks, unsigned int rate) : DriverTime<Derived>(ticks, rate) {}

  // The year is counted from 1900 (108 is 2008).
  void SetDate(unsigned int day, unsigned int month, int year) override {
    m_day = static_cast<int>(day);
    m_month = static_cast<int>(month);
    m_year = year + 1900;
  }
  unsigned int GetYear() const override { return static_cast<unsigned int>(m_year); }
  unsigned int GetMonth() const override { return static_cast<unsigned int>(m_month); }
  unsigned int GetDay() const override { return static_cast<unsigned int>(m_day); }
  // The start's clock time (SetTime); the time of day is that plus the ticks.
  void SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) override {
    m_clockMs = ((hour * 60ll + minute) * 60ll + second) * 1000ll + ms;
  }
  unsigned int GetHour() const override { return static_cast<unsigned int>((Ms() / 3600000) % 24); }
  unsigned int GetMinute() const override { return static_cast<unsigned int>((Ms() / 60000) % 60); }
  unsigned int GetSecond() const override { return static_cast<unsigned int>((Ms() / 1000) % 60); }
  unsigned int GetMillisecond() const override { return static_cast<unsigned int>(Ms() % 1000); }

  // The clock and date of the recording's own clock (see clocktext.h).
  std::string GetString(XTime::DTMode mode) const override {
    return tracecore::DatedClockText(m_year, m_month, m_day, Ms(), mode, XTime64::sTimeSep);
  }

 private:
  long long Ms() const {
    const long long rate = this->m_resolution ? this->m_resolution : 1;
    const long long ms = m_clockMs + std::llround(static_cast<double>(this->m_ticks) * 1000.0 / rate);
    return ms < 0 ? 0 : ms;
  }
  long long m_clockMs = 0;
  int m_day = 0, m_month = 0, m_year = 0;
};

}  // namespace qexdrv
