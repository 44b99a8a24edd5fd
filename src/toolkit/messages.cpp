#include "toolkit/messages.h"

#include <algorithm>
#include <cctype>

#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"

namespace toolkit {

void ShowMessage(QWidget* owner, const std::string& caption, const std::string& text,
                 platform::BoxIcon icon) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  // A job's worker may report a failure: the box shows on the window's thread.
  OnUiThread([&] {
    MSWindow window(owner);
    syscore::ShowBox(box, &window);
  });
}

std::string NativeOnlyText(const std::string& tool, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".qex") return {};
  return path + "\n" + tool +
         " opens native recordings (*.qex) only. Convert this file into one first with BatchTranscoder or "
         "TranscodeWizard, then open the native recording they write.";
}

}  // namespace toolkit
