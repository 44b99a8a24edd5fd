#include "studio/scalplineclient.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "driverhub/driverregistry.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "platform/os/random.h"
#include "studio/printout.h"
#include "studio/recentfiles.h"
#include "studio/studioapp.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "syscore/platform.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

struct MenuText {
  const char* key;
  int id;
};

// Items of the frame's menu whose texts come from section "MENU" of the
// message table. Keys whose item the menu lacks change nothing.
constexpr MenuText kMenuTexts[] = {
    {"CM_HELPABOUT", studio::CM_HELPABOUT},
    {"CM_HELPCONTENTS", studio::CM_HELPCONTENTS},
    {"CM_TILECHILDREN", studio::CM_TILECHILDREN},
    {"CM_TILE_HORIZ", studio::CM_TILE_HORIZ},
    {"CM_CASCADECHILDREN", studio::CM_CASCADECHILDREN},
    {"CM_SAVETOCLIP", studio::CM_SAVETOCLIP},
    {"CM_FILESAVEBITMAP", studio::CM_FILESAVEBITMAP},
    {"CM_FILESAVE_EMF", studio::CM_FILESAVE_EMF},
    {"CM_WINDOW_SECONDARY_BAR1", studio::CM_WINDOW_SECONDARY_BAR1},
    {"CM_WINDOW_SECONDARY_BAR2", studio::CM_WINDOW_SECONDARY_BAR2},
    {"CM_WINDOW_TOOLBAR", studio::CM_WINDOW_TOOLBAR},
    {"CM_FILE_EXIT", studio::CM_FILE_EXIT},
    {"CM_FILEPRINT", studio::CM_FILEPRINT},
    {"CM_FILEPRINTPREVIEW", studio::CM_FILEPRINTPREVIEW},
    {"CM_EDREP_TRX", 17425},
    {"CM_EDREP_PAT", 17424},
    {"CM_FILE_EDIT_USER", 17418},
    {"CM_FILE_LOGIN_USER", 17420},
    {"CM_FILE_BROWSE_FOR_DATA", 17422},
    {"CM_FILE_BROWSE_FOR_PATIENT", studio::CM_FILE_BROWSE_FOR_PATIENT},
    {"CM_FILE_OPEN_CURRENT_ARCHIVE", 17421},
    {"CM_FILECLOSE", studio::CM_FILECLOSE},
};

constexpr const char* kPopupKeys[] = {"POPUP_FILE", "POPUP_WINDOW", "POPUP_HELP"};

// Sets an item's text and tells the frame's painter, which draws converted
// items from its own copy.
void SetItemText(TBmpMenu* painter, QWidget* menu, QAction* action, const std::string& text) {
  action->setText(QString::fromStdString(text));
  if (!painter || !menu) return;
  const qsizetype position = menu->actions().indexOf(action);
  if (position >= 0) painter->SetMenuItemText(menu, static_cast<unsigned>(position), text.c_str());
}

// The menu (or bar) among the tree that holds the action.
QWidget* HolderOf(QWidget* root, QAction* action) {
  if (!root) return nullptr;
  if (root->actions().contains(action)) return root;
  for (QAction* a : root->actions())
    if (QMenu* sub = a->menu())
      if (QWidget* found = HolderOf(sub, action)) return found;
  return nullptr;
}

}  // namespace

ScalplineMDIClient::ScalplineMDIClient() : TBmpMenuMDIClient(nullptr) {
  setObjectName(QStringLiteral("TheQexViewerClient"));
  // The viewers and libraries that draw random numbers share the one
  // generator; a fixed seed keeps runs repeatable, so it is not reseeded.
  const std::string logo = GW().m_AppFolder + "logo.wal";
  if (platform::IsReadable(logo)) m_pLogoDib.load(QString::fromStdString(logo), "BMP");
  if (m_pLogoDib.isNull()) {
    PModule* module = GetModule();
    if (!module && ScalplineApp::Current()) module = ScalplineApp::Current()->GetModule();
    if (module) m_pLogoDib = module->LoadBitmap(studio::kLogo);
  }
  setBackground(QColor(128, 128, 128));
}

ScalplineMDIClient::~ScalplineMDIClient() {
  // The module's windows live in this client: they go while it is whole.
  if (CurrDataMod) CloseDataModule();
  Destroy(0);
}

void ScalplineMDIClient::showEvent(QShowEvent* event) {
  Create();
  TBmpMenuMDIClient::showEvent(event);
}

