#pragma once
// The measure sheet and the measure cursor of the trace windows. The sheet is
// a table drawn at the right edge of a trace window: one column for each
// selected measure of the window's measure manager (the first one rightmost),
// one cell for each channel, level with the channel's trace. The measure
// cursor is a pair of draggable time bars over the traces whose positions are
// the manager's cursors; every move redraws the sheet. The sheet copies
// itself to the clipboard as tab-separated text with the two cursor times.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewers/shared/measures/measmanager.h"
#include "widgets/widgetextras/indicators.h"

class ChnType;
class QPainter;
class QWidget;

class MeasView {
 public:
  static constexpr int kMaxColumns = 4;
  // A cell text holds at most 11 characters.
  static constexpr size_t kCellText = 12;
  // The width a sheet too narrow to draw still reserves.
  static constexpr int kNarrowExtent = 20;

  struct Row {
    ChnType const* channel = nullptr;
    std::array<double, kMaxColumns> value{};
    std::array<std::array<char, kCellText>, kMaxColumns> text{};
    std::array<QPoint, kMaxColumns> anchor{};  // right end of the cell's text
  };

  MeasView(QWidget* parent, MeasManager* manager);
  ~MeasView();
  MeasView(MeasView const&) = delete;
  MeasView& operator=(MeasView const&) = delete;

  void Size(QPainter& dc, QFont const& font, QRect const& rect);
  void SetFont(QFont const& font);
  int ComputeExtent(QPainter& dc);
  void SetStartPoint(QPainter& dc);
  void SetTopOffset(int offset) { m_topOffset = offset; }
  int GetTotExtent() const;
  void Draw(QPainter& dc);
  void ClearSheet(QPainter& dc);
  void SetCursors(int a, int b);
  void SetBackColor(QColor const& color) { m_backColor = color; }
  void UpdateMeasure(QPainter& dc, int a, int b);
  // The y of each channel's trace; rows follow in montage order.
  void SetVertPos(std::map<ChnType const*, int> const& positions);
  // The sheet as the clipboard gets it.
  std::string GetClipboardText() const;
  void CopyToClipboard();

  std::vector<Row> const& GetRows() const { return m_rows; }
  int GetColumnWidth() const { return m_columnWidth; }
  bool IsDrawingEnabled() const { return m_drawingEnabled; }
  MeasManager* GetManager() const { return m_manager; }
  // The text of a cell for a value: "%8.2f", "%8.2e" above 9999 in size, "****"
  // for no value; never longer than a cell.
  static void FormatValue(double value, std::array<char, kCellText>& text);

 private:
  std::vector<MyMeasBase*> Selected() const;
  // Draws text with its top right corner at the point.
  void DrawRight(QPainter& dc, QPoint const& at, std::string const& text) const;
  struct CellGlyphs;
  // The glyphs of the cell texts' characters in the painter's font, or null
  // when that font does not set such texts glyph after glyph.
  CellGlyphs* GlyphsFor(QPainter& dc);
  // A cell's text with its top right corner at the point.
  void DrawCell(QPainter& dc, CellGlyphs* glyphs, QPoint const& at, char const* text);

  QWidget* m_parent;        // not owned
  MeasManager* m_manager;   // not owned
  std::vector<Row> m_rows;  // montage order
  int m_topOffset = 0;
  int m_columnWidth = 1;
  bool m_drawingEnabled = true;
  std::array<QPoint, 2 * kMaxColumns> m_header{};
  std::unique_ptr<QFont> m_font;
  QRect m_rect;
  QColor m_backColor = QColor(255, 255, 255);
  std::unique_ptr<CellGlyphs> m_glyphs;
};

class MeasCursor : public Cursors2 {
 public:
  MeasCursor(QWidget* window, MeasManager* manager, int first, int pageLength, QRect const& grid, int rate,
             int viewStart, QStatusBar* statusBar);
  ~MeasCursor() override;
  void ReDraw(QPainter& dc);
  // Moves a caught bar and measures again; true when a bar was being dragged.
  bool LeftMouseMove(QWidget& window, QPoint const& point);
  int SetBorder(int top);
  MeasView& GetView() { return m_view; }

 private:
  MeasView m_view;
};

// Runs the measure selection dialog over the manager: IDOK (1) or IDCANCEL (2).
class PModule;
int SetMeasureDlg(QWidget* parent, MeasManager* manager, PModule* module = nullptr);
