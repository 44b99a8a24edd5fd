#pragma once
// Toolbar gadgets of the map windows: a separator, and a control placed in
// the bar. The bar takes the actions over.
#include <QAction>
#include <QWidget>
#include <QWidgetAction>

namespace plotpanes {

inline QAction* SeparatorGadget() {
  auto* a = new QAction();
  a->setSeparator(true);
  return a;
}

inline QAction* ControlGadget(QWidget* control) {
  auto* a = new QWidgetAction(nullptr);
  a->setDefaultWidget(control);
  return a;
}

}  // namespace plotpanes
