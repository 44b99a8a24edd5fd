/*
 * Opens the alphabet editor on semantic and logical alphabets, changes its grid, saves, and then
 * looks at the alphabet, the written file and the message boxes. Column 0 of the grid holds the
 * symbols; a semantic alphabet has a second column with the probabilities in percent. The function
 * given to SetSaveChooser supplies the path in place of a file dialog, so it is set before the
 * save, and whether it was called tells how far the save came. The last test covers the one-line
 * text of an alphabet.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

#include "platform/vxengine/alphabet.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "spellerkit/alphabeteditform.h"
#include "spellerkit/alphabetline.h"

namespace {

// The probabilities are set in one call once all symbols are in, matched by symbol text. With
// setProbs false the numbers in the list are ignored.
std::unique_ptr<Vx::VxSemanticAlphabet> Semantic(const std::vector<std::pair<std::string, double>>& symbols,
                                                 bool setProbs = true) {
  auto a =
      std::make_unique<Vx::VxSemanticAlphabet>("Semantic", new Vx::TSemanticSymbolCreator<std::string>());
  std::map<std::string, double> p;
  for (const auto& s : symbols) {
    a->AddSymbol(new Vx::TSemanticSymbol<std::string>(s.first));
    p[s.first] = s.second;
  }
  if (setProbs) { EXPECT_TRUE(a->SetSymbolsProb(p)); }
  return a;
}

// A cell that was never filled has no item and reads as "".
std::string Text(QTableWidget* grid, int r, int c) {
  return grid->item(r, c) ? grid->item(r, c)->text().toStdString() : std::string();
}

void Set(QTableWidget* grid, int r, int c, const char* text) {
  // The table takes ownership of the new item and deletes the one it replaces.
  grid->setItem(r, c, new QTableWidgetItem(text));
}

}  // namespace

TEST(AlphabetEditor, PercentagesShownAndSavedBackAsProbabilities) {
  auto a = Semantic({{"x", 0.2}, {"y", 0.3}, {"z", 0.5}});
  TFormEditAlphabet form(nullptr, a.get());
  EXPECT_EQ(form.windowTitle().toStdString(), "Semantic Alphabet Editor");
  EXPECT_EQ(Text(form.sgAlphabet, 0, 1), "20.0000");
  EXPECT_EQ(Text(form.sgAlphabet, 1, 1), "30.0000");
  EXPECT_EQ(Text(form.sgAlphabet, 2, 1), "50.0000");
  qextest::SaveShot(&form, "alphabeteditor");
  const std::string path = qextest::MakeTempDir() + "/s.abs";
  form.SetSaveChooser([&](std::string& p) {
    // The chooser hands back the path through its argument; true lets the save go on.
    p = path;
    return true;
  });
  ASSERT_TRUE(form.BitBtnSaveClick());
  const std::string file = qextest::ReadFile(path);
  // The percentages are divided by 100 on the way back, so 20.0000 is written as 0.2.
  EXPECT_NE(file.find("prob=\"0.2\""), std::string::npos) << file;
  EXPECT_NE(file.find("prob=\"0.3\""), std::string::npos) << file;
  EXPECT_NE(file.find("prob=\"0.5\""), std::string::npos) << file;
  EXPECT_DOUBLE_EQ(a->GetSymbolsProb()["z"], 0.5);
}

TEST(AlphabetEditor, PercentagesFollowTheUsersDecimalMark) {
  auto a = Semantic({{"x", 0.25}, {"y", 0.75}});
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TFormEditAlphabet form(nullptr, a.get());
  EXPECT_EQ(Text(form.sgAlphabet, 0, 1), "25,0000");
  // Under a German locale both the comma and the point are accepted as decimal mark: 40,5 and 59.5
  // add up to 100, and x becomes 0.405.
  Set(form.sgAlphabet, 0, 1, "40,5");
  Set(form.sgAlphabet, 1, 1, "59.5");
  form.SetSaveChooser([](std::string& p) {
    p = qextest::MakeTempDir() + "/s.abs";
    return true;
  });
  // The result is kept and checked only after the locale is restored, since a failed ASSERT leaves
  // the test at once and would pass the German locale on to later tests.
  const bool saved = form.BitBtnSaveClick();
  QLocale::setDefault(previous);
  ASSERT_TRUE(saved);
  EXPECT_DOUBLE_EQ(a->GetSymbolsProb()["x"], 0.405);
}

TEST(AlphabetEditor, AllZeroProbabilitiesShowAnEmptyColumn) {
  auto a = Semantic({{"x", 0}, {"y", 0}}, false);
  TFormEditAlphabet form(nullptr, a.get());
  // The probability column is there but blank, with no "0.0000" in it.
  EXPECT_EQ(form.sgAlphabet->columnCount(), 2);
  EXPECT_EQ(Text(form.sgAlphabet, 0, 0), "x");
  EXPECT_EQ(Text(form.sgAlphabet, 0, 1), "");
  EXPECT_EQ(Text(form.sgAlphabet, 1, 1), "");
}

TEST(AlphabetEditor, RowsFollowTheNumberOfSymbols) {
  Vx::VxLogicalAlphabet forty("L", new Vx::TLogicalSymbol<std::string>("?"),
                              new Vx::TLogicalSymbolCreator<std::string>());
  for (int i = 0; i < 40; ++i) forty.AddSymbol(new Vx::TLogicalSymbol<std::string>("s" + std::to_string(i)));
  TFormEditAlphabet form(nullptr, &forty);
  EXPECT_EQ(form.windowTitle().toStdString(), "Logical Alphabet Editor");
  EXPECT_EQ(form.udNumSymbols->value(), 40);
  // The header row and one row a symbol.
  EXPECT_EQ(form.sgAlphabet->rowCount() + 1, 41);
  EXPECT_EQ(form.sgAlphabet->columnCount(), 1);
  EXPECT_EQ(form.sgAlphabet->horizontalHeaderItem(0)->text().toStdString(), "Symbol");
  // Changing the count resizes the grid at once, before any save.
  form.udNumSymbols->setValue(42);
  EXPECT_EQ(form.sgAlphabet->rowCount(), 42);

  Vx::VxLogicalAlphabet empty("E", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  TFormEditAlphabet none(nullptr, &empty);
  // An alphabet without symbols still starts with a count of 1.
  EXPECT_EQ(none.udNumSymbols->value(), 1);
}

TEST(AlphabetEditor, CharSymbolsTakeOneCharacter) {
  Vx::VxLogicalAlphabet chars("L", new Vx::TLogicalSymbol<char>('?'), new Vx::TLogicalSymbolCreator<char>());
  chars.AddSymbol(new Vx::TLogicalSymbol<char>('a'));
  TFormEditAlphabet form(nullptr, &chars);
  ASSERT_TRUE(form.OneCharacterSymbols());
  QStyleOptionViewItem option;
  // Asks the delegate for a cell editor as the grid does when editing starts. The editor has no
  // parent here, so the unique_ptr has to delete it.
  std::unique_ptr<QWidget> editor(
      form.sgAlphabet->itemDelegate()->createEditor(nullptr, option, form.sgAlphabet->model()->index(0, 0)));
  auto* line = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->maxLength(), 1);

  // The type of the symbol creator decides: one for std::string sets no limit of one character,
  // even while the alphabet is empty.
  Vx::VxLogicalAlphabet strings("L", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  EXPECT_FALSE(TFormEditAlphabet(nullptr, &strings).OneCharacterSymbols());
}

TEST(AlphabetEditor, ARowThatDoesNotFitIsReportedAndChangesNothing) {
  // Each case spoils one cell of x 20, y 30, z 50. Rows count from 0 here and from 1 in the
  // message, so row 1 is reported as "Row 2". In the third case 10 + 30 + 50 gives 90 and not 100.
  struct Case {
    const char* what;
    int row, col;
    const char* text;
    const char* reported;
  } cases[] = {
      {"probability not a number", 1, 1, "abc", "Row 2"},
      {"empty probability", 2, 1, "", "Row 3"},
      {"percentages not adding up", 0, 1, "10", "100 %"},
      {"a symbol twice", 1, 0, "x", "Row 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = Semantic({{"x", 0.2}, {"y", 0.3}, {"z", 0.5}});
    TFormEditAlphabet form(nullptr, a.get());
    Set(form.sgAlphabet, c.row, c.col, c.text);
    bool asked = false;
    // Notes the call and would let the save go on, so asked staying false shows that the grid is
    // checked before a path is asked for.
    form.SetSaveChooser([&](std::string&) { return asked = true; });
    qextest::BoxRecorder boxes;
    EXPECT_FALSE(form.BitBtnSaveClick());
    EXPECT_FALSE(asked);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(c.reported), std::string::npos) << boxes.boxes[0].text;
    // Symbols and probabilities must be untouched, so nothing may be written to the alphabet until
    // the whole grid has passed.
    EXPECT_EQ(speller::AlphabetLine(a.get()), "Semantic (string) [ x y z]");
    EXPECT_DOUBLE_EQ(a->GetSymbolsProb()["y"], 0.3);
  }
  // Two characters in a char alphabet.
  Vx::VxLogicalAlphabet chars("L", new Vx::TLogicalSymbol<char>('?'), new Vx::TLogicalSymbolCreator<char>());
  chars.AddSymbol(new Vx::TLogicalSymbol<char>('a'));
  TFormEditAlphabet form(nullptr, &chars);
  Set(form.sgAlphabet, 0, 0, "ab");
  qextest::BoxRecorder boxes;
  EXPECT_FALSE(form.BitBtnSaveClick());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("one character"), std::string::npos);
  EXPECT_EQ(chars.GetSymbol(0)->GetText(), "a");
}

TEST(AlphabetEditor, WithoutAnAlphabetNothingIsSaved) {
  // A null alphabet still gives a usable form under the logical title; saving reports one box and
  // returns false.
  TFormEditAlphabet form(nullptr, nullptr);
  EXPECT_EQ(form.windowTitle().toStdString(), "Logical Alphabet Editor");
  qextest::BoxRecorder boxes;
  EXPECT_FALSE(form.BitBtnSaveClick());
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(AlphabetLine, SpaceAndInvalid) {
  Vx::VxLogicalAlphabet a("Logical", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  a.AddSymbol(new Vx::TLogicalSymbol<std::string>("A"));
  // A blank would not be visible in the list, so it is spelled out as SPACE.
  a.AddSymbol(new Vx::TLogicalSymbol<std::string>(" "));
  EXPECT_EQ(speller::AlphabetLine(&a), "Logical (string) [ A SPACE]");
  EXPECT_EQ(speller::AlphabetLine(nullptr), "INVALID ALPHABET!");
}
