// Concatenator: joins native recordings one after the other.
#include <QApplication>
#include <filesystem>

#include "tools/concatenator/appenderform.h"
#include "platform/os/programinfo.h"

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Concatenator");
  std::error_code ec;
  std::filesystem::current_path(QApplication::applicationDirPath().toStdString(), ec);
  TFileAppenderForm form;
  form.show();
  return app.exec();
}
