// The parts every inserter form shares (controls, progress bar, chart, the
// form base) and EventInsertAuto, which opens a form by mode.
#include "viewers/shared/inserters/inserterforms.h"

#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "formkit/events/eventcalcform.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/helpers/columnfit.h"
#include "platform/os/msgsink.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "viewers/shared/inserters/inserterwidgets.h"

namespace inserterwidgets {

// Absolute values are never below 0: a negative threshold with Rectify would
// find every sample, or none, and tell the user nothing.
QString RectifiedBelowZero(double threshold) {
  return "Threshold Value (uV): " + QString::number(threshold) +
         " is below 0, and with Rectify the signals' absolute values are compared, which never are: "
         "every sample would be found, or none. Type a threshold of 0 or more, or untick Rectify.";
}

QSpinBox* Spin(int lo, int hi, int value) {
  auto* s = new QSpinBox;
  // The range goes first: a new QSpinBox spans 0 to 99 and setValue clamps to the range in force,
  // so a value of 1000 would end up as 99.
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QTreeWidget* Report(QStringList const& columns, bool multi) {
  auto* t = new QTreeWidget;
  t->setHeaderLabels(columns);
  t->setRootIsDecorated(false);
  if (multi) t->setSelectionMode(QAbstractItemView::MultiSelection);
  formkit::FitColumnsToText(t);
  return t;
}

QComboBox* Choice(QStringList const& items) {
  auto* c = new QComboBox;
  c->addItems(items);
  return c;
}

QComboBox* TypeCombo(std::list<XEventType*> const& types, char const* text) {
  auto* c = new QComboBox;
  c->setEditable(true);
  c->setMaxVisibleItems(16);
  QStringList labels;
  for (XEventType const* t : types) labels << QString::fromUtf8(t->GetLabel());
  labels.sort();
  c->addItems(labels);
  // Set after addItems, because filling an empty combo box makes the first label current and
  // writes it into the edit field, over any text set earlier.
  c->setEditText(QString::fromUtf8(text));
  return c;
}

void Message(QWidget* owner, QString const& caption, QString const& text) {
  // A modal box would wait for a click that never comes in a non-interactive run, so the text goes
  // to the sink there, and also whenever a custom sink is installed.
  if (platform::IsNonInteractive() || platform::HasCustomBoxSink()) {
    platform::SinkBox({caption.toStdString(), text.toStdString()});
    return;
  }
  QMessageBox::information(owner, caption, text);
}

void InsertGroup(EventsManager* events, std::list<XSingleEvent*>& group, bool compact) {
  // Without a manager the group is left as it is, so the caller still owns the events and has to
  // delete them.
  if (!events || group.empty()) return;
  // The types are collected before the hand-over, while the events still belong to this list; the
  // set makes each type be compacted once, however many of its events are in the group.
  std::set<XEventType const*> types;
  for (XSingleEvent const* e : group) types.insert(e->GetType());
  events->AddGroupOfEvents(group, nullptr);
  group.clear();
  if (compact)
    for (XEventType const* t : types) events->CompactEventType(t, nullptr);
}

// For events that were never handed over. After InsertGroup has run the list is empty, so calling
// this on it again deletes nothing.
void DeleteAll(std::list<XSingleEvent*>& events) {
  for (XSingleEvent* e : events) delete e;
  events.clear();
}

}  // namespace inserterwidgets

// ---------------------------------------------------------------------------

CmndProgressHWND::CmndProgressHWND(QProgressBar* bar) : CmndProgress(0, 100, 0), m_bar(bar) {
  if (m_bar) {
    m_bar->setRange(m_min, m_max);
    m_bar->setValue(m_position);
  }
}

void CmndProgressHWND::ShowPosition() {
  if (m_bar) m_bar->setValue(m_position);
}

InserterChart::InserterChart(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 120);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// Each axis is settled separately: a fixed range is used where min < max, otherwise the range
// comes from the bars and the finite curve points. Painting and clicking both go through here, so
// a click maps back with the same scale that was drawn.
bool InserterChart::Frame(QRectF& area, double& x0, double& x1, double& y0, double& y1) const {
  area = QRectF(rect()).adjusted(40, title.isEmpty() ? 6 : 20, -8, -20);
  x0 = xmin, x1 = xmax, y0 = ymin, y1 = ymax;
  if (!(x0 < x1) || !(y0 < y1)) {
    double ax = 1e300, bx = -1e300, ay = 1e300, by = -1e300;
    for (Bar const& b : bars)
      ax = std::min(ax, b.from), bx = std::max(bx, b.to), ay = std::min<double>(ay, b.row),
      by = std::max<double>(by, b.row + 1);
    for (Curve const& c : curves)
      for (QPointF const& q : c.points)
        if (std::isfinite(q.y()))
          ax = std::min(ax, q.x()), bx = std::max(bx, q.x()), ay = std::min(ay, q.y()),
          by = std::max(by, q.y());
    // A single point at x = 5 gets the range 5 to 6, which avoids a division by zero later. With
    // nothing to draw, ax is still 1e300 and ax + 1 rounds back to 1e300, so the range stays empty
    // and the final test returns false.
    if (!(x0 < x1)) x0 = ax, x1 = bx > ax ? bx : ax + 1;
    if (!(y0 < y1)) y0 = ay, y1 = by > ay ? by : ay + 1;
  }
  return x0 < x1 && y0 < y1 && area.width() > 0 && area.height() > 0;
}

void InserterChart::mousePressEvent(QMouseEvent* e) {
  QRectF area;
  double x0, x1, y0, y1;
  // Frame is tried after the cheaper tests, and the ranges are read below only if it returned
  // true. Clicks that are not used go on to QWidget.
  if (e->button() != Qt::LeftButton || !clicked || !Frame(area, x0, x1, y0, y1) ||
      !area.contains(e->position())) {
    QWidget::mousePressEvent(e);
    return;
  }
  // y is counted upwards from the bottom, as for curves: in an area 100 pixels high showing 0 to
  // 10, a click 25 pixels above the bottom reports 2.5.
  clicked(x0 + (e->position().x() - area.left()) / area.width() * (x1 - x0),
          y0 + (area.bottom() - e->position().y()) / area.height() * (y1 - y0));
}

void InserterChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRectF area;
  double x0, x1, y0, y1;
  const bool ranged = Frame(area, x0, x1, y0, y1);
  p.setPen(Qt::black);
  if (!title.isEmpty()) p.drawText(QRectF(0, 2, width(), 16), Qt::AlignHCenter, title);
  p.drawRect(area);
  // The title and the empty frame are already drawn; the mappings below divide by the ranges and
  // need them to be non-empty.
  if (!ranged) return;
  p.drawText(QRectF(area.left(), area.bottom() + 2, 80, 16), Qt::AlignLeft, QString::number(x0, 'g', 5));
  p.drawText(QRectF(area.right() - 80, area.bottom() + 2, 80, 16), Qt::AlignRight,
             QString::number(x1, 'g', 5));
  auto X = [&](double x) { return area.left() + (x - x0) / (x1 - x0) * area.width(); };
  // Bars: rows downwards (inverted axis); curves: values upwards.
  auto R = [&](double y) { return area.top() + (y - y0) / (y1 - y0) * area.height(); };
  auto Y = [&](double y) { return area.bottom() - (y - y0) / (y1 - y0) * area.height(); };
  for (Bar const& b : bars) {
    const QColor c((b.color >> 16) & 255, (b.color >> 8) & 255, b.color & 255);
    // A bar fills the middle 60 percent of its row, which leaves a gap between neighbouring rows.
    const double top = R(b.row + 0.2), bottom = R(b.row + 0.8);
    // At least two pixels wide, so that a very short or zero-length stretch stays visible.
    const double l = X(b.from), r = std::max(X(b.to), l + 2);
    p.fillRect(QRectF(l, top, r - l, bottom - top), c);
    if (!b.label.isEmpty()) {
      p.setPen(c);
      p.drawText(QRectF(r + 2, top - 4, 120, bottom - top + 8), Qt::AlignVCenter, b.label);
    }
  }
  // Set after the bars, so their labels may run past the right edge of the plot area while curve
  // lines are cut at it.
  p.setClipRect(area);
  for (Curve const& c : curves) {
    const QColor color((c.color >> 16) & 255, (c.color >> 8) & 255, c.color & 255);
    p.setPen(color);
    // Marks stay whole at the edges of the plot area.
    p.setClipping(!c.dots);
    p.setBrush(c.dots ? QBrush(color) : QBrush());
    QPointF last;
    // Tells whether last holds a point to draw from. A non-finite value resets it, so the line
    // breaks there and starts again at the next finite point.
    bool have = false;
    for (QPointF const& q : c.points) {
      if (!std::isfinite(q.y())) {
        have = false;
        continue;
      }
      const QPointF s(X(q.x()), Y(q.y()));
      if (c.dots)
        p.drawEllipse(s, 3, 3);
      else if (have)
        p.drawLine(last, s);
      last = s;
      have = true;
    }
  }
}

