#pragma once
// The quick event insertion form ("Event Insert"): a small tool window kept on
// top at the clicked point of a trace window. It inserts a spot event at the
// clicked time, or a state event from it to the next click, to the end of the
// recording or from its beginning. The type is named by label; a label that
// does not exist yet makes a new editable type. Programs reach it through the
// entry points of evententry.h.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "formkit/events/eventnotifier.h"
#include "tracecore/events.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TraceCursorType;
class UserType;

class TInsertEventFastForm : public QDialog {
 public:
  // The notifier (may be null) receives the form's reports and gives its
  // window as the parent; `time` is cloned; nothing else is owned. `user` may
  // be null (the combo texts are then neither restored nor saved).
  TInsertEventFastForm(formkit::EventNotifier* notifier, UserType* user, XTime const* time,
                       EventsManager* events, TraceCursorType* cursor);
  ~TInsertEventFastForm() override;

  void FormShow();
  void BitBtnSpotClick();
  void BitBtnToNextClickClick();
  void BitBtnToEOFClick();
  void BitBtnStateFromFileBeginClick();
  void BitBtnCancelClick();
  // Ends a pending state insertion at `end`: 0 after the insertion, -10 when
  // the state label is empty (the form then stays shown).
  int CompletePendingState(XTime const* end);
  // The stored insertion time takes the value of `time`, and the time field shows it.
  void UpdateTime(XTime const& time);

  bool IsPending() const { return m_Pending; }
  XTime const* InsertionTime() const { return m_Time.get(); }

  QLineEdit* ebTime;
  QGroupBox* gbSpot;
  QComboBox* cbSpot;
  QPushButton* BitBtnSpot;
  QGroupBox* gbState;
  QComboBox* cbState;
  QPushButton* BitBtnToNextClick;
  QPushButton* BitBtnToEOF;
  QPushButton* BitBtnStateFromFileBegin;
  QPushButton* BitBtnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing by the window's close box counts as Cancel.
  void reject() override;

 private:
  void UpdateEnabled();
  void RestoreTexts();
  void SaveTexts();
  // The type of the label in the combo, made when missing; null for an empty label.
  XEventType* FindType(QComboBox* combo, Event::Class::enClass cls);
  void Insert(XEventType* type, XTime const* begin, XTime const* end);

  QPointer<formkit::EventNotifier> m_Notifier;
  UserType* m_User;
  EventsManager* m_Events;
  TraceCursorType* m_Cursor;
  std::unique_ptr<XTime> m_Time;
  bool m_Pending = false;
};
