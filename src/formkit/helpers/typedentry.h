#pragma once
// What a user types into an editable combo box or a line edit, handed to its
// form when the user is done with it: on Return or Enter, and on leaving the
// box (Tab, a click elsewhere). The keys a user types go to the combo box,
// which is the focus widget; its edit field only gets them passed on past its
// own event filters. So Return and the loss of focus are watched on the box
// itself.
//
// The form's commit either applies the text, or refuses it: it then shows the
// value in force in the box again and describes the refusal in a box request.
// The refusal is shown at once on Return, and after the focus has moved on
// leaving the box, so that the click that moved it completes first. Only a
// text the user typed since the form last showed a value in the box is
// handed over: a pick from the list goes to the form's own handler.

#include <QObject>
#include <QString>
#include <functional>

#include "platform/os/msgsink.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace formkit {

class TypedEntry : public QObject {
 public:
  // True when the text applied; false when it was refused, `why` filled in
  // (left without a text, no box is shown: the form has said why already).
  using Commit = std::function<bool(QString const& text, platform::BoxRequest& why)>;

  // Watches `combo` (an editable combo box), which owns the watcher.
  TypedEntry(QComboBox* combo, Commit commit);
  // Watches `edit`, which owns the watcher.
  TypedEntry(QLineEdit* edit, Commit commit);

  // The form has put a value in force into the box: what was typed is gone.
  void Shown() {
    m_edited = false;
    m_waiting.clear();
  }
  bool Edited() const { return m_edited; }
  // A refused text stays waiting in the box, to be handed over again (it had
  // nothing to apply to yet); the form leaves it in the box meanwhile.
  void KeepWaiting();
  // Hands a typed text over now, its refusal shown at once (a dialog's OK);
  // true when nothing was typed or it applied.
  bool Flush();
  // Leaving the box for a widget this says yes to hands nothing over (a
  // dialog's OK and Cancel, which decide for themselves).
  void KeepTextWhenLeavingFor(std::function<bool(QWidget* next)> keep) { m_keep = std::move(keep); }
  // After a typed text applied, Return goes on its usual way (a dialog's
  // default button) instead of stopping at the box.
  void PassReturnOn(bool pass) { m_passReturn = pass; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Hands the text over; the refusal shown now or once the focus has moved.
  bool Hand(bool showNow);

  QWidget* m_box;
  QComboBox* m_combo = nullptr;
  QLineEdit* m_edit;
  Commit m_commit;
  std::function<bool(QWidget*)> m_keep;
  bool m_edited = false;
  bool m_passReturn = false;
  QString m_waiting;  // the text kept waiting, or null
};

}  // namespace formkit
