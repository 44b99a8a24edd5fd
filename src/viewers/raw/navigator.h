#pragma once
// The navigator: a strip above the recording's traces that gives an overview
// of the recording in time. A trace bar stands for 600 seconds around the
// page shown (the whole recording when it is not longer), and for longer
// recordings a file bar stands for the whole recording; on both the events are
// drawn as marks (spots as lines, states as rectangles) in the colours and
// heights of their type, with the pauses and the zone shown shaded. Tips name
// the events under the pointer; a double click moves the trace window there;
// F3 and F4 step through the events of one type; "Show/Hide ..." chooses how
// each type is drawn. The strip paints into an image of its own, so it does
// not flicker while the traces scroll.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tracecore/recording/flags.h"
#include "tracecore/recording/intervals.h"
#include "viewers/raw/navigatorsettings.h"

class EEGFileInfoType;
class PModule;
class EventsManager;
class NavigatorBar;
class QMenu;
class TraceCursorType;
class UserType;
class XSingleEvent;

// Rebuilds its bar as soon as the events change.
class NavigatorListener : public FlagListener {
 public:
  NavigatorListener(ManagedFlag* flag, NavigatorBar* bar) : FlagListener("Navigator", flag), m_bar(bar) {}
  void PerformAction() override;

 private:
  NavigatorBar* m_bar;
};

// The marks of one class on a bar: events with their rectangles, in the
// order of the events' identity (which decides only which of overlapping marks
// a hit finds first). A sorted array: a bar is rebuilt whole at every change.
class EventRects {
 public:
  using Item = std::pair<XSingleEvent*, QRect>;
  void clear() { m_items.clear(); }
  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  std::vector<Item>::iterator begin() { return m_items.begin(); }
  std::vector<Item>::iterator end() { return m_items.end(); }
  std::vector<Item>::const_iterator begin() const { return m_items.begin(); }
  std::vector<Item>::const_iterator end() const { return m_items.end(); }
  void Add(XSingleEvent* event, QRect const& rect) { m_items.emplace_back(event, rect); }
  // Into identity order, after the adds.
  void Sort();
  // The rectangle of an event; std::out_of_range for one not on the bar.
  QRect const& at(XSingleEvent const* event) const;

 private:
  std::vector<Item> m_items;
};

class NavigatorBar {
 public:
  NavigatorBar(NavigatorSettings* settings, char const* name, EventsManager* events, TraceCursorType* cursor,
               XTimeInterval const& bar, XTimeInterval const& highlight);
  ~NavigatorBar();
  NavigatorBar(NavigatorBar const&) = delete;
  NavigatorBar& operator=(NavigatorBar const&) = delete;

  void LoadSettings();
  void RebuildEvents();
  void ComputeRects();
  void SetBarRect(QRect const& rect);
  QRect GetArea() const { return m_area; }
  QRect GetBarRect() const { return m_barRect; }
  void SetInterval(XTimeInterval const& bar);
  void SetIntervals(XTimeInterval const& bar, XTimeInterval const& highlight);
  void SetHighlight(XTimeInterval const& highlight) { m_highlight = highlight; }
  XTimeInterval GetInterval() const { return m_interval; }
  XTimeInterval GetHighlight() const { return m_highlight; }
  void Draw(QPainter& dc);
  XSingleEvent* HitTest(QPoint const& point);
  XSingleEvent* GetLastHit() const { return m_lastHit; }
  XSingleEvent* GetTip(QPoint const& point, std::string& text);
  XTime& TimeAt(XTime& t, int x) const;
  // A time of the recording as the time of day its events read on.
  std::string Clock(XTime const* t) const;
  void InvertSelection(QPainter& dc, XTimeInterval const& previous, XTimeInterval const& current);
  std::pair<int, int> XRangeOf(XTimeInterval const& interval) const;
  int XOf(XTime const* t) const;

  std::string const& GetName() const { return m_name; }
  double GetHeightFactor() const { return m_heightFactor; }
  int GetMinStateWidth() const { return m_minWidth; }
  int GetTolerance() const { return m_tolerance; }
  EventRects const& SpotEvents() const { return m_spots; }
  EventRects const& StateEvents() const { return m_states; }
  // Spot lines the last drawing skipped (repeated or outside the area).
  int GetSkipped() const { return m_skipped; }

 private:
  void InvertInterval(QPainter& dc, XTimeInterval const& interval);
  // The rate and the bar interval's length and begin, for XOf.
  void UpdateScale();
  QRect RectOf(XSingleEvent* event, DrawAttr const& attr) const;

  NavigatorSettings* m_settings;  // the navigator's
  std::unique_ptr<NavigatorListener> m_listener;
  XTimeInterval m_interval;
  XTimeInterval m_highlight;
  QRect m_barRect;
  QRect m_area;
  EventRects m_spots;
  EventRects m_states;
  std::string m_name;
  XSingleEvent* m_lastHit = nullptr;  // not owned
  EventsManager* m_events;            // not owned
  TraceCursorType* m_cursor;          // not owned
  double m_heightFactor = 1.2;
  int m_minWidth = 0;
  int m_tolerance = 0;
  int m_skipped = 0;
  unsigned m_rate = 1;
  int m_duration = 0;
  bool m_fastBegin = false;
  long long m_beginTicks = 0;
};

