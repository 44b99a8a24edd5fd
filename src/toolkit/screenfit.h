#pragma once
// The size of a tool's main form on the screen it opens on: the smallest screen the tools
// support is 1024 x 768 at scale 1, and a large screen at scale 1.5 leaves about 1066 x 666.
#include <QSize>
#include <QWidget>

namespace toolkit {

// Gives a top-level form the size `wanted` where its screen has room for it, otherwise the
// screen's available area less room for a window frame; never less than its layout needs.
// A fixed form (a dialog border) keeps that size.
void FitToScreen(QWidget* form, QSize wanted, bool fixed = false);

}  // namespace toolkit
