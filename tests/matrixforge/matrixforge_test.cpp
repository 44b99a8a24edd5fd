#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <set>

#include "spellerkit/ecmgenerators.h"
#include "spellerkit/folderscan.h"
#include "spellerkit/toolwidgets.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/matrixforge/ecmmanualform.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"

namespace {

// An alphabet file of the first n capital letters (or "S0", "S1", ... past 26).
std::string AlphabetFile(const std::string& dir, const std::string& name, int n) {
  Vx::VxLogicalAlphabet a(name, new Vx::TLogicalSymbol<std::string>("?"),
                          new Vx::TLogicalSymbolCreator<std::string>());
  for (int i = 0; i < n; ++i)
    a.AddSymbol(new Vx::TLogicalSymbol<std::string>(i < 26 ? std::string(1, char('A' + i))
                                                           : "S" + std::to_string(i)));
  const std::string path = dir + "/" + name + ".abl";
  EXPECT_TRUE(a.Write(path.c_str()));
  return path;
}

class MatrixForge : public ::testing::Test {
 protected:
  void SetUp() override {
    Vx::ECMGenT::m_error_rate = 10;
    Vx::ECMGenT::m_indet_rate = 10;
    Vx::ECMGenT::m_trials = 1000;
    dir = qextest::MakeTempDir();
  }
  void TearDown() override {
    Vx::ECMGenT::m_error_rate = 10;
    Vx::ECMGenT::m_indet_rate = 10;
    Vx::ECMGenT::m_trials = 1000;
  }
  // Generates with the named generator; returns how many matrices were made.
  int Generate(const char* generator, bool adjust) {
    EXPECT_TRUE(form.SelectGenerator(generator));
    form.CBAdjustTrials->setChecked(adjust);
    const int before = form.GenerationCount();
    form.BitBtnGenerateClick();
    return form.GenerationCount() - before;
  }
  std::string dir;
  TMainFormConfusionMatrix form;
};

const char* const kEqual = "Equal Errors And Indet.";

}  // namespace

TEST_F(MatrixForge, LoadingAnAlphabetListsTheGeneratorsAndEnablesThem) {
  EXPECT_FALSE(form.lbMatrixGenerators->isEnabled());
  EXPECT_FALSE(form.BitBtnGenerate->isEnabled());
  EXPECT_TRUE(form.BtnLoadECM->isVisibleTo(&form));
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Five", 5)));
  EXPECT_EQ(form.ebLSA->text().toStdString(), "Five (string) [ A B C D E]");
  EXPECT_EQ(form.ebLSASize->text().toStdString(), "5");
  ASSERT_EQ(form.lbMatrixGenerators->count(), 8);
  EXPECT_EQ(form.lbMatrixGenerators->item(0)->text().toStdString(), kEqual);
  EXPECT_EQ(form.lbMatrixGenerators->item(2)->text().toStdString(), "Weighted First Best Power 3.000000");
  EXPECT_EQ(form.lbMatrixGenerators->item(7)->text().toStdString(), "Ideal");
  EXPECT_TRUE(form.BitBtnGenerate->isEnabled());
  EXPECT_TRUE(form.BitBtnEdit->isEnabled());
  form.SelectGenerator("Ideal");
  EXPECT_FALSE(form.BitBtnEdit->isEnabled());

  // A file that is no alphabet is named, and the loaded alphabet stays.
  const std::string bad = dir + "/bad.abl";
  qextest::WriteFile(bad, "not an alphabet");
  qextest::BoxRecorder boxes;
  EXPECT_FALSE(form.LoadAlphabet(bad));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(bad), std::string::npos);
  EXPECT_EQ(form.GetAlphabet()->GetName(), "Five");
  EXPECT_TRUE(form.BitBtnGenerate->isEnabled());
  qextest::SaveShot(&form, "matrixforge");
}

TEST_F(MatrixForge, TrialAdjustment) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Five", 5)));
  // Ideal is not searched; exact percentages at the set count need one matrix.
  EXPECT_EQ(Generate("Ideal", true), 1);
  EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 1);
  EXPECT_EQ(Generate(kEqual, true), 1);
  EXPECT_EQ(Vx::ECMGenT::m_trials, 1000);
  EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 800);
  // Ten trials or fewer: no search either.
  Vx::ECMGenT::m_trials = 10;
  EXPECT_EQ(Generate(kEqual, true), 1);
  Vx::ECMGenT::m_trials = 1000;

  // 27 symbols: 1000 trials give 7.8 % errors; 781 trials give rows of 780
  // (the abstentions 78.1 lose their fraction) with exactly 10 % of each.
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Many", 27)));
  EXPECT_EQ(Generate(kEqual, false), 1);
  EXPECT_EQ(form.GetECM().GetWrongCount(), 27 * 26 * 3);
  Generate(kEqual, true);
  EXPECT_EQ(Vx::ECMGenT::m_trials, 781);
  EXPECT_EQ(form.GetECM().GetWrongCount() * 10, form.GetECM().GetAskedCount());
  EXPECT_EQ(form.GetECM().GetAbstCount() * 10, form.GetECM().GetAskedCount());
}

