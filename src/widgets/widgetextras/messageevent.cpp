/*
 * Carries a numbered message with two parameters through Qt's event system and hands the
 * receiver's answer back to the sender.
 */
#include "widgets/widgetextras/messageevent.h"

#include <QCoreApplication>

namespace widgetextras {

MessageEvent::MessageEvent(unsigned int message, quintptr wParam, qintptr lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

QEvent::Type MessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

qintptr SendWindowMessage(QObject* receiver, unsigned int message, quintptr wParam, qintptr lParam) {
  if (!receiver) return 0;
  // May live on the stack: sendEvent() returns after delivery and does not take ownership.
  MessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(receiver, &event);
  return event.Result();
}

}  // namespace widgetextras
