#pragma once
// One occurrence of an event type: its type, the stretch of time it covers and,
// optionally, extra attributes. Spot events cover a stretch without duration
// (begin equal to end). Events have one order: by begin time.

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/intervals.h"

// Extra values an event may carry.
class Attributes {
 public:
  Attributes() = default;
  Attributes(Attributes const&) = default;
  Attributes& operator=(Attributes const&) = default;
  virtual ~Attributes();
  // A new copy owned by the caller.
  virtual Attributes* Clone() const;

  void* GetPointer() const { return m_pointer; }
  void SetPointer(void* p) { m_pointer = p; }
  int GetValue() const { return m_value; }
  void SetValue(int v) { m_value = v; }

  // A file marker that names itself twice (a BrainVision marker's type and
  // description) is read as one event of each name over the same stretch;
  // both carry the marker's two names, so that a writer writes the one marker
  // they came from.
  bool IsMarker() const { return m_marker; }
  std::string const& GetMarkerType() const { return m_markerType; }
  std::string const& GetMarkerDescription() const { return m_markerDescription; }
  // The marker's size as the file gives it (-1 when unknown): a file may mark
  // a single sample with size 0 or 1, read as the same spot.
  int GetMarkerSize() const { return m_markerSize; }
  void SetMarker(std::string type, std::string description, int size = -1) {
    m_marker = true;
    m_markerType = std::move(type);
    m_markerDescription = std::move(description);
    m_markerSize = size;
  }

 private:
  void* m_pointer = nullptr;
  int m_value = -1;
  bool m_marker = false;
  int m_markerSize = -1;
  std::string m_markerType, m_markerDescription;
};

class XSingleEvent {
 public:
  // Keeps the type pointer (not owned), a copy of the interval and the
  // attributes, which it owns from now on.
  XSingleEvent(XEventType const* type, XTimeInterval const& interval, Attributes* attributes);
  // Events are copied with Clone only.
  XSingleEvent(XSingleEvent const&) = delete;
  XSingleEvent& operator=(XSingleEvent const&) = delete;
  // Deletes the interval and the attributes, never the type.
  virtual ~XSingleEvent();

  // A new event owned by the caller: the given type (this event's own for
  // null), a copy of the interval and a clone of the attributes.
  virtual XSingleEvent* Clone(XEventType const* type) const;
  virtual XSingleEvent* Clone() const;
  // Equal intervals (ends and tags) and the same type; when both carry
  // attributes, equal values and, with `comparePointers`, equal pointers.
  virtual bool IsEqualTo(XSingleEvent const* other, bool comparePointers) const;
  // The interval's own ends (no copy).
  virtual XTime* GetBeginTime() const;
  virtual XTime* GetEndTime() const;
  // A new time owned by the caller: the interval's centre at `rate`.
  virtual XTime* GetCenterTime(unsigned int rate) const;
  virtual XEventType* GetType() const;

  void SetType(XEventType const* type);
  // The type's label; the empty text without a type.
  char const* GetName() const;
  // The type's class; Unknown without a type.
  Event::Class::enClass GetClass() const;
  // The owned interval (no copy).
  XTimeInterval* GetTimeInterval() const { return m_interval.get(); }
  // The interval becomes a copy of the given one (ends and tags).
  void SetTime(XTimeInterval const& interval);
  // 0, or -10 when the begin passes the end.
  int AdjustRange(int a, int b, unsigned int rate);
  bool HasDuration() const;
  Attributes* GetAttributes() const { return m_attributes.get(); }

 private:
  std::unique_ptr<Attributes> m_attributes;
  XEventType* m_type;
  std::unique_ptr<XTimeInterval> m_interval;
};

// Orders events by begin time.
struct MyEventsSort {
  bool operator()(XSingleEvent const* a, XSingleEvent const* b) const;
};

// Sorts by begin time; the time taken goes to the development trace.
void SingleEventListSort(std::list<XSingleEvent*>& events);
// Sorts by begin time, events with equal begins keeping their order.
void SingleEventListSort(std::list<XSingleEvent const*>& events);

namespace tracecore {
// Stable sorts by begin time (MyEventsSort), fast when all begins are tick
// times of one resolution.
void SortEventsByBegin(std::list<XSingleEvent*>& events);
void SortEventsByBegin(std::list<XSingleEvent const*>& events);
void SortEventsByBegin(std::vector<XSingleEvent*>& events);
}  // namespace tracecore
