// Concatenator: joins native recordings one after the other.
#include <QApplication>
#include <filesystem>

#include "platform/os/programinfo.h"
#include "toolkit/programmain.h"
#include "tools/concatenator/appenderform.h"

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  // Named files (not what Qt took) are made absolute before the program moves to its folder.
  const std::vector<std::string> files = platform::CommandLineFiles(argc, argv);
  QApplication::setApplicationName("Concatenator");
  std::error_code ec;
  std::filesystem::current_path(QApplication::applicationDirPath().toStdString(), ec);
  toolkit::RememberNamedFolder<TFileAppenderForm>(files);
  TFileAppenderForm form;
  form.show();
  toolkit::OpenOnceShown(form, files);
  return app.exec();
}
