#pragma once
#include "widgets/widgetextras/combogadget.h"

class TheChild;

// The toolbar drop-down list of a data window: the window is its parent and
// notify window, and its width and height are given at 96 DPI and scaled to
// the screen's resolution (x and y are not).
class PComboBoxEx : public TComboBoxGadgetEx {
 public:
  PComboBoxEx(TheChild* owner, int id, int x, int y, int width, int height, unsigned long style = 3,
              unsigned int textLimit = 0, int dpi = 0);
  // At 0, 0 as a drop-down list.
  PComboBoxEx(TheChild* owner, int id, int width, int height, int dpi = 0);
  ~PComboBoxEx() override;
};
