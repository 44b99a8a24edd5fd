#pragma once
#include <QEvent>
#include <QtGlobal>

class QObject;

namespace widgetextras {

// A numbered notice from one window to another (a slider's position, a tree's
// click, a registry broadcast), delivered synchronously as a Qt event. The
// receiver handles it in event() and may set a result for the sender.
class MessageEvent : public QEvent {
 public:
  MessageEvent(unsigned int message, quintptr wParam, qintptr lParam);

  // The event type of every MessageEvent, registered once per process.
  static QEvent::Type EventType();

  unsigned int Message() const { return m_message; }
  quintptr WParam() const { return m_wParam; }
  qintptr LParam() const { return m_lParam; }
  qintptr Result() const { return m_result; }
  void SetResult(qintptr result) { m_result = result; }

 private:
  unsigned int m_message;
  quintptr m_wParam;
  qintptr m_lParam;
  qintptr m_result = 0;
};

// Sends the message to the receiver at once; the receiver's result, or 0 when
// there is no receiver or it did not answer.
qintptr SendWindowMessage(QObject* receiver, unsigned int message, quintptr wParam, qintptr lParam);

}  // namespace widgetextras
