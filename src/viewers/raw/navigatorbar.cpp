/*
 * Turns events into pixel rectangles on one bar, paints them, and finds the event or time under a
 * point. RebuildEvents filters the events and splits them into spots and states; ComputeRects only
 * places again those already held. Both refresh the scale first, because XOf maps a time to a
 * column with the rate, length and begin that UpdateScale stored. Hits, tips and the drawing of
 * marks read the stored rectangles, while the zone and the pauses are mapped at drawing.
 */
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <typeinfo>

#include "platform/os/muldiv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/tracecursor.h"
#include "viewers/raw/navigator.h"
#include "widgets/widgetextras/colors.h"

namespace {

QColor Colour(std::uint32_t ref) { return widgetextras::FromColorRef(ref); }

// MulDiv's rounding (halves away from zero, -1 for a zero divisor or a result
// beyond 32 bits) without its 128-bit path: the products here fit in 64 bits.
int MulDivFast(long long a, long long b, long long c) {
  if (c == 0) return -1;
  const long long p = a * b;
  long long q = p / c;
  const long long r = p % c;
  // The remainder decides: 5 * 1 / 2 gives q = 2 and r = 1, twice r reaches the divisor, so the
  // result is 3; -5 gives -3.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// Ticks of a time of the core's own kind at one resolution, read without the
// virtual conversions: the bars place 10^5 marks at every rebuild.
bool FastTicks(XTime const* t, unsigned resolution, long long& ticks) {
  // Only the exact class passes, because the cast below is unchecked. Ticks of another resolution
  // could not be subtracted from the bar's begin.
  if (!t || typeid(*t) != typeid(XTime64) || t->GetResolutionSR() != resolution) return false;
  ticks = static_cast<XTime64 const*>(t)->GetTicks();
  return true;
}

// A rectangle as the strip's drawing takes it: right and bottom edges out.
void FillBox(QPainter& dc, QRect const& r, QPen const& pen, QBrush const& brush) {
  if (r.width() <= 0 || r.height() <= 0) return;
  dc.setPen(pen);
  dc.setBrush(brush);
  // drawRect with a one-pixel pen covers one column and row more than its rectangle, hence the
  // adjustment; a box one pixel thin would shrink to nothing by it.
  if (r.width() == 1 || r.height() == 1)
    dc.fillRect(r, pen.color());
  else
    dc.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

void EventRects::Sort() {
  auto less = [](Item const& a, Item const& b) { return std::less<XSingleEvent*>()(a.first, b.first); };
  if (m_items.size() < 4096) {
    if (!std::is_sorted(m_items.begin(), m_items.end(), less))
      std::sort(m_items.begin(), m_items.end(), less);
    return;
  }
  // Many marks: a radix sort on the addresses, 16 bits a pass, passes over
  // digits all items share left out.
  std::vector<Item> other(m_items.size());
  std::vector<size_t> count(65537);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    auto digit = [shift](Item const& item) {
      return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(item.first) >> shift) & 0xFFFF);
    };
    // Counting one slot higher makes the running sum leave in count[d] the first position of digit
    // d: with two items of digit 0 and three of digit 1, count[1] becomes 2, where digit 1 starts.
    for (Item const& item : m_items) ++count[digit(item) + 1];
    if (count[digit(m_items.front()) + 1] == m_items.size()) continue;
    for (size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (Item const& item : m_items) other[count[digit(item)]++] = item;
    m_items.swap(other);
  }
}

// A binary search, so Sort must have run since the last Add.
QRect const& EventRects::at(XSingleEvent const* event) const {
  auto found = std::lower_bound(
      m_items.begin(), m_items.end(), event,
      [](Item const& a, XSingleEvent const* e) { return std::less<XSingleEvent const*>()(a.first, e); });
  if (found == m_items.end() || found->first != event) throw std::out_of_range("EventRects::at");
  return found->second;
}

void NavigatorListener::PerformAction() {
  FlagListener::PerformAction();
  if (m_bar) m_bar->RebuildEvents();
}

NavigatorBar::NavigatorBar(NavigatorSettings* settings, char const* name, EventsManager* events,
                           TraceCursorType* cursor, XTimeInterval const& bar, XTimeInterval const& highlight)
    : m_settings(settings),
      m_listener(std::make_unique<NavigatorListener>(events ? &events->m_mfEvents : nullptr, this)),
      m_interval(bar),
      m_highlight(highlight),
      m_name(name),
      m_events(events),
      m_cursor(cursor) {
  // The settings come first because RectOf needs the least width. The area is still empty here, so
  // the marks get their real places only when SetBarRect calls ComputeRects.
  LoadSettings();
  RebuildEvents();
}

NavigatorBar::~NavigatorBar() = default;

void NavigatorBar::LoadSettings() {
  pugi::xml_node node = m_settings ? m_settings->BarNode(m_name.c_str()) : pugi::xml_node();
  m_minWidth = node.attribute("MinWidthEventRect").as_int(0);
  int height = node.attribute("HeightBarPerM").as_int(0);
  // A percentage: 150 gives a factor of 1.5. A missing value reads as 0, falls outside the range
  // and becomes 120.
  if (height < 50 || height > 500) height = 120;
  m_heightFactor = height / 100.0;
  m_tolerance = node.attribute("MouseTolerance").as_int(0) / 2;
}

void NavigatorBar::RebuildEvents() {
  m_spots.clear();
  m_states.clear();
  if (!m_events || !m_settings) {
    m_lastHit = nullptr;
    return;
  }
  bool lastHitKept = false;
  UpdateScale();
  XTime const* begin = m_interval.Begin();
  XEventType const* lastType = nullptr;
  DrawAttr* attr = nullptr;
  for (auto it = m_events->GetEventBegin(); it != m_events->GetEventEnd(); ++it) {
    XSingleEvent* e = *it;
    // Only the pointer is compared, so a deleted event is not touched. The test precedes the
    // filters: an event that is merely hidden stays the last hit.
    if (e == m_lastHit) lastHitKept = true;
    XEventType const* type = e->GetType();
    if (type != lastType || !attr) {
      attr = m_settings->GetDrawAttr(type);
      lastType = type;
    }
    if (!attr || !attr->ShowBar) continue;
    // Events ending before the bar's interval are left out; those after it stay.
    long long endTicks = 0;
    if (begin && e->GetEndTime()) {
      if (m_fastBegin && FastTicks(e->GetEndTime(), m_rate, endTicks)) {
        if (m_beginTicks > endTicks) continue;
      } else if (begin->IsGreaterThan(e->GetEndTime())) {
        continue;
      }
    }
    (e->GetClass() == Event::Class::Spot ? m_spots : m_states).Add(e, RectOf(e, *attr));
  }
  m_spots.Sort();
  m_states.Sort();
  // The last hit is never used after its event went.
  if (!lastHitKept) m_lastHit = nullptr;
}

// Must run after a change of the interval or the rate and before XOf. An interval without a begin
// or end gets duration 0; XOf then returns the column left of the area, since the division gives
// -1.
void NavigatorBar::UpdateScale() {
  m_rate = m_cursor ? m_cursor->GetMemDataSR() : 1;
  m_duration = m_interval.Begin() && m_interval.End() ? static_cast<int>(m_interval.GetDuration(m_rate)) : 0;
  m_fastBegin = FastTicks(m_interval.Begin(), m_rate, m_beginTicks);
}

// At 200 samples a second a bar of 600 s has a duration of 120000. A time 60 s after its begin is
// 12000 samples in, so an area 1200 wide starting at 10 gives 10 + 120 = 130. Times outside the
// bar give columns outside the area. The clamp keeps the product within 64 bits.
int NavigatorBar::XOf(XTime const* t) const {
  long long ticks = 0;
  long long samples = 0;
  if (m_fastBegin && FastTicks(t, m_rate, ticks))
    samples = std::clamp<long long>(ticks - m_beginTicks, INT32_MIN, INT32_MAX);
  else
    samples = t && m_interval.Begin() ? t->GetSamplesFrom(m_interval.Begin(), m_rate) : 0;
  return m_area.left() + MulDivFast(samples, m_area.width(), m_duration);
}

std::pair<int, int> NavigatorBar::XRangeOf(XTimeInterval const& interval) const {
  return {XOf(interval.Begin()), XOf(interval.End())};
}

// The percentages are of the area's height, and negative ones reach above it: with height 40 and
// top 100, -80 to -20 give y = 68 and height 24. A state covers the columns of both its ends, so a
// very short one is still a pixel wide; the least width extends it to the right.
QRect NavigatorBar::RectOf(XSingleEvent* e, DrawAttr const& a) const {
  const int hh = m_area.height();
  const int y = m_area.top() + hh * a.StartYPerc / 100;
  const int height = hh * (a.StopYPerc - a.StartYPerc) / 100;
  if (e->GetClass() == Event::Class::Spot) return QRect(XOf(e->GetBeginTime()), y, 1, height);
  auto [x1, x2] = XRangeOf(*e->GetTimeInterval());
  int width = x2 - x1 + 1;
  if (width < m_minWidth) width = m_minWidth;
  return QRect(x1, y, width, height);
}

void NavigatorBar::ComputeRects() {
  UpdateScale();
  for (auto* map : {&m_spots, &m_states})
    for (auto& [e, rect] : *map)
      if (DrawAttr* a = m_settings->GetDrawAttr(e->GetType())) rect = RectOf(e, *a);
}

void NavigatorBar::SetBarRect(QRect const& r) {
  if (r.size() == m_barRect.size() && !m_barRect.isNull()) return;
  m_barRect = r;
  const int n = static_cast<int>(m_heightFactor - 1.0);
  const int grow = MulDiv(n, r.height(), 2);
  m_area = r.adjusted(0, -grow, 0, grow);
  ComputeRects();
}

void NavigatorBar::SetInterval(XTimeInterval const& bar) {
  m_interval = bar;
  ComputeRects();
}

void NavigatorBar::SetIntervals(XTimeInterval const& bar, XTimeInterval const& highlight) {
  m_interval = bar;
  ComputeRects();
  m_highlight = highlight;
}

void NavigatorBar::Draw(QPainter& dc) {
  if (!m_settings) return;
  NavigatorSettings::Sections const& s = m_settings->GetSections();
  dc.save();
  dc.fillRect(m_area, Colour(s.bcVacant));
  const QPen ticks(Colour(s.bcHTicks), 1);
  FillBox(dc, m_area, ticks, QBrush(Colour(s.bcAcq)));
  const int hh = m_area.height();
  auto [h1, h2] = XRangeOf(m_highlight);
  // The zone reaches a fifth of the height beyond the area above and below, 8 pixels for a height
  // of 40. Its end column is left out, so an empty zone draws nothing.
  if (h1 < h2)
    FillBox(dc, QRect(QPoint(h1, m_area.top() - hh / 5), QPoint(h2 - 1, m_area.bottom() + hh / 5)), ticks,
            QBrush(Colour(s.bcZoneSel)));
  if (m_cursor) {
    const QBrush pause(Colour(s.bcPause));
    for (XTimeInterval const& p : m_cursor->GetPauseList())
      if (p.Intersects(m_interval, XTimeInterval::Closed)) {
        auto [x1, x2] = XRangeOf(p);
        // Both end columns count, so a pause shorter than a pixel still shows, as a line in the
        // colour of the ticks.
        FillBox(dc, QRect(x1, m_area.top(), x2 - x1 + 1, hh), ticks, pause);
      }
  }
  // States under the spots, grouped by type.
  dc.setPen(QPen(Qt::black, 1));
  std::map<XEventType const*, std::vector<QRect>> byType;
  for (auto const& [e, rect] : m_states) {
    DrawAttr* a = m_settings->GetDrawAttr(e->GetType());
    if (a && a->ShowBar) byType[e->GetType()].push_back(rect);
  }
  for (auto const& [type, rects] : byType) {
    DrawAttr* a = m_settings->GetDrawAttr(type);
    const QColor c = Colour(a->Color);
    for (QRect const& r : rects) FillBox(dc, r.normalized(), QPen(c, 1), QBrush(c));
  }
  // Spots: one cached pen a type, and no line drawn twice in a row. Into a
  // plain image the one-pixel lines are written straight into its pixels.
  auto* image = dynamic_cast<QImage*>(dc.device());
  // Without transform or clipping the painter's coordinates are the image's own, and in these
  // formats a pixel is a 32-bit QRgb. Other targets go through the painter.
  const bool direct = image && dc.transform().isIdentity() && !dc.hasClipping() &&
                      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                       image->format() == QImage::Format_ARGB32_Premultiplied);
  m_skipped = 0;
  QRect lastRect;
  std::uint32_t lastColor = 0;
  XEventType const* lastType = nullptr;
  DrawAttr* a = nullptr;
  for (auto const& [e, rect] : m_spots) {
    if (e->GetType() != lastType || !a) {
      a = m_settings->GetDrawAttr(e->GetType());
      lastType = e->GetType();
    }
    // The column just past the area is let through, because an event at the very end of the bar
    // maps to it: 1210 for an area 1200 wide starting at 10.
    if (!a || rect.left() < m_area.left() || rect.left() > m_area.left() + m_area.width() ||
        (rect == lastRect && a->Color == lastColor)) {
      ++m_skipped;
      continue;
    }
    const QRect r = rect.normalized();
    if (direct) {
      const int x = r.left();
      if (x >= 0 && x < image->width()) {
        const QRgb pixel = a->GetPen().color().rgb();
        const int y0 = std::max(0, r.top());
        const int y1 = std::min(image->height() - 1, r.top() + r.height() - 1);
        for (int y = y0; y <= y1; ++y) reinterpret_cast<QRgb*>(image->scanLine(y))[x] = pixel;
      }
    } else {
      dc.setPen(a->GetPen());
      dc.drawLine(r.left(), r.top(), r.left(), r.top() + r.height() - 1);
    }
    lastRect = rect;
    lastColor = a->Color;
  }
  dc.restore();
}

