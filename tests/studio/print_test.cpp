// Printing the current view and its preview.
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "studio_fixture.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "support/test_shots.h"

using studiotest::Boxes;
using studiotest::Workbench;

namespace {

// A view with a red block in its top-left quarter.
class BlockView : public TheChild {
 public:
  explicit BlockView(PModule* module) : TheChild(::GW(), "Blocks", module, ChildResInfo(0)) {}
  // Paints from the rectangle it is given, not from the widget's size, so the same code serves the
  // screen, the printed page and the preview. The red quarter lets the preview test tell by two
  // pixels whether the page holds the whole view.
  void Draw(QPainter& dc, bool, QRect& rect) override {
    dc.fillRect(rect, Qt::white);
    dc.fillRect(QRect(0, 0, rect.width() / 2, rect.height() / 2), QColor(255, 0, 0));
    // A labelled trace in the lower half, to see fonts and lines scaled with the page.
    dc.setPen(Qt::black);
    dc.drawText(QRect(4, rect.height() * 3 / 4 - 10, 40, 20), Qt::AlignVCenter, "Fp1");
    dc.setPen(QPen(QColor(20, 60, 160), 1));
    // The trace starts at x = 48, just right of the label's box (4 to 44), and swings 20 pixels
    // about the same height, three quarters down.
    QPoint last(48, rect.height() * 3 / 4);
    for (int x = 48; x < rect.width(); x += 2) {
      const QPoint next(x, rect.height() * 3 / 4 + static_cast<int>(20 * std::sin(x * 0.05)));
      dc.drawLine(last, next);
      last = next;
    }
    ++draws;
    // Both are kept as they stand during the draw, because the tests can look only after printing,
    // when the view has its own size again.
    lastRect = rect;
    lastClient = GetClientRect();
  }
  int draws = 0;
  QRect lastRect;
  QRect lastClient;
};

// Registers the view with GW, gives it a child window and makes it current, since the print
// commands take no view as argument. Callers end with ClearWinAndChilds.
BlockView* OpenView(Workbench& wb) {
  auto* view = new BlockView(wb.app->GetModule());
  EXPECT_TRUE(GW().AddWin(view));
  auto* host = new TBmpMenuMDIChild(*wb.client(), "Blocks", view->GetPaneSplitter(), false, nullptr);
  GW().AddChild(view, host);
  host->resize(640, 400);
  host->show();
  wb.client()->setActiveSubWindow(host);
  // Lets the resize and show take effect first, so that the sizes callers read as "before" are
  // settled.
  QApplication::processEvents();
  GW().m_pCurrentChild = view;
  return view;
}

// The quotes keep a path with spaces in one piece for the shell; the path itself must hold no
// single quote.
std::string PdfInfo(const std::string& path) { return qextest::CommandOutput("pdfinfo '" + path + "'"); }

// Reads the numbers after "Page size:", which is 10 characters long: "Page size: 792 x 612 pts"
// gives 792 > 612, so true. A missing or unreadable line counts as not landscape, and so does a
// square page.
bool Landscape(const std::string& info) {
  const size_t at = info.find("Page size:");
  if (at == std::string::npos) return false;
  double w = 0, h = 0;
  return std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h) == 2 && w > h;
}

// The percentage gives the page's other side from the side that binds. At 800 x 800 the width
// binds: height 800 * 73 / 100 = 584, width about 756. At 1000 x 600 the height binds: width 600 *
// 122 / 100 = 732, height about 566. Filling the width entirely would take 77 percent (2550 /
// 3300), so 73 leaves a margin.
TEST(PrintPreview, PageLayoutInTheArea) {
  struct {
    QSize area;
    bool widthBound;
    int percent;
  } cases[] = {{{800, 800}, true, 73}, {{1000, 600}, false, 122}};
  for (const auto& c : cases) {
    const PreviewWindow::Layout layout = PreviewWindow::PageLayout(QSize(3300, 2550), c.area);
    EXPECT_EQ(layout.widthBound, c.widthBound);
    EXPECT_EQ(layout.percent, c.percent);
    if (c.widthBound)
      EXPECT_EQ(layout.rect.height(), c.area.width() * c.percent / 100);
    else
      EXPECT_EQ(layout.rect.width(), c.area.height() * c.percent / 100);
    // The paper's shape, in the middle of the area with room to spare.
    EXPECT_NEAR(static_cast<double>(layout.rect.width()) / layout.rect.height(), 3300.0 / 2550, 0.005);
    // One pixel of play, as the centre of a QRect is rounded to whole pixels.
    EXPECT_NEAR(layout.rect.center().x(), c.area.width() / 2, 1);
    EXPECT_NEAR(layout.rect.center().y(), c.area.height() / 2, 1);
    EXPECT_TRUE(QRect(QPoint(5, 5), c.area - QSize(10, 10)).contains(layout.rect)) << c.area.width();
  }
}

TEST(Printing, OneLandscapePageCopiesAndCollationAndTheViewKeepsItsSize) {
  Boxes boxes;
  Workbench wb;
  BlockView* view = OpenView(wb);
  const QSize before = view->size();
  const std::string dir = qextest::MakeTempDir("pdf");
  // The document has one page, so the pages in the file equal the copies, collated or not.
  struct {
    int copies;
    bool collate;
    int pages;
  } cases[] = {{1, false, 1}, {2, true, 2}, {2, false, 2}};
  for (const auto& c : cases) {
    MyPrinter printer;
    // Each case gets its own file (copies1, copies2c, copies2), so none can pass on the output of
    // another.
    const std::string pdf = dir + "copies" + std::to_string(c.copies) + (c.collate ? "c" : "") + ".pdf";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setCopyCount(c.copies);
    printer.setCollateCopies(c.collate);
    LyrPrintOut printout("-", view, &printer, true);
    EXPECT_TRUE(printer.Print(wb.frame(), printout, false));
    const std::string info = PdfInfo(pdf);
    EXPECT_EQ(qextest::PdfPageCount(pdf), c.pages) << info;
    EXPECT_TRUE(Landscape(info)) << info;
    EXPECT_TRUE(wb.frame()->isEnabled());
    // Scaled to the page: the view drew into the page measured in screen pixels.
    EXPECT_GT(view->lastRect.width(), view->lastRect.height());
    // Views that lay themselves out on their client area see the page's.
    EXPECT_EQ(view->lastClient.size(), view->lastRect.size());
    // Both widths are brought to 96ths of an inch, one from printer dots, the other from screen
    // pixels. For example, 3300 dots at 300 dpi give 1056. Dividing by 10 then drops the last
    // digit, which absorbs rounding between the two resolutions.
    EXPECT_EQ(printout.PageSize().width() * 96 / printer.resolution() / 10,
              view->lastRect.width() * 96 / view->logicalDpiX() / 10);
  }
  // Printing lays the view out at page size, so both its widget size and its client area must be
  // back afterwards.
  EXPECT_EQ(view->size(), before);
  EXPECT_EQ(view->GetClientRect().size(), before);

  // A one-page document: page 2 is not there.
  MyPrinter printer;
  LyrPrintOut printout("-", view, &printer, true);
  // Every start value differs from the one expected, so a value that GetDialogInfo leaves
  // unwritten fails the check.
  int minPage = 0, maxPage = 0, from = 9, to = 9;
  printout.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_EQ((std::vector<int>{minPage, maxPage, from, to}), (std::vector<int>{1, 1, 0, 0}));
  printout.BeginPrinting();
  EXPECT_TRUE(printout.HasPage(1));
  EXPECT_FALSE(printout.HasPage(2));
  // Must come while wb still lives, as wb is destroyed when the test returns.
  GW().ClearWinAndChilds();
}

TEST(Printing, PrintAndPreviewCommandsWorkOnTheCurrentView) {
  Boxes boxes;
  Workbench wb;
  BlockView* view = OpenView(wb);
  // Set by hand because no recording is opened here, and before UpdateCommands, so that the menu
  // items are refreshed with data open. It is set back at the end, as GW is shared.
  GW().m_bDataOpen = true;
  wb.frame()->UpdateCommands();
  QMenuBar* bar = wb.frame()->GetMenu();
  for (int id : {studio::CM_FILEPRINT, studio::CM_FILEPRINTPREVIEW})
    EXPECT_TRUE(widgetextras::FindCommand(bar, id)->isEnabled()) << id;
  const QSize before = view->size();

  // File > Print: the dialog's choice (a PDF file) gets one landscape page.
  const std::string pdf = qextest::MakeTempDir("print") + "view.pdf";
  // The handler refers to the local pdf, so the previous one has to be restored before this test
  // ends. The orientation is checked inside it, which shows that landscape is set before the
  // dialog appears.
  panekit::PrintDialogFn previous = panekit::SetPrintDialog([&pdf](QPrinter& printer, QWidget*, int, int) {
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINT));
  panekit::SetPrintDialog(previous);
  const std::string info = PdfInfo(pdf);
  EXPECT_EQ(qextest::PdfPageCount(pdf), 1) << info;
  EXPECT_TRUE(Landscape(info)) << info;
  EXPECT_FALSE(GW().m_bBusy);
  // Cancelling the dialog prints nothing.
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINT));

  // Print Preview: a window over the client area with the page, until closed.
  bool seen = false;
  // The preview command returns only once the preview is closed, so the checks are queued
  // beforehand and run from the preview's own event loop. A failed ASSERT leaves just this lambda;
  // seen shows that the lambda got past the first one.
  QTimer::singleShot(0, [&] {
    PreviewWindow* preview = PreviewWindow::Current();
    ASSERT_TRUE(preview);
    seen = true;
    EXPECT_TRUE(GW().m_bBusy);
    EXPECT_EQ(preview->windowTitle().toStdString(), "Print Preview");
    // The viewport in screen coordinates, widened by one pixel on each side: 800 x 600 at (100,
    // 100) becomes 802 x 602 at (99, 99).
    const QRect client(wb.client()->viewport()->mapToGlobal(QPoint(-1, -1)),
                       wb.client()->viewport()->size() + QSize(2, 2));
    // Over the client area, as far as its frame stays within the screen.
    const QRect screen = preview->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(preview->frameGeometry()));
    // What the window frame adds in width and height. The preview may fall short of the client
    // area by twice that at most; without a frame it must match it exactly.
    const QSize borders = preview->frameGeometry().size() - preview->size();
    EXPECT_TRUE(client.contains(preview->geometry()));
    EXPECT_LE(client.width() - preview->width(), 2 * borders.width());
    EXPECT_LE(client.height() - preview->height(), 2 * borders.height());
    // PageLayout places the page in an area that starts at (0, 0), hence the shift to where the
    // area lies in the window.
    const QRect area = preview->PageArea();
    EXPECT_EQ(preview->Page()->geometry(),
              PreviewWindow::PageLayout(preview->PageSize(), area.size()).rect.translated(area.topLeft()));
    // The buttons lie above the page, not over it.
    ASSERT_TRUE(preview->PrintButton() && preview->CloseButton());
    EXPECT_TRUE(preview->CloseButton()->isVisible());
    EXPECT_LE(preview->CloseButton()->mapTo(preview, QPoint(0, preview->CloseButton()->height())).y(),
              preview->Page()->geometry().top());
    // The points lie an eighth from the edges, well away from the colour border at half the width,
    // where scaling could blend red and white.
    const QImage page = preview->Page()->grab().toImage();
    EXPECT_EQ(page.pixelColor(page.width() / 8, page.height() / 8), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(page.width() * 7 / 8, page.height() / 8), QColor(Qt::white));
    qextest::SaveShot(preview, "print-preview");
    // Ends the preview's event loop, which lets EvCommand below return.
    preview->close();
  });
  // Whatever happens above, the preview ends.
  QTimer::singleShot(10000, [] {
    if (PreviewWindow* preview = PreviewWindow::Current()) preview->close();
  });
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(GW().m_bBusy);
  EXPECT_EQ(view->size(), before);
  GW().m_bDataOpen = false;
  GW().ClearWinAndChilds();
}

TEST(Printing, PreviewEndsByItsButtonsAndEscape) {
  Boxes boxes;
  Workbench wb;
  OpenView(wb);
  GW().m_bDataOpen = true;
  wb.frame()->UpdateCommands();
  // A timer object rather than a single shot: it fires every 10 s, so each of the three cases is
  // covered, and it stops when the test ends.
  QTimer guard;
  // Whatever a case does, the preview ends.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (PreviewWindow* preview = PreviewWindow::Current()) preview->close();
  });
  guard.start(10000);
  const std::string pdf = qextest::MakeTempDir("preview") + "view.pdf";
  struct {
    const char* how;
    bool prints;
  } cases[] = {{"escape", false}, {"close", false}, {"print", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    int dialogs = 0;
    // Refers to this round's dialogs counter, so it is taken out again before the round ends.
    panekit::PrintDialogFn previous = panekit::SetPrintDialog([&](QPrinter& printer, QWidget*, int, int) {
      ++dialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    });
    bool seen = false;
    QTimer::singleShot(0, [&] {
      PreviewWindow* preview = PreviewWindow::Current();
      ASSERT_TRUE(preview);
      seen = true;
      // Made a string so that == compares the text and not the pointers.
      const std::string how = c.how;
      if (how == "escape")
        QTest::keyClick(preview, Qt::Key_Escape);
      else if (how == "close")
        QTest::mouseClick(preview->CloseButton(), Qt::LeftButton);
      else
        QTest::mouseClick(preview->PrintButton(), Qt::LeftButton);
    });
    // By the time this returns, any printing started from the preview is done too, so the counter
    // and the file can be checked at once.
    EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW));
    panekit::SetPrintDialog(previous);
    EXPECT_TRUE(seen);
    EXPECT_EQ(PreviewWindow::Current(), nullptr);
    EXPECT_FALSE(GW().m_bBusy);
    EXPECT_EQ(dialogs, c.prints ? 1 : 0) << "Print... goes on to the print dialog";
    if (c.prints) {
      EXPECT_EQ(qextest::PdfPageCount(pdf), 1);
    }
  }
  GW().m_bDataOpen = false;
  GW().ClearWinAndChilds();
}

}  // namespace
