#include "formkit/helpers/wheelscroll.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QObject>
#include <QScrollArea>
#include <QWidget>

namespace formkit {

namespace {

bool IsValueBox(QObject* o) { return qobject_cast<QAbstractSpinBox*>(o) || qobject_cast<QComboBox*>(o); }

class WheelPassesBoxes : public QObject {
 public:
  using QObject::QObject;

  // Watches `w` and everything inside it: the boxes for the wheel, the others for boxes to come.
  void Watch(QWidget* w) {
    w->installEventFilter(this);
    if (IsValueBox(w)) {
      w->setFocusPolicy(Qt::StrongFocus);
      // Their line edits too, which a wheel would otherwise give the focus.
      for (QWidget* inner : w->findChildren<QWidget*>()) inner->setFocusPolicy(Qt::StrongFocus);
      return;
    }
    for (QObject* child : w->children())
      if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A widget is polished once it is whole (its kind known), and again when it moves to a new
    // parent: a box added or a page put into the area later is watched then.
    if (e->type() == QEvent::ChildPolished && !IsValueBox(o)) {
      QObject* child = static_cast<QChildEvent*>(e)->child();
      if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
      return false;
    }
    if (e->type() != QEvent::Wheel || !IsValueBox(o) || static_cast<QWidget*>(o)->hasFocus()) return false;
    // Passed over: the wheel goes on to the box's parents, the nearest scroll area scrolling
    // (and one around it once that one is at its end).
    e->ignore();
    return true;
  }
};

}  // namespace

void ScrollOnWheel(QScrollArea* area) {
  if (!area) return;
  // From the viewport, so that a widget the area is given later is watched too.
  (new WheelPassesBoxes(area))->Watch(area->viewport());
}

QScrollArea* ScrollingBody(QWidget* owner, QWidget* body) {
  auto* area = new QScrollArea(owner);
  area->setWidget(body);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  ScrollOnWheel(area);
  return area;
}

}  // namespace formkit
