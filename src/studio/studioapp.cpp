/*
 * Builds the workbench's application object: its shared registry, main window, toolbar, event loop
 * and the help and update commands. The constructor fills the registry returned by GW(),
 * InitMainWindow hangs the client, frame, toolbar and status bar on it, and Run then shows the
 * frame and enters the event loop. Run returns 0 at once when no frame is there, so InitMainWindow
 * has to come first. Key events of the program's widgets pass through the filter installed on
 * qApp, which drives F1 and the help mode, while EvCommand answers the help, licence and update
 * commands.
 */
#include "studio/studioapp.h"

#include <strings.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QWidget>
#include <cstring>

#include "platform/os/dirlist.h"
#include "platform/os/msgsink.h"
#include "studio/aboutdlg.h"
#include "studio/scalplineclient.h"
#include "studio/studiocommands.h"
#include "studio/studioresources.h"
#include "studio/theframe.h"
#include "studio/updatecheck.h"
#include "syscore/msgbox.h"
#include "syscore/platform.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still points to the object being
// destroyed, so a later instance is not forgotten when an earlier one goes.
ScalplineApp* g_current = nullptr;

// The partner's bridge library is only looked for, never loaded: its file in
// the program folder, whatever the letter case and the library extension.
bool BridgePresent(const std::string& folder) {
  for (const std::string& name : platform::ListFiles(folder, "*")) {
    // The lengths 10 and 13 take in the dot, so "tvlbridge.dll" and "libTvlBridge.so" match but
    // "TvlBridge2.dll" does not.
    if (strncasecmp(name.c_str(), "TvlBridge.", 10) == 0 ||
        strncasecmp(name.c_str(), "libTvlBridge.", 13) == 0)
      return true;
  }
  return false;
}

// A separator that keeps a gap without drawing a line.
QAction* AddGap(PToolbar* bar, int width) {
  // The toolbar takes over the widget. The returned action stands for the gap in the bar and can
  // serve as a position for inserting other actions.
  auto* gap = new QWidget(bar);
  gap->setFixedWidth(width);
  return bar->addWidget(gap);
}

}  // namespace

// The registry is built at the first call and then lives until the program exits, so it outlasts
// the windows and modules it points to.
GlobalWindow& GW() {
  static GlobalWindow registry;
  return registry;
}

ScalplineApp* ScalplineApp::Current() { return g_current; }

ScalplineApp::ScalplineApp() {
  g_current = this;
  const ModuleFilePath program;
  GW().m_AppFolder = program.GetFolder();
  // Relative names of the program's files (logo, help) start in its folder.
  QDir::setCurrent(QString::fromStdString(GW().m_AppFolder));
  // The module gets its resources before Init receives its raw pointer. m_module stays the owner,
  // so it must live as long as the registry uses it.
  m_module = std::make_unique<PModule>(studio::kModuleName);
  studio::AddStudioResources(*m_module);
  GW().Init("", m_module.get());
  if (WinPlatform* platform = GW().GetPlatform())
    platform->WriteCfgString("Environment", "Path", GW().m_AppFolder.c_str());
  // The colour depths of copied and saved pictures the user chose last time.
  InitNumColorsSave(GW().GetPlatform());
  MyFPResetAndControl87();
  if (qApp) qApp->installEventFilter(this);
}

// The order matters: the frame was built with the module's pointer and goes before it, and the
// platform drops its main window pointer before m_mainWindow is freed. Leaving help mode takes
// back the override cursor if one is set.
ScalplineApp::~ScalplineApp() {
  m_updateCheck.reset();
  if (qApp) qApp->removeEventFilter(this);
  SetHelpMode(false);
  delete m_frame.data();
  if (WinPlatform* platform = GW().GetPlatform()) platform->SetMainWindow(nullptr);
  m_mainWindow.reset();
  m_module.reset();
  if (g_current == this) g_current = nullptr;
}

