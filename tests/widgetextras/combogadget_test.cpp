/*
 * Checks when the combo box reports a choice to its window and where the focus goes afterwards.
 * Receiver stands in for that window and records each message as the control's id with the chosen
 * index. Choices come from wheel events or from the activated signal, and the signal counts only
 * after showPopup.
 */
#include "widgets/widgetextras/combogadget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "widgets/widgetextras/messageevent.h"

namespace {

class Receiver : public QWidget {
 public:
  std::vector<std::pair<unsigned int, quintptr>> messages;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == widgetextras::MessageEvent::EventType()) {
      auto* m = static_cast<widgetextras::MessageEvent*>(event);
      messages.emplace_back(m->Message(), m->WParam());
      return true;
    }
    return QWidget::event(event);
  }
};

// Sends one wheel event, 120 being one notch up and -120 one down. sendEvent returns after
// delivery, so the result can be checked at once.
void Wheel(QWidget& w, int delta) {
  QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &event);
}

TEST(ComboGadget, WheelStepsOneItemAndAlwaysTells) {
  Receiver window;
  TComboBoxGadgetEx combo(&window, 14100, 0, 0, 120, 22);
  EXPECT_EQ(combo.objectName(), "14100");
  for (const char* text : {"1 sec/pg", "5 sec/pg", "10 sec/pg"}) combo.AddString(text);
  EXPECT_EQ(combo.AddString(std::string("20 sec/pg")), 3);
  combo.SetSelIndex(0);
  Wheel(combo, 120);  // up at the first item: stays, still sent
  Wheel(combo, -120);
  Wheel(combo, -120);
  combo.SetSelIndex(3);
  Wheel(combo, -120);  // down at the last item: stays
  using M = std::pair<unsigned int, quintptr>;
  // Four wheel steps give four messages; the two SetSelIndex calls add none.
  EXPECT_EQ(window.messages, (std::vector<M>{{14100, 0}, {14100, 1}, {14100, 2}, {14100, 3}}));
  EXPECT_EQ(combo.GetSelIndex(), 3);
}

TEST(ComboGadget, OnlyChoicesFromTheOpenListAreSent) {
  Receiver window;
  TComboBoxGadgetEx combo(&window, 7, 0, 0, 120, 22);
  combo.AddString("a");
  combo.AddString("b");
  Q_EMIT combo.activated(1);  // a key press on the closed list
  EXPECT_TRUE(window.messages.empty());
  combo.showPopup();
  Q_EMIT combo.activated(1);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].second, 1u);
  // Without a window to notify, neither a choice from the open list nor the wheel sends anything,
  // so the count stays at 1.
  combo.SetNotifyWindow(nullptr);
  combo.showPopup();
  Q_EMIT combo.activated(0);
  Wheel(combo, 120);
  EXPECT_EQ(window.messages.size(), 1u);
  combo.Prepare();
  EXPECT_EQ(combo.count(), 0);
}

// The list closing gives the focus back to the window it serves; the control
// hidden with its toolbar, when another window takes the focus, leaves the
// focus where it went.
TEST(ComboGadget, FocusGoesBackOnlyWhenTheListCloses) {
  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  auto* owner = new Receiver;
  owner->setFocusPolicy(Qt::StrongFocus);
  auto* other = new QLineEdit;
  auto* bar = new QWidget;
  auto* combo = new TComboBoxGadgetEx(owner, 7, 0, 0, 120, 22);
  // Moving the control to the toolbar changes its parent only; the window it serves is still
  // owner.
  combo->setParent(bar);
  combo->AddString("a");
  for (QWidget* w : {static_cast<QWidget*>(owner), static_cast<QWidget*>(other), bar}) layout->addWidget(w);
  top.show();
  QApplication::processEvents();

  other->setFocus();
  bar->hide();
  QApplication::processEvents();
  // focusWidget() tells which child was last given the focus, so the check does not need top to be
  // the active window.
  EXPECT_EQ(top.focusWidget(), other) << "hiding the toolbar took the focus";

  bar->show();
  combo->showPopup();
  combo->hidePopup();
  QApplication::processEvents();
  EXPECT_EQ(top.focusWidget(), owner);
}

}  // namespace
