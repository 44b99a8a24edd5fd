#include "viewers/shared/inserters/inserterforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventlistfiles.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/msentry.h"
#include "platform/os/msgsink.h"
#include "platform/os/muldiv.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "widgets/widgetextras/exportfolder.h"

namespace {

constexpr auto kSpot = Event::Class::Spot;
constexpr auto kState = Event::Class::State;

// Absolute values are never below 0: a negative threshold with Rectify would
// find every sample, or none, and tell the user nothing.
QString RectifiedBelowZero(double threshold) {
  return "Threshold Value (uV): " + QString::number(threshold) +
         " is below 0, and with Rectify the signals' absolute values are compared, which never are: "
         "every sample would be found, or none. Type a threshold of 0 or more, or untick Rectify.";
}

QSpinBox* Spin(int lo, int hi, int value) {
  auto* s = new QSpinBox;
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
  c->setEditText(QString::fromUtf8(text));
  return c;
}

void Message(QWidget* owner, QString const& caption, QString const& text) {
  if (platform::IsNonInteractive() || platform::HasCustomBoxSink()) {
    platform::SinkBox({caption.toStdString(), text.toStdString()});
    return;
  }
  QMessageBox::information(owner, caption, text);
}

// Hands the events to the manager in one group, then merges each type's
// overlapping events; the list no longer owns them.
void InsertGroup(EventsManager* events, std::list<XSingleEvent*>& group, bool compact) {
  if (!events || group.empty()) return;
  std::set<XEventType const*> types;
  for (XSingleEvent const* e : group) types.insert(e->GetType());
  events->AddGroupOfEvents(group, nullptr);
  group.clear();
  if (compact)
    for (XEventType const* t : types) events->CompactEventType(t, nullptr);
}

void DeleteAll(std::list<XSingleEvent*>& events) {
  for (XSingleEvent* e : events) delete e;
  events.clear();
}

}  // namespace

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
    if (!(x0 < x1)) x0 = ax, x1 = bx > ax ? bx : ax + 1;
    if (!(y0 < y1)) y0 = ay, y1 = by > ay ? by : ay + 1;
  }
  return x0 < x1 && y0 < y1 && area.width() > 0 && area.height() > 0;
}

void InserterChart::mousePressEvent(QMouseEvent* e) {
  QRectF area;
  double x0, x1, y0, y1;
  if (e->button() != Qt::LeftButton || !clicked || !Frame(area, x0, x1, y0, y1) ||
      !area.contains(e->position())) {
    QWidget::mousePressEvent(e);
    return;
  }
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
    const double top = R(b.row + 0.2), bottom = R(b.row + 0.8);
    const double l = X(b.from), r = std::max(X(b.to), l + 2);
    p.fillRect(QRectF(l, top, r - l, bottom - top), c);
    if (!b.label.isEmpty()) {
      p.setPen(c);
      p.drawText(QRectF(r + 2, top - 4, 120, bottom - top + 8), Qt::AlignVCenter, b.label);
    }
  }
  p.setClipRect(area);
  for (Curve const& c : curves) {
    const QColor color((c.color >> 16) & 255, (c.color >> 8) & 255, c.color & 255);
    p.setPen(color);
    // Marks stay whole at the edges of the plot area.
    p.setClipping(!c.dots);
    p.setBrush(c.dots ? QBrush(color) : QBrush());
    QPointF last;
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
  return m_user ? m_user->GetInt(section, key, fallback) : fallback;
}

void InserterFormBase::PutSetting(char const* section, char const* key, int value) const {
  if (m_user) m_user->PutInt(section, key, value);
}

// ---------------------------------------------------------------------------
// Threshold spot inserter

namespace {
constexpr char kThresholdSection[] = "TInserterThresholdForm";
}

