#pragma once
// The class family every format driver derives from the core data model,
// as templates that a driver names with its own prefix:
//
//   class EDFSensorType : public qexdrv::RawSensorType<int16_t> {...};
//   class EDFTime : public qexdrv::DriverTime<EDFTime> {...};
//   class EDFChnType : public qexdrv::DriverChnType {...};
//   class EDFSingleEvent : public qexdrv::DriverSingleEvent {...};
//   using EDFObjectsBuilder = qexdrv::DriverObjectsBuilder<EDFChnType>;
//
// plus AddDriverEvent, the event-creating operation that every driver's
// recording object offers as AddEvent, and MoreInfoRecording, the base of the
// drivers whose options form fills an extra-information record.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tracecore/fileinfo.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv {

// A sensor with the driver's raw buffer: samples in the file's own type, as
// read (one record, one block) before scaling.
template <typename Raw>
class RawSensorType : public SensorType {
 public:
  using RawSample = Raw;
  using SensorType::SensorType;

  // Raw sample i << shift goes to signal position (start + i) modulo the
  // signal's length, unscaled, for every i the raw buffer holds. True.
  bool DecimateData(int shift, int start, Signal::Decimation::Mode) override {
    std::valarray<float>& signal = Signal();
    const long long length = static_cast<long long>(signal.size());
    if (length == 0 || shift < 0 || shift > 62) return true;
    const long long count = static_cast<long long>(m_raw.size()) >> shift;
    long long position = start % length;
    if (position < 0) position += length;
    for (long long i = 0; i < count; ++i) {
      signal[position] = static_cast<float>(m_raw[static_cast<size_t>(i << shift)]);
      if (++position == length) position = 0;
    }
    return true;
  }

  std::vector<Raw>& RawBuffer() { return m_raw; }
  std::vector<Raw> const& RawBuffer() const { return m_raw; }

 protected:
  // The raw buffer of a driver that reads a second at a time: a second of
  // samples at `rate`, never more than the recording's `frames` (a header may
  // claim any rate and any number of channels) nor a million.
  void SizeRawBufferToASecond(unsigned int rate, unsigned long long frames) {
    m_raw.assign(static_cast<size_t>(std::min<unsigned long long>({rate, frames, 1u << 20})), Raw{});
  }

  std::vector<Raw> m_raw;
};

// A time of the driver's own class: the core time (or `Base`, a time derived
// from it) whose Clone keeps the class.
template <class Derived, class Base = XTime64>
class DriverTime : public Base {
 public:
  DriverTime() = default;
  DriverTime(long long const& ticks, unsigned int rate) : Base(ticks, rate) {}
  XTime* Clone() const override { return new Derived(static_cast<Derived const&>(*this)); }
};

class DriverChnType : public ChnType {
 public:
  using ChnType::ChnType;
  DriverChnType() = default;
  DriverChnType(DriverChnType const&) = default;
  explicit DriverChnType(ChnType const& other) : ChnType(other) {}
  DriverChnType& operator=(DriverChnType const&) = default;
};

class DriverSingleEvent : public XSingleEvent {
 public:
  using XSingleEvent::XSingleEvent;
  XTime* GetBeginTime() const override { return XSingleEvent::GetBeginTime(); }
  XTime* GetEndTime() const override { return XSingleEvent::GetEndTime(); }
};

// The builder makes the driver's channels; everything else as the EEG builder.
template <class Chn>
class DriverObjectsBuilder : public EEGObjectsBuilder {
 public:
  ChnType* CreateChn() override { return new Chn(); }
};

// The exception AddDriverEvent raises; what() is the text.
class DriverEventError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A new event of the driver's class over (start, stop) on the type, taking the
// attributes, appended to the events manager without notification. Throws
// DriverEventError "start time greater than stop time" for a reversed interval
// and "<prefix>EventType NULL" for a null type (the attributes then stay the
// caller's). Null when there is no events manager.
template <class Event>
XSingleEvent* AddDriverEvent(EventsManager* events, char const* prefix, XEventType const* type,
                             XTime const& start, XTime const& stop, Attributes* attributes) {
  if (start.IsGreaterThan(&stop)) throw DriverEventError("start time greater than stop time");
  if (!type) throw DriverEventError(std::string(prefix) + "EventType NULL");
  if (!events) return nullptr;
  XTimeInterval interval(&start, &stop, 0, 0);
  XSingleEvent* event = new Event(type, interval, attributes);
  events->FastAddSingleEvent(event);
  return event;
}

// Sets the trace's recording interval: from `begin` (sample 0 at the memory
// rate, carrying the start's date where the driver knows one) over the
// recording's length.
template <class Time>
void SetRecordingInterval(TraceInfoType& trace, Time const& begin) {
  const unsigned int rate = trace.GetMemDataSR();
  std::unique_ptr<XTime> end(begin.Clone());
  end->OffsetBySamples(static_cast<int>(std::min<unsigned int>(trace.m_nRecLenSmpl, 0x7FFFFFFF)), rate);
  trace.SetRecTimeInterval(XTimeInterval(&begin, end.get(), 0, 0));
}

// Fills the patient of a format that stores none with the placeholders
// "firstname", "lastname" and "name". The first and last names go first:
// setting one rebuilds the full name, which then takes "name".
inline void SetPlaceholderPatient(EEGFileInfoType& recording) {
  recording.SetPatientFirstName("firstname");
  recording.SetPatientLastName("lastname");
  recording.SetPatientName("name");
}

// A recording object that holds an extra-information record of class More
// (the options its form collects before the file opens), and frees it.
template <class More>
class MoreInfoRecording : public EEGFileInfoType {
 public:
  MoreInfoRecording() = default;
  MoreInfoRecording(MoreInfoRecording const&) = delete;
  MoreInfoRecording& operator=(MoreInfoRecording const&) = delete;
  ~MoreInfoRecording() override {
    delete FileInfo::GetMoreInfo();
    SetMoreInfo(nullptr);
  }
  // A new empty record in place of the one held.
  MoreFileInfo* CreateMoreInfo() override {
    delete FileInfo::GetMoreInfo();
    SetMoreInfo(new More());
    return FileInfo::GetMoreInfo();
  }
  // The record held, made when there is none.
  MoreFileInfo* GetMoreInfo() override {
    MoreFileInfo* held = FileInfo::GetMoreInfo();
    return held ? held : CreateMoreInfo();
  }
  More& Options() { return static_cast<More&>(*GetMoreInfo()); }
  // -10 for no pointer, -20 for no record; else deletes it and clears the
  // caller's pointer: 0.
  int DeleteMoreInfo(MoreFileInfo** info) override {
    if (!info) return -10;
    if (!*info) return -20;
    if (*info == FileInfo::GetMoreInfo()) SetMoreInfo(nullptr);
    delete *info;
    *info = nullptr;
    return 0;
  }
};

}  // namespace qexdrv
