/*
 * Draws and measures menu items through a proxy style, with an image column, an optional strip of
 * text down the left side and an optional tiled background. RemapMenu drops stale records, then
 * RemapLevel walks the tree and Convert gives items a TBmpMenuItem and their menu the style. From
 * then on Qt calls MenuStyle, which gets sizes from MeasureItem and pixels from DrawItem; items
 * without a record are drawn by the desktop style. The records live in m_items, and an action's
 * property holds only the address of its record, which ItemOf checks before use. Images are kept
 * in m_images and found by command through m_imageTable.
 */
#include "widgets/widgetextras/bmpmenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/os/muldiv.h"
#include "syscore/textconv.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// The painter's record of a converted item, kept on the item itself.
constexpr char kItemProperty[] = "qexBmpMenuItem";
// Texts are read from the menus as at most 127 bytes.
constexpr size_t kReadText = 127;
// Height of the drawn strip.
constexpr int kStripHeight = 1800;
// The item text stands this far right of the image column (besides the margin)
// and this far left of the item's right edge.
constexpr int kTextIndent = 2;
constexpr int kTextRightInset = 15;

// The label and the accelerator of an item text: split at the first tab, or
// else the first backspace.
std::pair<QString, QString> SplitAccelerator(const QString& text) {
  qsizetype split = text.indexOf('\t');
  if (split < 0) split = text.indexOf('\b');
  if (split < 0) return {text, QString()};
  // "Save\tCtrl+S" splits at 4 into "Save" and "Ctrl+S"; the separating character belongs to
  // neither part.
  return {text.left(split), text.mid(split + 1)};
}

// Null gives false, because a dynamic_cast of a null pointer is null; RemapMenu and PreGetHintText
// rely on that for a menu that does not exist.
bool IsMenu(const QWidget* w) { return dynamic_cast<const QMenu*>(w) || dynamic_cast<const QMenuBar*>(w); }

QList<QAction*> ActionsOf(const QWidget* menu) { return menu ? menu->actions() : QList<QAction*>(); }

// The item text as the menu shows it: the label, and the shortcut after a tab.
std::string ReadText(const QAction* action) {
  std::string text = action->text().toStdString();
  const QKeySequence shortcut = action->shortcut();
  if (!shortcut.isEmpty()) text += "\t" + shortcut.toString(QKeySequence::NativeText).toStdString();
  syscore::CutUtf8(text, kReadText);
  return text;
}

// Keeps the alpha of each pixel and replaces its colour, so soft edges survive in the one-coloured
// shape. The format without premultiplied alpha is needed for that: there the colour can be set
// without regard to the alpha.
QImage Silhouette(const QImage& image, const QColor& color) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb c = color.rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] = (static_cast<QRgb>(qAlpha(line[x])) << 24) | c;
  }
  return out;
}

// Measuring and drawing both take their font from here, so the measured widths fit the drawn text.
QFont MenuFont(bool bold) {
  QFont font = QApplication::font("QMenu");
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

}  // namespace

