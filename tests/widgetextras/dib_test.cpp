/*
 * Checks the DIB functions: making blocks, reading and writing ".bmp" data, expanding RLE,
 * changing formats, painting and capturing windows. BmpFile writes a file field by field, so a
 * test can change one field of a good file and pass the bytes through Read. The resulting handle
 * is held by UniqueDIB while the header and pixels are inspected or converted to a QImage. Rows
 * are stored bottom first, whereas DIBPixelAddress and QImage count from the top.
 */
#include "widgets/widgetextras/dib.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using widgetextras::UniqueDIB;

// Writes the low byte first, as the format requires, whatever the byte order of the machine.
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A ".bmp" file written field by field.
struct BmpFile {
  // The defaults describe a 4 by 2 image with one byte per pixel, so each row is exactly 4 bytes
  // and needs no padding.
  int32_t width = 4;
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = BI_RGB;
  uint32_t sizeImage = 0;
  uint32_t colorsUsed = 0;
  uint32_t headerSize = 40;
  int64_t offset = -1;          // -1: right after the table
  std::vector<uint32_t> table;  // 0x00RRGGBB
  std::string pixels;

  std::string Bytes() const {
    std::string info;
    Put32(info, headerSize);
    Put32(info, static_cast<uint32_t>(width));
    Put32(info, static_cast<uint32_t>(height));
    Put16(info, 1);
    Put16(info, bits);
    Put32(info, compression);
    Put32(info, sizeImage);
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, colorsUsed);
    Put32(info, 0);
    // The eleven fields take 40 bytes. A larger headerSize adds zeros after them and a smaller one
    // cuts them off, which is how the 124-byte and the 12-byte headers come about.
    info.resize(headerSize, '\0');
    std::string t;
    for (uint32_t c : table) Put32(t, c);
    // 14 is the size of the file header. For EightBit the pixels start at 14 + 40 + 16 = 70, and
    // the file is 78 bytes long.
    const uint32_t off =
        offset < 0 ? static_cast<uint32_t>(14 + info.size() + t.size()) : static_cast<uint32_t>(offset);
    std::string file = "BM";
    Put32(file, static_cast<uint32_t>(14 + info.size() + t.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, off);
    return file + info + t + pixels;
  }
};

HDIB Read(const std::string& bytes) { return widgetextras::ReadDIB(bytes.data(), bytes.size()); }

BmpFile EightBit() {
  BmpFile f;
  f.table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  f.colorsUsed = 4;
  // Bottom row first: blue blue red red / green green black black.
  f.pixels = std::string("\x03\x03\x01\x01", 4) + std::string("\x02\x02\x00\x00", 4);
  return f;
}

TEST(Dib, CreateNormalisesTheBitCount) {
  struct Case {
    unsigned short asked;
    unsigned short made;
    size_t bytes;
  };
  // Each size is header, colour table and pixels, with rows padded to 4 bytes. For 10 pixels at 4
  // bits a row takes 5 bytes, stored as 8, so ten rows take 80 and the 16 colours take 64. At 24
  // bits a row takes 30 bytes, stored as 32, and there is no table.
  const Case cases[] = {{0, 1, 40 + 8 + 40},
                        {3, 4, 40 + 64 + 80},
                        {8, 8, 40 + 1024 + 120},
                        {16, 24, 40 + 0 + 320},
                        {32, 4, 40 + 64 + 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    UniqueDIB dib(CreateDIB(10, 10, c.asked));
    ASSERT_TRUE(dib);
    const char* header = LockDIB(dib.get());
    EXPECT_EQ(DIBBlockSize(dib.get()), c.bytes);
    EXPECT_EQ(DIBWidth(header), 10u);
    EXPECT_EQ(DIBHeight(header), 10u);
    EXPECT_EQ(FindDIBBits(header) - header, static_cast<long>(40 + PaletteSize(header)));
  }
  EXPECT_EQ(CreateDIB(0, 10, 8), nullptr);
  EXPECT_EQ(CreateDIB(100000, 100000, 24), nullptr);  // far beyond what a DIB block may hold
}

TEST(Dib, HeaderReadersUnderstandCoreHeaders) {
  std::string core;
  Put32(core, 12);
  Put16(core, 7);
  Put16(core, 5);
  Put16(core, 1);
  Put16(core, 4);
  EXPECT_EQ(DIBWidth(core.data()), 7u);
  EXPECT_EQ(DIBHeight(core.data()), 5u);
  // The 12-byte header has 16-bit sizes, and its table uses 3 bytes per colour, so 4 bits mean 16
  // colours and 48 bytes.
  EXPECT_EQ(DIBNumColors(core.data()), 16u);
  EXPECT_EQ(PaletteSize(core.data()), 48u);
}

TEST(Dib, ReadsAnEightBitFile) {
  UniqueDIB dib(Read(EightBit().Bytes()));
  ASSERT_TRUE(dib);
  char* header = LockDIB(dib.get());
  EXPECT_EQ(DIBNumColors(header), 4u);
  // Row 0 is the top row, which is the second one in the file.
  EXPECT_EQ(*DIBPixelAddress(header, 0, 0), 2);  // top row, first pixel: green
  EXPECT_EQ(*DIBPixelAddress(header, 3, 1), 1);  // bottom row, last pixel: red
  const QImage image = DIBToBitmap(dib.get());
  ASSERT_EQ(image.size(), QSize(4, 2));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(3, 0), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(2, 1), QColor(255, 0, 0));
  EXPECT_EQ(CreateDIBPalette(dib.get()).size(), 4);
}