TInserterThresholdForm::TInserterThresholdForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterFormBase(parent, user, file, "Threshold Spot Inserter") {
  auto* grid = new QGridLayout(this);
  lbChannels = new QListWidget;
  lbChannels->setSelectionMode(QAbstractItemView::MultiSelection);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Channel to inspect"));
  left->addWidget(lbChannels);
  grid->addLayout(left, 0, 0, 3, 1);
  lblSignal = new QLabel;
  lblSignal->setObjectName("lblSignal");
  lblSignal->setWordWrap(true);
  // Two lines: the processors' names must not be cut off.
  lblSignal->setMinimumHeight(2 * lblSignal->fontMetrics().lineSpacing() + 6);
  grid->addWidget(lblSignal, 2, 1, 1, 2);

  auto* interval = new QGroupBox("Time Interval to inspect");
  auto* il = new QVBoxLayout(interval);
  rbAllFile = new QRadioButton("All Recording");
  rbAllFile->setChecked(true);
  rbSelEvent = new QRadioButton("Segments inside selected event types");
  lvStates = Report({"Type", "Count", "Time (sec)"}, true);
  lvStates->setSortingEnabled(true);
  il->addWidget(rbAllFile);
  il->addWidget(rbSelEvent);
  il->addWidget(lvStates);
  grid->addWidget(interval, 0, 1);

  auto* settings = new QGroupBox("Detection");
  auto* sl = new QGridLayout(settings);
  rgThresholdMode = Choice({"Greater than", "Lower than"});
  udThresholdValue = Spin(-1000000, 1000000, 50);
  cbAbsValue = new QCheckBox("Rectify (use signals absolute values)");
  cbAbsValue->setChecked(true);
  rgIntervalMode = Choice({"Insert at peak", "Insert at beginning"});
  udMinNextTime_ms = Spin(0, 1000000, 100);
  cbSpot = TypeCombo({}, "New Spot");
  sl->addWidget(new QLabel("Comparison Mode"), 0, 0);
  sl->addWidget(rgThresholdMode, 0, 1);
  sl->addWidget(new QLabel("Threshold Value (uV)"), 1, 0);
  sl->addWidget(udThresholdValue, 1, 1);
  sl->addWidget(cbAbsValue, 2, 0, 1, 2);
  sl->addWidget(new QLabel("Detected interval event insertion mode "), 3, 0);
  sl->addWidget(rgIntervalMode, 3, 1);
  sl->addWidget(new QLabel("Min. distance among two consecutive events (ms.)"), 4, 0);
  sl->addWidget(udMinNextTime_ms, 4, 1);
  sl->addWidget(new QLabel("Spot event to be inserted: select an event from the list below\n"
                           "or type in the control for a new one"),
                5, 0, 1, 2);
  sl->addWidget(cbSpot, 6, 0, 1, 2);
  grid->addWidget(settings, 1, 1);

  lvEvents = Report({"Detected event", "Channel", "Time"}, false);
  grid->addWidget(lvEvents, 0, 2, 2, 1);
  Chart1 = new InserterChart;
  grid->addWidget(Chart1, 3, 0, 1, 3);
  pgProgressChn = new QProgressBar;
  pgProgressLoad = new QProgressBar;
  ebEventsFound = new QLineEdit("0");
  ebEventsFound->setReadOnly(true);
  BitBtnFind = new QPushButton("Find occurrences");
  BitBtnClear = new QPushButton("Clear List");
  BitBtnSaveAndClose = new QPushButton("Close inserting detected events");
  BitBtnClose = new QPushButton("Close discarding detected events");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel("Events found:"));
  bottom->addWidget(ebEventsFound);
  bottom->addWidget(pgProgressChn);
  bottom->addWidget(pgProgressLoad);
  bottom->addWidget(BitBtnFind);
  bottom->addWidget(BitBtnClear);
  bottom->addWidget(BitBtnSaveAndClose);
  bottom->addWidget(BitBtnClose);
  grid->addLayout(bottom, 4, 0, 1, 3);
  grid->setRowStretch(3, 1);

  connect(lbChannels, &QListWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(rbAllFile, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(lvStates, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(cbSpot, &QComboBox::editTextChanged, this, [this] { UpdateEnabling(); });
  connect(BitBtnFind, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
  connect(BitBtnSaveAndClose, &QPushButton::clicked, this, [this] {
    BitBtnSaveAndCloseClick();
    accept();
  });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(1000, 630);
}

TInserterThresholdForm::~TInserterThresholdForm() { DeleteAll(m_events); }

void TInserterThresholdForm::UpdateEnabling() {
  BitBtnFind->setEnabled(!lbChannels->selectedItems().isEmpty() &&
                         (!rbSelEvent->isChecked() || !lvStates->selectedItems().isEmpty()) &&
                         !cbSpot->currentText().isEmpty());
}

void TInserterThresholdForm::FormActivate() {
  udThresholdValue->setValue(Setting(kThresholdSection, "udThresholdValue", udThresholdValue->value()));
  m_nThresholdInForce = udThresholdValue->value();
  rgThresholdMode->setCurrentIndex(
      Setting(kThresholdSection, "rgThresholdMode", rgThresholdMode->currentIndex()));
  cbAbsValue->setChecked(Setting(kThresholdSection, "cbAbsValue", cbAbsValue->isChecked()) != 0);
  rgIntervalMode->setCurrentIndex(
      Setting(kThresholdSection, "rgIntervalMode", rgIntervalMode->currentIndex()));
  udMinNextTime_ms->setValue(Setting(kThresholdSection, "udMinNextTime_ms", udMinNextTime_ms->value()));
  lvStates->clear();
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  if (events && trace) {
    const XTimeInterval all = trace->GetRecTimeInterval();
    const unsigned rate = std::max(1u, events->GetEventsSR());
    for (XEventType* t : TypesOf(kState)) {
      XTimeList list;
      const std::size_t n = events->GetEventsOccurrences(t, list, &all);
      unsigned long long sum = 0;
      for (XTimeInterval const& i : list) sum += i.GetDuration(rate);
      if (sum == 0) continue;
      auto* item = new QTreeWidgetItem(
          lvStates, {QString::fromUtf8(t->GetLabel()), QString::number(n), QString::number(sum / rate)});
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
    }
  }
  cbSpot->clear();
  for (XEventType const* t : TypesOf(kSpot)) cbSpot->addItem(QString::fromUtf8(t->GetLabel()));
  cbSpot->model()->sort(0);
  cbSpot->setEditText("New Spot");
  FillChannels(lbChannels);
  lblSignal->setText(SignalText());
  UpdateEnabling();
}

void TInserterThresholdForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace || !trace->GetMtg()) return;
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  TmpEEGTraceCursorType keep(m_file);
  XEventType* type = m_file->FindOrCreateEventType(cbSpot->currentText().toStdString().c_str(), kSpot,
                                                   Event::BuildMode::Editable, "");
  if (!type) return;
  XTimeList times;
  if (rbSelEvent->isChecked())
    for (QTreeWidgetItem* item : lvStates->selectedItems()) {
      XTimeList one;
      events->GetTimeListFromType(one, static_cast<XEventType*>(item->data(0, Qt::UserRole).value<void*>()));
      for (XTimeInterval const& i : one) times.Append(i);
    }
  if (times.empty()) times.Append(trace->GetRecTimeInterval());
  times.sort();
  times.RemoveOverlap();
  const unsigned rate = trace->GetMemDataSR();
  const int gap = MulDiv(udMinNextTime_ms->value(), static_cast<int>(rate), 1000);
  const double threshold = udThresholdValue->value();
  const bool lower = rgThresholdMode->currentIndex() == 1, rectify = cbAbsValue->isChecked();
  // Absolute values are never below 0: a negative threshold would find every
  // sample, or none, and tell the user nothing.
  if (rectify && threshold < 0) {
    Message(this, windowTitle(), RectifiedBelowZero(threshold));
    udThresholdValue->setValue(std::abs(m_nThresholdInForce));
    return;
  }
  m_nThresholdInForce = udThresholdValue->value();
  const bool atPeak = rgIntervalMode->currentIndex() == 0;
  std::vector<int> rows;
  for (int i = 0; i < lbChannels->count(); ++i)
    if (lbChannels->item(i)->isSelected()) rows.push_back(i);
  pgProgressChn->setRange(0, static_cast<int>(rows.size()));
  const int before = static_cast<int>(m_events.size());
  int m = 0;
  for (int row : rows) {
    ++m;
    pgProgressChn->setValue(m);
    // Copies: loading re-selects montages, which may move channels.
    ChnType const* live = trace->GetMtg()->GetChn(static_cast<unsigned>(row));
    if (!live) continue;
    const ChnType channel(*live);
    const int chartRow = m_rows + 2 * m - 1;
    std::ostringstream mark;
    mark << (rectify ? "|" + channel.GetLabel() + "|" : channel.GetLabel()) << (lower ? "<" : ">")
         << threshold;
    for (XTimeInterval const& segment : times) {
      std::valarray<float> x;
      {
        CmndProgressHWND progress(pgProgressLoad);
        m_file->LoadChn(&channel, x, segment, &progress);
      }
      if (rectify) x = std::abs(x);
      if (x.size() == 0) continue;
      // The proposal's time: the segment's stored sample plus the index.
      const unsigned first = trace->GetSample(segment.Begin(), Sample::Real, rate);
      for (std::size_t k : autodetect::ThresholdRuns(&x[0], x.size(), threshold, lower, gap, atPeak)) {
        std::unique_ptr<XTime> at(trace->CreateTime(Sample::Real, first + static_cast<unsigned>(k), rate));
        if (!at) continue;
        auto* event = new XSingleEvent(type, XTimeInterval(at.get(), at.get()), nullptr);
        m_events.push_back(event);
        new QTreeWidgetItem(lvEvents, {QString::fromUtf8(type->GetLabel()),
                                       QString::fromStdString(channel.GetLabel()), TimeText(at.get())});
        const double s = static_cast<double>(k) / rate;
        Chart1->bars.push_back({s, s, chartRow, QString::fromStdString(mark.str()), 0xff0000});
      }
    }
  }
  m_rows += 2 * m;
  if (static_cast<int>(m_events.size()) > before) events->SortEvents();
  ebEventsFound->setText(QString::number(lvEvents->topLevelItemCount()));
  Chart1->update();
}

void TInserterThresholdForm::BitBtnClearClick() {
  lvEvents->clear();
  DeleteAll(m_events);
  Chart1->bars.clear();
  Chart1->update();
  m_rows = 0;
  ebEventsFound->setText("0");
}

void TInserterThresholdForm::BitBtnSaveAndCloseClick() {
  if (m_file) {
    PauseManagedFlag pause(m_file->GetEvMgr()->m_mfEvents, nullptr);
    InsertGroup(m_file->GetEvMgr(), m_events, true);
  }
  PutSetting(kThresholdSection, "udThresholdValue", udThresholdValue->value());
  PutSetting(kThresholdSection, "rgThresholdMode", rgThresholdMode->currentIndex());
  PutSetting(kThresholdSection, "cbAbsValue", cbAbsValue->isChecked());
  PutSetting(kThresholdSection, "rgIntervalMode", rgIntervalMode->currentIndex());
  PutSetting(kThresholdSection, "udMinNextTime_ms", udMinNextTime_ms->value());
}

// ---------------------------------------------------------------------------
// Template-correlation inserter

namespace {
constexpr char kCorrelationSection[] = "TInserterCorrelationForm";

void CorrelationProgress(void* context, int position) {
  static_cast<CmndProgress*>(context)->SetPosition(position);
}
}  // namespace

TInserterCorrelationForm::TInserterCorrelationForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterFormBase(parent, user, file, "Template Matching") {
  auto* grid = new QGridLayout(this);
  lbChannels = new QListWidget;
  lvType = Report({"State"}, true);
  lvStates = Report({"Name", "From", "To", "Duration"}, false);
  grid->addWidget(lbChannels, 0, 0);
  grid->addWidget(lvType, 0, 1);
  grid->addWidget(lvStates, 0, 2);

  ChartTemplate = new InserterChart;
  ChartTemplate->title = "Selected Template";
  udOffsetSamples = Spin(0, 0, 0);
  ebOffsetMS = new QLineEdit;
  ebOffsetMS->setReadOnly(true);
  BitBtnLoadTemplate = new QPushButton("Load...");
  BitBtnSaveTemplate = new QPushButton("Save...");
  auto* tbox = new QGroupBox("Template");
  auto* tl = new QGridLayout(tbox);
  udOffsetSamples->setMinimumWidth(90);
  ebOffsetMS->setMaximumWidth(120);
  tl->addWidget(ChartTemplate, 0, 0, 1, 5);
  tl->setColumnStretch(4, 1);
  tl->addWidget(new QLabel("Offset"), 1, 0);
  tl->addWidget(udOffsetSamples, 1, 1);
  tl->addWidget(ebOffsetMS, 1, 2);
  tl->addWidget(new QLabel("ms."), 1, 3);
  tl->addWidget(BitBtnLoadTemplate, 2, 0, 1, 2);
  tl->addWidget(BitBtnSaveTemplate, 2, 2, 1, 2);
  grid->addWidget(tbox, 1, 0, 1, 2);

  udCorrelationThreshold = Spin(1, 100, 90);
  udMinNextTime_ms = Spin(0, 1000000, 100);
  BitBtnGo = new QPushButton("Compute Cross Correlation");
  cbLiveUpdate = new QCheckBox("Live Update");
  ButtonUpdate = new QPushButton("Update");
  ProgressBar1 = new QProgressBar;
  ChartCorrelation = new InserterChart;
  ChartCorrelation->title = "Cross-Correlation";
  ChartCorrelation->ymin = -1.1;
  ChartCorrelation->ymax = 1.1;
  auto* cbox = new QGroupBox("Matching");
  auto* cl = new QGridLayout(cbox);
  cl->addWidget(new QLabel("Threshold [%]"), 0, 0);
  cl->addWidget(udCorrelationThreshold, 0, 1);
  cl->addWidget(new QLabel("Min. Next Time ms."), 0, 2);
  cl->addWidget(udMinNextTime_ms, 0, 3);
  cl->addWidget(BitBtnGo, 1, 0, 1, 2);
  cl->addWidget(cbLiveUpdate, 1, 2);
  cl->addWidget(ButtonUpdate, 1, 3);
  cl->addWidget(ProgressBar1, 2, 0, 1, 4);
  cl->addWidget(ChartCorrelation, 3, 0, 1, 4);
  grid->addWidget(cbox, 1, 2);

  auto* rbox = new QGroupBox("Matched events results");
  auto* rl = new QGridLayout(rbox);
  int col = 0;
  for (auto [edit, label] : {std::pair{&ebFound, "Found"},
                             {&ebITIMean, "Mean ms."},
                             {&ebITIMedian, "Median ms."},
                             {&ebITIMin, "Min ms."},
                             {&ebITIMax, "Max ms."}}) {
    *edit = new QLineEdit;
    (*edit)->setReadOnly(true);
    rl->addWidget(new QLabel(label), 0, col);
    rl->addWidget(*edit, 1, col++);
  }
  grid->addWidget(rbox, 2, 0, 1, 2);

  cbInsertState = new QCheckBox("Insert State");
  cbInsertState->setChecked(true);
  cbInsertSpot = new QCheckBox("Insert Spot");
  cbInsertSpot->setChecked(true);
  cbState = TypeCombo({}, "New State");
  cbSpot = TypeCombo({}, "New Spot");
  BitBtnInsertEvents = new QPushButton("Insert events");
  BitBtnOK = new QPushButton("Close inserting detected events");
  BitBtnCancel = new QPushButton("Close discarding detected events");
  auto* ibox = new QGridLayout;
  ibox->addWidget(cbInsertState, 0, 0);
  ibox->addWidget(cbState, 0, 1);
  ibox->addWidget(cbInsertSpot, 1, 0);
  ibox->addWidget(cbSpot, 1, 1);
  ibox->addWidget(BitBtnInsertEvents, 0, 2);
  ibox->addWidget(BitBtnOK, 1, 2);
  ibox->addWidget(BitBtnCancel, 2, 2);
  grid->addLayout(ibox, 2, 2);

  connect(lvType, &QTreeWidget::itemSelectionChanged, this, [this] { FillEventList(); });
  connect(lvStates, &QTreeWidget::itemDoubleClicked, this, [this] {
    TakeTemplate();
    UpdateControls();
  });
  connect(lbChannels, &QListWidget::currentRowChanged, this, [this] {
    if (m_template.size() > 0) TakeTemplate();
    UpdateControls();
  });
  connect(udOffsetSamples, &QSpinBox::valueChanged, this, [this](int v) {
    m_offset = v;
    DrawTemplate();
  });
  // A time typed into the offset's millisecond box puts the offset on the
  // nearest sample of the template.
  formkit::TakeTypedMilliseconds(
      ebOffsetMS, udOffsetSamples, "Offset", [this] { return Rate(); }, [this] { DrawTemplate(); });
  // A click on the template puts the offset on the sample nearest to it.
  ChartTemplate->setToolTip("Click the template to set the offset");
  ChartTemplate->clicked = [this](double ms, double) {
    if (m_template.size() == 0) return;
    const long long k = std::llround(ms * std::max(1u, Rate()) / 1000.0);
    udOffsetSamples->setValue(
        static_cast<int>(std::clamp<long long>(k, 0, static_cast<long long>(m_template.size()) - 1)));
  };
  // Return ends the typing in a box and presses no button ("Load..." would
  // open the template dialog every time).
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(BitBtnGo, &QPushButton::clicked, this, [this] { BitBtnGoClick(); });
  connect(ButtonUpdate, &QPushButton::clicked, this, [this] {
    FindPeaks();
    UpdateControls();
  });
  connect(udCorrelationThreshold, &QSpinBox::valueChanged, this, [this] {
    if (!cbLiveUpdate->isChecked()) return;
    FindPeaks();
    UpdateControls();
  });
  for (QCheckBox* b : {cbLiveUpdate, cbInsertState, cbInsertSpot})
    connect(b, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(BitBtnSaveTemplate, &QPushButton::clicked, this, [this] {
    if (platform::IsNonInteractive()) return;
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), widgetextras::ExportPath("template.tmx"), "Template File (*.tmx)");
    widgetextras::RememberExportFolder(path);
    if (!path.isEmpty() && SaveTemplate(path) != 0)
      Message(this, windowTitle(), "The template cannot be written.");
  });
  connect(BitBtnLoadTemplate, &QPushButton::clicked, this, [this] {
    if (platform::IsNonInteractive()) return;
    const QString path = QFileDialog::getOpenFileName(this, QString(), widgetextras::ExportFolder(),
                                                      "Template File (*.tmx);;Text File (*.txt)");
    if (!path.isEmpty() && LoadTemplate(path) != 0)
      Message(this, windowTitle(), "The template cannot be read.");
  });
  connect(BitBtnInsertEvents, &QPushButton::clicked, this, [this] {
    InsertEvents();
    accept();
  });
  connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(1000, 630);
  UpdateControls();
}

