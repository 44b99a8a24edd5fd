// A recording's trace window copied, printed and previewed through the workbench.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "plotpanes/mappa.h"
#include "plotpanes/traccebase.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_pages.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/tracewindow/tracceex.h"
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
  QEX_SKIP_OR_FAIL_WITHOUT(path);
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
  const QImage page = qextest::PreviewPicture(
      [&] { EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW)); },
      [](PreviewWindow& preview) { qextest::SaveShot(&preview, "print-preview-traces"); });
  ASSERT_FALSE(page.isNull()) << "no preview";
  // Something besides the white page is drawn.
  int ink = 0;
  for (int y = 0; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3)
      if (page.pixelColor(x, y) != QColor(Qt::white)) ++ink;
  EXPECT_GT(ink, 100);
  EXPECT_EQ(window->size(), before);
  EXPECT_FALSE(boxes.Saw("Error"));
  wb.client()->CmFileClose();
}

// File > Print, to a PDF file.
bool PrintToPdf(Workbench& wb, std::string const& pdf) {
  QAction* print = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINT);
  if (!print) return false;
  return qextest::PrintToPdf([print] { print->trigger(); }, pdf);
}

// The recording's scalp map brought forward by its button on the main
// toolbar; null when there is none.
MappaEEG* ShowScalpMap(Workbench& wb) {
  MappaEEG* map = nullptr;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd() && !map; ++it) map = dynamic_cast<MappaEEG*>(*it);
  if (!map) return nullptr;
  QAction* show = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (!show && bar->isVisible()) show = widgetextras::FindCommand(bar, map->GetMenuID());
  if (!show) return nullptr;
  show->trigger();
  QApplication::processEvents();
  return map;
}

// File > Print on the scalp map, to a PDF file.
TEST(TracePicture, MapPagePrintedToAPdfFileThroughThePrintDialog) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  MappaEEG* map = ShowScalpMap(wb);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(GW().m_pCurrentChild, map);

  const std::string pdf = qextest::MakeTempDir("printmap") + "map.pdf";
  EXPECT_TRUE(PrintToPdf(wb, pdf)) << "the print dialog offers no PDF file";
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);

  // The window is laid out once more in the page's shape for the print, so
  // that its texts keep their share of the page: what is drawn fills the
  // page's width to height, whatever the window's shape on the screen.
  const QImage page = qextest::PdfPicture(pdf, 50);
  ASSERT_FALSE(page.isNull()) << "pdftoppm gave no picture";
  const QRect ink = qextest::InkBox(page, 235, 0);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(),
              static_cast<double>(page.width()) / page.height(), 0.05)
      << "page ink " << ink.width() << "x" << ink.height() << ", page " << page.width() << "x"
      << page.height();
  wb.client()->CmFileClose();
}

// File > Print on the recording's traces gives a printer page: white, with the
// times of the page's first and last sample under the traces.
TEST(TracePicture, TracePagePrintedThroughThePrintDialogIsAPrinterPage) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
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
  const QImage page = qextest::PdfPicture(pdf, 30);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.pixelColor(page.width() / 2, 2), QColor(Qt::white)) << "the page is not white";
  // The window shows the page it showed before.
  EXPECT_EQ(tit->m_nViewStartSmpl, start);
  wb.client()->CmFileClose();
}

