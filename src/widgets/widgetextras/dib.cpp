/*
 * Creates, loads, converts, saves, paints and captures bitmaps held as one memory block:
 * information header, colour table, then pixel rows. Conversions pass through QImage: Decode turns
 * a block into a 32-bit image and Encode turns an image into a new block. ReadDIB checks a file's
 * counts and brings its contents to a 40-byte header with the bottom row first. Each function that
 * returns an HDIB hands over a new block, which the caller releases with DestroyDIB. The header
 * functions take a bare pointer without a length, so they need a complete header behind it.
 */
#include "widgets/widgetextras/dib.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "platform/os/atomicfile.h"

// What an HDIB points to. The vector's size is the bound for every check on table and pixels;
// positions inside are worked out from the header and never stored.
struct DIBBlock {
  std::vector<unsigned char> bytes;
};

namespace {

// The file header exists only in files; a block begins with the information header. That header's
// first field is its own size, which tells the 12-byte core header from the longer kinds.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr size_t kCoreHeader = 12;
// Decoded images are held at 4 bytes a pixel.
constexpr uint64_t kMaxPixels = uint64_t{64} << 20;

// Information-header field offsets.
constexpr size_t kWidth = 4, kHeight = 8, kPlanes = 12, kBitCount = 14, kCompression = 16, kSizeImage = 20,
                 kClrUsed = 32;

// Put together byte by byte, low byte first, so neither the alignment of p nor the byte order of
// the machine matters. The casts come before the shifts to keep the top byte out of the sign bit
// of an int.
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 =
// 4 words, so 16 bytes for 15 bytes of pixels.
uint64_t RowBytes(uint64_t width, unsigned bits) { return ((bits * width + 31) / 32) * 4; }

// Rounds up to a depth that CreateDIB can lay out: 0 gives 1, 5 gives 8, 16 gives 24. Counts above
// 24 fall back to 4.
unsigned NormalBitCount(unsigned short bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 24) return 24;
  return 4;
}

