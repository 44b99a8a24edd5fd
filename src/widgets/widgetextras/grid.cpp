/*
 * Draws and edits a table of text cells whose row 0 and column 0 are fixed headers. Cells lie row
 * by row in one array and refer to shared fonts and brushes by index. The scroll bars count whole
 * columns and rows, and ColLeft, RowTop and CellRect turn that position into pixels for painting,
 * hit tests and the editor. A single line editor is laid over the active cell; its keys and loss
 * of focus arrive in EvHandleChildMessages, which stores the text before the active cell moves.
 * Moves change the active cell first and then call Touch, which updates the header fonts, the
 * editor's place and the picture.
 */
#include "widgets/widgetextras/grid.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QtDebug>
#include <cstring>

#include "platform/os/muldiv.h"
#include "widgets/widgetextras/pdialog.h"

namespace {

// Any alignment value other than these two is drawn right-aligned by CellEntry.
constexpr short kAlignLeft = 0;
constexpr short kAlignCenter = 6;
// A column border is hit within this many pixels.
constexpr int kSplitReach = 1;
// Positions left of this never count as a border, so the outer left edge cannot be dragged.
constexpr int kSplitStart = 3;

// Falls back to 96 when there is no GUI application, no screen or a resolution that is not
// positive. The added 0.5 rounds to the nearest: 95.6 gives 96.
int ScreenDpiY() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  return dpi > 0 ? dpi : 96;
}

}  // namespace

// --- editor -------------------------------------------------------------------------

TSubEdit::TSubEdit(TGrid* grid, QWidget* parent) : QLineEdit(parent), m_grid(grid) {
  widgetextras::SetItemId(this, kId);
  setFrame(false);
  hide();
}

// Left and Right leave the cell instead of moving the text cursor. Keys not listed keep their
// usual line edit meaning.
void TSubEdit::keyPressEvent(QKeyEvent* event) {
  int code = 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      code = Enter;
      break;
    case Qt::Key_Escape:
      code = Escape;
      break;
    case Qt::Key_Down:
      code = Down;
      break;
    case Qt::Key_Up:
      code = Up;
      break;
    case Qt::Key_Left:
      code = Left;
      break;
    case Qt::Key_Right:
      code = Right;
      break;
    default:
      QLineEdit::keyPressEvent(event);
      return;
  }
  event->accept();
  m_grid->EvHandleChildMessages(code);
}

void TSubEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Losing the focus while open, for instance by a click on the grid, ends the entry and keeps its
  // text.
  if (isVisible()) m_grid->EvHandleChildMessages(KillFocus);
}

// --- grid ----------------------------------------------------------------------------

TGrid::TGrid(QWidget* parent, int id, int columns, int rows)
    : QAbstractScrollArea(parent), m_cols(std::max(2, columns)), m_rows(std::max(2, rows)) {
  widgetextras::SetItemId(this, id);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves would arrive only with a button held, and the cursor could not change
  // over a column border.
  viewport()->setMouseTracking(true);
  // This promises Qt that each paint covers the whole viewport; paintEvent keeps the promise by
  // filling the area first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_gridPen = QPen(palette().color(QPalette::Button), 1);

  QFont normal(QStringLiteral("Verdana"));
  // HeightInPixels returns a negative height, while setPixelSize needs a positive one.
  normal.setPixelSize(-HeightInPixels(8));
  QFont bold = normal;
  bold.setBold(true);
  // The order matters: index 0 is the normal font and index 1 the bold one that marks the headers
  // of the active cell. Likewise brush 0 is for headers and brush 1 for other cells.
  m_fonts = {normal, bold};
  const QFontMetrics metrics(normal);
  m_defaultColWidth = 5 * metrics.maxWidth();
  // One and a half text lines: a font height of 14 gives rows of 21.
  m_defaultRowHeight = metrics.height() * 3 / 2;
  m_brushes = {QBrush(palette().color(QPalette::Button)), QBrush(palette().color(QPalette::Base))};
  m_editor = new TSubEdit(this, viewport());
  m_editor->setFont(normal);
  // Fonts, brushes, default sizes and the editor must exist by now, because the setup uses them.
  AllocateCells();
  InitializeCells();
}

TGrid::~TGrid() = default;

