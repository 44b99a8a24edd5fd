#pragma once
// Keys sent the way a user's keyboard sends them: to the widget that has the
// keyboard focus (QApplication::focusWidget()), after a click on the control
// has given it the focus. Keys sent straight to a child (the edit field of a
// combo box) skip the filters and handlers a user's keys pass through.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>

namespace qextest {

// Clicks the control in its window, brought to the front first, as a user
// does to type into it; true when the control (or its focus proxy) then has
// the keyboard focus.
inline bool ClickToFocus(QWidget* control) {
  if (!control) return false;
  QWidget* top = control->window();
  top->show();
  top->raise();
  top->activateWindow();
  QApplication::processEvents();
  QApplication::setActiveWindow(top);
  // The click lands in the control's text part, away from a drop-down arrow;
  // a widget that holds the mouse grab gets it instead, as on a real screen.
  const QPoint point(6, control->height() / 2);
  QWidget* grabber = QWidget::mouseGrabber();
  if (grabber && grabber != control && !grabber->isAncestorOf(control))
    QTest::mouseClick(grabber, Qt::LeftButton, {}, grabber->mapFromGlobal(control->mapToGlobal(point)));
  else
    QTest::mouseClick(control, Qt::LeftButton, {}, point);
  QApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  QWidget* proxy = control->focusProxy() ? control->focusProxy() : control;
  return focus && (focus == control || focus == proxy || control->isAncestorOf(focus));
}

// Sends one key to the focus widget, then lets queued work run.
inline void PressAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
  QTest::keyClick(focus, key, modifiers);
  QApplication::processEvents();
}

// Selects what the focus widget holds (Ctrl+A), types the text over it key by
// key, and ends with `end` (Return, Tab, or Qt::Key_unknown for none).
inline void TypeAtFocus(QString const& text, Qt::Key end = Qt::Key_Return) {
  PressAtFocus(Qt::Key_A, Qt::ControlModifier);
  for (QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, c.toLatin1());
  }
  QApplication::processEvents();
  if (end != Qt::Key_unknown) PressAtFocus(end);
}

// Turns the mouse wheel one notch (down for a negative count) over the control's text, as a
// mouse does: to its window at the pointer, from the window system (a wheel the program sends
// itself goes to no parent of the widget under the pointer).
inline void TurnWheelOver(QWidget* control, int notches = -1) {
  QWidget* top = control->window();
  ASSERT_FALSE(control->visibleRegion().isEmpty()) << "the control is out of sight";
  const QPoint at = control->mapTo(top, QPoint(std::min(20, control->width() / 2), control->height() / 2));
  QWheelEvent e(at, top->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&e);
  qApp->notify(top->windowHandle(), &e);
  QApplication::processEvents();
}

}  // namespace qextest
