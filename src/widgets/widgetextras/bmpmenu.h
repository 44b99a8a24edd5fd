#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PModule;
class QAction;
class QMenu;
class QPainter;
class QRect;
class QStyle;
class QStyleOption;
class QWidget;

// One menu item drawn by the painter.
struct TBmpMenuItem {
  // Kinds that are not command identifiers.
  static constexpr int kSubmenu = -2;
  static constexpr int kSeparator = -3;
  static constexpr int kMenuBarItem = -4;
  // Texts of items are kept to this many bytes.
  static constexpr size_t kMaxText = 131;

  QPointer<QWidget> menu;    // the menu or menu bar that holds the item
  QPointer<QAction> action;  // the item
  int image = -1;            // image index; for the negative kinds the kind itself
  int kind = 0;              // a command identifier (0: the item starts none), or a negative kind
  int position = 0;          // position in its menu when it was converted
  std::string text;          // the item text, the shortcut after a tab; "--" for a separator
};

// The painter of a frame's menus: the menu bar, its drop-down menus and
// submenus, and the system menus of MDI child windows. Each command item gets
// an image column with the module's bitmap of the command's identifier (or a
// tick or radio dot when checked), its text with the shortcut right-aligned,
// and, when a strip width is set, a vertical text strip along the left edge of
// the drop-down menus. Two looks: flat (tinted highlight with a thin frame) and
// classic (raised and sunken frames).
//
// Converting a menu (RemapMenu) hands its drawing to the painter; items
// converted earlier are skipped, so converting again picks up only new items.
// The painter is owned by its frame window and outlives no menu it draws: when
// it goes, its menus fall back to the desktop's own drawing.
class TBmpMenu {
 public:
  // Hint kinds; only tooltips are answered.
  enum THintText { htStatus = 1, htTooltip = 2, htUserDefined = 3 };

  TBmpMenu(int dpi, PModule* module);
  ~TBmpMenu();
  TBmpMenu(const TBmpMenu&) = delete;
  TBmpMenu& operator=(const TBmpMenu&) = delete;

  // Converts the menu (a QMenu or QMenuBar) and all its submenus. A module
  // replaces the stored one. With flag false the items of the top level open
  // drop-down menus of a menu bar. 0 when the widget is not a menu, else 1.
  int RemapMenu(PModule* module, QWidget* menu, bool flag);

  // Paints one item of a converted menu, or measures it; false when the
  // option is not a menu item of a converted menu (the desktop style then
  // draws it).
  bool DrawItem(QPainter* painter, const QStyleOption* option, const QWidget* widget);
  bool MeasureItem(const QStyleOption* option, const QWidget* widget, QSize& size);

  // Mnemonic look-up: the item whose text has "&" followed by the character
  // (letter case ignored); the lowest such item wins. On true result holds the
  // item position in the low word and 2 (execute) in the high word.
  bool FindKeyboardShortcut(unsigned int ch, unsigned int flags, QWidget* menu, long long& result);

  // The tooltip text of a command from its menu item: "&Print...", tab,
  // "Ctrl+P" gives "Print (Ctrl+P)". Written into buffer (at most size bytes
  // with the terminator); its length, 0 when the command has no item.
  int PreGetHintText(QWidget* menu, unsigned int id, char* buffer, int size, THintText kind);

  void SetXPStyle(bool xp) { m_xp = xp; }
  bool GetXPStyle() const { return m_xp; }
  // A changed text makes the strip be drawn again.
  void SetLeftString(const char* text);
  const std::string& GetLeftString() const { return m_leftString; }
  void SetLeftWidth(int width) { m_leftWidth = width < 0 ? 0 : width; }
  int GetLeftWidth() const { return m_leftWidth; }
  void SetShowLines(bool show) { m_lines = show; }
  bool GetShowLines() const { return m_lines; }
  bool IsDrawRecessed() const { return m_recessed; }
  void SetDrawRecessed(bool recessed) { m_recessed = recessed; }
  bool IsWithAccel() const { return m_withAccel; }
  void SetWithAccel(bool withAccel) { m_withAccel = withAccel; }
  bool IsBackBitmap() const { return m_backBitmapOn; }
  // Loads the module's bitmap as the background tiled under the items; 0 drops it.
  bool SetBackBitmap(unsigned int resId);

  void ExcludeBitmap(unsigned int id);
  void IncludeBitmap(unsigned int id);
  // Loads the module's bitmap of the command into the image list (light grey
  // 192, 192, 192 is transparent); false when none was loaded.
  bool TryToLoadBmpResource(unsigned int id);
  int FindImageItem(int id) const;
  void AddImageItem(int imageIndex, uint16_t id);

  // The record of that menu, kind, position and text, made when missing.
  TBmpMenuItem* AddMenuItem(QWidget* menu, QAction* action, const char* text, int kind,
                            unsigned int position);
  // Changes the text of a converted item (cut to TBmpMenuItem::kMaxText
  // bytes); false when the item is not converted.
  bool SetMenuItemText(QWidget* menu, unsigned int position, const char* text);
  void SyncronizeAllMenuItems();
  void RemapMenuRecursiv(QWidget* menu);

  void DrawCheckmark(QPainter& painter, int x, int y, const QColor& color);
  void DrawRadioDot(QPainter& painter, int x, int y, const QColor& color);
  // Draws what the rectangle holds embossed: a highlight copy one pixel down
  // and right under a shadow-coloured copy.
  void DrawDisabledButton(QPainter& painter, const QRect& rect);

  int GetImageWidth() const { return m_imageWidth; }
  int GetImageHeight() const { return m_imageHeight; }
  int GetMargin() const { return m_margin; }
  int GetScale() const { return m_scale; }
  PModule* GetModule() const { return m_module; }
  const std::list<std::unique_ptr<TBmpMenuItem>>& Items() const { return m_items; }
  // The record of a converted item, or null.
  TBmpMenuItem* ItemOf(const QAction* action) const;
  // The style that draws converted menus.
  QStyle* Style() const;
  // The drawn strip, once drawn (null before).
  const QImage* Strip() const { return m_stripDrawn ? &m_strip : nullptr; }

 private:
  class MenuStyle;
  friend class MenuStyle;

  struct Colors;
  Colors ItemColors(const QStyleOption* option, bool selected, bool disabled) const;
  void DrawStrip(QPainter& painter, const QRect& stripRect);
  void MakeStrip();
  bool IsConverted(const QAction* action) const;
  void Convert(QWidget* menu, QAction* action, int kind, int position, const std::string& text);
  void RemapLevel(QWidget* menu, int depth);
  void ForgetAll();

  bool m_withAccel = true;
  bool m_recessed = true;
  bool m_remapFlag = false;
  bool m_backBitmapOn = false;
  bool m_xp = true;
  bool m_lines = true;
  std::vector<QImage> m_images;  // the image list
  QImage m_backBitmap;
  QImage m_strip;
  bool m_stripDrawn = false;
  QColor m_face;
  QColor m_xpHighlight;
  PModule* m_module;  // not owned
  std::vector<unsigned int> m_excluded;
  std::list<std::unique_ptr<TBmpMenuItem>> m_items;
  std::list<std::pair<int, uint16_t>> m_imageTable;
  std::string m_leftString;
  int m_leftWidth = 0;
  int m_imageWidth;
  int m_imageHeight;
  int m_margin;
  int m_scale;
  std::unique_ptr<MenuStyle> m_style;
  std::vector<QPointer<QWidget>> m_styled;  // menus whose style is the painter's
};