TEST(Dib, TopRowFirstFilesAreTurnedRound) {
  BmpFile f = EightBit();
  // A negative height marks a file stored top row first. Reading must reverse the rows and make
  // the height positive, so the same pixels come out upside down compared with the test above.
  f.height = -2;
  UniqueDIB dib(Read(f.Bytes()));
  ASSERT_TRUE(dib);
  EXPECT_EQ(DIBHeight(LockDIB(dib.get())), 2u);
  const QImage image = DIBToBitmap(dib.get());
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));  // the file's first row is the top one
  EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 255, 0));
}

TEST(Dib, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case starts from a file that reads well and spoils it, so a refusal can be traced to the
  // change named in what.
  std::vector<Case> cases;
  std::string notBm = EightBit().Bytes();
  notBm[0] = 'X';
  cases.push_back({"not BM", notBm});
  BmpFile core = EightBit();
  core.headerSize = 12;
  cases.push_back({"core header", core.Bytes()});
  const std::string whole = EightBit().Bytes();
  // 30 bytes end 16 bytes into the 40-byte header.
  cases.push_back({"truncated header", whole.substr(0, 30)});
  cases.push_back({"truncated pixels", whole.substr(0, whole.size() - 1)});
  BmpFile manyColours = EightBit();
  // At 4 bytes per colour the table size is 2 to the power 32, which becomes 0 in 32-bit
  // arithmetic; the count has to be checked before it is multiplied.
  manyColours.colorsUsed = 0x40000000;  // a table of a gigabyte
  cases.push_back({"colour count", manyColours.Bytes()});
  BmpFile wide = EightBit();
  wide.width = 0x7FFFFFFF;
  wide.height = 0x7FFFFFFF;
  cases.push_back({"size", wide.Bytes()});
  BmpFile shortImage = EightBit();
  // Two rows of 4 bytes need 8.
  shortImage.sizeImage = 4;  // fewer bytes than the rows need
  cases.push_back({"image size", shortImage.Bytes()});
  BmpFile badOffset = EightBit();
  // The header ends at 54, so pixels cannot start at 20.
  badOffset.offset = 20;  // inside the header
  cases.push_back({"offset", badOffset.Bytes()});
  BmpFile noWidth = EightBit();
  noWidth.width = 0;
  cases.push_back({"no width", noWidth.Bytes()});
  BmpFile oddBits = EightBit();
  oddBits.bits = 7;
  cases.push_back({"bit count", oddBits.Bytes()});
  BmpFile topDownCompressed = EightBit();
  // Turning the rows round needs every row at full length, which this file does not declare.
  topDownCompressed.height = -2;
  topDownCompressed.compression = 0x20000000;  // unknown, with fewer bytes than the rows
  topDownCompressed.sizeImage = 4;
  cases.push_back({"top row first, compressed", topDownCompressed.Bytes()});
  cases.push_back({"empty", std::string()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.bytes), nullptr);
  }
  EXPECT_EQ(LoadDIB("/nonexistent/file.bmp"), nullptr);
}

TEST(Dib, LongerHeadersAndGapsBeforeThePixels) {
  BmpFile f = EightBit();
  // The 84 added bytes are zeros, so a table looked for right after the first 40 bytes would give
  // black instead of green.
  f.headerSize = 124;  // a later header version: the table follows the whole header
  UniqueDIB dib(Read(f.Bytes()));
  ASSERT_TRUE(dib);
  EXPECT_EQ(DIBToBitmap(dib.get()).pixelColor(0, 0), QColor(0, 255, 0));

  BmpFile gap = EightBit();
  // The pixels start at 76 instead of 70. A reader that ignored the offset would take the six
  // filler bytes for pixels.
  gap.offset = 14 + 40 + 16 + 6;
  gap.pixels = std::string(6, '\x7F') + gap.pixels;
  UniqueDIB gapped(Read(gap.Bytes()));
  ASSERT_TRUE(gapped);
  EXPECT_EQ(DIBToBitmap(gapped.get()).pixelColor(2, 1), QColor(255, 0, 0));
}

