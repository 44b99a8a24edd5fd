#pragma once
// The opening size of a form or dialog on the screen it opens on: the smallest screen the tools
// support is 1024 x 768 at scale 1, and a large screen at scale 1.5 leaves about 1066 x 666.
#include <QSize>
#include <QWidget>

namespace formkit {

// What a window manager's title bar and borders add to a form's own size.
inline constexpr QSize kWindowFrame(16, 40);

// Gives a top-level form or dialog the size `wanted` where its screen has room for it, otherwise the
// screen's available area less room for a window frame; never less than its layout needs.
// Called once its layout is built. A fixed form (a dialog border) keeps that size.
void FitToScreen(QWidget* form, QSize wanted, bool fixed = false);

}  // namespace formkit
