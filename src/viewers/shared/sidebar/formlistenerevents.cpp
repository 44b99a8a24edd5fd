/*
 * Shows a recording's event types and single events in two lists and keeps the trace drawer in
 * step with the types that are checked. UpdateEventTypeList works out which types are shown
 * (m_shown) and passes their events to EventInstanceModel; the Fill methods then bring the views
 * up to date, so it has to run before them. Changes made elsewhere arrive as a flag on m_lEvents,
 * which SomethingChanged tests. m_updating is set while code changes rows of the type list, so
 * that lvEventTypeChange acts on the user's edits only. Choosing an event sends its middle sample
 * to the trace window.
 */
#include "viewers/shared/sidebar/formlistenerevents.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <unordered_set>

#include "formkit/events/evententry.h"
#include "formkit/events/eventnotifier.h"
#include "formkit/helpers/columnfit.h"
#include "plotpanes/traxbase.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/widgetextras/messageevent.h"

namespace {
// Types with this many events or more start hidden.
constexpr unsigned long long kHiddenFrom = 500;
// Column 0 of a type row carries its XEventType pointer under this role; RowType reads it back.
constexpr int kRoleType = Qt::UserRole;

// Gives null for a null row and for a row without a stored pointer, so callers test the result
// instead of the row. The cast is valid because FillListEventTypes stores exactly this pointer
// type as a void pointer.
XEventType const* RowType(QTreeWidgetItem const* row) {
  return row ? static_cast<XEventType const*>(row->data(0, kRoleType).value<void*>()) : nullptr;
}

// A type-list row that sorts by the page's comparison.
class TypeRow : public QTreeWidgetItem {
 public:
  TypeRow(QTreeWidget* list, TFormListenerEvents const* page) : QTreeWidgetItem(list), m_page(page) {}
  // QTreeWidget calls this while sorting. The column compared is the page's m_typeSortColumn, not
  // the one given to sortItems, so the page has to set that member before it sorts.
  bool operator<(QTreeWidgetItem const& other) const override {
    return m_page->lvEventTypeCompare(this, &other) < 0;
  }

 private:
  TFormListenerEvents const* m_page;
};
}  // namespace

// --- the events list -------------------------------------------------------------------------

void EventInstanceModel::SetEvents(std::vector<XSingleEvent*> events, XTime const* start) {
  // The reset tells the view to forget its rows, and it also clears the selection without a
  // selectionChanged signal. A refill therefore does not move the traces.
  beginResetModel();
  m_events = std::move(events);
  m_start = start;
  // One empty slot for each event: TextsOf indexes m_texts by row, so both vectors must have the
  // same length at all times.
  m_texts.assign(m_events.size(), Texts{});
  m_made = 0;
  endResetModel();
}

// The range is checked here, so a row of -1 or one past the end gives null and not a bad read.
XSingleEvent* EventInstanceModel::EventAt(int row) const {
  return row >= 0 && static_cast<size_t>(row) < m_events.size() ? m_events[static_cast<size_t>(row)]
                                                                : nullptr;
}

// Compares pointers from the front of the list, so the cost grows with its length; -1 means the
// event is not listed. With a duplicate pointer the first row wins.
int EventInstanceModel::RowOf(XSingleEvent const* event) const {
  auto it = std::find(m_events.begin(), m_events.end(), event);
  return it == m_events.end() ? -1 : static_cast<int>(it - m_events.begin());
}

// Fills the row's slot on first use, which is why m_texts and m_made are mutable: data() is const.
// The row must be in range, which data() checks beforehand. The reference holds until the next
// SetEvents or SortBy replaces the slots.
EventInstanceModel::Texts const& EventInstanceModel::TextsOf(int row) const {
  Texts& texts = m_texts[static_cast<size_t>(row)];
  if (!texts.made) {
    XSingleEvent const* e = m_events[static_cast<size_t>(row)];
    XTime const* begin = e->GetBeginTime();
    // Milliseconds: events a few milliseconds apart must not look alike.
    texts.begin = begin ? QString::fromStdString(ClockText(begin, m_start, XTime::dtTimeMs)) : QString();
    // The event's own end: a spot usually ends where it begins, but one that
    // marks a stretch (a pattern found by the calculator) has a length.
    XTime const* end = e->GetEndTime();
    // An event without an end time shows its begin text in both columns.
    texts.end = !end ? texts.begin : QString::fromStdString(ClockText(end, m_start, XTime::dtTimeMs));
    texts.made = true;
    ++m_made;
  }
  return texts;
}

