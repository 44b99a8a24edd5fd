/*
 * Deletes, cuts and merges a recording's events, partly through a plain function and partly
 * through three dialogs. The pause removal narrows the events to candidates, swaps each one that
 * overlaps a pause for its pieces outside the pauses, and repeats until a pass replaces nothing.
 * Two dialogs share a base that lists event types with tick boxes: m_Marks supplies the ticks
 * whenever the list is rebuilt, and after a confirmation the chosen action runs on each ticked
 * row. The third dialog takes no types and applies one criterion to all events. The Close buttons
 * reject the dialog, so m_Changed, not the dialog's result, tells that events were touched.
 */
#include "formkit/events/eventremoval.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <vector>

#include "formkit/formkit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/recording/timekeys.h"
#include "tracecore/recording/tracecursor.h"
#include "widgets/widgetextras/pmodule.h"

namespace formkit {
namespace {

std::string Msg(char const* key) { return FormKitModule()->GetMsg(key); }
std::string RemMsg(char const* key) { return FormKitModule()->GetMsg2("RemForm", key); }

// Rows stay sorted by label.
class LabelRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // sortItems compares rows through this operator. It reads column 0 whatever column is being
  // sorted, so counts are never compared as text, and "alpha" comes before "Beta" despite the
  // capital.
  bool operator<(QTreeWidgetItem const& other) const override {
    return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
  }
};

// The button has no parent yet; the layout it is added to hands it to the dialog. Auto-default is
// switched off because a push button in a QDialog otherwise has it on, and Enter could then press
// a button that removes events.
QPushButton* Button(QString const& text, char const* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// The events that may meet a pause: with tick times of one resolution (the
// usual case) a search among the sorted pauses, otherwise every event. The
// exact test follows.
std::vector<XSingleEvent*> PauseCandidates(EventsManager& events, XTimeList const& pauses) {
  std::vector<XSingleEvent*> all(events.GetEventBegin(), events.GetEventEnd());
  // One TickKeys object converts both pauses and events, so that their keys can be compared with
  // each other.
  tracecore::TickKeys keys;
  std::vector<std::pair<long long, long long>> spans;
  for (XTimeInterval const& p : pauses) {
    long long b = 0, e = 0;
    // A time that gives no key makes the whole search unusable, so every event goes back to the
    // exact test: slower, but no event is missed.
    if (!keys.Key(p.Begin(), b) || !keys.Key(p.End(), e)) return all;
    spans.emplace_back(b, e);
  }
  // Pairs sort by begin, then by end; both the running maximum and the binary search below rely on
  // this order.
  std::sort(spans.begin(), spans.end());
  // The latest end among the pauses that begin up to each one.
  std::vector<long long> reach(spans.size());
  // A long early pause can outlast later ones. Pauses 10-50 and 20-30 give a reach of 50 and 50,
  // so an event at 40-45 is still found, although the last pause that begins before it ends at 30.
  for (size_t i = 0; i < spans.size(); ++i)
    reach[i] = std::max(spans[i].second, i ? reach[i - 1] : spans[i].second);
  std::vector<XSingleEvent*> out;
  for (XSingleEvent* ev : all) {
    long long b = 0, e = 0;
    if (!keys.Key(ev->GetBeginTime(), b) || !keys.Key(ev->GetEndTime(), e)) return all;
    // Finds the first pause that begins after the event's end. The largest possible second value
    // makes a pause that begins exactly at e count as not after it.
    const auto last = std::upper_bound(spans.begin(), spans.end(),
                                       std::make_pair(e, std::numeric_limits<long long>::max()));
    // Some pause beginning at or before e must end at or after b. Mere touching passes here, which
    // is harmless because PausePass tests again with open ends. With no pause before e there is no
    // reach entry to read, hence the check against begin().
    if (last != spans.begin() && reach[static_cast<size_t>(last - spans.begin() - 1)] >= b) out.push_back(ev);
  }
  return out;
}

// One pass of the pause removal; the number of events replaced.
unsigned long long PausePass(EventsManager& events, XTimeList const& pauses, XTimeList const& kept) {
  // What is needed to rebuild an event once it is gone: its type and its own list of the remaining
  // intervals.
  struct Cut {
    XEventType const* type;
    XTimeList pieces;
  };
  std::list<XSingleEvent*> doomed;
  std::vector<Cut> cuts;
  // Events are only collected in this loop. The intervals are read before RemoveEvents runs,
  // because the event pointers are not to be used after it.
  for (XSingleEvent* e : PauseCandidates(events, pauses)) {
    // Open ends: an event that only touches a pause stays whole.
    if (!pauses.Intersects(*e->GetTimeInterval(), XTimeInterval::Open)) continue;
    Cut cut{e->GetType(), {}};
    cut.pieces.Append(*e->GetTimeInterval());
    // Leaves the parts of the event that lie in kept. An event at 5-25 with a pause at 10-20
    // becomes 5-10 and 20-25; one wholly inside a pause leaves no piece and simply disappears.
    cut.pieces.LogicalAnd(kept);
    cuts.push_back(std::move(cut));
    doomed.push_back(e);
  }
  // The originals go before the pieces are added. The types must outlive this call, since cut.type
  // creates the new events.
  events.RemoveEvents(doomed, nullptr);
  for (Cut const& cut : cuts)
    for (XTimeInterval const& piece : cut.pieces)
      events.AddSingleEvent(cut.type->CreateSingleEvent(piece, nullptr), nullptr);
  // Counts the events that were cut, not the pieces: one event split in two counts as 1, and so
  // does one that vanished.
  return cuts.size();
}

}  // namespace

// Returns the number of events replaced over all passes, 0 when there are no pauses. The events'
// managed flag stays paused until the function returns, so the removals and additions of all
// passes fall under one pause.
unsigned long long RemoveEventsInPauses(EventsManager& events, TraceCursorType const& cursor) {
  PauseManagedFlag pause(events.m_mfEvents, nullptr);
  unsigned long long total = 0;
  for (;;) {
    const XTimeList pauses = cursor.GetPauseList();
    if (pauses.empty()) break;
    XTimeList kept = pauses;
    // Turns the pauses into their complement within the recording's interval. An event that is cut
    // therefore also loses whatever part of it lies outside the recording.
    kept.LogicalNot(cursor.GetRecTimeInterval());
    const unsigned long long n = PausePass(events, pauses, kept);
    total += n;
    // A piece meets no pause, so a second pass finds nothing; it runs to be sure.
    if (n == 0) break;
  }
  return total;
}

// Creates the shared widgets only. The derived constructor must lay them out and then call
// FillList itself, because FillList asks the virtual Lists, which is not yet the derived one while
// this constructor runs.
TypeTickForm::TypeTickForm(QWidget* owner, EventsManager* events, QStringList const& columns)
    : QDialog(owner), m_Events(events) {
  lvEventTypes = new QTreeWidget;
  lvEventTypes->setObjectName("lvEventTypes");
  lvEventTypes->setHeaderLabels(columns);
  lvEventTypes->setRootIsDecorated(false);
  lvEventTypes->setColumnWidth(0, 200);
  SpotCheck = new QCheckBox(QString::fromStdString(Msg("Spot")));
  SpotCheck->setObjectName("SpotCheck");
  StateCheck = new QCheckBox(QString::fromStdString(Msg("State")));
  StateCheck->setObjectName("StateCheck");
  BitBtnClose = Button(QString::fromStdString(Msg("Close")), "BitBtnClose");
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the list from the events manager, so counts are current after each action. Without a
// manager the list stays empty.
void TypeTickForm::FillList() {
  lvEventTypes->clear();
  if (!m_Events) return;
  QList<QTreeWidgetItem*> items;
  for (Event::Class::enClass cls : {Event::Class::Spot, Event::Class::State}) {
    if (!Lists(cls)) continue;
    EventsManager::CountMap counts;
    m_Events->GetEventsCountMap(counts, cls, false);
    for (auto const& [type, count] : counts) {
      auto* item = new LabelRow;
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The tick comes from m_Marks, not from the row that was just cleared. A type not yet in the
      // map is entered there unticked.
      item->setCheckState(0, m_Marks[type] ? Qt::Checked : Qt::Unchecked);
      item->setText(0, QString::fromUtf8(type->GetLabel()));
      // The row carries its type as a void pointer, which the click handlers cast back; the
      // constness is dropped only for storage.
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<XEventType*>(type))));
      item->setText(1, QString::fromStdString(GetClassLabel(type)));
      item->setText(2, QString::number(count));
      items << item;
    }
  }
  lvEventTypes->addTopLevelItems(items);
  lvEventTypes->sortItems(0, Qt::AscendingOrder);
}

