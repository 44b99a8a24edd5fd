#include "formats/common/cutshort.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/os/numconv.h"
#include "syscore/warnbox.h"

namespace formats {

std::string CutShortText(std::string const& file, long long held, long long declared, char const* what,
                         double seconds) {
  return file + " holds " + std::to_string(held) + " of the " + std::to_string(declared) + " " + what +
         " its header declares: the file is cut short. It opens with the " +
         platform::FormatDouble(seconds, 6) + " s it holds.";
}

void TellCutShort(std::string const& text) { syscore::ShowWarning("Warning!", text); }

namespace {

std::mutex g_notesLock;
std::map<void const*, std::vector<std::string>>& Notes() {
  static std::map<void const*, std::vector<std::string>> notes;
  return notes;
}

}  // namespace

void AddOpenNote(void const* recording, std::string text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> lock(g_notesLock);
  Notes()[recording].push_back(std::move(text));
}

void ForgetOpenNotes(void const* recording) {
  std::lock_guard<std::mutex> lock(g_notesLock);
  Notes().erase(recording);
}

void TellOpenNotes(void const* recording) {
  std::vector<std::string> notes;
  {
    std::lock_guard<std::mutex> lock(g_notesLock);
    auto it = Notes().find(recording);
    if (it == Notes().end()) return;
    notes = std::move(it->second);
    Notes().erase(it);
  }
  std::string text;
  for (std::string const& note : notes) text += (text.empty() ? "" : "\n\n") + note;
  syscore::ShowWarning("Warning!", text);
}

}  // namespace formats