// The rows of a page picture reduced to the bands of ink that lie between
// blank rows, each by its centre as a share of the height of what is drawn
// (so that the paper's margins around the printed area do not count). The
// picture's outer 2 pixels (a frame around it) are left out, and only the
// right part is read: the traces there, not their labels. Only ink in runs
// along a row counts: the upright marks of events crossing every trace leave
// the rows between the traces blank.
std::vector<double> InkBands(QImage const& page) {
  const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
  const int left = gray.width() * 3 / 10;
  const int right = gray.width() * 95 / 100;
  constexpr int kRun = 4;
  std::vector<int> ink(static_cast<size_t>(gray.height()), 0);
  int top = -1, bottom = -1;
  for (int y = 2; y < gray.height() - 2; ++y) {
    const uchar* row = gray.constScanLine(y);
    int run = 0;
    for (int x = std::max(2, left); x <= right; ++x) {
      if (x < right && row[x] < 160) {
        ++run;
        continue;
      }
      if (run >= kRun) ink[static_cast<size_t>(y)] += run;
      run = 0;
    }
    if (ink[static_cast<size_t>(y)] == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  std::vector<double> bands;
  if (top < 0 || bottom <= top) return bands;
  int first = -1;
  for (int y = top; y <= bottom + 1; ++y) {
    const bool inked = ink[static_cast<size_t>(y)] > (right - left) / 50;
    if (inked && first < 0) first = y;
    if (!inked && first >= 0) {
      bands.push_back(((first + y - 1) / 2.0 - top) / (bottom - top));
      first = -1;
    }
  }
  return bands;
}

// File > Print Preview shows the page File > Print gives: the same traces at
// the same places, not the picture of the window on screen.
TEST(TracePicture, PrintPreviewShowsThePagePrintGives) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* traces = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(GW().m_pCurrentChild, traces);
  const std::string pdf = qextest::MakeTempDir("previewtraces") + "traces.pdf";
  ASSERT_TRUE(PrintToPdf(wb, pdf));
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);
  const QImage printed = qextest::PdfPicture(pdf, 60);
  ASSERT_FALSE(printed.isNull());

  bool previewFlag = false;
  QAction* item = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINTPREVIEW);
  ASSERT_NE(item, nullptr);
  const QImage shown = qextest::PreviewPicture([item] { item->trigger(); },
                                               [&](PreviewWindow&) { previewFlag = GW().m_bPrintPreview; });
  ASSERT_FALSE(shown.isNull()) << "no preview";
  qextest::SaveShot(shown, "print-preview-page");
  qextest::SaveShot(printed, "print-page");
  // Set while the preview is open, and cleared with it.
  EXPECT_TRUE(previewFlag);
  EXPECT_FALSE(GW().m_bPrintPreview);

  // The same bands of traces at the same heights of the page.
  const std::vector<double> onPage = InkBands(printed);
  const std::vector<double> inPreview = InkBands(shown);
  ASSERT_GE(onPage.size(), 5u);
  auto text = [](std::vector<double> const& bands) {
    std::string out;
    for (double b : bands) out += std::to_string(b).substr(0, 5) + " ";
    return out;
  };
  // Each band has its match on the other picture; at these sizes two lines a
  // pixel apart may merge into one band, so one band in ten may go unmatched.
  auto matched = [](std::vector<double> const& from, std::vector<double> const& to) {
    size_t n = 0;
    for (double b : from)
      for (double c : to)
        if (std::abs(b - c) < 0.006) {
          ++n;
          break;
        }
    return n;
  };
  EXPECT_GE(matched(onPage, inPreview) * 10, onPage.size() * 9)
      << "page: " << text(onPage) << "\npreview: " << text(inPreview);
  EXPECT_GE(matched(inPreview, onPage) * 10, inPreview.size() * 9)
      << "page: " << text(onPage) << "\npreview: " << text(inPreview);
  // The preview is white where the page is: the screen's background is not on it.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, 3), QColor(Qt::white));
  wb.client()->CmFileClose();
}

// A word of a PDF page and its box, in points (pdftotext -bbox).
struct PdfWord {
  double left, top, right, bottom;
  std::string text;
  double Centre() const { return (left + right) / 2; }
};

std::vector<PdfWord> PdfWords(std::string const& pdf) {
  const std::string html = qextest::CommandOutput("pdftotext -bbox '" + pdf + "' -");
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(
        {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5].str()});
  return words;
}

