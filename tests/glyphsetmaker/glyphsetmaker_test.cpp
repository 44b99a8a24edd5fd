/*
 * Drives the alphabet generator form and the editor it opens, from picking a kind and symbol type
 * to saving an alphabet file and reading it back. The form hands its alphabet to an editor runner;
 * each test that opens the editor installs its own, which works on the editor and returns, so no
 * dialog waits for a user. File choosers are replaced likewise. A runner or chooser has to be set
 * before the click that uses it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "platform/vxengine/alphabet.h"
#include "spellerkit/alphabeteditform.h"
#include "support/test_keys.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/glyphsetmaker/alphabetgenform.h"

TEST(GlyphSetMaker, CreatorsReportTheirSymbolType) {
  EXPECT_EQ(Vx::TLogicalSymbolCreator<char>().GetSymbolType(), "char");
  EXPECT_EQ(Vx::TSemanticSymbolCreator<char>().GetSymbolType(), "char");
  EXPECT_EQ(Vx::TLogicalSymbolCreator<std::string>().GetSymbolType(), "string");
  EXPECT_EQ(Vx::TSemanticSymbolCreator<std::string>().GetSymbolType(), "string");
}

TEST(GlyphSetMaker, CreateMakesAnEmptyAlphabetOfTheChosenKind) {
  TFormAlphabetGen form;
  EXPECT_EQ(form.rgAlphabetType->checkedId(), TFormAlphabetGen::Semantic);
  EXPECT_EQ(form.rgSymbolType->checkedId(), TFormAlphabetGen::String);
  qextest::SaveShot(&form, "glyphsetmaker");
  struct Case {
    int alphabet, symbol;
    const char* name;
    const char* type;
    bool logical;
  } cases[] = {
      {TFormAlphabetGen::Logical, TFormAlphabetGen::Char, "Logical", "char", true},
      {TFormAlphabetGen::Semantic, TFormAlphabetGen::Char, "Semantic", "char", false},
      {TFormAlphabetGen::Logical, TFormAlphabetGen::String, "Logical", "string", true},
      {TFormAlphabetGen::Semantic, TFormAlphabetGen::String, "Semantic", "string", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type);
    form.rgAlphabetType->button(c.alphabet)->setChecked(true);
    form.rgSymbolType->button(c.symbol)->setChecked(true);
    const auto a = form.CreateAlphabet();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetName(), c.name);
    EXPECT_EQ(a->GetSymbolType(), c.type);
    EXPECT_EQ(a->size(), 0u);
    // The cast gives null for a semantic alphabet, which tells the two kinds apart by type,
    // whatever the name says.
    auto* logical = dynamic_cast<Vx::VxLogicalAlphabet*>(a.get());
    EXPECT_EQ(logical != nullptr, c.logical);
    if (logical) { EXPECT_EQ(logical->GetSpecialSymbol()->GetText(), "?"); }
  }
  // Create hands the new alphabet to the editor.
  int shown = 0;
  form.SetEditorRunner([&](TFormEditAlphabet& editor) {
    ++shown;
    // The last case left Semantic and String checked, so that pair is what Create uses here. The
    // count shows 1 although a new alphabet has size 0.
    EXPECT_EQ(editor.windowTitle().toStdString(), "Semantic Alphabet Editor");
    EXPECT_EQ(editor.udNumSymbols->value(), 1);
  });
  form.BitBtn2Click();
  EXPECT_EQ(shown, 1);
}

TEST(GlyphSetMaker, LoadEditsTheFilesAlphabetOrNamesTheFile) {
  const std::string dir = qextest::MakeTempDir();
  Vx::VxSemanticAlphabet a("Words", new Vx::TSemanticSymbolCreator<std::string>());
  a.AddSymbol(new Vx::TSemanticSymbol<std::string>("yes"));
  a.AddSymbol(new Vx::TSemanticSymbol<std::string>("no"));
  ASSERT_TRUE(a.SetSymbolsProb({{"yes", 0.75}, {"no", 0.25}}));
  ASSERT_TRUE(a.Write((dir + "/words.abs").c_str()));
  qextest::WriteFile(dir + "/broken.abs", "<alphabet");

  TFormAlphabetGen form;
  std::string chosen;
  // chosen is captured by reference, so a later assignment changes the file for the next load
  // without a new chooser. Returning true means that a file was picked.
  form.SetOpenChooser([&](std::string& p) {
    p = chosen;
    return true;
  });
  std::vector<std::string> cells;
  form.SetEditorRunner([&](TFormEditAlphabet& editor) {
    for (int r = 0; r < editor.sgAlphabet->rowCount(); ++r)
      cells.push_back(editor.sgAlphabet->item(r, 0)->text().toStdString() + " " +
                      editor.sgAlphabet->item(r, 1)->text().toStdString());
  });
  chosen = dir + "/words.abs";
  form.BitBtnLoadClick();
  // The second column is a percentage: 0.75 appears as 75.0000.
  EXPECT_EQ(cells, (std::vector<std::string>{"yes 75.0000", "no 25.0000"}));

  cells.clear();
  chosen = dir + "/broken.abs";
  qextest::BoxRecorder boxes;
  form.BitBtnLoadClick();
  EXPECT_TRUE(cells.empty());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(chosen), std::string::npos);
}

TEST(GlyphSetMaker, EqualProbabilitiesInOneStep) {
  const std::string path = qextest::MakeTempDir() + "/six.abs";
  TFormAlphabetGen form;
  // An ASSERT inside the runner leaves only the lambda, not the test. saved then stays false, and
  // the ASSERT after the click stops the test before it reads a file that was not written.
  bool saved = false;
  form.SetEditorRunner([&](TFormEditAlphabet& editor) {
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(editor.BtnEqualProb->isVisible());
    // 36 symbols for a 6 x 6 matrix, typed into the count.
    QTest::mouseClick(editor.udNumSymbols, Qt::LeftButton);
    // Select all first, so that 36 replaces the old number instead of being added to it; Tab then
    // leaves the field and the rows follow.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "36");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(editor.sgAlphabet->rowCount(), 36);
    for (int r = 0; r < 36; ++r) editor.sgAlphabet->setItem(r, 0, new QTableWidgetItem(QString("S%1").arg(r)));
    QTest::mouseClick(editor.BtnEqualProb, Qt::LeftButton);
    // 100 / 36 needs these ten decimals: 2.7778 would be a probability of 0.027778, off by about
    // 2e-7, while the check on the file below allows 1e-9.
    EXPECT_EQ(editor.sgAlphabet->item(35, 1)->text(), "2.7777777778");
    editor.SetSaveChooser([&](std::string& p) {
      p = path;
      return true;
    });
    saved = editor.BitBtnSaveClick();
  });
  form.BitBtn2->click();
  ASSERT_TRUE(saved);
  const auto read = Vx::CreateSemanticAlphabetFromFile(path.c_str());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 36u);
  for (const auto& [text, p] : read->GetSymbolsProb()) EXPECT_NEAR(p, 1.0 / 36, 1e-9) << text;

  // A logical alphabet has no probabilities to share out.
  form.rgAlphabetType->button(TFormAlphabetGen::Logical)->setChecked(true);
  // Nothing in this runner shows the editor, so isVisible() could be false for that reason alone.
  // isVisibleTo() tells whether the button itself is hidden.
  form.SetEditorRunner([](TFormEditAlphabet& editor) { EXPECT_FALSE(editor.BtnEqualProb->isVisibleTo(&editor)); });
  form.BitBtn2->click();
}

TEST(GlyphSetMaker, ReturnInTheNumberOfSymbolsMakesTheRowsAndPressesNoButton) {
  TFormAlphabetGen form;
  form.SetEditorRunner([](TFormEditAlphabet& editor) {
    int saves = 0;
    // Return in a Qt dialog can press a default button. Counting the calls here and refusing a
    // file shows whether Save was pressed, without writing anything.
    editor.SetSaveChooser([&saves](std::string&) {
      ++saves;
      return false;
    });
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(qextest::ClickToFocus(editor.udNumSymbols));
    qextest::BoxRecorder boxes;
    qextest::TypeAtFocus("36", Qt::Key_Return);
    EXPECT_EQ(editor.sgAlphabet->rowCount(), 36);
    EXPECT_EQ(saves, 0);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_TRUE(editor.isVisible());  // nor Close
    QWidget* focus = QApplication::focusWidget();
    // Focus may sit on the spin box or on the line edit inside it; either counts as staying in the
    // field.
    EXPECT_TRUE(focus == editor.udNumSymbols || editor.udNumSymbols->isAncestorOf(focus));
  });
  form.BitBtn2->click();
}
