#pragma once
// One event-list reader on arbitrary bytes, into a recording of 100 s at
// 1000 Hz that starts at 23:00: any file must read to a result, the report must
// agree with what was added, and a stop must say where.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formkit/events/eventlistfiles.h"
#include "tracecore/recording/tracecursor.h"

namespace eventlistfuzz {

class Start : public XTime64 {
 public:
  using XTime64::XTime64;
  XTime* Clone() const override { return new Start(*this); }
  unsigned GetHour() const override { return 23; }
};

inline int Run(int format, const uint8_t* data, size_t size) {
  static TraceCursorType* cursor = [] {
    auto* c = new TraceCursorType;
    c->SetMemDataSR(1000);
    Start b(0, 1000), e(100000, 1000);
    c->SetRecTimeInterval(XTimeInterval(&b, &e));
    c->m_nRecLenSmpl = 100000;
    return c;
  }();
  EventsManager events;
  events.SetEventsSR(1000);
  std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
  formkit::ImportReport report;
  const int r = formkit::ReadEventList(format, in, events, *cursor, report);
  if (r != 0 && r != -20) abort();
  if ((r == -20) != (report.stoppedAtLine > 0)) abort();
  if (report.events != events.GetNumEvents() || report.types != events.GetNumTypes()) abort();
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    if ((*it)->GetBeginTime()->IsGreaterThan((*it)->GetEndTime())) abort();
  return 0;
}

}  // namespace eventlistfuzz
