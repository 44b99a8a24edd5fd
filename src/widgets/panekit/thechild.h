#pragma once
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "syscore/errors.h"
#include "widgets/widgetextras/panesplitter.h"
#include "widgets/widgetextras/toolbar.h"

class GlobalWindow;
class PButtonGadget;
class PModule;
class QAction;
class QFont;
class QMdiSubWindow;
class QMenu;
class QPainter;
class QPrinter;

// The five resource identifiers of a data child window: its command, its
// tool-button bitmap, its menu, its small icon and its icon (0: none for the
// menu and the icons). Child number n has 9216 + 16n, 2048 + 40n, 8192 + 16n,
// 28672 + 16n and 28673 + 16n.
struct ChildResInfo {
  ChildResInfo(int32_t commandId, int32_t bitmapId, int32_t menuId, int32_t smallIconId, int32_t iconId)
      : m_CommandId(commandId),
        m_BitmapId(bitmapId),
        m_MenuId(menuId),
        m_SmallIconId(smallIconId),
        m_IconId(iconId) {}
  explicit ChildResInfo(int childNumber)
      : ChildResInfo(9216 + 16 * childNumber, 2048 + 40 * childNumber, 8192 + 16 * childNumber,
                     28672 + 16 * childNumber, 28673 + 16 * childNumber) {}

  int32_t m_CommandId;
  int32_t m_BitmapId;
  int32_t m_MenuId;
  int32_t m_SmallIconId;
  int32_t m_IconId;
};

namespace panekit {

// A font as the user profile stores it: one key a field, under a prefix.
// Heights are in pixels.
struct LogFont {
  int height = 8;
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;
  int outPrecision = 0;
  int clipPrecision = 0;
  int quality = 2;
  int pitchAndFamily = 18;
  std::string faceName = "Verdana";  // at most 31 bytes
};

// The font to draw with (a family the desktop lacks falls back to a similar one).
QFont ToQFont(const LogFont& font);

}  // namespace panekit

// The base of every data window a viewer shows in the workbench: trace
// windows, maps, spectra, tables. A data window has a name, which is both its
// message-table section and its section of the user profile; its caption is
// key "Caption" of that section. It is the first pane of a pane splitter,
// which an MDI child window of the workbench hosts.
//
// While it has the focus its two own toolbars are docked below the main
// toolbar and its status text is shown; its tool button on the main toolbar
// and its menu in the frame's menu bar stay as long as it lives. Derived
// classes draw (Draw) and add gadgets, objects and side bars through the hooks.
//
// Every window takes one of the registry's kMaxChildren window codes for its
// life. When all are taken the window is refused: it says so, its code is -1,
// the registry will not register it, and it adds nothing to the frame.
class TheChild : public QWidget {
 public:
  static constexpr size_t kMaxName = 63;
  static constexpr size_t kMaxStatus = 254;

  TheChild(GlobalWindow& gw, const char* name, PModule* module, const ChildResInfo& resInfo);
  ~TheChild() override;

  GlobalWindow& GW() { return m_GW; }
  const GlobalWindow& GW() const { return m_GW; }
  int GetWinCode() const { return m_WinCode; }
  int GetMenuID() const { return m_ResInfo.m_CommandId; }
  QMenu* GetChildMenu() const { return m_ChildMenu.get(); }
  TMyPaneSplitter* GetPaneSplitter() const { return m_Splitter; }
  QRect GetClientRect() const { return m_ClientRect; }
  void SetClosable(bool closable) { m_bClosable = closable; }
  const char* GetCaption() const { return m_Caption.c_str(); }
  const char* GetName() const { return m_Name.c_str(); }
  const char* GetMenuText() const { return m_MenuText.c_str(); }
  const char* GetWindowClassName() const { return m_Name.c_str(); }
  const ChildResInfo& GetResInfo() const { return m_ResInfo; }
  PModule* GetModule() const { return m_Module; }
  // The three own toolbars (0 to 2), made at set-up; null before.
  PToolbar* GetToolbar(int index) const;
  PButtonGadget* GetToolButton() const { return m_ToolButton.get(); }
  const std::string& GetStatus() const { return m_Status; }
  int GetPalIndex() const { return m_PalIndex; }
  const panekit::LogFont& GetChildFont() const { return m_ChildFont; }
  int GetFontPointSize() const { return m_FontPointSize; }
  QColor GetFontColor() const { return m_FontColor; }
  double GetXScale() const { return m_XScale; }
  double GetYScale() const { return m_YScale; }
  // The MDI child window that hosts this window, or null.
  QMdiSubWindow* GetHost() const;

  // Runs SetupWindow the first time; the window calls it itself when first shown.
  void Create();
  virtual void SetupWindow();
  // Saves the window's settings.
  virtual void Destroy(int retVal = 0);
  virtual bool CanClose() { return m_bClosable; }
  // Destroy when the window may close; false when it refuses.
  bool CloseWindow();