// Seconds of the day of a "hh:mm:ss.mmm" text, or -1.
double SecondsOfDay(std::string const& text) {
  std::smatch m;
  if (!std::regex_match(text, m, std::regex(R"((\d\d):(\d\d):(\d\d\.\d\d\d))"))) return -1;
  return std::stoi(m[1]) * 3600.0 + std::stoi(m[2]) * 60.0 + std::stod(m[3]);
}

// What a printed trace page of edf/test.edf names: the letters written down
// the column of the point event at 2 s, top down, and whether "type A" is
// written across the middle of its interval from 0.3904 s to 1.3904 s. The
// page's first and last times, written under the grid's left and right edges,
// place the times on the page.
struct PrintedNames {
  std::string column;
  bool across = false;
};

PrintedNames NamesOnPage(std::string const& pdf) {
  PrintedNames out;
  const std::vector<PdfWord> words = PdfWords(pdf);
  PdfWord const* first = nullptr;
  PdfWord const* last = nullptr;
  for (PdfWord const& w : words)
    if (SecondsOfDay(w.text) >= 0) {
      if (!first || w.left < first->left) first = &w;
      if (!last || w.right > last->right) last = &w;
    }
  if (!first || !last || first == last) {
    ADD_FAILURE() << "no page times on the page";
    return out;
  }
  const double seconds = SecondsOfDay(last->text) - SecondsOfDay(first->text);
  EXPECT_GT(seconds, 2.5);
  auto xAt = [&](double t) { return first->left + t / seconds * (last->right - first->left); };
  const double tolerance = (last->right - first->left) / seconds * 0.05;  // 50 ms
  std::vector<PdfWord> letters;
  for (PdfWord const& w : words)
    if (w.text.size() == 1 && std::abs(w.Centre() - xAt(2.0)) < tolerance) letters.push_back(w);
  std::sort(letters.begin(), letters.end(), [](PdfWord const& a, PdfWord const& b) { return a.top < b.top; });
  for (PdfWord const& w : letters) out.column += w.text;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i].text == "type" && words[i + 1].text == "A")
      out.across = out.across || std::abs((words[i].left + words[i + 1].right) / 2 - xAt(0.8904)) < tolerance;
  return out;
}

// File > Print draws the event names the window shows, at their times: a
// point event's name down a column at its time, an interval's name across the
// middle of its interval; a type the user unchecks on the side bar's Events
// page leaves the window and the page alike.
TEST(TracePicture, PrintedPageNamesTheEventsTheWindowShowsAtTheirTimes) {
  const std::string path = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* traces = dynamic_cast<TracceEx*>(*GW().GetWinBegin());
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(GW().m_pCurrentChild, traces);
  // The window draws the recording's event types as it opens, without the
  // side bar's Events page ever being looked at.
  ASSERT_NE(traces->GetTrax(), nullptr);
  EXPECT_EQ(traces->GetTrax()->GetEventTypesToDraw().size(), 3u) << "the window draws no event type";
  EXPECT_TRUE(traces->GetTrax()->GetShowEvents());

  const std::string dir = qextest::MakeTempDir("printevents");
  ASSERT_TRUE(PrintToPdf(wb, dir + "all.pdf"));
  const PrintedNames all = NamesOnPage(dir + "all.pdf");
  EXPECT_EQ(all.column, "typeB");
  EXPECT_TRUE(all.across) << "no \"type A\" across 0.39-1.39 s";

  TFormListenerEvents* events = traces->GetEventsPage();
  ASSERT_NE(events, nullptr);
  QTreeWidgetItem* typeB = nullptr;
  for (int i = 0; i < events->lvEventType->topLevelItemCount(); ++i)
    if (events->lvEventType->topLevelItem(i)->text(0) == "type B")
      typeB = events->lvEventType->topLevelItem(i);
  ASSERT_NE(typeB, nullptr);
  typeB->setCheckState(0, Qt::Unchecked);
  QApplication::processEvents();
  EXPECT_EQ(traces->GetTrax()->GetEventTypesToDraw().size(), 2u);
  ASSERT_TRUE(PrintToPdf(wb, dir + "without-b.pdf"));
  const PrintedNames withoutB = NamesOnPage(dir + "without-b.pdf");
  EXPECT_EQ(withoutB.column, "");
  EXPECT_TRUE(withoutB.across);
  wb.client()->CmFileClose();
}