// ---------------------------------------------------------------------------

InserterFormBase::InserterFormBase(QWidget* parent, UserType* user, EEGFileInfoType* file,
                                   char const* caption)
    : QDialog(parent), m_user(user), m_file(file), m_parent(parent) {
  setWindowTitle(QString::fromUtf8(caption));
  setModal(true);
}

// FormActivate runs when the form is shown, not when it is built, so a form that EventInsertAuto
// builds without showing keeps its constructor's values. Qt also sends show events when a window
// is restored, so an override must bear being called again.
void InserterFormBase::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormActivate();
}

void InserterFormBase::FillChannels(QListWidget* list) const {
  list->clear();
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  MontageType const* mtg = trace ? trace->GetMtg() : nullptr;
  if (!mtg) return;
  for (unsigned i = 0; i < mtg->GetNumTraces(); ++i)
    if (ChnType const* c = mtg->GetChn(i)) list->addItem(QString::fromStdString(c->GetLabel()));
}

QString InserterFormBase::SignalText() const {
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  QStringList on;
  if (trace)
    for (ProcBase const* p : trace->GetProcessors()) {
      if (!p || !p->GetEnable()) continue;
      // Falls back to the name when the description is empty. GetDescr must not return null, since
      // its first character is read.
      on << QString::fromUtf8(*p->GetDescr() ? p->GetDescr() : p->GetName());
    }
  if (on.isEmpty())
    return "Detection runs on the stored samples of the montage's channels (no processor is on).";
  return "Detection runs on the montage's channels as the traces show them, after the processors: " +
         on.join(", ") + ".";
}

