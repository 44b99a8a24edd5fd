#include "formkit/helpers/macrofilename.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formkit/helpers/filename.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "widgets/widgetextras/inputdialog.h"

namespace {

platform::BoxAnswer Box(QWidget* owner, char const* caption, std::string const& text, platform::BoxIcon icon,
                        platform::BoxButtons buttons = platform::BoxButtons::Ok) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  box.buttons = buttons;
  box.defaultAnswer =
      buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::No : platform::BoxAnswer::Ok;
  MSWindow window(owner);
  return syscore::ShowBox(box, &window);
}

}  // namespace

int AskMacroFileName(QWidget* owner, char const* caption, char const* prompt, char const* defaultName,
                     char const* folder, char const* extension, char* buffer, std::size_t size) {
  char name[256] = {};
  if (defaultName) std::snprintf(name, sizeof name, "%s", defaultName);
  TOWLNextInputDialog dialog(owner, caption ? caption : "", prompt ? prompt : "", name, sizeof name);
  if (dialog.exec() != QDialog::Accepted) {
    Box(owner, "Warning", "Macro file changes discarded", platform::BoxIcon::None);
    return -10;
  }
  const std::string ext = extension ? extension : "";
  const std::string suffix = !ext.empty() && ext[0] == '.' ? ext : "." + ext;
  const std::string fileName = std::string(name) + suffix;
  // Separators are refused here, so the path cannot leave the macro folder.
  if (const int code = IsValidFileName(fileName.c_str()); code != 0) {
    char text[400];
    std::snprintf(text, sizeof text, "Invalid file name: %s   (Error code: %x)", fileName.c_str(),
                  static_cast<unsigned>(code));
    Box(owner, "IsValidFileName Error", text, platform::BoxIcon::Warning);
    return -2000;
  }
  const std::string path = std::string(folder ? folder : "") + fileName;
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    const int e = errno;
    if (e == EACCES) {
      Box(owner, "Error", "Permission denied", platform::BoxIcon::Warning);
      return -100;
    }
    char text[200];
    std::snprintf(text, sizeof text, "The following error code was returned: %d (%x)", e,
                  static_cast<unsigned>(e));
    Box(owner, "File Access Error", text, platform::BoxIcon::Warning);
    return e - 1000;
  }
  if (access(path.c_str(), F_OK) == 0) {
    if (Box(owner, "Warning", "A macro with this name already exists. Do you want to overwrite it?",
            platform::BoxIcon::Warning, platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes) {
      Box(owner, "Warning", "Operation aborted", platform::BoxIcon::Warning);
      return -110;
    }
    if (Box(owner, "Warning", "This will erase the old macro. Proceed anyway?", platform::BoxIcon::Warning,
            platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes) {
      Box(owner, "Warning", "Operation aborted", platform::BoxIcon::Warning);
      return -111;
    }
  }
  if (!buffer || path.size() >= size) {
    Box(owner, "Error", "File name too long", platform::BoxIcon::Warning);
    return -120;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}