// Runs the action once for each ticked type, after a question whose default answer is No. The
// action is a plain function pointer, so the lambdas passed in cannot capture anything and get the
// manager as an argument.
void TypeTickForm::RunOnTicked(char const* question, void (*action)(EventsManager&, XEventType const*)) {
  // Nothing ticked: there is nothing to confirm.
  bool ticked = false;
  for (int i = 0; i < lvEventTypes->topLevelItemCount() && !ticked; ++i)
    ticked = lvEventTypes->topLevelItem(i)->checkState(0) == Qt::Checked;
  if (!ticked) {
    platform::BoxRequest none;
    none.caption = windowTitle().toStdString();
    none.text = lvEventTypes->topLevelItemCount() == 0
                    ? "No event type is listed: there are no events of the classes shown."
                    : "No event type is ticked: tick the types to work on first.";
    none.icon = platform::BoxIcon::Information;
    MSWindow owner(this);
    syscore::ShowBox(none, &owner);
    return;
  }
  platform::BoxRequest box;
  box.caption = "Warning";
  box.text = question;
  box.buttons = platform::BoxButtons::YesNo;
  box.icon = platform::BoxIcon::Warning;
  box.defaultAnswer = platform::BoxAnswer::No;
  MSWindow owner(this);
  if (syscore::ShowBox(box, &owner) != platform::BoxAnswer::Yes || !m_Events) return;
  {
    // The pause covers the whole loop and the refill, so several types are handled under one
    // pause.
    PauseManagedFlag pause(m_Events->m_mfEvents, nullptr);
    for (int i = 0; i < lvEventTypes->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = lvEventTypes->topLevelItem(i);
      auto* type = static_cast<XEventType const*>(item->data(0, Qt::UserRole).value<void*>());
      if (item->checkState(0) != Qt::Checked || !type) continue;
      action(*m_Events, type);
      // Set for each type handled, whether or not the action altered an event of it.
      m_Changed = true;
    }
    setFocus();
    // Refilled only after the loop, because FillList deletes the rows the loop is walking through.
    FillList();
  }
}

}  // namespace formkit