void TGrid::AllocateCells() {
  // Replaces the whole array, so all texts, colours and alignments are lost. Cell (row, col) lies
  // at col + row * m_cols.
  m_cells.assign(static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows), TCell{});
  for (TCell& cell : m_cells) cell.textColor = palette().color(QPalette::Text);
  m_rowHeights.assign(static_cast<size_t>(m_rows), m_defaultRowHeight);
  m_colWidths.assign(static_cast<size_t>(m_cols), m_defaultColWidth);
}

// Resets sizes, fonts and brushes, but keeps texts and text colours. Alignment is set for header
// cells only.
void TGrid::InitializeCells() {
  std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
  std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
  for (int r = 0; r < m_rows; ++r)
    for (int c = 0; c < m_cols; ++c) {
      TCell& cell = m_cells[static_cast<size_t>(c + r * m_cols)];
      cell.fontIndex = 0;
      if (r == 0 || c == 0) {
        cell.alignment = kAlignCenter;
        cell.brushIndex = 0;
      } else {
        cell.brushIndex = 1;
      }
    }
  // The headers of the active cell are bold.
  SetCellFont(m_activeRow, 0, 1);
  SetCellFont(0, m_activeCol, 1);
  AdjustScrollBars();
  viewport()->update();
}

void TGrid::SetColCount(int columns) {
  m_cols = std::max(2, columns);
  // The active cell goes back to (1, 1) before the scroll bars move. Moving them can reach
  // PlaceEditor while the size arrays still have their old length, and index 1 exists in them
  // because there are at least two rows and columns.
  m_activeRow = m_activeCol = m_prevRow = m_prevCol = 1;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  AllocateCells();
  InitializeCells();
}

void TGrid::SetRowCount(int rows) {
  m_rows = std::max(2, rows);
  // As in SetColCount, the active cell is reset before scrolling, and all cell contents are
  // discarded.
  m_activeRow = m_activeCol = m_prevRow = m_prevCol = 1;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  AllocateCells();
  InitializeCells();
}

bool TGrid::Valid(int row, int col) const {
  if (row >= 0 && row < m_rows && col >= 0 && col < m_cols) return true;
  qDebug("Cell page index (%d, %d) is invalid.", row, col);
  return false;
}

// Gives a writable cell even from a const grid, or null outside the grid. The pointer lasts until
// the next change of the row or column count.
TCell* TGrid::GetCell(int row, int col) const {
  if (!Valid(row, col)) return nullptr;
  return const_cast<TCell*>(&m_cells[static_cast<size_t>(col + row * m_cols)]);
}

TCell* TGrid::GetCell(int index) const {
  if (index < 0 || index >= static_cast<int>(m_cells.size())) return nullptr;
  return const_cast<TCell*>(&m_cells[static_cast<size_t>(index)]);
}

int TGrid::GetCellIndex(int row, int col) const { return Valid(row, col) ? col + row * m_cols : -1; }

void TGrid::GetCellPosition(int index, int& row, int& col) const {
  if (index < 0 || index >= static_cast<int>(m_cells.size())) {
    qDebug("Cell index %d is invalid.", index);
    row = col = -1;
    return;
  }
  // The inverse of GetCellIndex: with 5 columns, index 13 is row 2, column 3, and 3 + 2 * 5 is 13
  // again.
  row = index / m_cols;
  col = index % m_cols;
}

