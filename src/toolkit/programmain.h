#pragma once
// The entry of a one-window tool program: the application named after the
// program, its form shown, and an exception that reaches the entry shown in
// a message box.
#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace toolkit {

template <class Form>
int RunToolProgram(int argc, char** argv, const char* name) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(name);
  QApplication::setApplicationDisplayName(name);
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
