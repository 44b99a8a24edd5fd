#include "formkit/events/evententry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "formkit/events/eventinsertform.h"
#include "formkit/events/eventsearchform.h"

namespace {

// The one quick insertion form of the process. A guarded pointer: when the
// window it is shown over goes, Qt deletes the form with it.
QPointer<TInsertEventFastForm>& Form() {
  static QPointer<TInsertEventFastForm> form;
  return form;
}

// Where the form goes for a click at `at`: there, or moved in as far as it
// takes to show the whole form on the click's screen (a click near the
// bottom would hide its buttons below the screen's edge).
QPoint OnScreen(QWidget const* form, QPoint at) {
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return at;
  const QRect area = screen->availableGeometry();
  const QSize size = form->frameGeometry().size();
  return {std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
          std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

}  // namespace

int EventInsertGUI(formkit::EventNotifier* notifier, QPoint at, UserType* user, XTime* time,
                   EventsManager& events, TraceCursorType& cursor) {
  if (Form() && Form()->IsPending()) return Form()->CompletePendingState(time);
  EventInsertDelete();
  auto* form = new TInsertEventFastForm(notifier, user, time, &events, &cursor);
  Form() = form;
  // The form must not outlive the notifier it reports to: it holds the
  // viewer's events manager and trace cursor.
  if (notifier)
    QObject::connect(notifier, &QObject::destroyed, form, [form] {
      if (Form() == form) EventInsertDelete();
    });
  QWidget* window = notifier ? notifier->Window() : nullptr;
  form->move(window ? window->mapToGlobal(at) : at);
  form->show();
  // Its size is known once it shows with this recording's labels.
  form->move(OnScreen(form, form->pos()));
  return 0;
}

void EventInsertDelete() {
  if (TInsertEventFastForm* form = Form()) {
    Form() = nullptr;
    form->hide();
    delete form;
  }
}

void EventInsertUpdateTime(XTime const& time) {
  if (Form()) Form()->UpdateTime(time);
}

void EventInsertClose() {
  if (Form()) Form()->hide();
}

QWidget* GetInsertEventHWND() { return Form() && Form()->isVisible() ? Form().data() : nullptr; }

TInsertEventFastForm* GetInsertEventForm() { return Form().data(); }

XSingleEvent* EditEvent(formkit::EventNotifier* notifier, UserType* user, EventsManager& events,
                        TraceCursorType& cursor, XSingleEvent* current, bool allowEdit, bool allowImport) {
  TEventSearchForm form(notifier, user, &events, &cursor, current, allowEdit);
  form.AllowImport(allowEdit || allowImport);
  form.exec();
  return form.Tag() < 0 ? nullptr : form.CurrentEvent();
}