// Spots win over states, as they are drawn on top. A miss returns null but leaves the last hit as
// it was.
XSingleEvent* NavigatorBar::HitTest(QPoint const& p) {
  const int t = m_tolerance;
  for (auto* map : {&m_spots, &m_states})
    for (auto const& [e, rect] : *map)
      if (rect.adjusted(-t, -t, t, t).contains(p)) return m_lastHit = e;
  return nullptr;
}

// Marks whose type shows tips are tried first and return their event. A mark with tips off gives
// only the time under the pointer and returns null, so null does not mean that text is unchanged;
// it is unchanged only when no mark is hit.
XSingleEvent* NavigatorBar::GetTip(QPoint const& p, std::string& text) {
  const int t = m_tolerance;
  auto shown = [this](XSingleEvent* e) {
    DrawAttr* a = m_settings->GetDrawAttr(e->GetType());
    return a && a->ShowTip && a->ShowBar;
  };
  for (auto const& [e, rect] : m_spots)
    if (rect.adjusted(-t, -t, t, t).contains(p) && shown(e)) {
      text = Clock(e->GetBeginTime());
      return e;
    }
  for (auto const& [e, rect] : m_states)
    if (rect.adjusted(-t, -t, t, t).contains(p) && shown(e)) {
      text = e->HasDuration() ? "Begin: " + Clock(e->GetBeginTime()) + "\r\nEnd: " + Clock(e->GetEndTime())
                              : Clock(e->GetBeginTime());
      return e;
    }
  for (auto* map : {&m_spots, &m_states})
    for (auto const& [e, rect] : *map)
      if (rect.adjusted(-t, -t, t, t).contains(p)) {
        // TimeAt writes into the time it is given, so a clone protects the event's own begin.
        std::unique_ptr<XTime> at(e->GetBeginTime()->Clone());
        text = Clock(&TimeAt(*at, p.x()));
        return nullptr;
      }
  return nullptr;
}

