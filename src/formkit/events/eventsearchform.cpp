/*
 * Builds and runs a dialog that shows a recording's events in a sortable table beside a tickable
 * list of their types. Data flows one way: Collect reads the events manager into m_EnabledTypes
 * and m_ShownEvents, FillEventList turns the shown events into rows for the model, and
 * FillTypeList lists the types with counts and seconds. The rows and m_ShownEvents hold plain
 * event pointers, so after a change to the events Collect has to run before Refresh. Stepping,
 * editing, copying and removing find their events through the selected rows. Changes are passed on
 * through the notifier when there is one.
 */
#include "formkit/events/eventsearchform.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventremoval.h"
#include "formkit/events/eventtypeforms.h"
#include "formkit/formkit.h"
#include "formkit/helpers/columnfit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/tracecursor.h"
#include "widgets/widgetextras/pmodule.h"

namespace formkit {
namespace {

// Types with this many events start unticked: listing them would be slow and
// rarely wanted.
constexpr unsigned long long kManyEvents = 500;

// Reads the leading digits: "12" gives 12. Text without a leading number, or a number too large
// for the type, leaves v at 0.
long long AsInteger(std::string const& s) {
  long long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// ASCII letters compare without regard to case; other bytes as they are.
int Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Returns a negative, zero or positive number like strcmp. When one text is the beginning of the
// other, the shorter comes first: "Spot" against "spot 2" finds four equal letters, then gives -1.
// Bytes are compared as unsigned, so those of non-ASCII letters come after the ASCII ones.
int CompareNoCase(std::string const& a, std::string const& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = Lower(static_cast<unsigned char>(a[i]));
    const int cb = Lower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

namespace {

// A missing time gives an empty cell; `from` is not checked here.
std::string ElapsedText(XTime const* t, XTime const* from) {
  return t ? t->GetStringFrom(from, XTime::dtTimeMs) : std::string();
}

}  // namespace

// Makes one row per event, in the order of the list. The absolute index runs over the whole list
// and the relative index over the events of one type: types A, B, A get 1, 2, 3 and 1, 1, 2. Both
// are fixed before any sorting, so a row keeps its numbers whichever column the table is sorted
// by.
EventRows MakeEventRows(std::list<XSingleEvent*> const& events, XTime const* start, bool timeOfDay) {
  EventRows rows;
  rows.reserve(events.size());
  // Formatted once, in the same format as the other lengths, for events without a length.
  const std::string zero = XTime64(0, 1000).GetString(XTime::dtTimeMs);
  std::map<XEventType const*, int> perType;
  XTime const* previous = nullptr;
  int n = 0;
  // From and To go through the same function, so the two columns cannot differ in their time mode.
  // The duration and the distance to the previous event are elapsed times in either mode.
  auto when = [&](XTime const* t) {
    return timeOfDay ? ClockText(t, start, XTime::dtTimeMs) : ElapsedText(t, start);
  };
  for (XSingleEvent* e : events) {
    EventRow row;
    row.event = e;
    row.absIndex = ++n;
    XTime const* b = e->GetBeginTime();
    XTime const* end = e->GetEndTime();
    row.texts[0] = e->GetName();
    row.texts[1] = std::to_string(++perType[e->GetType()]);
    row.texts[2] = when(b);
    // The event's own end and length: a spot that marks a stretch (a pattern
    // found by the calculator) has both.
    if (!end || !end->IsGreaterThan(b)) {
      // Without an end after the beginning the length is zero and To repeats From, so the cell is
      // not left blank.
      row.texts[3] = zero;
      row.texts[4] = row.texts[2];
    } else {
      row.texts[3] = ElapsedText(end, b);
      row.texts[4] = when(end);
    }
    // Measured from beginning to beginning, whatever the types: events starting at 1 s, 2 s and 5
    // s show "-", one second and three seconds. It refers to the list's order and is not
    // recomputed when the table is sorted.
    row.texts[5] = previous ? ElapsedText(b, previous) : std::string("-");
    previous = b;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Sorts ascending by a table column; a column outside 0 to 6 leaves the rows as they are. The
// sorts are stable, so rows with equal keys keep their present order: sorting by From and then by
// Event Type leaves the events of one type in time order.
void SortEventRows(EventRows& rows, int column) {
  if (column < 0 || column > 6) return;
  // Sorted as positions, then moved once: a row holds six texts.
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (column == 0) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].absIndex < rows[b].absIndex; });
  } else if (column == 2) {
    std::vector<long long> keys(rows.size());
    // The relative index is kept as text and compared as a number, because as text "10" would come
    // before "9". The numbers are read once here and not again in every comparison.
    for (size_t i = 0; i < rows.size(); ++i) keys[i] = AsInteger(rows[i].texts[1]);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  } else if (column == 3 || column == 5) {
    // From and To in time order: a time of day starts again after midnight,
    // and texts of one clock or the other must never decide.
    auto at = [column](EventRow const& r) -> XTime const* {
      // Rows without an event have no time. In the To column an event without an end is placed by
      // its beginning, which matches the text MakeEventRows gives it.
      if (!r.event) return nullptr;
      return column == 5 && r.event->GetEndTime() ? r.event->GetEndTime() : r.event->GetBeginTime();
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      XTime const *ta = at(rows[a]), *tb = at(rows[b]);
      // Timed rows come before rows without a time, and two rows without a time count as equal.
      // The comparison must stay a strict ordering like this, or the behaviour of std::stable_sort
      // is undefined.
      if (!ta || !tb) return ta != nullptr && tb == nullptr;
      return ta->IsLessThan(tb);
    });
  } else {
    // Columns 1, 4 and 6 arrive here and are compared as text. Column 0 is the absolute index and
    // has no text, so table column c reads texts[c - 1]: Duration, column 4, reads texts[3].
    const size_t t = static_cast<size_t>(column - 1);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return CompareNoCase(rows[a].texts[t], rows[b].texts[t]) < 0;
    });
  }
  // Rows already in order are left untouched, which saves moving them.
  bool moved = false;
  for (size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
  if (!moved) return;
  EventRows sorted;
  sorted.reserve(rows.size());
  // `order` holds each position exactly once, so no row is moved from twice.
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

// The order of the captions fixes the column numbers that data(), SortEventRows and FitNameColumn
// count on; a column added or moved here has to be changed there too.
QStringList const& EventListModel::Captions() {
  static const QStringList captions{"Abs Ind",  "Event Type", "Rel Ind",    "From",
                                    "Duration", "To",         "Diff. Prev."};
  return captions;
}

// A table has no child rows, so a valid parent gives 0.
int EventListModel::rowCount(QModelIndex const& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_RowTexts.size());
}

