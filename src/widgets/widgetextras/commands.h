#pragma once
#include <QList>

class QAction;
class QWidget;

namespace widgetextras {

// Menu items and tool buttons carry the numeric command identifier of the
// command they start (0: none), so that a command is found and forwarded by
// number wherever its action lives.
void SetCommandId(QAction* action, int id);
int CommandId(const QAction* action);

// A new action with that text and command identifier, owned by parent.
QAction* NewCommand(QWidget* parent, const QString& text, int id);

// The first action with that command identifier among the actions, searching
// the sub-menus too; null when none.
QAction* FindCommand(const QList<QAction*>& actions, int id);
// The same among the actions of a widget (a menu bar, a menu, a toolbar).
QAction* FindCommand(const QWidget* widget, int id);

// Makes the window unclosable by the user: for an MDI child window, the close
// button of its title bar goes (with the system-menu button, which the desktop
// style draws together with it) and the Close item of its system menu is
// greyed. The program still closes it.
void DisableCloseCommand(QWidget* window);

}  // namespace widgetextras
