// The workbench QexStudio: an MDI main window in which the viewer plug-ins
// show recordings and averages.
//
// "QexStudio FILE..." opens each file once the main window shows, as the File
// menu's "EEG Mode Open" does (an average file, ".qav", as "ERP Mode Open"),
// with the same boxes and input forms: a file manager and a terminal hand
// files to a program so. "--help" and "--version" answer on standard output.
// Two options serve the build's run scripts: "--screenshot FILE" saves a picture of the screen with
// the main window once it has painted, then ends the program; "--list-events
// FILE" opens the recording FILE as "EEG Mode Open" does, without a window or
// a box, prints its stretches and events (studio/eventlisting.h) and ends:
// status 0, or 1 with the file's name and why on the error stream.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/os/programinfo.h"
#include "studio/eventlisting.h"
#include "studio/scalplineclient.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/platform.h"
#include "widgets/panekit/globalwindow.h"

namespace {

std::string OptionValue(int argc, char** argv, char const* option) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
  return {};
}

bool HasOption(int argc, char** argv, char const* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  const bool listEvents = HasOption(argc, argv, "--list-events");
  std::string listed = OptionValue(argc, argv, "--list-events");
  if (listEvents) {
    if (listed.empty()) {
      std::cerr << "QexStudio --list-events FILE: name the recording whose events to list.\n";
      return 1;
    }
    // No window and no box, whatever the display: an input form takes its
    // defaults and a box goes to the error stream in its words. The name is
    // taken before the workbench moves to its program folder.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QEX_NONINTERACTIVE", "1", 1);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(listed, ec);
    if (!ec) listed = absolute.string();
  }
  QApplication qapp(argc, argv);
  // Read once Qt took its own options out, before the workbench moves to its
  // program folder.
  const std::vector<std::string> files =
      platform::CommandLineFiles(argc, argv, {"--screenshot", "--list-events"});
  syscore::InitProcessLocale();
  QApplication::setApplicationName(QStringLiteral("QexStudio"));
  if (listEvents) {
    int status = 0;
    {
      ScalplineApp app;
      status = studio::ListRecordingEvents(listed, std::cout, std::cerr);
    }
    MyFPResetAndControl87();
    return status;
  }
  const std::string screenshot = OptionValue(argc, argv, "--screenshot");

  int status = 0;
  {
    ScalplineApp app;
    app.InitMainWindow();
    // Once the loop runs and the frame shows: the files first, then the
    // picture, so that it shows what they opened.
    QTimer::singleShot(0, [&app, files, screenshot] {
      if (!files.empty())
        if (auto* client = dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data()))
          client->OpenCommandLineFiles(files);
      if (screenshot.empty()) return;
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
    });
    status = app.Run();
  }
  MyFPResetAndControl87();
  return status;
}
