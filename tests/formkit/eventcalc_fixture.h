#pragma once
// A small events manager for the event calculator's tests: times are whole
// milliseconds (the clock and the sample rate are both 1000), the recording
// runs from 0 to 10,000 ms.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formkit/events/eventcalc.h"

namespace formkittest {

using Span = std::pair<long long, long long>;
using Spans = std::vector<Span>;

// Counts the notifications of a change flag.
class Listener : public FlagListener {
 public:
  explicit Listener(ManagedFlag& flag) : FlagListener("listener", flag) {}
  void PerformAction() override { ++count; }
  int count = 0;
};

class EventCalcTest : public ::testing::Test {
 protected:
  static constexpr unsigned kSR = 1000;

  static XTimeInterval I(long long b, long long e) {
    XTime64 tb(b, 1000), te(e, 1000);
    return XTimeInterval(&tb, &te, 0, 0);
  }
  static long long Ms(XTime const* t) {
    XTime64 zero(0, 1000);
    return t->GetSamplesFrom(&zero, 1000);
  }
  XEventType* Type(const char* label, Event::Class::enClass cls = Event::Class::Spot) {
    auto* t = new XEventType(label, cls, Event::BuildMode::Editable, "");
    mgr.FastAddEventType(t);
    return t;
  }
  // Events at the spans, added to the manager; returned in time order.
  formkit::SourceEvents Ev(XEventType* t, Spans const& spans) {
    formkit::SourceEvents out;
    for (auto [b, e] : spans) {
      XSingleEvent* ev = t->CreateSingleEvent(I(b, e), nullptr);
      mgr.FastAddSingleEvent(ev);
      out.push_back(ev);
    }
    SingleEventListSort(out);
    return out;
  }
  formkit::SourceEvents Spots(XEventType* t, std::vector<long long> const& at) {
    Spans s;
    for (long long v : at) s.emplace_back(v, v);
    return Ev(t, s);
  }
  static XTimeList List(Spans const& spans) {
    XTimeList l;
    for (auto [b, e] : spans) l.Append(I(b, e));
    return l;
  }
  static Spans SpansOf(formkit::NewEvents const& events) {
    Spans s;
    for (auto const& e : events) s.emplace_back(Ms(e->GetBeginTime()), Ms(e->GetEndTime()));
    return s;
  }
  static std::vector<std::string> LabelsOf(formkit::NewEvents const& events) {
    std::vector<std::string> s;
    for (auto const& e : events) s.emplace_back(e->GetType()->GetLabel());
    return s;
  }

  EventsManager mgr;
  XTimeInterval rec = I(0, 10000);
};

}  // namespace formkittest