// Reorders m_events itself, so EventAt follows the new order. The order lasts until the next
// UpdateEventTypeList, which hands over a fresh list sorted by begin time. A column other than 1
// or 2 sorts by name.
void EventInstanceModel::SortBy(int column) {
  beginResetModel();
  if (column == 1) {
    tracecore::SortEventsByBegin(m_events);
  } else if (column == 2) {
    // Falls back to the begin time, as the End column does, so that such an event is sorted by the
    // time it shows.
    auto endOf = [](XSingleEvent const* e) { return e->GetEndTime() ? e->GetEndTime() : e->GetBeginTime(); };
    std::stable_sort(m_events.begin(), m_events.end(), [&](XSingleEvent const* a, XSingleEvent const* b) {
      XTime const* ta = endOf(a);
      XTime const* tb = endOf(b);
      return ta && tb && ta->IsLessThan(tb);
    });
  } else {
    std::stable_sort(m_events.begin(), m_events.end(), [](XSingleEvent const* a, XSingleEvent const* b) {
      return qstricmp(a->GetName(), b->GetName()) < 0;
    });
  }
  // The texts are made again, for the rows shown.
  m_texts.assign(m_events.size(), Texts{});
  m_made = 0;
  endResetModel();
}

// The table is flat. A tree view also asks for the children of each row, and a valid parent has to
// answer 0 or the rows would appear to nest.
int EventInstanceModel::rowCount(QModelIndex const& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_events.size());
}

int EventInstanceModel::columnCount(QModelIndex const& parent) const { return parent.isValid() ? 0 : 3; }

// Only a request for the text of column 1 or 2 leads to TextsOf. Names are read from the event
// directly, so sizing or aligning a row costs no time formatting.
QVariant EventInstanceModel::data(QModelIndex const& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole && index.column() > 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (index.column() == 0) return QString::fromUtf8(m_events[static_cast<size_t>(index.row())]->GetName());
  Texts const& texts = TextsOf(index.row());
  return index.column() == 1 ? texts.begin : texts.end;
}

QVariant EventInstanceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static char const* const kNames[] = {"Event Instance", "Begin", "End"};
  return section >= 0 && section < 3 ? QString::fromUtf8(kNames[section]) : QVariant();
}

// --- the page --------------------------------------------------------------------------------

