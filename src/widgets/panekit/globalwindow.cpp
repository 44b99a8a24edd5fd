/*
 * Keeps the state shared by the workbench and its data windows, and offers the services that
 * depend on it: notices, help, printer and settings. m_AppFolder must be set before Init, which
 * builds the user profile, the platform object and the help path from it. A data window needs a
 * window code before AddWin accepts it; AddChild then links it to its MDI host, and RemoveWin
 * undoes both records. The free functions at the end blend images and tell whether a painter is
 * drawing a printed or previewed page.
 */
#include "widgets/panekit/globalwindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr size_t kMaxPath = 259;
constexpr int kUserLevel = 40;

// Used only for comparison and never dereferenced. It is null outside a PreviewPageScope.
const QPaintDevice* g_previewPage = nullptr;

}  // namespace

GlobalWindow::GlobalWindow() = default;

GlobalWindow::~GlobalWindow() = default;

// Resets the window pointers and flags but leaves the list of data windows, the host map and the
// taken codes alone; ClearWinAndChilds is what empties the list and the map.
void GlobalWindow::Init(const char* userName, const PModule* module) {
  m_DbPID = m_DbTID = m_DbParTID = 0;
  m_ArchiveValue = 0;
  m_bArchiveFlag = false;
  m_pFrame = nullptr;
  m_pClient = nullptr;
  m_pHarbor = nullptr;
  m_pDataMessWin = nullptr;
  m_pToolbar = nullptr;
  m_pStatusBar = nullptr;
  m_pStatusText = nullptr;
  for (auto& button : m_ToolButtons) button = nullptr;
  m_pButtonAnchor = nullptr;
  m_hFrameMenu = nullptr;
  m_VisibleMask = 0;
  m_bBusy = false;
  // A printer made before stays: it is still the system's printer.
  m_pCurrentChild = nullptr;
  m_pLastFocused = nullptr;
  m_bDataOpen = m_bPrinting = m_bPrintPreview = m_bNewTrace = false;

  if (module) {
    m_ErrorStr = module->GetMsg("Error");
    m_NameStr = module->GetMsg("Name");
    m_WarningStr = module->GetMsg("Warning");
  }

  // A failure here does not stop the start: m_pUser keeps what it held, which is null the first
  // time, so callers of GetUser must allow for null.
  try {
    m_pUser = std::make_unique<UserType>(m_AppFolder.c_str(), userName ? userName : "", kUserLevel);
  } catch (const std::exception&) {
  }

  std::string shared;
  try {
    const QexAppFolder folder("");
    shared = folder.GetFolder();
    if (!shared.empty()) platform::MakeDirs(shared);
    // Built in a local and moved into m_pPlatform only after loading, so an exception on the way
    // leaves the earlier platform object, or null, in place.
    auto platformObject = std::make_unique<WinPlatform>();
    m_SettingsPath = shared.empty() ? std::string() : shared + "QexStudio.xml";
    if (!m_SettingsPath.empty()) {
      // A settings file that is not there yet (the first start) is no error;
      // one that is there but unreadable is reported.
      platformObject->GetCfgParams()->Load(m_SettingsPath.c_str(), platform::FileExists(m_SettingsPath));
    }
    m_pPlatform = std::move(platformObject);
  } catch (const std::exception&) {
  }

  m_HelpPath = m_AppFolder + "qexstudio.chm";
  if (m_HelpPath.size() > kMaxPath) m_HelpPath.resize(kMaxPath);
}

// Gives null both when there is no platform object and when it is of another type.
WinPlatform* GlobalWindow::GetPlatform() { return dynamic_cast<WinPlatform*>(m_pPlatform.get()); }

const WinPlatform* GlobalWindow::GetPlatform() const {
  return dynamic_cast<const WinPlatform*>(m_pPlatform.get());
}

int GlobalWindow::GetDPI() const {
  const GenericGUI* gui = m_pPlatform ? m_pPlatform->GetGUI() : nullptr;
  return gui ? gui->GetDPI() : 96;
}

QPrinter* GlobalWindow::GetPrinterA() {
  if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>();
  return m_pPrinter.get();
}

// Each bit of the mask is one slot, and the lowest clear bit wins: with codes 0, 1 and 3 taken,
// the result is 2. The caller must give the code back through ReleaseWinCode.
int GlobalWindow::TakeWinCode() {
  for (int code = 0; code < kMaxChildren; ++code) {
    if (!(m_takenCodes & (1u << code))) {
      m_takenCodes |= 1u << code;
      return code;
    }
  }
  return -1;
}

void GlobalWindow::ReleaseWinCode(int code) {
  // The range check keeps the shift valid and lets the -1 of a failed TakeWinCode pass through
  // without effect.
  if (code >= 0 && code < kMaxChildren) m_takenCodes &= ~(1u << code);
}

bool GlobalWindow::IsWinCodeTaken(int code) const {
  return code >= 0 && code < kMaxChildren && (m_takenCodes & (1u << code));
}

bool GlobalWindow::AddWin(TheChild* child) {
  if (!child || child->GetWinCode() < 0) return false;
  // Adding a window twice keeps one entry and still returns true, so NotifyEvent reaches it once.
  if (std::find(m_windows.begin(), m_windows.end(), child) == m_windows.end()) m_windows.push_back(child);
  return true;
}

void GlobalWindow::AddChild(TheChild* child, QMdiSubWindow* frameChild) {
  if (child) m_childMap[child] = frameChild;
}

