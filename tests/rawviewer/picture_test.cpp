// A recording's trace window copied, printed and previewed through the workbench.
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/dib.h"
#include "workbench_fixture.h"

using rawtest::Boxes;
using rawtest::Workbench;

namespace {

TEST(TracePicture, CopyPrintAndPreviewOfTheTraceWindow) {
  const std::string path = rawtest::SharedFile("edf/test_generator.edf");
  if (path.empty() || !std::filesystem::exists(path)) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") ADD_FAILURE() << "missing shared recording " << path;
    GTEST_SKIP() << "no shared data";
  }
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
  TheChild* window = *GW().GetWinBegin();
  QApplication::processEvents();
  const QSize before = window->size();
  GW().m_pCurrentChild = window;

  // Window > "Copy Current View to Clipboard" reaches the trace window.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_SAVETOCLIP));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasFormat("image/bmp"));
  const QByteArray bytes = data->data("image/bmp");
  widgetextras::UniqueDIB dib(widgetextras::ReadDIB(bytes.constData(), static_cast<size_t>(bytes.size())));
  ASSERT_TRUE(dib);
  EXPECT_EQ(DIBToBitmap(dib.get()).size(), window->size());

  // File > Print to a PDF file: one page.
  const std::string pdf = qextest::MakeTempDir("print") + "traces.pdf";
  panekit::PrintDialogFn previous = panekit::SetPrintDialog([&pdf](QPrinter& printer, QWidget*, int, int) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINT));
  panekit::SetPrintDialog(previous);
  EXPECT_EQ(qextest::PdfPageCount(pdf), 1);

  // File > Print Preview shows the traces on the page.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    PreviewWindow* preview = PreviewWindow::Current();
    ASSERT_TRUE(preview);
    seen = true;
    const QImage page = preview->Page()->grab().toImage();
    // Something besides the white page is drawn.
    int ink = 0;
    for (int y = 0; y < page.height(); y += 3)
      for (int x = 0; x < page.width(); x += 3)
        if (page.pixelColor(x, y) != QColor(Qt::white)) ++ink;
    EXPECT_GT(ink, 100);
    qextest::SaveShot(preview, "print-preview-traces");
    preview->close();
  });
  QTimer::singleShot(10000, [] {
    if (PreviewWindow* preview = PreviewWindow::Current()) preview->close();
  });
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW));
  EXPECT_TRUE(seen);
  EXPECT_EQ(window->size(), before);
  EXPECT_FALSE(boxes.Saw("Error"));
  wb.client()->CmFileClose();
}

}  // namespace
