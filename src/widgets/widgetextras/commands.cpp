/*
 * Tags actions with a numeric command id, kept as a dynamic property, and finds them again by that
 * number. CommandId and FindCommand read what SetCommandId stored, so they depend on one property
 * name. The search goes depth first through sub-menus and stops at the first match.
 * DisableCloseCommand stands apart and changes MDI child windows alone.
 */
#include "widgets/widgetextras/commands.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVariant>

namespace widgetextras {
namespace {

constexpr char kCommandProperty[] = "qexCommandId";

}  // namespace

void SetCommandId(QAction* action, int id) {
  if (action) action->setProperty(kCommandProperty, id);
}

int CommandId(const QAction* action) {
  if (!action) return 0;
  const QVariant v = action->property(kCommandProperty);
  return v.isValid() ? v.toInt() : 0;
}

QAction* NewCommand(QWidget* parent, const QString& text, int id) {
  auto* action = new QAction(text, parent);
  SetCommandId(action, id);
  return action;
}

QAction* FindCommand(const QList<QAction*>& actions, int id) {
  for (QAction* action : actions) {
    if (!action) continue;
    // CommandId gives 0 for an action without an id, so a search for 0 must match nothing.
    if (CommandId(action) == id && id != 0) return action;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindCommand(sub->actions(), id)) return found;
    }
  }
  return nullptr;
}

QAction* FindCommand(const QWidget* widget, int id) {
  return widget ? FindCommand(widget->actions(), id) : nullptr;
}

void DisableCloseCommand(QWidget* window) {
  auto* sub = dynamic_cast<QMdiSubWindow*>(window);
  if (!sub) return;
  // The title bar's close button goes with the system-menu button it belongs to;
  // minimise and maximise stay.
  const Qt::WindowFlags wanted =
      Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
  // Changing window flags hides a visible widget, so flags that already match are left alone.
  if (sub->windowFlags() != wanted) sub->setWindowFlags(wanted);
  if (QMenu* menu = sub->systemMenu()) {
    for (QAction* action : menu->actions()) {
      if (action->shortcut() == QKeySequence(QKeySequence::Close)) action->setEnabled(false);
    }
  }
}

}  // namespace widgetextras