void ScalplineApp::InitMainWindow(int showState) {
  // Any state but kShowMinNoActive becomes maximized; the frame itself is not shown until Run.
  m_showState = showState == kShowMinNoActive ? kShowMinNoActive : kShowMaximized;
  auto* client = new ScalplineMDIClient();
  GW().m_pClient = client;
  auto* frame = new TheFrame(studio::kProductTitle, studio::kMainMenu, client, false, m_module.get());
  GW().m_pFrame = frame;
  m_mainWindow = std::make_unique<MSWindow>(frame);
  if (WinPlatform* platform = GW().GetPlatform()) platform->SetMainWindow(m_mainWindow.get());

  if (TBmpMenu* menu = frame->GetBmpMenu()) {
    const WinPlatform* platform = GW().GetPlatform();
    const bool xp = (platform ? platform->ReadCfgInt("Environment", "XPStyle", 1) : 1) != 0;
    menu->SetXPStyle(xp);
    if (xp) menu->SetLeftString(studio::kProductTitle);
    // With the XP style, 120 DPI gives a strip 40 wide and 96 DPI one of 20; without the style it
    // is 0.
    menu->SetLeftWidth(xp ? (GW().GetDPI() > 100 ? 40 : 20) : 0);
    menu->SetShowLines(xp);
  }

  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(m_module->LoadBitmap(studio::kIconLarge)));
  icon.addPixmap(QPixmap::fromImage(m_module->LoadBitmap(studio::kIconSmall)));
  frame->setWindowIcon(icon);

  GW().m_pHarbor = frame;
  BuildToolbar(frame);

  auto* status = new QStatusBar(frame);
  frame->setStatusBar(status);
  GW().m_pStatusBar = status;

  m_frame = frame;
  // The check at start runs only where the partner's bridge is absent.
  if (!BridgePresent(GW().m_AppFolder)) CheckForUpdates(false);
}

// Fills the main bar in the order open, print, preview, anchor gap, separator, help. Print,
// preview, help and the anchor are also stored in the registry, where other code can reach them.
void ScalplineApp::BuildToolbar(TheFrame* frame) {
  const bool large = GW().GetDPI() >= 100;
  // From 100 DPI upwards each glyph id is shifted by kLargeBitmapOffset, so every button needs a
  // bitmap at both ids.
  auto bitmap = [large](int id) { return large ? id + studio::kLargeBitmapOffset : id; };
  auto button = [this, &bitmap](int glyph, int command) {
    return new PButtonGadget(m_module.get(), bitmap(glyph), command, PButtonGadget::Command, false,
                             PButtonGadget::Up, false);
  };
  const WinPlatform* platform = GW().GetPlatform();
  const bool flat = (platform ? platform->ReadCfgInt("Environment", "Flat", 1) : 1) != 0;

  PButtonGadget* help = button(studio::kBmpHelp, studio::CM_HELPCONTENTS);
  GW().m_ToolButtons[studio::kSlotHelp] = help;

  auto* bar = new PToolbar(frame);
  bar->setObjectName(QStringLiteral("MainToolbar"));
  bar->setWindowTitle(QStringLiteral("Main ToolBar"));
  // Flat bars show their buttons without a raised frame until the mouse is over them.
  bar->setStyleSheet(flat ? QString() : QStringLiteral("QToolButton { border: 1px outset palette(mid); }"));
  GW().m_pToolbar = bar;
  frame->addToolBar(Qt::TopToolBarArea, bar);

  PButtonGadget* open = button(studio::kBmpOpen, studio::CM_FILE_BROWSE_FOR_PATIENT);
  PButtonGadget* print = button(studio::kBmpPrint, studio::CM_FILEPRINT);
  PButtonGadget* preview = button(studio::kBmpPreview, studio::CM_FILEPRINTPREVIEW);
  // Adding an action to a bar does not hand over ownership, so the bar is made the parent and
  // deletes the buttons with itself.
  for (QAction* action : {static_cast<QAction*>(open), static_cast<QAction*>(print),
                          static_cast<QAction*>(preview), static_cast<QAction*>(help)})
    action->setParent(bar);
  open->setToolTip(QStringLiteral("Open"));
  print->setToolTip(QStringLiteral("Print"));
  preview->setToolTip(QStringLiteral("Print Preview"));
  help->setToolTip(QStringLiteral("Help Contents"));

  bar->addAction(open);
  bar->addAction(print);
  GW().m_ToolButtons[studio::kSlotPrint] = print;
  bar->addAction(preview);
  GW().m_ToolButtons[studio::kSlotPreview] = preview;
  // The viewers put their buttons after the anchor.
  GW().m_pButtonAnchor = AddGap(bar, 6);
  AddGap(bar, 6);
  bar->addSeparator();
  AddGap(bar, 6);
  bar->addAction(help);
}

int ScalplineApp::Run() {
  if (!m_frame) return 0;
  if (m_showState == kShowMinNoActive) {
    m_frame->setAttribute(Qt::WA_ShowWithoutActivating);
    m_frame->showMinimized();
  } else {
    // Where no window manager maximises it, the frame still fills the screen.
    if (QScreen* screen = m_frame->screen()) m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
  }
  int status = 0;
  // An exception that leaves the event loop ends the program with a message and status 0;
  // TermInstance still runs afterwards.
  try {
    status = QApplication::exec();
  } catch (...) {
    platform::BoxRequest box;
    box.caption = GW().GetErrorStr();
    box.text = "Exception during Application running";
    box.icon = platform::BoxIcon::Critical;
    syscore::ShowBox(box);
    status = 0;
  }
  return TermInstance(status);
}

