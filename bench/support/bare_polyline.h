#pragma once
// The peer of the trace-painting benchmarks: a white image and one bare
// QPainter::drawPolyline a channel with a cosmetic pen.
#include <QImage>
#include <QPainter>
#include <vector>

namespace qexbench {

inline void PaintBarePolylines(QImage& image, const std::vector<std::vector<QPoint>>& lines) {
  QPainter painter(&image);
  painter.fillRect(image.rect(), Qt::white);
  painter.setPen(QPen(QColor(0, 0, 160), 0));
  for (const auto& pts : lines) painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

}  // namespace qexbench
