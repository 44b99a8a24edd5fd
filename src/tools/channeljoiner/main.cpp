// ChannelJoiner: writes the sensors of two recordings side by side.
#include <QApplication>
#include <filesystem>

#include "tools/channeljoiner/mergerform.h"
#include "platform/os/programinfo.h"

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  QApplication::setApplicationName("ChannelJoiner");
  std::error_code ec;
  std::filesystem::current_path(QApplication::applicationDirPath().toStdString(), ec);
  TFileMergerForm form;
  form.show();
  return app.exec();
}
