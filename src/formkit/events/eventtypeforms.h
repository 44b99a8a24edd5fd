#pragma once
// The two small forms that choose an event type: an existing one of the
// recording, or a new editable one typed by name. "Event Edit" moves one event
// to the chosen type; "Event Type Edit" only hands the type back.

#include <QDialog>
#include <list>

#include "tracecore/events.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace formkit {
// The radio buttons, the type combo and the name edit both forms share.
class EventTypeChoice : public QDialog {
 public:
  QRadioButton* ExistingRadio;
  QComboBox* EventCombo;
  QRadioButton* NewRadio;
  QLineEdit* ebNewEvent;
  QPushButton* BtnOk;
  QPushButton* BitBtn2;

  void ExistingRadioClick();
  void NewRadioClick();

 protected:
  EventTypeChoice(QWidget* owner, char const* caption, char const* existing, char const* fresh);
  // Adds the types to the combo, sorted by label, and selects `current`.
  void FillCombo(std::list<XEventType*> const& types, XEventType const* current);
  // The type of the selected combo entry, or null.
  XEventType* SelectedComboType() const;
  // The typed label, or empty when the new-type choice is not taken.
  std::string NewLabel() const;
};
}  // namespace formkit

class TEditEventForm : public formkit::EventTypeChoice {
 public:
  // None of the pointers is owned; `types` are the candidates, `event` may be null.
  TEditEventForm(QWidget* owner, EventsManager* events, std::list<XEventType*>* types, XSingleEvent* event);
  // Applies the choice to the event; the form then ends with OK.
  void BtnOkClick();

 private:
  EventsManager* m_Events;
  std::list<XEventType*>* m_Types;
  XSingleEvent* m_Event;
};

class TEditEventTypeForm : public formkit::EventTypeChoice {
 public:
  TEditEventTypeForm(QWidget* owner, EventsManager* events, Event::Class::enClass cls, XEventType* current);
  // After OK: the chosen type; a new one is made and added to the events
  // manager on each call. Null when nothing is chosen.
  XEventType* GetSelectedType();

 private:
  EventsManager* m_Events;
  Event::Class::enClass m_Class;
};
