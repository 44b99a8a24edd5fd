#pragma once
// Pictures of what the tests drive, kept apart from test_support.h so that
// tests without windows do not see Qt's keyword macros.
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace qextest {

// With QEX_SHOT_DIR set, saves the widget's picture (or the image) there as
// "<name>.png", so that a person can look at dialogs the tests drive.
inline void SaveShot(const QImage& image, const char* name) {
  const char* dir = std::getenv("QEX_SHOT_DIR");
  if (!dir || !*dir || image.isNull()) return;
  image.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name) + ".png");
}
inline void SaveShot(QWidget* widget, const char* name) {
  if (widget) SaveShot(widget->grab().toImage(), name);
}

}  // namespace qextest
