#pragma once
#include <QColor>
#include <QRect>

class QPainter;

// Colour arithmetic for the shading of owner-drawn menus, grid cells and chart
// backgrounds. Channel results are whole numbers (integer division).

// Each channel + amount, at most 255.
QColor LightenColor(const QColor& color, unsigned char amount);
// Each channel half way to 255: (c + 255) / 2.
QColor LightenColor2(const QColor& color);
// Each channel - amount, at least 0.
QColor DarkenColor(const QColor& color, unsigned char amount);
QColor DarkenColor2(const QColor& color);
// Per channel a / 2 + b / 2.
QColor MergeColors(const QColor& a, const QColor& b);

// HLS values are packed like colour values: bits 0-7 the hue (0-255 for 0-360
// degrees), bits 8-15 the lightness, bits 16-23 the saturation (0-255 each).
unsigned long RGB2HLS(const QColor& color);
QColor HLS2RGB(unsigned long hls);
// The colour with lightness and saturation moved by percentages (-100..100):
// +100 gives full lightness or saturation, -100 none.
QColor HLS_TRANSFORM(const QColor& color, int lightnessPercent, int saturationPercent);

// A one-pixel frame: top and left edges in the first colour, bottom and right
// edges in the second. Nothing without a painter.
void Draw3dRect(QPainter* painter, int x, int y, int cx, int cy, const QColor& topLeft,
                const QColor& bottomRight);
void Draw3dRect(QPainter* painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);
// Fills the rectangle; the colour also stays the painter's background colour.
void FillSolidRect(QPainter* painter, int x, int y, int cx, int cy, const QColor& color);
void FillSolidRect(QPainter* painter, const QRect& rect, const QColor& color);

namespace widgetextras {

// One channel of the HLS-to-colour conversion for the hue angle, 0 to 255.
int ToRGB(float m1, float m2, float hue);

// Colours as stored in settings: red in bits 0-7, green 8-15, blue 16-23.
unsigned long ColorRef(const QColor& color);
QColor FromColorRef(unsigned long ref);

}  // namespace widgetextras
