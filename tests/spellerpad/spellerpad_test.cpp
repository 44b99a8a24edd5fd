/*
 * Drives the SpellerPad form the way a user would and reads the results from its edit fields. Each
 * test writes encoder and matrix files to a temporary folder, loads them by method, button or
 * command line, and then encodes, decodes or cleans. Encoding turns the message into an error-free
 * text and, given a fitting matrix, a simulated typed text; decoding and cleaning start from that
 * typed text. Because the matrix in Files never errs, simulated output can be compared exactly.
 * The remaining tests expect one message box for a file or matrix that is refused.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "speller/encoder_fixture.h"
#include "support/command_line.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/spellerpad/spellerpadform.h"

namespace {

// Logical 0 and 1, semantic a and b with the codewords 01 and 10, and a matrix
// that never errs, as files.
struct Files {
  // Declared before enc and cm because their initialisers use it.
  std::string dir = qextest::MakeTempDir("spellerpad");
  std::string enc = dir + "/ab.enc", cm = dir + "/perfect.cm";
  Files() {
    auto e = spellertest::MakeEncoder({"0", "1"}, {"a", "b"});
    const auto* zero = static_cast<const Vx::VxLogicalSymbol*>(e->GetLSA()->GetSymbol(0));
    const auto* one = static_cast<const Vx::VxLogicalSymbol*>(e->GetLSA()->GetSymbol(1));
    Vx::SymbolCodingMap coding;
    coding[static_cast<const Vx::VxSemanticSymbol*>(e->GetSSA()->GetSymbol(0))] = {zero, one};
    coding[static_cast<const Vx::VxSemanticSymbol*>(e->GetSSA()->GetSymbol(1))] = {one, zero};
    // EXPECT is used because ASSERT returns from its function, which a constructor does not allow.
    // After a failed write the constructor goes on, and the trouble shows again when a test loads
    // the file.
    EXPECT_TRUE(e->SetSymbolCodingMap("Manual", coding));
    EXPECT_TRUE(e->Write(enc.c_str()));
    Vx::ConfusionMatrix m;
    m.SetName("perfect");
    m.SetLSA(e->GetLSA(), false);
    // Two rows of three columns: the third is the abstention and stays 0, so 0 is always typed as
    // 0 and 1 as 1.
    EasyMat<int> counts(2, 3, 0);
    counts[0][0] = counts[1][1] = 10;
    EXPECT_TRUE(m.SetMatrix(counts));
    EXPECT_TRUE(m.Write(cm.c_str()));
  }
};

}  // namespace

TEST(SpellerPad, EncodesSimulatesDecodesAndCleans) {
  Files files;
  spellerpad::TMainForm form;
  EXPECT_EQ(form.windowTitle(), "Vx++ Toy: SpellerPad");
  EXPECT_FALSE(form.BtnEncode->isEnabled());  // nothing to encode with yet
  EXPECT_FALSE(form.Memo1->isEnabled());
  form.LoadEncoder(files.enc);
  EXPECT_TRUE(form.BtnEncode->isEnabled());
  EXPECT_EQ(form.ebLoadEncodingFile->text(), "Manual - E ( SA -> LA)");
  EXPECT_EQ(form.ebSSA->text(), "SA : [a b ]");
  EXPECT_EQ(form.ebLSASize->text(), "2");

  // Without a matrix only the error-free encoding is shown.
  form.Memo1->setPlainText("ab");
  // Each codeword is followed by a space, so "ab" becomes "01 10 ": four logical symbols from two
  // characters.
  form.BtnEncodeClick();
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "01 10 ");
  EXPECT_EQ(form.ebEncodedCleanSize->text(), "4");
  EXPECT_EQ(form.ebDecodedSize->text(), "2");
  EXPECT_TRUE(form.reEncodedDirty->toPlainText().isEmpty());

  form.LoadMatrix(files.cm);
  EXPECT_EQ(form.ebLoadConfusionMatrix->text(), "perfect");
  form.Memo1->setPlainText("ab\nb?a");
  form.BtnEncodeClick();
  // The "?" has no codeword and leaves just its space, hence the two spaces between 10 and 01. The
  // line break is kept.
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "01 10 \n10  01 ");
  EXPECT_EQ(form.reEncodedDirty->toPlainText(), "01101001");  // one sequence for the whole message
  EXPECT_EQ(form.ebEncodedDirtySize->text(), "8");
  // Counts a, b, b, ? and a: the unknown character is included, the line break is not.
  EXPECT_EQ(form.ebDecodedSize->text(), "5");
  qextest::SaveShot(&form, "spellerpad");

  // Decoding reads the edited typed text; other characters are passed over.
  form.reEncodedDirty->setPlainText("01 x10\n10");
  form.BtnDecodeClick();
  EXPECT_EQ(form.Memo1->toPlainText(), "abb");
  form.BtnCleanClick();
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "011010");
  // Cleaning writes its result to the other field and leaves the typed text as it was edited.
  EXPECT_EQ(form.reEncodedDirty->toPlainText(), "01 x10\n10");
}

TEST(SpellerPad, DecodesATypedSequenceThatHoldsACorrection) {
  // Logical 0, 1 and the undo symbol U; a = 01, b = 10.
  const std::string path = qextest::MakeTempDir("spellerpad") + "/undo.enc";
  {
    auto e = spellertest::MakeEncoder({"0", "1", "U"}, {"a", "b"});
    ASSERT_TRUE(e->SetUndo(e->GetLSA()->GetSymbol(2)));
    const auto* zero = static_cast<const Vx::VxLogicalSymbol*>(e->GetLSA()->GetSymbol(0));
    const auto* one = static_cast<const Vx::VxLogicalSymbol*>(e->GetLSA()->GetSymbol(1));
    Vx::SymbolCodingMap coding;
    coding[static_cast<const Vx::VxSemanticSymbol*>(e->GetSSA()->GetSymbol(0))] = {zero, one};
    coding[static_cast<const Vx::VxSemanticSymbol*>(e->GetSSA()->GetSymbol(1))] = {one, zero};
    ASSERT_TRUE(e->SetSymbolCodingMap("Manual", coding));
    ASSERT_TRUE(e->Write(path.c_str()));
  }
  spellerpad::TMainForm form;
  qextest::ClickAndChoose(form.BtnLoadEncoder, path);
  // A click on a disabled button does nothing, so going on would give misleading failures below.
  ASSERT_TRUE(form.BtnDecode->isEnabled());
  form.Memo1->setPlainText("ab\nb");
  form.BtnEncode->click();
  EXPECT_EQ(form.ebDecodedSize->text(), "3");

  // The second symbol's 1 was a slip, taken back with U before the 0.
  form.reEncodedDirty->setPlainText("01 1 1U0 10");
  form.BtnDecode->click();
  EXPECT_EQ(form.Memo1->toPlainText(), "abb");
  EXPECT_EQ(form.ebDecodedSize->text(), "3");
  // U removes the 1 and leaves a lone 0. That is no whole codeword, so nothing is decoded, while
  // cleaning still shows the 0.
  form.reEncodedDirty->setPlainText("01U");  // the half-typed a taken back
  form.BtnDecode->click();
  EXPECT_EQ(form.Memo1->toPlainText(), "");
  EXPECT_EQ(form.ebDecodedSize->text(), "0");
  form.BtnClean->click();
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "0");
}

TEST(SpellerPad, AnUnreadableFileIsNamedAndTheLoadedOneStays) {
  Files files;
  spellerpad::TMainForm form;
  form.show();
  auto open = qextest::ClickAndChoose;
  open(form.BtnLoadEncoder, files.enc);
  open(form.BtnLoadConfusionMatrix, files.cm);
  ASSERT_EQ(form.ebLoadConfusionMatrix->text(), "perfect");

  const std::string enc = files.dir + "/broken.enc", cm = files.dir + "/broken.cm";
  // The two files fail differently: this one is cut off inside its tag, the next is well-formed
  // XML without content.
  qextest::WriteFile(enc, "<encoder");
  qextest::WriteFile(cm, "<confusionmatrix/>");
  struct Case {
    QPushButton* button;
    std::string path;
  } cases[] = {{form.BtnLoadEncoder, enc}, {form.BtnLoadConfusionMatrix, cm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new recorder for each case, so the expected count is one both times.
    qextest::BoxRecorder boxes;
    open(c.button, c.path);
    // ASSERT rather than EXPECT, since the next line reads the first element.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(std::filesystem::path(c.path).filename().string() + " cannot be read"), std::string::npos) << boxes.boxes[0].text;
  }
  EXPECT_EQ(form.ebLoadEncodingFile->text(), "Manual - E ( SA -> LA)");
  EXPECT_EQ(form.ebLoadConfusionMatrix->text(), "perfect");
  EXPECT_TRUE(form.BtnEncode->isEnabled());
}

TEST(SpellerPad, AMatrixOfAnotherSizeThanTheEncoderIsRefusedInWords) {
  Files files;
  // A matrix of three logical symbols beside the encoder's two.
  const std::string three = files.dir + "/three.cm";
  ASSERT_TRUE(spellertest::WriteDiagonalMatrix(three, "Three", {"p", "q", "r"}));
  spellerpad::TMainForm form;
  form.show();
  auto open = qextest::ClickAndChoose;
  open(form.BtnLoadEncoder, files.enc);
  // The matrix loads although its size does not fit; the refusal comes when encoding brings the
  // two together.
  open(form.BtnLoadConfusionMatrix, three);
  ASSERT_EQ(form.ebLoadConfusionMatrix->text(), "Three");
  // The typing below goes to whatever has the focus, so the test stops if the memo did not get it.
  ASSERT_TRUE(qextest::ClickToFocus(form.Memo1));
  qextest::TypeAtFocus("abab", Qt::Key_unknown);
  qextest::BoxRecorder boxes;
  form.BtnEncode->click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  EXPECT_NE(text.find("E (2 logical symbols) with Three (3)"), std::string::npos) << text;
  EXPECT_NE(text.find("nothing was simulated"), std::string::npos) << text;
  EXPECT_TRUE(form.reEncodedDirty->toPlainText().isEmpty());
  EXPECT_TRUE(form.ebEncodedDirtySize->text().isEmpty());
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "01 10 01 10 ");  // the error-free encoding is no simulation

  // The fitting matrix simulates again without a word.
  open(form.BtnLoadConfusionMatrix, files.cm);
  form.BtnEncode->click();
  // The same recorder is still in place, so a count that stays at one means the second encoding
  // opened no box.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(form.reEncodedDirty->toPlainText(), "01100110");
}

// "SpellerPad ab.enc perfect.cm": the encoder and the matrix load as their
// Load buttons load them; an encoder named that is not there says so.
TEST(SpellerPad, AnEncoderAndAMatrixNamedOnTheCommandLineAreLoaded) {
  Files files;
  {
    qextest::BoxRecorder boxes;
    const auto started = qextest::StartWith<spellerpad::TMainForm>({"ab.enc", "perfect.cm"}, files.dir);
    spellerpad::TMainForm& form = *started;
    // The streamed text is evaluated only on failure, that is when there is a box, so front() is
    // not called on an empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(form.ebLoadEncodingFile->text(), "Manual - E ( SA -> LA)");
    EXPECT_EQ(form.ebLoadConfusionMatrix->text(), "perfect");
    EXPECT_TRUE(form.BtnEncode->isEnabled());
  }
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<spellerpad::TMainForm>({"gone.enc"}, files.dir);
  // The reference is valid as long as started lives, since that owns the form.
  spellerpad::TMainForm& form = *started;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("gone.enc cannot be read as an encoder (No such file or directory)"),
            std::string::npos)
      << boxes.boxes[0].text;
  EXPECT_FALSE(form.BtnEncode->isEnabled());
}
