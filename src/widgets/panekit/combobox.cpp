#include "widgets/panekit/combobox.h"

#include <QFont>
#include <QFontMetrics>

#include "platform/os/muldiv.h"
#include "widgets/panekit/thechild.h"

namespace {
constexpr int kUsualPoints = 9;

int Scale(int length, int dpi) {
  return dpi > 0 ? TheChild::ScaleFrom96DPI(length, dpi) : TheChild::ScaleFrom96DPI(length);
}
}  // namespace

PComboBoxEx::PComboBoxEx(TheChild* owner, int id, int x, int y, int width, int height, unsigned long style,
                         unsigned int textLimit, int dpi)
    : TComboBoxGadgetEx(owner, id, x, y, Scale(width, dpi), Scale(height, dpi), style, textLimit) {
  // The widths are made for the usual 9-point text: a larger one (a larger
  // font chosen for a dense screen) widens the box with it, so that its
  // entries are not cut.
  QFont usual = font();
  usual.setPointSize(kUsualPoints);
  const int chars = fontMetrics().averageCharWidth(), usualChars = QFontMetrics(usual).averageCharWidth();
  if (usualChars > 0 && chars > usualChars) setFixedWidth(MulDiv(this->width(), chars, usualChars));
}

PComboBoxEx::PComboBoxEx(TheChild* owner, int id, int width, int height, int dpi)
    : PComboBoxEx(owner, id, 0, 0, width, height, 3, 0, dpi) {}

PComboBoxEx::~PComboBoxEx() = default;
