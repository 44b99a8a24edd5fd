/*
 * Drives the metrics form from outside: small matrix, text and CSV files go into a temporary
 * directory, LoadFiles takes their paths, and the outcome is read back from the widgets and the
 * summed matrix. A load gives the list one row per file and adds up the matrices that fit
 * together, while the threshold box decides the icon of each row. Callbacks set on the form answer
 * its questions about files and rules, and a BoxRecorder collects the message boxes. Callbacks and
 * recorders must therefore be in place before the action they answer or observe.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/ratebench/kestrindecision.h"
#include "tools/ratebench/mainformmetrics.h"

namespace {

// A ".cm" file of the symbols A and B.
std::string CmFile(const std::string& dir, const std::string& name, const EasyMat<int>& counts,
                   std::initializer_list<const char*> symbols = {"A", "B"}) {
  // Declared before cm, which receives its address, so the alphabet is destroyed only after the
  // matrix that points to it.
  Vx::VxLogicalAlphabet a("L", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  for (const char* s : symbols) a.AddSymbol(new Vx::TLogicalSymbol<std::string>(s));
  Vx::ConfusionMatrix cm;
  cm.SetLSA(&a, false);
  // The counts have one row per symbol and one extra column at the end for abstentions, so A and B
  // go with rows such as {90, 5, 5}. EXPECT is used because ASSERT works only in functions that
  // return void.
  EXPECT_TRUE(cm.SetMatrix(counts));
  const std::string path = dir + "/" + name + ".cm";
  EXPECT_TRUE(cm.Write(path.c_str()));
  return path;
}

EasyMat<int> Rows(std::initializer_list<std::vector<int>> rows) {
  EasyMat<int> m;
  for (const auto& r : rows) m.push_back(r);
  return m;
}

// The icon number is kept as UserRole data in column 0: 0 is green, 1 yellow, 2 red. The row must
// exist, because topLevelItem returns null past the end.
int Icon(QTreeWidget* list, int row) { return list->topLevelItem(row)->data(0, Qt::UserRole).toInt(); }

// GoogleTest builds a new fixture for each test, so a threshold, callback or loaded list from one
// test does not reach the next.
class RateBench : public ::testing::Test {
 protected:
  std::string dir = qextest::MakeTempDir();
  TFormMetrics form;
};

}  // namespace

TEST_F(RateBench, TwoMatrixFilesAreTestedAndSummed) {
  EXPECT_FALSE(form.BtnView->isEnabled());
  // Strongly diagonal: every p tiny. Chance level: every p large.
  const std::string good = CmFile(dir, "good", Rows({{90, 5, 5}, {4, 92, 4}}));
  const std::string chance = CmFile(dir, "chance", Rows({{50, 50, 0}, {49, 51, 0}}));
  ASSERT_EQ(form.LoadFiles({good, chance}, TFormMetrics::ReaderCM), 0);
  ASSERT_EQ(form.lvChiSquared->topLevelItemCount(), 2);
  EXPECT_EQ(form.lvChiSquared->topLevelItem(0)->text(0).toStdString(), "good");
  EXPECT_EQ(form.lvChiSquared->headerItem()->text(3).toStdString(), "A (chi)");
  EXPECT_EQ(form.lvChiSquared->headerItem()->text(6).toStdString(), "B (p)");
  // Column 2 is the overall p-value. The expected counts are 49.5 and 50.5 in both rows, which
  // gives a chi-square of about 0.02; with one degree of freedom that is p = 0.8875. The empty
  // abstention column adds no degree of freedom.
  EXPECT_EQ(form.lvChiSquared->topLevelItem(1)->text(2).toStdString(), "0.8875");
  EXPECT_EQ(Icon(form.lvChiSquared, 0), 0);  // green
  EXPECT_EQ(Icon(form.lvChiSquared, 1), 2);  // red
  // The sum is taken cell by cell, abstentions included: 90 + 50 = 140, 5 + 50 = 55, 5 + 0 = 5.
  EXPECT_EQ(form.GetECM().GetMatrix(), Rows({{140, 55, 5}, {53, 143, 4}}));
  EXPECT_EQ(form.sgECM->item(1, 2)->text().toStdString(), "4");
  EXPECT_EQ(form.sgECM->horizontalHeaderItem(2)->text().toStdString(), "Abst.");
  EXPECT_EQ(form.ebLSA->text().toStdString(), "Logical (string) [ A B]");
  EXPECT_EQ(form.ebSSASize->text().toStdString(), "2");
  EXPECT_DOUBLE_EQ(form.GetSSA()->GetSymbolsProb().at("A"), 0.5);
  EXPECT_TRUE(form.BtnView->isEnabled());
  EXPECT_TRUE(form.BitBtnSaveConfusionMat->isEnabled());
  qextest::SaveShot(&form, "ratebench");

  // A stricter threshold changes the icons, not the sum.
  form.leThreshold->setText("1e-30");
  // Yellow, not red: at least one p-value of "good" lies below even 1e-30, and at least one does
  // not.
  EXPECT_EQ(Icon(form.lvChiSquared, 0), 1);
  EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 140);
  // A text that is not a number yet keeps the list.
  form.leThreshold->setText("0.");
  form.leThreshold->setText("x");
  EXPECT_EQ(form.lvChiSquared->topLevelItemCount(), 2);

  const std::string text = form.ListText();
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "ECM Name\tChi-square\tp-value\tA (chi)\tA (p)\tB (chi)\tB (p)");
  EXPECT_NE(text.find("\r\nchance\t"), std::string::npos);

  std::string saved = dir + "/sum.cm";
  // Supplies the path and returns true to accept it, so the save runs without a dialog. The lambda
  // holds a reference to saved, which must stay alive until the click below.
  form.SetSaveChooser([&](std::string& p) {
    p = saved;
    return true;
  });
  form.BitBtnSaveConfusionMatClick();
  Vx::ConfusionMatrix back;
  ASSERT_TRUE(back.Read(saved.c_str()));
  EXPECT_EQ(back.GetMatrix(), form.GetECM().GetMatrix());
}

TEST_F(RateBench, MatricesOfAnotherKindAreLeftOutOfTheSumByName) {
  const std::string a = CmFile(dir, "first", Rows({{1, 2, 3}, {4, 5, 6}}));
  const std::string b =
      CmFile(dir, "three", Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}), {"A", "B", "C"});
  const std::string c = CmFile(dir, "other", Rows({{1, 0, 0}, {0, 1, 0}}), {"X", "Y"});
  const std::string d = CmFile(dir, "second", Rows({{1, 1, 1}, {1, 1, 1}}));
  qextest::BoxRecorder boxes;
  // Matrices that do not fit are no load error: the result is still 0 and all four files are
  // listed. Only "first" and "second" are added, so the first cell is 1 + 1 = 2. "three" has
  // another shape, while "other" has the same shape but different symbols.
  ASSERT_EQ(form.LoadFiles({a, b, c, d}, TFormMetrics::ReaderCM), 0);
  EXPECT_EQ(form.lvChiSquared->topLevelItemCount(), 4);
  EXPECT_EQ(form.GetECM().GetMatrix(), Rows({{2, 3, 4}, {5, 6, 7}}));
  // Both refused files share one message, so a long load does not raise a box for each of them.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("three"), std::string::npos);
  EXPECT_NE(boxes.boxes[0].text.find("other"), std::string::npos);
  EXPECT_EQ(boxes.boxes[0].text.find("second"), std::string::npos);
}

TEST_F(RateBench, AFileThatCannotBeReadIsNamedAndNothingChanges) {
  const std::string good = CmFile(dir, "good", Rows({{9, 1, 0}, {1, 9, 0}}));
  ASSERT_EQ(form.LoadFiles({good}, TFormMetrics::ReaderCM), 0);
  struct Case {
    const char* name;
    const char* content;
    int reader;
  } cases[] = {
      {"broken.cm", "<confusionmatrix name='x'><row>1 2</row></confusionmatrix>", TFormMetrics::ReaderCM},
      {"three.txt", "A A\nA B C\n", TFormMetrics::ReaderSeq},
      {"shape.txt", "1 2 3 4\n", TFormMetrics::ReaderMat},
      {"header.csv", "Index,Kind\n", TFormMetrics::ReaderKestrin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    qextest::WriteFile(path, c.content);
    qextest::BoxRecorder boxes;
    // Behind a good file of the same kind the load stops as well.
    const std::vector<std::string> files = c.reader == TFormMetrics::ReaderCM
                                               ? std::vector<std::string>{good, path}
                                               : std::vector<std::string>{path};
    // For the .cm case the good file is read before the broken one. The list must still hold one
    // row afterwards and the first count must stay 9, so a load takes effect as a whole or not at
    // all.
    EXPECT_LT(form.LoadFiles(files, c.reader), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(path), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(form.lvChiSquared->topLevelItemCount(), 1);
    EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 9);
  }
  // A missing file and a threshold that is not a number.
  qextest::BoxRecorder boxes;
  EXPECT_LT(form.LoadFiles({dir + "/missing.txt"}, TFormMetrics::ReaderSeq), 0);
  // The threshold is checked on loading too: a file that loaded before is refused while the box
  // holds "abc".
  form.leThreshold->setText("abc");
  EXPECT_LT(form.LoadFiles({good}, TFormMetrics::ReaderCM), 0);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(RateBench, DecisionLogsAskForTheRuleOnceAndReportRepetitions) {
  const std::string log = dir + "/run.csv";
  qextest::WriteFile(log,
                     "Index,Kind,Rule,Asked,Classified,Reps\n1,1,R,A,A,4\n2,2,R,B,B,2\n3,2,R,A,1000,1\n");
  int asked = 0;
  form.SetRulePicker([&](const std::vector<std::string>& rules, ratebench::KestrinChoice& c) {
    ++asked;
    c.rule = rules.front();
    c.rowCol = 3;
    return 0;
  });
  qextest::BoxRecorder boxes;
  // The same log is loaded twice, which shows that the rule is asked for once per load and not
  // once per file.
  ASSERT_EQ(form.LoadFiles({log, log}, TFormMetrics::ReaderKestrin), 0);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Repetition");
  // Repetitions are added over all lines of both files: 2 * (4 + 2 + 1) = 14.
  EXPECT_EQ(boxes.boxes[0].text, "14");
  // Row/column choice 3 takes lines of Kind 1 and 2 alike. The classified value 1000 counts as an
  // abstention, so each file gives A the row {1, 0, 1}, doubled here.
  EXPECT_EQ(form.GetECM().GetMatrix(), Rows({{2, 0, 2}, {0, 2, 0}}));

  // Cancelling the rule dialog leaves the matrix, without a message.
  form.SetRulePicker([](const std::vector<std::string>&, ratebench::KestrinChoice&) { return -1; });
  // The picker's own code comes back from LoadFiles, and the recorder still holds just the
  // repetition box from before.
  EXPECT_EQ(form.LoadFiles({log}, TFormMetrics::ReaderKestrin), -1);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 2);
}

// No rule is selected at the start, so the user has to pick one even though the list is already
// filled.
TEST(DecisionRuleDialog, ListsTheRulesAndStartsOnColumns) {
  TFormKestrinSelectDecision dialog(nullptr, {"LDA", "SWLDA"});
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Decision Rule");
  EXPECT_EQ(dialog.lbRule->count(), 2);
  EXPECT_TRUE(dialog.lbRule->selectedItems().isEmpty());
  EXPECT_EQ(dialog.rgRC->checkedId(), 1);
  EXPECT_FALSE(dialog.CBBinary->isChecked());
}

TEST_F(RateBench, AThresholdThatIsNoPValueIsRefusedAndReturnStaysInTheBox) {
  ASSERT_EQ(form.LoadFiles({CmFile(dir, "good", Rows({{90, 5, 5}, {4, 92, 4}})),
                            CmFile(dir, "chance", Rows({{50, 50, 0}, {49, 51, 0}}))},
                           TFormMetrics::ReaderCM),
            0);
  // Counts the load dialogs a key would open.
  int loads = 0;
  // Returning false cancels the choice, so a stray Return would raise the counter without loading
  // anything.
  form.SetFilesChooser([&loads](std::vector<std::string>&, int&) {
    ++loads;
    return false;
  });
  form.show();
  // Focus and key events depend on an active window; without this wait focusWidget could still be
  // null.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::mouseClick(form.leThreshold, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), form.leThreshold);
  // Ctrl+A selects the old text so that the new one replaces it. The keys go to whichever widget
  // has the focus, so a box that lost it on Return would not get the next text.
  auto type = [](const char* text) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  // Texts that are no number, and numbers that are no p-value.
  const struct {
    const char* typed;
    const char* why;
  } refused[] = {
      {"abc", "\"abc\" is not a number"},
      {"-0.5", "\"-0.5\" is no p-value: it must lie between 0 and 1 (both excluded)"},
      {"0", "between 0 and 1"},
      {"1", "between 0 and 1"},
      {"1e300", "\"1e300\" is no p-value"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    qextest::BoxRecorder boxes;
    type(c.typed);
    EXPECT_EQ(loads, 0);
    // One box for the whole entry: the half-typed texts on the way, such as "-" and "-0", raise
    // none of their own.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(c.why), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(QApplication::focusWidget(), form.leThreshold);
    // The colours of the last threshold that was a p-value still hold.
    EXPECT_EQ(Icon(form.lvChiSquared, 0), 0);
    EXPECT_EQ(Icon(form.lvChiSquared, 1), 2);
  }

  // A p-value takes effect without a word, and Return still opens nothing.
  qextest::BoxRecorder boxes;
  type("0.9");
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(boxes.boxes.size(), 0u);
  // Moving the focus away ends the editing a second way, which must be just as quiet for a valid
  // threshold.
  form.BtnLoadECM->setFocus();
  EXPECT_EQ(boxes.boxes.size(), 0u);
}
