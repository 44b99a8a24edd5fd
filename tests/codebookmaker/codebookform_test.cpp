#include "tools/codebookmaker/codebookform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formats_bci2000/speller_fixture.h"
#include "platform/os/msgsink.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/manualencoderform.h"
#include "support/driver_road.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"

using codebookmaker::TForm1;
using Words = std::vector<std::string>;

namespace {

// Alphabet files written from a small encoder: logical x, y, z (or given)
// and semantic A, B, blank, D with 0.4, 0.3, 0.2, 0.1.
struct Files {
  std::string lsa, ssa;
  explicit Files(Words logical = {"x", "y", "z"}) {
    const std::string dir = qextest::MakeTempDir("codebook");
    auto e = spellertest::MakeEncoder(logical, {"A", "B", " ", "D"}, {0.4, 0.3, 0.2, 0.1});
    lsa = dir + "/l.abl";
    ssa = dir + "/s.abs";
    EXPECT_TRUE(e->GetLSA()->Write(lsa.c_str()));
    EXPECT_TRUE(e->GetSSA()->Write(ssa.c_str()));
  }
};

std::string Cell(QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text().toStdString() : std::string();
}

Words Column(QTableWidget* grid, int col) {
  Words out;
  for (int r = 0; r < grid->rowCount(); ++r) out.push_back(Cell(grid, r, col));
  return out;
}

// Collects the message boxes shown while it lives.
struct Boxes {
  std::vector<std::string> texts;
  platform::BoxSink previous;
  Boxes() {
    previous = platform::SetBoxSink([this](const platform::BoxRequest& r) {
      texts.push_back(r.text);
      return r.defaultAnswer;
    });
  }
  ~Boxes() { platform::SetBoxSink(previous); }
};

}  // namespace

TEST(CodebookMaker, GeneratorsAreListedOnceBothAlphabetsAreLoaded) {
  Files files;
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), "Vx++ Toy: Encoding Generator");
  form.LoadSSA(files.ssa);
  EXPECT_EQ(form.lbEncodingGenerators->count(), 0);
  EXPECT_FALSE(form.BitBtnGenerate->isEnabled());
  EXPECT_EQ(form.ebSSA->text().toStdString(), "SA [ A B SPACE D]");
  EXPECT_EQ(form.ebSSASize->text(), "4");
  EXPECT_EQ(Column(form.sgCoding, 0), (Words{"A", "B", "SPACE", "D"}));
  EXPECT_EQ(Cell(form.sgCoding, 0, 1), "40.0000");
  form.LoadLSA(files.lsa);
  ASSERT_EQ(form.lbEncodingGenerators->count(), 7);
  EXPECT_EQ(form.lbEncodingGenerators->currentItem()->text(), "Fixed Length Sorted");
  EXPECT_TRUE(form.BitBtnGenerate->isEnabled());
  EXPECT_FALSE(form.BitBtnEdit->isEnabled());
  ASSERT_TRUE(form.SelectGenerator("Random Max A"));
  EXPECT_TRUE(form.BitBtnEdit->isEnabled());
  EXPECT_EQ(form.lbUndoLSA->count(), 3);
}

TEST(CodebookMaker, HuffmanCodeWithItsFiguresAndUsage) {
  Files files({"x", " ", "z"});
  TForm1 form;
  form.LoadSSA(files.ssa);
  form.LoadLSA(files.lsa);
  ASSERT_TRUE(form.SelectGenerator("Huffman Coding"));
  form.BitBtnGenerateClick();
  // Coding symbols x, blank, z: 0.1, 0.2, 0.3 merge first, then 0.4 and the group.
  EXPECT_EQ(Column(form.sgCoding, 2), (Words{"x", " z", "  ", " x"}));
  EXPECT_EQ(Column(form.sgCoding, 3), (Words{"1", "2", "2", "2"}));
  EXPECT_EQ(form.ebMinLength->text(), "1");
  EXPECT_EQ(form.ebMaxLength->text(), "2");
  EXPECT_FALSE(form.ebCodeEfficiency->text().isEmpty());
  // A blank logical symbol keeps its blank in the usage table.
  EXPECT_EQ(Column(form.sgLSA, 0), (Words{" ", "x", "z"}));
  EXPECT_EQ(Column(form.sgLSA, 1), (Words{"4", "2", "1"}));
  EXPECT_EQ(form.Series1->count(), 3);
  EXPECT_NE(form.ebEntropy->text().indexOf('/'), -1);
  qextest::SaveShot(&form, "codebookmaker_huffman");

  // Saved as ".enc", the encoder reads back with the same code.
  const std::string path = qextest::MakeTempDir("codebook") + "/code.enc";
  ASSERT_TRUE(form.SaveEncoder(path));
  Vx::TEncoder again("again");
  ASSERT_EQ(again.Read(path.c_str()), 0);
  EXPECT_EQ(spellertest::Codewords(again), spellertest::Codewords(form.Encoder()));
  EXPECT_EQ(again.GetAlgorithm(), "Huffman Coding");
}