void ScalplineMDIClient::Create() {
  if (m_setUp) return;
  m_setUp = true;
  SetupWindow();
}

void ScalplineMDIClient::SetupWindow() {
  auto* frame = dynamic_cast<TBmpMenuDecoratedMDIFrame*>(parentWidget());
  GW().m_hFrameMenu = frame ? frame->GetMenu() : nullptr;
  setWindowTitle(QStringLiteral("TheQexViewerClient"));
  setAcceptDrops(false);

  if (!CheckDisplayRes(this)) {
    // The user chose not to run on this screen: nothing more is set up on a
    // client that is going away; the main window closes.
    m_exiting = true;
    CmExit();
    if (frame) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
    return;
  }
  InitPalette();

  auto* status = new PTextGadget(0, PTextGadget::Recessed, PTextGadget::Center, 64, nullptr, nullptr);
  status->setParent(this);
  GW().m_pStatusText = status;
  if (QStatusBar* bar = GW().m_pStatusBar.data()) status->AddToStatusBar(bar, 0);

  LocaliseMenu();
  AddViewerItems();
  AddRecentFilesMenu();
  if (auto* theFrame = dynamic_cast<TheFrame*>(frame)) theFrame->UpdateCommands();
}

void ScalplineMDIClient::LocaliseMenu() {
  QMenuBar* bar = GW().m_hFrameMenu.data();
  if (!bar) return;
  TBmpMenu* painter = GetBmpMenu();
  PModule* module = ScalplineApp::Current() ? ScalplineApp::Current()->GetModule() : nullptr;
  auto text = [module](const char* key) { return module ? module->GetMsg2("MENU", key) : std::string(key); };
  const QList<QAction*> top = bar->actions();
  for (int i = 0; i < 3 && i < top.size(); ++i) SetItemText(painter, bar, top[i], text(kPopupKeys[i]));

  for (const MenuText& entry : kMenuTexts) {
    QAction* action = widgetextras::FindCommand(bar, entry.id);
    if (!action) continue;
    const std::string value = text(entry.key);
    if (value.empty()) continue;
    SetItemText(painter, HolderOf(bar, action), action, value);
  }
}

void ScalplineMDIClient::AddViewerItems() {
  QMenuBar* bar = GW().m_hFrameMenu.data();
  QMenu* file = nullptr;
  if (bar && !bar->actions().isEmpty()) file = bar->actions().first()->menu();
  std::list<FileViewerDescr> viewers;
  GetSupportedViewersList(viewers);
  int i = 0;
  for (const FileViewerDescr& viewer : viewers) {
    const int id = studio::CM_VIEWER_FIRST + i;
    if (file) {
      QAction* item = widgetextras::NewCommand(file, QString::fromUtf8(viewer.GetMenuOpen()), id);
      const QList<QAction*> items = file->actions();
      file->insertAction(i < items.size() ? items[i] : nullptr, item);
    }
    m_ViewerMenu[id] = viewer;
    ++i;
  }
}

void ScalplineMDIClient::AddRecentFilesMenu() {
  QMenuBar* bar = GW().m_hFrameMenu.data();
  QMenu* file = nullptr;
  if (bar && !bar->actions().isEmpty()) file = bar->actions().first()->menu();
  if (!file) return;
  m_recentMenu = new QMenu(QStringLiteral("Recent &Files"), file);
  m_recentMenu->setObjectName(QStringLiteral("RecentFiles"));
  // After the viewers' items, before "Close the current file".
  const QList<QAction*> items = file->actions();
  const int at = static_cast<int>(m_ViewerMenu.size());
  file->insertMenu(at < items.size() ? items[at] : nullptr, m_recentMenu);
  connect(file, &QMenu::aboutToShow, this, [this] { FillRecentFilesMenu(); });
  FillRecentFilesMenu();
}

