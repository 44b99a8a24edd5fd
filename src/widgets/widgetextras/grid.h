#pragma once
#include <QAbstractScrollArea>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPen>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

class TGrid;

// One cell of a grid: its text, alignment (0 left, 2 right, 6 centre), text
// colour and indices into the grid's brush and font tables (-1: none).
struct TCell {
  std::string text;
  bool hasText = false;
  short alignment = 2;
  QColor textColor;
  int brushIndex = -1;
  int fontIndex = -1;
};

// The in-place editor of a grid: a single-line editor without border that
// turns Enter, Escape and the arrow keys, and the loss of the focus, into
// notifications to its grid.
class TSubEdit : public QLineEdit {
 public:
  static constexpr int kId = 201;
  enum Code {
    Enter = 2025,
    Escape = 2026,
    Down = 2027,
    Up = 2028,
    Left = 2029,
    Right = 2030,
    KillFocus = 2031
  };
  explicit TSubEdit(TGrid* grid, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TGrid* m_grid;
};

// A spreadsheet-like table of text cells. Row 0 and column 0 are header cells
// drawn as raised buttons; the other cells are body cells with their own
// background, text colour, font and alignment. The active cell moves with the
// mouse or the arrow keys; typing, F2 or a double click edit it in place;
// scrolling goes by whole columns and rows; column borders in the header row
// are dragged to change widths (at least 25 pixels).
class TGrid : public QAbstractScrollArea {
 public:
  static constexpr int kMinColumnWidth = 25;

  TGrid(QWidget* parent, int id, int columns, int rows);
  ~TGrid() override;

  void SetColCount(int columns);
  void SetRowCount(int rows);
  // A grid that only shows its cells opens no editor.
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }
  int GetColCount() const { return m_cols; }
  int GetRowCount() const { return m_rows; }

  // Cell access: invalid coordinates change nothing (a debug message names them).
  int GetCellText(int row, int col, char* buffer, int size) const;
  bool SetCellText(int row, int col, const char* text);
  const char* GetCellTextPtr(int row, int col) const;
  TCell* GetCell(int row, int col) const;
  TCell* GetCell(int index) const;
  int GetCellIndex(int row, int col) const;
  void GetCellPosition(int index, int& row, int& col) const;
  short GetCellTextAlign(int row, int col) const;
  void SetCellTextAlign(int row, int col, short alignment);
  QColor GetCellTextColor(int row, int col) const;
  void SetCellTextColor(int row, int col, const QColor& color);
  // The first equal font of the table, else a new one; the index, -1 for invalid.
  int SetCellFont(int row, int col, const QFont& font);
  void SetCellFont(int row, int col, int fontIndex);
  const QFont* GetCellFont(int row, int col) const;
  void SetCellBrush(int row, int col, const QBrush& brush);
  int SetCellColor(int row, int col, const QColor& color);
  void SetCellColor(int row, int col, int brushIndex);
  const QBrush* GetCellBrush(int row, int col) const;
  QColor GetCellColor(int row, int col) const;
  int HeightInPixels(int points) const;
  int BrushCount() const { return static_cast<int>(m_brushes.size()); }
  int FontCount() const { return static_cast<int>(m_fonts.size()); }

  int GetActiveRow() const { return m_activeRow; }
  int GetActiveCol() const { return m_activeCol; }
  int GetColWidth(int col) const { return col >= 0 && col < m_cols ? m_colWidths[col] : 0; }
  int GetRowHeight(int row) const { return row >= 0 && row < m_rows ? m_rowHeights[row] : 0; }
  TSubEdit* GetEditor() const { return m_editor; }
  int GetHPos() const;
  int GetVPos() const;
  // The client rectangle of a cell as it is drawn now (empty when scrolled away).
  QRect CellRect(int row, int col) const;
  // The column whose border lies under x in the header row, or -1.
  int IsSplitLine(int x, int y) const;

  void MoveActiveCellUp();
  void MoveActiveCellDown();
  void MoveActiveCellLeft();
  void MoveActiveCellRight();
  bool UpdateActiveCellPos(const QPoint& point);
  void AdjustScrollBars();
  void InitializeCells();
  // A notification of the editor (TSubEdit::Code).
  void EvHandleChildMessages(int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool Valid(int row, int col) const;
  void AllocateCells();
  void CellEntry(QPainter& dc, int row, int col, QRect rect);
  void DrawHeaderCell(QPainter& dc, const QRect& rect, int row, int col, bool raised);
  void OpenEditor(bool withText);
  void PlaceEditor();
  // The cell under a body point; false beyond the last column or row.
  bool CellAt(const QPoint& point, int& row, int& col) const;
  int ColLeft(int col) const;
  int RowTop(int row) const;
  void Touch(int oldRow, int oldCol);

  int m_cols;
  int m_rows;
  int m_activeRow = 1, m_activeCol = 1;
  int m_prevRow = 1, m_prevCol = 1;
  int m_defaultRowHeight = 0;
  int m_defaultColWidth = 0;
  bool m_resizing = false;
  bool m_lines = true;
  bool m_readOnly = false;
  int m_dragOrigin = 0;
  int m_dragLimit = 0;
  int m_resizedCol = -1;
  QColor m_background = QColor(192, 192, 192);
  QPen m_gridPen;
  std::vector<QBrush> m_brushes;
  std::vector<QFont> m_fonts;
  std::vector<int> m_rowHeights;
  std::vector<int> m_colWidths;
  std::vector<TCell> m_cells;
  TSubEdit* m_editor = nullptr;
  bool m_inNotification = false;
};
