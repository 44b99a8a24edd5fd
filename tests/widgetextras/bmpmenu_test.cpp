/*
 * Checks that TBmpMenu takes over the measuring and drawing of Qt menus: a menu bar is built,
 * converted with RemapMenu, and then queried or painted. Conversion walks from the bar into its
 * submenus, leaves a record per action that ItemOf returns, and installs the painter's style on
 * the widgets. Tooltip, mnemonic and text calls come after that step. The drawing tests grab a
 * menu that was never shown and compare single pixels. Where a test has both a menu and a painter,
 * the painter is declared later and so is destroyed first.
 */
#include "widgets/widgetextras/bmpmenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <string>

#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

QAction* Command(QMenu* menu, const char* text, int id, const char* shortcut = nullptr) {
  QAction* action = widgetextras::NewCommand(menu, QString::fromUtf8(text), id);
  if (shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
  menu->addAction(action);
  return action;
}

// Fills in only the text and the item type, and passes no widget unless one is given. EXPECT_TRUE
// does not stop the caller, so a refused call is reported here and the size is still returned.
QSize Measure(TBmpMenu& painter, const QString& text, QStyleOptionMenuItem::MenuItemType type,
              const QWidget* widget = nullptr) {
  QStyleOptionMenuItem option;
  option.text = text;
  option.menuItemType = type;
  QSize size;
  EXPECT_TRUE(painter.MeasureItem(&option, widget, size));
  return size;
}

// A File menu with commands, a separator and a submenu.
struct FileMenu {
  // Members are built in declaration order, so the bar must come first, and the order below fixes
  // the positions in File: Open 0, Print 1, separator 2, Recent 3, Exit 4. The bar owns the menu
  // that addMenu makes.
  QMenuBar bar;
  QMenu* file = bar.addMenu("&File");
  QAction* open = Command(file, "&Open...", 17001, "Ctrl+O");
  QAction* print = Command(file, "&Print...", 17002, "Ctrl+P");
  QAction* separator = file->addSeparator();
  QMenu* recent = file->addMenu("&Recent");
  QAction* first = Command(recent, "&1 first.qex", 17010);
  QAction* exit = Command(file, "E&xit", 17003);
};

TEST(BmpMenu, MetricsFollowTheScreenResolution) {
  TBmpMenu small(96, nullptr);
  EXPECT_EQ(small.GetImageWidth(), 19);
  EXPECT_EQ(small.GetImageHeight(), 18);
  EXPECT_EQ(small.GetMargin(), 3);
  EXPECT_EQ(small.GetScale(), 1);
  // The height of an item with text depends on the font, so only a lower bound can be required.
  // The separator and the empty item have no glyphs to measure and are compared exactly.
  EXPECT_GE(Measure(small, "&Open\tCtrl+O", QStyleOptionMenuItem::Normal).height(), 21);
  EXPECT_EQ(Measure(small, "", QStyleOptionMenuItem::Separator), QSize(10, 6));
  EXPECT_EQ(Measure(small, "", QStyleOptionMenuItem::Normal), QSize(100, 21));

  TBmpMenu large(120, nullptr);
  EXPECT_EQ(large.GetImageWidth(), 38);
  EXPECT_EQ(large.GetMargin(), 7);
  EXPECT_GE(Measure(large, "&Open", QStyleOptionMenuItem::Normal).height(), 39);

  // The strip widens every item.
  const int before = Measure(small, "&Open", QStyleOptionMenuItem::Normal).width();
  small.SetLeftWidth(20);
  EXPECT_EQ(Measure(small, "&Open", QStyleOptionMenuItem::Normal).width(), before + 20);
  QSize size;
  // A button option has no menu item fields, so MeasureItem must answer false instead of reading
  // it as a menu item.
  QStyleOptionButton button;
  EXPECT_FALSE(small.MeasureItem(&button, nullptr, size));
}

TEST(BmpMenu, RemappingGivesEachItemItsKind) {
  FileMenu m;
  TBmpMenu painter(96, nullptr);
  QLabel notAMenu;
  EXPECT_EQ(painter.RemapMenu(nullptr, &notAMenu, false), 0);
  EXPECT_EQ(painter.RemapMenu(nullptr, &m.bar, false), 1);
  ASSERT_TRUE(painter.ItemOf(m.file->menuAction()));
  // The kind field serves two purposes: bar items, submenus and separators get a constant, while a
  // plain command stores its own id, such as 17001 for Open.
  EXPECT_EQ(painter.ItemOf(m.file->menuAction())->kind, TBmpMenuItem::kMenuBarItem);
  EXPECT_EQ(painter.ItemOf(m.recent->menuAction())->kind, TBmpMenuItem::kSubmenu);
  EXPECT_EQ(painter.ItemOf(m.separator)->kind, TBmpMenuItem::kSeparator);
  EXPECT_EQ(painter.ItemOf(m.separator)->text, "--");
  EXPECT_EQ(painter.ItemOf(m.open)->kind, 17001);
  EXPECT_EQ(painter.ItemOf(m.open)->text, "&Open...\tCtrl+O");
  EXPECT_EQ(painter.ItemOf(m.first)->kind, 17010);
  EXPECT_EQ(m.file->style(), painter.Style());
  EXPECT_EQ(m.bar.style(), painter.Style());

  // Converting again skips what was converted and reuses the records.
  const size_t records = painter.Items().size();
  // The address is kept to show that a second conversion reuses the same record, not an equal one
  // elsewhere. Close adds one record and taking out Exit drops one, so the count ends where it
  // began.
  const TBmpMenuItem* openRecord = painter.ItemOf(m.open);
  Command(m.file, "&Close", 17004);
  painter.RemapMenu(nullptr, &m.bar, false);
  EXPECT_EQ(painter.Items().size(), records + 1);
  EXPECT_EQ(painter.ItemOf(m.open), openRecord);

  // A removed item's record goes at the next conversion.
  m.file->removeAction(m.exit);
  painter.RemapMenu(nullptr, &m.bar, false);
  EXPECT_EQ(painter.Items().size(), records);

  // With flag true the top level opens submenus like any menu.
  FileMenu other;
  TBmpMenu system(96, nullptr);
  system.RemapMenu(nullptr, &other.bar, true);
  EXPECT_EQ(system.ItemOf(other.file->menuAction())->kind, TBmpMenuItem::kSubmenu);
}

TEST(BmpMenu, BitmapsComeFromTheModuleWithLightGreyTransparent) {
  PModule module("Menus");
  // The bitmap is registered as a function that returns an image, under the same id as the Open
  // command; that shared id links the picture to the item.
  module.AddBitmap(17001, [] {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    image.setPixelColor(8, 8, Qt::red);
    return image;
  });
  FileMenu m;
  TBmpMenu painter(96, &module);
  // The exclusion has to come before RemapMenu, because the conversion itself loads bitmaps: 17001
  // has its image right afterwards without an explicit load.
  painter.ExcludeBitmap(17002);
  painter.RemapMenu(nullptr, &m.bar, false);
  EXPECT_GE(painter.FindImageItem(17001), 0);
  EXPECT_GE(painter.ItemOf(m.open)->image, 0);
  EXPECT_EQ(painter.FindImageItem(17003), -1);
  EXPECT_FALSE(painter.TryToLoadBmpResource(17001)) << "loaded once";
  EXPECT_FALSE(painter.TryToLoadBmpResource(17002)) << "excluded";
  painter.IncludeBitmap(17002);
  EXPECT_FALSE(painter.TryToLoadBmpResource(17002)) << "the module has none";
}

TEST(BmpMenu, MnemonicsPickTheLowestItem) {
  FileMenu m;
  // Export is appended after Exit, so it lands at position 5 and shares the mnemonic x with Exit
  // at position 4.
  Command(m.file, "E&xport", 17005);
  TBmpMenu painter(96, nullptr);
  painter.RemapMenu(nullptr, &m.bar, false);
  const int exitPos = static_cast<int>(m.file->actions().indexOf(m.exit));
  const int exportPos = static_cast<int>(m.file->actions().indexOf(m.file->actions().back()));
  ASSERT_GT(exportPos, exitPos);
  long long result = 0;
  for (unsigned int ch : {'x', 'X'}) {
    ASSERT_TRUE(painter.FindKeyboardShortcut(ch, 0, m.file, result));
    // The result packs two values: the item's position in the low 16 bits and 2 above them. For
    // Export that is 2 * 65536 + 5 = 131077. The lowest item is the one furthest down the menu,
    // hence the larger position.
    EXPECT_EQ(result & 0xFFFF, exportPos);
    EXPECT_EQ(result >> 16, 2);
  }
  ASSERT_TRUE(painter.FindKeyboardShortcut('o', 0, m.file, result));
  EXPECT_EQ(result & 0xFFFF, 0);
  EXPECT_FALSE(painter.FindKeyboardShortcut('q', 0, m.file, result));
}

TEST(BmpMenu, TooltipsReadLikeTheMenuItem) {
  FileMenu m;
  TBmpMenu painter(96, nullptr);
  painter.RemapMenu(nullptr, &m.bar, false);
  char buffer[64];
  struct Case {
    unsigned int id;
    bool accel;
    int size;
    const char* expected;
  };
  // The mnemonic mark and the dots are dropped, and the shortcut goes into brackets. "Print
  // (Ctrl+P)" has 14 characters, so with its terminator it would fill 15 bytes exactly, and that
  // already counts as no room. With 4 bytes, two letters and the terminator use three.
  const Case cases[] = {
      {17002, true, 64, "Print (Ctrl+P)"},
      {17002, false, 64, "Print"},
      {17002, true, 15, "Print"},  // no room for the shortcut part
      {17001, true, 64, "Open (Ctrl+O)"},
      {17003, true, 64, "Exit"},
      {17002, true, 4, "Pr"},  // cut to the buffer: no shortcut part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // One painter serves all cases, so the flag is set anew each time and no case depends on the
    // one before.
    painter.SetWithAccel(c.accel);
    const int length = painter.PreGetHintText(&m.bar, c.id, buffer, c.size, TBmpMenu::htTooltip);
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size()));
  }
  // Another hint type, an unknown id and a missing window each give length 0.
  EXPECT_EQ(painter.PreGetHintText(&m.bar, 17002, buffer, 64, TBmpMenu::htStatus), 0);
  EXPECT_EQ(painter.PreGetHintText(&m.bar, 4242, buffer, 64, TBmpMenu::htTooltip), 0);
  EXPECT_EQ(painter.PreGetHintText(nullptr, 17002, buffer, 64, TBmpMenu::htTooltip), 0);
}

