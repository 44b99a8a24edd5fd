// The artifact inserter: states around the places where channels pass a
// threshold.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>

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
constexpr char kArtifactSection[] = "TArtifactInserterForm";
}

// Builds the widgets with their starting values and wires the buttons; the channel list stays
// empty until FormActivate fills it from the montage. Found events wait in m_events, owned by the
// form, until they are inserted or deleted.
TInserterArtifactForm::TInserterArtifactForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterFormBase(parent, user, file, "Artifact Inserter") {
  auto* grid = new QGridLayout(this);
  lvChannels = Report({"Channel", "Type"}, true);
  grid->addWidget(lvChannels, 0, 0, 2, 1);
  auto* box = new QGroupBox("Detection");
  auto* bl = new QGridLayout(box);
  // The order matters: the search treats index 1 as "Lower than", and the index itself is what
  // goes into the settings.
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
  // The form is passed as parent because no layout will adopt this box; without a parent nothing
  // would delete it.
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

// Also covers closing by the window frame, where no button handler ran. After the discard button
// it meets the same list again, so DeleteAll must leave no deleted pointers in m_events.
TInserterArtifactForm::~TInserterArtifactForm() { DeleteAll(m_events); }

// Refreshes the event types and channels from the current file, then applies the stored settings.
// With no file or montage the channel list stays empty and Find ends up disabled.
void TInserterArtifactForm::FormActivate() {
  cbStateEvent->clear();
  for (XEventType const* t : TypesOf(kState)) cbStateEvent->addItem(QString::fromUtf8(t->GetLabel()));
  cbStateEvent->model()->sort(0);
  // Set after the items are added, because the first item added to an empty combo box becomes
  // current and replaces the text.
  cbStateEvent->setEditText("Artifact");
  lvChannels->clear();
  EEGTraceInfoType const* trace = m_file ? m_file->GetTIT() : nullptr;
  if (MontageType const* mtg = trace ? trace->GetMtg() : nullptr)
    for (unsigned i = 0; i < mtg->GetNumTraces(); ++i) {
      ChnType const* c = mtg->GetChn(i);
      if (!c) continue;
      // Created inside the tree, since setSelected has no effect on an item that belongs to no
      // tree widget.
      auto* item = new QTreeWidgetItem(
          lvChannels, {QString::fromStdString(c->GetLabel()), QString::fromStdString(c->GetTypeString())});
      // Brain-signal channels (EEG, MEG, NIRS) start selected.
      item->setSelected((c->GetType() & 0x20000) != 0);
    }
  // Each widget's present value goes in as the fallback, so with nothing stored the constructor's
  // values remain.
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

// Loads each selected channel over the whole recording and turns every stretch found into an event
// in m_events, a row in lvEvents and a pair of times in m_stretches. The events are not handed to
// the event manager until BitBtnSaveAndCloseClick.
void TInserterArtifactForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace || !trace->GetMtg()) return;
  // A rectified signal is never below zero, so with a threshold of -70 every sample would be
  // greater and none lower. Zero itself is let through.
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
    // Milliseconds to samples: 250 ms at 512 Hz gives 250 * 512 / 1000 = 128, and -250 ms gives
    // -128.
    const int pre = MulDiv(udPreTime_ms->value(), f, 1000), post = MulDiv(udPostTime_ms->value(), f, 1000);
    const int quiet = MulDiv(udSilentTime->value(), f, 1000);
    std::vector<int> rows;
    for (int i = 0; i < lvChannels->topLevelItemCount(); ++i)
      if (lvChannels->topLevelItem(i)->isSelected()) rows.push_back(i);
    pgProgressChn->setRange(0, static_cast<int>(rows.size()));
    pgProgressChn->setValue(0);
    // Only the chart data starts afresh. m_events and lvEvents keep the results of earlier
    // searches until Clear List, so a second Find adds to them.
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
      // An empty load must stop here: there is no s[0] to point at, and last would be -1, an upper
      // clamp bound below the lower one. The channel keeps its empty entry and so still takes a
      // chart row.
      if (s.size() == 0) continue;
      const long long last = static_cast<long long>(s.size()) - 1;
      for (autodetect::Stretch const& st : autodetect::ArtifactStretches(
               &s[0], s.size(), static_cast<float>(udThresholdValue->value()),
               rgThresholdMode->currentIndex() == 1, cbAbsValue->isChecked(), pre, post, quiet)) {
        // Kept inside the recording.
        const long long a = std::clamp(st.begin, 0LL, last), b = std::clamp(st.end, 0LL, last);
        // With 1000 samples the last index is 999, so a stretch from -128 to 300 has become 0 to
        // 300 by now.
        std::unique_ptr<XTime> ta(
            trace->CreateTime(Sample::Real, static_cast<unsigned>(a), static_cast<unsigned>(f)));
        std::unique_ptr<XTime> tb(
            trace->CreateTime(Sample::Real, static_cast<unsigned>(b), static_cast<unsigned>(f)));
        if (!ta || !tb) continue;
        all.ForceInclude(ta.get());
        all.ForceInclude(tb.get());
        // The chart works in seconds: sample 512 at 256 Hz is stored as 2.0.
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
  // Kept at 1 or more, so the axis has a width even without a file.
  Chart1->xmax = trace ? std::max(1u, trace->GetRecTimeInterval().GetDuration(1)) : 1;
  int row = 0;
  for (auto const& [label, list] : m_stretches) {
    for (auto const& [a, b] : list) {
      Chart1->bars.push_back({a, b, row, QString::fromStdString(label), 0xff0000});
      // Each stretch is drawn twice, on its channel's row and on a shared one. With three channels
      // searched these are rows 0 to 2 and row 3. m_stretches gets at most one entry per searched
      // channel, so the shared row never falls on a channel's.
      Chart1->bars.push_back({a, b, m_searched, "All", 0x008000});
    }
    ++row;
  }
  Chart1->update();
}

// m_stretches is left as it is; the next search empties it before Redraw reads it again.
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
    // The destructor still runs DeleteAll on m_events, so events the manager has taken must no
    // longer be in the list by then.
    InsertGroup(m_file->GetEvMgr(), m_events, true);
  }
  // Settings are written only on this path, even when there is no file; closing with the discard
  // button leaves the stored ones unchanged.
  PutSetting(kArtifactSection, "udThresholdValue", udThresholdValue->value());
  PutSetting(kArtifactSection, "udPreTime_ms", udPreTime_ms->value());
  PutSetting(kArtifactSection, "udPostTime_ms", udPostTime_ms->value());
  PutSetting(kArtifactSection, "udSilentTime", udSilentTime->value());
  PutSetting(kArtifactSection, "rgThresholdMode", rgThresholdMode->currentIndex());
  PutSetting(kArtifactSection, "cbAbsValue", cbAbsValue->isChecked());
  PutSetting(kArtifactSection, "cbCompactEvents", cbCompactEvents->isChecked());
}
