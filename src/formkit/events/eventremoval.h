#pragma once
// Bulk changes of a recording's events: remove every event of the ticked
// types, merge the overlapping events of the ticked types, remove the events
// outside the recording, or cut the recording's pauses out of the events. Each
// change is made at once with the events' change flag paused, so listeners
// hear of it once. The forms end with Close (the cancel result): Changed()
// tells whether they changed anything.

#include <QDialog>
#include <map>

#include "tracecore/events.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TraceCursorType;

namespace formkit {
// Cuts the pauses out of the events: an event that overlaps a pause is
// replaced by its pieces outside the pauses (none when it lies inside one); an
// event that only touches a pause stays. Returns the number of events replaced.
unsigned long long RemoveEventsInPauses(EventsManager& events, TraceCursorType const& cursor);

// The two type-list forms: types with events, a check box each, a class
// filter and one action.
class TypeTickForm : public QDialog {
 public:
  QTreeWidget* lvEventTypes;
  QCheckBox* SpotCheck;
  QCheckBox* StateCheck;
  QPushButton* BitBtnClose;
  bool Changed() const { return m_Changed; }
  // Fills the list from the marks (both forms refill after every change).
  void FillList();

 protected:
  TypeTickForm(QWidget* owner, EventsManager* events, QStringList const& columns);
  virtual bool Lists(Event::Class::enClass cls) const = 0;
  // Asks, then runs `action` on every ticked type with the flag paused.
  void RunOnTicked(char const* question, void (*action)(EventsManager&, XEventType const*));

  EventsManager* m_Events;
  std::map<XEventType const*, bool> m_Marks;
  bool m_Changed = false;
};
}  // namespace formkit

class TRemoveForm : public formkit::TypeTickForm {
 public:
  TRemoveForm(QWidget* owner, EventsManager* events);
  void RemoveBtnClick();
  void BtnEnableAllClick();
  void BtnDisableAllClick();

  QPushButton* RemoveBtn;
  QPushButton* BtnEnableAll;
  QPushButton* BtnDisableAll;

 protected:
  bool Lists(Event::Class::enClass cls) const override;
};

class TCompactForm : public formkit::TypeTickForm {
 public:
  TCompactForm(QWidget* owner, EventsManager* events);
  void CompactBtnClick();
  void SpotCheckClick();
  void StateCheckClick();

  QPushButton* CompactBtn;

 protected:
  bool Lists(Event::Class::enClass cls) const override;
};

class TFormRemoveByCriteria : public QDialog {
 public:
  TFormRemoveByCriteria(QWidget* owner, EventsManager* events, TraceCursorType* cursor);
  void BtnRemoveEventsOutsideIntervalClick();
  void BtnRemoveEventsInPausesClick();
  bool Changed() const { return m_Changed; }

  QPushButton* BtnRemoveEventsOutsideInterval;
  QPushButton* BtnRemoveEventsInPauses;
  QPushButton* BtnRemoveDuplicatedEvents;
  QPushButton* BitBtn1;

 private:
  EventsManager* m_Events;
  TraceCursorType* m_Cursor;
  bool m_Changed = false;
};
