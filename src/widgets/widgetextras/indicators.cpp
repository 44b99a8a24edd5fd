/*
 * Draws one or two vertical marker bars over a strip that shows a page of samples, and lets the
 * mouse drag them. A bar's sample number is the real state; its pixel is worked out from page and
 * strip on demand, while the catch zones are a cached copy that UpdateRegion must rebuild after a
 * change. A drag runs from MouseDown through MouseMove to MouseUp, and turns the pointer back into
 * a sample for the selected bar. The kinds at the end differ in pens, starting positions and the
 * text they write to the status fields.
 */
#include "widgets/widgetextras/indicators.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/os/muldiv.h"

namespace {

// A status field eight characters wide, recessed, its text centred.
QLabel* MakeField(QStatusBar* bar, int bar_index) {
  auto* label = new QLabel(bar);
  label->setObjectName(QStringLiteral("IndicatorField%1").arg(bar_index));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
  return label;
}

}  // namespace

// A rate of zero or less gives 0 ms per sample, so times read as zero instead of dividing by zero.
Indicator::Indicator(int first, int pageLength, const QRect& rect, int numBars, int rate, int timeOffset,
                     QStatusBar* statusBar)
    : m_timeOffset(timeOffset),
      m_numBars(std::clamp(numBars, 1, 2)),
      m_first(first),
      m_pageLength(pageLength),
      m_msPerSample(rate > 0 ? 1000.0 / rate : 0.0),
      m_statusBar(statusBar),
      m_rect(rect) {
  // Spreads the bars evenly inside the page: with 1000 samples, one bar starts at first + 500, two
  // at first + 333 and first + 666.
  for (int i = 0; i < m_numBars; ++i) m_smpl[i] = m_first + (m_pageLength / (m_numBars + 1)) * (i + 1);
  UpdateRegion();
  if (m_statusBar) {
    for (int i = 0; i < m_numBars; ++i) {
      m_fields[i] = MakeField(m_statusBar, i);
      m_statusBar->addPermanentWidget(m_fields[i]);
      m_fields[i]->show();
    }
  }
}

Indicator::~Indicator() {
  for (auto& field : m_fields) delete field.data();
  // A drag may still be running, and the window must not keep the mouse grabbed for an indicator
  // that is gone.
  if (m_grabber && QWidget::mouseGrabber() == m_grabber) m_grabber->releaseMouse();
}

// Maps the first sample to the left edge and the last to left + width: sample 50 of a 101-sample
// page in a 200 pixel strip lies 100 pixels in. Bars outside the page are held at the nearer edge.
int Indicator::GetPixel(int bar) const {
  const int left = m_rect.x();
  const int right = m_rect.x() + m_rect.width();
  const int x = left + MulDiv(m_smpl[Bar(bar)] - m_first, m_rect.width(), m_pageLength - 1);
  // A one-sample page (divisor 0 gives -1) sits at the left edge.
  if (m_pageLength <= 1) return left;
  return std::clamp(x, left, right);
}

// Scales the offset in the strip to the page: 1000 samples over 500 pixels put offset 100 at first
// + 200. Offset 500 would give first + 1000, one past the page, and is pulled back to the last
// sample.
int Indicator::GetPageSmplFromPnt(const QPoint& point) const {
  int s = m_first + MulDiv(point.x() - m_rect.x(), m_pageLength, m_rect.width());
  if (s < 0) s = 0;
  if (s >= m_first + m_pageLength) s = m_first + m_pageLength - 1;
  return s;
}

int Indicator::GetSmpl(int bar) const { return m_smpl[Bar(bar)]; }

// Changes the number only; the catch zones stay where they were until UpdateRegion runs, and no
// repaint is requested.
void Indicator::SetSmpl(int sample, int bar) { m_smpl[Bar(bar)] = sample; }

void Indicator::SetSelected(int bar) {
  if (bar >= 0 && bar < m_numBars) m_selected = bar;
}

