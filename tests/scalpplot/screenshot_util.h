#pragma once
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

// Saves a picture as a PNG when QEX_SCREENSHOT_DIR names a folder, so that a
// person can look at what the tests drew.
inline void SaveScreenshot(QImage const& image, char const* name) {
  if (char const* dir = std::getenv("QEX_SCREENSHOT_DIR"); dir && *dir)
    image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png", "PNG");
}