int EventListModel::columnCount(QModelIndex const& parent) const { return parent.isValid() ? 0 : 7; }

// Column 0 is the absolute index as a number, the others are texts[column - 1]. The tool tip on
// column 1 gives the whole name, which FitNameColumn may have cut short on screen.
QVariant EventListModel::data(QModelIndex const& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(m_RowTexts.size())) return {};
  EventRow const& row = m_RowTexts[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return row.absIndex;
    return QString::fromStdString(row.texts[static_cast<size_t>(index.column() - 1)]);
  }
  if (role == Qt::ToolTipRole && index.column() == 1) return QString::fromStdString(row.texts[0]);
  if (role == Qt::TextAlignmentRole)
    return index.column() < 2 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                              : int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
    return Captions()[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}

// The order argument is not used: rows are sorted ascending whatever the caller passes. The two
// signals must enclose the change so that attached views lay themselves out again.
void EventListModel::sort(int column, Qt::SortOrder) {
  Q_EMIT layoutAboutToBeChanged();
  SortEventRows(m_RowTexts, column);
  Q_EMIT layoutChanged();
}

// The reset makes the attached view drop its selection, and Qt's selection model sends no
// selectionChanged for that. Code that replaces the rows therefore has to read the selection
// beforehand and refresh the buttons itself.
void EventListModel::SetRows(EventRows rows) {
  beginResetModel();
  m_RowTexts = std::move(rows);
  endResetModel();
}

}  // namespace formkit

namespace {

// Type rows: the label without regard to case, the count as a number, the
// class and the seconds as text.
class TypeRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Called by the tree while it sorts; the column comes from the tree, and a row outside a tree
  // compares by its label. Counts are compared as numbers, so 9 comes before 10.
  bool operator<(QTreeWidgetItem const& other) const override {
    const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (col == 2) return text(2).toLongLong() < other.text(2).toLongLong();
    return text(col).compare(other.text(col), Qt::CaseInsensitive) < 0;
  }
};

// Reads back the type pointer that FillTypeList stored in the row; null for no item.
XEventType* TypeOf(QTreeWidgetItem const* item) {
  return item ? static_cast<XEventType*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QPushButton* Button(QString const& text, char const* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field or list
  // could then press one of them.
  b->setAutoDefault(false);
  return b;
}

// Runs `fit` whenever the watched widget changes its size (a vertical scroll
// bar that comes or goes narrows or widens a list's viewport).
class ResizeWatch : public QObject {
 public:
  // The watched widget is the parent and deletes this object with itself, so the caller keeps no
  // pointer. Whatever `fit` captures has to live as long as the widget.
  ResizeWatch(QWidget* watched, std::function<void()> fit) : QObject(watched), m_fit(std::move(fit)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) m_fit();
    // The event is only observed: the widget still gets its own resize handling.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_fit;
};

// Tells whether the recording's events were touched while it lived.
class ChangeWatch : public FlagListener {
 public:
  // Takes the event count and the length of the change history as they are now, so it has to be
  // created before the work it watches.
  explicit ChangeWatch(EventsManager& events)
      : FlagListener("EventsManagerWatch", events.m_mfEvents),
        m_events(events),
        m_count(events.GetNumEvents()),
        m_topics(events.m_mfEvents.History().Size()) {}
  void PerformAction() override { m_heard = true; }
  // One sign out of three is enough. The count alone would miss as many events added as removed,
  // and the history and the flag can show what leaves the count unchanged.
  bool Changed() const {
    return m_heard || m_events.GetNumEvents() != m_count || m_events.m_mfEvents.History().Size() != m_topics;
  }

 private:
  EventsManager& m_events;
  unsigned long long m_count;
  unsigned long long m_topics;
  bool m_heard = false;
};

}  // namespace

