// The workbench QexStudio: an MDI main window in which the viewer plug-ins
// show recordings and averages.
//
// The workbench reads no file from its command line. One option serves the
// build's run script: "--screenshot FILE" saves a picture of the screen with
// the main window once it has painted, then ends the program.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <string>

#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/platform.h"

namespace {

std::string ScreenshotPath(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) return argv[i + 1];
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  syscore::InitProcessLocale();
  QApplication::setApplicationName(QStringLiteral("QexStudio"));
  const std::string screenshot = ScreenshotPath(argc, argv);

  int status = 0;
  {
    ScalplineApp app;
    app.InitMainWindow();
    if (!screenshot.empty()) {
      // Once the frame has shown and painted: the screen as the display holds
      // it (the frame's own rendering where the platform has no screen to grab).
      QTimer::singleShot(2500, [&app, screenshot] {
        QApplication::processEvents();
        if (TheFrame* frame = app.GetMainWindow()) {
          QPixmap shot;
          if (QGuiApplication::platformName() != QStringLiteral("offscreen") && frame->screen())
            shot = frame->screen()->grabWindow(0);
          if (shot.isNull()) shot = frame->grab();
          shot.save(QString::fromStdString(screenshot), "PNG");
          frame->hide();
          frame->deleteLater();
        }
        QApplication::quit();
      });
    }
    status = app.Run();
  }
  MyFPResetAndControl87();
  return status;
}
