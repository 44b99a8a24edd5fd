#pragma once
// A paint device that keeps the texts drawn on it, with where they were drawn
// and in which font, so that tests can read what a window writes (scale
// labels, titles) without reading pixels. Everything else drawn is ignored.
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <string>
#include <vector>

namespace qextest {

struct DrawnText {
  std::string text;
  QRectF box;  // in the device's coordinates
  QFont font;
};

class TextCapture : public QPaintDevice {
 public:
  TextCapture(int width, int height) : m_engine(this), m_width(width), m_height(height) {}
  QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
  std::vector<DrawnText> texts;

  // The texts whose box lies inside the rectangle (or touches it, with touch).
  std::vector<DrawnText> Within(QRectF const& area, bool touch = false) const {
    std::vector<DrawnText> out;
    for (DrawnText const& t : texts)
      if (touch ? area.intersects(t.box) : area.contains(t.box)) out.push_back(t);
    return out;
  }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return m_width;
      case PdmHeight:
        return m_height;
      case PdmWidthMM:
        return m_width * 254 / 960;
      case PdmHeightMM:
        return m_height * 254 / 960;
      case PdmNumColors:
        return 1 << 24;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TextCapture* owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(QPaintEngineState const& state) override {
      if (state.state() & DirtyTransform) m_transform = state.transform();
    }
    void drawPixmap(QRectF const&, QPixmap const&, QRectF const&) override {}
    // Lines and shapes are not kept; the engine's own fallbacks would call
    // each other without end.
    void drawPolygon(QPointF const*, int, PolygonDrawMode) override {}
    void drawPolygon(QPoint const*, int, PolygonDrawMode) override {}
    void drawPath(QPainterPath const&) override {}
    void drawLines(QLineF const*, int) override {}
    void drawLines(QLine const*, int) override {}
    void drawRects(QRectF const*, int) override {}
    void drawRects(QRect const*, int) override {}
    void drawPoints(QPointF const*, int) override {}
    void drawPoints(QPoint const*, int) override {}
    void drawEllipse(QRectF const&) override {}
    void drawEllipse(QRect const&) override {}
    void drawImage(QRectF const&, QImage const&, QRectF const&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(QRectF const&, QPixmap const&, QPointF const&) override {}
    void drawTextItem(QPointF const& p, QTextItem const& item) override {
      const QFontMetricsF fm(item.font());
      const QRectF local(p.x(), p.y() - fm.ascent(), item.width(), fm.height());
      m_owner->texts.push_back({item.text().toStdString(), m_transform.mapRect(local), item.font()});
    }
    Type type() const override { return User; }

   private:
    TextCapture* m_owner;
    QTransform m_transform;
  };
  Engine m_engine;
  int m_width, m_height;
};

}  // namespace qextest