void TInserterCorrelationForm::FormActivate() {
  udCorrelationThreshold->setValue(
      Setting(kCorrelationSection, "udCorrelationThreshold", udCorrelationThreshold->value()));
  udMinNextTime_ms->setValue(Setting(kCorrelationSection, "udMinNextTime_ms", udMinNextTime_ms->value()));
  // The lists are filled once, however often the form is activated.
  if (!m_activated) {
    m_activated = true;
    for (auto [combo, cls, text] : {std::tuple{cbSpot, kSpot, "New Spot"}, {cbState, kState, "New State"}}) {
      combo->clear();
      for (XEventType const* t : TypesOf(cls)) combo->addItem(QString::fromUtf8(t->GetLabel()));
      combo->model()->sort(0);
      combo->setEditText(text);
    }
    FillChannels(lbChannels);
    if (lbChannels->count() > 0) lbChannels->setCurrentRow(0);
    lvType->clear();
    if (EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr) {
      std::list<XEventType*> types;
      events->GetEventTypesOfClass(types, kState, 0);
      for (XEventType* t : types) {
        if (events->GetNumEventOfType(t, nullptr) == 0) continue;
        auto* item = new QTreeWidgetItem(lvType, {QString::fromUtf8(t->GetLabel())});
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
      }
    }
  }
  UpdateControls();
}