  // Hooks of derived windows.
  virtual void Draw(QPainter& dc, bool erase, QRect& rect);
  // Paints the background colour over the rectangle before Draw; a window
  // whose Draw covers part of it with opaque paint first leaves that part.
  virtual void FillBackground(QPainter& dc, const QRect& rect);
  virtual const char* GetChildName() const { return m_Caption.c_str(); }
  virtual void LoadPreferences();
  virtual void CreateObjects() {}
  virtual void CreateGadgets() {}
  virtual void CreateSideBar() {}
  virtual void OnFirstFocus(QWidget* lostFocus) {}
  virtual void LoadUserSettings();
  virtual void SaveUserSettings() const;
  virtual void RedrawSpeedAndStatus();
  virtual void RemoveSpeedAndStatus();
  // Keeps the frame's toolbar area as high as the most rows of bars an open
  // window has shown: a window whose bars take fewer rows gets an empty row
  // below them, so that the windows' controls stay where they are as the
  // active window changes (a click on a window that comes forward lands where
  // it was aimed). Run after the window's bars are placed.
  void KeepToolbarRows();
  // The registry's notice (GlobalWindow::NotifyEvent); true when understood.
  virtual bool EvNotifyEvent(int code, int value) { return code < 32; }

  // What the window does when it gains or loses the focus, is resized or
  // minimised, or painted; the Qt events come here.
  void EvSetFocus(QWidget* lostFocus);
  void EvKillFocus(QWidget* gotFocus);
  // Every road a size takes (a resize, the host's state changing) comes here:
  // a window that keeps part of itself for a bar of its own does so on each.
  virtual void EvSize(bool minimised, const QSize& size);
  void Paint(QPainter& dc, bool erase, QRect& rect);

  // Status text (at most 254 bytes), shown on the registry's status bar.
  void SetStatus(const char* text);
  void ReWriteStatus();
  // Sets a tool button down or up, with the child-menu item of its command.
  void PressToolBtn(QAction* gadget, bool down);
  void CheckMenu(int commandId, bool check);

  // Settings of the user profile: the window's own section, or any section.
  // Written values are saved with the profile.
  int ReadChildInt(const char* key, int fallback) const;
  double ReadChildDouble(const char* key, double fallback) const;
  std::string ReadChildString(const char* key, const char* fallback) const;
  unsigned long long ReadChildString(const char* key, char* buffer, unsigned long long size,
                                     const char* fallback) const;
  void WriteChildInt(const char* key, int value) const;
  void WriteChildDouble(const char* key, double value) const;
  void WriteChildString(const char* key, const char* value) const;
  int ReadUserInt(const char* section, const char* key, int fallback) const;
  double ReadUserDouble(const char* section, const char* key, double fallback) const;
  std::string ReadUserString(const char* section, const char* key, const char* fallback) const;
  void WriteUserInt(const char* section, const char* key, int value) const;
  void WriteUserDouble(const char* section, const char* key, double value) const;
  void WriteUserString(const char* section, const char* key, const char* value) const;
  // A font under a key prefix of the window's section ("Hgh", "Wdh", ... "Nam");
  // a height above 256 reads as 8. Writing saves the profile.
  void ReadUserFont(const char* prefix, panekit::LogFont& font) const;
  void WriteUserFont(const char* prefix, const panekit::LogFont& font, int pointSize) const;
  void ReadChildFont() { LoadUserSettings(); }
  void WriteChildFont() const { SaveUserSettings(); }

  // Choices of the user (dialogs). Where no one can answer they answer no.
  bool ChooseColorA(QColor* color);
  bool ChooseFontA(panekit::LogFont& font, QColor& color, int& pointSize);
  bool ChooseChildFont();
  bool ChoosePalette();

  // Messages and reports, identified by the window's caption. The formats are
  // the caller's own texts; the composed text is shown as it stands.
  void Msg(const char* format, ...) const QEX_PRINTF_FORMAT(2, 3);
  void MyMsg(const char* title, const char* format, ...) const QEX_PRINTF_FORMAT(3, 4);
  void Error(int severity, const char* format, ...) const QEX_PRINTF_FORMAT(3, 4);
  void Exception(int severity, const char* format, ...) const QEX_PRINTF_FORMAT(3, 4);
  void LogMsg(const char* format, ...) const QEX_PRINTF_FORMAT(2, 3);