std::string NavigatorBar::Clock(XTime const* t) const {
  return ClockText(t, m_cursor ? m_cursor->GetStartRecTime() : nullptr, XTime::dtTimeMs);
}

// The inverse of XOf: column 130 in the example there gives 120000 * 120 / 1200 = 12000 samples,
// 60 s after the begin. Without a begin t comes back unchanged.
XTime& NavigatorBar::TimeAt(XTime& t, int x) const {
  if (!m_interval.Begin()) return t;
  const unsigned rate = m_cursor ? m_cursor->GetMemDataSR() : 1;
  t.Assign(m_interval.Begin());
  const int d = m_interval.End() ? static_cast<int>(m_interval.GetDuration(rate)) : 0;
  t.OffsetBySamples(MulDiv(d, x - m_area.left(), m_area.width()), rate);
  return t;
}

void NavigatorBar::InvertInterval(QPainter& dc, XTimeInterval const& interval) {
  if (!interval.HasDuration()) return;
  auto [x1, x2] = XRangeOf(interval);
  const QRect r = QRect(QPoint(std::min(x1, x2), m_area.top()), QPoint(std::max(x1, x2) - 1, m_area.bottom()))
                      .adjusted(1, 1, -1, -1);
  // The inset spares the outline; a range of one or two columns has nothing left to invert.
  if (r.isEmpty()) return;
  dc.save();
  // XOR with white flips the colour bits, so a second call on the same pixels restores them:
  // 0x336699 becomes 0xCC9966 and then 0x336699 again.
  dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  dc.fillRect(r, Qt::white);
  dc.restore();
}

// The first call takes the old selection away, the second draws the new one. The previous interval
// must be the one last drawn, at the same scale, or inverted columns stay behind.
void NavigatorBar::InvertSelection(QPainter& dc, XTimeInterval const& previous,
                                   XTimeInterval const& current) {
  InvertInterval(dc, previous);
  InvertInterval(dc, current);
}