// The desktop style with the painter drawing and measuring the items of the
// menus it was given to.
class TBmpMenu::MenuStyle : public QProxyStyle {
 public:
  // The base style is created by name. Handing over the application's style object would not do,
  // since QProxyStyle takes ownership of the style it is given.
  explicit MenuStyle(TBmpMenu* owner) : QProxyStyle(QApplication::style()->name()), m_owner(owner) {}

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if ((element == CE_MenuItem || element == CE_MenuBarItem) && m_owner->DrawItem(painter, option, widget))
      return;
    // The area without items gets the same face colour as the panel, or the desktop's own
    // background would show beside the items.
    if (element == CE_MenuEmptyArea || element == CE_MenuBarEmptyArea) {
      painter->fillRect(option->rect, m_owner->m_face);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
      // The frame alone draws only the outline; a fill there could cover what the panel already
      // holds.
      if (element == PE_PanelMenu) painter->fillRect(option->rect, m_owner->m_face);
      painter->setPen(option->palette.color(QPalette::Dark));
      // drawRect with a one-pixel pen reaches one pixel past the width and height, so the
      // rectangle is made smaller to keep the right and bottom lines inside.
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      return;
    }
    if (element == PE_PanelMenuBar) {
      painter->fillRect(option->rect, m_owner->m_face);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    if (type == CT_MenuItem || type == CT_MenuBarItem) {
      QSize size;
      if (m_owner->MeasureItem(option, widget, size)) return size;
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The items reach the menu's edges, so the strip runs down its whole side.
    if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
    // Room for the one-pixel outline that drawPrimitive draws.
    if (metric == PM_MenuPanelWidth) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  TBmpMenu* m_owner;
};

// The colours of one item in one state. The first four are the fills and the text colour chosen by
// ItemColors; the rest are the face and palette values, which the choice and the edges use.
struct TBmpMenu::Colors {
  QColor imageBg, textBg, text, strip;
  QColor face, hilight3d, shadow, highlight, highlightText, menuText, grayText, caption;
};

TBmpMenu::TBmpMenu(int dpi, PModule* module) : m_module(module) {
  // Above 100 dpi the image sizes double. The margin is an integer division: 19 / 5 gives 3, and
  // 38 / 5 gives 7.
  const bool large = dpi > 100;
  m_imageWidth = large ? 38 : 19;
  m_imageHeight = large ? 36 : 18;
  m_margin = m_imageWidth / 5;
  m_scale = large ? 2 : 1;
  const QPalette palette = QApplication::palette();
  m_face = palette.color(QPalette::Window);
  m_xpHighlight = HLS_TRANSFORM(palette.color(QPalette::Highlight), 70, -57);
  m_style = std::make_unique<MenuStyle>(this);
}

TBmpMenu::~TBmpMenu() { ForgetAll(); }

// A widget does not own the style set on it, so a menu left with m_style would hold a dangling
// pointer once the painter is gone. The comparison with m_style leaves alone a menu that has been
// given another style since, and the QPointer skips menus already deleted.
void TBmpMenu::ForgetAll() {
  // Menus that outlive the painter go back to the desktop's drawing.
  for (const auto& item : m_items)
    if (item->action) item->action->setProperty(kItemProperty, QVariant());
  for (const QPointer<QWidget>& menu : m_styled)
    if (menu && menu->style() == m_style.get()) menu->setStyle(nullptr);
  m_styled.clear();
  m_items.clear();
  // The table holds indexes into m_images, so the two are emptied together.
  m_imageTable.clear();
  m_images.clear();
}

QStyle* TBmpMenu::Style() const { return m_style.get(); }

// The address stored on the action is only compared with the records in m_items and not followed
// before it matches, so a number left from an erased record gives null. The action is compared
// too, because a new record may lie at an old address.
TBmpMenuItem* TBmpMenu::ItemOf(const QAction* action) const {
  if (!action) return nullptr;
  const QVariant v = action->property(kItemProperty);
  if (!v.isValid()) return nullptr;
  auto* record = reinterpret_cast<TBmpMenuItem*>(v.value<quintptr>());
  for (const auto& item : m_items)
    if (item.get() == record && item->action == action) return record;
  return nullptr;
}

bool TBmpMenu::IsConverted(const QAction* action) const { return ItemOf(action) != nullptr; }

// --- records ---------------------------------------------------------------------

int TBmpMenu::FindImageItem(int id) const {
  for (const auto& [index, command] : m_imageTable)
    if (command == id) return index;
  // DrawItem treats a negative index as an item without an image.
  return -1;
}

void TBmpMenu::AddImageItem(int imageIndex, uint16_t id) {
  if (imageIndex >= 0) m_imageTable.emplace_back(imageIndex, id);
}

// Stops later loading only: an image already in the list is still found for the command.
void TBmpMenu::ExcludeBitmap(unsigned int id) {
  if (std::find(m_excluded.begin(), m_excluded.end(), id) == m_excluded.end()) m_excluded.push_back(id);
}

void TBmpMenu::IncludeBitmap(unsigned int id) {
  m_excluded.erase(std::remove(m_excluded.begin(), m_excluded.end(), id), m_excluded.end());
}

// True only when a new image joined the list. False can mean no module, an excluded command, an
// image already there or no bitmap, so RemapLevel asks further before it falls back on the
// action's icon.
bool TBmpMenu::TryToLoadBmpResource(unsigned int id) {
  if (!m_module) return false;
  if (std::find(m_excluded.begin(), m_excluded.end(), id) != m_excluded.end()) return false;
  if (FindImageItem(static_cast<int>(id)) >= 0) return false;
  QImage bitmap = m_module->LoadBitmap(static_cast<int>(id));
  if (bitmap.isNull()) return false;
  bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Light grey is the transparent colour of menu bitmaps.
  for (int y = 0; y < bitmap.height(); ++y) {
    // The exact colour match has to come before the smooth scaling below, which would blend the
    // grey into its neighbours. Writing 0 clears the alpha together with the colour.
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xC0C0C0) line[x] = 0;
  }
  // Every image of the list has the image size: smaller bitmaps are centred,
  // larger ones scaled down.
  if (bitmap.width() > m_imageWidth || bitmap.height() > m_imageHeight)
    bitmap = bitmap.scaled(m_imageWidth, m_imageHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage cell(m_imageWidth, m_imageHeight, QImage::Format_ARGB32_Premultiplied);
  cell.fill(Qt::transparent);
  {
    QPainter p(&cell);
    // A 16 x 16 bitmap in the 19 x 18 cell lands at (1, 1): (19 - 16) / 2 and (18 - 16) / 2 are
    // both 1.
    p.drawImage((m_imageWidth - bitmap.width()) / 2, (m_imageHeight - bitmap.height()) / 2, bitmap);
  }
  m_images.push_back(cell);
  AddImageItem(static_cast<int>(m_images.size()) - 1, static_cast<uint16_t>(id));
  return true;
}

// A record with the same menu, kind, position and text is used again and pointed at the action;
// otherwise a new one is made. The text is cut before the comparison, because records hold cut
// texts and a long one would not match otherwise.
TBmpMenuItem* TBmpMenu::AddMenuItem(QWidget* menu, QAction* action, const char* text, int kind,
                                    unsigned int position) {
  std::string value = text ? text : "";
  syscore::CutUtf8(value, TBmpMenuItem::kMaxText);
  for (const auto& item : m_items) {
    if (item->menu == menu && item->kind == kind && item->position == static_cast<int>(position) &&
        item->text == value) {
      item->action = action;
      return item.get();
    }
  }
  auto record = std::make_unique<TBmpMenuItem>();
  record->menu = menu;
  record->action = action;
  record->kind = kind;
  record->position = static_cast<int>(position);
  record->text = value;
  // The index is looked up once, so a command's image must be in the list before its record is
  // made; RemapLevel loads it before it calls Convert.
  record->image = kind > 0 ? FindImageItem(kind) : kind;
  // The list holds pointers, so a record keeps its address when the list grows. The address stored
  // on the action depends on that.
  m_items.push_back(std::move(record));
  return m_items.back().get();
}

void TBmpMenu::Convert(QWidget* menu, QAction* action, int kind, int position, const std::string& text) {
  TBmpMenuItem* record = AddMenuItem(menu, action, text.c_str(), kind, static_cast<unsigned>(position));
  action->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
  // The style is set once for a menu, at its first converted item, and the menu is noted so that
  // ForgetAll can undo it.
  if (menu->style() != m_style.get()) {
    menu->setStyle(m_style.get());
    m_styled.emplace_back(menu);
  }
}

// Drops the records whose menu or action is gone or whose action has left its menu. A record that
// its action no longer refers to stays while the item is still of the same kind, and AddMenuItem
// can then use it again; for a separator it stays only while a background bitmap is on.
void TBmpMenu::SyncronizeAllMenuItems() {
  for (auto it = m_items.begin(); it != m_items.end();) {
    TBmpMenuItem& item = **it;
    bool stale = !item.menu || !item.action || !item.menu->actions().contains(item.action.data());
    if (!stale && !IsConverted(item.action)) {
      // The item was handed back to the desktop's drawing: the record goes when
      // the item changed meanwhile.
      QAction* a = item.action;
      if (item.kind >= 0)
        stale = a->menu() != nullptr || widgetextras::CommandId(a) != item.kind;
      else if (item.kind == TBmpMenuItem::kSeparator)
        stale = !m_backBitmapOn;
      else
        stale = a->menu() == nullptr;
    }
    if (stale) {
      // The action may already refer to a newer record, so the property is cleared only when it
      // names the one being erased.
      if (item.action &&
          item.action->property(kItemProperty).value<quintptr>() == reinterpret_cast<quintptr>(&item))
        item.action->setProperty(kItemProperty, QVariant());
      it = m_items.erase(it);
    } else {
      ++it;
    }
  }
}

// Cleans up first, so that RemapLevel judges items by current records; this happens even when menu
// is null or no menu, where the result is 0. A null module keeps the former one. With flag set,
// top-level items that open a submenu are recorded as ordinary submenu items instead of menu-bar
// items.
int TBmpMenu::RemapMenu(PModule* module, QWidget* menu, bool flag) {
  if (module) m_module = module;
  SyncronizeAllMenuItems();
  if (!IsMenu(menu)) return 0;
  m_remapFlag = flag;
  RemapLevel(menu, 1);
  return 1;
}

// Unlike RemapMenu this does no cleanup and uses the flag left by the last RemapMenu call.
void TBmpMenu::RemapMenuRecursiv(QWidget* menu) {
  if (IsMenu(menu)) RemapLevel(menu, 1);
}

// Goes through the items from last to first and enters a submenu even when the item that opens it
// is converted, so new entries deeper down are found. Widget actions and items with an empty text
// get no record.
void TBmpMenu::RemapLevel(QWidget* menu, int depth) {
  const QList<QAction*> actions = ActionsOf(menu);
  for (int pos = static_cast<int>(actions.size()) - 1; pos >= 0; --pos) {
    QAction* action = actions[pos];
    if (!action || dynamic_cast<QWidgetAction*>(action)) continue;
    if (QMenu* sub = action->menu()) {
      RemapLevel(sub, depth + 1);
      if (IsConverted(action)) continue;
      const std::string text = ReadText(action);
      if (text.empty()) continue;
      // Depth 1 is the menu passed to RemapMenu. With the flag off, its "File" is drawn as a
      // menu-bar item, centred and without an arrow, while a submenu inside "File" gets the arrow.
      const int kind = (!m_remapFlag && depth == 1) ? TBmpMenuItem::kMenuBarItem : TBmpMenuItem::kSubmenu;
      Convert(menu, action, kind, pos, text);
      continue;
    }
    if (IsConverted(action)) continue;
    if (action->isSeparator()) {
      Convert(menu, action, TBmpMenuItem::kSeparator, pos, "--");
      continue;
    }
    const std::string text = ReadText(action);
    if (text.empty()) continue;
    const int id = widgetextras::CommandId(action);
    if (id > 0 && !TryToLoadBmpResource(static_cast<unsigned>(id)) && FindImageItem(id) < 0 &&
        !action->icon().isNull() &&
        std::find(m_excluded.begin(), m_excluded.end(), static_cast<unsigned>(id)) == m_excluded.end()) {
      // Without a bitmap of its own the command shows the icon its action carries.
      QImage icon = action->icon().pixmap(m_imageWidth - 2 * m_scale, m_imageHeight - 2 * m_scale).toImage();
      if (!icon.isNull()) {
        // The icon was asked for one scale step smaller on each side: 17 x 16 for a 19 x 18 cell,
        // which puts an icon of that size at (1, 1).
        QImage cell(m_imageWidth, m_imageHeight, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.drawImage((m_imageWidth - icon.width()) / 2, (m_imageHeight - icon.height()) / 2, icon);
        // Painting ends before the cell is copied into the list, so the list gets the finished
        // picture.
        p.end();
        m_images.push_back(cell);
        AddImageItem(static_cast<int>(m_images.size()) - 1, static_cast<uint16_t>(id));
      }
    }
    Convert(menu, action, id, pos, text);
  }
}

// Changes the text that a converted item shows. False means that the position is past the end, the
// item is not converted or no record fits it.
bool TBmpMenu::SetMenuItemText(QWidget* menu, unsigned int position, const char* text) {
  const QList<QAction*> actions = ActionsOf(menu);
  if (position >= static_cast<unsigned>(actions.size())) return false;
  QAction* action = actions[static_cast<int>(position)];
  if (!IsConverted(action)) return false;
  TBmpMenuItem* record = nullptr;
  for (const auto& item : m_items) {
    if (item->menu != menu || item->position != static_cast<int>(position)) continue;
    // A command must still carry the identifier its record was made for. A record of negative kind
    // fits only an action with a submenu, so a separator is not matched and its text cannot be
    // set.
    if (item->kind >= 0 ? item->kind == widgetextras::CommandId(action) : action->menu() != nullptr) {
      record = item.get();
      break;
    }
  }
  if (!record) return false;
  std::string value = text ? text : "";
  syscore::CutUtf8(value, TBmpMenuItem::kMaxText);
  if (record->text == value) return true;
  // The record is brought up to date before setText, whose change event can lead the frame back
  // into RemapMenu; the item is still converted then and is passed over.
  record->text = value;
  record->action = action;
  // The menu measures the item by the action's own text.
  const size_t tab = value.find('\t');
  // "Open\tCtrl+O" gives the action "Open" only; the part after the tab stays in the record, from
  // which DrawItem takes it.
  action->setText(QString::fromStdString(tab == std::string::npos ? value : value.substr(0, tab)));
  action->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
  return true;
}

void TBmpMenu::SetLeftString(const char* text) {
  const std::string value = text ? text : "";
  if (value == m_leftString) return;
  m_leftString = value;
  // The strip is redrawn by the next DrawStrip, not here; an unchanged text returns above and
  // keeps the drawn one.
  m_stripDrawn = false;
}

bool TBmpMenu::SetBackBitmap(unsigned int resId) {
  // The old bitmap goes in any case, so identifier 0, a missing module or a failed load turns the
  // background off.
  m_backBitmap = QImage();
  m_backBitmapOn = false;
  if (resId && m_module) {
    m_backBitmap = m_module->LoadBitmap(static_cast<int>(resId));
    m_backBitmapOn = !m_backBitmap.isNull();
  }
  return m_backBitmapOn;
}

// --- look-ups ------------------------------------------------------------------------

bool TBmpMenu::FindKeyboardShortcut(unsigned int ch, unsigned int, QWidget* menu, long long& result) {
  // Only the low byte of the character counts, and both sides are put in lower case, so "&Open"
  // answers to o and to O.
  const unsigned int typed = static_cast<unsigned int>(std::tolower(static_cast<int>(ch & 0xFF)));
  const QList<QAction*> actions = ActionsOf(menu);
  // Searched from the end: when two items share a letter, the later one is found.
  for (int pos = static_cast<int>(actions.size()) - 1; pos >= 0; --pos) {
    const TBmpMenuItem* record = ItemOf(actions[pos]);
    if (!record || record->kind == TBmpMenuItem::kSeparator) continue;
    std::string text = record->text;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t amp = text.find('&');
    if (amp != std::string::npos && amp + 1 < text.size() &&
        static_cast<unsigned char>(text[amp + 1]) == typed) {
      // The position goes into the low word and 2 into the high word: position 3 gives 131072 + 3
      // = 131075. When nothing matches, result is left as it was.
      result = static_cast<long long>(pos) | (2LL << 16);
      return true;
    }
  }
  return false;
}

// Writes the tooltip of a command into buffer and returns its length without the terminating zero,
// or 0 if there is none. The menu is only checked for its type; the search runs over the records
// of every converted menu. With m_withAccel on and room enough, "&Print...\tCtrl+P" loses its dots
// and ampersand and becomes "Print (Ctrl+P)", which returns 14.
int TBmpMenu::PreGetHintText(QWidget* menu, unsigned int id, char* buffer, int size, THintText kind) {
  if (kind != htTooltip || !IsMenu(menu) || !buffer || size <= 0) return 0;
  const TBmpMenuItem* record = nullptr;
  for (const auto& item : m_items)
    if (item->kind >= 0 && item->kind == static_cast<int>(id) && id != 0) {
      record = item.get();
      break;
    }
  if (!record) return 0;
  std::string text = record->text;
  // After a cut the accelerator might be incomplete, so it is used only when the whole text
  // fitted.
  const bool whole = text.size() <= static_cast<size_t>(size - 1);
  if (!whole) syscore::CutUtf8(text, static_cast<size_t>(size - 1));
  size_t split = text.find('\t');
  if (split == std::string::npos) split = text.find('\b');
  std::string accel;
  if (split != std::string::npos) {
    if (whole && m_withAccel) accel = text.substr(split + 1);
    text.erase(split);
  }
  while (!text.empty() && text.back() == '.') text.pop_back();
  const size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  // The 3 stands for the blank and the two brackets, and the strict comparison leaves a byte for
  // the terminating zero: 5 + 6 + 3 = 14 needs a buffer of at least 15.
  if (whole && m_withAccel && !accel.empty() && text.size() + accel.size() + 3 < static_cast<size_t>(size))
    text += " (" + accel + ")";
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// --- measuring ------------------------------------------------------------------------

bool TBmpMenu::MeasureItem(const QStyleOption* option, const QWidget* widget, QSize& size) {
  // False leaves the size to the base style. No record is looked up, so items of a styled menu are
  // measured here whether converted or not.
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item) return false;
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    // DrawItem puts the two lines of a separator in rows 2 and 3 of these 6. The width is only a
    // minimum, as QMenu widens its items to the widest one.
    size = QSize(10, 6);
    return true;
  }
  const QString text = item->text;
  if (dynamic_cast<const QMenuBar*>(widget)) {
    // The text on one line, with the room the desktop leaves round menu-bar items.
    const QFontMetrics metrics(MenuFont(false));
    const QSize textSize = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    // The text is drawn centred, so this leaves 8 pixels at each side and 3 above and below.
    size = QSize(textSize.width() + 16, textSize.height() + 6);
    return true;
  }
  // Also keeps n from being zero in the division further down.
  if (text.isEmpty()) {
    size = QSize(100, m_imageHeight + 3);
    return true;
  }
  const QFontMetrics metrics(MenuFont(item->menuItemType == QStyleOptionMenuItem::DefaultItem));
  const int menuHeight = metrics.height() + 6;
  const int height = std::max(menuHeight, m_imageHeight + 3);
  const int w =
      metrics.size(Qt::TextExpandTabs | Qt::TextShowMnemonic, QString(text).replace('\t', "    ")).width();
  const int n = static_cast<int>(text.size());
  // w / n is the average width of a character, so this adds room for about three more: a text of
  // 12 characters and 120 pixels gets 30.
  int width = height + 2 + w + 3 * (w / n) + m_leftWidth + m_scale;
  if (m_xp) width += 2 * m_margin;
  // Never narrower than what drawing puts there (the classic look would cut
  // the end of a long text): strip, image column, indent, the label and the
  // right-aligned accelerator after a gap of four blanks, the right inset.
  const auto parts = SplitAccelerator(text);
  const QString& label = parts.first;
  const QString& accel = parts.second;
  // Repeats the column sums of DrawItem, so the two must be changed together. At the small image
  // size without a strip it comes to 19 + 2 + 1 + 2 + 3 + 15 = 42 pixels besides the label.
  int drawn = m_leftWidth + m_imageWidth + 2 * m_scale + 1 + kTextIndent + m_margin + kTextRightInset +
              metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic, label).width();
  if (!accel.isEmpty())
    drawn += metrics.horizontalAdvance(QStringLiteral("    ")) + metrics.horizontalAdvance(accel);
  size = QSize(std::max(width, drawn), height);
  return true;
}

// --- drawing ---------------------------------------------------------------------------

TBmpMenu::Colors TBmpMenu::ItemColors(const QStyleOption* option, bool selected, bool disabled) const {
  const QPalette& pal = option->palette;
  Colors c;
  c.face = m_face;
  c.hilight3d = pal.color(QPalette::Light);
  c.shadow = pal.color(QPalette::Dark);
  c.highlight = pal.color(QPalette::Highlight);
  c.highlightText = pal.color(QPalette::HighlightedText);
  c.menuText = pal.color(QPalette::Active, QPalette::WindowText);
  c.grayText = pal.color(QPalette::Disabled, QPalette::WindowText);
  c.caption = pal.color(QPalette::Highlight);
  // In the classic look a selected item is highlighted in its text column only and its text
  // changes colour. With m_xp both columns take the highlight and the text keeps the menu colour,
  // while a disabled item is not highlighted at all.
  if (!m_xp) {
    c.imageBg = c.face;
    c.textBg = selected ? c.highlight : c.face;
    c.text = disabled ? c.grayText : selected ? c.highlightText : c.menuText;
    c.strip = c.face;
  } else if (!disabled) {
    c.imageBg = selected ? m_xpHighlight : c.face;
    c.textBg = selected ? m_xpHighlight : c.hilight3d;
    c.text = c.menuText;
    c.strip = MergeColors(c.imageBg, c.textBg);
  } else {
    c.imageBg = c.face;
    c.textBg = c.hilight3d;
    c.text = c.grayText;
    c.strip = MergeColors(c.imageBg, c.textBg);
  }
  return c;
}

void TBmpMenu::MakeStrip() {
  m_strip = QImage(m_leftWidth + 1, kStripHeight, QImage::Format_RGB32);
  // White is neutral for the Multiply mode in DrawStrip: it leaves the item's background as it is,
  // so only the letters show.
  m_strip.fill(Qt::white);
  QPainter p(&m_strip);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(m_leftWidth + 1);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(QApplication::palette().color(QPalette::Highlight));
  // The text runs down the strip, the tops of its letters to the right.
  p.translate(2, 10);
  // The shift is set before the rotation and so counts in pixels of the strip: the baseline runs
  // down 2 pixels from the left edge, and the text begins 10 pixels from the top.
  p.rotate(90);
  p.drawText(0, 0, QString::fromStdString(m_leftString));
  m_stripDrawn = true;
}

void TBmpMenu::DrawStrip(QPainter& painter, const QRect& stripRect) {
  if (m_leftWidth <= 0 || stripRect.width() <= 0) return;
  if (!m_stripDrawn) MakeStrip();
  // The slice at the same place of the strip: the text starts near the top of
  // the menu and runs down it.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  // The same rectangle serves as target and source. An item at top 40 with height 22 takes rows 40
  // to 61, the next one starts at row 62, and the letters join across the items.
  painter.drawImage(stripRect.topLeft(), m_strip, stripRect);
  painter.restore();
}

void TBmpMenu::DrawCheckmark(QPainter& painter, int x, int y, const QColor& color) {
  const int w = m_imageWidth;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, w / 10 + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Both coordinates are tenths of the image width, which keeps the shape of the tick at both
  // image sizes. The pen follows too: 19 / 10 + 1 = 2 and 38 / 10 + 1 = 4.
  const QPoint points[3] = {QPoint(x + MulDiv(w, 1, 10), y + MulDiv(w, 4, 10)),
                            QPoint(x + MulDiv(w, 3, 10), y + MulDiv(w, 6, 10)),
                            QPoint(x + MulDiv(w, 7, 10), y + MulDiv(w, 2, 10))};
  painter.drawPolyline(points, 3);
  painter.restore();
}

void TBmpMenu::DrawRadioDot(QPainter& painter, int x, int y, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(color);
  painter.setBrush(color);
  painter.drawEllipse(QRect(x, y, m_imageWidth / 4, m_imageWidth / 3));
  painter.restore();
}

// Gives an area already painted an engraved look. Pixels that are neither face nor highlight
// colour form a mask, which is drawn in the light colour one pixel down and right and then in the
// dark colour over it. It needs a painter on a QImage or QPixmap.
void TBmpMenu::DrawDisabledButton(QPainter& painter, const QRect& rect) {
  QImage source;
  if (auto* image = dynamic_cast<QImage*>(painter.device()))
    source = image->copy(rect);
  else if (auto* pixmap = dynamic_cast<QPixmap*>(painter.device()))
    source = pixmap->toImage().copy(rect);
  if (source.isNull()) return;  // a window's pixels cannot be read back
  const QPalette pal = QApplication::palette();
  const QRgb face = m_face.rgb() & 0xFFFFFF;
  const QRgb light = pal.color(QPalette::Light).rgb() & 0xFFFFFF;
  // The mask: every pixel that is neither the face nor the highlight colour.
  QImage mask(rect.size(), QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  source = source.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const QRgb c = in[x] & 0xFFFFFF;
      // Only the alpha of the mask matters, since Silhouette replaces the colour.
      if (c != face && c != light) out[x] = 0xFF000000;
    }
  }
  // The source was copied above, so the area can be cleared now without losing the shape.
  if (!m_backBitmapOn) painter.fillRect(rect, m_xp ? m_face : pal.color(QPalette::Window));
  painter.drawImage(rect.topLeft() + QPoint(1, 1), Silhouette(mask, pal.color(QPalette::Light)));
  painter.drawImage(rect.topLeft(), Silhouette(mask, pal.color(QPalette::Dark)));
}

