#pragma once
// A recording and a stand-in for its trace window, for the side-bar pages:
// the stand-in keeps the messages the pages send it and counts the times it
// gets the focus back.
#include <QApplication>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "support/synthetic_recording.h"
#include "tracecore/recording/flags.h"
#include "widgets/widgetextras/messageevent.h"

namespace sidebartest {

class TraceStandIn : public QWidget {
 public:
  TraceStandIn() { setFocusPolicy(Qt::StrongFocus); }
  // (message, LPARAM) in the order they came.
  std::vector<std::pair<unsigned, long long>> messages;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == widgetextras::MessageEvent::EventType()) {
      auto* m = static_cast<widgetextras::MessageEvent*>(e);
      messages.emplace_back(m->Message(), m->LParam());
      return true;
    }
    return QWidget::event(e);
  }
};

// Counts the notices a flag gives to everyone else.
class CountingListener : public FlagListener {
 public:
  explicit CountingListener(ManagedFlag& flag) : FlagListener("Counter", flag) {}
  void PerformAction() override { ++notices; }
  int notices = 0;
};

struct Recording {
  explicit Recording(qextest::SyntheticSpec spec = {})
      : rec(std::make_unique<qextest::SyntheticRecording>(spec)) {
    opened = rec->Open();
  }
  ~Recording() { rec->FileClose(); }
  EEGTraceInfoType* trace() const { return rec->GetTIT(); }
  std::unique_ptr<qextest::SyntheticRecording> rec;
  TraceStandIn window;
  int opened = -1;
};

}  // namespace sidebartest