QMdiSubWindow* GlobalWindow::GetRelativeChild(TheChild* child) const {
  auto it = m_childMap.find(child);
  // Null means either that no host was recorded or that the host has been destroyed since, as the
  // map holds guarded pointers.
  return it == m_childMap.end() ? nullptr : it->second.data();
}

void GlobalWindow::RemoveWin(TheChild* child) {
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), child), m_windows.end());
  m_childMap.erase(child);
  // These two are plain pointers that do not clear themselves, so they have to be dropped here
  // before the window is gone. The window code is not released here.
  if (m_pCurrentChild == child) m_pCurrentChild = nullptr;
  if (m_pLastFocused == child) m_pLastFocused = nullptr;
}

void GlobalWindow::ClearWinAndChilds() {
  // A data window takes itself out of the list when it goes: work on a copy.
  const std::vector<TheChild*> windows = m_windows;
  for (TheChild* child : windows) {
    // Looked up before the delete, because the data window's removal also erases its map entry.
    // The guarded pointer then shows whether the host still exists.
    QPointer<QMdiSubWindow> host = GetRelativeChild(child);
    child->SetClosable(true);
    child->CloseWindow();
    delete child;
    if (host) {
      host->close();
      // Closing may already have destroyed the host; the guarded pointer then reads null, and
      // deleting null does nothing.
      delete host.data();
    }
  }
  m_pCurrentChild = nullptr;
  m_pLastFocused = nullptr;
  m_windows.clear();
  m_childMap.clear();
}

void GlobalWindow::NotifyEvent(int code, int value) {
  // Handlers run inside this loop and may change the registered list, so it walks a copy. A window
  // registered meanwhile does not get this notice.
  const std::vector<TheChild*> windows = m_windows;
  for (TheChild* child : windows)
    widgetextras::SendWindowMessage(child, kNotifyMessage, static_cast<quintptr>(code), value);
  widgetextras::SendWindowMessage(m_pFrame, kNotifyMessage, static_cast<quintptr>(code), value);
  widgetextras::SendWindowMessage(m_pClient, kNotifyMessage, static_cast<quintptr>(code), value);
}

std::string GlobalWindow::FindHelpFile() const {
  FilePath path(m_HelpPath.c_str());
  // The extension of m_HelpPath is only a placeholder: "qexstudio.chm" is tried as
  // "qexstudio.html" and then as "qexstudio.pdf". HTML wins when both exist.
  for (const char* ext : {".html", ".pdf"}) {
    path.SetExt(ext);
    if (platform::IsRegularFile(path.GetFullPath())) return path.GetFullPath();
  }
  return {};
}

bool GlobalWindow::OpenHelp(const char* fragment) {
  const std::string file = FindHelpFile();
  if (file.empty()) {
    platform::BoxRequest request;
    request.caption = m_HelpPath;
    request.text = "Help file not found";
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    const MSWindow owner(m_pFrame);
    syscore::ShowBox(request, &owner);
    return false;
  }
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  // Only an HTML file gets the anchor, so context 12 opens at "#12" there and a PDF opens without
  // one. The length test comes first because size() - 5 would wrap around for a shorter name.
  if (fragment && *fragment && file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0)
    url.setFragment(QString::fromUtf8(fragment));
  // No viewer is started where no one could look at it.
  if (platform::IsNonInteractive()) return true;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QDesktopServices::openUrl(url);
}

bool GlobalWindow::ShowHelpIndex() { return OpenHelp(nullptr); }

bool GlobalWindow::ShowHelpContents(unsigned long contextId) {
  return OpenHelp(std::to_string(contextId).c_str());
}

bool GlobalWindow::ShowHelpContext(unsigned long contextId) {
  return OpenHelp(std::to_string(contextId).c_str());
}

bool GlobalWindow::ShowHelpOnHelp() { return OpenHelp(nullptr); }

bool GlobalWindow::IsDbValid(bool parentRequired) const {
  // Zero stands for an id that was not set. The parent id counts only when the caller asks for it,
  // but the alias is needed in both cases.
  if (m_DbTID == 0 || m_DbPID == 0) return false;
  if (parentRequired && m_DbParTID == 0) return false;
  return !m_DbAlias.empty();
}

bool MyAlphaBlend(QPainter* destination, int x, int y, int width, int height, const QImage& source, int sx,
                  int sy, int sw, int sh, const BLENDFUNCTION& blend) {
  if (!destination || source.isNull()) return false;
  QImage image = source.copy(sx, sy, sw, sh);
  // Without per-pixel alpha the channel is dropped, so that only the constant opacity blends. The
  // work is done on a copy, which leaves the caller's image as it was.
  if (blend.AlphaFormat == 0 && image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
  destination->save();
  // Maps 0-255 to 0.0-1.0, so 128 gives about 0.5. This replaces the painter's own opacity, which
  // the restore below brings back.
  destination->setOpacity(blend.SourceConstantAlpha / 255.0);
  destination->drawImage(QRect(x, y, width, height), image);
  destination->restore();
  return true;
}

namespace panekit {

bool IsPrintPage(const QPainter& dc) {
  const QPaintDevice* device = dc.device();
  // A painter that is not active has no device and so counts as not printing.
  if (!device) return false;
  return device->devType() == QInternal::Printer || (g_previewPage && device == g_previewPage);
}

// Remembers the page marked before, so scopes can nest; they must end in reverse order for the
// right page to come back. A null page switches the preview mark off while the scope lasts.
PreviewPageScope::PreviewPageScope(const QPaintDevice* page) : m_previous(g_previewPage) {
  g_previewPage = page;
}

PreviewPageScope::~PreviewPageScope() { g_previewPage = m_previous; }

}  // namespace panekit