TEST(BmpMenu, ItemTextsAreBounded) {
  FileMenu m;
  TBmpMenu painter(96, nullptr);
  painter.RemapMenu(nullptr, &m.bar, false);
  const int pos = static_cast<int>(m.file->actions().indexOf(m.print));
  const std::string longText(500, 'P');
  // The cut text must reach both the record and the QAction; if they differed, the item would be
  // stored with one text and show another.
  ASSERT_TRUE(painter.SetMenuItemText(m.file, static_cast<unsigned>(pos), longText.c_str()));
  EXPECT_EQ(painter.ItemOf(m.print)->text, std::string(TBmpMenuItem::kMaxText, 'P'));
  EXPECT_EQ(m.print->text().size(), static_cast<qsizetype>(TBmpMenuItem::kMaxText));
  EXPECT_TRUE(painter.SetMenuItemText(m.file, static_cast<unsigned>(pos), longText.c_str())) << "unchanged";
  // Position 99 is past the end of the menu, and a separator has no text to set; both are refused.
  EXPECT_FALSE(painter.SetMenuItemText(m.file, 99, "x"));
  const int separatorPos = static_cast<int>(m.file->actions().indexOf(m.separator));
  EXPECT_FALSE(painter.SetMenuItemText(m.file, static_cast<unsigned>(separatorPos), "x"));
  // Texts read from menus are bounded too.
  Command(m.file, std::string(400, 'L').c_str(), 17020);
  painter.RemapMenu(nullptr, &m.bar, false);
  EXPECT_LE(painter.ItemOf(m.file->actions().back())->text.size(), 127u);
}

