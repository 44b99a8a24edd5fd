#pragma once
// The files a tool program is handed on its command line, and the folder its
// open dialog starts in.
//
// "Tool FILE..." opens each file as the tool's own Open or Load button does
// once its file dialog is answered with it: the same boxes for a file it
// cannot open, the same forms where a format asks. The folder of the last
// file a tool opened is kept in the user's profile (a section named after the
// program, key "LastFolder"), so that its open dialog starts there next time,
// also after a restart.
#include <string>
#include <utility>

class UserType;

namespace toolkit {

// The folder the open dialog of the running program starts in: the folder of
// the last file it opened, while that folder is there; empty otherwise.
std::string LastOpenFolder();
// Keeps the folder of `file` as the one the next open dialog starts in, in
// the profile file at once (read afresh, so that what other programs wrote
// there stays) and in `user`, the profile the tool holds, when given, so that
// the tool's own later Save keeps it too.
void RememberOpenFolder(std::string const& file, UserType* user = nullptr);

// Runs `click` (an open button's handler) with the button's file chooser
// answering `answer` in place of its dialog; the chooser is put back after.
template <class Chooser, class Answer, class Click>
void ClickAnswered(Chooser& chooser, Answer&& answer, Click&& click) {
  struct Restore {
    Chooser& chooser;
    Chooser kept;
    ~Restore() { chooser = std::move(kept); }
  } restore{chooser, std::move(chooser)};
  chooser = std::forward<Answer>(answer);
  click();
}

}  // namespace toolkit
