#pragma once
// The number grids of the forms as string grids with one fixed row and one
// fixed column: cell (column c, row r) counts the fixed ones, which are the
// table's headers (empty unless the form names its rows and columns there).
// Writing outside the grid does nothing and reading there gives an empty text.

#include <QString>

class QTableWidget;
class QWidget;

namespace formkit {

// A grid of `columns` x `rows` cells, fixed ones included, cells w x h pixels.
QTableWidget* MakeNumberGrid(QWidget* parent, char const* name, int columns, int rows, int w, int h);
// Sizes the grid and empties every cell.
void SetGridSize(QTableWidget* grid, int columns, int rows);
int GridColumns(QTableWidget const* grid);
int GridRows(QTableWidget const* grid);
QString GridCell(QTableWidget const* grid, int column, int row);
void SetGridCell(QTableWidget* grid, int column, int row, QString const& text);

}  // namespace formkit
