// The threshold spot inserter: spots where the chosen channels pass a
// threshold, in the whole recording or inside the chosen states.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/os/muldiv.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/inserters/inserterwidgets.h"

using namespace inserterwidgets;

namespace {
// Each search loads the chosen channels segment by segment, lets autodetect::ThresholdRuns pick
// sample indexes, and turns each index into a spot event, a list row and a chart bar. FormActivate
// has to run before the first search, because it restores the settings and fills the channel,
// state and spot lists. Results of successive searches pile up in m_events, lvEvents, the chart
// and m_rows until BitBtnClearClick resets them together. The events found are proposals held by
// the form: BitBtnSaveAndCloseClick hands them to the events manager, and events still in m_events
// at the end are freed by the destructor.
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
  // The order of the entries carries meaning: BitBtnProcessClick reads index 1 as "lower", and
  // index 0 of rgIntervalMode below as "at peak". The indexes are also what the settings store, so
  // reordering the texts would change the sense of saved values.
  rgThresholdMode = Choice({"Greater than", "Lower than"});
  // Negative values are let in because a signal that is not rectified can go below zero;
  // BitBtnProcessClick turns them down when cbAbsValue is checked.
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

  // The connections come last because UpdateEnabling reads BitBtnFind, cbSpot and both lists, so a
  // signal sent while the form is being built would reach pointers not yet set.
  connect(lbChannels, &QListWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  // One radio button is enough: the two share a group box and exclude each other, so choosing
  // rbSelEvent also toggles rbAllFile.
  connect(rbAllFile, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(lvStates, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(cbSpot, &QComboBox::editTextChanged, this, [this] { UpdateEnabling(); });
  connect(BitBtnFind, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
  connect(BitBtnSaveAndClose, &QPushButton::clicked, this, [this] {
    BitBtnSaveAndCloseClick();
    accept();
  });
  // Rejecting does not touch m_events; the discarded proposals are deleted when the form is
  // destroyed.
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(1000, 630);
}

TInserterThresholdForm::~TInserterThresholdForm() { DeleteAll(m_events); }

// A search needs at least one channel, a spot name that is not empty and, when rbSelEvent is
// checked, at least one state in the list.
void TInserterThresholdForm::UpdateEnabling() {
  BitBtnFind->setEnabled(!lbChannels->selectedItems().isEmpty() &&
                         (!rbSelEvent->isChecked() || !lvStates->selectedItems().isEmpty()) &&
                         !cbSpot->currentText().isEmpty());
}

void TInserterThresholdForm::FormActivate() {
  // Each control's present value is passed as the default, so a setting that was never stored
  // leaves the constructor's value in place.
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
    // The lower bound of 1 keeps the divisions by the rate below valid when the manager reports 0.
    const unsigned rate = std::max(1u, events->GetEventsSR());
    for (XEventType* t : TypesOf(kState)) {
      XTimeList list;
      const std::size_t n = events->GetEventsOccurrences(t, list, &all);
      unsigned long long sum = 0;
      for (XTimeInterval const& i : list) sum += i.GetDuration(rate);
      // States with no recorded duration offer nothing to search and are left out. The time column
      // shows whole seconds, rounded down: 1000 samples at 256 per second show as 3.
      if (sum == 0) continue;
      auto* item = new QTreeWidgetItem(
          lvStates, {QString::fromUtf8(t->GetLabel()), QString::number(n), QString::number(sum / rate)});
      // The list can be re-sorted by the user, so the row number does not identify the type and
      // the item carries its pointer. It must be stored as void*, since BitBtnProcessClick reads
      // it back with value<void*>().
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
    }
  }
  cbSpot->clear();
  for (XEventType const* t : TypesOf(kSpot)) cbSpot->addItem(QString::fromUtf8(t->GetLabel()));
  cbSpot->model()->sort(0);
  // Set after filling and sorting, because adding the first item to an empty combo box makes it
  // current and would leave its label as the edit text.
  cbSpot->setEditText("New Spot");
  // BitBtnProcessClick uses a row of this list directly as the channel's index in the montage, so
  // the rows must stay in montage order.
  FillChannels(lbChannels);
  lblSignal->setText(SignalText());
  UpdateEnabling();
}

void TInserterThresholdForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace || !trace->GetMtg()) return;
  // This guard and the cursor object after it act by scope: they last until the function is left,
  // early returns included.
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
  // An empty list means the whole recording, either because rbAllFile is checked or because the
  // chosen states gave no segments.
  if (times.empty()) times.Append(trace->GetRecTimeInterval());
  times.sort();
  // Segments of different states can overlap; without this step a stretch covered by two of them
  // would be searched twice and give duplicate spots.
  times.RemoveOverlap();
  const unsigned rate = trace->GetMemDataSR();
  // Turns the minimum distance from milliseconds into samples at the rate of the loaded data: 100
  // ms at 250 samples per second gives 25.
  const int gap = MulDiv(udMinNextTime_ms->value(), static_cast<int>(rate), 1000);
  const double threshold = udThresholdValue->value();
  const bool lower = rgThresholdMode->currentIndex() == 1, rectify = cbAbsValue->isChecked();
  // Absolute values are never below 0: a negative threshold would find every
  // sample, or none, and tell the user nothing.
  if (rectify && threshold < 0) {
    Message(this, windowTitle(), RectifiedBelowZero(threshold));
    // Goes back to the last accepted threshold, made positive because that one may itself be
    // negative from a search without rectifying: after a search at -50, checking cbAbsValue and
    // searching again puts 50 in the box.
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
    // Counted before the null check below, so a channel that cannot be found still takes up its
    // progress step and its chart row.
    ++m;
    pgProgressChn->setValue(m);
    // Copies: loading re-selects montages, which may move channels.
    ChnType const* live = trace->GetMtg()->GetChn(static_cast<unsigned>(row));
    if (!live) continue;
    const ChnType channel(*live);
    // Bars go on odd rows, leaving an empty one between channels. Two channels in a first search
    // get rows 1 and 3; m_rows then grows by 4, so the next search starts at row 5.
    const int chartRow = m_rows + 2 * m - 1;
    std::ostringstream mark;
    // The bar's text shows the test that was made, such as "|C3|>50" when rectified or "C3<-50"
    // when not.
    mark << (rectify ? "|" + channel.GetLabel() + "|" : channel.GetLabel()) << (lower ? "<" : ">")
         << threshold;
    for (XTimeInterval const& segment : times) {
      std::valarray<float> x;
      {
        CmndProgressHWND progress(pgProgressLoad);
        m_file->LoadChn(&channel, x, segment, &progress);
      }
      if (rectify) x = std::abs(x);
      // Must stay ahead of the search, since &x[0] below is not valid on an empty array.
      if (x.size() == 0) continue;
      // The proposal's time: the segment's stored sample plus the index.
      const unsigned first = trace->GetSample(segment.Begin(), Sample::Real, rate);
      for (std::size_t k : autodetect::ThresholdRuns(&x[0], x.size(), threshold, lower, gap, atPeak)) {
        // Index k counts from the start of the segment, so the segment's first sample is added:
        // first 5000 and k 30 give sample 5030. Both numbers must be at the same rate.
        std::unique_ptr<XTime> at(trace->CreateTime(Sample::Real, first + static_cast<unsigned>(k), rate));
        if (!at) continue;
        auto* event = new XSingleEvent(type, XTimeInterval(at.get(), at.get()), nullptr);
        m_events.push_back(event);
        new QTreeWidgetItem(lvEvents, {QString::fromUtf8(type->GetLabel()),
                                       QString::fromStdString(channel.GetLabel()), TimeText(at.get())});
        // The chart's time is in seconds from the start of the segment, so k 125 at 250 samples
        // per second is drawn at 0.5. Start and end are equal because a spot has no length.
        const double s = static_cast<double>(k) / rate;
        Chart1->bars.push_back({s, s, chartRow, QString::fromStdString(mark.str()), 0xff0000});
      }
    }
  }
  m_rows += 2 * m;
  if (static_cast<int>(m_events.size()) > before) events->SortEvents();
  // Taken from the list rather than from this search, so the number covers all searches since the
  // last clearing.
  ebEventsFound->setText(QString::number(lvEvents->topLevelItemCount()));
  Chart1->update();
}

// Events, rows, bars and m_rows are reset together; a leftover m_rows would make the next search
// draw its bars below empty rows.
void TInserterThresholdForm::BitBtnClearClick() {
  lvEvents->clear();
  DeleteAll(m_events);
  Chart1->bars.clear();
  Chart1->update();
  m_rows = 0;
  ebEventsFound->setText("0");
}

// Without a file nothing is inserted, but the settings are still stored. The keys must match those
// read in FormActivate. The dialog itself is closed by the button's handler, after this returns.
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