// The scalp map prints its own picture on the print dialog's page: File >
// Print, the preview's "Print..." and the preview give one page, in its
// orientation and with the picture laid out alike on it.
TEST(TracePicture, ScalpMapPreviewAndBothPrintsGiveOnePage) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  MappaEEG* map = ShowScalpMap(wb);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(GW().m_pCurrentChild, map);

  const std::string dir = qextest::MakeTempDir("previewmap");
  ASSERT_TRUE(PrintToPdf(wb, dir + "menu.pdf"));
  QAction* item = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINTPREVIEW);
  ASSERT_NE(item, nullptr);
  QImage shown;
  ASSERT_TRUE(qextest::PrintToPdf(
      [&] {
        shown = qextest::PreviewPicture([item] { item->trigger(); },
                                        [](PreviewWindow& preview) {
                                          qextest::SaveShot(&preview, "print-preview-map");
                                          QTest::mouseClick(preview.PrintButton(), Qt::LeftButton);
                                        });
      },
      dir + "preview.pdf"));
  ASSERT_FALSE(shown.isNull()) << "no preview";
  qextest::SaveShot(shown, "print-preview-map-page");
  ASSERT_EQ(qextest::PdfPageCount(dir + "preview.pdf"), 1) << "the preview's Print... printed nothing";

  auto pageSize = [](std::string const& pdf) {
    const std::string info = qextest::CommandOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Page size:");
    return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
  };
  EXPECT_EQ(pageSize(dir + "preview.pdf"), pageSize(dir + "menu.pdf"));
  const QImage printed = qextest::PdfPicture(dir + "menu.pdf", 50);
  const QImage printedFromPreview = qextest::PdfPicture(dir + "preview.pdf", 50);
  ASSERT_FALSE(printed.isNull());
  ASSERT_FALSE(printedFromPreview.isNull());
  qextest::SaveShot(printed, "print-map-menu-page");
  qextest::SaveShot(printedFromPreview, "print-map-preview-page");
  const QRect onPage = qextest::InkBox(printed);
  ASSERT_FALSE(onPage.isEmpty());
  EXPECT_EQ(printedFromPreview.size(), printed.size());
  const QRect onOtherPage = qextest::InkBox(printedFromPreview);
  for (int d : {onOtherPage.left() - onPage.left(), onOtherPage.top() - onPage.top(),
                onOtherPage.right() - onPage.right(), onOtherPage.bottom() - onPage.bottom()})
    EXPECT_LE(std::abs(d), 1) << "the two prints differ in layout";

  // The preview shows the paper's shape, with the window's picture as large
  // and at the same place on it.
  auto aspect = [](QSize const& s) { return static_cast<double>(s.width()) / s.height(); };
  EXPECT_NEAR(aspect(shown.size()), aspect(printed.size()), 0.01);
  const QRect inPreview = qextest::InkBox(shown);
  ASSERT_FALSE(inPreview.isEmpty());
  auto share = [](QRect const& r, QSize const& page) {
    return QRectF(static_cast<double>(r.left()) / page.width(), static_cast<double>(r.top()) / page.height(),
                  static_cast<double>(r.width()) / page.width(),
                  static_cast<double>(r.height()) / page.height());
  };
  const QRectF a = share(inPreview, shown.size()), b = share(onPage, printed.size());
  EXPECT_NEAR(a.left(), b.left(), 0.02);
  EXPECT_NEAR(a.top(), b.top(), 0.02);
  EXPECT_NEAR(a.width(), b.width(), 0.03);
  EXPECT_NEAR(a.height(), b.height(), 0.03);
  wb.client()->CmFileClose();
}

}  // namespace
