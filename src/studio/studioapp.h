#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

class GlobalWindow;
class MSWindow;
class PModule;
class QEvent;
class TheFrame;
namespace studio {
class UpdateCheck;
}

// The workbench's one shared window registry, whose address every viewer
// plug-in receives.
GlobalWindow& GW();

// The application object of the workbench: it makes the message module and
// the registry's stores, builds the main window (frame, MDI client, toolbar,
// status bar), answers the application's commands (help, about, licence) and
// watches the keyboard and mouse for context help. Made once the QApplication
// exists; at most one at a time.
class ScalplineApp : public QObject {
 public:
  // Show states of the main window as the desktop hands them to a program.
  static constexpr int kShowMinNoActive = 7;
  static constexpr int kShowMaximized = 3;

  ScalplineApp();
  ~ScalplineApp() override;
  ScalplineApp(const ScalplineApp&) = delete;
  ScalplineApp& operator=(const ScalplineApp&) = delete;

  // The application object that exists, or null.
  static ScalplineApp* Current();

  // Builds the main window; the state asked for decides how it is shown
  // (state 7 stays minimised without activation, every other is maximised).
  void InitMainWindow(int showState = 1);
  // Builds the main toolbar on the frame.
  void BuildToolbar(TheFrame* frame);
  // Shows the main window in its state and runs the message loop; its exit code.
  int Run();

  // The desktop's close request: every help window goes; the client asks the
  // user. True when the program may end.
  bool CanClose();
  int TermInstance(int status);

  // Commands of the application: help, about, licence, update check. True
  // when handled.
  bool EvCommand(int id);
  // In context-help mode (or with F1 held) a command shows its help instead
  // of running: true when the command was taken so.
  bool TakeCommandForHelp(int id);

  // Compares the running build (runningBuild, or the program's own when
  // negative) with the maker's version list and tells the user: verbosely when
  // asked from the menu, else only once for each new build. Runs in the
  // background; a new check replaces one still running.
  void CheckForUpdates(bool verbose, int runningBuild = -1);
  bool IsCheckingForUpdates() const;

  TheFrame* GetMainWindow() const { return m_frame; }
  PModule* GetModule() const { return m_module.get(); }
  int GetShowState() const { return m_showState; }
  bool IsHelpMode() const { return m_bHelpMode; }

 protected:
  // Keyboard and mouse messages of the whole program, for help.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ProcessAppMsg(QObject* watched, QEvent* event);
  void SetHelpMode(bool on);
  void OpenLicense();

  std::unique_ptr<PModule> m_module;
  std::unique_ptr<studio::UpdateCheck> m_updateCheck;
  // The main window as the platform's boxes see it.
  std::unique_ptr<MSWindow> m_mainWindow;
  QPointer<TheFrame> m_frame;
  int m_showState = kShowMaximized;
  bool m_bHelpMode = false;
  bool m_bF1Down = false;
};
