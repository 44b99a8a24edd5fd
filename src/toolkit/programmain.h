#pragma once
// The entry of a one-window tool program: the application named after the
// program, its form shown, and an exception that reaches the entry shown in
// a message box. A form that opens files (it has OpenFiles) opens the files
// named on the command line once the loop runs, as its open button would.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <exception>
#include <string>
#include <vector>

#include "platform/os/programinfo.h"
#include "toolkit/openfiles.h"

namespace toolkit {

template <class Form>
concept OpensFiles = requires(Form& form, std::vector<std::string> const& files) {
  form.OpenFiles(files);
};

// The open dialog starts where the named files are next time, as after a
// choice in it. Called before the form is made, so that the profile the form
// reads (and may save again) holds that folder already.
template <class Form>
void RememberNamedFolder(std::vector<std::string> const& files) {
  if constexpr (OpensFiles<Form>)
    if (!files.empty()) RememberOpenFolder(files.back());
}

// Opens the files once the form shows (the loop running, so that boxes and
// forms are modal over it).
template <class Form>
void OpenOnceShown(Form& form, std::vector<std::string> const& files) {
  if constexpr (OpensFiles<Form>) {
    if (files.empty()) return;
    QTimer::singleShot(0, &form, [&form, files] { form.OpenFiles(files); });
  }
}

// Escape that reaches the main form unhandled is dropped: a dialog form would
// end the program on it, with what it has loaded. Close and the window's
// close box still end it; Escape in a child that handles it is not touched.
class EscapeKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) {
      e->accept();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }
};

// Shows the main form of a tool program and opens the named files in it.
template <class Form>
void ShowMainForm(Form& form, std::vector<std::string> const& files) {
  form.installEventFilter(new EscapeKeeper(&form));
  form.show();
  OpenOnceShown(form, files);
}

// The entry of every one-window tool program. `prepare`, when given, runs once
// the named files are read and before the form is made (a program that works
// in its own folder moves there).
template <class Form>
int RunToolProgram(int argc, char** argv, const char* name, void (*prepare)() = nullptr) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  // What Qt took from the arguments ("-style fusion") is no file.
  const std::vector<std::string> files = platform::CommandLineFiles(argc, argv);
  // The name only: a display name would be added to every window title,
  // which already names the program.
  QApplication::setApplicationName(name);
  if (prepare) prepare();
  try {
    RememberNamedFolder<Form>(files);
    Form form;
    ShowMainForm(form, files);
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, name, QString::fromLocal8Bit(e.what()));
  }
  return 0;
}

}  // namespace toolkit
