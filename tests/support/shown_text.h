#pragma once
// The text a list view draws in a cell: its text elided the way the view
// elides (its elide mode) to the room the cell leaves for it, as Qt's item
// delegate does (the style's focus-frame margin and one pixel on each side).
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

namespace qextest {

inline QString ShownText(QTreeWidget* view, QTreeWidgetItem* item, int column) {
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  int room = view->columnWidth(column) - 2 * margin;
  // A column past the viewport's right edge shows only what is in sight.
  const int left = view->header()->sectionViewportPosition(column);
  room = std::min(room, view->viewport()->width() - left - 2 * margin);
  return QFontMetrics(view->font()).elidedText(item->text(column), view->textElideMode(), std::max(room, 0));
}

}  // namespace qextest
