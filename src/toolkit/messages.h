#pragma once
// A message box over a tool window (or the test sink when no one can answer).
#include <string>

#include "platform/os/msgsink.h"

class QWidget;

namespace toolkit {

void ShowMessage(QWidget* owner, const std::string& caption, const std::string& text,
                 platform::BoxIcon icon = platform::BoxIcon::None);

}  // namespace toolkit
