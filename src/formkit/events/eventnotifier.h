#pragma once
// How the event dialogs talk back to the window that opened them: the event
// list window asks it to go to a sample and tells it that events changed; the
// quick insertion form tells it that an insertion ended. A viewer makes one
// notifier for its trace window and connects to the signals it cares about;
// the signals reach it synchronously, before the dialog goes on.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace formkit {

class EventNotifier : public QObject {
  Q_OBJECT
 public:
  // `window` is the widget the dialogs are shown over (may be null); the
  // notifier is its child and goes with it.
  explicit EventNotifier(QWidget* window = nullptr) : QObject(window), m_window(window) {}

  // The widget the dialogs are parented to; null once it is gone.
  QWidget* Window() const { return m_window.data(); }

 Q_SIGNALS:
  // Centre the trace view on this stored sample (at the memory rate).
  void GotoSample(unsigned int sample);
  // The recording's events were changed through a dialog.
  void EventsChanged();
  // The quick insertion form ended: with an inserted event, or cancelled.
  void InsertionEnded(bool inserted);

 private:
  QPointer<QWidget> m_window;
};

}  // namespace formkit
