/*
 * Shows where the interval in view lies within a recording, as one or two bars with event marks,
 * and moves the view when the user picks a time or an event there. SetPosition lays out the bars
 * and makes the image they are drawn into, so it has to run before painting has anything to show.
 * SetShownInterval brings in the interval in view and adjusts the bars' windows and highlights. In
 * the other direction, double clicks, keys and menu commands end in GoToTime, which writes the
 * cursor's start sample and calls m_onMove. Changes to the events only raise a flag on the
 * listener, and the bars are rebuilt from it at the next paint or refresh.
 */
#include "viewers/raw/navigator.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdio>

#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/tracecursor.h"
#include "widgets/widgetextras/pmodule.h"

// Hooks set from outside, and each may stay empty: without the first no insert form counts as
// open, without the second a search chooses nothing, and without the third NavigatorConfigure is
// used.
std::function<bool()> Navigator::s_insertFormOpen;
std::function<XSingleEvent*(QWidget*, XSingleEvent*)> Navigator::s_editEvent;
std::function<bool(QWidget*, DrawAttrMap*)> Navigator::s_configure;

// Only marks the bars as outdated, so a burst of event changes costs one rebuild at the next paint
// rather than one per change.
void Navigator::ChangeListener::PerformAction() {
  raised = true;
  if (navigator) navigator->EventsChanged();
}

// Without a recording, or with one that has no event manager, an empty manager owned here stands
// in, so m_events is never null. The order of initialisation matters: m_noEvents comes before
// m_events, which may point into it, and m_events before m_listener, which attaches to its
// m_mfEvents.
Navigator::Navigator(QWidget* parent, UserType* user, EEGFileInfoType* recording, std::string settingsPath)
    : QWidget(parent),
      m_parent(parent),
      m_file(recording),
      m_user(user),
      m_noEvents(recording && recording->GetEvMgr() ? nullptr : std::make_unique<EventsManager>()),
      m_events(m_noEvents ? m_noEvents.get() : recording->GetEvMgr()),
      m_cursor(recording ? recording->GetTIT() : nullptr),
      m_listener(&m_events->m_mfEvents, this),
      m_settings(settingsPath.empty() ? NavigatorSettings::DefaultPath() : settingsPath) {
  setWindowTitle("Navigator");
  setObjectName("Navigator");
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // Qt does not clear the background first; paintEvent covers the widget with the image instead.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (m_cursor) {
    m_recording = m_cursor->GetRecTimeInterval();
    m_shown = XTimeInterval(m_recording.Begin(), m_recording.Begin());
  }
  const unsigned rate = Rate();
  // A bar for the whole recording is made only when the recording is longer than one window;
  // otherwise the trace bar alone can span it. Both sides are widened to 64 bits before the
  // product is taken, so a high rate cannot overflow it.
  const bool fileBar =
      m_cursor && static_cast<unsigned long long>(m_cursor->GetNumSamples(Sample::Virtual, 0)) >
                      static_cast<unsigned long long>(kWindowSeconds) * rate;
  m_settings.LoadEventNodes(*m_events);
  if (fileBar)
    m_fileBar = std::make_unique<NavigatorBar>(&m_settings, "FileBar", m_events, m_cursor, m_recording, m_shown);
  m_traceBar = std::make_unique<NavigatorBar>(&m_settings, "TraceBar", m_events, m_cursor, m_shown, m_shown);
  m_separator = m_settings.GetSeparatorPerc();
}

Navigator::~Navigator() {
  // Callbacks are turned off first, so that no event change reaches a navigator that is being
  // taken down.
  m_listener.SetEnable(false);
  m_settings.Save(*m_events);
}

// At least 1, also without a cursor, so that conversions between times and samples never get a
// rate of 0.
unsigned Navigator::Rate() const { return m_cursor ? std::max(1u, m_cursor->GetMemDataSR()) : 1; }

