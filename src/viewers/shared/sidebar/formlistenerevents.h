#pragma once
// The "Events" page of a trace window's side bar: the event types of the
// recording with their class and count, which of them the trace drawer draws
// (types with 500 events or more start hidden), renamed in place, and the
// events of the shown types; choosing an event centres the traces on it.
//
// A long recording holds 10^5 events or more: the events list is a model
// whose rows are made when the view shows them, never all at once.
#include <QAbstractTableModel>
#include <QString>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "formkit/helpers/formlistener.h"

class EEGFileInfoType;
class EventsManager;
class QCheckBox;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TraxBase;
class UserType;
class XEventType;
class XSingleEvent;

// The single events listed on the page: name, begin and end. The begin and end
// texts of a row are made the first time the row is shown.
class EventInstanceModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // `start`: the recording's start, the clock the times of day read on (the
  // caller keeps it alive while the events are shown).
  void SetEvents(std::vector<XSingleEvent*> events, XTime const* start = nullptr);
  XSingleEvent* EventAt(int row) const;
  int RowOf(XSingleEvent const* event) const;
  // Sorts once by the column: 0 by name (case ignored), 1 by begin, 2 by end
  // time; equal rows keep their order.
  void SortBy(int column);
  std::vector<XSingleEvent*> const& Events() const { return m_events; }
  // How many rows had their times turned into text.
  size_t TextsMade() const { return m_made; }

  int rowCount(QModelIndex const& parent = {}) const override;
  int columnCount(QModelIndex const& parent = {}) const override;
  QVariant data(QModelIndex const& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Texts {
    QString begin, end;
    bool made = false;
  };
  Texts const& TextsOf(int row) const;

  std::vector<XSingleEvent*> m_events;
  XTime const* m_start = nullptr;
  mutable std::vector<Texts> m_texts;
  mutable size_t m_made = 0;
};

class TFormListenerEvents : public TFormListener {
 public:
  TFormListenerEvents(QWidget* traceWindow, UserType* user, EEGFileInfoType* recording, TraxBase* trax);
  ~TFormListenerEvents() override;

  void SomethingChanged() override;
  // Rebuilds the shown-type table for the class filter and the event list;
  // true when the table changed.
  bool UpdateEventTypeList();
  void FillListEventTypes();
  void FillListSingleEvents();
  bool IsSelected(XEventType const* type);

  // Handlers of the controls (also driven by tests and benchmarks).
  void lvEventTypeChange(QTreeWidgetItem* row, int column);
  void lvEventTypeColumnClick(int column);
  int lvEventTypeCompare(QTreeWidgetItem const* a, QTreeWidgetItem const* b) const;
  void lvEventInstanceColumnClick(int column);
  void lvEventInstanceSelectItem();
  void cbEventSpotsClick();
  void cbEventStatesClick();
  void BtnEventEnableAllClick();
  void BtnEventsDisableAllClick();
  void BtnEventCalculatorClick();
  // "Events List ...": the Events Manager on the selected event; the traces
  // are centred on the event the user went to.
  void BtnEventSearchClick();

  // Centres the trace window on the event (the middle of its begin and end samples).
  void GoToEvent(XSingleEvent const* event);

  std::map<XEventType const*, bool> const& ShownTypes() const { return m_shown; }
  EventInstanceModel* Instances() const { return m_model; }
  XSingleEvent* SelectedEvent() const;

  QCheckBox* cbEventSpots = nullptr;
  QCheckBox* cbEventStates = nullptr;
  QPushButton* BtnEventEnableAll = nullptr;
  QPushButton* BtnEventsDisableAll = nullptr;
  QTreeWidget* lvEventType = nullptr;
  QTreeView* lvEventInstance = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

 private:
  EventsManager* Events() const;
  bool PassesClassFilter(XEventType const* type) const;
  std::set<XEventType const*> CheckedTypes() const;
  void HandTypesToTrax(std::set<XEventType const*> const& types);
  // Checks or unchecks every listed type ("Enable All", "Disable All").
  void SetAllTypes(bool show);

  QWidget* m_hWnd;
  EEGFileInfoType* m_pRecording;  // not owned
  UserType* m_pUser;              // not owned
  TraxBase* m_pTrax;              // not owned, may be null
  FormFlagListener m_lEvents;
  std::map<XEventType const*, bool> m_shown;
  std::map<XEventType const*, unsigned long long> m_counts;  // events a type
  EventInstanceModel* m_model;
  int m_typeSortColumn = 0;
  bool m_updating = false;
};
