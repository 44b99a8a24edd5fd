/*
 * The picker's mouse handlers turn the pointer position into a chosen size, held in the chosen
 * column and row counts, which painting and the label both show. Moves update those counts, a
 * press starts tracking, and the release reports the result to the parent and closes the window.
 * Each resize lays out the label and mouse area anew, so growing the grid during a drag keeps both
 * in step.
 */
#include "widgets/widgetextras/tablewnd.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pdialog.h"

TTableWnd::TTableWnd(QWidget* parent, const QPoint& screenPos, int maxColumns, int maxRows,
                     int visibleColumns, int visibleRows, unsigned int notifyMessage, int dpi)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_maxCols(maxColumns),
      m_maxRows(maxRows),
      m_visibleCols(std::max(1, visibleColumns)),
      m_visibleRows(std::max(1, visibleRows)),
      m_notify(notifyMessage),
      m_cell(dpi < 101 ? 22 : 44),
      m_labelHeight(dpi < 101 ? 20 : 40),
      m_owner(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  m_background = QBrush(palette().color(QPalette::Dark));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(dpi < 101 ? 14 : 28);
  font.setWeight(QFont::Normal);
  m_label = new QLabel(this);
  widgetextras::SetItemId(m_label, kLabelId);
  m_label->setFont(font);
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setGeometry(0, 0, 10, dpi > 100 ? 20 : 10);
  setGeometry(QRect(screenPos, CalcSize(m_visibleCols, m_visibleRows)));
}

TTableWnd::~TTableWnd() = default;

// The 4 extra pixels are the 2-pixel margin on both sides. With 22-pixel cells, 5 columns by 4
// rows give 5 * 22 + 4 = 114 by 4 * 22 + 20 + 4 = 112.
QSize TTableWnd::CalcSize(int columns, int rows) const {
  return QSize(columns * m_cell + 4, rows * m_cell + m_labelHeight + 4);
}

QString TTableWnd::LabelText() const { return m_label->text(); }
const QFont& TTableWnd::LabelFont() const { return m_label->font(); }

void TTableWnd::MoveStatic() {
  // This area includes the label strip, so the pointer over the label still counts as inside.
  m_gridRect = rect().adjusted(2, 2, -2, -2);
  QRect label = rect().adjusted(2, 2, -2, -2);
  label.setTop(label.bottom() + 1 - m_cell + 4);
  m_label->setGeometry(label);
}

void TTableWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  MoveStatic();
}

void TTableWnd::SetLabel(int columns, int rows) {
  m_label->setText(QString::asprintf("  %d x %d ", columns, rows));
}

void TTableWnd::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  dc.fillRect(rect(), m_background);
  dc.setPen(Qt::black);
  for (int r = 0; r < m_visibleRows; ++r)
    for (int c = 0; c < m_visibleCols; ++c) {
      const QRect square(2 + c * m_cell, 2 + r * m_cell, m_cell, m_cell);
      dc.setBrush(r < m_chosenRows && c < m_chosenCols ? QColor(0, 0, 128) : QColor(Qt::white));
      dc.drawRect(square.adjusted(1, 1, -2, -2));
    }
}

void TTableWnd::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A pop-up also receives presses made outside it, so the position has to be tested first.
  if (!rect().contains(p)) {
    close();  // a click elsewhere
    return;
  }
  if (event->button() == Qt::LeftButton && m_gridRect.contains(p)) m_tracking = true;
}

void TTableWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool inside = m_gridRect.contains(p);
  if ((!m_tracking && !inside) || (m_tracking && (p.x() < m_gridRect.left() || p.y() < m_gridRect.top()))) {
    m_chosenCols = m_chosenRows = 0;
    m_label->setText(QStringLiteral("Cancel"));
    update();
    return;
  }
  if (inside) {
    m_chosenCols = std::min((p.x() - m_gridRect.left()) / m_cell + 1, m_visibleCols);
    // The clamp matters over the label: with 4 rows of 22 pixels, y = 100 gives 98 / 22 + 1 = 5,
    // which is cut to 4.
    m_chosenRows = std::min((p.y() - m_gridRect.top()) / m_cell + 1, m_visibleRows);
  } else {
    // Each move event past an edge adds at most one column and one row; at the maxima the choice
    // stays as it is.
    const bool right = p.x() > m_gridRect.right();
    const bool below = p.y() > m_gridRect.bottom();
    bool grown = false;
    if (right && m_visibleCols < m_maxCols) {
      ++m_visibleCols;
      grown = true;
    }
    if (below && m_visibleRows < m_maxRows) {
      ++m_visibleRows;
      grown = true;
    }
    if (!grown) return;
    resize(CalcSize(m_visibleCols, m_visibleRows));
    if (right) ++m_chosenCols;
    if (below) ++m_chosenRows;
    m_chosenCols = std::min(m_chosenCols, m_visibleCols);
    m_chosenRows = std::min(m_chosenRows, m_visibleRows);
  }
  update();
  SetLabel(m_chosenCols, m_chosenRows);
}

void TTableWnd::mouseReleaseEvent(QMouseEvent*) {
  // A release without a press on the grid, such as that of a button held when the picker opened,
  // must not close it.
  if (!m_tracking) return;
  m_tracking = false;
  if (m_chosenCols > 0 && m_chosenRows > 0 && m_owner) {
    // 3 columns and 2 rows are packed as 0x00020003.
    const quintptr choice = (static_cast<quintptr>(m_chosenCols) & 0xFFFF) |
                            ((static_cast<quintptr>(m_chosenRows) & 0xFFFF) << 16);
    // Posting hands the event to Qt, which delivers it later and deletes it.
    QCoreApplication::postEvent(m_owner, new widgetextras::MessageEvent(m_notify, choice, 0));
  }
  close();
}
