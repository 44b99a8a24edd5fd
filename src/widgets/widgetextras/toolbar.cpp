#include "widgets/widgetextras/toolbar.h"

#include <QEvent>
#include <QMainWindow>

#include "widgets/widgetextras/gadgets.h"

PToolbar::PToolbar(QWidget* parent) : QToolBar(parent) {
  setOrientation(Qt::Horizontal);
  setMovable(true);
  setFloatable(true);
  QToolBar::setVisible(false);
}

PToolbar::~PToolbar() = default;

QMainWindow* PToolbar::Harbor() const { return dynamic_cast<QMainWindow*>(parentWidget()); }

void PToolbar::SavePosition() {
  QMainWindow* harbor = Harbor();
  if (!harbor) {
    m_location = Qt::TopToolBarArea;
  } else if (isFloating()) {
    m_location = Qt::NoToolBarArea;
  } else if (harbor->toolBarArea(this) != Qt::NoToolBarArea) {
    m_location = harbor->toolBarArea(this);
  }  // a bar taken out of its frame keeps the place it had there
  m_rect = isFloating() ? frameGeometry() : geometry();
}

void PToolbar::Show() {
  if (actions().size() < 2) {
    Hide();
    return;
  }
  QMainWindow* harbor = Harbor();
  // A bar that was hidden in place (docked or floating) is still in the frame's
  // layout and comes back where it was; one that was taken out goes back to
  // its remembered edge.
  if (harbor && !isFloating() && harbor->toolBarArea(this) == Qt::NoToolBarArea)
    harbor->addToolBar(m_location == Qt::NoToolBarArea ? Qt::TopToolBarArea : m_location, this);
  setVisible(true);
}

void PToolbar::Hide() { setVisible(false); }

void PToolbar::setVisible(bool visible) {
  // The place is taken before the frame hides the bar.
  if (!visible && isVisible()) SavePosition();
  QToolBar::setVisible(visible);
}

void PToolbar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    for (QAction* action : actions())
      if (auto* button = dynamic_cast<PButtonGadget*>(action)) button->SysColorChange();
  }
  QToolBar::changeEvent(event);
}