// Zero means that the pixels hold colours themselves, so no table lies between header and pixels.
unsigned TableEntriesFor(unsigned bits) {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// The block is zero-filled, and callers rely on it: header fields, table bytes and row padding
// that nobody writes read as 0. Null for a size of 0 or above the limit, so each caller tests the
// result.
HDIB NewBlock(uint64_t size) {
  if (size == 0 || size > widgetextras::kMaxDIBBytes) return nullptr;
  try {
    auto* dib = new DIBBlock;
    dib->bytes.assign(static_cast<size_t>(size), 0);
    return dib;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Expects a zeroed header, since the fields not set here keep their contents. The colours-used
// field thus stays 0, which readers take as a full table for the bit count; Encode and CreateDIB
// therefore always reserve the full table.
void WriteInfoHeader(unsigned char* h, uint32_t width, uint32_t height, unsigned bits, uint32_t compression,
                     uint32_t sizeImage) {
  Put32(h, kInfoHeader);
  Put32(h + kWidth, width);
  Put32(h + kHeight, height);
  Put16(h + kPlanes, 1);
  Put16(h + kBitCount, static_cast<uint16_t>(bits));
  Put32(h + kCompression, compression);
  Put32(h + kSizeImage, sizeImage);
}

// Standard table for 4-bit DIBs, and the first 16 entries of GetSystemPalette.
DIBPalette Vga16() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// The colour table of a new DIB of that bit count: the palette when it fits,
// else the standard table; padded to the full count.
DIBPalette TableFor(unsigned bits, const DIBPalette* palette) {
  const int full = static_cast<int>(TableEntriesFor(bits));
  DIBPalette table;
  // At 24 bits the table stays empty, and Encode then writes none.
  if (full == 0) return table;
  // A palette that is too long is not cut down: 256 colours offered for 4 bits are ignored and
  // Vga16 is used.
  if (palette && !palette->isEmpty() && palette->size() <= full) {
    table = *palette;
  } else if (bits == 1) {
    table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  } else if (bits == 4) {
    table = Vga16();
  } else {
    table = GetSystemPalette();
  }
  while (table.size() < full) table.append(qRgb(0, 0, 0));
  return table;
}

// --- run-length pixels --------------------------------------------------------

// Expands RLE8 or RLE4 pixel runs into one byte a pixel, rows of `stride`
// bytes, bottom row first. Runs and moves that would pass the end of either
// buffer end the decoding: what was decoded up to there stays.
void ExpandRle(const unsigned char* in, size_t inSize, bool fourBit, unsigned char* out, size_t outSize,
               size_t stride) {
  // Both callers pass a zeroed output buffer, so pixels that the stream jumps over or never
  // reaches keep index 0.
  size_t pos = 0;
  uint64_t x = 0, y = 0;
  auto put = [&](unsigned char value) {
    // The limit is the end of the buffer, not of the row: x is reset only by an end-of-row mark,
    // so a longer run continues in the bytes of the next row.
    const uint64_t index = y * stride + x;
    if (index >= outSize) return false;
    out[index] = value;
    ++x;
    return true;
  };
  while (pos + 2 <= inSize) {
    // Input comes in byte pairs. A non-zero first byte is a run length; zero makes the second byte
    // a mark, a move or a literal count.
    const unsigned count = in[pos];
    const unsigned value = in[pos + 1];
    pos += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) {
        // In RLE4 the two halves of the value alternate, high half first: count 5 with value 0x12
        // gives 1, 2, 1, 2, 1.
        const unsigned char pixel = fourBit
                                        ? static_cast<unsigned char>(i % 2 == 0 ? value >> 4 : value & 0x0F)
                                        : static_cast<unsigned char>(value);
        if (!put(pixel)) return;
      }
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++y;
      if (y * stride >= outSize) return;
    } else if (value == 1) {  // end of image
      return;
    } else if (value == 2) {  // move right and up
      if (pos + 2 > inSize) return;
      // Both distances are unsigned bytes, so a move never goes left or back down.
      x += in[pos];
      y += in[pos + 1];
      pos += 2;
      if (y * stride + x >= outSize) return;
    } else {  // literal pixels, padded to a 16-bit boundary
      // Five literal RLE4 pixels take 3 bytes, then one pad byte, so the position advances by 4.
      // For RLE8 the same five take 5 and one pad byte.
      const size_t bytes = fourBit ? (value + 1) / 2 : value;
      if (pos + bytes > inSize) return;
      for (unsigned i = 0; i < value; ++i) {
        const unsigned char b = in[pos + (fourBit ? i / 2 : i)];
        const unsigned char pixel = fourBit ? static_cast<unsigned char>(i % 2 == 0 ? b >> 4 : b & 0x0F) : b;
        if (!put(pixel)) return;
      }
      // If the pad byte is absent at the very end, the position passes the input's size and the
      // loop condition stops the decoding.
      pos += bytes + (bytes % 2);
    }
  }
}

// One row of pixel indexes as runs: (count, value) pairs and an end-of-row mark.
void CompressRow(const unsigned char* row, size_t width, bool fourBit, std::vector<unsigned char>& out) {
  // Writes runs only, never literals, so a lone pixel costs two bytes. A run's count is one byte,
  // hence the limit of 255: 300 equal pixels of index 7 become (255, 7), (45, 7), then the (0, 0)
  // row mark.
  size_t i = 0;
  while (i < width) {
    size_t n = 1;
    while (i + n < width && n < 255 && row[i + n] == row[i]) ++n;
    out.push_back(static_cast<unsigned char>(n));
    // For RLE4 the index fills both halves, because the reader alternates between them: 7 is
    // written as 0x77.
    out.push_back(fourBit ? static_cast<unsigned char>((row[i] << 4) | row[i]) : row[i]);
    i += n;
  }
  out.push_back(0);
  out.push_back(0);
}

// --- decoding -------------------------------------------------------------------

struct Layout {
  size_t headerSize = 0;
  // Width and height are 64 bits wide so that Decode can negate even the most negative 32-bit
  // height.
  int64_t width = 0;
  int64_t height = 0;  // negative: top row first
  unsigned bits = 0;
  uint32_t compression = BI_RGB;
  // Taken from the header as it stands; callers compare it with the block size before they touch
  // the table.
  size_t entries = 0;
  size_t entrySize = 4;
};

// Fills the layout from either header kind and makes sure only that the header itself lies within
// n bytes. Whether table and pixels fit is left to the caller, as is the check of the bit count.
bool ReadLayout(const unsigned char* b, size_t n, Layout& l) {
  if (n < 4) return false;
  const uint32_t size = Get32(b);
  if (size == kCoreHeader) {
    if (n < kCoreHeader) return false;
    l.headerSize = kCoreHeader;
    // The core header keeps its sizes in 16 unsigned bits, so its rows are always bottom row
    // first, and its table entries have 3 bytes.
    l.width = Get16(b + 4);
    l.height = Get16(b + 6);
    l.bits = Get16(b + 10);
    l.entrySize = 3;
    l.entries = TableEntriesFor(l.bits);
  } else {
    if (size < kInfoHeader || size > n) return false;
    l.headerSize = size;
    l.width = static_cast<int32_t>(Get32(b + kWidth));
    l.height = static_cast<int32_t>(Get32(b + kHeight));
    l.bits = Get16(b + kBitCount);
    l.compression = Get32(b + kCompression);
    const uint32_t used = Get32(b + kClrUsed);
    // A count of 0 stands for the full table of the bit count, 256 entries at 8 bits.
    l.entries = used ? used : TableEntriesFor(l.bits);
  }
  return l.width > 0 && l.height != 0;
}

// A header may declare fewer colours than the pixels can index, so an index past the table gives
// black instead of a read beyond it. Entries are stored blue, green, red. The caller has already
// checked that the table fits.
QRgb TableColor(const unsigned char* table, const Layout& l, unsigned index) {
  if (index >= l.entries) return qRgb(0, 0, 0);
  const unsigned char* e = table + index * l.entrySize;
  return qRgb(e[2], e[1], e[0]);
}

// Gives a null image for a bad header, an unsupported format or missing pixel data. All size
// checks come before the pointers and buffers that depend on them.
QImage Decode(const unsigned char* b, size_t n) {
  Layout l;
  if (!ReadLayout(b, n, l)) return {};
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) return {};
  const uint64_t width = static_cast<uint64_t>(l.width);
  const uint64_t rows = static_cast<uint64_t>(l.height < 0 ? -l.height : l.height);
  // Width and rows are each at most 2^31, so the product fits in 64 bits. The limit also bounds
  // both values for the casts to int below.
  if (width * rows > kMaxPixels) return {};
  const uint64_t tableBytes = static_cast<uint64_t>(l.entries) * l.entrySize;
  // Must precede the next three lines: otherwise the table pointer could pass the block and the
  // subtraction for the available bytes could wrap.
  if (l.headerSize + tableBytes > n) return {};
  const unsigned char* table = b + l.headerSize;
  const unsigned char* pixels = table + tableBytes;
  const size_t available = n - static_cast<size_t>(l.headerSize + tableBytes);

  QImage image(static_cast<int>(width), static_cast<int>(rows), QImage::Format_RGB32);
  if (image.isNull()) return {};
  // Maps a stored row to its place in the image. With 3 rows, stored row 0 goes to image row 2, or
  // to row 0 when the height is negative.
  auto imageRow = [&](uint64_t fileRow) {
    const uint64_t top = l.height < 0 ? fileRow : rows - 1 - fileRow;
    return reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(top)));
  };

  if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
    const bool four = l.compression == BI_RLE4;
    // Run-length data must match its bit count and be stored bottom row first.
    if ((four && l.bits != 4) || (!four && l.bits != 8) || l.height < 0) return {};
    std::vector<unsigned char> indexes;
    try {
      indexes.assign(static_cast<size_t>(width * rows), 0);
    } catch (const std::bad_alloc&) {
      return {};
    }
    // The index buffer has no row padding, so its stride is the plain width; the loop below reads
    // it with the same step.
    ExpandRle(pixels, available, four, indexes.data(), indexes.size(), static_cast<size_t>(width));
    for (uint64_t r = 0; r < rows; ++r) {
      QRgb* out = imageRow(r);
      for (uint64_t x = 0; x < width; ++x) out[x] = TableColor(table, l, indexes[r * width + x]);
    }
    return image;
  }
  if (l.compression != BI_RGB) return {};

  const uint64_t stride = RowBytes(width, l.bits);
  // Once all rows are known to be present, the unpacking below needs no further bounds checks.
  if (stride * rows > available) return {};
  for (uint64_t r = 0; r < rows; ++r) {
    const unsigned char* in = pixels + r * stride;
    QRgb* out = imageRow(r);
    for (uint64_t x = 0; x < width; ++x) {
      switch (l.bits) {
        case 1:
          // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 =
          // 5.
          out[x] = TableColor(table, l, (in[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          // The even pixel of a pair is in the high half of the byte.
          out[x] = TableColor(table, l, (in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
          break;
        case 8:
          out[x] = TableColor(table, l, in[x]);
          break;
        case 16: {
          const unsigned v = Get16(in + 2 * x);  // 5-5-5
          // Stretches 0..31 to 0..255 with integer division: 31 gives 255, 16 gives 131.
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24:
          out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
          break;
        case 32:
          // The fourth byte of each pixel is ignored.
          out[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
          break;
      }
    }
  }
  return image;
}

// --- encoding -------------------------------------------------------------------

HDIB Encode(const QImage& source, unsigned bits, unsigned long compression, const DIBPalette* palette) {
  // Callers pass only 1, 4, 8 or 24 bits with a compression that suits them; this is not checked
  // again here. The source image is left as it is, and null is returned when a conversion or an
  // allocation fails or the size is over the limit.
  if (source.isNull()) return nullptr;
  const uint64_t width = static_cast<uint64_t>(source.width());
  const uint64_t height = static_cast<uint64_t>(source.height());
  const DIBPalette table = TableFor(bits, palette);
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;

  std::vector<unsigned char> image;
  QImage indexed;
  QImage rgb;
  if (bits <= 8) {
    // Depths of 8 and less all go through one index byte a pixel; packing into 4 or 1 bits happens
    // further down. The dither flags ask for the closest table colour rather than patterns.
    indexed = source.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull()) return nullptr;
  } else {
    rgb = source.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) return nullptr;
  }
  const uint64_t stride = RowBytes(width, bits);
  // Applies to run-length output as well: the image must fit the limit in its uncompressed size.
  if (stride * height > widgetextras::kMaxDIBBytes) return nullptr;
  try {
    if (rle) {
      for (uint64_t r = 0; r < height; ++r) {
        // Image rows run from the top, stored rows from the bottom, so the last image row is
        // written first.
        const uchar* row = indexed.constScanLine(static_cast<int>(height - 1 - r));
        CompressRow(row, static_cast<size_t>(width), compression == BI_RLE4, image);
      }
      // The pair (0, 1) ends the image, after the (0, 0) that CompressRow put behind each row.
      image.push_back(0);
      image.push_back(1);
    } else {
      // Zeroing is needed because 4-bit and 1-bit pixels are merged in with OR, and the row
      // padding is never written.
      image.assign(static_cast<size_t>(stride * height), 0);
      for (uint64_t r = 0; r < height; ++r) {
        unsigned char* out = image.data() + r * stride;
        const int top = static_cast<int>(height - 1 - r);
        if (bits <= 8) {
          const uchar* in = indexed.constScanLine(top);
          for (uint64_t x = 0; x < width; ++x) {
            if (bits == 8) out[x] = in[x];
            // Mirrors the unpacking in Decode: pixel 3 goes to the low half of byte 1.
            if (bits == 4) out[x / 2] |= static_cast<unsigned char>((in[x] & 0x0F) << (x % 2 ? 0 : 4));
            if (bits == 1) out[x / 8] |= static_cast<unsigned char>((in[x] & 1) << (7 - x % 8));
          }
        } else {
          const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(top));
          for (uint64_t x = 0; x < width; ++x) {
            out[3 * x] = static_cast<unsigned char>(qBlue(in[x]));
            out[3 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<unsigned char>(qRed(in[x]));
          }
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The table was padded to its full count, so header readers that derive the size from the bit
  // count agree with this one.
  const uint64_t tableBytes = 4u * static_cast<uint64_t>(table.size());
  HDIB dib = NewBlock(kInfoHeader + tableBytes + image.size());
  if (!dib) return nullptr;
  unsigned char* h = dib->bytes.data();
  WriteInfoHeader(h, static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits,
                  static_cast<uint32_t>(compression), static_cast<uint32_t>(image.size()));
  unsigned char* t = h + kInfoHeader;
  // Each entry's fourth byte keeps the 0 from NewBlock. After the loop t stands at the first pixel
  // byte, which the copy below depends on.
  for (QRgb c : table) {
    t[0] = static_cast<unsigned char>(qBlue(c));
    t[1] = static_cast<unsigned char>(qGreen(c));
    t[2] = static_cast<unsigned char>(qRed(c));
    t += 4;
  }
  if (!image.empty()) std::memcpy(t, image.data(), image.size());
  return dib;
}

}  // namespace

// --- blocks and headers -------------------------------------------------------------

HDIB CreateDIB(unsigned long width, unsigned long height, unsigned short bitCount) {
  // The new DIB has zeroed pixels and an all-black table, which the caller fills. Its image-size
  // field stays 0 until SaveDIB computes it.
  const unsigned bits = NormalBitCount(bitCount);
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
  const uint64_t stride = RowBytes(width, bits);
  // Dividing the limit keeps the product out of the comparison; the height is known to be non-zero
  // here.
  if (stride > widgetextras::kMaxDIBBytes / height) return nullptr;
  const uint64_t entries = TableEntriesFor(bits);
  HDIB dib = NewBlock(kInfoHeader + 4 * entries + stride * height);
  if (!dib) return nullptr;
  WriteInfoHeader(dib->bytes.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits,
                  BI_RGB, 0);
  return dib;
}

// Null is allowed. Pointers obtained from LockDIB or FindDIBBits end with the block.
int DestroyDIB(HDIB dib) {
  delete dib;
  return 0;
}

// Takes no lock and needs no unlock: the pointer leads into the block itself and stays valid until
// DestroyDIB.
char* LockDIB(HDIB dib) { return dib ? reinterpret_cast<char*>(dib->bytes.data()) : nullptr; }

size_t DIBBlockSize(HDIB dib) { return dib ? dib->bytes.size() : 0; }

// Entries in the table, not colours in use: the header's own count comes first, and 0 there means
// the full table of the bit count.
unsigned short DIBNumColors(const char* header) {
  const unsigned char* h = U(header);
  if (Get32(h) == kCoreHeader) return static_cast<unsigned short>(TableEntriesFor(Get16(h + 10)));
  const uint32_t used = Get32(h + kClrUsed);
  if (used) return static_cast<unsigned short>(used);
  return static_cast<unsigned short>(TableEntriesFor(Get16(h + kBitCount)));
}

// In bytes: 256 entries take 1024 after an information header and 768 after a core header.
unsigned short PaletteSize(const char* header) {
  const unsigned entrySize = Get32(U(header)) == kCoreHeader ? 3 : 4;
  return static_cast<unsigned short>(DIBNumColors(header) * entrySize);
}

// Skips the header by its stated size and then the table: for a full 8-bit table the pixels start
// at 40 + 1024 = 1064.
const char* FindDIBBits(const char* header) { return header + Get32(U(header)) + PaletteSize(header); }

char* FindDIBBits(char* header) { return header + Get32(U(header)) + PaletteSize(header); }

unsigned long DIBWidth(const char* header) {
  const unsigned char* h = U(header);
  return Get32(h) == kCoreHeader ? Get16(h + 4) : Get32(h + kWidth);
}

// The field is returned without its sign. Blocks made by CreateDIB, Encode and ReadDIB hold a
// positive height, so for them it is the row count.
unsigned long DIBHeight(const char* header) {
  const unsigned char* h = U(header);
  return Get32(h) == kCoreHeader ? Get16(h + 6) : Get32(h + kHeight);
}

// For uncompressed 8-bit DIBs with the 40-byte header; y counts from the top and neither
// coordinate is checked. At width 5 and height 3 the stride is 8, so x = 2, y = 0 lies 2 * 8 + 2 =
// 18 bytes after the table.
unsigned char* DIBPixelAddress(char* header, unsigned int x, unsigned int y) {
  const unsigned long width = DIBWidth(header);
  const unsigned long height = DIBHeight(header);
  const unsigned long stride = (width + 3) & ~3ul;
  return reinterpret_cast<unsigned char*>(header) + kInfoHeader + 4ul * DIBNumColors(header) + x +
         (height - 1 - y) * stride;
}

// --- palettes and conversions ---------------------------------------------------------

DIBPalette CreateDIBPalette(HDIB dib) {
  DIBPalette palette;
  if (!dib) return palette;
  Layout l;
  if (!ReadLayout(dib->bytes.data(), dib->bytes.size(), l)) return palette;
  // The declared count may exceed what the block holds, so it is checked before any entry is read.
  if (l.headerSize + l.entries * l.entrySize > dib->bytes.size()) return palette;
  const unsigned char* table = dib->bytes.data() + l.headerSize;
  for (size_t i = 0; i < l.entries; ++i) palette.append(TableColor(table, l, static_cast<unsigned>(i)));
  return palette;
}

// The palette argument is unused; colours come from the DIB's own table.
QImage DIBToBitmap(HDIB dib, const DIBPalette*) {
  if (!dib) return {};
  return Decode(dib->bytes.data(), dib->bytes.size());
}

// Picks the smallest of 1, 4, 8 and 24 bits that holds the bitmap's depth; a 32-bit image becomes
// 24.
HDIB BitmapToDIB(const QImage& bitmap, const DIBPalette* palette) {
  if (bitmap.isNull()) return nullptr;
  const unsigned bits = bitmap.depth() <= 1 ? 1 : bitmap.depth() <= 4 ? 4 : bitmap.depth() <= 8 ? 8 : 24;
  DIBPalette own;
  // Without a palette from the caller, an indexed bitmap keeps its own colours. The copy is
  // declared outside this block because palette points to it until Encode returns.
  if (!palette && bits <= 8 && !bitmap.colorTable().isEmpty()) {
    own = bitmap.colorTable();
    palette = &own;
  }
  return Encode(bitmap, bits, BI_RGB, palette);
}

// A depth of 8 gives 256. Deeper devices give -1, as they have no palette; a null device gives 0.
int PalEntriesOnDevice(const QPaintDevice* device) {
  if (!device) return 0;
  const int depth = device->depth();
  return depth > 0 && depth <= 8 ? 1 << depth : -1;
}

// 16 standard colours, a cube of 6 * 6 * 6 = 216 and 24 greys make exactly 256 entries. The cube's
// levels step by 51 from 0 to 255.
DIBPalette GetSystemPalette() {
  DIBPalette palette = Vga16();
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette.append(qRgb(r * 51, g * 51, b * 51));
  for (int i = 0; palette.size() < 256; ++i) {
    // The greys run from 8 to 8 + 23 * 10 = 238.
    const int v = 8 + i * 10;
    palette.append(qRgb(v, v, v));
  }
  return palette;
}

// Formats (bit count, compression): 1 RGB, 4 RGB or RLE4, 8 RGB or RLE8, 24 RGB;
// a bit count of 0 means the source's own with RLE4 or RLE8 (for ChangeDIBFormat
// also with RGB), and only when the source already has that bit count.
HDIB ChangeDIBFormat(HDIB dib, unsigned short bitCount, unsigned long compression) {
  if (!dib) return nullptr;
  const char* header = LockDIB(dib);
  const unsigned sourceBits =
      Get32(U(header)) == kCoreHeader ? Get16(U(header) + 10) : Get16(U(header) + kBitCount);
  // The source block is only read; the result is a separate block, and the caller still owns both.
  unsigned bits = bitCount;
  if (bitCount == 0) {
    if (compression == BI_RGB)
      bits = sourceBits;
    else if (compression == BI_RLE4 && sourceBits == 4)
      bits = 4;
    else if (compression == BI_RLE8 && sourceBits == 8)
      bits = 8;
    else
      return nullptr;
  }
  const bool allowed = (bits == 1 && compression == BI_RGB) ||
                       (bits == 4 && (compression == BI_RGB || compression == BI_RLE4)) ||
                       (bits == 8 && (compression == BI_RGB || compression == BI_RLE8)) ||
                       (bits == 24 && compression == BI_RGB);
  // Also stops a source of 16 or 32 bits whose own count was taken over for a bit count of 0.
  if (!allowed) return nullptr;
  // The DIB's own colour table is its palette; a DIB without one is refused.
  const DIBPalette palette = CreateDIBPalette(dib);
  if (palette.isEmpty()) return nullptr;
  const QImage image = DIBToBitmap(dib);
  // Going from 8 to 4 bits, a source table of 256 colours is too long for TableFor, so the
  // standard 16 colours are used.
  return Encode(image, bits, compression, &palette);
}

HDIB ChangeBitmapFormat(const QImage& bitmap, unsigned short bitCount, unsigned long compression,
                        const DIBPalette* palette) {
  // Here a bit count of 0 is settled by the compression alone, so plain RGB with 0 is refused. A
  // null bitmap passes these tests and is turned down by Encode.
  unsigned bits = bitCount;
  if (bitCount == 0) {
    if (compression == BI_RLE4)
      bits = 4;
    else if (compression == BI_RLE8)
      bits = 8;
    else
      return nullptr;
  }
  const bool allowed = (bits == 1 && compression == BI_RGB) ||
                       (bits == 4 && (compression == BI_RGB || compression == BI_RLE4)) ||
                       (bits == 8 && (compression == BI_RGB || compression == BI_RLE8)) ||
                       (bits == 24 && compression == BI_RGB);
  if (!allowed) return nullptr;
  return Encode(bitmap, bits, compression, palette);
}

// --- files ------------------------------------------------------------------------

namespace widgetextras {

// Checks everything first, then copies into a block of its own, so data can be freed afterwards.
// Longer headers are cut to 40 bytes, top-first rows are reversed and RLE8 is expanded; RLE4 stays
// compressed.
HDIB ReadDIB(const void* data, size_t size) {
  const auto* b = static_cast<const unsigned char*>(data);
  // The extra 4 bytes cover the header's size field, which is read before the full header is
  // checked.
  if (!b || size < kFileHeader + 4 || b[0] != 'B' || b[1] != 'M') return nullptr;
  const uint32_t offBits = Get32(b + 10);
  const unsigned char* info = b + kFileHeader;
  const uint32_t infoSize = Get32(info);
  // The header is read as 40 bytes; the older core header is not loaded.
  if (infoSize == kCoreHeader || infoSize < kInfoHeader || kFileHeader + kInfoHeader > size) return nullptr;
  const int64_t width = static_cast<int32_t>(Get32(info + kWidth));
  const int64_t height = static_cast<int32_t>(Get32(info + kHeight));
  const unsigned bits = Get16(info + kBitCount);
  const uint32_t compression = Get32(info + kCompression);
  if (width <= 0 || height == 0) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Rows stored top row first exist only for uncompressed pixels.
  if (height < 0 && compression != BI_RGB) return nullptr;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);

  // Counts come from the file: each is checked against what the file and the
  // block can hold before it is used.
  uint64_t colors = Get32(info + kClrUsed);
  // Up to 8 bits, 0 means the full table: 1 << 4 = 16 entries. Deeper images then have no table.
  if (colors == 0) colors = bits <= 8 ? (uint64_t{1} << bits) : 0;
  if (colors > 256) return nullptr;
  const uint64_t stride = RowBytes(static_cast<uint64_t>(width), bits);
  if (stride > widgetextras::kMaxDIBBytes / rows) return nullptr;
  const uint64_t computed = stride * rows;
  uint64_t imageSize = Get32(info + kSizeImage);
  if (imageSize == 0) imageSize = computed;
  // Uncompressed rows must all be there, whatever the header says.
  if (compression == BI_RGB && imageSize < computed) return nullptr;
  const uint64_t tableBytes = 4 * colors;
  const uint64_t blockSize = kInfoHeader + tableBytes + imageSize;
  if (blockSize > widgetextras::kMaxDIBBytes) return nullptr;

  // The colour table follows the whole information header (which may be one of
  // the longer later versions), the pixels follow the table or start at the
  // file header's offset.
  const uint64_t tableStart = kFileHeader + static_cast<uint64_t>(infoSize);
  uint64_t pixelStart = tableStart + tableBytes;
  if (offBits != 0) {
    // A pixel offset inside the headers or the table is refused; a gap after the table is accepted
    // and skipped.
    if (offBits < pixelStart) return nullptr;
    pixelStart = offBits;
  }
  if (tableStart + tableBytes > size || pixelStart + imageSize > size) return nullptr;

  HDIB dib = NewBlock(blockSize);
  if (!dib) return nullptr;
  unsigned char* h = dib->bytes.data();
  std::memcpy(h, info, kInfoHeader);
  // The copied size field may still name a longer header. It must say 40, because FindDIBBits uses
  // it to step over the header.
  Put32(h, kInfoHeader);
  std::memcpy(h + kInfoHeader, b + tableStart, static_cast<size_t>(tableBytes));
  unsigned char* pixels = h + kInfoHeader + tableBytes;
  if (height < 0) {
    // Rows stored top row first are turned round: a DIB here is bottom row first.
    for (uint64_t r = 0; r < rows; ++r)
      std::memcpy(pixels + r * stride, b + pixelStart + (rows - 1 - r) * stride, static_cast<size_t>(stride));
    // Bytes beyond the last row have no row order, so they are copied unchanged to fill the stated
    // image size.
    if (imageSize > computed)
      std::memcpy(pixels + computed, b + pixelStart + computed, static_cast<size_t>(imageSize - computed));
    Put32(h + kHeight, static_cast<uint32_t>(rows));
  } else {
    std::memcpy(pixels, b + pixelStart, static_cast<size_t>(imageSize));
  }
  // The file may have had 0 here; SaveDIB relies on this field for compressed DIBs.
  Put32(h + kSizeImage, static_cast<uint32_t>(imageSize));

  // The expanded copy comes from CreateDIB, so its header already says 8 bits, uncompressed, with
  // a full table.
  if (compression == BI_RLE8) {
    HDIB expanded = CreateDIB(static_cast<unsigned long>(width), static_cast<unsigned long>(rows), 8);
    if (!expanded) {
      DestroyDIB(dib);
      return nullptr;
    }
    unsigned char* e = expanded->bytes.data();
    // A shorter table leaves the remaining entries black, but the pixels still start after 256:
    // with 10 colours 40 bytes are copied, and the pixels are at 1064.
    std::memcpy(e + kInfoHeader, h + kInfoHeader, static_cast<size_t>(tableBytes));
    // Must equal the stride that CreateDIB used for 8 bits, since rows are placed by it.
    const size_t rowLength = (static_cast<size_t>(width) + 3) & ~size_t{3};
    unsigned char* out = e + kInfoHeader + 4 * 256;
    const size_t outSize = expanded->bytes.size() - (kInfoHeader + 4 * 256);
    ExpandRle(pixels, static_cast<size_t>(imageSize), false, out, outSize, rowLength);
    // The compressed pixels lie in this block, so it can go only after the expansion.
    DestroyDIB(dib);
    return expanded;
  }
  return dib;
}

}  // namespace widgetextras

// Reads the whole file into memory and leaves the format checks to ReadDIB. Null for a missing,
// empty, oversized or unreadable file.
HDIB LoadDIB(const char* path) {
  if (!path) return nullptr;
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  // A failed tellg gives -1 and is caught here too. The file may be 1 MiB larger than the largest
  // block, which leaves room for its headers and gaps.
  if (length <= 0 || static_cast<uint64_t>(length) > widgetextras::kMaxDIBBytes + (size_t{1} << 20))
    return nullptr;
  file.seekg(0, std::ios::beg);
  std::vector<char> bytes(static_cast<size_t>(length));
  if (!file.read(bytes.data(), length)) return nullptr;
  return widgetextras::ReadDIB(bytes.data(), bytes.size());
}

// The result code tells the cases apart; error is optional and is set only when the file
// operations fail.
unsigned short SaveDIB(HDIB dib, const char* path, int* error) {
  if (!dib) return kSaveDIBNullHandle;
  if (dib->bytes.size() < kInfoHeader || !path) return kSaveDIBNotUsable;
  unsigned char* h = dib->bytes.data();
  // Only DIBs with the 40-byte header are written; the file at the path stays.
  if (Get32(h) != kInfoHeader) return kSaveDIBNotUsable;
  const uint32_t compression = Get32(h + kCompression);
  const uint64_t width = Get32(h + kWidth);
  const uint64_t height = Get32(h + kHeight);
  const unsigned bits = Get16(h + kBitCount);
  // CreateDIB leaves this field 0, so it is computed here and stored in the caller's block. A
  // compressed size cannot be derived from the dimensions and is used as it stands.
  if (compression != BI_RLE8 && compression != BI_RLE4)
    Put32(h + kSizeImage, static_cast<uint32_t>(RowBytes(width, bits) * height));
  const uint64_t tableBytes = PaletteSize(reinterpret_cast<const char*>(h));
  const uint64_t imageSize = Get32(h + kSizeImage);
  // The sizes come from header fields that may have been changed through LockDIB, so they are
  // checked before that many bytes are written.
  if (kInfoHeader + tableBytes + imageSize > dib->bytes.size()) return kSaveDIBNotUsable;

  unsigned char fileHeader[kFileHeader] = {'B', 'M'};
  Put32(fileHeader + 2, static_cast<uint32_t>(tableBytes + imageSize + kFileHeader + kInfoHeader));
  // Where the pixels start in the file: 14 + 40 + 1024 = 1078 for a full 8-bit table.
  Put32(fileHeader + 10, static_cast<uint32_t>(kInfoHeader + tableBytes + kFileHeader));
  platform::AtomicFile file;
  // The chain stops at the first failure, so Commit runs only after both writes have succeeded.
  if (!file.Open(path) || !file.Write(fileHeader, kFileHeader) ||
      !file.Write(h, static_cast<size_t>(kInfoHeader + tableBytes + imageSize)) || !file.Commit()) {
    if (error) *error = file.Error();
    return kSaveDIBFileError;
  }
  return kSaveDIBWritten;
}

// --- painting and capture -----------------------------------------------------------

bool PaintBitmap(QPainter* painter, const QRect& destination, const QImage& bitmap, const QRect& source,
                 const DIBPalette*) {
  // False means that nothing was drawn. Equal sizes draw at a point without scaling; otherwise the
  // source part is stretched to the destination. The palette argument is unused.
  if (!painter || bitmap.isNull()) return false;
  if (destination.size() == source.size())
    painter->drawImage(destination.topLeft(), bitmap, source);
  else
    painter->drawImage(destination, bitmap, source);
  return true;
}

// Decodes the whole DIB on each call; for repeated painting, keep the image from DIBToBitmap and
// use PaintBitmap. A DIB that cannot be decoded gives a null image and so false.
bool PaintDIB(QPainter* painter, const QRect& destination, HDIB dib, const QRect& source,
              const DIBPalette* palette) {
  if (!dib) return false;
  return PaintBitmap(painter, destination, DIBToBitmap(dib), source, palette);
}

QPixmap CopyScreenToBitmap(QRect& rect) {
  if (rect.isEmpty()) return {};
  // Screens exist only with a GUI application, so a missing or console-only application gives a
  // null pixmap.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return {};
  // The rectangle counts from the primary screen's top left corner, and parts outside are cut off.
  // The caller's rectangle is not changed, so the result can be smaller than it.
  const QRect clipped = rect.intersected(QRect(QPoint(0, 0), screen->geometry().size()));
  if (clipped.isEmpty()) return {};
  return screen->grabWindow(0, clipped.x(), clipped.y(), clipped.width(), clipped.height());
}

// 1 takes the whole widget, 2 its client area, 3 the given rectangle in the widget's coordinates;
// other values give a null pixmap. The rectangle is read for 3 only.
QPixmap CopyWindowToBitmap(QWidget* window, unsigned short what, QRect& rect) {
  if (!window) return {};
  switch (what) {
    case 1:
      return window->grab();
    case 2: {
      // An MDI child's client area is the window it hosts.
      auto* sub = dynamic_cast<QMdiSubWindow*>(window);
      if (sub && sub->widget()) return window->grab(sub->widget()->geometry());
      return window->grab(window->contentsRect());
    }
    case 3:
      return window->grab(rect);
    default:
      return {};
  }
}

HDIB CopyScreenToDIB(QRect& rect) {
  const QPixmap pixmap = CopyScreenToBitmap(rect);
  return pixmap.isNull() ? nullptr : BitmapToDIB(pixmap.toImage());
}

HDIB CopyWindowToDIB(QWidget* window, unsigned short what) {
  // Kind 3 needs a rectangle, which this function does not take, so it is refused along with
  // unknown kinds.
  if (what != 1 && what != 2) return nullptr;
  QRect unused;
  const QPixmap pixmap = CopyWindowToBitmap(window, what, unused);
  return pixmap.isNull() ? nullptr : BitmapToDIB(pixmap.toImage());
}