TEST(Dib, Rle8IsExpandedAndBoundedByTheImage) {
  BmpFile f;
  f.width = 5;
  f.height = 3;
  f.compression = BI_RLE8;
  f.table = {0x000000, 0xFFFFFF, 0xFF0000};
  f.colorsUsed = 3;
  // Row 0: 3 x 1, literal (2, 1); row 1: skipped by a move of (1, 1) ... then 2 x 2.
  f.pixels = std::string("\x03\x01\x00\x03\x02\x01\x02\x00\x00\x00", 10) +
             std::string("\x00\x02\x01\x01\x02\x02\x00\x01", 8);
  f.sizeImage = static_cast<uint32_t>(f.pixels.size());
  UniqueDIB dib(Read(f.Bytes()));
  ASSERT_TRUE(dib);
  char* header = LockDIB(dib.get());
  // The file declares 3 colours, but the expanded block has the full table for 8 bits.
  EXPECT_EQ(DIBNumColors(header), 256u);
  const unsigned char* bits = reinterpret_cast<unsigned char*>(FindDIBBits(header));
  const std::vector<int> bottom(bits, bits + 5);
  EXPECT_EQ(bottom, (std::vector<int>{1, 1, 1, 2, 1}));
  // After the move right 1 and up 1 from the start of row 1: row 2, pixels 1 and 2.
  const unsigned char* top = bits + 2 * 8;
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[1], 2);
  EXPECT_EQ(top[2], 2);

  // Runs and moves that pass the end of the image stop there; what came before stays.
  BmpFile wild = f;
  // After four 1s, runs of 255 overrun the row and a move of (255, 255) leaves the image. The last
  // literal promises 9 bytes where only 4 remain, so the reader must also stop at the end of the
  // data.
  wild.pixels = std::string("\x04\x01", 2) + std::string("\xFF\x02\xFF\x02\xFF\x02", 6) +
                std::string("\x00\x02\xFF\xFF\x05\x01\x00\x09\x01\x02", 10) + std::string("\x00\xFF", 2);
  wild.sizeImage = static_cast<uint32_t>(wild.pixels.size());
  UniqueDIB bounded(Read(wild.Bytes()));
  ASSERT_TRUE(bounded);
  const unsigned char* b = reinterpret_cast<unsigned char*>(FindDIBBits(LockDIB(bounded.get())));
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[4], 2);
}

TEST(Dib, SavedFilesReadBackAndAgreeWithQtsReader) {
  const std::string dir = qextest::MakeTempDir("dib");
  // With 7 pixels a row needs padding in both formats: 21 bytes become 24, and 7 become 8.
  QImage picture(7, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) picture.setPixelColor(x, y, QColor(30 * x, 80 * y, 255 - 30 * x));
  for (unsigned short bits : {24, 8}) {
    SCOPED_TRACE(bits);
    UniqueDIB dib(bits == 24 ? BitmapToDIB(picture) : ChangeBitmapFormat(picture, 8, BI_RGB, nullptr));
    ASSERT_TRUE(dib);
    const std::string path = dir + "p" + std::to_string(bits) + ".bmp";
    ASSERT_EQ(SaveDIB(dib.get(), path.c_str()), kSaveDIBWritten);
    // The temporary UniqueDIB lives until the end of this statement, so the image must not depend
    // on the block afterwards.
    const QImage ours = DIBToBitmap(UniqueDIB(LoadDIB(path.c_str())).get());
    const QImage qts(QString::fromStdString(path));
    ASSERT_EQ(qts.size(), QSize(7, 3));
    ASSERT_EQ(ours.size(), QSize(7, 3));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(ours.pixel(x, y), qts.pixel(x, y)) << x << "," << y;
        // Only 24 bits keep every colour. At 8 bits the colours may shift, so there the two
        // readers need only agree with each other.
        if (bits == 24) {
          EXPECT_EQ(ours.pixelColor(x, y), picture.pixelColor(x, y));
        }
      }
    }
  }
}