TEST(CodebookMaker, UserDefinedCodeThroughTheManualEditor) {
  Files files;
  TForm1 form;
  form.LoadSSA(files.ssa);
  form.LoadLSA(files.lsa);
  form.lbUndoLSA->setCurrentRow(2);  // z is the undo symbol
  form.lbUndoLSAClick();
  ASSERT_TRUE(form.SelectGenerator("Fixed Length Sorted"));
  form.BitBtnGenerateClick();
  ASSERT_EQ(Column(form.sgCoding, 2), (Words{"xx", "xy", "yx", "yy"}));

  ASSERT_TRUE(form.SelectGenerator("User Defined"));
  QTimer::singleShot(0, [] {
    auto* editor = dynamic_cast<TFormManualEncoder*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->lvLSA->topLevelItemCount(), 2);  // the undo symbol is not offered
    EXPECT_EQ(Column(editor->sgCoding, 2), (Words{"xx", "xy", "yx", "yy"}));
    editor->sgCoding->setCurrentCell(1, 0);
    editor->lvLSA->setCurrentItem(editor->lvLSA->topLevelItem(1));
    editor->BitBtnAddClick();
    editor->BitBtnAddClick();
    EXPECT_EQ(Column(editor->sgCoding, 2), (Words{"", "y y ", "", ""}));
    EXPECT_EQ(Column(editor->sgCoding, 3), (Words{"0", "2", "0", "0"}));
    // A x, C y x x, D y x y: a prefix-free code with B's y y.
    const std::pair<int, std::vector<int>> words[] = {{0, {0}}, {2, {1, 0, 0}}, {3, {1, 0, 1}}};
    for (const auto& w : words) {
      editor->sgCoding->setCurrentCell(w.first, 0);
      for (int item : w.second) {
        editor->lvLSA->setCurrentItem(editor->lvLSA->topLevelItem(item));
        editor->BitBtnAddClick();
      }
    }
    editor->BitBtn1->click();
  });
  form.BitBtnGenerateClick();
  EXPECT_EQ(form.Encoder().GetAlgorithm(), "Manual");
  EXPECT_EQ(Column(form.sgCoding, 2), (Words{"x", "yy", "yxx", "yxy"}));

  // Cancel is no failure: no box, and the code typed before stays.
  Boxes boxes;
  auto cancel = [](bool clear) {
    QTimer::singleShot(0, [clear] {
      auto* editor = dynamic_cast<TFormManualEncoder*>(QApplication::activeModalWidget());
      ASSERT_NE(editor, nullptr);
      if (clear) {
        editor->sgCoding->setCurrentCell(0, 0);
        editor->BitBtnClearClick();
        qextest::SaveShot(editor, "codebookmaker_manual");
      }
      editor->BitBtn2->click();
    });
  };
  cancel(true);
  form.BitBtnGenerate->click();
  EXPECT_EQ(boxes.texts, Words{});
  EXPECT_EQ(form.Encoder().GetAlgorithm(), "Manual");
  EXPECT_EQ(Column(form.sgCoding, 2), (Words{"x", "yy", "yxx", "yxy"}));

  // Nor when there was no code yet.
  TForm1 fresh;
  fresh.LoadSSA(files.ssa);
  fresh.LoadLSA(files.lsa);
  ASSERT_TRUE(fresh.SelectGenerator("User Defined"));
  cancel(false);
  fresh.BitBtnGenerate->click();
  EXPECT_EQ(boxes.texts, Words{});
  EXPECT_FALSE(fresh.Encoder().CanEncode());
}

