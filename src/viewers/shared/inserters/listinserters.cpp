// The list inserters: spots or states at triggers of the recording, named in
// turn from the lines of a text file.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "formkit/events/eventlistfiles.h"
#include "platform/os/msgsink.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/inserters/inserterwidgets.h"
#include "widgets/widgetextras/exportfolder.h"

using namespace inserterwidgets;

// Creates the controls both list forms share. The radio buttons, type lists, channel list and
// threshold go into the returned box; the load and process buttons, loaded list, counter and
// progress bar are only created, and the calling constructor must lay them out. It has to run
// before anything touches these pointers, UpdateEnabling included. Neither radio button is checked
// here: each form picks its own default.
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
      // A type without events could give no trigger, so it is not offered. The lists are filled
      // once, at construction, so types that Process creates later do not show up in them.
      if (n == 0) continue;
      for (QTreeWidget* list : {lvInclude, lvSkip}) {
        auto* item = new QTreeWidgetItem(list, {QString::fromUtf8(t->GetLabel()), QString::number(n)});
        // CollectTriggers reads this pointer back, also as void*, so both casts must stay matched.
        // The item does not own the type, which has to outlive the form's use of it.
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
    // No file dialog can be answered in a non-interactive run; LoadFile can still be called
    // directly with a path.
    if (platform::IsNonInteractive()) return;
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), widgetextras::ExportFolder(), "Text File (*.txt)");
    if (!path.isEmpty()) LoadFileAndTell(path);
  });
  return box;
}

// Gives one interval per trigger with a flag that marks it as one to skip. By channel, each sample
// over the threshold is a trigger of its own, not each crossing: ten such samples in a row give
// ten triggers, none marked. By event, the intervals of the selected types are copied in time
// order. The result is empty without a recording or when neither source is checked.
std::vector<std::pair<std::unique_ptr<XTimeInterval>, bool>> InserterListBase::CollectTriggers() {
  std::vector<std::pair<std::unique_ptr<XTimeInterval>, bool>> out;
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace) return out;
  if (rbByChannel->isChecked()) {
    TmpEEGTraceCursorType keep(m_file);
    // With no row selected currentRow is -1, which max turns into 0, the first channel.
    ChnType const* live =
        trace->GetMtg()
            ? trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())))
            : nullptr;
    if (!live) return out;
    // A copy, so LoadChn is given this object and not the one that belongs to the montage.
    const ChnType channel(*live);
    std::valarray<float> x;
    {
      // The block ends the reporter's life once the channel is loaded; the scan below does not
      // move the bar.
      CmndProgressHWND progress(ProgressBar1);
      m_file->LoadChn(&channel, x, trace->GetRecTimeInterval(), &progress);
    }
    const double threshold = udThresholdValue->value();
    const unsigned rate = trace->GetMemDataSR();
    for (std::size_t k = 0; k < x.size(); ++k) {
      // Strictly greater, on the magnitude: with a threshold of 50, a sample of -50.5 is a trigger
      // and one of 50 is not. Written as a negated test so that NaN samples are passed over too.
      if (!(std::fabs(static_cast<double>(x[k])) > threshold)) continue;
      // The index counts samples at the rate of the loaded data: k = 250 at 500 per second stands
      // for half a second.
      std::unique_ptr<XTime> t(trace->CreateTime(Sample::Real, static_cast<unsigned>(k), rate));
      // Begin and end are the same time, so the trigger has no length. t is freed at the end of
      // each pass, so this relies on the interval keeping its own copies.
      if (t) out.emplace_back(std::make_unique<XTimeInterval>(t.get(), t.get()), false);
    }
  } else if (rbByEvent->isChecked()) {
    std::list<XSingleEvent*> list;
    std::set<XEventType const*> skip;
    for (QTreeWidget* tree : {lvInclude, lvSkip})
      for (QTreeWidgetItem* item : tree->selectedItems()) {
        auto* type = static_cast<XEventType*>(item->data(0, Qt::UserRole).value<void*>());
        // The mark is kept by type: a type selected in both lists counts as one to skip.
        if (tree == lvSkip) skip.insert(type);
        std::list<XSingleEvent*> one;
        events->GetEventsOfType(one, type, false);
        list.splice(list.end(), one);
      }
    // The events were gathered type by type. Names are dealt out in trigger order, so without the
    // sort they would follow the order of the lists and not that of the recording.
    SingleEventListSort(list);
    for (XSingleEvent* e : list)
      out.emplace_back(std::make_unique<XTimeInterval>(*e->GetTimeInterval()), skip.count(e->GetType()) > 0);
  }
  return out;
}

