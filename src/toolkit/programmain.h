#pragma once
// The entry of a one-window tool program: the application named after the
// program, its form shown, and an exception that reaches the entry shown in
// a message box.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "platform/os/programinfo.h"

namespace toolkit {

template <class Form>
int RunToolProgram(int argc, char** argv, const char* name) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  // The name only: a display name would be added to every window title,
  // which already names the program.
  QApplication::setApplicationName(name);
  try {
    Form form;
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, name, QString::fromLocal8Bit(e.what()));
  }
  return 0;
}

}  // namespace toolkit