TEST(CodebookMaker, SearchRunsBehindTheProgressWindowAndShowsItsOrder) {
  Files files;
  TForm1 form;
  form.LoadSSA(files.ssa);
  form.LoadLSA(files.lsa);
  ASSERT_TRUE(form.SelectGenerator("Max A SSA"));
  static_cast<Vx::CodingGeneratorMaxABase*>(form.GetCurrentGenerator())->SetIterations(30);
  form.BitBtnGenerateClick();
  EXPECT_EQ(form.Encoder().GetAlgorithm(), "Max A SSA");
  // Rows follow the semantic alphabet's present order.
  const Vx::VxSemanticAlphabet* ssa = form.Encoder().GetSSA();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Cell(form.sgCoding, i, 0), speller::ShownText(ssa->GetSymbol(i)));
  }
  EXPECT_EQ(form.lbUndoLSA->count(), 3);
}

namespace {

// A "Load ..." button with the file chosen in its dialog.
void LoadThroughDialog(QPushButton* button, const std::string& path) { qextest::ClickAndChoose(button, path); }

}  // namespace

TEST(CodebookMaker, ANewAlphabetClearsTheCodeAndAnUnreadableOneIsNamed) {
  Files files;
  TForm1 form;
  LoadThroughDialog(form.BtnLoadSSA, files.ssa);
  LoadThroughDialog(form.BtnLoadLSA, files.lsa);
  ASSERT_TRUE(form.SelectGenerator("Huffman Coding"));
  form.BitBtnGenerate->click();
  ASSERT_EQ(Column(form.sgCoding, 3), (Words{"1", "2", "2", "2"}));

  // Another logical alphabet: the encoder has no code, and none is shown.
  Files other({"p", "q"});
  LoadThroughDialog(form.BtnLoadLSA, other.lsa);
  EXPECT_EQ(form.ebLSASize->text(), "2");
  EXPECT_FALSE(form.Encoder().CanEncode());
  EXPECT_EQ(Column(form.sgCoding, 0), (Words{"A", "B", "SPACE", "D"}));
  EXPECT_EQ(Column(form.sgCoding, 2), (Words{"", "", "", ""}));
  EXPECT_EQ(Column(form.sgCoding, 3), (Words{"", "", "", ""}));
  for (QLineEdit* box :
       {form.ebMinLength, form.ebMaxLength, form.ebMeanLength, form.ebCodeEfficiency, form.ebEntropy}) {
    EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
  }
  EXPECT_EQ(form.Series1->count(), 0);
  EXPECT_EQ(Column(form.sgLSA, 0), (Words{"p", "q"}));
  EXPECT_EQ(Column(form.sgLSA, 1), (Words{"", ""}));

  // A new semantic alphabet after a code does the same.
  form.BitBtnGenerate->click();
  ASSERT_FALSE(form.ebEntropy->text().isEmpty());
  LoadThroughDialog(form.BtnLoadSSA, files.ssa);
  EXPECT_EQ(Column(form.sgCoding, 2), (Words{"", "", "", ""}));
  EXPECT_TRUE(form.ebEntropy->text().isEmpty());

  // A file that is no alphabet is named; the loaded alphabets stay.
  const std::string bad = qextest::MakeTempDir("codebook") + "/bad";
  qextest::WriteFile(bad + ".abs", "not an alphabet");
  qextest::WriteFile(bad + ".abl", "not an alphabet");
  Boxes boxes;
  LoadThroughDialog(form.BtnLoadSSA, bad + ".abs");
  LoadThroughDialog(form.BtnLoadLSA, bad + ".abl");
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[0].find("/bad.abs cannot be read"), std::string::npos) << boxes.texts[0];
  EXPECT_NE(boxes.texts[1].find("/bad.abl cannot be read"), std::string::npos) << boxes.texts[1];
  EXPECT_EQ(form.ebSSA->text().toStdString(), "SA [ A B SPACE D]");
  EXPECT_EQ(form.ebLSASize->text(), "2");
  EXPECT_TRUE(form.BitBtnGenerate->isEnabled());
}