class Navigator : public QWidget {
 public:
  enum : int {
    CM_NEXT = 18945,
    CM_PREVIOUS = 18946,
    CM_SHOWHIDE = 18947,
    CM_SEARCH = 18948,
    kMenuId = 8608,
    kToolId = 19145,
  };
  static constexpr unsigned kWindowSeconds = 600;

  // settingsPath: where the settings live (the user's "Navigator.xml" when empty).
  Navigator(QWidget* parent, UserType* user, EEGFileInfoType* recording, std::string settingsPath = {});
  ~Navigator() override;

  void RefreshEvents();
  void SetShownInterval(XTimeInterval const& interval);
  XTimeInterval const& GetShownInterval() const { return m_shown; }
  void Redraw();
  void SetPosition(QRect const& rect, bool repaint);
  double GetHeightPerM();
  void ShowSelection(XTimeInterval const& previous, XTimeInterval const& current);
  void EndSelection();
  void Next() { CmNext(); }
  void Previous() { CmPrevious(); }
  void SetBkgndColor(QColor const& color);
  void SetCurrentEventType(XEventType const* type) { m_currentType = type; }
  DrawAttr* GetDrawAttr(XEventType const* type) { return m_settings.GetDrawAttr(type); }
  NavigatorSettings& Settings() { return m_settings; }
  // The module of the menu texts (section "NavMenu"); without one the keys show.
  void SetModule(PModule* module) { m_module = module; }
  // Called after the navigator moved the trace cursor's first displayed
  // sample, so that the trace window loads and shows that page.
  void SetMoveHandler(std::function<void()> handler) { m_onMove = std::move(handler); }

  void CmNext();
  void CmPrevious();
  void CmShowHide();
  void CmSearch();
  void GoToTime(XTime const* t);
  void CentreOnEvent(XSingleEvent const* event);
  // The double click of the left button at a point.
  void EvLButtonDblClk(QPoint const& point);
  // The tip text at a point (and its title); false when the tip stays.
  bool TipAt(QPoint const& point, std::string& text, std::string& title);
  // The context menu as it would be shown (the caller owns it).
  std::unique_ptr<QMenu> MakeContextMenu();
  void Layout(QRect const& rect);

  NavigatorBar* GetFileBar() const { return m_fileBar.get(); }
  NavigatorBar* GetTraceBar() const { return m_traceBar.get(); }
  XSingleEvent* GetCurrentEvent() const { return m_current; }
  void SetCurrentEvent(XSingleEvent* event) { m_current = event; }
  XTimeInterval const& GetRecordingInterval() const { return m_recording; }
  QImage const& GetImage() const { return m_image; }
  // Draws the bars into the strip's image (as a paint does).
  void PaintImage();
  // Asked before a press or double click acts: true while the quick event
  // insertion form is open, when the strip leaves the mouse alone.
  static std::function<bool()> s_insertFormOpen;
  // The event editor, given the owner, the current event; the chosen event or null.
  static std::function<XSingleEvent*(QWidget*, XSingleEvent*)> s_editEvent;
  // The "Show/Hide ..." dialog over the attributes; true on OK.
  static std::function<bool(QWidget*, DrawAttrMap*)> s_configure;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The events changed: forget the current event when it is gone, paint anew.
  void EventsChanged();
  bool HoldsEvent(XSingleEvent const* event) const;
  int NumBars() const { return (m_fileBar ? 1 : 0) + (m_traceBar ? 1 : 0); }
  unsigned Rate() const;

  QWidget* m_parent;
  EEGFileInfoType* m_file;  // not owned
  UserType* m_user;         // not owned
  struct ChangeListener : FlagListener {
    ChangeListener(ManagedFlag* flag, Navigator* owner) : FlagListener("Navigator", flag), navigator(owner) {}
    void PerformAction() override;
    Navigator* navigator;
    bool raised = false;
  };
  std::unique_ptr<EventsManager> m_noEvents;
  EventsManager* m_events;
  TraceCursorType* m_cursor;
  ChangeListener m_listener;
  PModule* m_module = nullptr;
  std::function<void()> m_onMove;
  NavigatorSettings m_settings;
  std::unique_ptr<NavigatorBar> m_fileBar;
  std::unique_ptr<NavigatorBar> m_traceBar;
  XTimeInterval m_recording;
  XTimeInterval m_shown;
  XSingleEvent* m_current = nullptr;  // not owned
  double m_separator = 0.0;
  std::string m_tipText;
  QImage m_image;
  QRect m_layout;
  bool m_tipsOn = true;
  bool m_leftHeld = false;
  XEventType const* m_currentType = nullptr;
};

// Shows the "Show/Hide ..." dialog over the attributes of the event types;
// true when the user confirmed (the map then holds the edits).
bool NavigatorConfigure(QWidget* window, DrawAttrMap* attributes);
