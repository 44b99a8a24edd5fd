#include "formkit/helpers/screenfit.h"

#include <QLayout>
#include <QScreen>

namespace formkit {

void FitToScreen(QWidget* form, QSize wanted, bool fixed) {
  QSize size = wanted;
  if (QScreen* screen = form->screen()) {
    // A window manager's title bar and borders come on top of the form's own size.
    const QSize frame(16, 40);
    size = size.boundedTo(screen->availableGeometry().size() - frame);
  }
  if (QLayout* layout = form->layout()) size = size.expandedTo(layout->minimumSize());
  size = size.expandedTo(form->minimumSize());
  if (fixed)
    form->setFixedSize(size);
  else
    form->resize(size);
}

}  // namespace formkit
