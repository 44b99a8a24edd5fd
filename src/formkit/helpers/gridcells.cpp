#include "formkit/helpers/gridcells.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

namespace formkit {

QTableWidget* MakeNumberGrid(QWidget* parent, char const* name, int columns, int rows, int w, int h) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->horizontalHeader()->setDefaultSectionSize(w);
  grid->verticalHeader()->setDefaultSectionSize(h);
  grid->horizontalHeader()->setMinimumSectionSize(std::min(w, 16));
  grid->verticalHeader()->setMinimumSectionSize(std::min(h, 12));
  grid->verticalHeader()->setFixedWidth(w);
  grid->horizontalHeader()->setFixedHeight(h);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SetGridSize(grid, columns, rows);
  return grid;
}

void SetGridSize(QTableWidget* grid, int columns, int rows) {
  const int c = std::max(columns - 1, 0);
  const int r = std::max(rows - 1, 0);
  // A refill never leaves numbers of an earlier layout behind.
  grid->clearContents();
  grid->setColumnCount(c);
  grid->setRowCount(r);
  grid->setHorizontalHeaderLabels(QStringList(c, QString()));
  grid->setVerticalHeaderLabels(QStringList(r, QString()));
}

int GridColumns(QTableWidget const* grid) { return grid->columnCount() + 1; }
int GridRows(QTableWidget const* grid) { return grid->rowCount() + 1; }

QString GridCell(QTableWidget const* grid, int column, int row) {
  if (column < 1 || row < 1) return {};
  QTableWidgetItem const* item = grid->item(row - 1, column - 1);
  return item ? item->text() : QString();
}

void SetGridCell(QTableWidget* grid, int column, int row, QString const& text) {
  if (column < 1 || row < 1 || column >= GridColumns(grid) || row >= GridRows(grid)) return;
  QTableWidgetItem* item = grid->item(row - 1, column - 1);
  if (!item) grid->setItem(row - 1, column - 1, item = new QTableWidgetItem);
  item->setText(text);
}

}  // namespace formkit
