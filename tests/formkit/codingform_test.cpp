// The encoder's code table, over the kernel stand-in's encoder.
#include "formkit/speller/codingform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "formkit_fixture.h"
#include "platform/vxengine/encoder.h"

namespace {

// Logical symbols A, B, C, D and semantic x (0.125), y, z: x -> A B C,
// y -> D, z -> A D.
std::unique_ptr<Vx::TEncoder> Encoder(bool undo) {
  auto* lsa = new Vx::VxLogicalAlphabet("L", new Vx::TLogicalSymbol<std::string>("-"),
                                        new Vx::TLogicalSymbolCreator<std::string>());
  for (char const* t : {"A", "B", "C", "D"}) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
  // Added last, so the undo symbol has index 4 and the letters keep 0 to 3 either way.
  if (undo) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>("U"));
  auto* ssa = new Vx::VxSemanticAlphabet("S", new Vx::TSemanticSymbolCreator<char>());
  for (char c : {'x', 'y', 'z'}) ssa->AddSymbol(new Vx::TSemanticSymbol<char>(c));
  // The three probabilities add up to 1, and 0.125 is exact in binary, so x shows as 12.50 percent
  // with no rounding in doubt.
  ssa->SetSymbolsProb({{"x", 0.125}, {"y", 0.5}, {"z", 0.375}});
  auto enc = std::make_unique<Vx::TEncoder>("Speller");
  enc->SetLSA(lsa);
  enc->SetSSA(ssa);
  // Symbols are fetched by the order they were added in; index 4 exists only when undo is set.
  auto L = [&](int i) { return static_cast<Vx::VxLogicalSymbol const*>(lsa->GetSymbol(i)); };
  auto S = [&](int i) { return static_cast<Vx::VxSemanticSymbol const*>(ssa->GetSymbol(i)); };
  if (undo) {
    EXPECT_TRUE(enc->SetUndo(L(4)));
  }
  Vx::SymbolCodingMap m;
  // Code words of length 3, 1 and 2, none the beginning of another. A and D each stand in two of
  // them, B and C in one, and U in none.
  m[S(0)] = {L(0), L(1), L(2)};
  m[S(1)] = {L(3)};
  m[S(2)] = {L(0), L(3)};
  EXPECT_TRUE(enc->SetSymbolCodingMap("test", m));
  return enc;
}

}  // namespace

TEST(EncoderTable, RowsFiguresAndUndo) {
  auto enc = Encoder(false);
  // The form is never shown in this test, so its tables must be filled by the constructor.
  TFormCoding form(nullptr, enc.get());
  EXPECT_EQ(form.windowTitle(), "Encoder: Speller");
  ASSERT_EQ(form.lvCoding->topLevelItemCount(), 3);
  QTreeWidgetItem* x = form.lvCoding->topLevelItem(0);
  EXPECT_EQ(x->text(0), "x");
  // Expected numbers go through QLocale as well, so the test holds whether the decimal sign is a
  // point or a comma.
  EXPECT_EQ(x->text(1), QLocale().toString(12.5, 'f', 2));
  EXPECT_EQ(x->text(2), "A B C");
  EXPECT_EQ(x->text(3), "3");
  EXPECT_EQ(form.lvCoding->topLevelItem(2)->text(2), "A D");
  EXPECT_EQ(form.ebMinLength->text(), "1");
  EXPECT_EQ(form.ebMaxLength->text(), "3");
  // Compared with the encoder's own figures: this checks that they reach the form and how they are
  // written, not the arithmetic behind them.
  EXPECT_EQ(form.ebMeanLength->text(), QLocale().toString(enc->GetMeanCodeWordLength(), 'f', 2));
  EXPECT_EQ(form.ebCodingEfficiency->text(), QLocale().toString(enc->GetCodeEfficiency(), 'f', 2));
  // One row a logical symbol in use, in the map's order.
  ASSERT_EQ(form.lvLSA->topLevelItemCount(), 4);
  EXPECT_EQ(form.lvLSA->topLevelItem(0)->text(0), "A");
  // A is counted twice, once in the code of x and once in that of z.
  EXPECT_EQ(form.lvLSA->topLevelItem(0)->text(1), "2");
  EXPECT_EQ(form.lvLSA->topLevelItem(0)->text(2),
            QLocale().toString(enc->GetProbMapLS().at("A") * 100, 'f', 2));
  EXPECT_EQ(form.lbUndoSymbols->count(), 0);

  auto withUndo = Encoder(true);
  TFormCoding undo(nullptr, withUndo.get());
  ASSERT_EQ(undo.lbUndoSymbols->count(), 1);
  EXPECT_EQ(undo.lbUndoSymbols->item(0)->text(), "U");

  // A form without an encoder must still open, with empty tables and nothing after the title's
  // prefix.
  TFormCoding none(nullptr, nullptr);
  EXPECT_EQ(none.windowTitle(), "Encoder: ");
  EXPECT_EQ(none.lvCoding->topLevelItemCount(), 0);
}

TEST(EncoderTable, SavesAnEncFileTheKernelReadsBack) {
  QTemporaryDir dir;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  // Set before the form exists, so that a start folder looked up under the data home falls in the
  // temporary directory; the old value is put back at the end.
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  auto enc = Encoder(true);
  // Replaces the file dialog, which would wait for a user. The null string that chosen starts with
  // plays the cancelled dialog.
  struct Chooser : TFormCoding {
    using TFormCoding::TFormCoding;
    QString ChooseFile() override { return chosen; }
    QString chosen;
  } form(nullptr, enc.get());
  form.show();
  EXPECT_TRUE(form.GetStartFolder().endsWith("/Rodi/")) << form.GetStartFolder().toStdString();
  EXPECT_TRUE(QDir(form.GetStartFolder()).exists());

  // A cancelled dialog writes nothing; a name without extension gets ".enc".
  form.BitBtnSaveClick();
  form.chosen = dir.filePath("speller");
  form.BitBtnSaveClick();
  ASSERT_TRUE(QFile::exists(dir.filePath("speller.enc")));
  EXPECT_FALSE(QFile::exists(dir.filePath("speller")));
  Vx::TEncoder back;
  // Read into a fresh encoder, so the name, the undo symbol and the three-symbol code of x can
  // only come from the file.
  ASSERT_EQ(back.Read(dir.filePath("speller.enc").toStdString().c_str()), 0);
  EXPECT_EQ(back.GetName(), "Speller");
  ASSERT_NE(back.GetUndoSymbol(), nullptr);
  EXPECT_EQ(back.EncodeOne(back.GetSSA()->FindSymbol("x", true), false).size(), 3u);
  // SaveTo returns the path, and a name that already ends in ".enc" gets no second extension.
  EXPECT_EQ(form.SaveTo(dir.filePath("kept.enc")), dir.filePath("kept.enc"));
  formkittest::SaveScreenshot(form, "EncoderTable");
  qputenv("XDG_DATA_HOME", dataHome);
}
