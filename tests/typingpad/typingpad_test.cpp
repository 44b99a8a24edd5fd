/*
 * Drives the TypingPad form through Qt events and reads the results back from its widgets. Each
 * test builds a small encoder with the fixture, writes it to a temporary directory and has a form
 * load it, by a direct call, through the load button or from the command line. Symbols typed into
 * the dirty line then show up as changes in the message, the map and the clean line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "speller/encoder_fixture.h"
#include "spellerkit/codinggenerator.h"
#include "support/command_line.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/typingpad/typingpadform.h"

namespace {

// With key 0 the key code is the upper-case first character, so "x" goes out as key X with the
// text "x". Empty text needs an explicit key, since there is no first character to read.
void Type(QWidget* w, const QString& text, int key = 0) {
  QKeyEvent press(QEvent::KeyPress, key ? key : text.at(0).toUpper().unicode(), Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(TypingPad, TypedSymbolsDriveTheControlLoop) {
  // Logical x y U (U undo, "-" the abstention); a is x, b is y.
  const std::string path = qextest::MakeTempDir("typingpad") + "/xy.enc";
  {
    // The inner scope destroys the encoder and the generator before the form exists, so the form
    // has just the written file to work from.
    auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a", "b"});
    e->SetUndo(e->GetLSA()->GetSymbol(2));
    Vx::CodingGeneratorClassic g(e.get());
    ASSERT_TRUE(g.Generate());
    ASSERT_TRUE(e->Write(path.c_str()));
  }
  typingpad::TMainForm form;
  EXPECT_FALSE(form.reEncodedDirty->isEnabled());
  form.LoadEncoder(path);
  ASSERT_TRUE(form.reEncodedDirty->isEnabled());
  EXPECT_EQ(form.ebLSA->text(), "LA : [x y U ]");

  Type(form.reEncodedDirty, "x");
  EXPECT_EQ(form.MemoSemantic->toPlainText(), "a");
  Type(form.reEncodedDirty, "y");
  EXPECT_EQ(form.MemoSemantic->toPlainText(), "ab");  // result 0: appended
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "xy");
  const QString map = form.Memo2->toPlainText();
  EXPECT_TRUE(map.startsWith("x : a "));

  // The abstention reaches the loop but leaves the map and the clean line alone.
  form.Memo2->setPlainText("marker");
  Type(form.reEncodedDirty, "-");
  EXPECT_EQ(form.Memo2->toPlainText(), "marker");
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "xy");
  EXPECT_EQ(form.MemoSemantic->toPlainText(), "ab");

  // Undoing y takes "ab" back to "a", and the clean line shows "~" in its place: "xy" becomes
  // "x~".
  Type(form.reEncodedDirty, "U");  // result 1: the message is written anew
  EXPECT_EQ(form.MemoSemantic->toPlainText(), "a");
  EXPECT_EQ(form.reEncodedClean->toPlainText(), "x~");

  Type(form.reEncodedDirty, "q");  // no symbol: swallowed
  Type(form.reEncodedDirty, "", Qt::Key_Backspace);
  EXPECT_EQ(form.reEncodedDirty->toPlainText(), "xy-");
  EXPECT_EQ(form.MemoSemantic->toPlainText(), "a");
  qextest::SaveShot(&form, "typingpad");
}

TEST(TypingPad, AnUnreadableEncoderIsNamedAndTheLoadedOneStays) {
  const std::string dir = qextest::MakeTempDir("typingpad");
  const std::string good = dir + "/xy.enc", bad = dir + "/broken.enc";
  auto e = spellertest::MakeEncoder({"x", "y"}, {"a", "b"});
  ASSERT_TRUE(e->Write(good.c_str()));
  qextest::WriteFile(bad, "<encoder><alphabet kind=\"logical\"/></encoder>");
  typingpad::TMainForm form;
  form.show();
  auto open = [&form](const std::string& path) { qextest::ClickAndChoose(form.BtnLoadEncoder, path); };
  open(good);
  ASSERT_EQ(form.ebLSA->text(), "LA : [x y ]");
  // Created after the good load, so the single box counted below belongs to the broken file.
  qextest::BoxRecorder boxes;
  open(bad);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("broken.enc cannot be read"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(form.ebLSA->text(), "LA : [x y ]");
  EXPECT_TRUE(form.reEncodedDirty->isEnabled());
}

// "TypingPad xy.enc": the encoder loads as its Load button loads it.
TEST(TypingPad, AnEncoderNamedOnTheCommandLineIsLoaded) {
  const std::string dir = qextest::MakeTempDir("typingpad");
  auto e = spellertest::MakeEncoder({"x", "y"}, {"a", "b"});
  ASSERT_TRUE(e->Write((dir + "/xy.enc").c_str()));
  // The recorder has to exist before StartWith, or a box raised while the form starts up would go
  // unrecorded.
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<typingpad::TMainForm>({"xy.enc"}, dir);
  typingpad::TMainForm& form = *started;
  // front() is evaluated only when the check fails, and the list then has an element.
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_EQ(form.ebLSA->text(), "LA : [x y ]");
  EXPECT_TRUE(form.reEncodedDirty->isEnabled());
}