void TInserterCorrelationForm::FillEventList() {
  lvStates->clear();
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  if (!events) return;
  const unsigned rate = std::max(1u, events->GetEventsSR());
  for (QTreeWidgetItem* t : lvType->selectedItems()) {
    std::list<XSingleEvent*> list;
    events->GetEventsOfType(list, static_cast<XEventType*>(t->data(0, Qt::UserRole).value<void*>()), true);
    for (XSingleEvent* e : list) {
      XTime const* b = e->GetBeginTime();
      XTime const* f = e->GetEndTime();
      QString duration;
      if (b && f) duration = QString::fromStdString(f->GetStringFrom(b, XTime::dtTimeMs));
      auto* item = new QTreeWidgetItem(lvStates,
                                       {QString::fromUtf8(e->GetName()), TimeText(b), TimeText(f), duration});
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(e)));
      (void)rate;
    }
  }
}

void TInserterCorrelationForm::TakeTemplate() {
  QTreeWidgetItem* item = lvStates->currentItem();
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!item || !trace || !trace->GetMtg()) return;
  auto* event = static_cast<XSingleEvent*>(item->data(0, Qt::UserRole).value<void*>());
  ChnType const* live = trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())));
  if (!event || !live) return;
  const ChnType channel(*live);
  const unsigned rate = trace->GetMemDataSR();
  const int a = static_cast<int>(trace->GetSample(event->GetBeginTime(), Sample::Real, rate));
  const int b = static_cast<int>(trace->GetSample(event->GetEndTime(), Sample::Real, rate));
  const int n = std::max(0, b - a);
  std::valarray<float> x;
  m_file->LoadChn(&channel, x, *event->GetTimeInterval(), nullptr);
  std::valarray<float> t(0.0f, static_cast<std::size_t>(n));
  for (int i = 0; i < n && static_cast<std::size_t>(i) < x.size(); ++i)
    t[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
  SetTemplate(t, n / 2);
  m_corr.resize(0);
  m_detections.clear();
  ChartCorrelation->curves.clear();
  ChartCorrelation->update();
  ChartTemplate->title = QString::fromUtf8(event->GetName());
}

void TInserterCorrelationForm::SetTemplate(std::valarray<float> const& samples, int offset) {
  m_template.resize(samples.size());
  m_template = samples;
  const int n = static_cast<int>(samples.size());
  m_offset = offset < n ? std::max(0, offset) : 0;
  udOffsetSamples->blockSignals(true);
  udOffsetSamples->setRange(0, std::max(0, n - 1));
  udOffsetSamples->setValue(m_offset);
  udOffsetSamples->blockSignals(false);
  DrawTemplate();
  UpdateControls();
}

void TInserterCorrelationForm::DrawTemplate() {
  const double rate = std::max(1u, Rate());
  InserterChart::Curve line{{}, 0x0000ff, false}, mark{{}, 0xff0000, true};
  for (std::size_t i = 0; i < m_template.size(); ++i)
    line.points.emplace_back(i * 1000.0 / rate, m_template[i]);
  if (static_cast<std::size_t>(m_offset) < m_template.size())
    mark.points.push_back(line.points[static_cast<std::size_t>(m_offset)]);
  ChartTemplate->curves = {line, mark};
  ChartTemplate->update();
  ebOffsetMS->setText(QString::number(m_offset * 1000.0 / rate, 'f', 3));
}

void TInserterCorrelationForm::UpdateControls() {
  const bool anyInsert = cbInsertState->isChecked() || cbInsertSpot->isChecked();
  BitBtnGo->setEnabled(m_template.size() > 0 && lbChannels->currentRow() >= 0);
  ButtonUpdate->setEnabled(m_corr.size() > 0 && !cbLiveUpdate->isChecked());
  BitBtnOK->setEnabled(!m_detections.empty() && anyInsert);
  BitBtnInsertEvents->setEnabled(!m_detections.empty() && anyInsert);
  BitBtnSaveTemplate->setEnabled(m_template.size() > 0);
}

void TInserterCorrelationForm::BitBtnGoClick() {
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (m_template.size() > 5 && trace && trace->GetMtg()) {
    PauseManagedFlag pause(m_file->GetEvMgr()->m_mfEvents, nullptr);
    CmndProgressHWND progress(ProgressBar1);
    {
      TmpEEGTraceCursorType keep(m_file);
      ChnType const* live =
          trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())));
      if (live) {
        const ChnType channel(*live);
        std::valarray<float> s;
        m_file->LoadChn(&channel, s, trace->GetRecTimeInterval(), &progress);
        m_corr = autodetect::CorrelateTemplate(s.size() ? &s[0] : nullptr, s.size(), m_template,
                                               &CorrelationProgress, &progress);
      }
    }
    progress.SetPosition(0);
    InserterChart::Curve curve{{}, 0x008000, false};
    // At most a few thousand points drawn: every k-th value.
    const std::size_t step = std::max<std::size_t>(1, m_corr.size() / 4000);
    for (std::size_t i = 0; i < m_corr.size(); i += step) curve.points.emplace_back(i, m_corr[i]);
    ChartCorrelation->curves = {curve};
    FindPeaks();
  }
  UpdateControls();
  NotifyParent();
}

void TInserterCorrelationForm::FindPeaks() {
  const unsigned rate = std::max(1u, Rate());
  const int d = MulDiv(udMinNextTime_ms->value(), static_cast<int>(rate), 1000);
  m_detections = autodetect::FindPeaks(m_corr, static_cast<int>(m_template.size()),
                                       static_cast<float>(udCorrelationThreshold->value() / 100.0), d);
  InserterChart::Curve dots{{}, 0xff0000, true};
  for (int lag : m_detections) dots.points.emplace_back(lag, m_corr[static_cast<std::size_t>(lag)]);
  if (ChartCorrelation->curves.empty()) ChartCorrelation->curves.push_back({{}, 0x008000, false});
  ChartCorrelation->curves.resize(1);
  ChartCorrelation->curves.push_back(dots);
  ChartCorrelation->update();
  ebFound->setText(QString::number(m_detections.size()));
  autodetect::Spacing s;
  if (autodetect::DetectionSpacing(m_detections, s)) {
    ebITIMean->setText(QString::number(s.mean * 1000 / rate));
    ebITIMedian->setText(QString::number(s.median * 1000 / rate));
    ebITIMin->setText(QString::number(s.min * 1000 / rate));
    ebITIMax->setText(QString::number(s.max * 1000 / rate));
  } else {
    for (QLineEdit* e : {ebITIMean, ebITIMedian, ebITIMin, ebITIMax}) e->setText("****");
  }
}