TEST_F(MatrixForge, ASearchWithoutAnExactCountKeepsTheStartingCount) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Many", 27)));
  Vx::ECMGenT::m_error_rate = 7;  // needs a multiple of 2600 trials
  qextest::BoxRecorder boxes;
  Generate(kEqual, true);
  EXPECT_EQ(Vx::ECMGenT::m_trials, 1000);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("No trial count"), std::string::npos);
  EXPECT_EQ(form.GetECM().GetAskedVector()[0], 1000);
  EXPECT_EQ(form.GetECM().GetName(), kEqual);
}

TEST_F(MatrixForge, ANegativeCountIsRefusedAndTheMatrixStays) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Letters", 26)));
  Generate(kEqual, false);
  qextest::BoxRecorder boxes;
  Generate("Weighted First Best Power 3.000000", false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("-825"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(form.GetECM().GetName(), kEqual);
  EXPECT_EQ(form.GetECM().GetMatrix()[25][25], 800);
}

// Counts are whole numbers: one trial per symbol (or none) at 10 % of each
// leaves every row empty, which is refused in words, and the matrix stays.
TEST_F(MatrixForge, TooFewTrialsForAWholeCountAreRefusedAndTheMatrixStays) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Five", 5)));
  Generate(kEqual, false);
  for (int trials : {1, 0}) {
    SCOPED_TRACE(trials);
    Vx::ECMGenT::m_trials = trials;
    qextest::BoxRecorder boxes;
    Generate(kEqual, true);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The refusal names the button that holds the trials per symbol.
    const std::string tail = "leaves no whole trial for the symbol \"A\": raise the trials per symbol (" +
                             form.BitBtnEdit->text().toStdString() + ").";
    EXPECT_NE(boxes.boxes[0].text.find(tail), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 800);
  }
  // Two trials give a whole correct one.
  Vx::ECMGenT::m_trials = 2;
  EXPECT_EQ(Generate(kEqual, false), 1);
  EXPECT_EQ(form.GetECM().GetMatrix()[0][0], 1);
}

TEST_F(MatrixForge, SavingProposesTheNameAndAppendsTheRatesEveryTime) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Five", 5)));
  Generate("Ideal", false);
  std::vector<std::string> proposed;
  form.SetSaveChooser([&](const std::string& name, std::string& path) {
    proposed.push_back(name);
    path = dir + "/" + name + ".cm";
    return true;
  });
  form.BitBtnSaveConfusionMatClick();
  form.BitBtnSaveConfusionMatClick();
  EXPECT_EQ(proposed, (std::vector<std::string>{"FiveIdeal-E10I10", "FiveIdeal-E10I10"}));
  EXPECT_EQ(form.GetECM().GetName(), "Ideal-E10-I10-E10-I10");
  Vx::ConfusionMatrix saved;
  ASSERT_TRUE(saved.Read((dir + "/FiveIdeal-E10I10.cm").c_str()));
  EXPECT_EQ(saved.GetName(), "Ideal-E10-I10-E10-I10");
  EXPECT_TRUE(form.BitBtnSaveConfusionMat->isEnabled() || !form.isVisible());
}

