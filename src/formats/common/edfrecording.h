#pragma once
// What the recording objects of the EDF-layout drivers (EDF, EDF+, BDF, BDF+)
// share when they open a file: the sensors of its signals and the calendar
// start of the recording.
//
// Signals may have several rates: the recording's rate is that of the data
// signal with the most samples a record, and each sensor keeps its own rate
// (the records loader brings slower signals to the full rate, in time within
// each record). The start is the header's dd.mm.yy hh.mm.ss (the year by the
// EDF rule or the EDF+/BDF+ "Startdate"), plus the fraction of a second by
// which the first record starts after it (its time-keeping annotation).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/edfheader.h"
#include "formats/common/edftimeline.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv::edf {

// The samples a second of a signal of `samples` a record lasting `duration`
// seconds, a whole number: a count computed in floating point must not lose
// a sample to a rounding error (200 / 1.0 = 199.9999...). 0 for no duration.
unsigned int SignalRate(long long samples, double duration);

// When the file holds fewer whole records than its header declares, tells the
// user so (once the recording has opened at the length it holds).
void TellIfCutShort(Header const& header, std::string const& path);

// The words for data signals left out because their records last no time
// ("<file>: its records last no time (...): its 1 signal without a rate,
// "Crc16", is left out; it opens with its annotations."); empty when none was.
std::string RatelessText(Header const& header, std::string const& path);

// A label of more than three characters ending in "-RF" names the electrode
// against the reference: the suffix is removed.
void StripReferenceSuffix(char* label);

// The sensor a label names: without a leading "EEG" (any case) and the
// blanks after it, where a name follows ("EEG Fz", "EEGFz": Fz); a label that
// would be left empty or a bare number keeps it ("EEG0", "EEG 12").
// The name is the end of the label, read where it stands.
std::string_view SensorNameOfLabel(std::string_view label);

// The type an EDF+ label names by its first word, the signal type of the
// EDF+ convention ("EEG Fpz-Cz", "EOG horizontal", "Resp oro-nasal"), also
// when a channel number follows the word ("EEG0", "ECG2"); Unknown
// (0x2000000) for a label without one.
int SignalTypeOfLabel(std::string_view label);

// The subject from an EDF-layout header's patient field: the fourth word is
// the name; `plus` reads the EDF+ subfields (code, sex, birth date, name with
// '_' for blanks, "X" for one not known). A field without a name leaves the
// name empty.
void ReadPatient(std::string const& field, bool plus, PatientRecord& patient);

// Whether a patient field has the EDF+ form "code sex birthdate name": a
// second word "M", "F" or "X" and a third a "dd-MMM-yyyy" date or "X".
bool HasPatientSubfields(std::string const& field);

// A patient field as a user reads it: its words up to a zero byte, without
// those that are "X" (a subfield not known); empty when nothing is left.
std::string PatientFieldText(std::string_view field);

// A time that carries the calendar date and time of the recording start,
// shown as "day/month/year, hh:mm:ss" (the sample offset added to the time).
class DatedTime : public XTime64 {
 public:
  using XTime64::XTime64;

  std::string GetString(DTMode mode) const override;
  unsigned int GetYear() const override { return static_cast<unsigned int>(m_nYear); }
  unsigned int GetMonth() const override { return static_cast<unsigned int>(m_nMonth); }
  unsigned int GetDay() const override { return static_cast<unsigned int>(m_nDay); }
  unsigned int GetHour() const override { return static_cast<unsigned int>(m_nHour); }
  unsigned int GetMinute() const override { return static_cast<unsigned int>(m_nMinute); }
  unsigned int GetSecond() const override { return static_cast<unsigned int>(m_nSecond); }
  unsigned int GetMillisecond() const override { return static_cast<unsigned int>(m_nMillisecond); }
  void SetDate(unsigned int day, unsigned int month, int year) override;
  void SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) override;

 private:
  int m_nYear = 0, m_nMonth = 0, m_nDay = 0;
  int m_nHour = 0, m_nMinute = 0, m_nSecond = 0, m_nMillisecond = 0;
};