std::list<XEventType*> InserterFormBase::TypesOf(int cls) const {
  std::list<XEventType*> types;
  if (m_file && m_file->GetEvMgr())
    m_file->GetEvMgr()->GetEventTypesOfClass(types, static_cast<Event::Class::enClass>(cls),
                                             Event::BuildMode::Editable);
  return types;
}

QString InserterFormBase::TimeText(XTime const* t) const {
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  return t ? QString::fromStdString(ClockText(t, trace ? trace->GetStartRecTime() : nullptr, XTime::dtTimeMs))
           : QString();
}

unsigned InserterFormBase::Rate() const {
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  return trace ? trace->GetMemDataSR() : 0;
}

void InserterFormBase::NotifyParent() const {
  // The trace window under the form repaints on the redraw notice.
  if (m_parent) m_parent->update();
}

int InserterFormBase::Setting(char const* section, char const* key, int fallback) const {
  // Without a user the fallback is returned and PutSetting stores nothing, so the forms work with
  // their defaults.
  return m_user ? m_user->GetInt(section, key, fallback) : fallback;
}

void InserterFormBase::PutSetting(char const* section, char const* key, int value) const {
  if (m_user) m_user->PutInt(section, key, value);
}
// ---------------------------------------------------------------------------

int EventInsertAuto(QWidget* parent, UserType* user, EEGFileInfoType* file, int mode) {
  // The pointer deletes the form on return. InserterFormBase also hands the parent to QDialog, but
  // a destroyed child removes itself from its parent, so it is not deleted twice.
  std::unique_ptr<QDialog> form;
  switch (mode) {
    case 0:
      form = std::make_unique<TInserterThresholdForm>(parent, user, file);
      break;
    case 1:
      form = std::make_unique<TInserterCorrelationForm>(parent, user, file);
      break;
    case 2:
      form = std::make_unique<TInserterArtifactForm>(parent, user, file);
      break;
    case 3:
      form = std::make_unique<TInserterListSpotForm>(parent, user, file);
      break;
    case 4:
      form = std::make_unique<TInserterListStateForm>(parent, user, file);
      break;
    case 5:
      // This form takes the events manager and the trace info instead of the file, so a null file
      // has to be turned into two null pointers here.
      form = std::make_unique<TInserterEventCalculatorForm>(parent, user, file ? file->GetEvMgr() : nullptr,
                                                            file ? file->GetTIT() : nullptr);
      break;
    case 6:
      form = std::make_unique<TInserterBCIForm>(parent, user, file);
      break;
    default:
      return -1;
  }
  // Each form commits what it keeps before it closes.
  if (!platform::IsNonInteractive()) form->exec();
  // 0 means that the mode was known; whether the user accepted or cancelled the form is not passed
  // on.
  return 0;
}
