#pragma once
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/toolbar.h"

class FileInfo;
class GenericPlatform;
class PModule;
class QAction;
class QImage;
class QMainWindow;
class QPaintDevice;
class QPainter;
class QPrinter;
class QRect;
class TheChild;
class UserType;
class WinPlatform;

// The window state that the workbench and its viewer plug-ins share: the main
// frame, its MDI client, toolbar and status bar (filled in by the workbench),
// the registered data child windows with the MDI child that hosts each, the
// platform object with its settings, the user profile, the localised captions,
// the printer and the help file. The workbench holds one and passes its
// address to every viewer it opens.
//
// At most kMaxChildren data windows are registered at a time; each holds one
// of the tool-button slots (its window code) from its making to its end.
class GlobalWindow {
 public:
  static constexpr int kMaxChildren = 16;
  // The notice GlobalWindow::NotifyEvent sends (a widgetextras::MessageEvent).
  static constexpr unsigned int kNotifyMessage = 0x2401;

  GlobalWindow();
  ~GlobalWindow();
  GlobalWindow(const GlobalWindow&) = delete;
  GlobalWindow& operator=(const GlobalWindow&) = delete;

  // Clears the window state, takes the captions "Error", "Name" and "Warning"
  // from the module, makes the user profile (in m_AppFolder when the user's
  // folder cannot be had), the platform object with the settings file
  // "QexStudio.xml" of the shared data folder, and the help path.
  void Init(const char* userName, const PModule* module);

  WinPlatform* GetPlatform();
  const WinPlatform* GetPlatform() const;
  UserType* GetUser() { return m_pUser.get(); }
  const UserType* GetUser() const { return m_pUser.get(); }
  // The platform's screen DPI; 96 without a platform.
  int GetDPI() const;
  // The shared printer, made on first use.
  QPrinter* GetPrinterA();

  // Registers a data window; false (and nothing registered) for a window
  // without a window code.
  bool AddWin(TheChild* child);
  // Records (or replaces) the MDI child window that hosts the data window.
  void AddChild(TheChild* child, QMdiSubWindow* frameChild);
  QMdiSubWindow* GetRelativeChild(TheChild* child) const;
  // Takes a data window out of the list and the map (its destructor does).
  void RemoveWin(TheChild* child);
  int GetNumWindows() const { return static_cast<int>(m_windows.size()); }
  std::vector<TheChild*>::iterator GetWinBegin() { return m_windows.begin(); }
  std::vector<TheChild*>::iterator GetWinEnd() { return m_windows.end(); }
  std::vector<TheChild*>::const_iterator GetWinBegin() const { return m_windows.begin(); }
  std::vector<TheChild*>::const_iterator GetWinEnd() const { return m_windows.end(); }
  // Closes (saving their settings) and deletes every registered data window,
  // then its MDI child window.
  void ClearWinAndChilds();

  // Window codes: the lowest free slot (taken), or -1 when all are in use.
  int TakeWinCode();
  void ReleaseWinCode(int code);
  bool IsWinCodeTaken(int code) const;

  // Sends the notice (code, value) at once to every registered data window in
  // list order, then to the main frame and the MDI client.
  void NotifyEvent(int code, int value);

  // Help: the program's help file, "qexstudio" with the extension ".html" or
  // ".pdf", opened by the desktop. Without one a box says that no help file
  // was found. The context id names an anchor of an HTML help file. True when
  // the file was handed to the desktop (or, where no one can look at it,
  // would have been).
  bool ShowHelpIndex();
  bool ShowHelpContents(unsigned long contextId);
  bool ShowHelpContext(unsigned long contextId);
  bool ShowHelpOnHelp();
  void QuitHelp() {}
  // The help file that exists, or empty.
  std::string FindHelpFile() const;

  const std::wstring& GetDbAlias() const { return m_DbAlias; }
  void SetDbAlias(const std::wstring& alias) { m_DbAlias = alias; }
  int32_t GetDbPID() const { return m_DbPID; }
  void SetDbPID(int32_t id) { m_DbPID = id; }
  int32_t GetDbTID() const { return m_DbTID; }
  void SetDbTID(int32_t id) { m_DbTID = id; }
  int32_t GetDbParTID() const { return m_DbParTID; }
  void SetDbParTID(int32_t id) { m_DbParTID = id; }
  bool IsDbValid(bool parentRequired) const;