TEventSearchForm::TEventSearchForm(formkit::EventNotifier* notifier, UserType* user, EventsManager* events,
                                   TraceCursorType* cursor, XSingleEvent* current, bool allowEdit)
    : TEventSearchForm(notifier ? notifier->Window() : nullptr, notifier, user, events, cursor, current,
                       allowEdit, true) {}

TEventSearchForm::TEventSearchForm(QWidget* owner, UserType* user, EventsManager* events,
                                   TraceCursorType* cursor, XSingleEvent* current, bool allowEdit)
    : TEventSearchForm(owner, nullptr, user, events, cursor, current, allowEdit, false) {}

// Both public constructors end here. `parented` is true for the one that takes a notifier, even
// when that notifier is null, and decides in Start whether the events are sorted first. Importing
// is allowed at first whenever editing is, and AllowImport can change it separately.
TEventSearchForm::TEventSearchForm(QWidget* parent, formkit::EventNotifier* notifier, UserType* user,
                                   EventsManager* events, TraceCursorType* cursor, XSingleEvent* current,
                                   bool allowEdit, bool parented)
    : QDialog(parent),
      m_Notifier(notifier),
      m_User(user),
      m_Events(events),
      m_Cursor(cursor),
      m_CurrentEvent(current),
      m_AllowEdit(allowEdit),
      m_AllowImport(allowEdit) {
  Build();
  if (!parented) {
    // setChecked does not emit clicked, the signal the filter boxes are connected to, so nothing
    // is collected before Start.
    SpotCheck->setChecked(true);
    OthersCheck->setChecked(false);
    StateCheck->setChecked(true);
  }
  // Only the window shown over a viewer sorts the recording's events first.
  Start(parented);
}

TEventSearchForm::~TEventSearchForm() = default;