TEST_F(MatrixForge, ManualEditorCaptionsFollowTheAlphabet) {
  // A matrix of X, Y, Z loaded after an alphabet of A, B, C.
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Three", 3)));
  Vx::VxLogicalAlphabet other("Other", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  for (const char* s : {"X", "Y", "Z"}) other.AddSymbol(new Vx::TLogicalSymbol<std::string>(s));
  Vx::ConfusionMatrix cm;
  cm.SetLSA(&other, false);
  EasyMat<int> counts(3, 4, 1);
  counts[2][3] = 7;
  ASSERT_TRUE(cm.SetMatrix(counts));
  ASSERT_TRUE(cm.Write((dir + "/other.cm").c_str()));
  ASSERT_TRUE(form.LoadECM(dir + "/other.cm"));

  Vx::ConfusionMatrix ecm = form.GetECM();
  TFormECMManual editor(nullptr, ecm, form.GetAlphabet());
  ASSERT_EQ(editor.sgECM->columnCount(), 4);
  EXPECT_EQ(editor.sgECM->horizontalHeaderItem(0)->text().toStdString(), "A");
  EXPECT_EQ(editor.sgECM->horizontalHeaderItem(3)->text().toStdString(), "Abst.");
  EXPECT_EQ(editor.sgECM->verticalHeaderItem(2)->text().toStdString(), "C");
  EXPECT_EQ(editor.sgECM->item(2, 3)->text().toStdString(), "7");
  qextest::SaveShot(&editor, "ecmmanualeditor");

  // A cell that is not a count is reported and changes nothing.
  editor.sgECM->item(1, 1)->setText("x");
  qextest::BoxRecorder boxes;
  EXPECT_FALSE(editor.BitBtnOkClick());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(ecm.GetMatrix()[1][1], 1);
  editor.sgECM->item(1, 1)->setText("12");
  EXPECT_TRUE(editor.BitBtnOkClick());
  EXPECT_EQ(ecm.GetMatrix()[1][1], 12);

  // An unreadable matrix file is named and the matrix stays.
  qextest::WriteFile(dir + "/bad.cm", "<confusionmatrix/>");
  EXPECT_FALSE(form.LoadECM(dir + "/bad.cm"));
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(form.GetECM().GetMatrix()[2][3], 7);
}

TEST_F(MatrixForge, ANewAlphabetTakesThePreviousMatrixFiguresAway) {
  auto load = [this](const std::string& path) { qextest::ClickAndChoose(form.BtnLoadLSA, path); };
  load(AlphabetFile(dir, "Five", 5));
  EXPECT_TRUE(form.ebMutualInformation->text().isEmpty());
  form.BitBtnGenerate->click();
  const QString five = form.ebMutualInformation->text();
  ASSERT_FALSE(five.isEmpty());

  // Three symbols: the counts are gone, and so is their figure.
  load(AlphabetFile(dir, "Three", 3));
  EXPECT_EQ(form.GetECM().GetAskedCount(), 0);
  EXPECT_TRUE(form.ebMutualInformation->text().isEmpty()) << form.ebMutualInformation->text().toStdString();
  form.BitBtnGenerate->click();
  const QString three = form.ebMutualInformation->text();
  EXPECT_FALSE(three.isEmpty());
  EXPECT_NE(three, five);
  qextest::SaveShot(&form, "matrixforge_new_alphabet");

  // The matrix of zeros a new size leaves is nothing to look at, edit or save.
  load(AlphabetFile(dir, "Four", 4));
  EXPECT_FALSE(form.BitBtnSaveConfusionMat->isEnabled());
  EXPECT_FALSE(form.BitBtnModify->isEnabled());
  EXPECT_FALSE(form.BtnView->isEnabled());
  form.BitBtnGenerate->click();
  EXPECT_TRUE(form.BitBtnSaveConfusionMat->isEnabled());
  EXPECT_TRUE(form.BitBtnModify->isEnabled());
  EXPECT_TRUE(form.BtnView->isEnabled());
}

TEST_F(MatrixForge, ASavedMatrixEndsInItsSuffixWhateverItsNameHolds) {
  ASSERT_TRUE(form.LoadAlphabet(AlphabetFile(dir, "Five", 5)));
  form.show();
  ASSERT_TRUE(form.SelectGenerator(kEqual));
  form.BitBtnGenerate->click();
  const std::filesystem::path folder = speller::WorkingFolder();

  // The proposed name holds a dot; the user keeps it.
  QString offered;
  qextest::KeepOfferedName(offered);
  form.BitBtnSaveConfusionMat->click();
  EXPECT_EQ(offered, "FiveEqual Errors And Indet.-E10I10");
  EXPECT_TRUE(std::filesystem::exists(folder / "FiveEqual Errors And Indet.-E10I10.cm"));
  EXPECT_FALSE(std::filesystem::exists(folder / "FiveEqual Errors And Indet.-E10I10"));

  // A name typed with another suffix gets its own as well.
  qextest::AnswerNextModal<QFileDialog>([](QFileDialog* dialog) {
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "mine.txt");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  form.BitBtnSaveConfusionMat->click();
  EXPECT_TRUE(std::filesystem::exists(folder / "mine.txt.cm"));

  // The tools that list the folder's matrices see both.
  std::set<std::string> listed;
  for (const auto& m : speller::ScanMatrices(folder.string())) listed.insert(m.fileName);
  EXPECT_TRUE(listed.count("FiveEqual Errors And Indet.-E10I10.cm")) << listed.size();
  EXPECT_TRUE(listed.count("mine.txt.cm"));
}