TRemoveForm::TRemoveForm(QWidget* owner, EventsManager* events)
    : TypeTickForm(owner, events, {"Name", "Type", "Count"}) {
  setObjectName("TRemoveForm");
  setWindowTitle(QString::fromStdString(formkit::RemMsg("Title")));
  lvEventTypes->setColumnWidth(0, 245);
  RemoveBtn = formkit::Button(QString::fromStdString(formkit::RemMsg("Remove")), "RemoveBtn");
  BtnEnableAll = formkit::Button("Select All", "BtnEnableAll");
  BtnDisableAll = formkit::Button("Unselect All", "BtnDisableAll");
  auto* filter = new QGroupBox("Event Class Filter");
  auto* fl = new QHBoxLayout(filter);
  fl->addWidget(SpotCheck);
  fl->addWidget(StateCheck);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnEnableAll);
  buttons->addWidget(BtnDisableAll);
  buttons->addStretch();
  buttons->addWidget(RemoveBtn);
  buttons->addWidget(BitBtnClose);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(lvEventTypes, 1);
  lay->addWidget(filter);
  lay->addLayout(buttons);
  connect(SpotCheck, &QCheckBox::clicked, this, [this] { FillList(); });
  connect(StateCheck, &QCheckBox::clicked, this, [this] { FillList(); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
  connect(BtnEnableAll, &QPushButton::clicked, this, [this] { BtnEnableAllClick(); });
  connect(BtnDisableAll, &QPushButton::clicked, this, [this] { BtnDisableAllClick(); });
  resize(420, 400);
  // Both class boxes start unticked, so the list opens empty until the user picks a class.
  FillList();
}

// Here the boxes are a filter. FillList asks about spots and states only, so whatever is not a
// spot follows the state box.
bool TRemoveForm::Lists(Event::Class::enClass cls) const {
  return cls == Event::Class::Spot ? SpotCheck->isChecked() : StateCheck->isChecked();
}

void TRemoveForm::RemoveBtnClick() {
  RunOnTicked(
      "This operation will permanently remove the selected events.\nDo you want to continue?",
      [](EventsManager& events, XEventType const* type) { events.RemoveAllEventsOfType(type, nullptr); });
}

// Sets each row and its mark together, so the tick survives a later change of the filter. Types of
// a hidden class are not touched, and RunOnTicked would not act on them either, since it looks at
// listed rows.
void TRemoveForm::BtnEnableAllClick() {
  for (int i = 0; i < lvEventTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEventTypes->topLevelItem(i);
    item->setCheckState(0, Qt::Checked);
    m_Marks[static_cast<XEventType const*>(item->data(0, Qt::UserRole).value<void*>())] = true;
  }
  FillList();
}

// Clears the mark as well as the row; otherwise the next FillList would bring the tick back.
void TRemoveForm::BtnDisableAllClick() {
  for (int i = 0; i < lvEventTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEventTypes->topLevelItem(i);
    item->setCheckState(0, Qt::Unchecked);
    m_Marks[static_cast<XEventType const*>(item->data(0, Qt::UserRole).value<void*>())] = false;
  }
}

TCompactForm::TCompactForm(QWidget* owner, EventsManager* events)
    : TypeTickForm(owner, events, {"Name", "Type", "Count"}) {
  setObjectName("TCompactForm");
  setWindowTitle("Compact Events (Merge Overlaps)");
  CompactBtn = formkit::Button("Compact", "CompactBtn");
  // Enters each counted type unticked, because the two class boxes work by walking m_Marks and
  // reach only the types in it.
  if (m_Events) {
    for (Event::Class::enClass cls : {Event::Class::Spot, Event::Class::State}) {
      EventsManager::CountMap counts;
      m_Events->GetEventsCountMap(counts, cls, false);
      for (auto const& entry : counts) m_Marks[entry.first] = false;
    }
  }
  auto* ticks = new QHBoxLayout;
  ticks->addWidget(SpotCheck);
  ticks->addWidget(StateCheck);
  ticks->addStretch();
  ticks->addWidget(CompactBtn);
  ticks->addWidget(BitBtnClose);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(lvEventTypes, 1);
  lay->addLayout(ticks);
  connect(SpotCheck, &QCheckBox::clicked, this, [this] { SpotCheckClick(); });
  connect(StateCheck, &QCheckBox::clicked, this, [this] { StateCheckClick(); });
  connect(CompactBtn, &QPushButton::clicked, this, [this] { CompactBtnClick(); });
  resize(380, 360);
  FillList();
}

// Both classes are listed at all times; in this form the boxes tick or untick a whole class
// instead of filtering.
bool TCompactForm::Lists(Event::Class::enClass) const { return true; }

// Gives all spot types the state of the box, overriding single marks, then redraws. The marks of
// state types stay as they were.
void TCompactForm::SpotCheckClick() {
  for (auto& [type, mark] : m_Marks)
    if (type->GetClass() == Event::Class::Spot) mark = SpotCheck->isChecked();
  FillList();
}

void TCompactForm::StateCheckClick() {
  for (auto& [type, mark] : m_Marks)
    if (type->GetClass() == Event::Class::State) mark = StateCheck->isChecked();
  FillList();
}

// Merges within one type at a time: each ticked type is compacted by its own call.
void TCompactForm::CompactBtnClick() {
  RunOnTicked("This operation will permanently merge some events.\nDo you want to continue?",
              [](EventsManager& events, XEventType const* type) { events.CompactEventType(type, nullptr); });
}

TFormRemoveByCriteria::TFormRemoveByCriteria(QWidget* owner, EventsManager* events, TraceCursorType* cursor)
    : QDialog(owner), m_Events(events), m_Cursor(cursor) {
  setObjectName("TFormRemoveByCriteria");
  setWindowTitle("Remove by criteria");
  BtnRemoveEventsOutsideInterval =
      formkit::Button("Remove events outside recording interval", "BtnRemoveEventsOutsideInterval");
  BtnRemoveEventsInPauses = formkit::Button("Remove events inside pauses", "BtnRemoveEventsInPauses");
  BtnRemoveDuplicatedEvents = formkit::Button("Remove Duplicated Events", "BtnRemoveDuplicatedEvents");
  BtnRemoveDuplicatedEvents->setEnabled(false);
  BitBtn1 = formkit::Button(QString::fromStdString(formkit::Msg("Close")), "BitBtn1");
  auto* lay = new QVBoxLayout(this);
  for (QPushButton* b :
       {BtnRemoveEventsOutsideInterval, BtnRemoveEventsInPauses, BtnRemoveDuplicatedEvents, BitBtn1})
    lay->addWidget(b);
  connect(BtnRemoveEventsOutsideInterval, &QPushButton::clicked, this,
          [this] { BtnRemoveEventsOutsideIntervalClick(); });
  connect(BtnRemoveEventsInPauses, &QPushButton::clicked, this, [this] { BtnRemoveEventsInPausesClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormRemoveByCriteria::BtnRemoveEventsOutsideIntervalClick() {
  if (!m_Events || !m_Cursor) return;
  // The removal's outcome is judged by comparing two figures from before and after: the event
  // count and the size of the change history. The history also reveals a change that leaves the
  // count equal, such as 12 events before and after while the history grows from 3 to 4.
  const auto before = m_Events->m_mfEvents.History().Size();
  const auto count = m_Events->GetNumEvents();
  m_Events->RemoveEventsOutsideInterval(m_Cursor->GetRecTimeInterval(), nullptr);
  // Starting from the old value keeps an earlier change on record when this click alters nothing.
  m_Changed =
      m_Changed || count != m_Events->GetNumEvents() || before != m_Events->m_mfEvents.History().Size();
}

void TFormRemoveByCriteria::BtnRemoveEventsInPausesClick() {
  if (!m_Events || !m_Cursor) return;
  // The number of replaced events decides here, because comparing event counts could miss a
  // change: an event cut down to a single piece leaves the count the same.
  if (formkit::RemoveEventsInPauses(*m_Events, *m_Cursor) > 0) m_Changed = true;
}