// Paints one converted item and returns true. False comes before anything is painted, so the base
// style can draw the item in full.
bool TBmpMenu::DrawItem(QPainter* painter, const QStyleOption* option, const QWidget* widget) {
  const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!opt || !painter || !IsMenu(widget)) return false;
  const QPalette& pal = opt->palette;
  // Follows a change of the desktop's colours; MenuStyle fills panels and empty areas with the
  // same m_face.
  if (pal.color(QPalette::Window) != m_face) m_face = pal.color(QPalette::Window);

  QAction* action = nullptr;
  // The option does not say which action it belongs to, so the action is found by the centre of
  // its rectangle.
  if (auto* menu = dynamic_cast<const QMenu*>(widget)) action = menu->actionAt(opt->rect.center());
  if (auto* bar = dynamic_cast<const QMenuBar*>(widget)) action = bar->actionAt(opt->rect.center());
  TBmpMenuItem* record = ItemOf(action);
  if (!record) return false;

  const bool selected = opt->state & QStyle::State_Selected;
  const bool disabled = !(opt->state & QStyle::State_Enabled);
  const bool checked = opt->checkType != QStyleOptionMenuItem::NotCheckable && opt->checked;
  const bool radio = opt->checkType == QStyleOptionMenuItem::Exclusive;
  const bool isDefault = opt->menuItemType == QStyleOptionMenuItem::DefaultItem;
  const Colors c = ItemColors(option, selected, disabled);

  const QRect r = opt->rect;
  const int L = m_leftWidth;
  const int W = m_imageWidth;
  const int H = m_imageHeight;
  const int S = m_scale;
  const QRect stripRect(r.left(), r.top(), L, r.height());
  // Without a strip, at image width 19 and scale 1, this column covers x 0 to 21, the image cell
  // starts at 2 and the text column at 22. QRect::right() is the last pixel inside, hence the + 1
  // below.
  const QRect imageColumn(r.left() + L, r.top(), W + 2 * S + 1, r.height());
  const QRect imageCell(r.left() + L + S + 1, r.top() + (r.height() - H) / 2, W, H);
  const QRect textColumn(imageColumn.right() + 1, r.top(), std::max(0, r.right() - imageColumn.right()),
                         r.height());

  painter->save();
  painter->setFont(MenuFont(isDefault));
  // The desktop decides whether mnemonic letters are underlined; with either flag the ampersand
  // itself is not shown.
  const int mnemonic = QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut, opt, widget)
                           ? Qt::TextShowMnemonic
                           : Qt::TextHideMnemonic;

  if (m_backBitmapOn && !m_backBitmap.isNull()) {
    painter->fillRect(r, c.face);
    const int bw = m_backBitmap.width(), bh = m_backBitmap.height();
    // The tiles lie on a grid that starts at the menu's origin, not the item's, so the pattern
    // runs on from item to item. With tiles 64 high, an item from 60 to 81 touches rows 0 and 1 of
    // the grid, and the clip cuts off the rest.
    for (int tx = r.left() / bw; tx <= r.right() / bw; ++tx)
      for (int ty = r.top() / bh; ty <= r.bottom() / bh; ++ty) {
        painter->setClipRect(r);
        painter->drawImage(tx * bw, ty * bh, m_backBitmap);
      }
    painter->setClipping(false);
  }

  if (record->kind == TBmpMenuItem::kMenuBarItem) {
    const bool hot = selected && !disabled;
    QRect textRect = r;
    painter->setPen(disabled ? c.grayText : c.menuText);
    // A hot item is shown by the highlight fill or, with m_recessed, by a sunken edge and a text
    // moved 2 right and 1 down. With a background bitmap the fills are left out, as they would
    // cover the tiles.
    if (!m_recessed) {
      if (hot) {
        if (!m_backBitmapOn) painter->fillRect(r, c.highlight);
        painter->setPen(c.highlightText);
      } else if (!m_backBitmapOn) {
        painter->fillRect(r, c.face);
      }
    } else {
      if (hot) textRect.translate(2, 1);
      if (!m_backBitmapOn) painter->fillRect(r, c.face);
    }
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine | mnemonic,
                      QString::fromStdString(record->text));
    if (m_recessed && hot) Draw3dRect(painter, r, c.shadow, c.hilight3d);
    // This branch returns early, so it has to balance the save above itself.
    painter->restore();
    return true;
  }

  if (record->kind == TBmpMenuItem::kSeparator) {
    if (!m_backBitmapOn) {
      painter->fillRect(imageColumn, c.imageBg);
      painter->fillRect(textColumn, c.textBg);
      painter->fillRect(stripRect, c.strip);
    }
    // A dark line above a light one looks like a groove. With m_xp it starts at the text column,
    // otherwise it runs under the images too, with 2 pixels free at both ends.
    const int x0 = (m_xp ? textColumn.left() : imageColumn.left()) + 2;
    const int x1 = textColumn.right() + 1 - 2;
    painter->fillRect(QRect(x0, r.top() + 2, std::max(0, x1 - x0), 1), c.shadow);
    painter->fillRect(QRect(x0, r.top() + 3, std::max(0, x1 - x0), 1), c.hilight3d);
    DrawStrip(*painter, stripRect);
  } else {
    painter->fillRect(textColumn, c.textBg);
    painter->fillRect(imageColumn, c.imageBg);
    painter->fillRect(stripRect, c.strip);

    // An item without an image shows its check as a tick or dot in the cell. One with an image
    // keeps the image, and in the classic look a sunken edge marks the check.
    const bool hasImage = record->image >= 0 && record->image < static_cast<int>(m_images.size());
    if (!hasImage) {
      if (checked) {
        if (m_recessed) Draw3dRect(painter, imageCell.adjusted(1, 1, -1, -1), c.shadow, c.hilight3d);
        if (radio)
          DrawRadioDot(*painter, imageCell.left() + 6, imageCell.top() + 5, c.menuText);
        else
          DrawCheckmark(*painter, imageCell.left() + 6, imageCell.top() + 5, c.menuText);
      }
    } else {
      const QImage& image = m_images[static_cast<size_t>(record->image)];
      if (!m_xp) {
        if (!checked && selected && !disabled)
          Draw3dRect(painter, imageColumn.adjusted(1, 0, -1, 0), c.hilight3d, c.shadow);
        else if (checked)
          Draw3dRect(painter, imageCell, c.shadow, c.hilight3d);
      }
      if (disabled) {
        painter->drawImage(imageCell.topLeft(), Silhouette(image, c.shadow));
      } else if (selected) {
        // The shadow goes one pixel down and right and the image one pixel up and left, so the
        // picture seems to rise. Disabled is tested first, so a selected disabled item stays flat.
        painter->drawImage(imageCell.topLeft() + QPoint(1, 1), Silhouette(image, c.shadow));
        painter->drawImage(imageCell.topLeft() - QPoint(1, 1), image);
      } else {
        painter->drawImage(imageCell.topLeft(), image);
      }
    }
    if (m_xp && selected && !disabled) Draw3dRect(painter, r, c.caption, c.caption);

    const QFontMetrics metrics(painter->font());
    QRect textRect = textColumn;
    // The text is drawn with AlignTop, so it is centred by moving the top of its rectangle. The
    // metrics come from the painter's font, which is bold for a default item.
    textRect.setTop(textRect.top() + (textColumn.height() - metrics.height()) / 2);
    textRect.setLeft(textRect.left() + kTextIndent + m_margin);
    textRect.setRight(textRect.right() - kTextRightInset);
    const auto parts = SplitAccelerator(QString::fromStdString(record->text));
    const QString& label = parts.first;
    const QString& accel = parts.second;
    auto drawParts = [&](const QRect& rect, const QColor& color) {
      painter->setPen(color);
      painter->drawText(
          rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | mnemonic, label);
      if (!accel.isEmpty())
        painter->drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, accel);
    };
    // The light copy is drawn first, one pixel down and right, so that the grey text lies over it
    // and looks engraved.
    if (disabled && !selected) drawParts(textRect.adjusted(1, 1, 1, 1), c.hilight3d);
    drawParts(textRect, c.text);
    if (record->kind == TBmpMenuItem::kSubmenu) {
      QStyleOption arrow(*opt);
      // The arrow takes the pixels from 13 to 5 before the right edge, inside the 15 that the text
      // leaves free.
      arrow.rect = QRect(r.right() - 13, r.top() + (r.height() - 9) / 2, 9, 9);
      // Which of the two roles colours the arrow depends on the desktop style, so both get the
      // colour of the text.
      arrow.palette.setColor(QPalette::ButtonText, c.text);
      arrow.palette.setColor(QPalette::WindowText, c.text);
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    // Comes after the fill of stripRect, because Multiply works on the background already there.
    DrawStrip(*painter, stripRect);
  }

  // Drawn after the fills, which would cover them. Each item adds its own piece, and the pieces
  // join into lines down the menu.
  if (m_lines) {
    painter->fillRect(QRect(textColumn.left(), r.top(), 1, r.height()), c.caption);
    if (L > 0) painter->fillRect(QRect(imageColumn.left(), r.top(), 1, r.height()), c.caption);
  }
  painter->restore();
  return true;
}
