// The component-analysis program: splits a native recording into independent components.
// clang-format off
// The form (with the recording headers) before Qt's keyword macros.
#include "tools/componentsplitter/exporticaform.h"
// clang-format on
#include <QDir>
#include <clocale>

#include "platform/os/folders.h"
#include "toolkit/programmain.h"

int main(int argc, char** argv) {
  // Named files are made absolute before the program moves to its folder.
  return toolkit::RunToolProgram<TExportICAForm>(argc, argv, "ComponentSplitter", [] {
    std::setlocale(LC_NUMERIC, "C");
    QDir::setCurrent(QString::fromStdString(platform::ProgramFolder()));
  });
}
