#include "widgets/panekit/combobox.h"

#include "widgets/panekit/thechild.h"

namespace {
int Scale(int length, int dpi) {
  return dpi > 0 ? TheChild::ScaleFrom96DPI(length, dpi) : TheChild::ScaleFrom96DPI(length);
}
}  // namespace

PComboBoxEx::PComboBoxEx(TheChild* owner, int id, int x, int y, int width, int height, unsigned long style,
                         unsigned int textLimit, int dpi)
    : TComboBoxGadgetEx(owner, id, x, y, Scale(width, dpi), Scale(height, dpi), style, textLimit) {}

PComboBoxEx::PComboBoxEx(TheChild* owner, int id, int width, int height, int dpi)
    : PComboBoxEx(owner, id, 0, 0, width, height, 3, 0, dpi) {}

PComboBoxEx::~PComboBoxEx() = default;