  const std::string& GetErrorStr() const { return m_ErrorStr; }
  const std::string& GetWarningStr() const { return m_WarningStr; }
  const std::string& GetNameStr() const { return m_NameStr; }

  // Windows of the workbench, not owned: they are guarded, so a window that is
  // gone reads as null.
  QPointer<TBmpMenuDecoratedMDIFrame> m_pFrame;
  QPointer<TBmpMenuMDIClient> m_pClient;
  // The frame whose edges the toolbars dock to (the main frame).
  QPointer<QMainWindow> m_pHarbor;
  // The open viewer's command window.
  QPointer<QObject> m_pDataMessWin;
  QPointer<PToolbar> m_pToolbar;
  QPointer<QStatusBar> m_pStatusBar;
  QPointer<PTextGadget> m_pStatusText;
  // The tool button of each window code.
  std::array<QPointer<PButtonGadget>, kMaxChildren> m_ToolButtons;
  // The toolbar item after which the data windows' tool buttons go.
  QPointer<QAction> m_pButtonAnchor;
  QPointer<QMenuBar> m_hFrameMenu;
  // One bit a window code: set while that window is not minimised.
  uint32_t m_VisibleMask = 0;
  // Set while the workbench's print preview is open.
  bool m_bBusy = false;
  TheChild* m_pCurrentChild = nullptr;
  TheChild* m_pLastFocused = nullptr;
  // The program's data folder, ending with '/'; set before Init.
  std::string m_AppFolder;
  std::string m_SettingsPath;
  bool m_bDataOpen = false;
  bool m_bPrinting = false;
  bool m_bPrintPreview = false;
  bool m_bNewTrace = false;
  std::string m_ArchiveText;
  // A recording the workbench opened, before it closed the one shown, to
  // learn that the file opens; the viewer's open takes it (and the null
  // left here) in place of opening m_OpenedPath again. Made through the
  // plug-in manager; whoever holds it gives it back there. The file shown,
  // opened again, waits only while the viewer's Prepare asks the user: the
  // workbench gives it back before the close (the path stays), so that the
  // viewer reads what the close saved.
  FileInfo* m_pOpenedRecording = nullptr;
  std::string m_OpenedPath;
  int32_t m_ArchiveValue = 0;
  bool m_bArchiveFlag = false;
  int32_t m_ArchiveTraceLevel = 0;
  // The help file as its name was given: m_AppFolder + "qexstudio.chm".
  std::string m_HelpPath;

 private:
  bool OpenHelp(const char* fragment);

  std::unique_ptr<QPrinter> m_pPrinter;
  std::string m_ErrorStr = "ERROR";
  std::string m_WarningStr;
  std::string m_NameStr;
  std::unique_ptr<GenericPlatform> m_pPlatform;
  std::unique_ptr<UserType> m_pUser;
  std::vector<TheChild*> m_windows;
  std::map<TheChild*, QPointer<QMdiSubWindow>> m_childMap;
  uint32_t m_takenCodes = 0;
  std::wstring m_DbAlias;
  int32_t m_DbPID = 0;
  int32_t m_DbTID = 0;
  int32_t m_DbParTID = 0;
};

// The alpha-blend settings of MyAlphaBlend: the constant opacity (0-255) and
// whether the source's own alpha channel counts (alphaFormat 1).
struct BLENDFUNCTION {
  unsigned char BlendOp = 0;
  unsigned char BlendFlags = 0;
  unsigned char SourceConstantAlpha = 255;
  unsigned char AlphaFormat = 0;
};

// Draws the source rectangle of the image into the destination rectangle,
// stretched, blended with the constant opacity (and the image's own alpha when
// asked). False without a painter or image.
bool MyAlphaBlend(QPainter* destination, int x, int y, int width, int height, const QImage& source, int sx,
                  int sy, int sw, int sh, const BLENDFUNCTION& blend);

namespace panekit {

// True when the painter draws a printed page: on a printer, or on the page of
// the print preview, which the windows draw exactly as they draw for the
// printer so that the preview shows what will come out.
bool IsPrintPage(const QPainter& dc);

// Marks `page` as the print preview's page while the scope lasts.
class PreviewPageScope {
 public:
  explicit PreviewPageScope(const QPaintDevice* page);
  ~PreviewPageScope();
  PreviewPageScope(const PreviewPageScope&) = delete;
  PreviewPageScope& operator=(const PreviewPageScope&) = delete;

 private:
  const QPaintDevice* m_previous;
};

}  // namespace panekit