void TEventSearchForm::Build() {
  setObjectName("TEventSearchForm");
  setWindowTitle("Events Manager");
  resize(934, 630);

  m_Model = new formkit::EventListModel(this);
  lvEvents = new QTableView;
  lvEvents->setObjectName("lvEvents");
  // The model has to be set before the selection model is used further down: setModel gives the
  // view a new selection model, and a connection made to the former one would not follow.
  lvEvents->setModel(m_Model);
  lvEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvEvents->setShowGrid(true);
  lvEvents->verticalHeader()->hide();
  // One fixed height, taken from the font, spares the view from measuring rows.
  lvEvents->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  lvEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lvEvents->horizontalHeader()->setSectionsClickable(true);
  // Each column as wide as its widest time or name, its title included.
  lvEvents->horizontalHeader()->setStretchLastSection(false);
  lvEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A long annotation name would push the times out of sight: the name's
  // column stops at about 40 characters, the whole name in the cell's tip.
  lvEvents->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
  // Owned by the viewport. The fit may run as soon as the viewport gets its size, so the model has
  // to exist by now.
  new ResizeWatch(lvEvents->viewport(), [this] { FitNameColumn(); });

  auto* timeMode = new QGroupBox("Display Time Mode");
  rbFromStart = new QRadioButton("From recording start");
  rbFromStart->setObjectName("rbFromStart");
  rbFromStart->setChecked(true);
  rbTimeOfDay = new QRadioButton("As time of the day");
  rbTimeOfDay->setObjectName("rbTimeOfDay");
  auto* tm = new QHBoxLayout(timeMode);
  tm->addWidget(rbFromStart);
  tm->addWidget(rbTimeOfDay);

  EditNumberEvents = new QLineEdit;
  EditNumberEvents->setObjectName("EditNumberEvents");
  EditNumberEvents->setReadOnly(true);
  PrevBtn = Button("Prev. Event", "PrevBtn");
  BitBtn1 = Button("Go!", "BitBtn1");
  NextBtn = Button("Next Event", "NextBtn");
  BitBtnExportList = Button("Export List...", "BitBtnExportList");
  BitBtnImportList = Button("Import List...", "BitBtnImportList");
  BitBtnImportList->setToolTip("SR SpotName ListOfSamples");

  lvEventTypes = new QTreeWidget;
  lvEventTypes->setObjectName("lvEventTypes");
  lvEventTypes->setHeaderLabels({"Label", "Class", "Count", "Sec."});
  lvEventTypes->setRootIsDecorated(false);
  // Starting an edit also needs the editable flag on the row, which FillTypeList gives only when
  // editing is allowed.
  lvEventTypes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  lvEventTypes->header()->setSectionsClickable(true);
  formkit::FitColumnsBesideName(lvEventTypes);

  auto* filter = new QGroupBox("Class Filter");
  SpotCheck = new QCheckBox("Spot");
  SpotCheck->setObjectName("SpotCheck");
  SpotCheck->setChecked(true);
  StateCheck = new QCheckBox("State");
  StateCheck->setObjectName("StateCheck");
  StateCheck->setChecked(true);
  OthersCheck = new QCheckBox("Others");
  OthersCheck->setObjectName("OthersCheck");
  // Hidden and unchecked, so Collect leaves out types that are neither Spot nor State.
  OthersCheck->hide();
  auto* fl = new QHBoxLayout(filter);
  fl->addWidget(SpotCheck);
  fl->addWidget(StateCheck);
  fl->addWidget(OthersCheck);
  BtnEnableAll = Button("Enable All", "BtnEnableAll");
  BtnDisableAll = Button("Disable All", "BtnDisableAll");

  auto* edit = new QGroupBox("Edit");
  EditBtn = Button("Edit Single Event...", "EditBtn");
  RemoveBtn = Button("Remove Selected ...", "RemoveBtn");
  BitBtnCopyEvents = Button("Copy Events...", "BitBtnCopyEvents");
  BitBtnCopyEvents->setEnabled(false);
  RemoveEventsByTypeBtn = Button("Remove by Type...", "RemoveEventsByTypeBtn");
  BitBtnCompact = Button("Compact Events...", "BitBtnCompact");
  BitBtnRemoveGroup = Button("Remove by Criteria ...", "BitBtnRemoveGroup");
  BitBtnCalculator = Button("Events Calculator...", "BitBtnCalculator");
  BitBtnMerge = Button("Merge Events...", "BitBtnMerge");
  // This button is in no layout, and a layout is what gives the other buttons their parent. Set by
  // hand, the parent makes the dialog delete the button.
  BitBtnMerge->setParent(this);
  BitBtnMerge->setEnabled(false);
  BitBtnMerge->hide();
  CloseBtn = Button("&Close", "CloseBtn");
  auto* el = new QGridLayout(edit);
  el->addWidget(EditBtn, 0, 0);
  el->addWidget(RemoveBtn, 0, 1);
  el->addWidget(BitBtnCopyEvents, 1, 0);
  el->addWidget(RemoveEventsByTypeBtn, 1, 1);
  el->addWidget(BitBtnCompact, 2, 0);
  el->addWidget(BitBtnRemoveGroup, 2, 1);
  el->addWidget(BitBtnCalculator, 3, 0, 1, 2);

  auto* right = new QVBoxLayout;
  right->addWidget(lvEventTypes, 1);
  right->addWidget(filter);
  auto* all = new QHBoxLayout;
  all->addWidget(BtnEnableAll);
  all->addWidget(BtnDisableAll);
  right->addLayout(all);
  right->addWidget(edit);
  right->addWidget(CloseBtn);

  auto* nav = new QHBoxLayout;
  nav->addWidget(new QLabel("Events Displayed / Total"));
  nav->addWidget(EditNumberEvents);
  nav->addWidget(PrevBtn);
  nav->addWidget(BitBtn1);
  nav->addWidget(NextBtn);
  auto* files = new QHBoxLayout;
  files->addWidget(timeMode, 1);
  files->addWidget(BitBtnExportList);
  files->addWidget(BitBtnImportList);
  auto* left = new QVBoxLayout;
  left->addWidget(lvEvents, 1);
  left->addLayout(nav);
  left->addLayout(files);

  auto* lay = new QHBoxLayout(this);
  lay->addLayout(left, 5);
  lay->addLayout(right, 2);

  connect(lvEvents->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortEvents(c); });
  connect(lvEvents->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });
  connect(lvEvents, &QTableView::doubleClicked, this,
          [this](QModelIndex const& i) { lvEventsDblClick(i.row()); });
  connect(lvEventTypes->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortTypes(c); });
  // Also sent for changes made by code and for edited labels; TypeItemChanged sorts these out.
  connect(lvEventTypes, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { TypeItemChanged(item, column); });
  // Connected to clicked and not to toggled: a switch toggles both radio buttons and would fill
  // the list twice.
  connect(rbFromStart, &QRadioButton::clicked, this, [this] { FillEventList(); });
  connect(rbTimeOfDay, &QRadioButton::clicked, this, [this] { FillEventList(); });
  for (QCheckBox* c : {SpotCheck, StateCheck, OthersCheck})
    connect(c, &QCheckBox::clicked, this, [this] { FilterClassClick(); });
  connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(BitBtnExportList, &QPushButton::clicked, this, [this] { BitBtnExportListClick(); });
  connect(BitBtnImportList, &QPushButton::clicked, this, [this] { BitBtnImportListClick(); });
  connect(BtnEnableAll, &QPushButton::clicked, this, [this] { BtnEnableAllClick(); });
  connect(BtnDisableAll, &QPushButton::clicked, this, [this] { BtnDisableAllClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
  connect(BitBtnCopyEvents, &QPushButton::clicked, this, [this] { BitBtnCopyEventsClick(); });
  connect(RemoveEventsByTypeBtn, &QPushButton::clicked, this, [this] { RemoveEventsByTypeBtnClick(); });
  connect(BitBtnCompact, &QPushButton::clicked, this, [this] { BitBtnCompactClick(); });
  connect(BitBtnRemoveGroup, &QPushButton::clicked, this, [this] { BitBtnRemoveGroupClick(); });
  connect(BitBtnCalculator, &QPushButton::clicked, this, [this] { BitBtnCalculatorClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

// Sets the first ticks, fills both lists and selects the event the dialog was opened with. A type
// with 499 events starts ticked and one with 500 does not, unless the current event is of that
// type, which has to be listed to be selected.
void TEventSearchForm::Start(bool sortFirst) {
  if (sortFirst && m_Events) m_Events->SortEvents();
  m_Tag = -1;
  if (m_Events) {
    EventsManager::CountMap counts;
    m_Events->GetEventsCountMap(counts);
    for (auto const& [type, count] : counts) {
      const bool many = count >= formkit::kManyEvents;
      // The map holds its types without const because CloseBtnClick renames them through the list
      // rows.
      m_EnabledTypes[const_cast<XEventType*>(type)] =
          !many || (m_CurrentEvent && m_CurrentEvent->GetType() == type);
    }
  }
  Collect();
  Refresh();
  UpdateButtons();
  if (m_CurrentEvent) {
    // Searched after Refresh, because the row numbers count in the sorted table. If the class
    // filter keeps the event out, nothing is selected.
    auto const& rows = m_Model->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].event == m_CurrentEvent) {
        lvEvents->setCurrentIndex(m_Model->index(static_cast<int>(i), 0));
        lvEvents->scrollTo(m_Model->index(static_cast<int>(i), 0));
        break;
      }
  }
  lvEvents->setFocus();
}

// Rebuilds the ticks and the shown events from the manager. Types without events or outside the
// class filter are dropped from m_EnabledTypes, and their ticks are forgotten: a type of 600
// events ticked by hand comes back unticked after its class was switched off and on. Without a
// manager the shown list is simply empty.
void TEventSearchForm::Collect() {
  m_ShownEvents.clear();
  if (!m_Events) return;
  EventsManager::CountMap counts;
  m_Events->GetEventsCountMap(counts);
  std::map<XEventType*, bool> fresh;
  EventsManager::TypeSet shown;
  for (auto const& [ctype, count] : counts) {
    if (count == 0) continue;
    auto* type = const_cast<XEventType*>(ctype);
    const auto cls = type->GetClass();
    const bool passes = cls == Event::Class::Spot    ? SpotCheck->isChecked()
                        : cls == Event::Class::State ? StateCheck->isChecked()
                                                     : OthersCheck->isChecked();
    if (!passes) continue;
    auto old = m_EnabledTypes.find(type);
    // A known type keeps its tick. A type new to the list, for example one that has just received
    // its first events, is ticked when it has fewer than 500.
    const bool on = old != m_EnabledTypes.end() ? old->second : count < formkit::kManyEvents;
    fresh[type] = on;
    if (on) shown.insert(type);
  }
  m_EnabledTypes = std::move(fresh);
  m_Events->GetEventsOfTypeSet(m_ShownEvents, shown, true);
}

// Shows what Collect left in m_ShownEvents and reads nothing but the total from the manager. The
// rows come out in collected order; Refresh and the tick and filter handlers sort them afterwards.
void TEventSearchForm::FillEventList() {
  EditNumberEvents->setText(
      QString("%1 / %2").arg(m_ShownEvents.size()).arg(m_Events ? m_Events->GetNumEvents() : 0));
  XTime const* start = m_Cursor ? m_Cursor->GetStartRecTime() : nullptr;
  m_Model->SetRows(formkit::MakeEventRows(m_ShownEvents, start, rbTimeOfDay->isChecked()));
  FitNameColumn();
}

// Gives the name column the width its names want, between its title's width and the smaller of 40
// average characters and the room left by the other columns. With a title of 80, a limit of 280, a
// viewport of 700 and others of 500, the most is 200, so a wanted 350 becomes 200.
void TEventSearchForm::FitNameColumn() {
  QHeaderView* header = lvEvents->horizontalHeader();
  // QTableView makes sizeHintForColumn protected; through the base class it can be called.
  auto* view = static_cast<QAbstractItemView*>(lvEvents);
  const int least = header->sectionSizeHint(1);
  int most = std::max(least, fontMetrics().averageCharWidth() * 40);
  // The other columns fit their contents; the name takes what they leave.
  int others = 0;
  for (int c = 0; c < m_Model->columnCount(); ++c)
    if (c != 1) others += std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
  // Taking at least `least` here keeps the upper bound from falling below the lower one, which
  // std::clamp requires, even when the other columns fill the viewport.
  most = std::min(most, std::max(least, lvEvents->viewport()->width() - others));
  const int wanted = view->sizeHintForColumn(1);
  header->resizeSection(1, std::clamp(wanted, least, most));
}

// Rebuilds the type rows from m_EnabledTypes, so Collect has to run first. Clearing the tree
// deletes the old rows, and item pointers taken earlier are no longer valid. While it runs,
// m_FillingTypes keeps TypeItemChanged from taking the new rows for the user's ticks.
void TEventSearchForm::FillTypeList() {
  m_FillingTypes = true;
  lvEventTypes->setEnabled(false);
  lvEventTypes->clear();
  const unsigned sr = m_Events ? m_Events->GetEventsSR() : 0;
  // Count and length of every listed type's events, in one pass.
  std::map<XEventType const*, std::pair<unsigned long long, unsigned long long>> sums;
  // Enters every listed type with zeros, so the pass below can skip events of types that are not
  // listed.
  for (auto const& entry : m_EnabledTypes) sums[entry.first];
  if (m_Events)
    for (auto it = m_Events->GetEventBegin(); it != m_Events->GetEventEnd(); ++it) {
      auto found = sums.find((*it)->GetType());
      if (found == sums.end()) continue;
      ++found->second.first;
      found->second.second += (*it)->GetTimeInterval()->GetDuration(sr);
    }
  QList<QTreeWidgetItem*> items;
  for (auto const& [type, on] : m_EnabledTypes) {
    auto* item = new TypeRow;
    // Types are renamed in place, an editing command like the others.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable |
                   (m_AllowEdit ? Qt::ItemIsEditable : Qt::NoItemFlags));
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    item->setText(0, QString::fromUtf8(type->GetLabel()));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(type)));
    item->setText(1, QString::fromStdString(GetClassLabel(type)));
    auto const [count, samples] = sums[type];
    // Lengths are summed in samples and divided once, dropping the fraction: 1100 samples at a
    // rate of 250 show 4. Dividing per event would lose a fraction each time.
    item->setText(2, QString::number(count));
    // Without a rate the events have no length in seconds.
    item->setText(3, QString::number(sr ? samples / sr : 0));
    for (int c = 1; c < 4; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  lvEventTypes->addTopLevelItems(items);
  lvEventTypes->sortItems(m_TypesSortColumn, Qt::AscendingOrder);
  lvEventTypes->setEnabled(true);
  m_FillingTypes = false;
}

// Redraws both lists from what Collect gathered. The sort comes after the fill because the new
// rows arrive in collected order, and the buttons come last because the fill has dropped the
// selection.
void TEventSearchForm::Refresh() {
  FillEventList();
  FillTypeList();
  m_Model->sort(m_EventsSortColumn);
  UpdateButtons();
}

// Editing needs exactly one selected row, removing and copying at least one. The import button
// follows its own permission, so it can stay on while editing is off.
void TEventSearchForm::UpdateButtons() {
  const auto n = lvEvents->selectionModel() ? lvEvents->selectionModel()->selectedRows().size() : 0;
  EditBtn->setEnabled(m_AllowEdit && n == 1);
  RemoveBtn->setEnabled(m_AllowEdit && n >= 1);
  BitBtnCopyEvents->setEnabled(m_AllowEdit && n >= 1);
  for (QPushButton* b : {RemoveEventsByTypeBtn, BitBtnRemoveGroup, BitBtnCalculator, BitBtnCompact})
    b->setEnabled(m_AllowEdit);
  BitBtnImportList->setEnabled(m_AllowImport);
}

void TEventSearchForm::AllowImport(bool on) {
  m_AllowImport = on;
  UpdateButtons();
}

void TEventSearchForm::SortEvents(int column) {
  m_EventsSortColumn = column;
  m_Model->sort(column);
}

void TEventSearchForm::SortTypes(int column) {
  m_TypesSortColumn = column;
  lvEventTypes->sortItems(column, Qt::AscendingOrder);
}

// The selected events in table order; Qt gives the selected rows in no promised order. The
// pointers hold until the events are next changed.
std::vector<XSingleEvent*> TEventSearchForm::SelectedEvents() const {
  std::vector<int> rows;
  for (QModelIndex const& i : lvEvents->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  std::vector<XSingleEvent*> out;
  for (int r : rows) out.push_back(m_Model->Rows()[static_cast<size_t>(r)].event);
  return out;
}

XSingleEvent* TEventSearchForm::SingleSelectedEvent() const {
  auto s = SelectedEvents();
  return s.size() == 1 ? s.front() : nullptr;
}

// The topmost selected row, or -1 without a selection. This is not the view's current index, which
// can exist without a selected row.
int TEventSearchForm::CurrentRow() const {
  int first = -1;
  for (QModelIndex const& i : lvEvents->selectionModel()->selectedRows())
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

// A row out of range leaves nothing selected, so callers may pass -1 for an empty table.
void TEventSearchForm::SelectRow(int row) {
  lvEvents->clearSelection();
  if (row < 0 || row >= m_Model->rowCount()) return;
  const QModelIndex index = m_Model->index(row, 0);
  lvEvents->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lvEvents->scrollTo(index);
}

// Makes the single selected event the current one and asks the viewer to go to its middle: samples
// 1000 to 1500 give 1250. With no row or several rows selected the current event becomes null and
// nothing is sent.
void TEventSearchForm::GotoEvent() {
  m_CurrentEvent = SingleSelectedEvent();
  if (!m_CurrentEvent || !m_Cursor) return;
  const unsigned long long b = m_Cursor->GetSample(m_CurrentEvent->GetBeginTime(), Sample::Real, 0);
  const unsigned long long e = m_Cursor->GetSample(m_CurrentEvent->GetEndTime(), Sample::Real, 0);
  if (m_Notifier) Q_EMIT m_Notifier->GotoSample(static_cast<unsigned>((b + e) / 2));
}

void TEventSearchForm::BitBtn1Click() {
  m_Tag = lvEvents->currentIndex().isValid() ? lvEvents->currentIndex().row() : CurrentRow();
  GotoEvent();
}

void TEventSearchForm::Warn(char const* key) {
  platform::BoxRequest box;
  box.caption = FormKitModule()->GetMsg("Warning");
  box.text = FormKitModule()->GetMsg2("Msg", key);
  box.icon = platform::BoxIcon::Warning;
  MSWindow owner(this);
  syscore::ShowBox(box, &owner);
}

// Looks from the topmost selected row, in the table's present order, for the next row of the same
// type. With types A, B, A and the first row selected, Next goes to the third. No selection, or no
// further event of the type, ends in the warning.
void TEventSearchForm::Step(int direction) {
  const int from = CurrentRow();
  auto const& rows = m_Model->Rows();
  if (from >= 0) {
    XEventType const* type = rows[static_cast<size_t>(from)].event->GetType();
    for (int i = from + direction; i >= 0 && i < static_cast<int>(rows.size()); i += direction)
      if (rows[static_cast<size_t>(i)].event->GetType() == type) {
        SelectRow(i);
        GotoEvent();
        return;
      }
  }
  Warn("1");
}

void TEventSearchForm::NextBtnClick() { Step(1); }

void TEventSearchForm::PrevBtnClick() { Step(-1); }

// Leaves the chosen event in m_CurrentEvent and closes as accepted, whereas CloseBtnClick ends as
// rejected.
void TEventSearchForm::lvEventsDblClick(int row) {
  m_Tag = row;
  m_CurrentEvent = SingleSelectedEvent();
  accept();
}

void TEventSearchForm::AnnounceChange() {
  if (m_Notifier) Q_EMIT m_Notifier->EventsChanged();
}

// Runs a dialog built from this window and `args`, then rebuilds both lists whatever the result,
// since the old rows may point to events that are gone.
template <class Dialog, class... Args>
void TEventSearchForm::RunChangingDialog(Args... args) {
  if (!m_Events) return;
  Dialog dialog(this, args...);
  // Created after the dialog and before exec, so what the dialog does while it is being built does
  // not count as a change.
  ChangeWatch watch(*m_Events);
  // The removal forms end with Cancel even after they removed events: what
  // counts is whether the events changed.
  if (dialog.exec() == QDialog::Accepted || watch.Changed()) AnnounceChange();
  Collect();
  Refresh();
}

void TEventSearchForm::EditBtnClick() {
  XSingleEvent* event = SingleSelectedEvent();
  if (!event || !m_Events) return;
  std::list<XEventType*> types;
  // The form is offered the types of the event's own class.
  m_Events->GetEventTypesOfClass(types, event->GetClass(), 0);
  TEditEventForm form(this, m_Events, &types, event);
  if (form.exec() == QDialog::Accepted) {
    // The history gets its entry before the viewers are told of the change.
    m_Events->m_mfEvents.AppendTopic("Modified Single Event", nullptr, "", nullptr);
    AnnounceChange();
  }
  Collect();
  Refresh();
}

// Removes the selected events after a question whose default answer is No. An empty table gives a
// warning; a table with rows but no selection does nothing.
void TEventSearchForm::RemoveBtnClick() {
  if (m_Model->rowCount() == 0) {
    Warn("2");
    return;
  }
  auto selected = SelectedEvents();
  if (selected.empty() || !m_Events) return;
  platform::BoxRequest box;
  box.caption = FormKitModule()->GetMsg("Warning");
  box.text = std::to_string(selected.size()) + " events will be removed. Proceed?";
  box.buttons = platform::BoxButtons::YesNo;
  box.icon = platform::BoxIcon::Warning;
  box.defaultAnswer = platform::BoxAnswer::No;
  MSWindow owner(this);
  if (syscore::ShowBox(box, &owner) != platform::BoxAnswer::Yes) return;
  // Read before the removal, because Refresh clears the selection.
  const int p = CurrentRow();
  // The pointer is cleared before the event goes, so m_CurrentEvent does not keep pointing to a
  // removed event.
  if (std::find(selected.begin(), selected.end(), m_CurrentEvent) != selected.end()) m_CurrentEvent = nullptr;
  std::list<XSingleEvent*> doomed(selected.begin(), selected.end());
  m_Events->RemoveEvents(doomed, nullptr);
  AnnounceChange();
  Collect();
  Refresh();
  const int c = m_Model->rowCount();
  // Selects the row now at the old place, or the last one. Removing rows 8 and 9 of ten leaves 8
  // rows, and with p = 8 row 7 is selected; an empty table passes -1 and selects nothing.
  SelectRow(p < c ? p : c - 1);
}

void TEventSearchForm::RemoveEventsByTypeBtnClick() { RunChangingDialog<TRemoveForm>(m_Events); }

// The form needs the cursor as well as the events; without one the button does nothing.
void TEventSearchForm::BitBtnRemoveGroupClick() {
  if (m_Cursor) RunChangingDialog<TFormRemoveByCriteria>(m_Events, m_Cursor);
}

void TEventSearchForm::BitBtnCompactClick() { RunChangingDialog<TCompactForm>(m_Events); }

void TEventSearchForm::BitBtnCalculatorClick() {
  if (m_Cursor) RunChangingDialog<TInserterEventCalculatorForm>(m_User, m_Events, m_Cursor);
}

// Adds a clone of each selected event under a chosen type; the originals stay. The topmost
// selected event gives the class and type the form starts from, also when the selection mixes
// types.
void TEventSearchForm::BitBtnCopyEventsClick() {
  auto selected = SelectedEvents();
  if (selected.empty() || !m_Events) return;
  XSingleEvent* first = selected.front();
  TEditEventTypeForm form(nullptr, m_Events, first->GetClass(), first->GetType());
  if (form.exec() != QDialog::Accepted) return;
  XEventType* target = form.GetSelectedType();
  if (!target) return;
  {
    // The flag stays paused for the whole batch. The inner block ends the pause before
    // AnnounceChange tells the viewers.
    PauseManagedFlag pause(m_Events->m_mfEvents, nullptr);
    for (XSingleEvent* e : selected) {
      m_Events->FastAddSingleEvent(e->Clone(target));
      m_Events->m_mfEvents.AppendTopic("Cloned Single Event", nullptr, "", nullptr);
    }
    Collect();
    Refresh();
  }
  AnnounceChange();
}

// Reaches the types in the list: those the class filter hides are not in m_EnabledTypes. Types
// with 500 events or more are ticked too, since Collect applies that limit to new types and not to
// known ones.
void TEventSearchForm::SetAllTypes(bool on) {
  for (auto& entry : m_EnabledTypes) entry.second = on;
  Collect();
  FillEventList();
  FillTypeList();
}

void TEventSearchForm::BtnEnableAllClick() { SetAllTypes(true); }

void TEventSearchForm::BtnDisableAllClick() { SetAllTypes(false); }

// Takes over a tick made by the user. The type list is not refilled here, because that would
// delete the very item whose signal is being handled.
void TEventSearchForm::TypeItemChanged(QTreeWidgetItem* item, int column) {
  if (m_FillingTypes || column != 0 || m_EnabledTypes.empty() || !lvEventTypes->isEnabled()) return;
  auto it = m_EnabledTypes.find(TypeOf(item));
  if (it == m_EnabledTypes.end()) return;
  const bool on = item->checkState(0) == Qt::Checked;
  // An edited label arrives in column 0 as well, with its tick unchanged, and ends here; the new
  // text waits in the row for CloseBtnClick.
  if (on == it->second) return;
  it->second = on;
  Collect();
  FillEventList();
  m_Model->sort(m_EventsSortColumn);
  UpdateButtons();
}

// Both lists are rebuilt, since the filter decides which types are listed and not just which
// events are shown.
void TEventSearchForm::FilterClassClick() {
  Collect();
  FillEventList();
  FillTypeList();
  m_Model->sort(m_EventsSortColumn);
  UpdateButtons();
}

// Applies the labels edited in the list, with one history entry per renamed type and a single
// announcement. The dialog ends as rejected even after a rename, so its result does not tell
// whether something changed.
void TEventSearchForm::CloseBtnClick() {
  bool renamed = false;
  for (int i = 0; i < lvEventTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEventTypes->topLevelItem(i);
    XEventType* type = TypeOf(item);
    // toStdString gives UTF-8, the encoding FillTypeList read the label in, so an untouched label
    // compares equal and is not taken for a rename.
    const std::string caption = item->text(0).toStdString();
    if (!type || caption == type->GetLabel() || !m_Events) continue;
    type->SetLabel(caption.c_str());
    m_Events->m_mfEvents.AppendTopic("Renamed Event Type", nullptr, "", nullptr);
    renamed = true;
  }
  if (renamed) AnnounceChange();
  reject();
}
