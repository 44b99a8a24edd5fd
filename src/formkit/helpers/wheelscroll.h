#pragma once
// A column of value boxes in a scroll area: a wheel turned over a box scrolls the column.
class QScrollArea;
class QWidget;

namespace formkit {

// From now on a wheel turned over a spin box or a combo box inside `area` (boxes added later
// included) scrolls the area instead, unless the box has the keyboard focus: the column moving
// boxes under a still pointer would otherwise change whichever value came under it, unseen.
// The wheel gives such a box no focus either. A widget the area is given later is covered too.
void ScrollOnWheel(QScrollArea* area);

// A frameless scroll area of `owner` around `body`, which it sizes to its width and height as
// far as they go, with the wheel handled as above.
QScrollArea* ScrollingBody(QWidget* owner, QWidget* body);

}  // namespace formkit
