/*
 * Inserts a spot or state event at a clicked time, its type named by a label. Buttons that know
 * both ends of the event get the type from FindType and pass it to Insert, which adds the event,
 * saves the labels, reports through the notifier and hides the form. "To the next mouse click"
 * knows only one end: it sets m_Pending, and CompletePendingState does the insertion when the
 * other end arrives. Each showing refills the label lists, so types added in the meantime appear.
 */
#include "formkit/events/eventinsertform.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "syscore/user.h"
#include "tracecore/recording/tracecursor.h"

namespace {

constexpr char kSection[] = "TInsertEventFastForm";

// Editable because a label not in the list makes a new type. NoInsert keeps Enter from adding the
// typed text as an item, so the list shows only what FillLabels put there.
QComboBox* LabelCombo(char const* name) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QPushButton* Button(char const* name, char const* text) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  return b;
}

// The combo lists the labels of the class sorted without regard to case.
void FillLabels(QComboBox* combo, EventsManager const* events, Event::Class::enClass cls) {
  combo->clear();
  if (!events) return;
  std::list<XEventType*> types;
  events->GetEventTypesOfClass(types, cls, 0);
  QStringList labels;
  for (XEventType const* t : types) labels << QString::fromUtf8(t->GetLabel());
  // Labels that differ only in case compare as equal, and the stable sort leaves them in the order
  // the events manager gave.
  std::stable_sort(labels.begin(), labels.end(),
                   [](QString const& a, QString const& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  combo->addItems(labels);
  // Qt selects the first item added to an empty combo. Without this reset the first label would
  // stand in the field as if the user had chosen it.
  combo->setCurrentIndex(-1);
  combo->setEditText(QString());
}

}  // namespace

// The events manager, cursor and user are kept as plain pointers and must outlive the form. The
// notifier sits in a QPointer that turns null when it is destroyed, hence the test before
// reporting.
TInsertEventFastForm::TInsertEventFastForm(formkit::EventNotifier* notifier, UserType* user,
                                           XTime const* time, EventsManager* events, TraceCursorType* cursor)
    : QDialog(notifier ? notifier->Window() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_Notifier(notifier),
      m_User(user),
      m_Events(events),
      m_Cursor(cursor),
      m_Time(time ? time->Clone() : nullptr) {
  setObjectName("TInsertEventFastForm");
  setWindowTitle("Event Insert");
  ebTime = new QLineEdit;
  ebTime->setObjectName("ebTime");
  ebTime->setReadOnly(true);
  gbSpot = new QGroupBox("SPOT insert");
  gbSpot->setObjectName("gbSpot");
  cbSpot = LabelCombo("cbSpot");
  BitBtnSpot = Button("BitBtnSpot", "Insert event here");
  auto* spot = new QVBoxLayout(gbSpot);
  spot->addWidget(cbSpot);
  spot->addWidget(BitBtnSpot);
  gbState = new QGroupBox("STATE insert");
  gbState->setObjectName("gbState");
  cbState = LabelCombo("cbState");
  BitBtnToNextClick = Button("BitBtnToNextClick", "To the next mouse click");
  BitBtnToEOF = Button("BitBtnToEOF", "To the end of file");
  BitBtnToEOF->setLayoutDirection(Qt::RightToLeft);  // glyph on the right
  BitBtnStateFromFileBegin = Button("BitBtnStateFromFileBegin", "From file begin");
  auto* state = new QVBoxLayout(gbState);
  state->addWidget(cbState);
  state->addWidget(BitBtnToNextClick);
  state->addWidget(BitBtnToEOF);
  state->addWidget(BitBtnStateFromFileBegin);
  BitBtnCancel = Button("BitBtnCancel", "Cancel");
  BitBtnSpot->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  BitBtnToNextClick->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  BitBtnToEOF->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  BitBtnStateFromFileBegin->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  BitBtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Begin"));
  lay->addWidget(ebTime);
  lay->addWidget(gbSpot);
  lay->addWidget(gbState);
  lay->addWidget(BitBtnCancel);
  // Ties the window to the size its contents ask for: it grows with longer labels, and the user
  // cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(BitBtnSpot, &QPushButton::clicked, this, [this] { BitBtnSpotClick(); });
  connect(BitBtnToNextClick, &QPushButton::clicked, this, [this] { BitBtnToNextClickClick(); });
  connect(BitBtnToEOF, &QPushButton::clicked, this, [this] { BitBtnToEOFClick(); });
  connect(BitBtnStateFromFileBegin, &QPushButton::clicked, this, [this] { BitBtnStateFromFileBeginClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });

  RestoreTexts();
  UpdateEnabled();
}

TInsertEventFastForm::~TInsertEventFastForm() = default;

void TInsertEventFastForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// RestoreTexts has to follow FillLabels, which empties the edit fields after filling the lists.
void TInsertEventFastForm::FormShow() {
  FillLabels(cbSpot, m_Events, Event::Class::Spot);
  FillLabels(cbState, m_Events, Event::Class::State);
  ebTime->setText(m_Time ? QString::fromStdString(m_Time->GetString(XTime::dtTimeMs)) : QString());
  RestoreTexts();
  UpdateEnabled();
}

void TInsertEventFastForm::UpdateTime(XTime const& time) {
  // An existing time is changed in place, so a pointer got from InsertionTime() stays valid across
  // updates.
  if (m_Time)
    m_Time->Set(&time);
  else
    m_Time.reset(time.Clone());
  ebTime->setText(QString::fromStdString(m_Time->GetString(XTime::dtTimeMs)));
}

// The state label stays editable while pending because FindType reads it only when the second
// click arrives. Cancel stays enabled as the way out.
void TInsertEventFastForm::UpdateEnabled() {
  gbSpot->setEnabled(!m_Pending);
  BitBtnToNextClick->setEnabled(!m_Pending);
  BitBtnToEOF->setEnabled(!m_Pending);
  BitBtnStateFromFileBegin->setEnabled(!m_Pending);
}

// The present text goes in as the default for a label the profile does not hold. The buffer has
// one byte more than the limit passed.
void TInsertEventFastForm::RestoreTexts() {
  if (!m_User) return;
  char buffer[256] = {};
  m_User->GetString(kSection, "cbSpot", buffer, 255, cbSpot->currentText().toStdString().c_str());
  cbSpot->setEditText(QString::fromUtf8(buffer));
  m_User->GetString(kSection, "cbState", buffer, 255, cbState->currentText().toStdString().c_str());
  cbState->setEditText(QString::fromUtf8(buffer));
}

// EventInsertGUI makes a new form for a new click, so the labels survive from one insertion to the
// next only through the profile.
void TInsertEventFastForm::SaveTexts() {
  if (!m_User) return;
  m_User->PutString(kSection, "cbSpot", cbSpot->currentText().toStdString().c_str());
  m_User->PutString(kSection, "cbState", cbState->currentText().toStdString().c_str());
}

// Null makes the button handlers do nothing, so the form stays open for a label. A type made here
// is handed to the events manager and stays there.
XEventType* TInsertEventFastForm::FindType(QComboBox* combo, Event::Class::enClass cls) {
  const std::string label = combo->currentText().toStdString();
  if (label.empty() || !m_Events) return nullptr;
  if (XEventType* t = m_Events->GetEventType(label.c_str(), cls, 0)) return t;
  auto* t = new XEventType(label.c_str(), cls, Event::BuildMode::Editable, "");
  m_Events->AddEventType(t, nullptr);
  return t;
}

// Uses m_Events without a test: `type` must come from FindType, which returns one only when there
// is a manager.
void TInsertEventFastForm::Insert(XEventType* type, XTime const* begin, XTime const* end) {
  XTimeInterval interval(begin, end, 0, 0);
  m_Events->AddSingleEvent(new XSingleEvent(type, interval, nullptr), nullptr);
  SaveTexts();
  if (m_Notifier) {
    // The event is already in the manager when the signals go out, so a receiver that reads the
    // events finds it.
    Q_EMIT m_Notifier->EventsChanged();
    Q_EMIT m_Notifier->InsertionEnded(true);
  }
  hide();
}

void TInsertEventFastForm::BitBtnSpotClick() {
  if (!m_Time) return;
  // A spot is an interval whose begin and end are the same time.
  if (XEventType* t = FindType(cbSpot, Event::Class::Spot)) Insert(t, m_Time.get(), m_Time.get());
}

// Inserts nothing yet. m_Time stays as the first end, and the next EventInsertGUI call sees
// IsPending() and passes its time to CompletePendingState instead of making a new form.
void TInsertEventFastForm::BitBtnToNextClickClick() {
  m_Pending = true;
  UpdateEnabled();
  SaveTexts();
}

void TInsertEventFastForm::BitBtnToEOFClick() {
  if (!m_Time || !m_Cursor) return;
  if (XEventType* t = FindType(cbState, Event::Class::State))
    Insert(t, m_Time.get(), m_Cursor->GetStopRecTime());
}

void TInsertEventFastForm::BitBtnStateFromFileBeginClick() {
  if (!m_Time || !m_Cursor) return;
  if (XEventType* t = FindType(cbState, Event::Class::State))
    Insert(t, m_Cursor->GetStartRecTime(), m_Time.get());
}

int TInsertEventFastForm::CompletePendingState(XTime const* end) {
  // Pending ends before the label is looked at, so after a -10 the buttons work again and the next
  // EventInsertGUI call starts a new form.
  m_Pending = false;
  UpdateEnabled();
  XEventType* t = end && m_Time ? FindType(cbState, Event::Class::State) : nullptr;
  if (!t) return -10;
  // The second click may lie before the first: clicks at 10 s and then 4 s give a state from 4 s
  // to 10 s.
  if (end->IsGreaterThan(m_Time.get()))
    Insert(t, m_Time.get(), end);
  else
    Insert(t, end, m_Time.get());
  return 0;
}

// Reports InsertionEnded(false) whether or not a state was pending.
void TInsertEventFastForm::BitBtnCancelClick() {
  m_Pending = false;
  UpdateEnabled();
  if (m_Notifier) Q_EMIT m_Notifier->InsertionEnded(false);
  hide();
}

// QDialog turns Escape into reject() too, so the notifier hears of that as well.
void TInsertEventFastForm::reject() { BitBtnCancelClick(); }