// Compares addresses and never reads through the pointer, so it may be asked about an event that
// has already been deleted.
bool Navigator::HoldsEvent(XSingleEvent const* event) const {
  for (auto it = m_events->GetEventBegin(); it != m_events->GetEventEnd(); ++it)
    if (*it == event) return true;
  return false;
}

void Navigator::EventsChanged() {
  // The current event is never used after its removal.
  if (m_current && !HoldsEvent(m_current)) m_current = nullptr;
  // Whatever changed them (a form, an import, another window), the bars are
  // rebuilt at the next paint: ask for it, or the strip keeps its old marks.
  update();
}

// The flag is lowered only after both bars are rebuilt; without a raised flag the call costs
// nothing.
void Navigator::RefreshEvents() {
  if (!m_listener.raised) return;
  if (m_fileBar) m_fileBar->RebuildEvents();
  if (m_traceBar) m_traceBar->RebuildEvents();
  m_listener.raised = false;
}

// A recording no longer than the window is shown whole in the trace bar, and only the highlights
// move. For a longer one the interval needs a begin, because the window is built from it.
void Navigator::SetShownInterval(XTimeInterval const& interval) {
  if (interval == m_shown) return;
  m_shown = interval;
  if (!m_recording.Begin() || m_recording.GetDuration(1) <= kWindowSeconds) {
    if (m_fileBar) m_fileBar->SetHighlight(interval);
    if (m_traceBar) m_traceBar->SetIntervals(m_recording, interval);
    return;
  }
  // At rate 1 a sample is a second, so the window runs kWindowSeconds on from the interval's
  // begin. If that passes the recording's end, the window is moved back to finish there: with a
  // window of W seconds, a recording of 2W and a view starting at 1.5W, it covers W to 2W.
  std::unique_ptr<XTime> e(interval.Begin()->Clone());
  e->OffsetBySamples(static_cast<int>(kWindowSeconds), 1);
  std::unique_ptr<XTime> b;
  if (!m_recording.Contains(e.get(), XTimeInterval::Closed)) {
    e.reset(m_recording.End()->Clone());
    b.reset(e->Clone());
    b->OffsetBySamples(-static_cast<int>(kWindowSeconds), 1);
  } else {
    b.reset(interval.Begin()->Clone());
  }
  const XTimeInterval window(b.get(), e.get());
  if (m_fileBar) {
    m_fileBar->SetInterval(m_recording);
    // The window moves only once the view leaves it, so small scrolling steps do not shift the
    // file bar's highlight.
    if (!m_fileBar->GetHighlight().Contains(interval, XTimeInterval::Closed)) m_fileBar->SetHighlight(window);
  }
  if (m_traceBar) {
    // Here too the window stays while the view is inside it; only the highlight follows each step.
    if (!m_traceBar->GetInterval().Contains(interval, XTimeInterval::Closed)) m_traceBar->SetInterval(window);
    m_traceBar->SetHighlight(interval);
  }
}

void Navigator::Redraw() {
  update();
}

double Navigator::GetHeightPerM() { return m_settings.GetHeightPerM(NumBars()); }

// Bar height h and gap s are chosen so that the rows fill the height exactly: 6h + 3s = H with two
// bars, 3h + 2s = H with one. For H = 90 and a separator of 20 percent, u = 10, s = 2 and h = 14:
// the file bar starts at 16 and the trace bar at 60, each 14 high.
void Navigator::Layout(QRect const& r) {
  m_layout = r;
  const double H = r.height();
  const double S = m_separator;
  if (m_fileBar) {
    const double u = H / 9;
    const double s = S * u / 100;
    const double h = (u - s) * 0.5 + u;
    m_fileBar->SetBarRect(QRect(r.left(), static_cast<int>(r.top() + h + s), r.width(), static_cast<int>(h)));
    if (m_traceBar)
      m_traceBar->SetBarRect(
          QRect(r.left(), static_cast<int>(r.top() + 4 * h + 2 * s), r.width(), static_cast<int>(h)));
  } else if (m_traceBar) {
    // For H = 50 and a separator of 10 percent, u = 10, s = 1 and h = 16, so the single bar starts
    // at 17.
    const double u = H / 5;
    const double s = S * u / 100;
    const double h = 2 * (u - s) / 3 + u;
    m_traceBar->SetBarRect(QRect(r.left(), static_cast<int>(r.top() + h + s), r.width(), static_cast<int>(h)));
  }
}