TEST(Dib, SaveRefusesWhatItCannotWriteAndKeepsTheFile) {
  const std::string dir = qextest::MakeTempDir("dib");
  const std::string path = dir + "kept.bmp";
  qextest::WriteFile(path, "previous");
  EXPECT_EQ(SaveDIB(nullptr, path.c_str()), kSaveDIBNullHandle);
  UniqueDIB dib(CreateDIB(4, 4, 8));
  char* header = LockDIB(dib.get());
  // Changes the low byte of the header size from 40 to 12. It is put back below, so that the next
  // refusal comes from the missing directory and not from the header.
  header[0] = 12;  // no longer a 40-byte header
  EXPECT_EQ(SaveDIB(dib.get(), path.c_str()), kSaveDIBNotUsable);
  header[0] = 40;
  EXPECT_EQ(SaveDIB(dib.get(), (dir + "missing/x.bmp").c_str()), kSaveDIBFileError);
  EXPECT_EQ(qextest::ReadFile(path), "previous");
}

TEST(Dib, FormatChanges) {
  QImage picture(6, 2, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  picture.setPixelColor(5, 1, QColor(0, 0, 255));
  EXPECT_EQ(ChangeBitmapFormat(picture, 0, BI_RGB, nullptr), nullptr);
  EXPECT_EQ(ChangeBitmapFormat(picture, 24, BI_RLE8, nullptr), nullptr);
  EXPECT_EQ(ChangeBitmapFormat(picture, 16, BI_RGB, nullptr), nullptr);

  UniqueDIB eight(ChangeBitmapFormat(picture, 8, BI_RGB, nullptr));
  ASSERT_TRUE(eight);
  // A bit count of 0 keeps that of the source, so without compression the copy has the same size.
  UniqueDIB copy(ChangeDIBFormat(eight.get(), 0, BI_RGB));
  ASSERT_TRUE(copy);
  EXPECT_EQ(DIBBlockSize(copy.get()), DIBBlockSize(eight.get()));
  EXPECT_EQ(ChangeDIBFormat(eight.get(), 0, BI_RLE4), nullptr);  // not a 4-bit DIB

  UniqueDIB rle(ChangeDIBFormat(eight.get(), 0, BI_RLE8));
  ASSERT_TRUE(rle);
  // The picture is almost all red, so a row of six equal pixels fits into one two-byte run instead
  // of 8 stored bytes.
  EXPECT_LT(DIBBlockSize(rle.get()), DIBBlockSize(eight.get()));
  const QImage back = DIBToBitmap(rle.get());
  EXPECT_EQ(back.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(back.pixelColor(5, 1), QColor(0, 0, 255));

  UniqueDIB four(ChangeBitmapFormat(picture, 4, BI_RLE4, nullptr));
  ASSERT_TRUE(four);
  EXPECT_EQ(DIBToBitmap(four.get()).pixelColor(5, 1), QColor(0, 0, 255));

  UniqueDIB rgb(BitmapToDIB(picture));
  EXPECT_EQ(ChangeDIBFormat(rgb.get(), 8, BI_RGB), nullptr);  // no colour table
}

TEST(Dib, PaintingAndCapture) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::yellow);
  picture.setPixelColor(3, 3, Qt::blue);
  UniqueDIB dib(BitmapToDIB(picture));
  QImage target(8, 8, QImage::Format_RGB32);
  target.fill(Qt::white);
  QPainter p(&target);
  EXPECT_TRUE(PaintDIB(&p, QRect(0, 0, 4, 4), dib.get(), QRect(0, 0, 4, 4)));
  // Doubles the lower right quarter: source pixel (3, 3) fills 6 to 7 both ways and (2, 2) fills 4
  // to 5, hence blue at (7, 7) and yellow at (4, 4).
  EXPECT_TRUE(PaintDIB(&p, QRect(4, 4, 4, 4), dib.get(), QRect(2, 2, 2, 2)));  // stretched
  EXPECT_FALSE(PaintDIB(&p, QRect(0, 0, 4, 4), nullptr, QRect(0, 0, 4, 4)));
  p.end();
  EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::blue));
  EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::blue));
  EXPECT_EQ(target.pixelColor(4, 4), QColor(Qt::yellow));

  QLabel window("capture");
  window.resize(120, 40);
  QRect area(10, 10, 30, 20);
  // Option 3 works only together with an area, which CopyWindowToDIB has no parameter for; with
  // the area the result has its size, 30 by 20.
  EXPECT_EQ(CopyWindowToDIB(&window, 3), nullptr);
  EXPECT_EQ(CopyWindowToBitmap(&window, 3, area).size(), QSize(30, 20));
  EXPECT_TRUE(CopyWindowToBitmap(nullptr, 1, area).isNull());
  UniqueDIB whole(CopyWindowToDIB(&window, 1));
  ASSERT_TRUE(whole);
  EXPECT_EQ(DIBWidth(LockDIB(whole.get())), 120u);
}

}  // namespace