TFormListenerEvents::TFormListenerEvents(QWidget* traceWindow, UserType* user, EEGFileInfoType* recording,
                                         TraxBase* trax)
    : TFormListener(traceWindow),
      m_hWnd(traceWindow),
      m_pRecording(recording),
      m_pUser(user),
      m_pTrax(trax),
      m_lEvents(this, "SideBar",
                recording && recording->GetEvMgr() ? &recording->GetEvMgr()->m_mfEvents : nullptr),
      m_model(new EventInstanceModel(this)) {
  setObjectName(QStringLiteral("FormListenerEvents"));
  setWindowTitle(QStringLiteral("Events"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  cbEventSpots = new QCheckBox(QStringLiteral("Spot"), this);
  cbEventSpots->setObjectName(QStringLiteral("cbEventSpots"));
  // Set before the signals are connected, and the handlers listen to clicked, which setChecked
  // does not raise. Both boxes must be on before UpdateEventTypeList first runs, as
  // PassesClassFilter reads them.
  cbEventSpots->setChecked(true);
  cbEventStates = new QCheckBox(QStringLiteral("State"), this);
  cbEventStates->setObjectName(QStringLiteral("cbEventStates"));
  cbEventStates->setChecked(true);
  layout->addWidget(cbEventSpots, 0, 0);
  layout->addWidget(cbEventStates, 0, 1);
  BtnEventEnableAll = new QPushButton(QStringLiteral("Enable All"), this);
  BtnEventEnableAll->setObjectName(QStringLiteral("BtnEventEnableAll"));
  BtnEventsDisableAll = new QPushButton(QStringLiteral("Disable All"), this);
  BtnEventsDisableAll->setObjectName(QStringLiteral("BtnEventsDisableAll"));
  layout->addWidget(BtnEventEnableAll, 1, 0);
  layout->addWidget(BtnEventsDisableAll, 1, 1);

  lvEventType =
      formkit::MakeReportList(this, "lvEventType", {"Event Types", "Class", "Count"}, {115, 40, 40});
  // Types are renamed in place.
  lvEventType->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  lvEventType->headerItem()->setTextAlignment(2, Qt::AlignRight);
  lvEventType->header()->setSectionsClickable(true);
  formkit::FitColumnsBesideName(lvEventType);
  layout->addWidget(lvEventType, 2, 0, 1, 2);

  lvEventInstance = new QTreeView(this);
  lvEventInstance->setObjectName(QStringLiteral("lvEventInstance"));
  lvEventInstance->setRootIsDecorated(false);
  // Equal row heights let the view ask only for the rows it shows.
  lvEventInstance->setUniformRowHeights(true);
  lvEventInstance->setSelectionMode(QAbstractItemView::SingleSelection);
  lvEventInstance->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvEventInstance->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvEventInstance->setModel(m_model);
  formkit::FitColumnsBesideName(lvEventInstance);
  lvEventInstance->header()->setSectionsClickable(true);
  layout->addWidget(lvEventInstance, 3, 0, 1, 2);
  // Spare height is split one to two between the type list and the events list; the other rows
  // keep their own height.
  layout->setRowStretch(2, 1);
  layout->setRowStretch(3, 2);

  BitBtn1 = new QPushButton(QStringLiteral("Calculator..."), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("Events List ..."), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  layout->addWidget(BitBtn1, 4, 0);
  layout->addWidget(BitBtn2, 4, 1);

  connect(cbEventSpots, &QCheckBox::clicked, this, [this] { cbEventSpotsClick(); });
  connect(cbEventStates, &QCheckBox::clicked, this, [this] { cbEventStatesClick(); });
  connect(BtnEventEnableAll, &QPushButton::clicked, this, [this] { BtnEventEnableAllClick(); });
  connect(BtnEventsDisableAll, &QPushButton::clicked, this, [this] { BtnEventsDisableAllClick(); });
  // itemChanged fires for changes made by code as well as by the user, for check marks and for
  // captions alike. The handler sorts these cases out with m_updating and m_shown.
  connect(lvEventType, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* row, int column) { lvEventTypeChange(row, column); });
  connect(lvEventType->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { lvEventTypeColumnClick(c); });
  connect(lvEventInstance->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { lvEventInstanceColumnClick(c); });
  // Must come after setModel, which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(lvEventInstance->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { lvEventInstanceSelectItem(); });
  // Double-clicking the row that is already selected raises no selectionChanged, so this is how
  // the user returns to an event after scrolling the traces away.
  connect(lvEventInstance, &QAbstractItemView::doubleClicked, this, [this] { lvEventInstanceSelectItem(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BtnEventCalculatorClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BtnEventSearchClick(); });

  // The flag is cleared first, because the calls below read the whole event list anyway.
  m_lEvents.Reset();
  // Types with fewer than 500 events start shown; the rest hidden.
  UpdateEventTypeList();
  FillListEventTypes();
  FillListSingleEvents();
}

TFormListenerEvents::~TFormListenerEvents() = default;

EventsManager* TFormListenerEvents::Events() const {
  return m_pRecording ? m_pRecording->GetEvMgr() : nullptr;
}

// Reads the check boxes at each call, so the answer can differ between two calls if the user
// clicked in between.
bool TFormListenerEvents::PassesClassFilter(XEventType const* type) const {
  // Types of any other class pass both filters.
  switch (type->GetClass()) {
    case Event::Class::Spot:
      return cbEventSpots->isChecked();
    case Event::Class::State:
      return cbEventStates->isChecked();
    default:
      return true;
  }
}

// Keeps the user's choice for types already in m_shown and gives new ones the default by count:
// with 120 and 600 events, the first starts shown and the second hidden. A type that the class
// filter drops also loses its entry, so it comes back with the default. The result compares types
// and their flags, not counts.
bool TFormListenerEvents::UpdateEventTypeList() {
  // Takes the old event pointers out of the view before anything is rebuilt, and leaves the list
  // empty when there is no events manager.
  m_model->SetEvents({});
  EventsManager* events = Events();
  m_counts.clear();
  if (events) events->GetEventsCountMap(m_counts);
  std::map<XEventType const*, bool> shown;
  for (auto const& [type, count] : m_counts) {
    if (!PassesClassFilter(type)) continue;
    auto it = m_shown.find(type);
    shown[type] = it != m_shown.end() ? it->second : count < kHiddenFrom;
  }
  const bool changed = shown != m_shown;
  m_shown = std::move(shown);
  if (events) {
    // Straight into the list the view reads, sorted by begin time.
    std::unordered_set<XEventType const*> types;
    // Adds up the counts of the shown types to reserve the list once: shown types of 120 and 300
    // events reserve 420 places.
    size_t n = 0;
    for (auto const& [type, show] : m_shown)
      if (show) {
        types.insert(type);
        n += m_counts[type];
      }
    std::vector<XSingleEvent*> list;
    list.reserve(n);
    // One pass over all events with a hash lookup each, so the time does not grow with the number
    // of shown types.
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if (types.count((*it)->GetType())) list.push_back(*it);
    tracecore::SortEventsByBegin(list);
    EEGTraceInfoType const* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
    // The start time stays a plain pointer in the model, which reads it later when rows are drawn.
    // It is null when the recording has no trace information.
    m_model->SetEvents(std::move(list), trace ? trace->GetStartRecTime() : nullptr);
  }
  return changed;
}

// Not a pure query: a type missing from m_shown is given its default by count, and that answer is
// stored, so later calls agree with it.
bool TFormListenerEvents::IsSelected(XEventType const* type) {
  auto it = m_shown.find(type);
  if (it != m_shown.end()) return it->second;
  EventsManager* events = Events();
  const bool show = events && events->GetNumEventOfType(type, nullptr) < kHiddenFrom;
  m_shown[type] = show;
  return show;
}

// Goes by the check marks in the list and not by m_shown, so a type without a row, such as one the
// class filter leaves out, is not in the set.
std::set<XEventType const*> TFormListenerEvents::CheckedTypes() const {
  std::set<XEventType const*> types;
  for (int i = 0; i < lvEventType->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvEventType->topLevelItem(i);
    if (row->checkState(0) == Qt::Checked)
      if (XEventType const* type = RowType(row)) types.insert(type);
  }
  return types;
}

void TFormListenerEvents::HandTypesToTrax(std::set<XEventType const*> const& types) {
  if (m_pTrax) m_pTrax->SetEventTypesToDraw(types);
}

void TFormListenerEvents::FillListEventTypes() {
  if (lvEventType->isHidden()) return;
  EventsManager* events = Events();
  // setCheckState and setText raise itemChanged; without the guard each new row would be taken for
  // a user's edit.
  m_updating = true;
  lvEventType->setUpdatesEnabled(false);
  lvEventType->clear();
  if (events) {
    // The counts of the last UpdateEventTypeList, which every fill follows.
    for (auto const& [type, count] : m_counts) {
      if (!PassesClassFilter(type)) continue;
      auto* row = new TypeRow(lvEventType, this);
      row->setText(0, QString::fromUtf8(type->GetLabel()));
      // QVariant holds a plain void pointer here, so const is cast away for storage only; RowType
      // puts it back.
      row->setData(0, kRoleType, QVariant::fromValue(const_cast<void*>(static_cast<void const*>(type))));
      row->setText(1, QString::fromStdString(GetClassLabel(type)));
      row->setText(2, QString::number(count));
      row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
      row->setCheckState(0, IsSelected(type) ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Rows come in caption order until the user sorts by a column.
  if (m_typeSortColumn == 0) lvEventType->sortItems(0, Qt::AscendingOrder);
  lvEventType->setUpdatesEnabled(true);
  m_updating = false;
  // Handed over once, after all rows have their check marks. Doing it row by row would give the
  // drawer incomplete sets.
  HandTypesToTrax(CheckedTypes());
  sidebar::ReturnFocus(m_hWnd, true);
}

void TFormListenerEvents::FillListSingleEvents() {
  // The model holds the events of the shown types already (UpdateEventTypeList);
  // rows and their texts are made as the view shows them.
  lvEventInstance->scrollToTop();
}

// While the page is disabled the flag is left set, so the change is not lost but picked up by a
// later call once the page is enabled.
void TFormListenerEvents::SomethingChanged() {
  if (!m_lEvents.IsSet() || !isEnabled()) return;
  if (UpdateEventTypeList()) {
    FillListEventTypes();
    FillListSingleEvents();
  }
  m_lEvents.Reset();
}

// Handles both a check mark and a caption edit, which arrive by the same signal. A check mark that
// differs from m_shown is a toggle and ends the call; otherwise a differing caption in column 0 is
// a rename.
void TFormListenerEvents::lvEventTypeChange(QTreeWidgetItem* row, int column) {
  XEventType const* type = RowType(row);
  if (m_updating || m_shown.empty() || !type) return;
  const bool checked = row->checkState(0) == Qt::Checked;
  auto it = m_shown.find(type);
  if (it != m_shown.end() && it->second != checked) {
    // Stored before UpdateEventTypeList runs, since that method carries over the flags it finds in
    // m_shown. The type list needs no refill, as its row already shows the new state.
    it->second = checked;
    HandTypesToTrax(CheckedTypes());
    UpdateEventTypeList();
    FillListSingleEvents();
    sidebar::ReturnFocus(m_hWnd, true);
    return;
  }
  const std::string caption = row->text(0).toStdString();
  // Comparing with the present label keeps an edit that ends unchanged from sending a rename to
  // the listeners.
  if (column == 0 && caption != type->GetLabel()) {
    const_cast<XEventType*>(type)->SetLabel(caption.c_str());
    if (EventsManager* events = Events())
      events->m_mfEvents.AppendTopic("Renamed Event Type", &m_lEvents, "", nullptr);
    sidebar::ReturnFocus(m_hWnd, true);
  }
}

// Counts are turned back into numbers: as text, "120" would come before "90". Class and caption
// compare as text, ignoring case.
int TFormListenerEvents::lvEventTypeCompare(QTreeWidgetItem const* a, QTreeWidgetItem const* b) const {
  if (m_typeSortColumn == 2) {
    const qulonglong ca = a->text(2).toULongLong(), cb = b->text(2).toULongLong();
    return ca < cb ? -1 : ca > cb ? 1 : 0;
  }
  const int column = m_typeSortColumn == 1 ? 1 : 0;
  return QString::compare(a->text(column), b->text(column), Qt::CaseInsensitive);
}

void TFormListenerEvents::lvEventTypeColumnClick(int column) {
  // Has to be set before sortItems, because the rows compare by this member. A second click on the
  // same column sorts ascending again and does not reverse the order.
  m_typeSortColumn = column < 0 || column > 2 ? 0 : column;
  const bool updating = m_updating;
  m_updating = true;
  lvEventType->sortItems(m_typeSortColumn, Qt::AscendingOrder);
  // Put back to its former value, not to false, so a caller that had already set the guard keeps
  // it.
  m_updating = updating;
}

void TFormListenerEvents::lvEventInstanceColumnClick(int column) { m_model->SortBy(column); }

XSingleEvent* TFormListenerEvents::SelectedEvent() const {
  const QModelIndexList rows = lvEventInstance->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : m_model->EventAt(rows.front().row());
}

// Aims at the middle of the event: samples 1000 and 1400 give 1200. Integer division rounds down,
// so 1000 and 1001 give 1000.
void TFormListenerEvents::GoToEvent(XSingleEvent const* event) {
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (!event || !trace) return;
  const unsigned long long begin = trace->GetSample(event->GetBeginTime(), Sample::Real, 0);
  const unsigned long long end = trace->GetSample(event->GetEndTime(), Sample::Real, 0);
  widgetextras::SendWindowMessage(m_hWnd, sidebar::kGotoSample, 0, static_cast<qintptr>((begin + end) / 2));
}

void TFormListenerEvents::lvEventInstanceSelectItem() { GoToEvent(SelectedEvent()); }

// UpdateEventTypeList rebuilds the events list in either case. The type list is refilled only if
// the set of shown types changed, so a click on Spot in a recording without spot types leaves its
// rows alone.
void TFormListenerEvents::cbEventSpotsClick() {
  if (UpdateEventTypeList()) {
    FillListEventTypes();
    FillListSingleEvents();
  }
}

void TFormListenerEvents::cbEventStatesClick() { cbEventSpotsClick(); }

void TFormListenerEvents::SetAllTypes(bool show) {
  bool changed = false;
  m_updating = true;
  lvEventType->setUpdatesEnabled(false);
  for (int i = 0; i < lvEventType->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvEventType->topLevelItem(i);
    XEventType const* type = RowType(row);
    if (!type || (row->checkState(0) == Qt::Checked) == show) continue;
    // Written here directly, because m_updating keeps lvEventTypeChange from doing it. Rows that
    // already have the wanted state are skipped, and if all do, nothing is rebuilt.
    m_shown[type] = show;
    row->setCheckState(0, show ? Qt::Checked : Qt::Unchecked);
    changed = true;
  }
  lvEventType->setUpdatesEnabled(true);
  m_updating = false;
  // The trace drawer gets the new set at the next fill of the type list.
  if (changed) {
    UpdateEventTypeList();
    FillListSingleEvents();
  }
}

void TFormListenerEvents::BtnEventEnableAllClick() { SetAllTypes(true); }

void TFormListenerEvents::BtnEventsDisableAllClick() { SetAllTypes(false); }

void TFormListenerEvents::BtnEventCalculatorClick() {
  if (!m_pRecording) return;
  EventInsertAuto(m_hWnd, m_pUser, m_pRecording, 5);
  // The trace window hears that events were added; the page refills itself.
  widgetextras::SendWindowMessage(m_hWnd, sidebar::kEventsAdded, 0, 0);
  if (UpdateEventTypeList()) {
    FillListEventTypes();
    FillListSingleEvents();
  }
}

void TFormListenerEvents::BtnEventSearchClick() {
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  EventsManager* events = Events();
  if (!trace || !events) return;
  // The dialog's own moves through the events centre the traces as well.
  formkit::EventNotifier notifier(this);
  QObject::connect(&notifier, &formkit::EventNotifier::GotoSample, this, [this](unsigned sample) {
    widgetextras::SendWindowMessage(m_hWnd, sidebar::kGotoSample, 0, static_cast<qintptr>(sample));
  });
  if (m_pRecording) notifier.SetDataFileOf(*m_pRecording);
  // Editing only where the recording may change its event list.
  XSingleEvent* chosen = EditEvent(&notifier, m_pUser, *events, *trace, SelectedEvent(),
                                   m_pRecording->IsFileCapableOf(Vx::File::EditEventList), true);
  // The user may leave the dialog without an event, in which case the traces stay where they are.
  if (chosen) GoToEvent(chosen);
}
