#pragma once
#include <functional>
#include <string>

namespace platform {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };
enum class BoxIcon { None, Information, Warning, Critical, Question };

struct BoxRequest {
  std::string caption;
  std::string text;
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::None;
  BoxAnswer defaultAnswer = BoxAnswer::Ok;
};

// True when no one can answer a box: QEX_NONINTERACTIVE=1, or no display
// (no DISPLAY or WAYLAND_DISPLAY, or Qt's offscreen or minimal platform).
bool IsNonInteractive();

// Where message boxes go when no one can answer them: by default a line on
// standard error, answered with the box's default button. Tests install a sink
// of their own to see the boxes; SetBoxSink returns the previous sink (an empty
// function restores the default).
using BoxSink = std::function<BoxAnswer(const BoxRequest&)>;
BoxSink SetBoxSink(BoxSink sink);
BoxAnswer SinkBox(const BoxRequest& request);
// True when a test sink is installed; boxes then go to it even with a display.
bool HasCustomBoxSink();

}  // namespace platform