// The recording's rate (events too), length and one sensor of class Sensor
// (constructed from the signal's header record, numbers and own rate) for
// every signal in file order, appended to `sensors` (but for the data signals
// of records of no duration, which have no rate). The labels in `infos` lose a
// "-RF" suffix. -20 without a signal or trace information, else 0.
template <class Sensor, class Recording>
int LoadSignalSensors(Recording& recording, Header const& header, std::vector<EDFSensInfo>& infos,
                      std::vector<Sensor*>& sensors) {
  TraceInfoType* trace = recording.FileInfo::GetTIT();
  if (header.signals < 1 || !trace) return -20;
  unsigned int rate = SignalRate(header.maxSamples, header.duration);
  if (rate == 0) rate = 1;
  recording.SetSR(rate, true);
  if (EventsManager* events = recording.FileInfo::GetEvMgr()) events->SetEventsSR(rate);
  recording.LoadLength();
  recording.FillDefaultSensorTypes();
  sensors.clear();
  sensors.reserve(static_cast<size_t>(header.signals));
  for (int i = 0; i < header.signals; ++i) {
    EDFSensInfo& info = infos[static_cast<size_t>(i)];
    // A data signal of records of no duration has no rate: left out.
    if (header.ratelessSignals > 0 && !IsAnnotationLabel(info.label)) continue;
    StripReferenceSuffix(info.label);
    SignalNumbers const& numbers = header.numbers[static_cast<size_t>(i)];
    auto sensor = std::make_unique<Sensor>(info, numbers, SignalRate(numbers.samples, header.duration));
    int type = recording.GetDefaultSensorType(sensor->GetName().c_str());
    // The label as the file gives it: the sensor's name has lost an "EEG" prefix.
    if (type == tracecore::TypeCode::Unknown) type = SignalTypeOfLabel(info.label);
    sensor->SetType(type);
    sensors.push_back(sensor.get());
    // Just made: no other index can hold it.
    trace->AddNewSensor(i, sensor.release());
  }
  return 0;
}

// The trace's time interval: from a Start (a DatedTime) of the header's date
// and time, `firstRecordStart` seconds after it when that is a fraction of a
// second, over the recording's length and the pauses of `line` (which become
// the trace's pauses, so that every stretch reads the clock it was recorded
// at).
template <class Start>
void SetRecordingStart(TraceInfoType& trace, Header const& header, double firstRecordStart,
                       RecordTimeLine const& line = {}) {
  const unsigned int rate = trace.GetMemDataSR();
  Start start(0, rate);
  // The first sample lies at the first record's start, after the header's
  // time by the first record's onset: a fraction of a second in some files,
  // whole seconds in others (an event file whose first record comes 10.5 s
  // after its start). A fraction just short of a second stays in its second
  // (999 ms): rounded to 1000 it wrapped to 0 and lost it.
  const double after = std::isfinite(firstRecordStart) && firstRecordStart > 0 && firstRecordStart < 8.64e9
                           ? firstRecordStart
                           : 0;
  const long long whole = static_cast<long long>(std::floor(after));
  const unsigned int ms =
      after > whole ? std::min(999u, static_cast<unsigned int>(std::lround((after - whole) * 1000))) : 0;
  long long seconds = header.hour * 3600LL + header.minute * 60LL + header.second + whole;
  unsigned int day = static_cast<unsigned int>(header.day), month = static_cast<unsigned int>(header.month);
  int year = header.fullYear;
  if (seconds >= 86400) {
    // Past midnight: the date moves on by the days it crosses.
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (date.ok()) {
      const std::chrono::year_month_day later{std::chrono::sys_days(date) +
                                              std::chrono::days(seconds / 86400)};
      year = static_cast<int>(later.year());
      month = static_cast<unsigned int>(later.month());
      day = static_cast<unsigned int>(later.day());
    }
    seconds %= 86400;
  }
  start.SetDate(day, month, year);
  start.SetTime(static_cast<unsigned int>(seconds / 3600), static_cast<unsigned int>(seconds / 60 % 60),
                static_cast<unsigned int>(seconds % 60), ms);
  XTimeList pauses;
  for (auto const& [from, to] : line.Pauses()) {
    std::unique_ptr<XTime> b(start.Clone()), e(start.Clone());
    b->OffsetBySamples(static_cast<int>(std::min<long long>(from, 0x7FFFFFFF)), rate);
    e->OffsetBySamples(static_cast<int>(std::min<long long>(to, 0x7FFFFFFF)), rate);
    pauses.Append(XTimeInterval(b.get(), e.get(), 0, 0));
  }
  std::unique_ptr<XTime> end(start.Clone());
  end->OffsetBySamples(
      static_cast<int>(std::min<long long>(trace.m_nRecLenSmpl + line.PausedSamples(), 0x7FFFFFFF)), rate);
  trace.SetRecTimeInterval(XTimeInterval(&start, end.get(), 0, 0));
  trace.SetPauseList(pauses);
}

}  // namespace qexdrv::edf