void TInserterCorrelationForm::InsertEvents() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace) return;
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  auto make = [&](QCheckBox* box, QComboBox* name, Event::Class::enClass cls) -> XEventType* {
    return box->isChecked() ? m_file->FindOrCreateEventType(name->currentText().toStdString().c_str(), cls,
                                                            Event::BuildMode::Editable, "")
                            : nullptr;
  };
  XEventType* state = make(cbInsertState, cbState, kState);
  XEventType* spot = make(cbInsertSpot, cbSpot, kSpot);
  const unsigned rate = trace->GetMemDataSR();
  std::list<XSingleEvent*> group;
  auto add = [&](XEventType* type, unsigned a, unsigned b) {
    std::unique_ptr<XTime> ta(trace->CreateTime(Sample::Real, a, rate)),
        tb(trace->CreateTime(Sample::Real, b, rate));
    if (type && ta && tb)
      group.push_back(m_file->CreateNewSingleEvent(type, XTimeInterval(ta.get(), tb.get()), nullptr));
  };
  for (int p : m_detections) {
    add(spot, static_cast<unsigned>(p + m_offset), static_cast<unsigned>(p + m_offset));
    add(state, static_cast<unsigned>(p), static_cast<unsigned>(p) + static_cast<unsigned>(m_template.size()));
  }
  InsertGroup(events, group, false);
}

void TInserterCorrelationForm::BitBtnOKClick() {
  InsertEvents();
  PutSetting(kCorrelationSection, "udCorrelationThreshold", udCorrelationThreshold->value());
  PutSetting(kCorrelationSection, "udMinNextTime_ms", udMinNextTime_ms->value());
  accept();
}

int TInserterCorrelationForm::SaveTemplate(QString const& path) {
  autodetect::Template t{m_template, m_offset};
  return autodetect::WriteTemplateXml(path.toStdString(), Rate(), t);
}

int TInserterCorrelationForm::LoadTemplate(QString const& path) {
  const QString name = QFileInfo(path).completeBaseName();
  cbSpot->setEditText(name);
  cbState->setEditText(name);
  ChartTemplate->title = name;
  autodetect::Template t;
  const int r = path.endsWith(".txt", Qt::CaseInsensitive)
                    ? autodetect::ReadTemplateText(path.toStdString(), t)
                    : autodetect::ReadTemplateXml(path.toStdString(), Rate(), t);
  if (r != 0) t = {};
  SetTemplate(t.samples, t.offset);
  UpdateControls();
  return r;
}

// ---------------------------------------------------------------------------
// Artifact state inserter

namespace {
constexpr char kArtifactSection[] = "TArtifactInserterForm";
}

TInserterArtifactForm::TInserterArtifactForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterFormBase(parent, user, file, "Artifact Inserter") {
  auto* grid = new QGridLayout(this);
  lvChannels = Report({"Channel", "Type"}, true);
  grid->addWidget(lvChannels, 0, 0, 2, 1);
  auto* box = new QGroupBox("Detection");
  auto* bl = new QGridLayout(box);
  rgThresholdMode = Choice({"Greater than", "Lower than"});
  cbAbsValue = new QCheckBox("Rectify (use signals absolute values)");
  cbAbsValue->setChecked(true);
  cbAbsValue->setToolTip(
      "This will compute the absolute value of the EEG data before the comparison with the threshold value");
  udThresholdValue = Spin(-10000000, 10000000, 70);
  udPreTime_ms = Spin(-1000000, 1000000, -250);
  udPostTime_ms = Spin(-1000000, 1000000, 250);
  udSilentTime = Spin(0, 1000000, 250);
  cbStateEvent = TypeCombo({}, "Artifact");
  cbCompactEvents = new QCheckBox("Compact Events", this);  // kept hidden: never in a layout
  cbCompactEvents->setChecked(true);
  cbCompactEvents->hide();
  int row = 0;
  bl->addWidget(new QLabel("Comparison Mode"), row, 0);
  bl->addWidget(rgThresholdMode, row++, 1);
  bl->addWidget(cbAbsValue, row++, 0, 1, 3);
  for (auto [spin, label, unit] : {std::tuple{udThresholdValue, "Threshold value ", "uV"},
                                   {udPreTime_ms, "Pre Time ", "ms"},
                                   {udPostTime_ms, "Post Time", "ms"},
                                   {udSilentTime, "Quiet Time ", "ms"}}) {
    bl->addWidget(new QLabel(label), row, 0);
    bl->addWidget(spin, row, 1);
    bl->addWidget(new QLabel(unit), row++, 2);
  }
  bl->addWidget(new QLabel("State event to be inserted"), row, 0);
  bl->addWidget(cbStateEvent, row++, 1, 1, 2);
  grid->addWidget(box, 0, 1);
  lvEvents = Report({"Detected event", "Channel", "Begin", "End"}, false);
  grid->addWidget(lvEvents, 1, 1);
  Chart1 = new InserterChart;
  grid->addWidget(Chart1, 2, 0, 1, 2);
  pgProgressChn = new QProgressBar;
  BitBtnFind = new QPushButton("Find occurrences");
  BitBtnClear = new QPushButton("Clear List");
  BitBtnSaveAndClose = new QPushButton("Close inserting detected events");
  BitBtnSaveAndClose->setEnabled(false);
  BitBtnClose = new QPushButton("Close discarding detected events");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pgProgressChn);
  for (QPushButton* b : {BitBtnFind, BitBtnClear, BitBtnSaveAndClose, BitBtnClose}) bottom->addWidget(b);
  grid->addLayout(bottom, 3, 0, 1, 2);
  grid->setRowStretch(2, 1);
  connect(lvChannels, &QTreeWidget::itemSelectionChanged, this,
          [this] { BitBtnFind->setEnabled(!lvChannels->selectedItems().isEmpty()); });
  connect(BitBtnFind, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
  connect(BitBtnSaveAndClose, &QPushButton::clicked, this, [this] {
    BitBtnSaveAndCloseClick();
    accept();
  });
  connect(BitBtnClose, &QPushButton::clicked, this, [this] {
    DeleteAll(m_events);
    reject();
  });
  resize(980, 630);
}

TInserterArtifactForm::~TInserterArtifactForm() { DeleteAll(m_events); }

void TInserterArtifactForm::FormActivate() {
  cbStateEvent->clear();
  for (XEventType const* t : TypesOf(kState)) cbStateEvent->addItem(QString::fromUtf8(t->GetLabel()));
  cbStateEvent->model()->sort(0);
  cbStateEvent->setEditText("Artifact");
  lvChannels->clear();
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  if (MontageType const* mtg = trace ? trace->GetMtg() : nullptr)
    for (unsigned i = 0; i < mtg->GetNumTraces(); ++i) {
      ChnType const* c = mtg->GetChn(i);
      if (!c) continue;
      auto* item = new QTreeWidgetItem(
          lvChannels, {QString::fromStdString(c->GetLabel()), QString::fromStdString(c->GetTypeString())});
      // Brain-signal channels (EEG, MEG, NIRS) start selected.
      item->setSelected((c->GetType() & 0x20000) != 0);
    }
  udThresholdValue->setValue(Setting(kArtifactSection, "udThresholdValue", udThresholdValue->value()));
  udPreTime_ms->setValue(Setting(kArtifactSection, "udPreTime_ms", udPreTime_ms->value()));
  udPostTime_ms->setValue(Setting(kArtifactSection, "udPostTime_ms", udPostTime_ms->value()));
  udSilentTime->setValue(Setting(kArtifactSection, "udSilentTime", udSilentTime->value()));
  rgThresholdMode->setCurrentIndex(
      Setting(kArtifactSection, "rgThresholdMode", rgThresholdMode->currentIndex()));
  cbAbsValue->setChecked(Setting(kArtifactSection, "cbAbsValue", cbAbsValue->isChecked()) != 0);
  cbCompactEvents->setChecked(Setting(kArtifactSection, "cbCompactEvents", cbCompactEvents->isChecked()) !=
                              0);
  BitBtnFind->setEnabled(!lvChannels->selectedItems().isEmpty());
  BitBtnSaveAndClose->setEnabled(!m_events.empty());
}

void TInserterArtifactForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace || !trace->GetMtg()) return;
  if (cbAbsValue->isChecked() && udThresholdValue->value() < 0) {
    Message(this, windowTitle(), RectifiedBelowZero(udThresholdValue->value()));
    udThresholdValue->setFocus();
    udThresholdValue->selectAll();
    return;
  }
  {
    PauseManagedFlag pause(events->m_mfEvents, nullptr);
    TmpEEGTraceCursorType keep(m_file);
    XEventType* type = m_file->FindOrCreateEventType(cbStateEvent->currentText().toStdString().c_str(),
                                                     kState, Event::BuildMode::Editable, "");
    const int f = static_cast<int>(trace->GetMemDataSR());
    const XTimeInterval all = trace->GetRecTimeInterval();
    const int pre = MulDiv(udPreTime_ms->value(), f, 1000), post = MulDiv(udPostTime_ms->value(), f, 1000);
    const int quiet = MulDiv(udSilentTime->value(), f, 1000);
    std::vector<int> rows;
    for (int i = 0; i < lvChannels->topLevelItemCount(); ++i)
      if (lvChannels->topLevelItem(i)->isSelected()) rows.push_back(i);
    pgProgressChn->setRange(0, static_cast<int>(rows.size()));
    pgProgressChn->setValue(0);
    m_stretches.clear();
    m_searched = static_cast<int>(rows.size());
    int j = 0;
    for (int row : rows) {
      pgProgressChn->setValue(++j);
      ChnType const* live = trace->GetMtg()->GetChn(static_cast<unsigned>(row));
      if (!live || !type) continue;
      const ChnType channel(*live);
      auto& entry = m_stretches[channel.GetLabel()];
      entry.clear();
      std::valarray<float> s;
      m_file->LoadChn(&channel, s, all, nullptr);
      if (s.size() == 0) continue;
      const long long last = static_cast<long long>(s.size()) - 1;
      for (autodetect::Stretch const& st : autodetect::ArtifactStretches(
               &s[0], s.size(), static_cast<float>(udThresholdValue->value()),
               rgThresholdMode->currentIndex() == 1, cbAbsValue->isChecked(), pre, post, quiet)) {
        // Kept inside the recording.
        const long long a = std::clamp(st.begin, 0LL, last), b = std::clamp(st.end, 0LL, last);
        std::unique_ptr<XTime> ta(
            trace->CreateTime(Sample::Real, static_cast<unsigned>(a), static_cast<unsigned>(f)));
        std::unique_ptr<XTime> tb(
            trace->CreateTime(Sample::Real, static_cast<unsigned>(b), static_cast<unsigned>(f)));
        if (!ta || !tb) continue;
        all.ForceInclude(ta.get());
        all.ForceInclude(tb.get());
        entry.emplace_back(static_cast<double>(a) / f, static_cast<double>(b) / f);
        m_events.push_back(new XSingleEvent(type, XTimeInterval(ta.get(), tb.get()), nullptr));
        new QTreeWidgetItem(lvEvents,
                            {QString::fromUtf8(type->GetLabel()), QString::fromStdString(channel.GetLabel()),
                             TimeText(ta.get()), TimeText(tb.get())});
      }
    }
  }
  Redraw();
  BitBtnFind->setEnabled(!lvChannels->selectedItems().isEmpty());
  BitBtnSaveAndClose->setEnabled(!m_events.empty());
}

void TInserterArtifactForm::Redraw() {
  Chart1->bars.clear();
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  Chart1->xmin = 0;
  Chart1->xmax = trace ? std::max(1u, trace->GetRecTimeInterval().GetDuration(1)) : 1;
  int row = 0;
  for (auto const& [label, list] : m_stretches) {
    for (auto const& [a, b] : list) {
      Chart1->bars.push_back({a, b, row, QString::fromStdString(label), 0xff0000});
      Chart1->bars.push_back({a, b, m_searched, "All", 0x008000});
    }
    ++row;
  }
  Chart1->update();
}

void TInserterArtifactForm::BitBtnClearClick() {
  lvEvents->clear();
  Chart1->bars.clear();
  Chart1->update();
  DeleteAll(m_events);
  BitBtnFind->setEnabled(!lvChannels->selectedItems().isEmpty());
  BitBtnSaveAndClose->setEnabled(false);
}

void TInserterArtifactForm::BitBtnSaveAndCloseClick() {
  if (m_file) {
    PauseManagedFlag pause(m_file->GetEvMgr()->m_mfEvents, nullptr);
    InsertGroup(m_file->GetEvMgr(), m_events, true);
  }
  PutSetting(kArtifactSection, "udThresholdValue", udThresholdValue->value());
  PutSetting(kArtifactSection, "udPreTime_ms", udPreTime_ms->value());
  PutSetting(kArtifactSection, "udPostTime_ms", udPostTime_ms->value());
  PutSetting(kArtifactSection, "udSilentTime", udSilentTime->value());
  PutSetting(kArtifactSection, "rgThresholdMode", rgThresholdMode->currentIndex());
  PutSetting(kArtifactSection, "cbAbsValue", cbAbsValue->isChecked());
  PutSetting(kArtifactSection, "cbCompactEvents", cbCompactEvents->isChecked());
}

// ---------------------------------------------------------------------------
// List inserters

QWidget* InserterListBase::BuildTriggerBox(int typeClass) {
  auto* box = new QGroupBox("Timing identification");
  auto* g = new QGridLayout(box);
  rbByEvent = new QRadioButton("By Event Selection");
  rbByChannel = new QRadioButton("By Channel Threshold");
  lvInclude = Report({"Event", "Count"}, true);
  lvSkip = Report({"Event", "Count"}, true);
  lvInclude->setSortingEnabled(true);
  lvSkip->setSortingEnabled(true);
  lbChannels = new QListWidget;
  udThresholdValue = Spin(-32767, 32767, 50);
  rgThresholdMode = Choice({"Greater than", "Lower than"});
  g->addWidget(rbByEvent, 0, 0, 1, 2);
  g->addWidget(new QLabel("To use"), 1, 0);
  g->addWidget(new QLabel("To skip (e.g. missing, lost, etc...)"), 1, 1);
  g->addWidget(lvInclude, 2, 0);
  g->addWidget(lvSkip, 2, 1);
  g->addWidget(rbByChannel, 3, 0, 1, 2);
  g->addWidget(lbChannels, 4, 0, 3, 1);
  g->addWidget(new QLabel("Threshold value (uV)"), 4, 1);
  g->addWidget(udThresholdValue, 5, 1);
  g->addWidget(rgThresholdMode, 6, 1);
  FillChannels(lbChannels);
  if (lbChannels->count() > 0) lbChannels->setCurrentRow(0);
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  if (events) {
    std::list<XEventType*> types;
    events->GetEventTypesOfClass(types, static_cast<Event::Class::enClass>(typeClass),
                                 typeClass == kSpot ? Event::BuildMode::Editable : 0);
    for (XEventType* t : types) {
      const auto n = events->GetNumEventOfType(t, nullptr);
      if (n == 0) continue;
      for (QTreeWidget* list : {lvInclude, lvSkip}) {
        auto* item = new QTreeWidgetItem(list, {QString::fromUtf8(t->GetLabel()), QString::number(n)});
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
      }
    }
  }
  ebLoadedEvents = new QLineEdit("0");
  ebLoadedEvents->setReadOnly(true);
  lvEvents = Report({"Index", "Event"}, false);
  BitBtnLoadFile = new QPushButton("Load events list from file...");
  BitBtnProcess = new QPushButton("Process...");
  BitBtnProcess->setEnabled(false);
  ProgressBar1 = new QProgressBar;
  connect(BitBtnLoadFile, &QPushButton::clicked, this, [this] {
    if (platform::IsNonInteractive()) return;
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), widgetextras::ExportFolder(), "Text File (*.txt)");
    if (!path.isEmpty()) LoadFileAndTell(path);
  });
  return box;
}

