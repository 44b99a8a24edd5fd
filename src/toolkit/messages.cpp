#include "toolkit/messages.h"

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

}  // namespace toolkit