TEST(BmpMenu, DrawsTheStripImagesAndStates) {
  PModule module("Menus");
  module.AddBitmap(17001, [] {
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    return image;
  });
  FileMenu m;
  m.print->setEnabled(false);
  TBmpMenu painter(96, &module);
  painter.SetLeftWidth(20);
  painter.SetLeftString("QexStudio");
  painter.RemapMenu(nullptr, &m.bar, false);
  // The menu is never shown, so it has to be polished and sized here before actionGeometry gives
  // usable rectangles.
  m.file->ensurePolished();
  m.file->adjustSize();
  const QImage shot = m.file->grab().toImage();
  const QRect openRect = m.file->actionGeometry(m.open);
  ASSERT_GE(openRect.height(), 21);
  // The image in its cell (strip 20, then the image column).
  const QPoint imagePoint(openRect.left() + 20 + 2 + 6, openRect.center().y());
  EXPECT_EQ(shot.pixelColor(imagePoint), QColor(200, 0, 0));
  // The text column in the flat look is the light colour.
  const QColor textColumn = shot.pixelColor(openRect.right() - 3, openRect.top() + 2);
  EXPECT_EQ(textColumn, QApplication::palette().color(QPalette::Light));
  // The strip was drawn and holds the text in the highlight colour somewhere.
  ASSERT_TRUE(painter.Strip());
  bool textFound = false;
  for (int y = 0; y < 200 && !textFound; ++y)
    for (int x = 0; x < 21; ++x)
      if (painter.Strip()->pixelColor(x, y) != QColor(Qt::white)) textFound = true;
  EXPECT_TRUE(textFound);
  // An unchanged strip text keeps the drawn strip; a new one redraws it.
  painter.SetLeftString("QexStudio");
  EXPECT_TRUE(painter.Strip());
  // A new text only drops the drawn strip: Strip() is empty right after the call.
  painter.SetLeftString("EEG Viewer");
  EXPECT_FALSE(painter.Strip());

  // The disabled item's text is in the disabled colour.
  const QRect printRect = m.file->actionGeometry(m.print);
  const QColor gray = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  bool grayFound = false;
  // Starting at 45 skips the strip and the image column, 20 + 19 = 39 pixels. One exact match is
  // enough, since smoothed glyph edges blend with the background.
  for (int x = printRect.left() + 45; x < printRect.left() + 90 && !grayFound; ++x)
    for (int y = printRect.top(); y <= printRect.bottom(); ++y)
      if (shot.pixelColor(x, y) == gray) grayFound = true;
  EXPECT_TRUE(grayFound);
}