std::vector<std::pair<std::unique_ptr<XTimeInterval>, bool>> InserterListBase::CollectTriggers() {
  std::vector<std::pair<std::unique_ptr<XTimeInterval>, bool>> out;
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace) return out;
  if (rbByChannel->isChecked()) {
    TmpEEGTraceCursorType keep(m_file);
    ChnType const* live =
        trace->GetMtg()
            ? trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())))
            : nullptr;
    if (!live) return out;
    const ChnType channel(*live);
    std::valarray<float> x;
    {
      CmndProgressHWND progress(ProgressBar1);
      m_file->LoadChn(&channel, x, trace->GetRecTimeInterval(), &progress);
    }
    const double threshold = udThresholdValue->value();
    const unsigned rate = trace->GetMemDataSR();
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (!(std::fabs(static_cast<double>(x[k])) > threshold)) continue;
      std::unique_ptr<XTime> t(trace->CreateTime(Sample::Real, static_cast<unsigned>(k), rate));
      if (t) out.emplace_back(std::make_unique<XTimeInterval>(t.get(), t.get()), false);
    }
  } else if (rbByEvent->isChecked()) {
    std::list<XSingleEvent*> list;
    std::set<XEventType const*> skip;
    for (QTreeWidget* tree : {lvInclude, lvSkip})
      for (QTreeWidgetItem* item : tree->selectedItems()) {
        auto* type = static_cast<XEventType*>(item->data(0, Qt::UserRole).value<void*>());
        if (tree == lvSkip) skip.insert(type);
        std::list<XSingleEvent*> one;
        events->GetEventsOfType(one, type, false);
        list.splice(list.end(), one);
      }
    SingleEventListSort(list);
    for (XSingleEvent* e : list)
      out.emplace_back(std::make_unique<XTimeInterval>(*e->GetTimeInterval()), skip.count(e->GetType()) > 0);
  }
  return out;
}

bool InserterListBase::LoadFileAndTell(QString const& path) {
  m_loadProblem.clear();
  if (LoadFile(path)) {
    // An empty list is taken (Process stays off), but not in silence.
    if (lvEvents->topLevelItemCount() == 0)
      Message(this, windowTitle(), QString::fromStdString(formkit::EmptyEventListText(path.toStdString())));
    return true;
  }
  Message(this, windowTitle(),
          "The list file " + path + " cannot be read" +
              (m_loadProblem.empty() ? QString() : ": " + QString::fromStdString(m_loadProblem)) +
              ".\nNothing was loaded.");
  return false;
}

void InserterListBase::ShowLines(std::vector<std::string> const& lines) {
  ebLoadedEvents->setText(QString::number(lines.size()));
  lvEvents->clear();
  int i = 0;
  for (std::string const& l : lines)
    new QTreeWidgetItem(lvEvents, {QString::number(++i), QString::fromStdString(l)});
}

TInserterListSpotForm::TInserterListSpotForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterListBase(parent, user, file, "Events insertion from external file description") {
  auto* grid = new QGridLayout(this);
  rgEventMode = Choice({"Spot (1 Trigger -> 1 Event)", "State (2 Triggers -> 1 Event)"});
  QWidget* triggers = BuildTriggerBox(kSpot);
  rbByChannel->setChecked(true);
  grid->addWidget(new QLabel("Trigger conversion mode"), 0, 0);
  grid->addWidget(rgEventMode, 0, 1);
  grid->addWidget(BitBtnLoadFile, 1, 0);
  grid->addWidget(new QLabel("Loaded events:"), 1, 1);
  grid->addWidget(ebLoadedEvents, 1, 2);
  grid->addWidget(lvEvents, 2, 0, 1, 3);
  grid->addWidget(triggers, 0, 3, 3, 1);
  auto* close = new QPushButton("Close");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ProgressBar1);
  bottom->addWidget(BitBtnProcess);
  bottom->addWidget(close);
  grid->addLayout(bottom, 3, 0, 1, 4);
  connect(rbByEvent, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(lvInclude, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(BitBtnProcess, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 627);
  UpdateEnabling();
}

void TInserterListSpotForm::UpdateEnabling() {
  const bool byEvent = rbByEvent->isChecked(), byChannel = rbByChannel->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lvInclude, lvSkip}) w->setEnabled(byEvent);
  for (QWidget* w : std::initializer_list<QWidget*>{lbChannels, rgThresholdMode, udThresholdValue})
    w->setEnabled(byChannel);
  const bool loaded = !m_lines.empty();
  if (byChannel)
    BitBtnProcess->setEnabled(loaded);
  else if (byEvent)
    BitBtnProcess->setEnabled(loaded && !lvInclude->selectedItems().isEmpty());
}

bool TInserterListSpotForm::LoadFile(QString const& path) {
  std::vector<std::string> lines;
  // A file that cannot be read changes nothing.
  if (!autodetect::ReadListLines(path.toStdString(), lines, &m_loadProblem)) return false;
  BitBtnProcess->setEnabled(false);
  m_lines = lines;
  ShowLines(m_lines);
  UpdateEnabling();
  return true;
}

int TInserterListSpotForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  if (!events || m_lines.empty()) return 0;
  QElapsedTimer clock;
  clock.start();
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  const bool stateMode = rgEventMode->currentIndex() == 1;
  const auto cls = stateMode ? kState : kSpot;
  // One table from the line (without surrounding blanks) to its type, for
  // filing and looking up alike.
  auto key = [](std::string const& line) { return QString::fromStdString(line).trimmed().toStdString(); };
  std::map<std::string, XEventType*> table;
  for (std::string const& line : m_lines) {
    const std::string name = key(line);
    if (!table.count(name))
      table[name] = m_file->FindOrCreateEventType(name.c_str(), cls, Event::BuildMode::Editable, "");
  }
  const auto triggers = CollectTriggers();
  std::vector<bool> skip;
  for (auto const& t : triggers) skip.push_back(t.second);
  std::size_t consumed = 0;
  std::list<XSingleEvent*> group;
  for (autodetect::Named const& n : autodetect::NameTriggers(skip, m_lines.size(), stateMode, consumed)) {
    XEventType* type = table[key(m_lines[n.name])];
    XTimeInterval const& a = *triggers[n.first].first;
    XTimeInterval const& b = *triggers[n.last].first;
    if (type)
      group.push_back(m_file->CreateNewSingleEvent(type, XTimeInterval(a.Begin(), b.Begin()), nullptr));
  }
  // The whole group at once: the list is never half applied.
  InsertGroup(events, group, false);
  NotifyParent();
  lastMessage = QString("Added %1 events  (Elapsed %2 ms)").arg(consumed).arg(clock.elapsed());
  Message(this, "Completed", lastMessage);
  BitBtnProcess->setEnabled(false);
  return static_cast<int>(consumed);
}

namespace {
constexpr char kStateSection[] = "TInserterListStateForm";
}

