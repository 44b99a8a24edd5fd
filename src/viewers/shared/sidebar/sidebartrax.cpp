/*
 * Names the side-bar container and hands the keyboard focus back to the trace window; a null
 * window is ignored, and update() only queues the repaint.
 */
#include "viewers/shared/sidebar/sidebartrax.h"

#include <QWidget>

namespace sidebar {
void ReturnFocus(QWidget* traceWindow, bool repaint) {
  if (!traceWindow) return;
  traceWindow->setFocus(Qt::OtherFocusReason);
  if (repaint) traceWindow->update();
}
}  // namespace sidebar

TSideBarFormTrax::TSideBarFormTrax(QWidget* traceWindow) : TSideBarFormBase(traceWindow) {
  setObjectName(QStringLiteral("SideBarFormTrax"));
  setWindowTitle(QStringLiteral("SideBarFormTrax"));
}

TSideBarFormTrax::~TSideBarFormTrax() = default;
