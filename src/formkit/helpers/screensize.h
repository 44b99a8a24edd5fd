#pragma once
// The opening size of a dialog on the screen it opens on: the smallest screen the programs
// support is 1024 x 768 at scale 1, and a large screen at scale 1.5 leaves about 1066 x 666.
#include <QSize>

class QWidget;

namespace formkit {

// Gives the dialog the size `wanted` where its screen has room for it, otherwise the screen's
// available area less room for a window frame; never less than its layout or its minimum
// size asks. Called once its layout is built.
void ResizeWithinScreen(QWidget* dialog, QSize wanted);

}  // namespace formkit