// The road to a BCI2000 P3Speller session's encoder: the flashes
// StimulusCode_01 .. _12 as logical symbols, the 6 x 6 matrix's characters
// as semantic ones, and in "User Defined" each character's row flash (codes
// 1-6), then its column flash (7-12). The saved encoder deduces the symbols
// that a session's target flashes spell.
TEST(CodebookMaker, RowColumnEncoderOfAP3SpellerSession) {
  const std::string matrix = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789_";
  Words flashes, characters;
  for (int c = 1; c <= 12; ++c)
    flashes.push_back((c < 10 ? "StimulusCode_0" : "StimulusCode_") + std::to_string(c));
  for (char c : matrix) characters.push_back(std::string(1, c));
  const std::string dir = qextest::MakeTempDir("p3speller");
  {
    auto alphabets = spellertest::MakeEncoder(flashes, characters, std::vector<double>(36, 1.0 / 36));
    ASSERT_TRUE(alphabets->GetLSA()->Write((dir + "/flashes.abl").c_str()));
    ASSERT_TRUE(alphabets->GetSSA()->Write((dir + "/matrix.abs").c_str()));
  }
  TForm1 form;
  form.LoadSSA(dir + "/matrix.abs");
  form.LoadLSA(dir + "/flashes.abl");
  ASSERT_TRUE(form.SelectGenerator("User Defined"));
  QTimer::singleShot(0, [] {
    auto* editor = dynamic_cast<TFormManualEncoder*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->lvLSA->topLevelItemCount(), 12);
    for (int i = 0; i < 36; ++i) {
      editor->sgCoding->setCurrentCell(i, 0);
      for (int flash : {i / 6, 6 + i % 6}) {
        editor->lvLSA->setCurrentItem(editor->lvLSA->topLevelItem(flash));
        editor->BitBtnAddClick();
      }
    }
    editor->BitBtn1->click();
  });
  // "Generate" opens the editor; its OK puts the codewords in the table.
  form.BitBtnGenerate->click();
  ASSERT_EQ(form.sgCoding->rowCount(), 36);
  EXPECT_EQ(Cell(form.sgCoding, 7, 0), "H");
  EXPECT_EQ(Cell(form.sgCoding, 7, 3), "2");
  EXPECT_EQ(Cell(form.sgCoding, 7, 2).find("StimulusCode_02"), 0u) << Cell(form.sgCoding, 7, 2);
  EXPECT_NE(Cell(form.sgCoding, 7, 2).find("StimulusCode_08"), std::string::npos);
  const std::string enc = dir + "/p3speller.enc";
  ASSERT_TRUE(form.SaveEncoder(enc));

  // "SPELL": every sequence flashes the twelve codes twice; the target's row
  // and column are its target stimuli.
  std::vector<spellertest::Selection> selections;
  for (char c : std::string("SPELL")) {
    const int i = static_cast<int>(matrix.find(c));
    spellertest::Selection s;
    for (int rep = 0; rep < 2; ++rep)
      for (int code = 1; code <= 12; ++code) s.flashes.push_back((code * 5 + rep) % 12 + 1);
    s.targets = {i / 6 + 1, 7 + i % 6};
    selections.push_back(s);
  }
  BCI2KFileInfoType bci;
  ASSERT_EQ(bci.GetEncoder().Read(enc.c_str()), 0);
  bci.SetCreateSS(true);
  ASSERT_EQ(roadtest::Open(
                bci, roadtest::WriteTemp("spell.dat", spellertest::Dat(spellertest::Speller(selections)))),
            0);
  std::string spelled;
  for (const std::string& e : roadtest::Events(bci))
    if (e.size() > 1 && e[1] == '@') spelled += e[0];
  EXPECT_EQ(spelled, "SPELL");
}
