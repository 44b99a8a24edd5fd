/*
 * Lets the user pick an event type, either from a combo sorted by label or by typing a new name.
 * The shared base builds the widgets, and NewLabel decides between the two ways: a non-empty label
 * means a new type, otherwise the combo's entry counts. One form moves its event to the result
 * when OK is pressed, the other makes or returns the type only when its caller asks for it. A new
 * type is added to the events manager before it is used.
 */
#include "formkit/events/eventtypeforms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace formkit {

// OK is left unconnected here, since each derived form gives it its own action.
EventTypeChoice::EventTypeChoice(QWidget* owner, char const* caption, char const* existing, char const* fresh)
    : QDialog(owner) {
  setWindowTitle(caption);
  ExistingRadio = new QRadioButton(existing);
  ExistingRadio->setObjectName("ExistingRadio");
  ExistingRadio->setChecked(true);
  EventCombo = new QComboBox;
  EventCombo->setObjectName("EventCombo");
  NewRadio = new QRadioButton(fresh);
  NewRadio->setObjectName("NewRadio");
  ebNewEvent = new QLineEdit;
  ebNewEvent->setObjectName("ebNewEvent");
  ebNewEvent->setMaxLength(64);
  BtnOk = new QPushButton("OK");
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BitBtn2 = new QPushButton("Cancel");
  BitBtn2->setObjectName("BitBtn2");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(ExistingRadio);
  lay->addWidget(EventCombo);
  lay->addWidget(NewRadio);
  lay->addWidget(ebNewEvent);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BitBtn2);
  lay->addLayout(buttons);
  connect(ExistingRadio, &QRadioButton::clicked, this, [this] { ExistingRadioClick(); });
  connect(NewRadio, &QRadioButton::clicked, this, [this] { NewRadioClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // setChecked emits no clicked signal, so the enabled states of the initial choice are set by
  // hand.
  ExistingRadioClick();
}

void EventTypeChoice::ExistingRadioClick() {
  EventCombo->setEnabled(true);
  ebNewEvent->setEnabled(false);
}

void EventTypeChoice::NewRadioClick() {
  EventCombo->setEnabled(false);
  ebNewEvent->setEnabled(true);
}

void EventTypeChoice::FillCombo(std::list<XEventType*> const& types, XEventType const* current) {
  EventCombo->clear();
  // The combo keeps its entries sorted by label, as a sorted list control does.
  std::vector<XEventType*> sorted(types.begin(), types.end());
  // Labels that differ only in case compare equal and keep their order in `types`: "beta",
  // "Alpha", "alpha" becomes "Alpha", "alpha", "beta".
  std::stable_sort(sorted.begin(), sorted.end(), [](XEventType const* a, XEventType const* b) {
    return QString::fromUtf8(a->GetLabel()).compare(QString::fromUtf8(b->GetLabel()), Qt::CaseInsensitive) <
           0;
  });
  for (XEventType* t : sorted)
    EventCombo->addItem(QString::fromUtf8(t->GetLabel()), QVariant::fromValue(static_cast<void*>(t)));
  // The search goes by pointer, as two types may carry the same label. A null or unlisted
  // `current` leaves -1, which selects nothing, and SelectedComboType then gives null until the
  // user picks an entry.
  int found = -1;
  for (int i = 0; current && i < EventCombo->count(); ++i)
    if (EventCombo->itemData(i).value<void*>() == current) found = i;
  EventCombo->setCurrentIndex(found);
}

XEventType* EventTypeChoice::SelectedComboType() const {
  const int i = EventCombo->currentIndex();
  return i < 0 ? nullptr : static_cast<XEventType*>(EventCombo->itemData(i).value<void*>());
}

// An empty text gives the same result as the existing choice, so the callers then fall back on the
// combo's entry.
std::string EventTypeChoice::NewLabel() const {
  return NewRadio->isChecked() ? ebNewEvent->text().toStdString() : std::string();
}

}  // namespace formkit

TEditEventForm::TEditEventForm(QWidget* owner, EventsManager* events, std::list<XEventType*>* types,
                               XSingleEvent* event)
    : EventTypeChoice(owner, "Event Edit", "Select an existing event type", "Define a new event type"),
      m_Events(events),
      m_Types(types),
      m_Event(event) {
  setObjectName("TEditEventForm");
  EventCombo->clear();
  if (m_Event) {
    ebNewEvent->setText(QString::fromUtf8(m_Event->GetName()));
    FillCombo(m_Types ? *m_Types : std::list<XEventType*>{}, m_Event->GetType());
  }
  // The event is changed before the form closes, so the caller finds it already moved when the
  // dialog returns.
  connect(BtnOk, &QPushButton::clicked, this, [this] {
    BtnOkClick();
    accept();
  });
}

// A new type takes the class of the event's present type, or the event's own class when it has no
// type. With no label and no selected entry the event keeps its type.
void TEditEventForm::BtnOkClick() {
  if (!m_Event) return;
  const std::string label = NewLabel();
  if (!label.empty() && m_Events) {
    // A second type of the same label may be made on purpose: nothing is merged.
    auto* type = new XEventType(label.c_str(),
                                m_Event->GetType() ? m_Event->GetType()->GetClass() : m_Event->GetClass(),
                                Event::BuildMode::Editable, "");
    m_Events->AddEventType(type, nullptr);
    m_Event->SetType(type);
    return;
  }
  if (XEventType* type = SelectedComboType()) m_Event->SetType(type);
}

TEditEventTypeForm::TEditEventTypeForm(QWidget* owner, EventsManager* events, Event::Class::enClass cls,
                                       XEventType* current)
    : EventTypeChoice(owner, "Event Type Edit", "Select an existing event", "Define a new event"),
      m_Events(events),
      m_Class(cls) {
  setObjectName("TEditEventTypeForm");
  std::list<XEventType*> types;
  if (m_Events) m_Events->GetEventTypesOfClass(types, cls, 0xFFFF);
  ebNewEvent->setText("New Type");
  FillCombo(types, current);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// A new type gets the class that also filtered the combo, so either choice gives a type of that
// class.
XEventType* TEditEventTypeForm::GetSelectedType() {
  const std::string label = NewLabel();
  if (!label.empty() && m_Events) {
    auto* type = new XEventType(label.c_str(), m_Class, Event::BuildMode::Editable, "");
    m_Events->AddEventType(type, nullptr);
    return type;
  }
  return SelectedComboType();
}