  // Pictures of the window: clipboard, bitmap and SVG files, printer.
  // Commands of a data window (kCommandMessage to its splitter or itself).
  static constexpr int CM_FILESAVEBITMAP = 17409;
  static constexpr int CM_SAVETOCLIP = 17411;
  static constexpr int CM_FILESAVE_EMF = 17412;
  static constexpr unsigned int kCommandMessage = 0x0111;
  // Copies the picture to the clipboard at a size: width, height as parameters.
  static constexpr unsigned int kCopyToClipMessage = 0x2402;
  // Answers the three picture commands; false for any other.
  bool EvChildCommand(int id);
  // The window's picture at its size; null while minimised.
  QImage GetWindowBitmap() const;
  // 0 when the picture went to the clipboard, 1 when not (reported).
  int Copy2Clip() const;
  // A failed write gives error (when given) the system's error number.
  bool SaveBitmap(const char* path, int* error = nullptr) const;
  // An SVG drawing of the window (its client size, in pixels), also put on the
  // clipboard; false when the file cannot be written (error, when given, the
  // system's error number).
  bool SaveMetafile(const char* path, int* error = nullptr);
  void CmSaveBitmap();
  void CmSaveMetafile();
  void CeEnableSaveBitmap(bool& enabled) const { enabled = !IsMinimised(); }
  void CeEnableSaveMetafile(bool& enabled) const { enabled = !IsMinimised(); }
  int SaveImageToClipboard();
  // Draws the window at the size ("CopyWidth" x "CopyHeight" of its profile
  // section when either is 0) into a bitmap with a one-pixel black border and
  // puts it on the clipboard. The window itself keeps its size. 0 on success.
  int CopyToClip(int width, int height);
  // The window drawn into the painter as if its client area were the area
  // (copies, printing); the window on screen keeps its size.
  void PaintInto(QPainter& dc, QRect& area, bool erase);
  // 0 on success; -10 when there is no clipboard.
  int CopyStringToClipboard(const std::string& text) const;
  // The printer the user chose in the print dialog, or null.
  std::unique_ptr<QPrinter> GetPrinterDC();
  // The printer that dialog starts from: its page is the one PrintSomePages
  // prints on unless the user changes it.
  static std::unique_ptr<QPrinter> NewPagePrinter();
  // True when the window's print command prints the window's picture itself
  // (PrintSomePages) in place of the workbench's print-out.
  virtual bool PrintsOwnPage() const { return false; }
  // False for a window that the workbench's Print and Print Preview do not
  // serve: they are disabled while it is the current window.
  virtual bool OffersPrint() const { return true; }
  // The window's picture stretched onto a page of that size.
  void PageGDICalls(QPainter& dc, int width, int height);
  // The window's picture for a page of that shape (laid out for it, without
  // its scroll bars).
  QImage PagePicture(int pageWidth, int pageHeight);
  // Prints the window on one page; true when cancelled or failed.
  bool PrintSomePages();

  // Screen resolution: bitmaps for 100 DPI and more have the identifier + 4096.
  static int GetDPI();
  static int DPI_AWARE_BMP_ID(int bitmapId);
  static int DPI_AWARE_BMP_ID(int bitmapId, int dpi);
  static int ScaleFrom96DPI(int length);
  static int ScaleFrom96DPI(int length, int dpi);
  // The font height for a size at the window's share of the screen height.
  int ScaleFont(panekit::LogFont& font, int size) const;
  double GetFontScaling() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  bool IsMinimised() const;
  void WatchHost();
  // The host frame became the active MDI child: the window takes over the
  // toolbars and the status line, as it does when it takes the focus (a
  // click on the frame's title can leave the focus in its side bar).
  void HostActivated();

  // Gadgets made by derived windows (CreateGadgets) for the second and third
  // toolbars and the first; the window deletes them.
  std::map<int, std::unique_ptr<QAction>> m_Gadgets2;
  std::map<int, std::unique_ptr<QAction>> m_Gadgets3;
  std::vector<std::unique_ptr<QAction>> m_GadgetList;

  bool m_bFirstPaint = true;
  bool m_bFirstFocus = false;
  int m_PalIndex = 2;
  double m_XScale = 0.0;
  double m_YScale = 0.0;
  QRect m_ClientRect;
  QColor m_BkColor = QColor(255, 255, 255);
  QColor m_FontColor = QColor(0, 0, 0);
  panekit::LogFont m_ChildFont;
  int m_FontPointSize = 8;
  bool m_bWaitCursor = true;

 private:
  void Report(bool exception, int severity, const std::string& text) const;

  GlobalWindow& m_GW;
  PModule* m_Module;  // not owned
  ChildResInfo m_ResInfo;
  std::string m_Name;
  std::string m_Caption;
  std::string m_MenuText;
  std::string m_Status;
  int m_WinCode = -1;
  bool m_bClosable = false;
  bool m_bSetUp = false;
  bool m_bDestroyed = false;
  bool m_bDying = false;
  QPointer<TMyPaneSplitter> m_Splitter;  // owned
  std::unique_ptr<QMenu> m_ChildMenu;
  std::unique_ptr<PButtonGadget> m_ToolButton;
  std::array<QPointer<PToolbar>, 3> m_Toolbars;  // owned
  int m_ToolbarBottom = 0;                       // the frame's toolbar area's height with the window's bars
  QPointer<QMdiSubWindow> m_WatchedHost;
  QMetaObject::Connection m_HostActivation;
};
