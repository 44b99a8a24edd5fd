#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <utility>
#include <vector>

class GenericPlatform;
class QFont;
class QPainter;
class QWidget;

// The shared drawing palette: 256 colours with three colour scales of 78 steps
// each, which trace, map and spectrum windows draw with.
//   0-9      the first 10 standard colours of the desktop
//   10-87    grey scale (scale 0), black to white
//   88-165   blue to red (scale 1)
//   166-243  rainbow (scale 2), red through yellow, green and cyan to blue
//   244-245  black
//   246-255  the last 10 standard colours
// One palette per process, built by InitPalette and freed by ClosePalette;
// drawing code copes without it.
void InitPalette();
void ClosePalette();
// The palette's colours in entry order, or null while there is none.
const std::vector<QColor>* GetMyPal();

// The colour on a device that shows colours (the screen, an image of more than
// 8 bits a pixel, a colour printer), else black.
QColor AdjustColor(const QPainter& dc, const QColor& color);
bool HasColor(const QPainter& dc);

// Text alignment flags of DrawPalette's labels.
constexpr unsigned int TA_LEFT = 0;
constexpr unsigned int TA_RIGHT = 2;
constexpr unsigned int TA_CENTER = 6;
constexpr unsigned int TA_TOP = 0;
constexpr unsigned int TA_BOTTOM = 8;
constexpr unsigned int TA_BASELINE = 24;

// Draws one scale (0 grey, 1 blue to red, 2 rainbow) into the rectangle,
// horizontally when it is wider than tall, else vertically; the first colour at
// the left or top (at the far end when reversed). With labels and a platform
// the two values are written beside the ends with one decimal in the user's
// locale, vertically with the unit in brackets. A border above 0 outlines the
// rectangle in black.
bool DrawPalette(QPainter& dc, GenericPlatform* platform, int scale, const QRect& rect, int border,
                 const QFont& font, bool labels, bool reversed, const char* unit, double first, double second,
                 unsigned int align);

// Polylines and filled areas under curves of any length, drawn in chunks of at
// most 1024 points (a chunk starts at the last point of the one before).
void MySafePolyline(QPainter& dc, const std::vector<QPoint>& points);
void MySafePolyline(QPainter& dc, const QPoint* points, int count);
// The area between the curve and the horizontal line through its first point,
// filled with the brush colour and outlined with the pen colour.
void MySafePolygon(QPainter& dc, const std::vector<QPoint>& points);
void MySafePolygon(QPainter& dc, const QPoint* points, int count);

// The start-up check of the screen: at least 1024 x 768 of its own pixels (its
// size in Qt's pixels times its scale) and 32 bits a pixel are needed; below
// that the user is asked whether to go on. True to go on.
bool CheckDisplayRes(QWidget* owner);
bool CheckDisplayRes(QWidget* owner, const QSize& screen, int depth);
// Programs cannot switch the display mode of a Linux desktop: true when the
// screen already has that mode or more, else the user says whether to go on.
bool SetScreenMode(unsigned long width, unsigned long height, unsigned long bitsPerPixel, QWidget* owner);

// The palette choice of PaletteDlg, shared by the whole process.
int GetDlgPalIndex();
void SetDlgPalIndex(int index);

namespace panekit {

constexpr int kScaleLength = 78;
constexpr int kPaletteSize = 256;
constexpr int kReservedEntries = 10;
constexpr int kScaleStart[3] = {10, 88, 166};

// Step (0-77) of a scale, computed.
QColor ScaleColor(int scale, int step);
// The 256 colours of the shared palette.
std::vector<QColor> PaletteColors();
// The chunks MySafePolyline draws: first point and count of each.
std::vector<std::pair<int, int>> PolylineChunks(int count);

}  // namespace panekit
