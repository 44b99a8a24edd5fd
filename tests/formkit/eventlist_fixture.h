#pragma once
// A recording's events for the event dialogs' tests: times count samples at
// 1000 Hz (so samples are milliseconds), the recording runs 0 to 10,000 ms, and
// a box sink answers the message boxes from a queue (No when it runs dry).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "formkit/events/eventnotifier.h"
#include "platform/os/msgsink.h"
#include "tracecore/events.h"
#include "tracecore/recording/tracecursor.h"

namespace formkittest {

// An event as (label, begin, end) in milliseconds.
struct Ev {
  std::string label;
  long long b, e;
  bool operator==(Ev const&) const = default;
};
inline void PrintTo(Ev const& e, std::ostream* os) { *os << e.label << " " << e.b << "-" << e.e; }

class EventListTest : public ::testing::Test {
 protected:
  static constexpr unsigned kSR = 1000;

  EventListTest() {
    XEventType::smClassLabel = {
        {Event::Class::Spot, "Spot"}, {Event::Class::State, "State"}, {Event::Class::Unknown, "Unknown"}};
    mgr.SetEventsSR(kSR);
    cursor.SetMemDataSR(kSR);
    cursor.SetRecTimeInterval(I(0, 10000));
    cursor.m_nRecLenSmpl = 10000;
    previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      boxes.push_back(r.text);
      if (answers.empty())
        return r.buttons == platform::BoxButtons::Ok ? platform::BoxAnswer::Ok : platform::BoxAnswer::No;
      auto a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~EventListTest() override { platform::SetBoxSink(previous); }

  static XTimeInterval I(long long b, long long e) {
    XTime64 tb(b, kSR), te(e, kSR);
    return XTimeInterval(&tb, &te, 0, 0);
  }
  static long long Ms(XTime const* t) {
    XTime64 zero(0, kSR);
    return t->GetSamplesFrom(&zero, kSR);
  }
  XEventType* Type(const char* label, Event::Class::enClass cls = Event::Class::Spot) {
    auto* t = new XEventType(label, cls, Event::BuildMode::Editable, "");
    mgr.FastAddEventType(t);
    return t;
  }
  XSingleEvent* Add(XEventType* t, long long b, long long e) {
    XSingleEvent* ev = t->CreateSingleEvent(I(b, e), nullptr);
    mgr.FastAddSingleEvent(ev);
    return ev;
  }
  XSingleEvent* Spot(XEventType* t, long long at) { return Add(t, at, at); }
  // Every event as (label, begin, end), in begin-time order.
  std::vector<Ev> Events() {
    mgr.SortEvents();
    std::vector<Ev> out;
    for (auto it = mgr.GetEventBegin(); it != mgr.GetEventEnd(); ++it)
      out.push_back({(*it)->GetName(), Ms((*it)->GetBeginTime()), Ms((*it)->GetEndTime())});
    return out;
  }
  // Runs `act` on the next modal dialog once it is shown.
  static void OnModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
      QWidget* w = QApplication::activeModalWidget();
      if (w) act(w);
    });
  }

  EventsManager mgr;
  TraceCursorType cursor;
  std::deque<platform::BoxAnswer> answers;
  std::vector<std::string> boxes;
  platform::BoxSink previous;
};

// Counts the notifier's signals.
struct Heard {
  explicit Heard(formkit::EventNotifier& n) {
    QObject::connect(&n, &formkit::EventNotifier::GotoSample, [this](unsigned s) { samples.push_back(s); });
    QObject::connect(&n, &formkit::EventNotifier::EventsChanged, [this] { ++changed; });
    QObject::connect(&n, &formkit::EventNotifier::InsertionEnded, [this](bool i) { ended.push_back(i); });
  }
  std::vector<unsigned> samples;
  int changed = 0;
  std::vector<bool> ended;
};

}  // namespace formkittest