void ScalplineMDIClient::FillRecentFilesMenu() {
  if (!m_recentMenu) return;
  m_recentMenu->clear();
  const std::vector<studio::RecentFile> files = studio::RecentFiles::Load();
  int place = 0;
  for (const studio::RecentFile& f : files) {
    if (studio::CM_RECENT_FIRST + place > studio::CM_RECENT_LAST) break;
    // "&1 name (EEG)": the number a key, the name and its folder in the tip.
    const QString name = QString::fromStdString(std::filesystem::path(f.path).filename().string());
    const QString text = QStringLiteral("&%1 %2 (%3)")
                             .arg(place == 9 ? 0 : place + 1)
                             .arg(QString(name).replace('&', QStringLiteral("&&")))
                             .arg(QString::fromStdString(f.viewer));
    QAction* item = widgetextras::NewCommand(m_recentMenu, text, studio::CM_RECENT_FIRST + place);
    item->setToolTip(QString::fromStdString(f.path));
    item->setStatusTip(QString::fromStdString(f.path));
    m_recentMenu->addAction(item);
    ++place;
  }
  m_recentMenu->setToolTipsVisible(true);
  m_recentMenu->setEnabled(!files.empty());
}

bool ScalplineMDIClient::CanClose() {
  if (m_exiting) return true;
  PModule* module = ScalplineApp::Current() ? ScalplineApp::Current()->GetModule() : nullptr;
  platform::BoxRequest box;
  box.caption = GW().GetWarningStr();
  box.text = module ? module->GetMsg("QueryQuit") : std::string("QueryQuit");
  box.buttons = platform::BoxButtons::YesNo;
  box.icon = platform::BoxIcon::Warning;
  box.defaultAnswer = platform::BoxAnswer::Yes;
  MSWindow owner(this);
  if (syscore::ShowBox(box, &owner) != platform::BoxAnswer::Yes) return false;
  // What the module shown asks of its unsaved work may still stop the exit.
  if (!ShownMayClose()) return false;
  m_exiting = true;
  CmExit();
  return true;
}

void ScalplineMDIClient::CmExit() {
  NotifyError("_debug.txt", 3, 7, nullptr, "%s", "CmExit: before Destroy");
  CloseDataModule();
  Destroy(0);
  NotifyError("_debug.txt", 3, 7, nullptr, "%s", "CmExit: after Destroy");
}

void ScalplineMDIClient::CmFileExit() {
  // The whole program ends: the frame's close asks the user once, and on Yes
  // closes the module, saves both stores and ends the message loop.
  QWidget* frame = window();
  if (frame) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
}

void ScalplineMDIClient::Destroy(int) {
  if (m_destroyed) return;
  m_destroyed = true;
  delete GW().m_pStatusText.data();
  GW().m_pStatusText = nullptr;
  if (UserType* user = GW().GetUser()) user->Save();
  m_pLogoDib = QImage();
}

bool ScalplineMDIClient::EvCommand(int id) {
  if (id >= studio::CM_VIEWER_FIRST && id <= studio::CM_VIEWER_LAST) {
    CmViewerOpen(id);
    return true;
  }
  if (id >= studio::CM_RECENT_FIRST && id <= studio::CM_RECENT_LAST) {
    OpenRecentFile(static_cast<std::size_t>(id - studio::CM_RECENT_FIRST));
    return true;
  }
  switch (id) {
    case studio::CM_FILE_BROWSE_FOR_PATIENT:
      CmFileOpen("EEG");
      return true;
    case studio::CM_FILECLOSE:
      CmFileClose();
      return true;
    case studio::CM_FILEPRINTSETUP:
      CmFilePrintSetup();
      return true;
    case studio::CM_FILEPRINT:
      CmFilePrint();
      return true;
    case studio::CM_FILEPRINTPREVIEW:
      CmFilePrintPreview();
      return true;
    case studio::CM_FILE_EXIT:
      CmFileExit();
      return true;
    case studio::CM_WINDOW_TOOLBAR:
      CmToggleToolbar();
      return true;
    case studio::CM_TILE_HORIZ:
      CmTileHorizontal();
      return true;
    case studio::CM_CASCADECHILDREN:
      cascadeSubWindows();
      return true;
    case studio::CM_TILECHILDREN:
      CmTileVertical();
      return true;
    default:
      return false;
  }
}

bool ScalplineMDIClient::EvCommandEnable(int id, bool& enabled, bool& checked) const {
  checked = false;
  const bool childActive = activeSubWindow() != nullptr;
  switch (id) {
    case studio::CM_WINDOW_TOOLBAR: {
      PToolbar* bar = GW().m_pToolbar.data();
      enabled = true;
      checked = bar && bar->isVisible();
      return true;
    }
    case studio::CM_FILE_BROWSE_FOR_PATIENT:
      enabled = true;
      return true;
    case studio::CM_FILEPRINT:
    case studio::CM_FILEPRINTPREVIEW: {
      QPrinter* printer = GW().GetPrinterA();
      const TheChild* child = CurrentChild();
      enabled = childActive && GW().m_bDataOpen && !GW().m_bBusy && printer && printer->isValid() &&
                (!child || child->OffersPrint());
      return true;
    }
    case studio::CM_FILEPRINTSETUP:
      enabled = childActive;
      return true;
    case studio::CM_TILE_HORIZ:
      enabled = GW().m_bDataOpen;
      return true;
    default:
      return false;
  }
}

