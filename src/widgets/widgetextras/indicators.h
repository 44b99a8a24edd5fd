#pragma once
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <array>
#include <memory>
#include <string>

class QLabel;
class QPainter;
class QStatusBar;
class QWidget;

// Time cursors over a strip of a trace or map window that shows one page of
// samples: one or two vertical bars the user drags with the mouse and the
// window moves with the keys, each with a field in the status bar that shows
// its time. The owning window forwards its paint, mouse, focus and size
// events and reads the bar positions back; the indicator owns no window.
//
// Bars are painted over the owner's picture: a move stores the new place and
// asks the owner to paint again. While a bar is dragged the owner holds the
// mouse (grabMouse) and the bar stays inside the strip.
//
// Samples are counted like the page's first sample; the time of a bar is
// (time offset + its sample) at the sampling rate.
class Indicator {
 public:
  static constexpr int kDefaultTolerance = 8;

  // rect: the strip in the owner's client coordinates. Without a status bar no
  // fields are shown.
  Indicator(int first, int pageLength, const QRect& rect, int numBars, int rate, int timeOffset,
            QStatusBar* statusBar);
  virtual ~Indicator();
  Indicator(const Indicator&) = delete;
  Indicator& operator=(const Indicator&) = delete;

  // x of a bar (bar -1: the selected one), kept inside the strip.
  int GetPixel(int bar) const;
  int GetPixel() const { return GetPixel(-1); }
  // The sample under a point, within the page.
  int GetPageSmplFromPnt(const QPoint& point) const;
  int GetSmpl(int bar) const;
  // Stores only; bar -1 is the selected bar.
  void SetSmpl(int sample, int bar);
  int GetSelected() const { return m_selected; }
  void SetSelected(int bar);
  int GetNumBars() const { return m_numBars; }
  bool IsCatched() const { return m_caught; }
  // Ends a drag without letting the mouse go (a following MouseUp does).
  void UnCatch() { m_caught = false; }
  int GetTolerance() const { return m_tolerance; }
  void SetTolerance(int pixels);
  // A new page, strip and time offset (the owner scrolled or was resized).
  void SetSizeVars2(int first, int pageLength, const QRect& rect, int timeOffset);
  // Rebuilds the zones around the bars that catch the mouse.
  void UpdateRegion();
  const QRegion& GetCatchRegion() const { return m_region; }
  void SetPen(const QPen& pen, int bar);
  // The kind's class name, cut to size - 1 characters.
  void GetName(char* buffer, int size) const;
  virtual const char* ClassName() const { return "Indicator"; }

  // Mouse events of the owner, in client coordinates.
  bool MouseDown(QWidget& window, const QPoint& point);
  // The bar whose zone holds the point, or -1.
  int Catch_(const QPoint& point) const;
  void MouseMove(QWidget& window, const QPoint& point);
  // The released bar, or -1 when none was caught. Always lets the mouse go.
  int MouseUp(QWidget& window, const QPoint& point);
  // Moves the selected bar under the point.
  void UpdateIndicator(QWidget* window, const QPoint& point);

  virtual void Draw(QPainter& dc, int bar);
  // Every bar over the owner's picture, then the status fields.
  void Paint(QPainter& dc);
  // Programmatic moves (keys of the owner); bar -1 is the selected bar. The
  // owner (may be null) is asked to paint again.
  void MoveIndicator(QWidget* window, int sample, int bar);
  void MoveAndUpdate(QWidget* window, int sample, int bar);

  virtual void DoDrawStatus() {}
  void DrawStatus();
  // Show and remove the status fields as the owner gains and loses the focus.
  void SetFocus();
  void KillFocus();

  // "-" for a negative time, then hours "%02d", minutes ":%02d", seconds
  // ":%02d" and milliseconds ",%03d", each where its flag is set.
  std::string GetTime(int bar, bool hours, bool minutes, bool seconds, bool millis) const;
  // The text of a bar's status field.
  std::string GetStatusText(int bar) const;

 protected:
  void SetStatusText(int bar, const std::string& text);
  int Bar(int bar) const { return bar < 0 ? m_selected : bar; }

  int m_timeOffset;
  int m_numBars;
  int m_first;
  int m_pageLength;
  std::array<int, 2> m_smpl{0, 0};
  double m_msPerSample;
  QPointer<QStatusBar> m_statusBar;
  QRect m_rect;
  std::array<QPointer<QLabel>, 2> m_fields;  // owned
  std::array<std::unique_ptr<QPen>, 2> m_pens;
  bool m_caught = false;
  int m_selected = 0;
  int m_cursorState = 0;  // 0 arrow, 1 over a bar, 2 dragging
  int m_tolerance = kDefaultTolerance;
  std::array<QRect, 2> m_catchRects;
  QRegion m_region;
  bool m_grabbed = false;
  QPointer<QWidget> m_grabber;
};

// One time cursor (cyan), its time in the status bar.
class BarMap : public Indicator {
 public:
  // A point with x of 0 or more places the bar under it, else in the page middle.
  BarMap(int first, int pageLength, const QRect& rect, int rate, int timeOffset, QStatusBar* statusBar,
         const QPoint& point);
  const char* ClassName() const override { return "BarMap"; }
  void DoDrawStatus() override;
};

// Two cursors (yellow, green) at a third and two thirds of the page; the first
// one's time and the range between them in the status bar.
class Cursors2 : public Indicator {
 public:
  Cursors2(int first, int pageLength, const QRect& rect, int rate, int timeOffset, QStatusBar* statusBar);
  const char* ClassName() const override { return "Cursors2"; }
  void DoDrawStatus() override;
  // "Range: 15,250" below a minute, "Range: 01:15,250" from one minute on.
  std::string GetRangeText() const;
};

// One selection bar, also read and set in absolute samples.
class SelBar : public Indicator {
 public:
  SelBar(int first, int pageLength, const QRect& rect, int rate, int timeOffset, int firstAbs,
         const QPoint& point, QStatusBar* statusBar);
  const char* ClassName() const override { return "SelBar"; }
  using Indicator::GetSmpl;
  using Indicator::SetSmpl;
  int GetSmpl() const { return m_firstAbs + m_smpl[0]; }
  void SetSmpl(int absolute) { m_smpl[0] = absolute - m_firstAbs; }
  void SetFirstSmplAbs(int first) { m_firstAbs = first; }

 private:
  int m_firstAbs;
};

// Two selection cursors bounding a range, read and set in absolute samples.
class SelCursors : public Indicator {
 public:
  SelCursors(int first, int pageLength, const QRect& rect, int rate, int timeOffset, int firstAbs,
             const QPoint& point1, const QPoint& point2, QStatusBar* statusBar);
  const char* ClassName() const override { return "SelCursors"; }
  int GetIniSmpl() const;
  int GetEndSmpl() const;
  void SetIniSmpl(int absolute) { m_smpl[0] = absolute - m_firstAbs; }
  void SetEndSmpl(int absolute) { m_smpl[1] = absolute - m_firstAbs; }
  void SetFirstSmplAbs(int first) { m_firstAbs = first; }

 private:
  int m_firstAbs;
};
