// Pictures of a data window leave the program: clipboard, bitmap files in the
// four depths, SVG, printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrinter>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "panekit/studio_fixture.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/widgetextras/dib.h"
#include "support/test_shots.h"

namespace {

using ExportTest = qextest::StudioTest;

// A view with known colours: a red block at the top left, a black block at the
// bottom right, white elsewhere.
class BlocksChild : public TheChild {
 public:
  BlocksChild(GlobalWindow& gw, PModule* module, int number, const char* name)
      : TheChild(gw, name, module, ChildResInfo(number)) {}
  // Everything is placed as a fraction of the rectangle passed in, so the same sample points work
  // at whatever size the view is drawn. At 320 by 240 the red block covers x 0 to 159 and y 0 to
  // 119, so the quarter point (80, 60) lies well inside it.
  void Draw(QPainter& dc, bool, QRect& rect) override {
    dc.fillRect(rect, Qt::white);
    dc.fillRect(QRect(0, 0, rect.width() / 2, rect.height() / 2), QColor(255, 0, 0));
    dc.fillRect(QRect(rect.width() / 2, rect.height() / 2, rect.width() / 2, rect.height() / 2), Qt::black);
  }
};

// A file that cannot be loaded gives a null image, so callers check isNull() before reading
// pixels.
QImage ReadBitmap(const std::string& path) {
  widgetextras::UniqueDIB dib(LoadDIB(path.c_str()));
  return dib ? DIBToBitmap(dib.get()) : QImage();
}

// Without an "image/bmp" entry, or with one that cannot be parsed, the result is a null image. Its
// size then fails the callers' size comparisons.
QImage ClipboardBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat("image/bmp")) return {};
  const QByteArray bytes = data->data("image/bmp");
  widgetextras::UniqueDIB dib(widgetextras::ReadDIB(bytes.constData(), static_cast<size_t>(bytes.size())));
  return dib ? DIBToBitmap(dib.get()) : QImage();
}

// Each file is checked twice: the external identify command reads its format and size, then the
// program's own loader reads it back for the pixels.
TEST_F(ExportTest, BitmapFilesInTheFourDepthsReadElsewhereWithTheViewsPixels) {
  MakeFrame();
  frame->show();
  auto* child = OpenChild<BlocksChild>();
  // Pending layout and paint events run first, so that the size noted next is the settled one.
  QApplication::processEvents();
  const QSize before = child->size();
  struct Case {
    int code;
    std::string depth;  // identify's %z
    std::string compression;
  } cases[] = {{0, "1", "None"}, {1, "4", "RLE"}, {2, "8", "RLE"}, {7, "8", "RLE"}, {3, "8", "None"}};
  const std::string dir = qextest::MakeTempDir("bmp");
  for (const Case& c : cases) {
    panekit::SetNumColorsFile(c.code);
    const std::string path = dir + "view" + std::to_string(c.code) + ".bmp";
    ASSERT_TRUE(child->SaveBitmap(path.c_str())) << c.code;
    // The output has the form "4 RLE 640 480". The depth is the text before the first space, and
    // width and height are matched together as one string.
    const std::string info = qextest::CommandOutput("identify -format '%z %C %w %h' " + path);
    const QSize size = child->size();
    EXPECT_EQ(info.substr(0, info.find(' ')), c.code == 3 ? std::string("8") : c.depth) << c.code << info;
    EXPECT_NE(info.find(c.compression), std::string::npos) << c.code << info;
    EXPECT_NE(info.find(std::to_string(size.width()) + " " + std::to_string(size.height())),
              std::string::npos)
        << info;
    const QImage image = ReadBitmap(path);
    ASSERT_FALSE(image.isNull()) << c.code;
    // The sample points are the centres of three quadrants, away from block edges. For a 400 by
    // 300 view they are (100, 75), (300, 225) and (300, 75).
    const QPoint topLeft(size.width() / 4, size.height() / 4);
    const QPoint bottomRight(size.width() * 3 / 4, size.height() * 3 / 4);
    const QPoint topRight(size.width() * 3 / 4, size.height() / 4);
    EXPECT_EQ(image.pixelColor(bottomRight), QColor(Qt::black)) << c.code;
    EXPECT_EQ(image.pixelColor(topRight), QColor(Qt::white)) << c.code;
    // One bit per pixel leaves two palette entries for three colours, so with code 0 the red block
    // cannot keep its colour beside black and white.
    if (c.code != 0) {
      EXPECT_EQ(image.pixelColor(topLeft), QColor(255, 0, 0)) << c.code;
    }
    qextest::SaveShot(image, ("bitmap-code" + std::to_string(c.code)).c_str());
  }
  EXPECT_EQ(child->size(), before);
  // Code 3 keeps the picture's own depth: 24 bits.
  panekit::SetNumColorsFile(3);
  ASSERT_TRUE(child->SaveBitmap((dir + "own.bmp").c_str()));
  widgetextras::UniqueDIB own(LoadDIB((dir + "own.bmp").c_str()));
  ASSERT_TRUE(own);
  // The locked block begins at the info header, with no file header before it, so the low byte of
  // the bit count is at offset 14. This tells 24 bits per pixel from an 8-bit palette, which
  // identify's depth of 8 does not.
  EXPECT_EQ(static_cast<unsigned char>(LockDIB(own.get())[14]), 24);
  // The code outlives the window and the test, so it is set back to 2 for whatever runs next.
  panekit::SetNumColorsFile(2);
}

