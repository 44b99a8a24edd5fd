#pragma once
#include <QBrush>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;

// A pop-up with which the user picks a number of columns and rows by dragging
// over a grid of square cells: the cells from the top-left corner to the one
// under the mouse are marked, a label below gives the size ("  %d x %d "), and
// the grid grows by a column or row while the drag passes its right or bottom
// edge (up to the maxima). Releasing the button posts the notify message to the
// parent (columns in the low 16 bits of the first parameter, rows in the high
// 16 bits; a widgetextras::MessageEvent) and closes the picker; clicking
// elsewhere, or a release with an empty choice, closes it without a message.
class TTableWnd : public QWidget {
 public:
  static constexpr int kLabelId = 100;

  TTableWnd(QWidget* parent, const QPoint& screenPos, int maxColumns, int maxRows, int visibleColumns,
            int visibleRows, unsigned int notifyMessage, int dpi);
  ~TTableWnd() override;

  QSize CalcSize(int columns, int rows) const;
  int CellSize() const { return m_cell; }
  int LabelHeight() const { return m_labelHeight; }
  int ChosenColumns() const { return m_chosenCols; }
  int ChosenRows() const { return m_chosenRows; }
  int VisibleColumns() const { return m_visibleCols; }
  int VisibleRows() const { return m_visibleRows; }
  QString LabelText() const;
  const QFont& LabelFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void MoveStatic();
  void SetLabel(int columns, int rows);

  QLabel* m_label = nullptr;
  QBrush m_background;
  QRect m_gridRect;
  int m_maxCols;
  int m_maxRows;
  int m_visibleCols;
  int m_visibleRows;
  int m_chosenCols = 0;
  int m_chosenRows = 0;
  bool m_tracking = false;
  unsigned int m_notify;
  int m_cell;
  int m_labelHeight;
  QWidget* m_owner;
};