// Returns the bytes copied without the terminator, at most size - 1: a text of 10 bytes in a
// buffer of 8 gives 7. When it returns 0 for a missing cell or text, the buffer is left untouched.
int TGrid::GetCellText(int row, int col, char* buffer, int size) const {
  const TCell* cell = GetCell(row, col);
  if (!cell || !cell->hasText || !buffer || size <= 0) return 0;
  const int n = std::min(static_cast<int>(cell->text.size()), size - 1);
  std::memcpy(buffer, cell->text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

bool TGrid::SetCellText(int row, int col, const char* text) {
  TCell* cell = GetCell(row, col);
  if (!cell) return false;
  // Null means no text at all, an empty string a text of length 0; GetCellTextPtr returns null for
  // the first and "" for the second.
  cell->hasText = text != nullptr;
  cell->text = text ? text : "";
  viewport()->update();
  return true;
}

// The pointer refers to the cell's own string and is good until that text or the grid size
// changes.
const char* TGrid::GetCellTextPtr(int row, int col) const {
  const TCell* cell = GetCell(row, col);
  return cell && cell->hasText ? cell->text.c_str() : nullptr;
}

short TGrid::GetCellTextAlign(int row, int col) const {
  const TCell* cell = GetCell(row, col);
  return cell ? cell->alignment : 0;
}

// Asks for no repaint; the change shows with the next one. The same holds for the setters of text
// colour, font and brush.
void TGrid::SetCellTextAlign(int row, int col, short alignment) {
  if (TCell* cell = GetCell(row, col)) cell->alignment = alignment;
}

QColor TGrid::GetCellTextColor(int row, int col) const {
  const TCell* cell = GetCell(row, col);
  return cell ? cell->textColor : palette().color(QPalette::Text);
}

void TGrid::SetCellTextColor(int row, int col, const QColor& color) {
  if (TCell* cell = GetCell(row, col)) cell->textColor = color;
}

// Cells with equal fonts share one entry, and a new font is appended, so indices handed out
// earlier stay valid. Returns the index, or -1 for a cell outside the grid.
int TGrid::SetCellFont(int row, int col, const QFont& font) {
  TCell* cell = GetCell(row, col);
  if (!cell) return -1;
  auto same = std::find(m_fonts.begin(), m_fonts.end(), font);
  if (same == m_fonts.end()) {
    m_fonts.push_back(font);
    // Appending may invalidate iterators, so the position is taken afresh.
    same = m_fonts.end() - 1;
  }
  cell->fontIndex = static_cast<int>(same - m_fonts.begin());
  return cell->fontIndex;
}

void TGrid::SetCellFont(int row, int col, int fontIndex) {
  TCell* cell = GetCell(row, col);
  // An index outside the font list is ignored and the cell keeps its font.
  if (cell && fontIndex >= 0 && fontIndex < FontCount()) cell->fontIndex = fontIndex;
}

const QFont* TGrid::GetCellFont(int row, int col) const {
  const TCell* cell = GetCell(row, col);
  if (!cell || cell->fontIndex < 0 || cell->fontIndex >= FontCount()) return nullptr;
  return &m_fonts[static_cast<size_t>(cell->fontIndex)];
}

void TGrid::SetCellBrush(int row, int col, const QBrush& brush) {
  TCell* cell = GetCell(row, col);
  if (!cell) return;
  auto same = std::find_if(m_brushes.begin(), m_brushes.end(), [&brush](const QBrush& b) {
    // Brushes count as equal by style and colour alone; other properties such as a texture take no
    // part.
    return b.style() == brush.style() && b.color() == brush.color();
  });
  if (same == m_brushes.end()) {
    m_brushes.push_back(brush);
    same = m_brushes.end() - 1;
  }
  cell->brushIndex = static_cast<int>(same - m_brushes.begin());
}

int TGrid::SetCellColor(int row, int col, const QColor& color) {
  TCell* cell = GetCell(row, col);
  if (!cell) return -1;
  SetCellBrush(row, col, QBrush(color));
  // SetCellBrush has written the index into this same cell, so it can be read back here.
  return cell->brushIndex;
}

void TGrid::SetCellColor(int row, int col, int brushIndex) {
  TCell* cell = GetCell(row, col);
  if (cell && brushIndex >= 0 && brushIndex < BrushCount()) cell->brushIndex = brushIndex;
}

const QBrush* TGrid::GetCellBrush(int row, int col) const {
  const TCell* cell = GetCell(row, col);
  if (!cell || cell->brushIndex < 0 || cell->brushIndex >= BrushCount()) return nullptr;
  return &m_brushes[static_cast<size_t>(cell->brushIndex)];
}

QColor TGrid::GetCellColor(int row, int col) const {
  const QBrush* brush = GetCellBrush(row, col);
  return brush ? brush->color() : palette().color(QPalette::Base);
}

// Negative, as font heights counted without leading are given: 9 points at 96 dpi are 9 * 96 / 72
// = 12 pixels, returned as -12.
int TGrid::HeightInPixels(int points) const { return -MulDiv(points, ScreenDpiY(), 72); }

// --- geometry ----------------------------------------------------------------------------

int TGrid::GetHPos() const { return horizontalScrollBar()->value(); }
int TGrid::GetVPos() const { return verticalScrollBar()->value(); }

// The scroll position is the number of columns hidden behind the header column. With widths 40,
// 60, 60, 60 and position 1, column 1 is hidden and gives -1, column 2 starts at 40 and column 3
// at 100.
int TGrid::ColLeft(int col) const {
  if (col == 0) return 0;
  if (col <= GetHPos()) return -1;
  int x = m_colWidths[0];
  for (int c = GetHPos() + 1; c < col; ++c) x += m_colWidths[static_cast<size_t>(c)];
  return x;
}

int TGrid::RowTop(int row) const {
  if (row == 0) return 0;
  if (row <= GetVPos()) return -1;
  int y = m_rowHeights[0];
  for (int r = GetVPos() + 1; r < row; ++r) y += m_rowHeights[static_cast<size_t>(r)];
  return y;
}

QRect TGrid::CellRect(int row, int col) const {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return {};
  const int x = ColLeft(col);
  const int y = RowTop(row);
  // A cell scrolled behind the headers yields an empty rectangle, which callers test with isEmpty.
  // A cell beyond the right or bottom edge still gets a rectangle.
  if (x < 0 || y < 0) return {};
  return QRect(x, y, m_colWidths[static_cast<size_t>(col)], m_rowHeights[static_cast<size_t>(row)]);
}

// Finds data cells only: a point over a header is counted to the first visible row or column, so
// callers rule out headers first. A right edge belongs to the next column: with widths 40, 60, 60
// unscrolled, x = 100 is column 2. On false, row or col may be one past the end.
bool TGrid::CellAt(const QPoint& point, int& row, int& col) const {
  int x = m_colWidths[0];
  col = GetHPos() + 1;
  while (col < m_cols && x + m_colWidths[static_cast<size_t>(col)] <= point.x())
    x += m_colWidths[static_cast<size_t>(col++)];
  int y = m_rowHeights[0];
  row = GetVPos() + 1;
  while (row < m_rows && y + m_rowHeights[static_cast<size_t>(row)] <= point.y())
    y += m_rowHeights[static_cast<size_t>(row++)];
  return col < m_cols && row < m_rows;
}

// Returns the column whose right border is hit in the header row, or -1. With widths 40, 60, 60
// unscrolled, x from 99 to 101 gives column 1 and x = 102 gives -1.
int TGrid::IsSplitLine(int x, int y) const {
  if (x < kSplitStart || y > m_rowHeights[0]) return -1;
  int left = 0;
  int col = 0;
  if (x >= m_colWidths[0]) {
    left = m_colWidths[0];
    col = GetHPos() + 1;
    // The reach is subtracted so that a point just past a border stays with the column on its
    // left.
    while (col < m_cols - 1 && left + m_colWidths[static_cast<size_t>(col)] < x - kSplitReach)
      left += m_colWidths[static_cast<size_t>(col++)];
  }
  const int right = left + m_colWidths[static_cast<size_t>(col)];
  if (std::abs(x - right) <= kSplitReach) return col;
  // Just right of the header column the search already stands in the first visible column. The
  // border there belongs to column 0, even when other columns are scrolled away between them.
  if (col > 0 && x - left >= 0 && x - left <= kSplitReach) return col == GetHPos() + 1 ? 0 : col - 1;
  return -1;
}

void TGrid::AdjustScrollBars() {
  const int width = viewport()->width();
  const int height = viewport()->height();
  int index = GetHPos() + 1, edge = m_colWidths[0];
  while (edge < width && index < m_cols - 1) edge += m_colWidths[static_cast<size_t>(index++)];
  // At the largest position the last column stands directly beside the header: position m_cols - 2
  // makes m_cols - 1 the first visible one.
  horizontalScrollBar()->setRange(0, m_cols - 2);
  // Position 0, a header of 40, columns of 60 and a viewport of 200 take index from 1 to 4 if
  // there are columns enough, so a page is 4.
  horizontalScrollBar()->setPageStep(std::max(1, index - GetHPos()));
  int sumW = 0;
  for (int w : m_colWidths) sumW += w;
  // A scrolled grid keeps its bar even if everything would fit, or the hidden columns could not be
  // brought back. Showing or hiding a bar changes the viewport size, which can lead back here
  // through resizeEvent.
  setHorizontalScrollBarPolicy(GetHPos() != 0 || sumW > width ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
  index = GetVPos() + 1;
  edge = m_rowHeights[0];
  while (edge < height && index < m_rows - 1) edge += m_rowHeights[static_cast<size_t>(index++)];
  verticalScrollBar()->setRange(0, m_rows - 2);
  verticalScrollBar()->setPageStep(std::max(1, index - GetVPos()));
  int sumH = 0;
  for (int h : m_rowHeights) sumH += h;
  setVerticalScrollBarPolicy(GetVPos() != 0 || sumH > height ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
}

// --- painting ------------------------------------------------------------------------------

void TGrid::CellEntry(QPainter& dc, int row, int col, QRect rect) {
  // Unchecked access: the caller must pass a cell inside the grid.
  const TCell& cell = m_cells[static_cast<size_t>(col + row * m_cols)];
  if (!cell.hasText) return;
  rect.adjust(1, 1, -1, -1);
  // Saving the painter keeps this cell's font, pen and clipping from reaching whatever is drawn
  // next.
  dc.save();
  if (cell.fontIndex >= 0 && cell.fontIndex < FontCount())
    dc.setFont(m_fonts[static_cast<size_t>(cell.fontIndex)]);
  dc.setPen(cell.textColor);
  dc.setClipRect(rect);
  Qt::Alignment align = Qt::AlignBottom;
  align |= cell.alignment == kAlignLeft     ? Qt::AlignLeft
           : cell.alignment == kAlignCenter ? Qt::AlignHCenter
                                            : Qt::AlignRight;
  dc.drawText(rect.adjusted(2, 0, -2, -2), static_cast<int>(align), QString::fromStdString(cell.text));
  dc.restore();
}

void TGrid::DrawHeaderCell(QPainter& dc, const QRect& rect, int row, int col, bool raised) {
  // Headers use brush 0 whatever brush the cell itself has. The raised flag only makes the panel
  // edge thicker, 2 pixels instead of 1.
  dc.fillRect(rect, m_brushes[0]);
  qDrawShadePanel(&dc, rect, palette(), false, raised ? 2 : 1);
  CellEntry(dc, row, col, rect);
}

void TGrid::paintEvent(QPaintEvent*) {
  QPainter dc(viewport());
  dc.setFont(m_fonts[0]);
  const QRect area = viewport()->rect();
  dc.fillRect(area, m_background);
  // Corner cell.
  const QRect corner(0, 0, m_colWidths[0] + 1, m_rowHeights[0] + 1);
  qDrawShadePanel(&dc, corner, palette(), true, 1, &m_brushes[0]);
  // A heading given to the header column ("Sensor") is shown there.
  CellEntry(dc, 0, 0, corner);
  int right = m_colWidths[0], bottom = m_rowHeights[0];
  std::vector<int> cols, rows;
  // Collects the columns at least partly in view; right ends up at the edge of the last one and
  // limits the horizontal grid lines.
  for (int c = GetHPos() + 1; c < m_cols && ColLeft(c) < area.right(); ++c) {
    cols.push_back(c);
    right = ColLeft(c) + m_colWidths[static_cast<size_t>(c)];
  }
  for (int r = GetVPos() + 1; r < m_rows && RowTop(r) < area.bottom(); ++r) {
    rows.push_back(r);
    bottom = RowTop(r) + m_rowHeights[static_cast<size_t>(r)];
  }
  for (int c : cols) DrawHeaderCell(dc, CellRect(0, c), 0, c, c == m_activeCol);
  for (int r : rows) DrawHeaderCell(dc, CellRect(r, 0), r, 0, r == m_activeRow);
  for (int r : rows)
    for (int c : cols) {
      const QRect rect = CellRect(r, c);
      if (const QBrush* brush = GetCellBrush(r, c)) dc.fillRect(rect, *brush);
      CellEntry(dc, r, c, rect);
    }
  // The lines run along the left and top edges inside the cells, so they must follow the cell
  // fills that would cover them.
  if (m_lines && !cols.empty() && !rows.empty()) {
    dc.setPen(m_gridPen);
    const int top = m_rowHeights[0], left = m_colWidths[0];
    for (int c : cols) dc.drawLine(ColLeft(c), top, ColLeft(c), bottom);
    for (int r : rows) dc.drawLine(left, RowTop(r), right, RowTop(r));
  }
  if (!m_editor->isVisible()) {
    const QRect mark = CellRect(m_activeRow, m_activeCol);
    // The active cell may be scrolled out of view, and then no frame is drawn.
    if (!mark.isEmpty()) {
      dc.setPen(QPen(palette().color(QPalette::WindowText), 2));
      dc.setBrush(Qt::NoBrush);
      dc.drawRect(mark.adjusted(2, 2, -1, -1));
    }
  }
}

// --- moving, editing -------------------------------------------------------------------------

void TGrid::Touch(int oldRow, int oldCol) {
  // The header font follows the active cell, so later paints keep it bold.
  SetCellFont(oldRow, 0, 0);
  // The old headers are reset before the new ones are set. A move within one row resets and then
  // restores the same row header, so it stays bold.
  SetCellFont(0, oldCol, 0);
  SetCellFont(m_activeRow, 0, 1);
  SetCellFont(0, m_activeCol, 1);
  PlaceEditor();
  viewport()->update();
}

void TGrid::PlaceEditor() {
  const QRect rect = CellRect(m_activeRow, m_activeCol);
  if (!rect.isEmpty()) m_editor->setGeometry(rect.adjusted(2, 2, -1, -1));
}

void TGrid::MoveActiveCellUp() {
  if (m_activeRow <= 1) return;
  // Scrolls only from the first visible row: at position 3 with row 4 active, the position becomes
  // 2 and row 3 comes into view.
  if (GetVPos() != 0 && m_activeRow - GetVPos() == 1) verticalScrollBar()->setValue(GetVPos() - 1);
  m_prevRow = m_activeRow;
  m_prevCol = m_activeCol;
  --m_activeRow;
  Touch(m_prevRow, m_prevCol);
}

void TGrid::MoveActiveCellDown() {
  if (m_activeRow >= m_rows - 1) return;
  const int perPage =
      m_rowHeights.size() > 1 && m_rowHeights[1] > 0 ? viewport()->height() / m_rowHeights[1] : 1;
  // The height of row 1 stands for all rows. With a viewport of 200 and rows of 20, perPage is 10:
  // unscrolled, leaving row 9 scrolls (9 > 8), leaving row 8 does not.
  if (m_activeRow - GetVPos() > perPage - 2) verticalScrollBar()->setValue(GetVPos() + 1);
  m_prevRow = m_activeRow;
  m_prevCol = m_activeCol;
  ++m_activeRow;
  Touch(m_prevRow, m_prevCol);
}

void TGrid::MoveActiveCellLeft() {
  if (m_activeCol <= 1) return;
  // The counterpart of MoveActiveCellUp: it scrolls when the active column is the first visible
  // one.
  if (GetHPos() != 0 && m_activeCol - GetHPos() == 1) horizontalScrollBar()->setValue(GetHPos() - 1);
  m_prevRow = m_activeRow;
  m_prevCol = m_activeCol;
  --m_activeCol;
  Touch(m_prevRow, m_prevCol);
}

void TGrid::MoveActiveCellRight() {
  if (m_activeCol >= m_cols - 1) return;
  int edge = m_colWidths[0];
  // Adds up the real widths through the column being entered. With a header of 40, columns of 60
  // and a viewport of 200, moving from column 2 to 3 needs 220, so the grid scrolls by one column.
  for (int c = GetHPos() + 1; c <= m_activeCol + 1 && c < m_cols; ++c)
    edge += m_colWidths[static_cast<size_t>(c)];
  if (edge > viewport()->width()) horizontalScrollBar()->setValue(GetHPos() + 1);
  m_prevRow = m_activeRow;
  m_prevCol = m_activeCol;
  ++m_activeCol;
  Touch(m_prevRow, m_prevCol);
}

bool TGrid::UpdateActiveCellPos(const QPoint& point) {
  int row = 0, col = 0;
  // A click beyond the last row or column leaves the active cell as it was.
  if (!CellAt(point, row, col)) return false;
  m_prevRow = m_activeRow;
  m_prevCol = m_activeCol;
  m_activeRow = row;
  m_activeCol = col;
  Touch(m_prevRow, m_prevCol);
  return true;
}

void TGrid::OpenEditor(bool withText) {
  if (m_readOnly) return;
  const char* text = GetCellTextPtr(m_activeRow, m_activeCol);
  // Without withText the editor starts empty, but the cell keeps its text until the entry is
  // stored, so Escape loses nothing.
  m_editor->setText(withText && text ? QString::fromStdString(text) : QString());
  PlaceEditor();
  m_editor->show();
  m_editor->setFocus(Qt::OtherFocusReason);
  // The repaint removes the active cell's frame, which is drawn only while the editor is hidden.
  viewport()->update();
}

void TGrid::EvHandleChildMessages(int code) {
  // Hiding the editor and moving the focus below can make it report KillFocus again; the flag
  // drops that nested call.
  if (m_inNotification && code == TSubEdit::KillFocus) return;
  if (code == TSubEdit::Escape) {
    const char* text = GetCellTextPtr(m_activeRow, m_activeCol);
    m_editor->setText(text ? QString::fromStdString(text) : QString());
  }
  // This must be read before hide(), as it decides whether there is an entry to store.
  const bool wasOpen = m_editor->isVisible();
  m_inNotification = true;
  m_editor->hide();
  setFocus(Qt::OtherFocusReason);
  m_inNotification = false;
  // The text is stored before any move (Escape restored it above).
  if (wasOpen && code != TSubEdit::Escape)
    SetCellText(m_activeRow, m_activeCol, m_editor->text().left(255).toStdString().c_str());
  // KillFocus and Escape fall to the default and leave the active cell where it is. Enter moves
  // down like the Down key.
  switch (code) {
    case TSubEdit::Enter:
    case TSubEdit::Down:
      MoveActiveCellDown();
      break;
    case TSubEdit::Up:
      MoveActiveCellUp();
      break;
    case TSubEdit::Left:
      MoveActiveCellLeft();
      break;
    case TSubEdit::Right:
      MoveActiveCellRight();
      break;
    default:
      break;
  }
  viewport()->update();
}

// --- keys, mouse, scrolling -------------------------------------------------------------------

void TGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      MoveActiveCellUp();
      return;
    case Qt::Key_Down:
      MoveActiveCellDown();
      return;
    case Qt::Key_Left:
      MoveActiveCellLeft();
      return;
    case Qt::Key_Right:
      MoveActiveCellRight();
      return;
    case Qt::Key_F2:
      OpenEditor(true);
      return;
    default:
      break;
  }
  const QString text = event->text();
  // The print test keeps control characters such as Backspace or Tab from opening the editor.
  if (!m_readOnly && !text.isEmpty() && text.at(0).isPrint()) {
    // Typing starts a new entry in the active cell.
    OpenEditor(false);
    m_editor->insert(text);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TGrid::mousePressEvent(QMouseEvent* event) {
  // Taking the focus first closes an open editor and stores its text while the old cell is still
  // active. Selecting the new cell earlier would put the text there.
  setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  if (p.x() > m_colWidths[0] && p.y() > m_rowHeights[0]) {
    UpdateActiveCellPos(p);
    return;
  }
  const int col = IsSplitLine(p.x(), p.y());
  if (event->button() == Qt::LeftButton && p.y() <= m_rowHeights[0] && col >= 0) {
    m_resizedCol = col;
    // The left edge of the dragged column, so that the pointer's x minus this is the new width.
    m_dragOrigin = col == 0 ? 0 : ColLeft(col);
    m_dragLimit = viewport()->width();
    m_resizing = true;
  }
}

void TGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_resizing) {
    // Positions that would make the column too narrow or lie beyond the viewport are skipped, and
    // the last accepted width stays.
    if (p.x() - m_dragOrigin > kMinColumnWidth - 1 && p.x() <= m_dragLimit) {
      m_colWidths[static_cast<size_t>(m_resizedCol)] = p.x() - m_dragOrigin;
      PlaceEditor();
      viewport()->repaint();
    }
  }
  viewport()->setCursor(m_resizing || IsSplitLine(p.x(), p.y()) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_resizing) return;
  const int x = static_cast<int>(event->position().x());
  // Here a too narrow width is raised to the minimum instead of skipped. With the origin at 100, a
  // release at 180 asks for a width of 80.
  m_colWidths[static_cast<size_t>(m_resizedCol)] = std::max(kMinColumnWidth, x - m_dragOrigin);
  m_resizing = false;
  m_resizedCol = -1;
  // The scroll bars are adjusted once at the end of the drag, not with each move.
  AdjustScrollBars();
  PlaceEditor();
  viewport()->repaint();
}

void TGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The header test comes first because CellAt does not exclude headers.
  if (p.x() > m_colWidths[0] && p.y() > m_rowHeights[0] && UpdateActiveCellPos(p)) OpenEditor(true);
}

// The distances are ignored: scroll positions count columns and rows, not pixels, so the view is
// repainted as a whole.
void TGrid::scrollContentsBy(int, int) {
  PlaceEditor();
  viewport()->update();
}

void TGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Page steps and the need for scroll bars depend on the viewport size.
  AdjustScrollBars();
  viewport()->update();
}

bool TGrid::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }
