// A recording's trace window copied, printed and previewed through the workbench.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "plotpanes/mappa.h"
#include "plotpanes/traccebase.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/traceinfo.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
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

// File > Print, answered in the print dialog as a user without a printer
// does: "Print to File (PDF)" and a file name. False when no PDF is offered.
bool PrintToPdf(Workbench& wb, std::string const& pdf) {
  qextest::InteractiveScope interactive;
  bool offered = false;
  qextest::AnswerLater<QPrintDialog>([&](QPrintDialog* dialog) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    int const item = printers ? printers->findText("PDF", Qt::MatchContains) : -1;
    offered = item >= 0;
    if (!offered) return dialog->reject();
    printers->setCurrentIndex(item);
    auto* file = dialog->findChild<QLineEdit*>("filename");
    if (file) file->setText(QString::fromStdString(pdf));
    dialog->accept();
  });
  QAction* print = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINT);
  if (!print) return false;
  print->trigger();
  QApplication::processEvents();
  return offered;
}

// File > Print on the scalp map, to a PDF file.
TEST(TracePicture, MapPagePrintedToAPdfFileThroughThePrintDialog) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no shared data";
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  MappaEEG* map = nullptr;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd() && !map; ++it) map = dynamic_cast<MappaEEG*>(*it);
  ASSERT_NE(map, nullptr);
  QAction* show = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (!show && bar->isVisible()) show = widgetextras::FindCommand(bar, map->GetMenuID());
  ASSERT_NE(show, nullptr);
  show->trigger();
  QApplication::processEvents();
  ASSERT_EQ(GW().m_pCurrentChild, map);

  const std::string pdf = qextest::MakeTempDir("printmap") + "map.pdf";
  EXPECT_TRUE(PrintToPdf(wb, pdf)) << "the print dialog offers no PDF file";
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);

  // The printed window keeps its shape: what is drawn on the page has the
  // window's width to height (the head stays round).
  qextest::CommandOutput("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + pdf + "'");
  const QImage page(QString::fromStdString(pdf + ".png"));
  ASSERT_FALSE(page.isNull()) << "pdftoppm gave no picture";
  QRect ink;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 235) ink |= QRect(x, y, 1, 1);
  const QSize window = map->size();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(),
              static_cast<double>(window.width()) / window.height(), 0.05)
      << "page ink " << ink.width() << "x" << ink.height() << ", window " << window.width() << "x"
      << window.height();
  wb.client()->CmFileClose();
}

// File > Print on the recording's traces gives a printer page: white, with the
// times of the page's first and last sample under the traces.
TEST(TracePicture, TracePagePrintedThroughThePrintDialogIsAPrinterPage) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no shared data";
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* traces = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(GW().m_pCurrentChild, traces);
  EEGTraceInfoType* tit = traces->GetRecording()->GetTIT();
  const int start = tit->m_nViewStartSmpl;
  const std::string pdf = qextest::MakeTempDir("printtraces") + "traces.pdf";
  ASSERT_TRUE(PrintToPdf(wb, pdf));
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);
  const std::string text = qextest::CommandOutput("pdftotext '" + pdf + "' -");
  // The recording starts at 16:14:03.794; the page shows 5 s of it.
  EXPECT_NE(text.find("16:14:03.794"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("16:14:08.794"), std::string::npos) << text.substr(0, 400);
  qextest::CommandOutput("pdftoppm -r 30 -png -singlefile '" + pdf + "' '" + pdf + "'");
  const QImage page(QString::fromStdString(pdf + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.pixelColor(page.width() / 2, 2), QColor(Qt::white)) << "the page is not white";
  // The window shows the page it showed before.
  EXPECT_EQ(tit->m_nViewStartSmpl, start);
  wb.client()->CmFileClose();
}

}  // namespace