void Indicator::SetTolerance(int pixels) {
  m_tolerance = pixels;
  UpdateRegion();
}

// The bars keep their sample numbers; only their mapping to pixels changes, hence the new catch
// zones.
void Indicator::SetSizeVars2(int first, int pageLength, const QRect& rect, int timeOffset) {
  m_first = first;
  m_pageLength = pageLength;
  m_rect = rect;
  m_timeOffset = timeOffset;
  UpdateRegion();
}

// Rebuilds one zone per bar, to tell which was hit, and their union, for the hover test. With
// tolerance 3 a bar at pixel 100 is caught from 97 to 102; tolerance 0 leaves nothing to catch.
void Indicator::UpdateRegion() {
  m_region = QRegion();
  for (int i = 0; i < m_numBars; ++i) {
    const int x = GetPixel(i);
    // Left edge in, right edge out: x - t up to x + t - 1.
    m_catchRects[i] = QRect(QPoint(x - m_tolerance, m_rect.top()),
                            QPoint(x + m_tolerance - 1, m_rect.y() + m_rect.height() - 1));
    m_region += m_catchRects[i];
  }
}

void Indicator::SetPen(const QPen& pen, int bar) { m_pens[Bar(bar)] = std::make_unique<QPen>(pen); }

void Indicator::GetName(char* buffer, int size) const {
  if (!buffer || size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", ClassName());
}

// Where zones overlap, the lower bar index wins.
int Indicator::Catch_(const QPoint& point) const {
  for (int i = 0; i < m_numBars; ++i)
    if (m_catchRects[i].contains(point)) return i;
  return -1;
}

bool Indicator::MouseDown(QWidget& window, const QPoint& point) {
  const int bar = Catch_(point);
  // A press beside the bars during a drag still counts as handled.
  if (bar < 0) return m_caught;
  m_selected = bar;
  m_caught = true;
  // Cursor states: 0 is the window's own cursor, 1 the open hand over a bar, 2 the closed hand
  // while dragging.
  m_cursorState = 2;
  window.setCursor(Qt::ClosedHandCursor);
  if (window.isVisible()) {
    window.grabMouse();
    m_grabber = &window;
    // Puts the pointer exactly on the bar, which may be up to the tolerance away from the press.
    QCursor::setPos(window.mapToGlobal(QPoint(GetPixel(bar), point.y())));
  }
  return true;
}

void Indicator::MouseMove(QWidget& window, const QPoint& point) {
  if (m_caught) {
    // The drag stays inside the strip.
    const QPoint inside(std::clamp(point.x(), m_rect.x(), m_rect.x() + m_rect.width()),
                        std::clamp(point.y(), m_rect.y(), m_rect.y() + m_rect.height()));
    UpdateIndicator(&window, inside);
    return;
  }
  if (m_region.contains(point)) {
    // The state check sets the cursor only on entering or leaving a zone, not on each move.
    if (m_cursorState != 1) {
      window.setCursor(Qt::OpenHandCursor);
      m_cursorState = 1;
    }
  } else if (m_cursorState != 0) {
    window.unsetCursor();
    m_cursorState = 0;
  }
}

// Returns the bar that was dragged, or -1 if no drag was running.
int Indicator::MouseUp(QWidget& window, const QPoint& point) {
  if (QWidget::mouseGrabber() == &window) window.releaseMouse();
  m_grabber = nullptr;
  if (!m_caught) return -1;
  m_caught = false;
  m_cursorState = 0;
  // The zones were left behind during the drag. They must be rebuilt, and m_caught cleared, before
  // MouseMove is called, or it would test old zones or continue the drag.
  UpdateRegion();
  MouseMove(window, point);
  return m_selected;
}

// Moves the selected bar, so m_selected must be set first, as MouseDown does. The catch zones are
// not touched here.
void Indicator::UpdateIndicator(QWidget* window, const QPoint& point) {
  m_smpl[m_selected] = GetPageSmplFromPnt(point);
  if (window) window->update();
  if (m_statusBar) DoDrawStatus();
}

void Indicator::Draw(QPainter& dc, int bar) {
  const int b = Bar(bar);
  // A bar that was never given a pen is not drawn.
  if (!m_pens[b]) return;
  dc.save();
  dc.setPen(*m_pens[b]);
  const int x = GetPixel(b);
  dc.drawLine(x, m_rect.top() + 2, x, m_rect.y() + m_rect.height() - 2);
  dc.restore();
}

// Also refreshes the status text, so a position set by MoveIndicator, which leaves the fields
// alone, shows up there at the next Paint.
void Indicator::Paint(QPainter& dc) {
  for (int i = 0; i < m_numBars; ++i) Draw(dc, i);
  if (m_statusBar) DoDrawStatus();
}

void Indicator::MoveIndicator(QWidget* window, int sample, int bar) {
  m_smpl[Bar(bar)] = sample;
  if (window) window->update();
}

// Unlike MoveIndicator, brings the catch zones and the status text along at once.
void Indicator::MoveAndUpdate(QWidget* window, int sample, int bar) {
  MoveIndicator(window, sample, bar);
  UpdateRegion();
  if (m_statusBar) DoDrawStatus();
}

void Indicator::DrawStatus() {
  if (m_statusBar) DoDrawStatus();
}

void Indicator::SetFocus() {
  if (!m_statusBar) return;
  for (int i = 0; i < m_numBars; ++i) {
    if (!m_fields[i]) continue;
    // The bar keeps an entry for every add: a field shown already is taken
    // out first, or its second entry would outlive it.
    m_statusBar->removeWidget(m_fields[i]);
    m_statusBar->addPermanentWidget(m_fields[i]);
    // Removing a widget from a status bar hides it, so it has to be shown again.
    m_fields[i]->show();
  }
  DoDrawStatus();
}

// The labels are only taken out of the bar, not deleted, so SetFocus can put them back.
void Indicator::KillFocus() {
  if (!m_statusBar) return;
  for (int i = 0; i < m_numBars; ++i)
    if (m_fields[i]) m_statusBar->removeWidget(m_fields[i]);
}

std::string Indicator::GetTime(int bar, bool hours, bool minutes, bool seconds, bool millis) const {
  // The offset counts in samples, like the position: at rate 8000, offset 0 and sample 8008 give
  // 1.001 s, printed as 00:00:01,001.
  const double t = (m_timeOffset + m_smpl[Bar(bar)]) * m_msPerSample / 1000.0;
  std::string out = t < 0 ? "-" : "";
  // Whole microseconds first, so that 1.001 s does not read as 1,000.
  const long long us = std::llround(std::fabs(t) * 1e6);
  const long long s = us / 1000000;
  // Splits whole seconds: 3725 gives 1 hour, 62 - 60 = 2 minutes and 3725 - 3600 - 120 = 5
  // seconds.
  const long long h = s / 3600;
  const long long m = s / 60 - 60 * h;
  const long long r = s - 3600 * h - 60 * m;
  const long long ms = (us / 1000) % 1000;
  const struct {
    bool on;
    const char* format;
    long long value;
  } parts[] = {
      {hours, "%02lld", h}, {minutes, ":%02lld", m}, {seconds, ":%02lld", r}, {millis, ",%.03lld", ms}};
  for (const auto& part : parts) {
    if (!part.on) continue;
    char text[32];
    std::snprintf(text, sizeof text, part.format, part.value);
    out += text;
  }
  return out;
}

std::string Indicator::GetStatusText(int bar) const {
  const int b = Bar(bar);
  return b < m_numBars && m_fields[b] ? m_fields[b]->text().toStdString() : std::string();
}

// Text for a bar without a field is dropped.
void Indicator::SetStatusText(int bar, const std::string& text) {
  if (bar < m_numBars && m_fields[bar]) m_fields[bar]->setText(QString::fromStdString(text));
}

// --- the kinds ----------------------------------------------------------------------

BarMap::BarMap(int first, int pageLength, const QRect& rect, int rate, int timeOffset, QStatusBar* statusBar,
               const QPoint& point)
    : Indicator(first, pageLength, rect, 1, rate, timeOffset, statusBar) {
  SetPen(QPen(QColor(0, 255, 255), 1), 0);
  // A negative x means no starting point: the bar stays in the middle of the page, where the base
  // constructor put it.
  if (point.x() >= 0) {
    m_smpl[0] = GetPageSmplFromPnt(point);
    UpdateRegion();
  }
}

void BarMap::DoDrawStatus() { SetStatusText(0, GetTime(0, true, true, true, true)); }

Cursors2::Cursors2(int first, int pageLength, const QRect& rect, int rate, int timeOffset,
                   QStatusBar* statusBar)
    : Indicator(first, pageLength, rect, 2, rate, timeOffset, statusBar) {
  SetPen(QPen(QColor(255, 255, 0), 1), 0);
  SetPen(QPen(QColor(0, 255, 128), 1), 1);
}

// The distance is absolute, so the bars may cross. 12.25 s reads "Range: 12,250" and 75.5 s
// "Range: 01:15,500"; minutes are not split into hours, so they can pass 59.
std::string Cursors2::GetRangeText() const {
  const double d = std::fabs((m_smpl[1] - m_smpl[0]) * m_msPerSample / 1000.0);
  const long long us = std::llround(d * 1e6);
  const long long whole = us / 1000000;
  const long long ms = (us / 1000) % 1000;
  char text[64];
  if (whole >= 60)
    std::snprintf(text, sizeof text, "Range: %02lld:%02lld,%.03lld", whole / 60, whole % 60, ms);
  else
    std::snprintf(text, sizeof text, "Range: %02lld,%.03lld", whole, ms);
  return text;
}

void Cursors2::DoDrawStatus() {
  SetStatusText(0, GetTime(0, true, true, true, true));
  // The second field shows the distance between the bars, not the time of the second one.
  SetStatusText(1, GetRangeText());
}

SelBar::SelBar(int first, int pageLength, const QRect& rect, int rate, int timeOffset, int firstAbs,
               const QPoint& point, QStatusBar* statusBar)
    : Indicator(first, pageLength, rect, 1, rate, timeOffset, statusBar), m_firstAbs(firstAbs) {
  SetPen(QPen(QColor(255, 255, 0), 1), 0);
  m_smpl[0] = GetPageSmplFromPnt(point);
  // The base constructor built the zones for its evenly spread positions, so they are rebuilt for
  // the new one.
  UpdateRegion();
}

SelCursors::SelCursors(int first, int pageLength, const QRect& rect, int rate, int timeOffset, int firstAbs,
                       const QPoint& point1, const QPoint& point2, QStatusBar* statusBar)
    : Indicator(first, pageLength, rect, 2, rate, timeOffset, statusBar), m_firstAbs(firstAbs) {
  SetPen(QPen(QColor(255, 255, 0), 1), 0);
  SetPen(QPen(QColor(0, 255, 128), 1), 1);
  m_smpl[0] = GetPageSmplFromPnt(point1);
  m_smpl[1] = GetPageSmplFromPnt(point2);
  UpdateRegion();
}

// Either bar can be dragged past the other, so start and end go by value, not by index: with
// m_firstAbs 10000, samples 700 and 300 give 10300 and 10700.
int SelCursors::GetIniSmpl() const { return m_firstAbs + std::min(m_smpl[0], m_smpl[1]); }
int SelCursors::GetEndSmpl() const { return m_firstAbs + std::max(m_smpl[0], m_smpl[1]); }