void ScalplineMDIClient::CmToggleToolbar() {
  PToolbar* bar = GW().m_pToolbar.data();
  if (!bar) return;
  if (bar->isVisible())
    bar->Hide();
  else
    bar->Show();
}

void ScalplineMDIClient::CmTileVertical() {
  // A maximised window tiled as it stands takes its earlier size back as
  // another window comes forward: every window leaves the maximised state
  // first, and the tile comes once the windows restored have their sizes.
  bool restored = false;
  for (QMdiSubWindow* child : subWindowList())
    if (child->isVisible() && child->isMaximized()) {
      child->showNormal();
      restored = true;
    }
  if (restored)
    QTimer::singleShot(0, this, [this] { tileSubWindows(); });
  else
    tileSubWindows();
}

void ScalplineMDIClient::CmTileHorizontal() {
  // Children stacked top to bottom, each the client's full width.
  const QList<QMdiSubWindow*> children = subWindowList();
  int visible = 0;
  for (QMdiSubWindow* child : children)
    if (!child->isMinimized() && child->isVisible()) ++visible;
  if (!visible) return;
  const int height = viewport()->height() / visible;
  int y = 0;
  for (QMdiSubWindow* child : children) {
    if (child->isMinimized() || !child->isVisible()) continue;
    child->showNormal();
    child->setGeometry(0, y, viewport()->width(), height);
    y += height;
  }
}

void ScalplineMDIClient::CmFilePrintSetup() {
  QPrinter* printer = GW().GetPrinterA();
  if (!printer || platform::IsNonInteractive()) return;
  QPageSetupDialog dialog(printer, this);
  dialog.exec();
}

TheChild* ScalplineMDIClient::CurrentChild() {
  TheChild* child = GW().m_pCurrentChild;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (*it == child) return child;
  return nullptr;
}

void ScalplineMDIClient::CmFilePrint() {
  TheChild* child = CurrentChild();
  if (!child || !child->OffersPrint() || GW().m_bBusy) return;
  MyPrinter printer;
  // Scaled to the page as the preview shows it: the view's fonts and lines are
  // given in screen pixels.
  LyrPrintOut printout("-", child, &printer, true);
  printout.SetBanding(true);
  GW().m_bBusy = true;
  printer.Print(this, printout, true);
  GW().m_bBusy = false;
  child->setFocus(Qt::OtherFocusReason);
  child->update();
}

