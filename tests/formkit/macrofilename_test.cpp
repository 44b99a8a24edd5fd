// The macro file-name prompt: the path it builds, the names it refuses, the
// two overwrite questions and a cancelled box.
#include "formkit/helpers/macrofilename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "widgets/widgetextras/inputdialog.h"

namespace {

// Types `text` into the input box when it shows and presses OK, or Cancel
// when `ok` is false.
void Answer(std::string text, bool ok = true) {
  // The zero-delay timer fires only once an event loop runs, and that is the loop the modal prompt
  // starts. Answer therefore has to be called before Ask, which blocks until the prompt closes.
  // The text is captured by value because Answer has long returned by then.
  QTimer::singleShot(0, [text, ok] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* input = dynamic_cast<TOWLNextInputDialog*>(dialog))
      input->Edit()->setText(QString::fromStdString(text));
    ok ? dialog->accept() : dialog->reject();
  });
}

// Answers the boxes from a queue (then with their default) and keeps their texts.
struct Boxes {
  std::deque<platform::BoxAnswer> answers;
  std::vector<std::string> texts;
  platform::BoxSink previous;
  Boxes() {
    // The sink holds a pointer to this object, so it must stay at one address and alive while
    // boxes can appear. The destructor puts the previous sink back for the next case.
    previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      texts.push_back(r.text);
      if (answers.empty()) return r.defaultAnswer;
      auto a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~Boxes() { platform::SetBoxSink(previous); }
};

// The default size matches the 260-byte buffers of the callers; a smaller one is passed to provoke
// the too-long result.
int Ask(std::string const& folder, char const* ext, char* buffer, size_t size = 260) {
  return AskMacroFileName(nullptr, "Save Macro Input Box", "Insert the name of the macro", "NoName",
                          folder.c_str(), ext, buffer, size);
}

}  // namespace

TEST(AskMacroFileName, PathRefusalsAndOverwriteQuestions) {
  const std::string folder = qextest::MakeTempDir("macros") + "/";
  // Only this file exists beforehand, so the "Old" cases reach the overwrite questions while
  // "P300" is accepted without a box.
  std::ofstream(folder + "Old.max") << "x";
  struct Case {
    char const* typed;
    char const* ext;
    std::vector<platform::BoxAnswer> answers;
    int result;
    char const* lastBox;
  };
  using A = platform::BoxAnswer;
  // A No to the first question gives -110 and a No to the second gives -111, each followed by the
  // abort notice. With two Yes answers no notice follows, so the last box recorded is the second
  // question itself.
  const Case cases[] = {
      {"P300", ".smx", {}, 0, nullptr},
      {"P300", "smx", {}, 0, nullptr},
      {"CON", ".max", {}, -2000, "Invalid file name: CON.max   (Error code: fffffffc)"},
      {"../up", ".max", {}, -2000, "Invalid file name: ../up.max   (Error code: 2f)"},
      {"Old", ".max", {A::No}, -110, "Operation aborted"},
      {"Old", ".max", {A::Yes, A::No}, -111, "Operation aborted"},
      {"Old", "max", {A::Yes, A::Yes}, 0, "This will erase the old macro. Proceed anyway?"},
  };
  for (Case const& c : cases) {
    Boxes boxes;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    // The marker text shows that a refused or aborted prompt leaves the caller's buffer as it was.
    char buffer[260] = "untouched";
    Answer(c.typed);
    EXPECT_EQ(Ask(folder, c.ext, buffer), c.result) << c.typed;
    if (c.result == 0) {
      // The extension may come with or without its dot, and the path has exactly one either way:
      // "smx" and ".smx" both give "P300.smx".
      const std::string ext = c.ext[0] == '.' ? c.ext : std::string(".") + c.ext;
      EXPECT_EQ(std::string(buffer), folder + c.typed + ext);
    } else {
      EXPECT_STREQ(buffer, "untouched");
    }
    if (c.lastBox) {
      ASSERT_FALSE(boxes.texts.empty()) << c.typed;
      EXPECT_EQ(boxes.texts.back(), c.lastBox);
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << c.typed;
    }
  }
}

TEST(AskMacroFileName, CancelTooLongAndReadOnly) {
  const std::string folder = qextest::MakeTempDir("macros2") + "/";
  char buffer[260] = "";
  {
    Boxes boxes;
    Answer("x", false);
    EXPECT_EQ(Ask(folder, ".max", buffer), -10);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Macro file changes discarded");
  }
  {
    Boxes boxes;
    Answer("Name");
    EXPECT_EQ(Ask(folder, ".max", buffer, folder.size() + 8), -120);  // "Name.max" needs one more
    EXPECT_EQ(boxes.texts.back(), "File name too long");
  }
  // Root may write to a file whatever its mode bits say, so the read-only case would not fail
  // there and is left out.
  if (geteuid() != 0) {
    std::ofstream(folder + "Locked.max") << "x";
    chmod((folder + "Locked.max").c_str(), 0444);
    Boxes boxes;
    Answer("Locked");
    EXPECT_EQ(Ask(folder, ".max", buffer), -100);
  }
}
