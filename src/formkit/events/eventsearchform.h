#pragma once
// The "Events Manager" window of a recording: its event types with counts and
// seconds, a class filter and one check box a type, the events of the ticked
// types with their indices and times, going to an event, and every event
// editing dialog (edit, remove, compact, copy, calculator, export, import).
//
// The event list is a table over a model of our own: rows are virtual and each
// row's six texts are made once when the list is filled (m_RowTexts); sorting
// reads them. Lists of 10^5 events fill and sort in a fraction of a second.

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "formkit/events/eventnotifier.h"
#include "tracecore/events.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TraceCursorType;
class UserType;

namespace formkit {

// One listed event: its "Abs Ind" (position from 1 in begin-time order when
// the list was filled) and its six texts: type label, relative index, From,
// Duration, To, Diff.
struct EventRow {
  XSingleEvent* event = nullptr;
  int absIndex = 0;
  std::array<std::string, 6> texts;
};
using EventRows = std::vector<EventRow>;

// The rows of a list of events in begin-time order. `timeOfDay` shows From and
// To as time of day, otherwise relative to the recording start.
EventRows MakeEventRows(std::list<XSingleEvent*> const& events, XTime const* start, bool timeOfDay);
// Sorts ascending, stably, by an event-list column: 0 and 2 as integers, From
// (3) and To (5) by the events' times, the others as text without regard to case.
void SortEventRows(EventRows& rows, int column);

class EventListModel : public QAbstractTableModel {
 public:
  static QStringList const& Captions();
  explicit EventListModel(QObject* parent) : QAbstractTableModel(parent) {}
  int rowCount(QModelIndex const& parent = {}) const override;
  int columnCount(QModelIndex const& parent = {}) const override;
  QVariant data(QModelIndex const& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  void SetRows(EventRows rows);
  EventRows const& Rows() const { return m_RowTexts; }

 private:
  EventRows m_RowTexts;
};

}  // namespace formkit

class TEventSearchForm : public QDialog {
 public:
  // Shown over the notifier's window, which it reports to (go to a sample,
  // events changed); sorts the recording's events first. None of the pointers
  // is owned; `notifier`, `user` and `current` may be null.
  TEventSearchForm(formkit::EventNotifier* notifier, UserType* user, EventsManager* events,
                   TraceCursorType* cursor, XSingleEvent* current, bool allowEdit);
  // Owned by a widget, reporting to no one; the class filter lists spots and states.
  TEventSearchForm(QWidget* owner, UserType* user, EventsManager* events, TraceCursorType* cursor,
                   XSingleEvent* current, bool allowEdit);
  ~TEventSearchForm() override;

  // -1, or the list position of the event gone to with "Go!" or a double-click.
  int Tag() const { return m_Tag; }
  XSingleEvent* CurrentEvent() const { return m_CurrentEvent; }

  // The steps of the window, public for the viewers' pages and the tests.
  void Collect();
  void FillEventList();
  // The name column as wide as its names, up to about 40 characters, and never
  // so wide that the columns after it leave the list's width.
  void FitNameColumn();
  void FillTypeList();
  void Refresh();
  void UpdateButtons();
  void SortEvents(int column);
  void SortTypes(int column);
  std::vector<XSingleEvent*> SelectedEvents() const;
  XSingleEvent* SingleSelectedEvent() const;
  void SelectRow(int row);  // the only selected row, scrolled into view (nothing for -1)
  // "Import List..." adds events to a recording that keeps them while it is
  // open, also where the rest of the editing is off (the recording's format
  // cannot store them: closing it offers to export them again). Off by default
  // where editing is.
  void AllowImport(bool on);
  int CurrentRow() const;

  void PrevBtnClick();
  void NextBtnClick();
  void BitBtn1Click();
  void GotoEvent();
  void lvEventsDblClick(int row);
  void EditBtnClick();
  void RemoveBtnClick();
  void RemoveEventsByTypeBtnClick();
  void BitBtnRemoveGroupClick();
  void BitBtnCompactClick();
  void BitBtnCopyEventsClick();
  void BitBtnCalculatorClick();
  void BitBtnExportListClick();
  void BitBtnImportListClick();
  void BtnEnableAllClick();
  void BtnDisableAllClick();
  void FilterClassClick();
  void CloseBtnClick();

  // Export and import without their file dialogs: the filter index of the
  // format and the file. The result of the writer or reader (0 on success).
  int ExportTo(int filterIndex, std::string const& path);
  int ImportFrom(int filterIndex, std::string const& path);

  QTableView* lvEvents;
  formkit::EventListModel* m_Model;
  QRadioButton *rbFromStart, *rbTimeOfDay;
  QLineEdit* EditNumberEvents;
  QPushButton *PrevBtn, *BitBtn1, *NextBtn;
  QPushButton *BitBtnExportList, *BitBtnImportList;
  QTreeWidget* lvEventTypes;
  QCheckBox *SpotCheck, *StateCheck, *OthersCheck;
  QPushButton *BtnEnableAll, *BtnDisableAll;
  QPushButton *EditBtn, *RemoveBtn, *BitBtnCopyEvents, *RemoveEventsByTypeBtn;
  QPushButton *BitBtnCompact, *BitBtnRemoveGroup, *BitBtnCalculator, *BitBtnMerge, *CloseBtn;

  std::map<XEventType*, bool> m_EnabledTypes;
  std::list<XSingleEvent*> m_ShownEvents;
  int m_EventsSortColumn = 0;
  int m_TypesSortColumn = 0;

 private:
  TEventSearchForm(QWidget* parent, formkit::EventNotifier* notifier, UserType* user, EventsManager* events,
                   TraceCursorType* cursor, XSingleEvent* current, bool allowEdit, bool parented);
  void Build();
  void Start(bool sortFirst);
  void TypeItemChanged(QTreeWidgetItem* item, int column);
  void Warn(char const* key);
  // Runs a dialog that may change the events (made with this window and
  // `args`), tells the notifier when they did, and refreshes the lists.
  template <class Dialog, class... Args>
  void RunChangingDialog(Args... args);
  // Next (1) or previous (-1) event of the selected event's type.
  void Step(int direction);
  void SetAllTypes(bool on);
  void AnnounceChange();

  QPointer<formkit::EventNotifier> m_Notifier;
  UserType* m_User;
  EventsManager* m_Events;
  TraceCursorType* m_Cursor;
  XSingleEvent* m_CurrentEvent;
  bool m_AllowEdit;
  bool m_AllowImport;
  int m_Tag = -1;
  bool m_FillingTypes = false;
};