// The client decides; when the registry holds no client of this type, closing is allowed. Help is
// quit on either answer.
bool ScalplineApp::CanClose() {
  bool result = true;
  if (auto* client = dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data())) result = client->CanClose();
  GW().QuitHelp();
  return result;
}

int ScalplineApp::TermInstance(int status) {
  ClosePalette();
  return status;
}

bool ScalplineApp::EvCommand(int id) {
  switch (id) {
    case studio::CM_HELPCONTENTS:
      GW().ShowHelpContents(0);
      return true;
    case studio::CM_HELPUSING:
      GW().ShowHelpOnHelp();
      return true;
    case studio::CM_HELPABOUT: {
      AboutDlg about(m_frame, studio::kProductTitle, m_module.get());
      // exec would wait for a user, so where no window can be shown the dialog is only created.
      if (syscore::CanShowWindows())
        about.exec();
      else
        about.Create();
      return true;
    }
    case studio::CM_CHECK_UPDATES:
      CheckForUpdates(true);
      return true;
    case studio::CM_LICENSE_INFO:
      OpenLicense();
      return true;
    default:
      return false;
  }
}

// A new check replaces the one before. A negative runningBuild means the build reported by
// RunningBuild(), while 0 or more is used as given. A check that does not start is dropped at
// once, so IsCheckingForUpdates then gives false.
void ScalplineApp::CheckForUpdates(bool verbose, int runningBuild) {
  m_updateCheck = std::make_unique<studio::UpdateCheck>(
      verbose, runningBuild < 0 ? studio::RunningBuild() : runningBuild);
  if (!m_updateCheck->Start()) m_updateCheck.reset();
}

bool ScalplineApp::IsCheckingForUpdates() const { return m_updateCheck && m_updateCheck->IsRunning(); }

void ScalplineApp::OpenLicense() {
  // Handed to the desktop as a file address, never through a shell; a missing
  // file or viewer gives only what the desktop shows.
  const QString path = QString::fromStdString(GW().m_AppFolder + "license.pdf");
  if (platform::IsNonInteractive()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ScalplineApp::SetHelpMode(bool on) {
  // Qt keeps override cursors on a stack. Ignoring a repeated state keeps one push to one pop, or
  // the help cursor would stay behind.
  if (on == m_bHelpMode) return;
  m_bHelpMode = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  else
    QApplication::restoreOverrideCursor();
}

// True means the command was used up as a help topic and must not be carried out as well. Help
// mode ends with that one command.
bool ScalplineApp::TakeCommandForHelp(int id) {
  if (!m_bHelpMode && !m_bF1Down) return false;
  SetHelpMode(false);
  GW().ShowHelpContents(static_cast<unsigned long>(id));
  return true;
}

bool ScalplineApp::eventFilter(QObject* watched, QEvent* event) {
  if (ProcessAppMsg(watched, event)) return true;
  return QObject::eventFilter(watched, event);
}

bool ScalplineApp::ProcessAppMsg(QObject* watched, QEvent* event) {
  // A filter on the application sees a key press at the native window object before the widget
  // gets it; without this test one F1 would be handled twice.
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F1) {
        // A held F1 repeats; the repeats are swallowed so that help opens once.
        if (key->isAutoRepeat()) return true;
        m_bF1Down = true;
        // F1 on a highlighted menu item: that command's help.
        if (auto* menu = dynamic_cast<QMenu*>(watched)) {
          // An id of 0 means no command to explain, and F1 then acts as it does outside menus:
          // with Shift it starts help mode, alone it shows the index.
          const int id = widgetextras::CommandId(menu->activeAction());
          if (id) {
            menu->close();
            GW().ShowHelpContents(static_cast<unsigned long>(id));
            return true;
          }
        }
        if (key->modifiers() & Qt::ShiftModifier)
          SetHelpMode(true);
        else
          GW().ShowHelpIndex();
        return true;
      }
      // Escape is taken only while help mode is on; otherwise it goes on to the widget, so dialogs
      // and menus still close with it.
      if (key->key() == Qt::Key_Escape && m_bHelpMode) {
        SetHelpMode(false);
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) m_bF1Down = false;
      return false;
    default:
      return false;
  }
}
