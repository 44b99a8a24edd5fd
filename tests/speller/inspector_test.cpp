/*
 * Checks what the confusion matrix form shows for small hand-made matrices. Matrix builds the
 * data, the form takes a pointer to it and the undo row (-1 for none), and Row reads a list line
 * back as texts. The lists and boxes are filled by UpdateECM, or by showing the form and letting
 * events run. The matrix is declared before the form, so it outlives it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include "platform/vxengine/symbols.h"
#include "spellerkit/confusionmatform.h"
#include "support/test_shots.h"

namespace {

// The counts need one row per name and one column more, for abstentions. EXPECT is used because an
// ASSERT cannot stand in a function that returns a value.
Vx::ConfusionMatrix Matrix(std::initializer_list<const char*> names, const EasyMat<int>& counts) {
  Vx::VxLogicalAlphabet lsa("L", new Vx::TLogicalSymbol<std::string>("?"),
                            new Vx::TLogicalSymbolCreator<std::string>());
  for (const char* n : names) lsa.AddSymbol(new Vx::TLogicalSymbol<std::string>(n));
  Vx::ConfusionMatrix cm;
  cm.SetName("test");
  cm.SetLSA(&lsa, false);
  EXPECT_TRUE(cm.SetMatrix(counts));
  return cm;
}

// Blank cells are dropped, so the CLASS. line compares without its empty last column, but a gap in
// the middle goes unnoticed too. Row r must exist, as topLevelItem gives null beyond the end.
std::vector<std::string> Row(QTreeWidget* list, int r) {
  std::vector<std::string> cells;
  QTreeWidgetItem* item = list->topLevelItem(r);
  for (int c = 0; c < list->columnCount(); ++c)
    if (!item->text(c).isEmpty()) cells.push_back(item->text(c).toStdString());
  return cells;
}

using Cells = std::vector<std::string>;

}  // namespace

TEST(Inspector, ViewsAndFiguresOfATwoSymbolMatrix) {
  EasyMat<int> counts;
  counts.push_back({8, 1, 1});
  counts.push_back({2, 6, 2});
  const Vx::ConfusionMatrix cm = Matrix({"A", "B"}, counts);
  TFormConfusionMat form(nullptr, &cm, -1);
  form.UpdateECM();
  EXPECT_EQ(Row(form.lvMatrix, 0), (Cells{"A", "8", "1", "1", "10"}));
  EXPECT_EQ(Row(form.lvMatrix, 1), (Cells{"B", "2", "6", "2", "10"}));
  EXPECT_EQ(Row(form.lvMatrix, 2), (Cells{"CLASS.", "10", "7", "3"}));
  // Shares of all 20 trials, not of the row: 8 / 20 = 40.00.
  EXPECT_EQ(Row(form.lvMatrix100, 0), (Cells{"A", "40.00", "5.00", "5.00", "50.00"}));
  EXPECT_EQ(Row(form.lvMatrix100, 1), (Cells{"B", "10.00", "30.00", "10.00", "50.00"}));
  EXPECT_EQ(Row(form.lvMatrix100, 2), (Cells{"CLASS.", "50.00", "35.00", "15.00"}));
  EXPECT_EQ(Row(form.lvMatrixPerSymbol, 0).back(), "100.00");
  // Misclassification: diagonal 0.00, "WRONG" the sum of the other cells.
  EXPECT_EQ(Row(form.lvMPM, 1), (Cells{"B", "20.00", "0.00", "20.00", "40.00"}));
  EXPECT_EQ(form.ebCorrectPerc->text().toStdString(), "70.00000");
  // The rates beside "[%]" are percentages: rows 8/10 and 6/10 right; true
  // negatives 6 of 8 and 8 of 9 over the decided cells.
  EXPECT_EQ(form.ebSensitivity->text().toStdString(), "70.00000");
  // A has 6 / 8 = 0.75 and B has 8 / 9 = 0.8889; their mean is 0.81944.
  EXPECT_EQ(form.ebSpecificity->text().toStdString(), "81.94444");
  EXPECT_EQ(form.ebAsked->text().toStdString(), "20");
  EXPECT_FALSE(form.ebChiSquare->text().isEmpty());
  EXPECT_EQ(form.lvLSTests->topLevelItemCount(), 2);
  // Copy: captions then rows, TAB separated, CR LF after each.
  EXPECT_EQ(form.CountsText(),
            "Input\tA\tB\tAbstentions\tASKED\r\nA\t8\t1\t1\t10\r\nB\t2\t6\t2\t10\r\nCLASS.\t10\t7\t3\r\n");
  qextest::SaveShot(&form, "inspector");
}

TEST(Inspector, EmptyMatrixShowsDashesAndLeavesCountsEmpty) {
  EasyMat<int> counts;
  counts.push_back({0, 0, 0});
  counts.push_back({0, 0, 0});
  const Vx::ConfusionMatrix cm = Matrix({"A", "B"}, counts);
  TFormConfusionMat form(nullptr, &cm, 0);
  form.UpdateECM();
  // Zero trials leave nothing to divide by, so the shares read as a dash.
  EXPECT_EQ(Row(form.lvMatrix100, 0), (Cells{"A", "-", "-", "-", "-"}));
  EXPECT_EQ(Row(form.lvMatrixPerSymbol, 1), (Cells{"B", "-", "-", "-", "-"}));
  EXPECT_TRUE(form.ebCorrectPerc->text().isEmpty());
  EXPECT_TRUE(form.ebChiSquare->text().isEmpty());
  EXPECT_EQ(form.ebESC->text().toStdString(), "***");
  // The matrix's cost counts selections per selection, unlike a code's cost.
  QString caption;
  // The caption is found through the label's buddy; without one it stays empty and the check
  // fails.
  for (QLabel* label : form.findChildren<QLabel*>())
    if (label->buddy() == form.ebESC) caption = label->text();
  EXPECT_EQ(caption, "Estimated Selection Cost (ESC) per selection");
}

// A symbol nobody was asked for has no reliability test: "-", not "NAN".
TEST(Inspector, ChiSquareOfARowWithoutTrialsReadsDash) {
  EasyMat<int> counts;
  counts.push_back({8, 1, 0, 1});
  counts.push_back({0, 0, 0, 0});
  counts.push_back({1, 2, 6, 1});
  const Vx::ConfusionMatrix cm = Matrix({"A", "B", "C"}, counts);
  TFormConfusionMat form(nullptr, &cm, -1);
  form.UpdateECM();
  // Stops here if a row is missing, since Row would read through a null item.
  ASSERT_EQ(form.lvLSTests->topLevelItemCount(), 3);
  EXPECT_EQ(Row(form.lvLSTests, 1), (Cells{"B", "-", "-"}));
  for (int r : {0, 2})
    for (std::string const& cell : Row(form.lvLSTests, r))
      EXPECT_EQ(cell.find("NAN"), std::string::npos) << cell;
  // toUpper makes the check catch the text in whatever case it is printed.
  EXPECT_EQ(form.ebChiSquare->text().toUpper().indexOf("NAN"), -1) << form.ebChiSquare->text().toStdString();
}

TEST(Inspector, UndoRowMinusOneStartsUncheckedAtTheLastRow) {
  EasyMat<int> counts;
  for (int i = 0; i < 5; ++i) counts.push_back(std::vector<int>(6, 0));
  // Row i gets 9 right and 1 wrong in the next column; the remainder by 5 sends row 4 to column 0
  // and not into the abstentions.
  for (int i = 0; i < 5; ++i) counts[i][i] = 9, counts[i][(i + 1) % 5] = 1;
  const Vx::ConfusionMatrix cm = Matrix({"a", "b", "c", "d", "e"}, counts);
  TFormConfusionMat form(nullptr, &cm, -1);
  EXPECT_FALSE(form.cbUndo->isChecked());
  // isHidden is asked because isVisible is false for a child of a form that is not shown, whatever
  // the child's own state.
  EXPECT_TRUE(form.PanelUndo->isHidden());
  EXPECT_EQ(form.udUndo->value(), 4);
  // The spin box already holds 4, but without the check mark no undo row counts.
  EXPECT_EQ(form.GetUndoIndex(), -1);
  form.cbUndo->setChecked(true);
  EXPECT_FALSE(form.PanelUndo->isHidden());
  EXPECT_EQ(form.GetUndoIndex(), 4);
}

// A wrong selection that nothing corrects has no finite cost: the cost list
// says "-" and why, never "NAN"; with the undo symbol counted the costs show.
TEST(Inspector, CostsWithoutABoundReadDashAndSayWhy) {
  EasyMat<int> counts;
  counts.push_back({8, 1, 0, 1});
  counts.push_back({0, 0, 0, 0});
  counts.push_back({1, 0, 9, 0});
  const Vx::ConfusionMatrix cm = Matrix({"A", "B", "C"}, counts);
  TFormConfusionMat form(nullptr, &cm, -1);
  form.show();
  // UpdateECM is not called here: the cost list is filled once the form is shown and events have
  // run.
  QApplication::processEvents();
  ASSERT_EQ(form.lvCostVector->topLevelItemCount(), 3);
  struct Case {
    int row;
    const char* cost;
    const char* why;
  } cases[] = {{0, "-", "a wrong selection of A is never corrected"},
               {1, "-", ""},
               {2, "-", "a wrong selection of C is never corrected"}};
  for (const Case& c : cases) {
    QTreeWidgetItem* item = form.lvCostVector->topLevelItem(c.row);
    EXPECT_EQ(item->text(1).toStdString(), c.cost) << c.row;
    // Row 1 has an empty reason, which find matches in any text, so its tool tip is not really
    // tested.
    EXPECT_NE(item->toolTip(1).toStdString().find(c.why), std::string::npos)
        << c.row << ": " << item->toolTip(1).toStdString();
  }
  // Undo on C: A's error is undone; C, right 9 of 10 times, undoes it.
  form.cbUndo->click();
  form.udUndo->setValue(2);
  QApplication::processEvents();
  // Row B is left out, as it has no trials to work a cost out from.
  for (int r : {0, 2}) {
    const QString cost = form.lvCostVector->topLevelItem(r)->text(1);
    EXPECT_NE(cost, "-") << r;
    EXPECT_EQ(cost.toUpper().indexOf("NAN"), -1) << r;
  }
}

// The colour runs from white at 0 to full green or red at the maximum. Half way to red, the two
// other channels hold 255 * 0.5 = 127.5, rounded to 128.
TEST(Inspector, CellColours) {
  EXPECT_EQ(TFormConfusionMat::CellColour(10, 10, true), QColor(0, 255, 0));
  EXPECT_EQ(TFormConfusionMat::CellColour(10, 10, false), QColor(255, 0, 0));
  EXPECT_EQ(TFormConfusionMat::CellColour(0, 10, true), QColor(255, 255, 255));
  EXPECT_EQ(TFormConfusionMat::CellColour(5, 10, false), QColor(255, 128, 128));
}

// Every figure box shows its whole text, and "Channel Capacity" holds the
// capacity of the channel: a binary symmetric channel with error 0.1 carries
// 1 - H(0.1) = 0.53100 bits a symbol.
TEST(Inspector, FiguresShowWholeAndTheCapacityIsFilled) {
  EasyMat<int> counts;
  counts.push_back({9, 1, 0});
  counts.push_back({1, 9, 0});
  const Vx::ConfusionMatrix cm = Matrix({"A", "B"}, counts);
  TFormConfusionMat form(nullptr, &cm, 1);
  // Widths are settled by the layout once the form is shown, so measuring must wait for the
  // events.
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.ebCapacity->text().toStdString(), "0.53100");
  for (QLineEdit* box : form.findChildren<QLineEdit*>()) {
    if (!box->isVisible() || box->text().isEmpty()) continue;
    EXPECT_GE(box->width() - 10, box->fontMetrics().horizontalAdvance(box->text()))
        << box->objectName().toStdString() << " cuts \"" << box->text().toStdString() << "\"";
    EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
  }
  qextest::SaveShot(&form, "inspector_figures");
}