void Navigator::SetPosition(QRect const& rect, bool repaint) {
  setGeometry(rect);
  // The bars are laid out from (0, 0), not from the widget's place in its parent, because they are
  // drawn into the image.
  Layout(QRect(QPoint(0, 0), rect.size()));
  // At least one pixel each way, since an empty size would give a null image that cannot be
  // painted on.
  m_image = QImage(rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  m_image.fill(palette().color(backgroundRole()));
  if (repaint) update();
}

void Navigator::SetBkgndColor(QColor const& color) {
  QPalette p = palette();
  p.setColor(backgroundRole(), color);
  setPalette(p);
  if (!m_image.isNull()) m_image.fill(color);
  update();
}

void Navigator::PaintImage() {
  if (m_listener.raised) {
    if (m_fileBar) m_fileBar->RebuildEvents();
    if (m_traceBar) m_traceBar->RebuildEvents();
    m_listener.raised = false;
  }
  if (m_image.isNull()) return;
  // The page box reaches past a bar's strip: what stands around the strips is
  // cleared too, so that no outline of a box drawn before stays behind.
  m_image.fill(palette().color(backgroundRole()));
  QPainter dc(&m_image);
  if (m_fileBar) m_fileBar->Draw(dc);
  if (m_traceBar) m_traceBar->Draw(dc);
}

void Navigator::paintEvent(QPaintEvent*) {
  PaintImage();
  QPainter dc(this);
  if (!m_image.isNull()) dc.drawImage(QPoint(0, 0), m_image);
}

void Navigator::ShowSelection(XTimeInterval const& previous, XTimeInterval const& current) {
  if (m_image.isNull()) return;
  {
    QPainter dc(&m_image);
    if (m_fileBar) m_fileBar->InvertSelection(dc, previous, current);
    if (m_traceBar) m_traceBar->InvertSelection(dc, previous, current);
  }
  repaint();
}

void Navigator::EndSelection() {
  RefreshEvents();
  update();
}

// --- mouse and keys -------------------------------------------------------------

void Navigator::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || (s_insertFormOpen && s_insertFormOpen())) return;
  // While the button is held, mouse moves show no tips.
  m_leftHeld = m_fileBar || m_traceBar;
  update();
}

void Navigator::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) m_leftHeld = false;
}

// The file bar is asked first, the trace bar only when that finds no event. Success depends on the
// text, not on an event: a text without an event gets the title "Time: ".
bool Navigator::TipAt(QPoint const& point, std::string& text, std::string& title) {
  text.clear();
  XSingleEvent* e = m_fileBar ? m_fileBar->GetTip(point, text) : nullptr;
  if (!e && m_traceBar) e = m_traceBar->GetTip(point, text);
  if (text.empty()) return false;
  m_tipText = text;
  title = e ? e->GetName() : "Time: ";
  return true;
}

void Navigator::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (m_leftHeld || !m_tipsOn) return;
  std::string text, title;
  if (!TipAt(event->position().toPoint(), text, title)) return;
  QString shown = QString::fromStdString(title + "\n" + text);
  shown.replace("\r\n", "\n");
  QToolTip::showText(event->globalPosition().toPoint(), shown, this, rect());
}

bool Navigator::event(QEvent* event) {
  // Tips are shown from the moves; the toolkit's own tip request stays unanswered.
  if (event->type() == QEvent::ToolTip) return true;
  return QWidget::event(event);
}

void Navigator::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EvLButtonDblClk(event->position().toPoint());
}

