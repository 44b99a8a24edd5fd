/*
 * Limits the wanted size to the screen, then raises it to the minimums, which therefore win: 1200
 * x 900 on an available 1024 x 768 becomes 1008 x 728 unless a minimum is larger.
 */
#include "formkit/helpers/screenfit.h"

#include <QLayout>
#include <QScreen>

namespace formkit {

void FitToScreen(QWidget* form, QSize wanted, bool fixed) {
  QSize size = wanted;
  if (QScreen* screen = form->screen()) {
    size = size.boundedTo(screen->availableGeometry().size() - kWindowFrame);
  }
  if (QLayout* layout = form->layout()) size = size.expandedTo(layout->minimumSize());
  size = size.expandedTo(form->minimumSize());
  if (fixed)
    form->setFixedSize(size);
  else
    form->resize(size);
}

}  // namespace formkit
