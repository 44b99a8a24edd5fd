#pragma once
#include "platform/os/msgsink.h"

class GenericWindow;

namespace syscore {

// Shows a message box and returns the answer. A real Qt box when a user can
// answer it (a QApplication on this thread and a display); otherwise the box
// goes to the message sink (standard error, or a test's sink) and answers with
// its default button, so batch runs and tests never block. Texts are shown as
// plain text, never interpreted.
platform::BoxAnswer ShowBox(const platform::BoxRequest& request, const GenericWindow* owner = nullptr);

// True when ShowBox would show a real window.
bool CanShowWindows();

// How many boxes ShowBox has shown in this process: a caller that reports a
// failure of another part tells whether that part has told the user already.
unsigned long long BoxesShown();

}  // namespace syscore
