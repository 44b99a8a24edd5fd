// The event-type display dialog: editing the selected rows, the class filter,
// the shared values shown for a selection, OK and Cancel.
#include "formkit/events/navigshowhide.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/events/eventtypes.h"

namespace {

struct Types {
  XEventType spotA{"Stim", Event::Class::Spot, 0, ""};
  XEventType spotB{"Resp", Event::Class::Spot, 0, ""};
  XEventType state{"Artifact", Event::Class::State, 0, ""};
  XEventType other{"Misc", Event::Class::Unknown, 0, ""};
  DrawAttrMap table;
  Types() {
    table[&spotA] = DrawAttr(32768, -50, 50);
    table[&spotB] = DrawAttr(255, 10, 50);
    table[&state] = DrawAttr(16711680, -80, -20);
    table[&other] = DrawAttr(4210752, 0, 100);
  }
};

QTreeWidgetItem* Row(TNavigShowHideForm& f, char const* name) {
  auto found = f.lvEvTypes->findItems(name, Qt::MatchExactly, TNavigShowHideForm::ColName);
  return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

TEST(NavigShowHideForm, TypingSetsEverySelectedRowAndOkGivesTheCopyBack) {
  Types t;
  const DrawAttrMap before = t.table;
  TNavigShowHideForm f(nullptr, &t.table);
  ASSERT_EQ(f.lvEvTypes->topLevelItemCount(), 4);
  EXPECT_EQ(Row(f, "Artifact")->text(TNavigShowHideForm::ColType), "State");
  EXPECT_EQ(Row(f, "Resp")->text(TNavigShowHideForm::ColStart), "10 %");
  // Nothing selected: typing changes nothing.
  f.leStartPos->setText("77");
  EXPECT_EQ(f.WorkingCopy().at(&t.spotA).StartYPerc, -50);

  // Two rows with different starts: the up-down hides and the edit empties.
  Row(f, "Stim")->setSelected(true);
  Row(f, "Resp")->setSelected(true);
  EXPECT_FALSE(f.udStartPos->isVisibleTo(&f));
  EXPECT_TRUE(f.leStartPos->text().isEmpty());
  EXPECT_EQ(f.leStopPos->text(), "50");  // they share the stop
  EXPECT_EQ(f.GetShownColor(), TNavigShowHideForm::kNoColor);
  f.leStartPos->setText("30");
  for (auto* type : {&t.spotA, &t.spotB}) EXPECT_EQ(f.WorkingCopy().at(type).StartYPerc, 30);
  EXPECT_EQ(Row(f, "Stim")->text(TNavigShowHideForm::ColStart), "30 %");
  EXPECT_EQ(Row(f, "Resp")->text(TNavigShowHideForm::ColStart), "30 %");
  f.cbDisplay->click();
  f.ApplyColor(0x123456);
  EXPECT_EQ(f.WorkingCopy().at(&t.spotA).Color, 0x123456u);
  for (auto const& [type, attr] : t.table) EXPECT_TRUE(attr.SameValues(before.at(type))) << "waits for OK";
  qextest::SaveShot(&f, "navigshowhide_form");
  f.ButOK();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(t.table.at(&t.spotA).StartYPerc, 30);
  EXPECT_EQ(t.table.at(&t.spotB).Color, 0x123456u);
  EXPECT_TRUE(t.table.at(&t.state).SameValues(before.at(&t.state)));
}

TEST(NavigShowHideForm, FilterSelectsByClassAndSelectionsShowSharedValues) {
  Types t;
  TNavigShowHideForm f(nullptr, &t.table);
  f.CBSpot->setChecked(true);
  f.CBSpotClick();
  EXPECT_TRUE(Row(f, "Stim")->isSelected());
  EXPECT_TRUE(Row(f, "Resp")->isSelected());
  EXPECT_FALSE(Row(f, "Artifact")->isSelected());
  EXPECT_FALSE(Row(f, "Misc")->isSelected());
  EXPECT_EQ(f.cbDisplay->checkState(), Qt::Checked);
  f.CBState->setChecked(true);
  f.CBSpot->setChecked(false);
  f.CBStateClick();
  EXPECT_FALSE(Row(f, "Stim")->isSelected());
  EXPECT_TRUE(Row(f, "Artifact")->isSelected());
  EXPECT_FALSE(Row(f, "Misc")->isSelected());
  // One row: its colour, its positions with the up-down shown.
  EXPECT_EQ(f.GetShownColor(), 16711680u);
  EXPECT_TRUE(f.udStartPos->isVisibleTo(&f));
  EXPECT_EQ(f.leStartPos->text(), "-80");
  // No row: grayed, empty, no colour.
  f.lvEvTypes->clearSelection();
  EXPECT_EQ(f.cbDisplay->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(f.leStopPos->text().isEmpty());
  EXPECT_EQ(f.GetShownColor(), TNavigShowHideForm::kNoColor);
}

TEST(NavigShowHideForm, CancelLeavesTheTableAndItsPensAndOkWithoutEditsDropsPens) {
  Types t;
  QPen const* pen = &t.table.at(&t.spotA).GetPen();
  {
    TNavigShowHideForm f(nullptr, &t.table);
    Row(f, "Stim")->setSelected(true);
    f.leStartPos->setText("1");
    f.reject();
  }
  EXPECT_EQ(t.table.at(&t.spotA).StartYPerc, -50);
  EXPECT_EQ(t.table.at(&t.spotA).Pen.get(), pen);
  const DrawAttrMap before = t.table;
  TNavigShowHideForm f(nullptr, &t.table);
  f.ButOK();
  for (auto const& [type, attr] : t.table) {
    EXPECT_TRUE(attr.SameValues(before.at(type)));
    EXPECT_EQ(attr.Pen, nullptr);
  }
}

// Texts that are no position are refused in words at OK, with the dialog
// left open and neither the table nor the cells taking them.
TEST(NavigShowHideForm, PositionsThatAreNoWholeNumberInRangeAreRefused) {
  qextest::BoxRecorder boxes;
  Types t;
  TNavigShowHideForm f(nullptr, &t.table);
  Row(f, "Stim")->setSelected(true);
  struct Case {
    QLineEdit* edit;
    QString typed;
    int column;
    const char* said;
  } const cases[] = {
      {f.leStartPos, "abc", TNavigShowHideForm::ColStart,
       "Start Pos [%]: \"abc\" is not a whole number from -100 to 200."},
      {f.leStopPos, "500", TNavigShowHideForm::ColStop,
       "Stop Pos [%]: \"500\" is not a whole number from -100 to 200."},
      {f.leStopPos, "25x", TNavigShowHideForm::ColStop, "\"25x\" is not a whole number"},
  };
  QTimer::singleShot(0, &f, [&] {
    for (Case const& c : cases) {
      boxes.boxes.clear();
      ASSERT_TRUE(qextest::ClickToFocus(c.edit));
      qextest::TypeAtFocus(c.typed);
      EXPECT_TRUE(f.isVisible()) << c.typed.toStdString();
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.typed.toStdString();
      EXPECT_NE(boxes.boxes[0].text.find(c.said), std::string::npos) << boxes.boxes[0].text;
      // The cell shows what the table holds, never the refused text.
      DrawAttr const& held = f.WorkingCopy().at(&t.spotA);
      const int value = c.column == TNavigShowHideForm::ColStart ? held.StartYPerc : held.StopYPerc;
      EXPECT_EQ(Row(f, "Stim")->text(c.column), QString::number(value) + " %") << c.typed.toStdString();
      EXPECT_GE(value, -100);
      EXPECT_LE(value, 200);
      // The refused edit has the focus again: a position retyped over it.
      qextest::TypeAtFocus("-50", Qt::Key_unknown);
    }
    // A position within the range goes through.
    ASSERT_TRUE(qextest::ClickToFocus(f.leStopPos));
    qextest::TypeAtFocus("150");
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
  EXPECT_EQ(t.table.at(&t.spotA).StopYPerc, 150);
  EXPECT_EQ(t.table.at(&t.spotA).StartYPerc, -50);
  EXPECT_EQ(Row(f, "Stim"), nullptr) << "OK empties the list";
}

// A position typed and confirmed with Enter, as a user does, closes the
// dialog with OK and gives it back; the colour dialog does not open.
TEST(NavigShowHideForm, EnterAfterTypingAPositionConfirms) {
  Types t;
  TNavigShowHideForm f(nullptr, &t.table);
  Row(f, "Stim")->setSelected(true);
  bool colour = false;
  qextest::AnswerLater<QColorDialog>(
      [&](QColorDialog* d) {
        colour = true;
        d->reject();
        QTimer::singleShot(0, &f, &QDialog::reject);
      },
      10);
  QTimer::singleShot(0, &f, [&f] {
    f.leStartPos->setFocus();
    f.leStartPos->selectAll();
    QTest::keyClicks(f.leStartPos, "40");
    QTest::keyClick(f.leStartPos, Qt::Key_Return);
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
  EXPECT_FALSE(colour);
  EXPECT_EQ(t.table.at(&t.spotA).StartYPerc, 40);
}

// A 500 typed is refused at OK; the user then picks another row and presses
// OK: the first row keeps the position it had, not the 50 typed on the way
// to 500. The caption names the dialog.
TEST(NavigShowHideForm, ARefusedPositionLeftForAnotherRowIsNotStored) {
  qextest::BoxRecorder boxes;
  Types t;
  TNavigShowHideForm f(nullptr, &t.table);
  EXPECT_EQ(f.windowTitle(), "Show/Hide");
  Row(f, "Stim")->setSelected(true);
  QTimer::singleShot(0, &f, [&] {
    ASSERT_TRUE(qextest::ClickToFocus(f.leStartPos));
    qextest::TypeAtFocus("500");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Row(f, "Stim")->text(TNavigShowHideForm::ColStart), "-50 %");
    QTreeWidgetItem* other = Row(f, "Resp");
    const QRect cell = f.lvEvTypes->visualItemRect(other);
    QTest::mouseClick(f.lvEvTypes->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    ASSERT_TRUE(other->isSelected());
    ASSERT_FALSE(Row(f, "Stim")->isSelected());
    QTest::mouseClick(f.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(t.table.at(&t.spotA).StartYPerc, -50);
}
