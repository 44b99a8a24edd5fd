// The component-analysis program: splits a native recording into independent components.
// clang-format off
// The form (with the recording headers) before Qt's keyword macros.
#include "tools/componentsplitter/exporticaform.h"
// clang-format on
#include <QApplication>
#include <QDir>
#include <clocale>

#include "platform/os/folders.h"
#include "platform/os/programinfo.h"
#include "toolkit/programmain.h"

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  // Named files (not what Qt took) are made absolute before the program moves to its folder.
  const std::vector<std::string> files = platform::CommandLineFiles(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QDir::setCurrent(QString::fromStdString(platform::ProgramFolder()));
  QApplication::setApplicationName("ComponentSplitter");
  toolkit::RememberNamedFolder<TExportICAForm>(files);
  TExportICAForm form;
  form.show();
  toolkit::OpenOnceShown(form, files);
  return app.exec();
}