// The two bars act differently: an event hit in the file bar is centred, while in the trace bar
// the hit only sets the current event and the view goes to the time clicked.
void Navigator::EvLButtonDblClk(QPoint const& point) {
  if ((s_insertFormOpen && s_insertFormOpen()) || !m_cursor) return;
  std::unique_ptr<XTime> t(m_cursor->CreateTime(Sample::Virtual, 0, Rate()));
  if (!t) return;
  bool hit = false;
  XSingleEvent* e = nullptr;
  // Marks reach above and below a bar's area, so it takes clicks one area height further both
  // ways: an area 14 high starting at 16 accepts 2 to 43.
  auto grown = [](NavigatorBar const& bar) {
    const QRect a = bar.GetArea();
    return a.adjusted(0, -a.height(), 0, a.height());
  };
  if (m_fileBar && grown(*m_fileBar).contains(point)) {
    m_fileBar->TimeAt(*t, point.x());
    e = m_fileBar->HitTest(point);
    if (e) m_current = e;
    hit = true;
  } else if (m_traceBar && grown(*m_traceBar).contains(point)) {
    m_traceBar->TimeAt(*t, point.x());
    m_traceBar->HitTest(point);
    m_current = m_traceBar->GetLastHit();
    hit = true;
  }
  // A time inside a pause moves nothing, though the current event may already have been set above.
  for (XTimeInterval const& pause : m_cursor->GetPauseList())
    if (pause.Contains(t.get(), XTimeInterval::Closed)) return;
  if (!hit) return;
  if (e)
    CentreOnEvent(e);
  else
    GoToTime(t.get());
}

// Puts the time in the middle of the view; a time after the recording's stop is ignored. With 1000
// to 3000 shown, half is 1000: sample 5000 gives a start of 4000, while for sample 500 the
// difference is not positive and the view starts at 500 itself.
void Navigator::GoToTime(XTime const* t) {
  if (!m_cursor || !t || !m_cursor->GetStopRecTime() || t->IsGreaterThan(m_cursor->GetStopRecTime())) return;
  const unsigned rate = Rate();
  const long long a = m_cursor->GetSample(t, Sample::Real, rate);
  const long long begin = m_shown.Begin() ? m_cursor->GetSample(m_shown.Begin(), Sample::Real, rate) : 0;
  const long long end = m_shown.End() ? m_cursor->GetSample(m_shown.End(), Sample::Real, rate) : 0;
  const long long half = (end - begin) / 2;
  m_cursor->m_nViewStartSmpl = static_cast<int>(a - half > 0 ? a - half : a);
  if (m_onMove) m_onMove();
}

void Navigator::CentreOnEvent(XSingleEvent const* event) {
  if (!event || !event->GetTimeInterval()) return;
  std::unique_ptr<XTime> c(event->GetTimeInterval()->CreateCenter(m_events->GetEventsSR()));
  GoToTime(c.get());
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F3)
    CmNext();
  else if (event->key() == Qt::Key_F4)
    CmPrevious();
  else
    QWidget::keyPressEvent(event);
}

// Steps from the current event, not from the view; without a neighbour the current event and the
// view stay as they are.
void Navigator::CmNext() {
  if (!m_traceBar || !m_current) return;
  if (XSingleEvent* e = m_events->EventSearchAdjacent(m_current, Search::Forward)) {
    m_current = e;
    CentreOnEvent(e);
  }
}

void Navigator::CmPrevious() {
  if (!m_traceBar || !m_current) return;
  if (XSingleEvent* e = m_events->EventSearchAdjacent(m_current, Search::Backward)) {
    m_current = e;
    CentreOnEvent(e);
  }
}