bool InserterListBase::LoadFileAndTell(QString const& path) {
  // Cleared first, so a file refused without a reason does not show the reason of an earlier one.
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

// Replaces the shown list and its counter. The second column is more than display: the state
// form's Names() reads the names back from it, so its position and text must be kept.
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
  // The order matters: BitBtnProcessClick takes index 1 as the mode that makes states.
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
  // Listening to one radio button is enough, since the two exclude each other and switching to the
  // channel also toggles this one.
  connect(rbByEvent, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(lvInclude, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
  connect(BitBtnProcess, &QPushButton::clicked, this, [this] { BitBtnProcessClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 627);
  UpdateEnabling();
}

// Process needs loaded lines, and by event also at least one selected type to use. By channel no
// row is required, because CollectTriggers falls back to the first channel.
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
  // Switched off first, because UpdateEnabling leaves the button alone when neither trigger source
  // is checked.
  BitBtnProcess->setEnabled(false);
  m_lines = lines;
  ShowLines(m_lines);
  UpdateEnabling();
  return true;
}

// Files a type for each line, pairs lines with triggers and inserts the resulting events as one
// group. It returns the number of lines consumed, which can exceed the number of events, since a
// line whose type could not be had is counted but adds nothing.
int TInserterListSpotForm::BitBtnProcessClick() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  if (!events || m_lines.empty()) return 0;
  QElapsedTimer clock;
  clock.start();
  // In force until the method returns, so creating the types and inserting the events fall under
  // one pause.
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  const bool stateMode = rgEventMode->currentIndex() == 1;
  const auto cls = stateMode ? kState : kSpot;
  // One table from the line (without surrounding blanks) to its type, for
  // filing and looking up alike.
  auto key = [](std::string const& line) { return QString::fromStdString(line).trimmed().toStdString(); };
  // Types are made for all lines, including those that no trigger will reach. Equal lines share
  // one entry, and so do " Rest" and "Rest", because the key is trimmed.
  std::map<std::string, XEventType*> table;
  for (std::string const& line : m_lines) {
    const std::string name = key(line);
    if (!table.count(name))
      table[name] = m_file->FindOrCreateEventType(name.c_str(), cls, Event::BuildMode::Editable, "");
  }
  const auto triggers = CollectTriggers();
  // Kept in step with triggers, so the first and last indexes that NameTriggers returns can be
  // used on triggers directly.
  std::vector<bool> skip;
  for (auto const& t : triggers) skip.push_back(t.second);
  std::size_t consumed = 0;
  std::list<XSingleEvent*> group;
  for (autodetect::Named const& n : autodetect::NameTriggers(skip, m_lines.size(), stateMode, consumed)) {
    // The lookup finds an entry for any line, as the loop above filed them under the same key; the
    // entry itself may be null, and then no event is made.
    XEventType* type = table[key(m_lines[n.name])];
    // The event runs from the beginning of the first trigger to the beginning of the last; the
    // last one's end is not used. Triggers at 2 to 3 s and 5 to 6 s give an event from 2 to 5 s.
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
  // Keeps a second click from inserting the same events again. Loading a list or changing the
  // trigger selection switches the button back on through UpdateEnabling.
  BitBtnProcess->setEnabled(false);
  return static_cast<int>(consumed);
}

namespace {
// FormActivate and StoreSettings must use the same section; changing the text would leave the
// users' stored settings unread.
constexpr char kStateSection[] = "TInserterListStateForm";
}

TInserterListStateForm::TInserterListStateForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterListBase(parent, user, file, "Insert States from a list") {
  auto* grid = new QGridLayout(this);
  QWidget* triggers = BuildTriggerBox(kState);
  rbByEvent->setChecked(true);
  // A group box of its own, because radio buttons exclude each other within one parent: the choice
  // of names must not uncheck the choice of triggers.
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
  // With these defaults a trigger without length at 10 s becomes a state from 9 to 11 s.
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
  // Connected after the initial setChecked calls, so UpdateEnabling does not run until the
  // controls it reads all exist; the call at the end sets the first state.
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
  // Ticked when nothing is stored, whereas the constructor leaves it unticked: a form that is
  // built but never shown does not compact unless the box is set.
  cbCompactEvents->setChecked(Setting(kStateSection, "cbCompactEvents", 1) != 0);
  rbByEvent->setChecked(Setting(kStateSection, "rbByEvent", 1) != 0);
  rbByChannel->setChecked(Setting(kStateSection, "rbByChannel", 1) != 0 && !rbByEvent->isChecked());
  rgThresholdMode->setCurrentIndex(Setting(kStateSection, "rgThresholdMode", 0));
  udThresholdValue->setValue(Setting(kStateSection, "udThresholdValue", 50));
  rbFromFile->setChecked(Setting(kStateSection, "rbFromFile", 0) != 0);
  rbFromList->setChecked(Setting(kStateSection, "rbFromList", 1) != 0 && !rbFromFile->isChecked());
  udOffsetBegin->setValue(Setting(kStateSection, "udOffsetBegin", -1000));
  udOffsetEnd->setValue(Setting(kStateSection, "udOffsetEnd", 1000));
  // Called explicitly, because toggled is emitted on a change only, and settings equal to the
  // current ones would not trigger it.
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

// Both accept and reject end here, so the settings are kept however the form is closed, with or
// without processing.
void TInserterListStateForm::done(int r) {
  StoreSettings();
  QDialog::done(r);
}

// The names in the order in which triggers will use them. Repeated names are kept, each taking a
// trigger of its own. Entries from a file are taken as shown; memo lines are reduced by FirstWord,
// and those that yield nothing are dropped, so blank lines use up no trigger.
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

// Runs on each change of a source, a selection or the memo text. The trigger source decides first
// whether Process may be on; the names can then only switch it off.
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
  // Asked last, so the names are not collected when the triggers already rule out a run.
  if (BitBtnProcess->isEnabled()) BitBtnProcess->setEnabled(!Names().empty());
  BitBtnProcessAndClose->setEnabled(BitBtnProcess->isEnabled());
}

bool TInserterListStateForm::LoadFile(QString const& path) {
  std::vector<std::string> lines;
  // A file that cannot be read changes nothing.
  if (!autodetect::ReadListLines(path.toStdString(), lines, &m_loadProblem)) return false;
  BitBtnProcess->setEnabled(false);
  // The form keeps no copy of the lines: from here on the tree is their store, and Names() reads
  // them from it.
  ShowLines(lines);
  UpdateEnabling();
  return true;
}

// Deals the names to the triggers in time order and adds one state around each, widened by the two
// offsets. It returns the number of states handed to the manager, and 0 without a recording.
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
    // When the names run out, the remaining triggers get no state; surplus names are likewise left
    // unused.
    if (c >= names.size()) break;
    // A skipped trigger uses up no name: for triggers A, skipped, B and the names X, Y, A becomes
    // X and B becomes Y.
    if (skip || !interval->Begin() || !interval->End()) continue;
    // Clones, because the offsets change the times in place and the trigger's own interval should
    // stay as it was.
    std::unique_ptr<XTime> b(interval->Begin()->Clone()), e(interval->End()->Clone());
    // The rate of 1000 per second makes one sample a millisecond, so the offsets count in ms
    // whatever the recording's own rate.
    b->OffsetBySamples(udOffsetBegin->value(), 1000);
    e->OffsetBySamples(udOffsetEnd->value(), 1000);
    // Offsets may cross: begin 500 and end -500 on a trigger at 10 s give 10.5 and 9.5, and the
    // swap makes that 9.5 to 10.5.
    if (b->IsGreaterThan(e.get())) std::swap(b, e);
    // Done after the offsets, which can push an end past the start or the end of the recording.
    all.ForceInclude(b.get());
    all.ForceInclude(e.get());
    // The name is used up by c++ even if no type comes back, so the names after it keep their
    // triggers.
    XEventType* type =
        m_file->FindOrCreateEventType(names[c++].c_str(), kState, Event::BuildMode::Editable, "");
    if (!type) continue;
    created.insert(type);
    group.push_back(m_file->CreateNewSingleEvent(type, XTimeInterval(b.get(), e.get()), nullptr));
  }
  // Counted before the hand-over and before compacting, so it is the number of states made, not of
  // those left after overlapping ones were merged.
  const int added = static_cast<int>(group.size());
  events->AddGroupOfEvents(group, nullptr);
  if (cbCompactEvents->isChecked())
    for (XEventType const* t : created) events->CompactEventType(t, nullptr);
  NotifyParent();
  // Both buttons go off so that the same states are not added twice; the next change in the form
  // runs UpdateEnabling and can bring them back.
  BitBtnProcess->setEnabled(false);
  BitBtnProcessAndClose->setEnabled(false);
  return added;
}
