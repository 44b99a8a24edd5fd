#pragma once
// Answers the next modal dialog a test opens: the answer runs on the dialog
// once it shows, and must close it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace qextest {

template <class D>
void AnswerNextModal(std::function<void(D*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      // Whatever showed instead is closed, so that the test goes on.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    answer(dialog);
  });
}

// Runs the answer on the modal dialog of that kind once it shows, looking for
// it every 20 ms (for dialogs that open after other queued work) for `tries`
// looks and at least a minute of the clock: on a busy machine the work before a
// dialog may take many times its usual time. Whatever else is modal then is
// closed, so that the test goes on.
inline constexpr int kModalPatienceMs = 60000;
template <class D>
void AnswerLater(std::function<void(D*)> answer, int tries = 50,
                 QDeadlineTimer patience = QDeadlineTimer(kModalPatienceMs)) {
  QTimer::singleShot(20, [answer, tries, patience] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (tries > 0 || !patience.hasExpired())
        AnswerLater<D>(answer, tries - 1, patience);
      else if (QWidget* other = QApplication::activeModalWidget())
        other->close();
      return;
    }
    answer(dialog);
  });
}

// Chooses a file in a file dialog as a user types its name. The dialog's own
// selectFile leaves the file-name box alone while it has the keyboard focus
// (it may hold what a user is typing), and a dialog that was activated when it
// showed has given it the focus: the box gives the focus up first. A doubled
// separator ("folder//name") would leave "/name" in the box, which the dialog
// then takes as a file at the root: the path is cleaned first.
inline void SelectFile(QFileDialog* dialog, const QString& path) {
  if (QWidget* focus = QApplication::focusWidget(); focus && dialog->isAncestorOf(focus)) focus->clearFocus();
  dialog->selectFile(QDir::cleanPath(path));
}
inline void SelectFile(QFileDialog* dialog, const std::string& path) {
  SelectFile(dialog, QString::fromStdString(path));
}

// Makes the process look interactive while it lives, so that code which shows
// its forms only where a person can answer them shows them here too (the test
// answers them with AnswerNextModal). The offscreen platform still draws them.
class InteractiveScope {
 public:
  InteractiveScope() {
    Set("QEX_NONINTERACTIVE", "0", m_flag);
    Set("QT_QPA_PLATFORM", nullptr, m_qpa);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) Set("DISPLAY", ":offscreen", m_display);
  }
  ~InteractiveScope() {
    Restore("QEX_NONINTERACTIVE", m_flag);
    Restore("QT_QPA_PLATFORM", m_qpa);
    Restore("DISPLAY", m_display);
  }
  InteractiveScope(const InteractiveScope&) = delete;
  InteractiveScope& operator=(const InteractiveScope&) = delete;

 private:
  struct Saved {
    bool touched = false;
    std::optional<std::string> value;
  };
  static void Set(const char* name, const char* value, Saved& saved) {
    saved.touched = true;
    if (const char* v = std::getenv(name)) saved.value = v;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static void Restore(const char* name, Saved const& saved) {
    if (!saved.touched) return;
    if (saved.value)
      setenv(name, saved.value->c_str(), 1);
    else
      unsetenv(name);
  }
  Saved m_flag, m_qpa, m_display;
};

}  // namespace qextest
