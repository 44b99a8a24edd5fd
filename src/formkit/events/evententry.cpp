#include "formkit/events/evententry.h"

#include <QPointer>

#include "formkit/events/eventinsertform.h"
#include "formkit/events/eventsearchform.h"

namespace {

// The one quick insertion form of the process. A guarded pointer: when the
// window it is shown over goes, Qt deletes the form with it.
QPointer<TInsertEventFastForm>& Form() {
  static QPointer<TInsertEventFastForm> form;
  return form;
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
