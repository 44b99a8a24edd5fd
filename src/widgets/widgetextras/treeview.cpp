/*
 * The tree stores each box as Qt's check state on column 0 and translates it to and from the image
 * numbers its owner uses. A left-button release is first handled by the base class and then
 * reported to the notify window, which is the parent until another is set.
 */
#include "widgets/widgetextras/treeview.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "widgets/widgetextras/messageevent.h"

// The style and module are accepted but not used; the identifier serves as object name and message
// number.
PTreeView::PTreeView(QWidget* parent, int id, int x, int y, int width, int height, unsigned long /*style*/,
                     PModule* /*module*/)
    : QTreeWidget(parent), m_notify(parent), m_message(id) {
  setObjectName(QString::number(id));
  setGeometry(x, y, width, height);
  Prepare();
}

PTreeView::PTreeView(QWidget* parent, int resourceId, PModule* /*module*/)
    : QTreeWidget(parent), m_notify(parent), m_message(resourceId) {
  setObjectName(QString::number(resourceId));
  Prepare();
}

PTreeView::~PTreeView() = default;

int PTreeView::Prepare() {
  // The boxes are the desktop style's own tri-state check boxes.
  setHeaderHidden(true);
  setColumnCount(1);
  return 1;
}

void PTreeView::SetCheckImage(QTreeWidgetItem* item, int image) {
  if (!item) return;
  switch (image) {
    case BoxNone:
      item->setCheckState(0, Qt::Unchecked);
      break;
    case BoxAll:
      item->setCheckState(0, Qt::Checked);
      break;
    case BoxSome:
      item->setCheckState(0, Qt::PartiallyChecked);
      break;
    default:
      // Other numbers remove the box: an invalid value clears the state, and dropping the flag
      // stops the user from toggling it.
      item->setData(0, Qt::CheckStateRole, QVariant());
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      return;
  }
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
}

int PTreeView::GetCheckImage(const QTreeWidgetItem* item) {
  if (!item) return NoBox;
  const QVariant value = item->data(0, Qt::CheckStateRole);
  // An item that was never given a state has no valid value here, which is told apart from an
  // unticked box.
  if (!value.isValid()) return NoBox;
  switch (static_cast<Qt::CheckState>(value.toInt())) {
    case Qt::Unchecked:
      return BoxNone;
    case Qt::Checked:
      return BoxAll;
    case Qt::PartiallyChecked:
      return BoxSome;
  }
  return NoBox;
}

void PTreeView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first so that the receiver reads the new state; the guarded pointer is
  // tested afterwards because it turns null if the window is destroyed.
  QTreeWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && m_notify)
    widgetextras::SendWindowMessage(m_notify, static_cast<unsigned int>(m_message), 0, 0);
}
