// Printing pages of a recording: a selection page by page to a PDF file, the
// montage given back afterwards, and a page as it looks on paper.
#include "plotpanes/printpages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "plotpanes/trax_fixture.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"

namespace {

// Counts page objects in the raw bytes of the file, so it works only where page dictionaries are
// stored as plain text. "/Type /Page" is also the start of "/Type /Pages", the page tree node, so
// the 12-character comparison leaves that one out.
int PdfPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  int n = 0;
  for (size_t p = text.find("/Type /Page"); p != std::string::npos; p = text.find("/Type /Page", p + 1))
    if (text.compare(p, 12, "/Type /Pages") != 0) ++n;
  return n;
}

// A printer that writes a PDF file into a fresh folder.
std::unique_ptr<QPrinter> PdfPrinter(std::string const& name) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  // The name is appended without a separator, so the folder path has to end in one.
  printer->setOutputFileName(QString::fromStdString(qextest::MakeTempDir("print") + name));
  return printer;
}

// Leaves the montage, first sample and remaining count to the tests, since the print calls change
// some of these as they go.
PrintOpt FiveSecondPages() {
  PrintOpt opt;
  opt.pageView = 2;  // 5 s a page
  opt.text1 = "Patient X - 17/12/2026";
  opt.labelFont.height = 40;
  opt.axisFont.height = 30;
  opt.eventsFont.height = 30;
  return opt;
}

TEST(PrintPages, OnePageSelectionPrintsOnePageAndGivesTheMontageBack) {
  // A sawtooth from -32 to 31 every 64 samples, times the channel number from 1: the fourth
  // channel runs from -128 to 124.
  auto rec = qextest::OpenFlat(4, 60, {}, [](int i, long long k) { return float((k % 64) - 32) * (i + 1); });
  const int before = rec->GetMtgIndex();
  ASSERT_GE(before, 0);
  // With a single montage the next index would wrap to the current one, and giving it back would
  // prove nothing.
  ASSERT_GE(rec->GetMontageList().size(), 2u);
  WinPlatform platform;
  auto printer = PdfPrinter("selection.pdf");
  QPainter painter(printer.get());
  PrintOpt opt = FiveSecondPages();
  opt.montageIndex = static_cast<std::uint32_t>((before + 1) % rec->GetMontageList().size());
  opt.firstSample = 2560;
  // Exactly one page, so the call has to answer false: no more to print.
  opt.remaining = 5 * 256;
  EXPECT_FALSE(PrintSelection(nullptr, &platform, painter, rec.get(), opt));
  // Ending the painter finishes the PDF; the page count reads the file and has to come after it.
  painter.end();
  EXPECT_EQ(opt.firstSample, 2560u + 1280u);
  EXPECT_EQ(opt.remaining, 0);
  EXPECT_EQ(rec->GetMtgIndex(), before);
  EXPECT_EQ(PdfPages(printer->outputFileName().toStdString()), 1);
}

TEST(PrintPages, SelectionLoopsPageByPage) {
  auto rec = qextest::OpenFlat(4, 60);
  WinPlatform platform;
  auto printer = PdfPrinter("pages.pdf");
  QPainter painter(printer.get());
  PrintOpt opt = FiveSecondPages();
  opt.montageIndex = static_cast<std::uint32_t>(rec->GetMtgIndex());
  // 3740 samples: two full pages of 1280 and a rest of 1180, which still takes a third page.
  opt.remaining = 3 * 1280 - 100;
  int pages = 1;
  // True means samples remain, so a new page is started only between pages and no blank one
  // follows the last.
  while (PrintSelection(nullptr, &platform, painter, rec.get(), opt)) {
    printer->newPage();
    ++pages;
  }
  painter.end();
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(PdfPages(printer->outputFileName().toStdString()), 3);
}

TEST(PrintPages, SinglePageOnPaper) {
  auto rec = qextest::OpenFlat(
      8, 60, {}, [](int i, long long k) { return float(30 * std::sin(2 * M_PI * k / (40.0 + 8 * i))); });
  WinPlatform platform;
  QImage paper(2480, 1754, QImage::Format_RGB32);  // A5 landscape at 300 dpi
  paper.setDotsPerMeterX(11811);
  paper.setDotsPerMeterY(11811);
  paper.fill(Qt::white);
  QPainter painter(&paper);
  PrintOpt opt = FiveSecondPages();
  // The call is expected to replace this index in opt with that of the recording's current
  // montage.
  opt.montageIndex = 99;
  opt.firstSample = 1280;
  EXPECT_EQ(PrintSinglePage(nullptr, &platform, painter, rec.get(), opt), 0);
  painter.end();
  EXPECT_EQ(opt.montageIndex, static_cast<std::uint32_t>(rec->GetMtgIndex()));
  qextest::SaveShot(paper, "printed_page");
  int ink = 0;
  // Looks at every fourth pixel both ways, about 272,000 of them, so 2000 dark ones are under 1 %
  // of the paper.
  for (int y = 0; y < paper.height(); y += 4)
    for (int x = 0; x < paper.width(); x += 4) ink += qGray(paper.pixel(x, y)) < 128;
  EXPECT_GT(ink, 2000);
}

}  // namespace
