#pragma once
// A program folder for the workbench's tests (the test viewers under the
// names the workbench looks for, the native driver, the message tables) and a
// workbench started in it. The plug-in manager scans its folder once a
// process, so every test of the program shares the one folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "studio/scalplineclient.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "support/test_support.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"

namespace studiotest {

// One folder a test process (ctest runs tests side by side), removed at exit.
class ProgramFolder {
 public:
  ProgramFolder() {
    namespace fs = std::filesystem;
    dir = qextest::BuildRoot() + "/" QEX_STUDIO_PROGRAM_SUBDIR + "/p" + std::to_string(getpid()) + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string plugins = qextest::BuildRoot() + "/" QEX_STUDIO_PLUGIN_SUBDIR + "/";
    fs::create_symlink(plugins + "studio_viewer_eeg.so", dir + "EEG64.qxv");
    // The second spelling of a viewer's library, in another letter case.
    fs::create_symlink(plugins + "studio_viewer_erp_noclose.so", dir + "erpR64.QXV");
    fs::create_symlink(std::string(QEX_PROGRAM_DIR) + "/QexFormat.qxd", dir + "QexFormat.qxd");
    fs::create_symlink(std::string(QEX_PROGRAM_DIR) + "/Eng", dir + "Eng");
  }
  ~ProgramFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

inline std::string ProgramDir() {
  static const ProgramFolder folder;
  return folder.dir;
}

// Collects the message boxes and answers them as told.
class Boxes {
 public:
  explicit Boxes(platform::BoxAnswer yesNoAnswer = platform::BoxAnswer::Yes) : m_answer(yesNoAnswer) {
    m_previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      seen.push_back(r);
      return r.buttons == platform::BoxButtons::YesNo ? m_answer : r.defaultAnswer;
    });
  }
  ~Boxes() { platform::SetBoxSink(m_previous); }
  void Answer(platform::BoxAnswer answer) { m_answer = answer; }
  bool Saw(const std::string& part) const {
    for (auto const& box : seen)
      if (box.text.find(part) != std::string::npos || box.caption.find(part) != std::string::npos)
        return true;
    return false;
  }
  std::vector<platform::BoxRequest> seen;

 private:
  platform::BoxAnswer m_answer;
  platform::BoxSink m_previous;
};

// The workbench, built and shown as the program does (without its message loop).
class Workbench {
 public:
  explicit Workbench(std::function<void()> beforeWindow = {}) {
    platform::SetProgramFolder(ProgramDir());
    app = std::make_unique<ScalplineApp>();
    if (beforeWindow) beforeWindow();
    app->InitMainWindow();
    frame()->show();
    QApplication::processEvents();
  }
  ~Workbench() {
    app.reset();
    ScalplineMDIClient::SetOpenDialog({});
    platform::SetProgramFolder(QEX_PROGRAM_DIR);
  }
  TheFrame* frame() const { return app->GetMainWindow(); }
  ScalplineMDIClient* client() const { return dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data()); }
  QMenu* fileMenu() const { return frame()->GetMenu()->actions().at(0)->menu(); }

  std::unique_ptr<ScalplineApp> app;
};

// Where the test viewer writes its calls.
class ViewerLog {
 public:
  ViewerLog() : path(qextest::TestRoot() + "viewer.log") { setenv("QEX_TEST_VIEWER_LOG", path.c_str(), 1); }
  ~ViewerLog() {
    unsetenv("QEX_TEST_VIEWER_LOG");
    unsetenv("QEX_TEST_VIEWER_OPEN_RESULT");
  }
  std::string Text() const { return std::filesystem::exists(path) ? qextest::ReadFile(path) : std::string(); }
  std::string path;
};

}  // namespace studiotest