void ScalplineMDIClient::CmFilePrintPreview() {
  QPrinter* printer = GW().GetPrinterA();
  if (!printer || GW().m_bBusy) return;
  if (TheChild* child = CurrentChild(); child && !child->OffersPrint()) return;
  printer->setPageOrientation(QPageLayout::Landscape);
  PModule* module = ScalplineApp::Current() ? ScalplineApp::Current()->GetModule() : nullptr;
  const std::string title = module ? module->GetMsg("PrintPreview") : std::string("PrintPreview");
  QWidget* area = viewport();
  const QRect cover(area->mapToGlobal(QPoint(-1, -1)), area->size() + QSize(2, 2));
  GW().m_bBusy = true;
  bool print = false;
  {
    PreviewWindow preview(window(), printer, CurrentChild(), title.c_str(), cover);
    preview.show();
    preview.activateWindow();
    preview.setFocus(Qt::OtherFocusReason);
    // Modal: the preview takes the input until it is closed, which hides it.
    while (preview.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    print = preview.PrintChosen();
  }
  GW().m_bBusy = false;
  // "Print..." in the preview is File > Print once the preview is gone, given
  // to the window first as the menu's command is: a window that prints its
  // own page (the scalp map) prints the page the preview showed.
  if (!print) return;
  if (auto* frame = dynamic_cast<TheFrame*>(window()))
    frame->EvCommand(studio::CM_FILEPRINT);
  else
    CmFilePrint();
}

void ScalplineMDIClient::RestoreMainToolbar() {
  PToolbar* bar = GW().m_pToolbar.data();
  QMainWindow* harbor = GW().m_pHarbor.data();
  if (!bar) return;
  // A bar the frame still lays out keeps its place: added again, it would go
  // to the end of the last row, after the bars of the windows shown.
  if (harbor && harbor->toolBarArea(bar) != Qt::NoToolBarArea) {
    bar->Show();
    return;
  }
  bar->Hide();
  if (harbor) harbor->addToolBar(Qt::TopToolBarArea, bar);
  bar->Show();
}

void ScalplineMDIClient::resizeEvent(QResizeEvent* event) {
  TBmpMenuMDIClient::resizeEvent(event);
  // The logo and texts are centred: all of it is drawn again.
  viewport()->update();
}

void ScalplineMDIClient::paintEvent(QPaintEvent* event) {
  TBmpMenuMDIClient::paintEvent(event);
  QPainter dc(viewport());
  Paint(dc);
}

std::string ScalplineMDIClient::WorkbenchVersionLine() const {
  const std::string version = GetCurrProcessVersionString("");
  if (version.empty()) return {};
  return std::string(studio::kProductTitle) + " rel.: " + version;
}

std::string ScalplineMDIClient::ViewerVersionLine() const {
  if (!CurrDataMod || !m_pfnGetProductName) return {};
  const char* product = nullptr;
  try {
    product = m_pfnGetProductName();
  } catch (...) {
    product = nullptr;
  }
  const std::string version = GetModuleVersionString(m_modulePath.c_str(), "");
  if (version.empty()) return {};
  return std::string(product ? product : "") + " rel.: " + version;
}

std::vector<ScalplineMDIClient::VersionLine> ScalplineMDIClient::VersionLines() const {
  constexpr int kShadow = 2;
  constexpr int kGap = 4;
  const int w = viewport()->width();
  const int h = viewport()->height();
  std::vector<VersionLine> lines;
  for (auto const& [text, color] : {std::pair{WorkbenchVersionLine(), QColor(0, 192, 0)},
                                    std::pair{ViewerVersionLine(), QColor(255, 0, 0)}})
    if (!text.empty()) lines.push_back({QString::fromStdString(text), color, {}, {}});
  if (lines.empty()) return lines;
  // One size for all lines: the largest up to 30 pixels at which the longest
  // fits the width, so that no line runs past the area or into another.
  QFont font(QStringLiteral("Verdana"));
  font.setBold(true);
  int size = 30;
  for (; size > 8; --size) {
    font.setPixelSize(size);
    const QFontMetrics fm(font);
    int widest = 0;
    for (VersionLine const& line : lines) widest = std::max(widest, fm.horizontalAdvance(line.text));
    if (widest + kShadow <= w) break;
  }
  font.setPixelSize(size);
  const QFontMetrics fm(font);
  // The first line's top 75 pixels above the centre, each next one below the
  // shadow of the one before.
  int top = h / 2 - 75;
  for (VersionLine& line : lines) {
    const int width = fm.horizontalAdvance(line.text) + kShadow;
    line.font = font;
    line.area = QRect((w - width) / 2, top, width, fm.height() + kShadow);
    top = line.area.bottom() + 1 + kGap;
  }
  return lines;
}

void ScalplineMDIClient::Paint(QPainter& dc) {
  const int w = viewport()->width();
  const int h = viewport()->height();
  if (!m_pLogoDib.isNull())
    dc.drawImage(w / 2 - m_pLogoDib.width() / 2, h / 2 - m_pLogoDib.height() / 2, m_pLogoDib);

  for (VersionLine const& line : VersionLines()) {
    dc.setFont(line.font);
    // The black shadow under the coloured text, 2 pixels down and right.
    const QRect text = line.area.adjusted(2, 2, 0, 0);
    dc.setPen(Qt::black);
    dc.drawText(text, Qt::AlignHCenter | Qt::AlignTop, line.text);
    dc.setPen(line.color);
    dc.drawText(text.translated(-2, -2), Qt::AlignHCenter | Qt::AlignTop, line.text);
  }

  if (m_bFirstPaint) {
    m_bFirstPaint = false;
    // Docking from inside a paint would repaint at once: after it ends.
    QMetaObject::invokeMethod(
        this, [] { RestoreMainToolbar(); }, Qt::QueuedConnection);
    GW().m_ArchiveValue = 0;
    GW().m_bArchiveFlag = false;
  }
}
