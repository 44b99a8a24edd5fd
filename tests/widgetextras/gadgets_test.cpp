/*
 * Exercises the slider, button, text, toolbar and tree view widgets by acting on them and checking
 * both what they show and what they tell their owner. Receiver plays the owner window: it stores
 * the number and parameters of the messages sent to it, and the slider and tree tests read them
 * back after an action. The button tests register bitmap builders with a PModule under numeric
 * ids, and the buttons draw their icons from these. Owners are declared before the widgets they
 * parent, so the widgets on the stack are destroyed first and are not deleted twice.
 */
#include "widgets/widgetextras/gadgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <vector>

#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"
#include "widgets/widgetextras/treeview.h"

namespace {

// Records the window messages it receives.
class Receiver : public QWidget {
 public:
  struct Message {
    unsigned int number;
    quintptr w;
    qintptr l;
  };
  std::vector<Message> messages;

 protected:
  bool event(QEvent* event) override {
    // The cast below is valid only once this type check has passed.
    if (event->type() == widgetextras::MessageEvent::EventType()) {
      auto* m = static_cast<widgetextras::MessageEvent*>(event);
      messages.push_back({m->Message(), m->WParam(), m->LParam()});
      // A result of 1 and the return value true mark the message as handled, so QWidget never sees
      // it.
      m->SetResult(1);
      return true;
    }
    // Other events must still reach QWidget, or the window would not show and paint normally.
    return QWidget::event(event);
  }
};

QImage ClassicGlyph() {
  // A 16 x 16 toolbar bitmap in the classic colours: face, a black mark, a
  // shadow and a highlight pixel, and one red pixel.
  QImage glyph(16, 16, QImage::Format_RGB32);
  // The fill leaves pixel (0, 0) in the face colour, and the button test samples that pixel for
  // transparency.
  glyph.fill(QColor(192, 192, 192));
  glyph.setPixelColor(1, 1, Qt::black);
  glyph.setPixelColor(2, 2, QColor(128, 128, 128));
  glyph.setPixelColor(3, 3, Qt::white);
  glyph.setPixelColor(4, 4, Qt::red);
  return glyph;
}

TEST(Slider, TellsItsWindowWhereTheThumbIs) {
  Receiver window;
  // 14027 serves twice: as the slider's object name and as the number of the messages it sends to
  // its parent.
  THSliderGadget slider(&window, 14027, 100, 20, 0, 100, 100);
  EXPECT_EQ(slider.objectName(), "14027");
  EXPECT_EQ(slider.value(), 100);
  EXPECT_EQ(slider.size(), QSize(100, 20));

  // Qt reports a position change as a drag only while the slider counts as held down, so this must
  // come before setSliderPosition.
  slider.setSliderDown(true);
  slider.setSliderPosition(40);  // dragging
  // This has to be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(window.messages.empty());
  EXPECT_EQ(window.messages.back().number, 14027u);
  EXPECT_EQ(window.messages.back().w, 40u);
  EXPECT_EQ(window.messages.back().l, 0);
  slider.setSliderDown(false);  // dropped
  EXPECT_EQ(window.messages.back().w, 40u);

  // Drops the drag messages, so that the count of one below belongs to the page step alone.
  window.messages.clear();
  slider.triggerAction(QAbstractSlider::SliderPageStepSub);
  ASSERT_EQ(window.messages.size(), 1u);
  // The page size is not set here, so the message is compared with the position the slider really
  // reached instead of a fixed number.
  EXPECT_EQ(window.messages.back().w, static_cast<quintptr>(slider.sliderPosition()));
}

TEST(ButtonGadget, GlyphFollowsTheDesktopColours) {
  PModule module("Gadgets");
  module.AddBitmap(2048, ClassicGlyph);
  PButtonGadget button(&module, 2048, 9216, PButtonGadget::Command);
  EXPECT_EQ(button.GetId(), 9216);
  EXPECT_EQ(widgetextras::CommandId(&button), 9216);
  EXPECT_FALSE(button.icon().isNull());
  // Asking for 16 x 16, the glyph's own size, lets the checks use the coordinates set in
  // ClassicGlyph. The ARGB32 format keeps the alpha value that the first check reads.
  const QImage shown = button.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the face colour is transparent";
  EXPECT_EQ(shown.pixelColor(1, 1).rgb(), palette.color(QPalette::ButtonText).rgb());
  EXPECT_EQ(shown.pixelColor(2, 2).rgb(), palette.color(QPalette::Dark).rgb());
  EXPECT_EQ(shown.pixelColor(3, 3).rgb(), palette.color(QPalette::Light).rgb());
  // Red is not one of the classic greys, black or white, so it must come through the mapping
  // unchanged.
  EXPECT_EQ(shown.pixelColor(4, 4), QColor(Qt::red));
  // The glyph itself is handed out as a copy, unmapped.
  EXPECT_EQ(button.GetGlyphDib().pixelColor(0, 0), QColor(192, 192, 192));

  // Without a module there is nowhere to load bitmap 2048 from: the button still works but has a
  // null icon and a null glyph.
  PButtonGadget bare(nullptr, 2048, 1, PButtonGadget::Command);
  EXPECT_TRUE(bare.icon().isNull());
  EXPECT_TRUE(bare.GetGlyphDib().isNull());
}

TEST(ButtonGadget, ExclusiveButtonsReleaseEachOther) {
  QToolBar bar;
  PButtonGadget a(nullptr, 0, 1, PButtonGadget::Exclusive);
  PButtonGadget b(nullptr, 0, 2, PButtonGadget::Exclusive, true, PButtonGadget::Down);
  // No QActionGroup is set up, so releasing the other button is up to the gadgets that share this
  // bar.
  bar.addAction(&a);
  bar.addAction(&b);
  EXPECT_EQ(b.GetButtonState(), PButtonGadget::Down);
  a.trigger();
  EXPECT_EQ(a.GetButtonState(), PButtonGadget::Down);
  EXPECT_EQ(b.GetButtonState(), PButtonGadget::Up);
  a.trigger();  // clicking a down button keeps it down
  EXPECT_EQ(a.GetButtonState(), PButtonGadget::Down);
  // Setting the state from code must release the neighbour just as a click does.
  b.SetButtonState(PButtonGadget::Down);  // as the active window's button does
  EXPECT_EQ(a.GetButtonState(), PButtonGadget::Up);
}

TEST(ButtonGadget, UpDownButtonShowsTheGlyphOfItsState) {
  PModule module("Gadgets");
  module.AddBitmap(10, [] {
    QImage up(8, 8, QImage::Format_RGB32);
    up.fill(Qt::green);
    return up;
  });
  module.AddBitmap(11, [] {
    QImage down(8, 8, QImage::Format_RGB32);
    down.fill(Qt::blue);
    return down;
  });
  // Bitmap 10 is shown while the button is up and 11 while it is down; 500 is the command id.
  PUpDownButtonGadget button(&module, 10, 11, 500);
  // Fetches the icon afresh on each call, so a later call sees the glyph after a state change.
  // Both bitmaps are one solid colour, so a pixel near the middle is enough.
  auto shownColour = [&] { return button.icon().pixmap(8, 8).toImage().pixelColor(4, 4); };
  EXPECT_EQ(button.GetGlyphResId(), 10);
  EXPECT_EQ(shownColour(), QColor(Qt::green));
  // The resource id, the glyph copy and the icon must change together; the next three checks cover
  // one each.
  button.SetButtonState(PButtonGadget::Down);
  EXPECT_EQ(button.GetGlyphResId(), 11);
  EXPECT_EQ(button.GetGlyphDib().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(shownColour(), QColor(Qt::blue));
  button.trigger();  // clicked up again
  EXPECT_EQ(shownColour(), QColor(Qt::green));
}

TEST(TextGadget, ShowsItsText) {
  // The 12 is a width in characters: the last check wants the label at least twelve average
  // characters wide.
  PTextGadget gadget(77, PTextGadget::Recessed, PTextGadget::Right, 12, "12:00:01");
  EXPECT_EQ(gadget.GetId(), 77);
  EXPECT_EQ(gadget.Label()->text(), "12:00:01");
  gadget.SetText("<b>not markup</b>");
  EXPECT_EQ(gadget.GetText(), "<b>not markup</b>");
  // QLabel's default format would detect the tags and show bold text without them.
  EXPECT_EQ(gadget.Label()->textFormat(), Qt::PlainText);
  EXPECT_GE(gadget.Label()->minimumWidth(), 12 * gadget.Label()->fontMetrics().averageCharWidth());
}

TEST(Toolbar, ComesBackWhereItWas) {
  QMainWindow frame;
  frame.resize(640, 480);
  frame.setCentralWidget(new QLabel("centre"));
  // A child widget is visible only if its window is, so without this the isVisible() checks on the
  // bars could not succeed.
  frame.show();

  PToolbar one(&frame);
  one.addAction("only");
  one.Show();
  EXPECT_FALSE(one.isVisible()) << "one gadget stays hidden";

  PToolbar bar(&frame);
  bar.addAction("a");
  bar.addAction("b");
  bar.Show();  // never docked: the top
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(frame.toolBarArea(&bar), Qt::TopToolBarArea);

  frame.addToolBar(Qt::LeftToolBarArea, &bar);  // the user drags it to the left edge
  // Hide() must record the current edge, left in this case, because the later Show() calls return
  // the bar there and not to the top.
  bar.Hide();
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(bar.GetSavedLocation(), Qt::LeftToolBarArea);
  bar.Show();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(frame.toolBarArea(&bar), Qt::LeftToolBarArea);

  // removeToolBar also hides the bar and drops it from the frame's layout, so Show() has to add it
  // again, not just make it visible.
  frame.removeToolBar(&bar);  // taken out of the frame: it goes back to its remembered edge
  bar.Show();
  EXPECT_EQ(frame.toolBarArea(&bar), Qt::LeftToolBarArea);
}

TEST(TreeView, CheckImagesAndClickNotice) {
  Receiver owner;
  PTreeView tree(&owner, 3210, 0, 0, 200, 100);
  EXPECT_EQ(tree.GetNotifyWindow(), &owner);
  EXPECT_EQ(tree.GetNotifyMessage(), 3210);
  // The tree owns the item and deletes it, so the test must not.
  auto* item = new QTreeWidgetItem(&tree, QStringList{"Fz"});
  owner.show();
  // Each check image shows as its own box in the item's row (and no box at
  // all for NoBox), under no header.
  EXPECT_TRUE(tree.isHeaderHidden());
  std::vector<QImage> rows;
  for (int image : {PTreeView::BoxNone, PTreeView::BoxAll, PTreeView::BoxSome, PTreeView::NoBox}) {
    PTreeView::SetCheckImage(item, image);
    EXPECT_EQ(PTreeView::GetCheckImage(item), image);
    rows.push_back(tree.viewport()->grab(tree.visualItemRect(item)).toImage());
    // Compares the newest picture with the earlier ones: the first image has none to compare with,
    // the fourth has three. Each pair is thus compared once.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
      EXPECT_NE(rows[i], rows.back()) << image << " looks like " << i;
  }
  // Despite its name this is a button release, and no press is sent before it. The release alone
  // must bring exactly one notice.
  QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  // Item views take mouse input through their viewport, so the event goes there and not to the
  // tree itself.
  QApplication::sendEvent(tree.viewport(), &press);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].number, 3210u);
  EXPECT_EQ(owner.messages[0].w, 0u);
}

}  // namespace