TInserterListStateForm::TInserterListStateForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterListBase(parent, user, file, "Insert States from a list") {
  auto* grid = new QGridLayout(this);
  QWidget* triggers = BuildTriggerBox(kState);
  rbByEvent->setChecked(true);
  auto* names = new QGroupBox("State List Production");
  auto* nl = new QGridLayout(names);
  rbFromFile = new QRadioButton("From File");
  rbFromList = new QRadioButton("From user defined list");
  rbFromList->setChecked(true);
  Memo1 = new QPlainTextEdit;
  nl->addWidget(rbFromFile, 0, 0);
  nl->addWidget(BitBtnLoadFile, 1, 0);
  nl->addWidget(new QLabel("Loaded events:"), 2, 0);
  nl->addWidget(ebLoadedEvents, 3, 0);
  nl->addWidget(lvEvents, 4, 0);
  nl->addWidget(rbFromList, 0, 1);
  nl->addWidget(Memo1, 1, 1, 4, 1);
  udOffsetBegin = Spin(-32767, 32767, -1000);
  udOffsetEnd = Spin(-32767, 32767, 1000);
  cbCompactEvents = new QCheckBox("Compact Events");
  BitBtnProcessAndClose = new QPushButton("Process and Close");
  BitBtnProcessAndClose->setEnabled(false);
  auto* close = new QPushButton("Close");
  auto* offsets = new QHBoxLayout;
  offsets->addWidget(new QLabel("Offset begin (ms)"));
  offsets->addWidget(udOffsetBegin);
  offsets->addWidget(new QLabel("Offset end (ms)"));
  offsets->addWidget(udOffsetEnd);
  offsets->addWidget(cbCompactEvents);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ProgressBar1);
  bottom->addWidget(BitBtnProcess);
  bottom->addWidget(BitBtnProcessAndClose);
  bottom->addWidget(close);
  grid->addWidget(triggers, 0, 0);
  grid->addWidget(names, 0, 1);
  grid->addLayout(offsets, 1, 0, 1, 2);
  grid->addLayout(bottom, 2, 0, 1, 2);
  for (QRadioButton* r : {rbByEvent, rbByChannel, rbFromFile, rbFromList})
    connect(r, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(lvInclude, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(lbChannels, &QListWidget::currentRowChanged, this, [this] { UpdateEnabling(); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { UpdateEnabling(); });
  connect(BitBtnProcess, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(BitBtnProcessAndClose, &QPushButton::clicked, this, [this] {
    BitBtnProcessClick();
    accept();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(928, 627);
  UpdateEnabling();
}

void TInserterListStateForm::FormActivate() {
  cbCompactEvents->setChecked(Setting(kStateSection, "cbCompactEvents", 1) != 0);
  rbByEvent->setChecked(Setting(kStateSection, "rbByEvent", 1) != 0);
  rbByChannel->setChecked(Setting(kStateSection, "rbByChannel", 1) != 0 && !rbByEvent->isChecked());
  rgThresholdMode->setCurrentIndex(Setting(kStateSection, "rgThresholdMode", 0));
  udThresholdValue->setValue(Setting(kStateSection, "udThresholdValue", 50));
  rbFromFile->setChecked(Setting(kStateSection, "rbFromFile", 0) != 0);
  rbFromList->setChecked(Setting(kStateSection, "rbFromList", 1) != 0 && !rbFromFile->isChecked());
  udOffsetBegin->setValue(Setting(kStateSection, "udOffsetBegin", -1000));
  udOffsetEnd->setValue(Setting(kStateSection, "udOffsetEnd", 1000));
  UpdateEnabling();
}

void TInserterListStateForm::StoreSettings() const {
  PutSetting(kStateSection, "cbCompactEvents", cbCompactEvents->isChecked());
  PutSetting(kStateSection, "rbByEvent", rbByEvent->isChecked());
  PutSetting(kStateSection, "rbByChannel", rbByChannel->isChecked());
  PutSetting(kStateSection, "rgThresholdMode", rgThresholdMode->currentIndex());
  PutSetting(kStateSection, "udThresholdValue", udThresholdValue->value());
  PutSetting(kStateSection, "rbFromFile", rbFromFile->isChecked());
  PutSetting(kStateSection, "rbFromList", rbFromList->isChecked());
  PutSetting(kStateSection, "udOffsetBegin", udOffsetBegin->value());
  PutSetting(kStateSection, "udOffsetEnd", udOffsetEnd->value());
}

void TInserterListStateForm::done(int r) {
  StoreSettings();
  QDialog::done(r);
}

std::vector<std::string> TInserterListStateForm::Names() const {
  std::vector<std::string> names;
  if (rbFromFile->isChecked()) {
    for (int i = 0; i < lvEvents->topLevelItemCount(); ++i)
      names.push_back(lvEvents->topLevelItem(i)->text(1).toStdString());
  } else if (rbFromList->isChecked()) {
    for (QString const& line : Memo1->toPlainText().split('\n')) {
      const std::string word = autodetect::FirstWord(line.toStdString());
      if (!word.empty()) names.push_back(word);
    }
  }
  return names;
}

void TInserterListStateForm::UpdateEnabling() {
  const bool byEvent = rbByEvent->isChecked(), byChannel = rbByChannel->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lvInclude, lvSkip}) w->setEnabled(byEvent);
  for (QWidget* w : std::initializer_list<QWidget*>{lbChannels, rgThresholdMode, udThresholdValue})
    w->setEnabled(byChannel);
  BitBtnLoadFile->setEnabled(rbFromFile->isChecked());
  lvEvents->setEnabled(rbFromFile->isChecked());
  Memo1->setEnabled(rbFromList->isChecked());
  if (byChannel)
    BitBtnProcess->setEnabled(lbChannels->currentRow() >= 0);
  else if (byEvent)
    BitBtnProcess->setEnabled(!lvInclude->selectedItems().isEmpty());
  if (BitBtnProcess->isEnabled()) BitBtnProcess->setEnabled(!Names().empty());
  BitBtnProcessAndClose->setEnabled(BitBtnProcess->isEnabled());
}

bool TInserterListStateForm::LoadFile(QString const& path) {
  std::vector<std::string> lines;
  // A file that cannot be read changes nothing.
  if (!autodetect::ReadListLines(path.toStdString(), lines, &m_loadProblem)) return false;
  BitBtnProcess->setEnabled(false);
  ShowLines(lines);
  UpdateEnabling();
  return true;
}

int TInserterListStateForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace) return 0;
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  const std::vector<std::string> names = Names();
  const XTimeInterval all = trace->GetRecTimeInterval();
  std::set<XEventType const*> created;
  std::list<XSingleEvent*> group;
  std::size_t c = 0;
  for (auto const& [interval, skip] : CollectTriggers()) {
    if (c >= names.size()) break;
    if (skip || !interval->Begin() || !interval->End()) continue;
    std::unique_ptr<XTime> b(interval->Begin()->Clone()), e(interval->End()->Clone());
    b->OffsetBySamples(udOffsetBegin->value(), 1000);
    e->OffsetBySamples(udOffsetEnd->value(), 1000);
    if (b->IsGreaterThan(e.get())) std::swap(b, e);
    all.ForceInclude(b.get());
    all.ForceInclude(e.get());
    XEventType* type =
        m_file->FindOrCreateEventType(names[c++].c_str(), kState, Event::BuildMode::Editable, "");
    if (!type) continue;
    created.insert(type);
    group.push_back(m_file->CreateNewSingleEvent(type, XTimeInterval(b.get(), e.get()), nullptr));
  }
  const int added = static_cast<int>(group.size());
  events->AddGroupOfEvents(group, nullptr);
  if (cbCompactEvents->isChecked())
    for (XEventType const* t : created) events->CompactEventType(t, nullptr);
  NotifyParent();
  BitBtnProcess->setEnabled(false);
  BitBtnProcessAndClose->setEnabled(false);
  return added;
}

// ---------------------------------------------------------------------------

int EventInsertAuto(QWidget* parent, UserType* user, EEGFileInfoType* file, int mode) {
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
  return 0;
}
