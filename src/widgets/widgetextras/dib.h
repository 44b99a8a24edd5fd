#pragma once
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <cstddef>
#include <memory>

class QPaintDevice;
class QPainter;
class QWidget;

// Device-independent bitmaps (DIBs) and ".bmp" files.
//
// A DIB is one block of memory: the 40-byte information header (size, width,
// height, planes, bit count, compression, image size, resolutions, colour
// counts; little-endian), the colour table (blue, green, red, 0 per entry) and
// the pixel rows, bottom row first, each padded to a multiple of 4 bytes. A
// ".bmp" file is the 14-byte file header ("BM", file size, two reserved words,
// offset to the pixels) followed by the DIB. Older 12-byte core headers are
// understood by the header readers; files with one are not loaded.
//
// A DIB travels as a handle made by CreateDIB, LoadDIB or a conversion and
// freed by DestroyDIB. Functions that take a header pointer (LockDIB) read the
// block in place. Device-dependent bitmaps are QImages; palettes are lists of
// colours (an empty list: none).

struct DIBBlock;
using HDIB = DIBBlock*;
using DIBPalette = QList<QRgb>;

constexpr unsigned long BI_RGB = 0;
constexpr unsigned long BI_RLE8 = 1;
constexpr unsigned long BI_RLE4 = 2;

// SaveDIB results.
constexpr unsigned short kSaveDIBWritten = 0;
constexpr unsigned short kSaveDIBNotUsable = 3;  // not lockable, or not a 40-byte header
constexpr unsigned short kSaveDIBFileError = 4;
constexpr unsigned short kSaveDIBNullHandle = 20;

// Capture. Windows are rendered by the toolkit rather than read back from the
// screen (a Wayland desktop does not let programs read it). what: 1 the whole
// window, 2 its client area, 3 (bitmaps only) the rectangle in client coordinates.
QPixmap CopyScreenToBitmap(QRect& rect);
QPixmap CopyWindowToBitmap(QWidget* window, unsigned short what, QRect& rect);
HDIB CopyScreenToDIB(QRect& rect);
HDIB CopyWindowToDIB(QWidget* window, unsigned short what);

// A new zero-filled DIB: bit count 0-1 gives 1, 2-4 give 4, 5-8 give 8, 9-24
// give 24, more gives 4; a black colour table of 2, 16 or 256 entries. Null
// when the size is 0 or too large to hold.
HDIB CreateDIB(unsigned long width, unsigned long height, unsigned short bitCount);
int DestroyDIB(HDIB dib);

// The block of a DIB, and its size in bytes; null and 0 for a null handle.
char* LockDIB(HDIB dib);
size_t DIBBlockSize(HDIB dib);

char* FindDIBBits(char* header);
const char* FindDIBBits(const char* header);
unsigned long DIBWidth(const char* header);
unsigned long DIBHeight(const char* header);
// Colour-table size in bytes, and its entry count.
unsigned short PaletteSize(const char* header);
unsigned short DIBNumColors(const char* header);
// Pixel (x, y) of an 8-bit DIB, y counted from the top row.
unsigned char* DIBPixelAddress(char* header, unsigned int x, unsigned int y);

// The DIB's colour table; empty when it has none.
DIBPalette CreateDIBPalette(HDIB dib);
// The DIB as an image; a null image for a null or undecodable DIB. The palette
// is not needed: the DIB's colour table gives its colours.
QImage DIBToBitmap(HDIB dib, const DIBPalette* palette = nullptr);
// The image as a DIB of 1, 4, 8 or 24 bits (the image's depth raised to the
// next of these). Indexed images keep their colour table unless a palette is
// given; null for a null image.
HDIB BitmapToDIB(const QImage& bitmap, const DIBPalette* palette = nullptr);
// Colours the device can show at once: 2^depth up to 8 bits, -1 above.
int PalEntriesOnDevice(const QPaintDevice* device);
// The colour table a display without a hardware palette stands for: 256
// colours (the 16 standard colours, a 6x6x6 cube and a grey ramp).
DIBPalette GetSystemPalette();

// A new DIB in another format; null for a refused format (see the notes in the
// source) or a DIB without colour table.
HDIB ChangeDIBFormat(HDIB dib, unsigned short bitCount, unsigned long compression);
HDIB ChangeBitmapFormat(const QImage& bitmap, unsigned short bitCount, unsigned long compression,
                        const DIBPalette* palette);

// Reads a ".bmp" file; null when it cannot be read or is not a well-formed
// bitmap. RLE8 pixels are expanded.
HDIB LoadDIB(const char* path);
// Writes a ".bmp" file through a temporary file, so a failure leaves the file
// that was there; kSaveDIB... results. On kSaveDIBFileError, error (when
// given) gets the system's error number of the failed write.
unsigned short SaveDIB(HDIB dib, const char* path, int* error = nullptr);

// Draws the source rectangle of the DIB or bitmap into the destination
// rectangle, stretched when the sizes differ. False for a null DIB or bitmap.
bool PaintDIB(QPainter* painter, const QRect& destination, HDIB dib, const QRect& source,
              const DIBPalette* palette = nullptr);
bool PaintBitmap(QPainter* painter, const QRect& destination, const QImage& bitmap, const QRect& source,
                 const DIBPalette* palette = nullptr);

namespace widgetextras {

// The largest DIB block this library makes or reads (header, table, pixels).
constexpr size_t kMaxDIBBytes = size_t{256} << 20;

// A ".bmp" file held in memory, read as LoadDIB reads a file.
HDIB ReadDIB(const void* bytes, size_t size);

// Frees a DIB when its owner goes.
struct DIBDeleter {
  void operator()(DIBBlock* dib) const { DestroyDIB(dib); }
};
using UniqueDIB = std::unique_ptr<DIBBlock, DIBDeleter>;

}  // namespace widgetextras
