/*
 * Watches one box and hands its text to the form's commit once the user has finished typing.
 * Typing sets the edited flag, and Return, a real loss of focus or Flush then leads to Hand, which
 * clears the flag and calls the commit. A commit that cannot use the text yet may call
 * KeepWaiting, which sets the flag again so that the next occasion retries it.
 */
#include "formkit/helpers/typedentry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "syscore/msgbox.h"
#include "syscore/window.h"

namespace formkit {

TypedEntry::TypedEntry(QComboBox* combo, Commit commit)
    : QObject(combo), m_box(combo), m_combo(combo), m_edit(combo->lineEdit()), m_commit(std::move(commit)) {
  combo->installEventFilter(this);
  if (m_edit) connect(m_edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
  // Leaving the box picks the item its text completed to: that is the text
  // itself, which may still be waiting.
  connect(combo, &QComboBox::activated, this, [this](int index) {
    if (!m_waiting.isNull() && m_combo->itemText(index) == m_waiting) return;
    m_edited = false;
    m_waiting.clear();
  });
}

TypedEntry::TypedEntry(QLineEdit* edit, Commit commit)
    : QObject(edit), m_box(edit), m_edit(edit), m_commit(std::move(commit)) {
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

bool TypedEntry::Flush() { return !m_edited || Hand(true); }

void TypedEntry::KeepWaiting() {
  m_edited = true;
  m_waiting = m_combo ? m_combo->currentText() : m_edit->text();
}

// The flags are cleared before the commit runs, so that a KeepWaiting called inside it survives.
// It also means that the focus lost to a message box does not hand the same text over twice.
bool TypedEntry::Hand(bool showNow) {
  m_edited = false;
  m_waiting.clear();
  platform::BoxRequest why;
  if (m_commit(m_combo ? m_combo->currentText() : m_edit->text(), why)) return true;
  // A refusal in no words: the form has said why already.
  if (why.text.empty()) return false;
  QWidget* owner = m_box->window();
  if (showNow) {
    MSWindow window(owner);
    syscore::ShowBox(why, &window);
  } else {
    // The window is the timer's context object, so the message is dropped if the window is
    // destroyed first; the request is captured by value because this call will have returned.
    QTimer::singleShot(0, owner, [owner, why] {
      MSWindow window(owner);
      syscore::ShowBox(why, &window);
    });
  }
  return false;
}

bool TypedEntry::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_box) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_edited) {
      // A refused text swallows Return, so a dialog's default button does not act on it.
      if (!Hand(true)) return true;
      return !m_passReturn;
    }
  } else if (event->type() == QEvent::FocusOut && m_edited) {
    // Opening the list, or another window coming to the front, is no leaving.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Qt has already recorded the new focus widget when it sends FocusOut.
    QWidget* next = QApplication::focusWidget();
    const bool inside = next && (next == m_box || m_box->isAncestorOf(next) ||
                                 (m_combo && m_combo->view() && m_combo->view()->isAncestorOf(next)));
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !inside &&
        !(m_keep && next && m_keep(next)))
      Hand(false);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace formkit
