#pragma once
// A message box over a tool window (or the test sink when no one can answer).
#include <string>

#include "platform/os/msgsink.h"

class QWidget;

namespace toolkit {

void ShowMessage(QWidget* owner, const std::string& caption, const std::string& text,
                 platform::BoxIcon icon = platform::BoxIcon::None);

// The words of a tool that reads native recordings only when it refuses a
// file whose name is another format's: what the file is (a format of the
// suite, or one the suite does not read), what the tool opens and, where a
// converter reads the file, that converting comes first. Empty for a native
// name (the reader's own words then tell what is wrong with the file).
std::string NativeOnlyText(const std::string& tool, const std::string& path);

}  // namespace toolkit