TEST(BmpMenu, TicksAndDots) {
  TBmpMenu painter(96, nullptr);
  QImage image(19, 18, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  painter.DrawCheckmark(p, 0, 0, Qt::black);
  p.end();
  // The tick bends at (6, 11) and ends at (13, 4) of the 19-pixel cell.
  EXPECT_LT(image.pixelColor(6, 11).lightness(), 128);
  // The end of the stroke may be partly blended with white, so its limit is looser than at the
  // bend.
  EXPECT_LT(image.pixelColor(13, 4).lightness(), 200);
  EXPECT_EQ(image.pixelColor(17, 16), QColor(Qt::white));

  QImage dot(19, 18, QImage::Format_RGB32);
  dot.fill(Qt::white);
  QPainter q(&dot);
  painter.DrawRadioDot(q, 2, 2, Qt::black);
  q.end();
  // The dot starts at (2, 2): the pixel 2 right and 3 down from there is filled, the one 10 right
  // and 10 down is not.
  EXPECT_EQ(dot.pixelColor(4, 5), QColor(Qt::black));
  EXPECT_EQ(dot.pixelColor(12, 12), QColor(Qt::white));
}

TEST(BmpMenu, DisabledButtonIsEmbossed) {
  TBmpMenu painter(96, nullptr);
  const QPalette pal = QApplication::palette();
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(pal.color(QPalette::Window));
  image.setPixelColor(4, 4, Qt::red);
  QPainter p(&image);
  painter.DrawDisabledButton(p, QRect(0, 0, 10, 10));
  p.end();
  // The red pixel turns dark in place, and a light copy appears one pixel right and down, at (5,
  // 5). Pixels in the window colour stay as they were.
  EXPECT_EQ(image.pixel(4, 4), pal.color(QPalette::Dark).rgb());
  EXPECT_EQ(image.pixel(5, 5), pal.color(QPalette::Light).rgb());
  EXPECT_EQ(image.pixel(1, 1), pal.color(QPalette::Window).rgb());
}

TEST(BmpMenu, MenusOutlivingThePainterDrawAsBefore) {
  FileMenu m;
  QStyle* before = m.file->style();
  {
    TBmpMenu painter(96, nullptr);
    painter.RemapMenu(nullptr, &m.bar, false);
    EXPECT_NE(m.file->style(), before);
  }
  // A widget without a style of its own reports the application's, so this shows that the painter
  // took its style off the menu when it was destroyed.
  EXPECT_EQ(m.file->style(), QApplication::style());
  m.file->grab();  // no painter left behind to call
}

// The right-most pixel of the item's text, from the item's left edge, in the
// menu as drawn; -1 when the item shows no text.
int TextRightEdge(QMenu& menu, QAction* item, int from) {
  menu.ensurePolished();
  menu.adjustSize();
  const QImage shot = menu.grab().toImage();
  const QRect r = menu.actionGeometry(item);
  // The background is read just inside the right edge, so the text must not reach that far at mid
  // height.
  const QColor background = shot.pixelColor(r.right() - 1, r.center().y());
  int edge = -1;
  for (int y = r.top() + 1; y < r.bottom(); ++y)
    for (int x = r.left() + from; x <= r.right(); ++x)
      if (shot.pixelColor(x, y) != background) edge = std::max(edge, x - r.left());
  return edge;
}

TEST(BmpMenu, ItemsAreMeasuredAsWideAsTheyAreDrawn) {
  for (int dpi : {96, 120}) {
    for (bool xp : {false, true}) {
      SCOPED_TRACE("dpi " + std::to_string(dpi) + (xp ? " flat" : " classic"));
      // Draws the same item in a menu sized for it alone or widened by a longer one. If measuring
      // came out narrower than drawing, the text would be cut in the first case and its right edge
      // would lie further left.
      auto edgeOf = [&](bool widened) {
        QMenuBar bar;
        QMenu* file = bar.addMenu("&File");
        QAction* item = Command(file, "&Close the current file", 17001);
        // A longer item widens the menu: the first one is then drawn whole.
        if (widened) Command(file, "&Close the current file and every window that it has opened", 17002);
        TBmpMenu painter(dpi, nullptr);
        painter.SetXPStyle(xp);
        painter.SetShowLines(false);
        painter.SetLeftWidth(xp ? 20 : 0);
        painter.RemapMenu(nullptr, &bar, false);
        // Right of the image column: the text only.
        return TextRightEdge(*file, item, painter.GetLeftWidth() + painter.GetImageWidth() + 8);
      };
      const int whole = edgeOf(true);
      ASSERT_GT(whole, 0);
      EXPECT_EQ(edgeOf(false), whole) << "the text is cut short";
    }
  }
}

}  // namespace