TEST_F(ExportTest, ClipboardTakesTheDepthOfItsCodeAndTheCopySize) {
  MakeFrame();
  frame->show();
  auto* child = OpenChild<BlocksChild>();
  QApplication::processEvents();
  const QSize before = child->size();

  panekit::SetNumColorsClip(1);
  ASSERT_EQ(child->Copy2Clip(), 0);
  const QByteArray rle4 = QGuiApplication::clipboard()->mimeData()->data("image/bmp");
  // The clipboard holds a whole bitmap file: a 14-byte file header, then a 40-byte info header.
  // More than 54 bytes means data follows them, and makes the reads at offsets 28 and 30 valid.
  ASSERT_GT(rle4.size(), 54);
  EXPECT_EQ(rle4[14 + 14], 4);              // bit count
  EXPECT_EQ(rle4[14 + 16], char(BI_RLE4));  // compression
  panekit::SetNumColorsClip(7);
  ASSERT_EQ(child->Copy2Clip(), 0);
  const QByteArray rle8 = QGuiApplication::clipboard()->mimeData()->data("image/bmp");
  EXPECT_EQ(rle8[14 + 14], 8);
  EXPECT_EQ(rle8[14 + 16], char(BI_RLE8));

  // 0 and 600: the size of the window's profile; 800 and 600: that size.
  child->WriteChildInt("CopyWidth", 320);
  child->WriteChildInt("CopyHeight", 240);
  struct {
    int w, h;
    // A width of 0 makes the height of 600 count for nothing too: the first case expects 240 from
    // the profile.
    QSize expected;
  } sizes[] = {{0, 600, {320, 240}}, {800, 600, {800, 600}}};
  for (const auto& s : sizes) {
    EXPECT_EQ(widgetextras::SendWindowMessage(child, TheChild::kCopyToClipMessage, s.w, s.h), 0);
    const QImage copy = ClipboardBitmap();
    EXPECT_EQ(copy.size(), s.expected);
    // The border is black, the picture inside drawn at the copy size.
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(copy.pixelColor(s.expected.width() / 4, s.expected.height() / 4), QColor(255, 0, 0));
    EXPECT_EQ(copy.pixelColor(s.expected.width() * 3 / 4, s.expected.height() / 4), QColor(Qt::white));
    // Drawing the copy at another size must not leave the window itself resized.
    EXPECT_EQ(child->size(), before);
  }
  // The frame's command reaches the window through the splitter its MDI child hosts.
  QGuiApplication::clipboard()->clear();
  // The clipboard was just emptied, so a bitmap found there afterwards must come from this
  // command. The handled command answers 1, while the copy message above answers 0 on success.
  EXPECT_EQ(widgetextras::SendWindowMessage(child->GetPaneSplitter(), TheChild::kCommandMessage,
                                            TheChild::CM_SAVETOCLIP, 0),
            1);
  // The command copies at the window's own size, although the profile still holds 320 by 240.
  EXPECT_EQ(ClipboardBitmap().size(), child->size());

  EXPECT_EQ(child->CopyStringToClipboard("Fp1\t12.5"), 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Fp1\t12.5");
  panekit::SetNumColorsClip(2);
}

TEST_F(ExportTest, FailuresAreReportedAndLeaveFilesAlone) {
  MakeFrame();
  frame->show();
  auto* child = OpenChild<BlocksChild>();
  QApplication::processEvents();
  const std::string dir = qextest::MakeTempDir("fail");

  // A window that cannot be captured.
  QWidget hidden;
  // The list is emptied before each failing call, so that the last box belongs to that call.
  boxes.clear();
  // Failure is 1 here and success 0, the reverse of the bool that SaveBmp2File returns.
  EXPECT_EQ(CopyBmp2Clip(&hidden, QRect()), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("could not be captured"), std::string::npos) << boxes.back().text;
  boxes.clear();
  EXPECT_FALSE(SaveBmp2File(&hidden, QRect(), (dir + "x.bmp").c_str()));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("could not be converted"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "x.bmp"));

  // Unwritable places: nothing is written, a good file stays.
  EXPECT_FALSE(child->SaveBitmap((dir + "missing/x.bmp").c_str()));
  qextest::WriteFile(dir + "keep.svg", "old");
  EXPECT_FALSE(child->SaveMetafile((dir + "missing/keep.svg").c_str()));
  // The file held "old" until now, so finding "<svg" in it shows that this save replaced the
  // content. The same call also puts the SVG on the clipboard.
  ASSERT_TRUE(child->SaveMetafile((dir + "keep.svg").c_str()));
  const std::string svg = qextest::ReadFile(dir + "keep.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));

  // The screen capture goes to the user's data folder, never the current one.
  const int capture = CaptureAnImage(child);
  // Both results are accepted, but the file is looked for only after 0.
  EXPECT_TRUE(capture == 0 || capture == 236) << capture;
  if (capture == 0) {
    EXPECT_TRUE(std::filesystem::exists(panekit::CaptureFilePath()));
  }
  // Searching backwards from position 0 can match only at the start, so this tests that the path
  // begins with the data folder. It holds whichever result the capture gave.
  EXPECT_EQ(panekit::CaptureFilePath().rfind(platform::DataHome(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("captureqwsx.bmp"));
}

TEST_F(ExportTest, GraphicOptionsSetsTheCodesAndStoresBothOnOk) {
  WinPlatform platform;
  panekit::SetNumColorsClip(9);  // outside 0-3: shown as 2
  panekit::SetNumColorsFile(0);
  {
    BitmapDlg dialog(nullptr, platform);
    dialog.show();
    auto* rle8 = dynamic_cast<QRadioButton*>(widgetextras::FindItem(&dialog, 103));
    ASSERT_TRUE(rle8);
    EXPECT_TRUE(rle8->isChecked());
    EXPECT_EQ(widgetextras::ItemText(widgetextras::FindItem(&dialog, 301)).toStdString(),
              "Choose the number of colors for Clipboard or File operations.");
    qextest::SaveShot(&dialog, "graphic-options");
    dynamic_cast<QRadioButton*>(widgetextras::FindItem(&dialog, 102))->click();
    // A click changes the code at once, before the dialog is closed. Button 102 sets clipboard
    // code 1 and button 114 sets file code 3.
    EXPECT_EQ(panekit::GetNumColorsClip(), 1);
    dynamic_cast<QRadioButton*>(widgetextras::FindItem(&dialog, 114))->click();
    dialog.reject();
  }
  // Cancel: the codes stay for the session but are not stored.
  EXPECT_EQ(panekit::GetNumColorsFile(), 3);
  // The default of -1 is no valid code, so getting it back shows that nothing was stored.
  EXPECT_EQ(platform.ReadCfgInt("BitmapOptions", "NumColorsClip", -1), -1);
  {
    // Nothing is clicked this time: OK stores the codes the session already holds, 1 and 3.
    BitmapDlg dialog(nullptr, platform);
    dialog.show();
    dialog.accept();
  }
  EXPECT_EQ(platform.ReadCfgInt("BitmapOptions", "NumColorsClip", -1), 1);
  EXPECT_EQ(platform.ReadCfgInt("BitmapOptions", "NumColorsFile", -1), 3);
  // Both codes are moved away from the stored 1 and 3, so that their return below can come only
  // from the configuration. A null platform leaves them as they are.
  panekit::SetNumColorsClip(2);
  panekit::SetNumColorsFile(2);
  InitNumColorsSave(nullptr);
  EXPECT_EQ(panekit::GetNumColorsClip(), 2);
  InitNumColorsSave(&platform);
  EXPECT_EQ(panekit::GetNumColorsClip(), 1);
  EXPECT_EQ(panekit::GetNumColorsFile(), 3);
  panekit::SetNumColorsClip(2);
  panekit::SetNumColorsFile(2);
}

TEST_F(ExportTest, PrintingOnePageAndCancelling) {
  MakeFrame();
  frame->show();
  auto* child = OpenChild<BlocksChild>();
  QApplication::processEvents();
  // No one answers the print dialog: cancelled.
  EXPECT_TRUE(child->PrintSomePages());
  const std::string pdf = qextest::MakeTempDir("print") + "view.pdf";
  // The replacement stands in for the user: it directs the printer to a PDF file and accepts. It
  // holds a reference to the local path, so the previous function must be restored before this
  // test ends.
  panekit::PrintDialogFn previous = panekit::SetPrintDialog([&pdf](QPrinter& printer, QWidget*, int, int) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  // False means the job was printed; a cancelled dialog gave true above.
  EXPECT_FALSE(child->PrintSomePages());
  panekit::SetPrintDialog(previous);
  EXPECT_EQ(qextest::PdfPageCount(pdf), 1);
}

}  // namespace