std::unique_ptr<QMenu> Navigator::MakeContextMenu() {
  // Without a module the key itself serves as the menu text.
  auto text = [this](char const* key) { return m_module ? m_module->GetMsg2("NavMenu", key) : std::string(key); };
  auto menu = std::make_unique<QMenu>(this);
  QAction* next = menu->addAction("&Next\tF3");
  QAction* previous = menu->addAction("&Previous\tF4");
  menu->addSeparator();
  QAction* show = menu->addAction(QString::fromStdString(text("Show")));
  menu->addSeparator();
  QAction* search = menu->addAction(QString::fromStdString(text("Search")));
  next->setData(int(CM_NEXT));
  previous->setData(int(CM_PREVIOUS));
  show->setData(int(CM_SHOWHIDE));
  search->setData(int(CM_SEARCH));
  char buffer[60];
  if (m_current) {
    // Cut to the menu's 59 characters, the closing tab and key kept whole.
    auto item = [&](char const* key, char const* f) {
      // Holds 25 bytes of the name and the terminator. The longest item is then 20 + 3 + 25 + 1 +
      // 3 = 52 bytes, which fits the buffer.
      char name[26];
      std::snprintf(name, sizeof name, "%s", m_current->GetName());
      std::snprintf(buffer, sizeof buffer, "%-10.20s: '%25s'%s", text(key).c_str(), name, f);
      return QString::fromUtf8(buffer);
    };
    next->setText(item("Next", "\tF3"));
    previous->setText(item("Previous", "\tF4"));
    XEventType const* type = m_current->GetType();
    // Enabled only if an event of the current one's type is found searching forward from the end
    // of the view; Previous does the same backward from its begin.
    next->setEnabled(m_traceBar && m_shown.End() &&
                     m_events->EventSearchByType(type, m_shown.End(), Search::Forward) != nullptr);
    previous->setEnabled(m_traceBar && m_shown.Begin() &&
                         m_events->EventSearchByType(type, m_shown.Begin(), Search::Backward) != nullptr);
  } else {
    std::snprintf(buffer, sizeof buffer, "%-10.40s:\tF3", text("Next").c_str());
    next->setText(QString::fromUtf8(buffer));
    std::snprintf(buffer, sizeof buffer, "%-10.40s:\tF4", text("Previous").c_str());
    previous->setText(QString::fromUtf8(buffer));
    next->setEnabled(false);
    previous->setEnabled(false);
  }
  connect(menu.get(), &QMenu::triggered, this, [this](QAction* action) {
    switch (action->data().toInt()) {
      case CM_NEXT: CmNext(); break;
      case CM_PREVIOUS: CmPrevious(); break;
      case CM_SHOWHIDE: CmShowHide(); break;
      case CM_SEARCH: CmSearch(); break;
      default: break;
    }
  });
  return menu;
}

void Navigator::contextMenuEvent(QContextMenuEvent* event) {
  // exec returns only after the menu closes, so the menu outlives the command it triggers.
  std::unique_ptr<QMenu> menu = MakeContextMenu();
  menu->exec(event->globalPos());
}

void Navigator::CmShowHide() {
  auto configure = s_configure ? s_configure : NavigatorConfigure;
  // A cancelled dialog leaves bars and image untouched.
  if (!configure(this, &m_settings.Attributes())) return;
  // The bars keep only the marks of shown types: they are rebuilt on the new
  // attributes, and the image is cleared because marks reach above and below
  // the event areas that a drawing repaints.
  if (m_fileBar) m_fileBar->RebuildEvents();
  if (m_traceBar) m_traceBar->RebuildEvents();
  if (!m_image.isNull()) m_image.fill(palette().color(backgroundRole()));
  update();
  if (m_parent) m_parent->update();
}

void Navigator::CmSearch() {
  XSingleEvent* chosen = s_editEvent ? s_editEvent(m_parent ? m_parent : this, m_current) : nullptr;
  // The form may have changed events, so the bars are brought up to date before the view moves.
  RefreshEvents();
  if (chosen) {
    m_current = chosen;
    CentreOnEvent(chosen);
  } else if (m_parent) {
    m_parent->update();
  }
}

// True only when the form is accepted, which is what makes CmShowHide rebuild the bars.
bool NavigatorConfigure(QWidget* window, DrawAttrMap* attributes) {
  TNavigShowHideForm form(window, attributes);
  return form.exec() == QDialog::Accepted;
}
