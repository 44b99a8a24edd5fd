#include "formkit/helpers/screensize.h"

#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace formkit {

void ResizeWithinScreen(QWidget* dialog, QSize wanted) {
  QSize size = wanted;
  if (QScreen* screen = dialog->screen()) {
    // A window manager's title bar and borders come on top of the dialog's own size.
    const QSize frame(16, 40);
    size = size.boundedTo(screen->availableGeometry().size() - frame);
  }
  if (QLayout* layout = dialog->layout()) size = size.expandedTo(layout->minimumSize());
  dialog->resize(size.expandedTo(dialog->minimumSize()));
}

}  // namespace formkit
