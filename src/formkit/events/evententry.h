#pragma once
// The event dialogs as plain calls, for programs that show a recording: the
// quick insertion form (one per process) and the "Events Manager" list window.
//
// A viewer passes its trace window's EventNotifier: the dialogs report through
// its signals (go to a sample, events changed, insertion ended) and are shown
// over its window. A viewer must call EventInsertDelete when it closes: the
// insertion form keeps pointers to the recording's events manager and trace
// cursor, which go with the viewer.

#include <QPoint>

#include "formkit/events/eventnotifier.h"
#include "tracecore/events.h"

class TInsertEventFastForm;
class TraceCursorType;
class UserType;

// While a state insertion is pending: completes it at `time` (0, or -10 with an
// empty state label). Otherwise replaces any form by a new one for `time`,
// shown at `at` (client coordinates of the notifier's window); 0.
int EventInsertGUI(formkit::EventNotifier* notifier, QPoint at, UserType* user, XTime* time,
                   EventsManager& events, TraceCursorType& cursor);
// Closes and deletes the form, when there is one.
void EventInsertDelete();
// The form's insertion time takes `time`, when there is a form.
void EventInsertUpdateTime(XTime const& time);
// Hides the form; it keeps its state, a pending state insertion included.
void EventInsertClose();
// The form while it exists and is shown, else null.
QWidget* GetInsertEventHWND();
// The form itself while it exists (shown or hidden), else null.
TInsertEventFastForm* GetInsertEventForm();

// Shows the "Events Manager" of the recording modally over the notifier's
// window (no parent for a null notifier), `current` selected first (may be
// null); with `allowEdit` false its editing commands stay disabled, "Import
// List..." too unless `allowImport` (a viewer's recording keeps imported events
// while it is open). Returns the event the user went to with "Go!" or a
// double-click, else null; it belongs to the events manager.
XSingleEvent* EditEvent(formkit::EventNotifier* notifier, UserType* user, EventsManager& events,
                        TraceCursorType& cursor, XSingleEvent* current, bool allowEdit,
                        bool allowImport = false);
