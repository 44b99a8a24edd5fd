// The average trace window over a synthetic recording with one average: its
// stored grid sizes, display modes, and paging the channel grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <memory>

#include "../rawviewer/workbench_fixture.h"
#include "platform/os/msgsink.h"
#include "plotpanes/traxep.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/synthetic_recording.h"
#include "support/test_pages.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/averaging.h"
#include "tracecore/averaging/avgexport.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/average/window/traccep.h"
#include "viewers/shared/measures/measview.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/tablewnd.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

// Eight "S1" events, at samples 1000 to 8000. The last trial ends at sample 8200, well inside the
// 10000 samples, so all eight have their full window. The trial counts in the tests below rest on
// this.
std::vector<qextest::SyntheticEvent> Stimuli() {
  std::vector<qextest::SyntheticEvent> events;
  for (unsigned s = 1000; s < 9000; s += 1000) events.push_back({"S1", Event::Class::Spot, s, 0});
  return events;
}

// A window in the workbench over `sensors` EEG sensors at 1000 Hz, showing
// the average of -100..200 ms around "S1".
class AverageWindow {
 public:
  // `before` runs in the workbench before the window is made (settings).
  // `value` gives the samples (the synthetic ramp without it).
  explicit AverageWindow(int sensors = 8, bool positions = false, std::function<void()> const& before = {},
                         std::function<float(int, long long)> value = {}) {
    // The steps build on each other: the recording is opened first, the average is computed from
    // it, the list takes the average, and the window is made over all three.
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.seconds = 10;
    spec.sensors = qextest::EEGSensors(sensors);
    spec.events = Stimuli();
    spec.value = std::move(value);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    // Lays the sensors out three to a row, 0.1 apart. Sensor 4 gets (0.1, 0.1), since 4 % 3 and 4
    // / 3 are both 1.
    if (positions)
      for (int i = 0; i < sensors; ++i) rec->Sensor(i)->SetCoords2D({0.1 * (i % 3), 0.1 * (i / 3)});
    ErpMacroType macro;
    macro.m_Name = "Target";
    macro.m_Triggers.insert("S1");
    macro.m_PreMS = -100;
    macro.m_DurationMS = 300;
    macro.m_ArtRejectMode = 0;
    avg = std::make_unique<AverageTypeBase>(macro, rec.get(), AveragingMode::AllTrials, 6, nullptr);
    // The list holds a plain pointer and `avg` stays the owner, so the destructor has to empty the
    // list before the members go.
    list.push_back(avg.get(), nullptr);
    list.SetMainAvg(avg.get());
    module = std::make_unique<PModule>("AverageViewer");
    averageviewer::Session::AddResources(module.get());
    // Runs once the workbench exists but ahead of the window's constructor, so settings written
    // here are in place when the window looks them up.
    if (before) before();
    window = new TracceEP(GW(), rec.get(), list, module.get());
    // A desktop-sized frame: the side bar and the measure sheet both take
    // room beside the traces.
    host = rawtest::HostInWorkbench(window, 1400, 900);
    window->Create();
    QApplication::processEvents();
  }
  // The window goes first, because it was given the recording and the list. The list is then
  // emptied while the average still lives, and the file is closed last.
  ~AverageWindow() {
    GW().ClearWinAndChilds();
    list.clear(nullptr);
    rec->FileClose();
  }

  // Declared first, so that it is built before the other members and destroyed after them.
  rawtest::Workbench wb;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<AverageTypeBase> avg;
  ListAvg list;
  std::unique_ptr<PModule> module;
  // Neither pointer is owned here: the destructor leaves the windows to GW().
  TracceEP* window = nullptr;
  TBmpMenuMDIChild* host = nullptr;
};

// Turns channels into their labels, in order, so that a whole grid page compares against a list of
// names.
std::vector<std::string> Labels(std::vector<ChnType const*> const& channels) {
  std::vector<std::string> labels;
  for (ChnType const* c : channels) labels.push_back(c->GetLabel());
  return labels;
}

}  // namespace

// The limits are 1 and 16. A negative size ends at the upper limit, not the lower one, just as it
// would if it were read as an unsigned number.
TEST(AverageWindow, StoredGridSizesAreClamped) {
  struct Case {
    int stored;
    unsigned used;
  };
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{16, 16}, Case{17, 16}, Case{40, 16}, Case{-1, 16}})
    EXPECT_EQ(TracceEP::ClampGrid(c.stored), c.used) << c.stored;
}

// Two rows by three columns give six cells, so a page step moves the first channel from 0 to 6 and
// back. Both ends hold: a further step leaves the first channel where it is.
TEST(AverageWindow, ShowsTheMainAverageAndPagesTheChannelGrid) {
  AverageWindow w(8);
  TraxEP* trax = w.window->GetTraxEP();
  ASSERT_NE(trax, nullptr);
  EXPECT_EQ(trax->GetAverage1(), w.avg.get());
  // One point a millisecond: 300 ms have 300 steps and so 301 points.
  EXPECT_EQ(trax->GetNumPoints(), 301);  // -100 ms to +200 ms, both ends
  w.window->ResetWindows(2, 3);
  w.window->SetDisplayMode(TraxEP::Matrix);
  ASSERT_EQ(w.window->GetDisplayMode(), TraxEP::Matrix);
  // The default montage: the eight sensors, then the derived traces.
  EXPECT_EQ(Labels(w.window->GridChannels()),
            (std::vector<std::string>{"E1-RF", "E2-RF", "E3-RF", "E4-RF", "E5-RF", "E6-RF"}));
  w.window->CmErpNextChn();
  const auto second = Labels(w.window->GridChannels());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), "E7-RF");
  w.window->CmErpNextChn();  // no page past the last channel
  EXPECT_EQ(w.window->GetFirstChannel(), 6u);
  w.window->CmErpPrevChn();
  EXPECT_EQ(w.window->GetFirstChannel(), 0u);
  w.window->CmErpPrevChn();
  EXPECT_EQ(w.window->GetFirstChannel(), 0u);
  // The result tells whether the grid was laid out anew. 2 by 3 is already in force and 0 rows are
  // refused, so both give false, while 4 by 4 is a real change.
  EXPECT_FALSE(w.window->ResetWindows(2, 3));
  EXPECT_FALSE(w.window->ResetWindows(0, 3));
  EXPECT_TRUE(w.window->ResetWindows(4, 4));
}

// The same request is made twice, without and with sensor coordinates. Without them the window
// falls back to the array view instead of refusing the call or drawing an empty head.
TEST(AverageWindow, ScalpNeedsSensorPositions) {
  {
    AverageWindow w(8, false);
    w.window->SetDisplayMode(TraxEP::Scalp);
    EXPECT_EQ(w.window->GetDisplayMode(), TraxEP::Array);
    w.window->Destroy();  // stores the mode
  }
  {
    AverageWindow w(8, true);
    w.window->SetDisplayMode(TraxEP::Scalp);
    EXPECT_EQ(w.window->GetDisplayMode(), TraxEP::Scalp);
    // Draws the scalp view into an image in memory. Nothing is compared: the test only asks that
    // the drawing code gets through with real positions.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRect all(0, 0, 800, 600);
    w.window->Draw(painter, true, all);
  }
}

// The file name comes first and the trial counts last. Whatever stands between them is left open,
// hence the lower bound on the number of lines.
TEST(AverageWindow, HeaderNamesFileAndTrialCounts) {
  AverageWindow w(4);
  const auto lines = w.window->HeaderLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("File Name: "), std::string::npos);
  EXPECT_EQ(lines.back(), "Target Trials: 8 / 8");
}

// Goes through the real print path into a PDF, then reads the page count and the text back from
// the file.
TEST(AverageWindow, PrintsOnePdfPageWithTheHeader) {
  AverageWindow w(4);
  const std::string pdf = qextest::MakeTempDir("avgpdf") + "average.pdf";
  MyPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  LyrPrintOut printout("Average", w.window, &printer, true);
  ASSERT_TRUE(printer.Print(w.wb.frame(), printout, false));
  EXPECT_EQ(qextest::PdfPageCount(pdf), 1);
  // Needs the pdftotext tool on the machine. The closing "-" sends the text to standard output,
  // where CommandOutput picks it up.
  const std::string text = qextest::CommandOutput("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("File Name: "), std::string::npos) << text;
  EXPECT_NE(text.find("Target Trials: 8 / 8"), std::string::npos) << text;
}

// File > Print puts the whole drawing of the averages on the page, and
// File > Print Preview shows that page.
TEST(AverageWindow, PrintPreviewShowsThePrintedPage) {
  AverageWindow w(4);
  // The preview command further down goes to the frame and names no window, so the current child
  // has to be set beforehand.
  GW().m_pCurrentChild = w.window;
  const std::string pdf = qextest::MakeTempDir("avgpreview") + "average.pdf";
  {
    // The inner block ends the printer and the printout before the PDF is read back.
    MyPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    LyrPrintOut printout("-", w.window, &printer, true);
    ASSERT_TRUE(printer.Print(w.wb.frame(), printout, false));
  }
  // The whole time axis, to its last label, is on the page.
  const std::string text = qextest::CommandOutput("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("200"), std::string::npos) << text;
  const QImage printed = qextest::PdfPicture(pdf, 60);
  ASSERT_FALSE(printed.isNull());
  qextest::SaveShot(printed, "average-printed");
  const QImage shown =
      qextest::PreviewPicture([&] { EXPECT_TRUE(w.wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW)); });
  ASSERT_FALSE(shown.isNull()) << "no preview";
  qextest::SaveShot(shown, "average-preview");
  // The traces' frame lies on the page at the same place in both: inside it,
  // over most of its width and height.
  auto box = [](QImage const& page) {
    // The box is given as fractions of the page, because the printed picture and the preview may
    // differ in pixel size. Ink that starts at pixel 60 of a page 600 wide has its left edge at
    // 0.1 in either.
    const QRectF ink = qextest::InkBox(page, 100);
    return QRectF(ink.left() / page.width(), ink.top() / page.height(), ink.width() / page.width(),
                  ink.height() / page.height());
  };
  const QRectF onPage = box(printed);
  const QRectF inPreview = box(shown);
  EXPECT_GT(onPage.width(), 0.8);
  EXPECT_LT(onPage.right(), 1.0);
  EXPECT_GT(onPage.height(), 0.8);
  EXPECT_LT(onPage.bottom(), 1.0);
  // Width and height may differ by 0.05, which is five hundredths of the page and not of the box.
  EXPECT_NEAR(inPreview.width(), onPage.width(), 0.05);
  EXPECT_NEAR(inPreview.height(), onPage.height(), 0.05);
}

// The measure command is a toggle: sent once it makes the cursor, sent again it removes it. The
// grid's right edge is noted before the first command, since the sheet takes its room from the
// traces.
TEST(AverageWindow, MeasureSheetOverTheArrayOfTraces) {
  AverageWindow w(4);
  w.window->SetDisplayMode(TraxEP::Array);
  const int before = w.window->GetTrax()->GetGridRect().right();
  widgetextras::SendWindowMessage(w.window, TracceEx::kCommandMessage, TracceEP::CM_TRX_ERP_MEASURE, 0);
  ASSERT_NE(w.window->GetMeasCursor(), nullptr);
  // Painted and flushed before the grid is measured again, so that the new layout is in force.
  w.window->repaint();
  QApplication::processEvents();
  // The four ERP measures take their columns at the right edge.
  EXPECT_LT(w.window->GetTrax()->GetGridRect().right(), before - 40);
  // The view belongs to the cursor, so this reference must not be used after the second command
  // below has removed the cursor.
  MeasView& sheet = w.window->GetMeasCursor()->GetView();
  ASSERT_FALSE(sheet.GetRows().empty());
  EXPECT_STRNE(sheet.GetRows()[0].text[0].data(), "");
  std::string copied;
  copied = sheet.GetClipboardText();
  // rfind with start 0 can match only at the very beginning, so a result of 0 means that the text
  // starts with this line. The leading tab leaves the heading of the first column empty.
  EXPECT_EQ(copied.rfind("\tAmpli\tDelta\tArea\tMean\r\n", 0), 0u) << copied;
  // Not over the grid of channels.
  widgetextras::SendWindowMessage(w.window, TracceEx::kCommandMessage, TracceEP::CM_TRX_ERP_MEASURE, 0);
  EXPECT_EQ(w.window->GetMeasCursor(), nullptr);
  w.window->SetDisplayMode(TraxEP::Matrix);
  w.window->CmMeasure();
  EXPECT_EQ(w.window->GetMeasCursor(), nullptr);
}

TEST(AverageWindow, CarriesTheSideBarWithItsPages) {
  AverageWindow w(4);
  // The window may already have made its side bar. It is created only if there is none, and the
  // checks hold either way.
  if (!w.window->GetSideBar()) w.window->CreateSideBar();
  TSideBarFormTrax* bar = w.window->GetSideBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetPageCount(), 5);
  // Tests further down open the ERP page by its index 4, so a change in the order of the tabs has
  // to be followed there.
  EXPECT_EQ(bar->pgSideBar->tabText(3), "Processors");
  EXPECT_EQ(bar->pgSideBar->tabText(4), "ERP");
  EXPECT_EQ(bar->pgSideBar->currentIndex(), 0);
  // Made once: a second call adds nothing.
  w.window->CreateSideBar();
  EXPECT_EQ(bar->GetPageCount(), 5);
  qextest::SaveShot(w.host, "average_window_sidebar");
}

// The trial keys work on the current trial and only in single-trial mode, so both are set first.
// After the keys the average must equal one computed from scratch with the same trials rejected.
TEST(AverageWindow, AcceptAndRejectKeysKeepTheSumsOfAFreshAverage) {
  AverageWindow w(4);
  w.avg->SetAvgMode(AveragingMode::SingleTrials);
  w.avg->SetCurrTrial(0);
  const size_t n = w.avg->GetNumTrials();
  ASSERT_GE(n, 4u);
  // R on trial 0 and trial 1 (the key moves on), A back on trial 1.
  w.window->EvKeyDown(Qt::Key_R, Qt::NoModifier);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), 1);
  // Rejects trial 1 and moves on to trial 2, which is why Left is needed to come back before A
  // accepts trial 1 again.
  w.window->EvKeyDown(Qt::Key_R, Qt::NoModifier);
  w.window->EvKeyDown(Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), 1);
  w.window->EvKeyDown(Qt::Key_A, Qt::NoModifier);
  // 4 is the discard value that a rejection by the user leaves on a trial, and 0 means accepted.
  // Only trial 0 stays rejected, so the status line counts seven of eight.
  EXPECT_EQ(w.avg->GetTrial(0)->GetDiscard(), 4);
  EXPECT_EQ(w.avg->GetTrial(1)->GetDiscard(), 0);
  EXPECT_TRUE(w.avg->GetModified());
  EXPECT_NE(w.window->StatusText().find("Accepted: " + std::to_string(n - 1)), std::string::npos)
      << w.window->StatusText();

  // The reference is made from a copy of the same macro over the same recording. Its trial 0 is
  // flagged first and then the averaging is run again, so that the flag enters the sums.
  ErpMacroType macro = *w.avg->GetMacro();
  AverageTypeBase fresh(macro, w.rec.get(), AveragingMode::AllTrials, 6, nullptr);
  fresh.GetTrial(0)->SetDiscard(4, true);
  fresh.PerformAverage(w.rec.get(), AveragingMode::AllTrials, 6, nullptr);
  for (auto const& [sensor, buffer] : fresh.GetSensorBuffers()) {
    AvgBuffer const* mine = w.avg->GetBuffer(sensor);
    ASSERT_NE(mine, nullptr);
    // The sizes are compared before the loop, which indexes both buffers with the same j.
    ASSERT_EQ(mine->size(), buffer.size());
    for (size_t j = 0; j < buffer.size(); ++j) {
      // The counts are whole numbers and must agree exactly. The means get a tolerance, since sums
      // reached by different steps can differ by rounding.
      ASSERT_EQ((*mine)[j].Count(), buffer[j].Count()) << j;
      ASSERT_NEAR((*mine)[j].GetMean(), buffer[j].GetMean(), 1e-6) << sensor->GetName() << " " << j;
    }
  }
  // Home and End reach the ends; the arrows stop there.
  w.window->EvKeyDown(Qt::Key_End, Qt::NoModifier);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), static_cast<int>(n) - 1);
  w.window->EvKeyDown(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), static_cast<int>(n) - 1);
  w.window->EvKeyDown(Qt::Key_Home, Qt::NoModifier);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), 0);
}

// One window exports four times. The lambdas below hold their variables by reference, so changing
// `target`, `filter` or `options` between the calls steers the next export.
TEST(AverageWindow, ExportAsksOptionsFirstAndWritesWholeFiles) {
  AverageWindow w(4);
  std::vector<std::string> boxes;
  // Collects the text of each message box and answers Ok, so that no dialog waits for a user. The
  // old sink is kept, because this one refers to the local `boxes` and must not outlive it.
  auto previous = platform::SetBoxSink([&boxes](platform::BoxRequest const& r) {
    boxes.push_back(r.text);
    return platform::BoxAnswer::Ok;
  });
  const std::string dir = qextest::MakeTempDir("avgexport");
  // The name proposed never leaves the recording's folder.
  w.avg->SetName("../up/Target");
  // Each slash in the name becomes an underscore: "../up/Target" is proposed as
  // ".._up_Target.txt", which can no longer climb out of the folder.
  const std::string proposed = w.window->DefaultExportName();
  EXPECT_EQ(proposed.find("../"), std::string::npos) << proposed;
  EXPECT_NE(proposed.find(".._up_Target.txt"), std::string::npos) << proposed;

  std::string target = dir + "avg.txt";
  int filter = 1;
  bool options = false;
  w.window->chooseExportFile = [&](std::string& path, int& kind) {
    path = target;
    kind = filter;
    return true;
  };
  w.window->chooseExportOptions = [&](ErpExportMode& mode) {
    mode.InfoHeader = true;
    return options;
  };
  // The old content shows whether a cancelled export touches the file: if it were opened for
  // writing before the options are answered, "kept" would be lost.
  qextest::WriteFile(target, "kept");
  w.window->CmExportAverage();  // options cancelled: the old file stays
  EXPECT_EQ(qextest::ReadFile(target), "kept");
  options = true;
  w.window->CmExportAverage();
  const std::string text = qextest::ReadFile(target);
  EXPECT_EQ(text.rfind("Patient Name: ", 0), 0u) << text.substr(0, 80);
  EXPECT_GT(text.size(), 1000u);
  // Kind 2 writes EDF instead of text. An EDF header begins with its version field, which is "0".
  filter = 2;
  target = dir + "avg.edf";
  w.window->CmExportAverage();
  EXPECT_EQ(qextest::ReadFile(target).substr(0, 1), "0");
  // The folder "missing" was not made, so the file cannot be opened. The single box counted below
  // also proves that the three exports before this one raised none.
  target = dir + "missing/avg.txt";
  filter = 1;
  w.window->CmExportAverage();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Unable to write"), std::string::npos);
  platform::SetBoxSink(previous);
}

// Exports the current trial to a string and checks the heading and the time column of its first
// two rows.
TEST(AverageWindow, TrialExportTimeColumn) {
  AverageWindow w(2);
  w.avg->SetAvgMode(AveragingMode::SingleTrials);
  w.window->EvKeyDown(Qt::Key_Home, Qt::NoModifier);
  std::ostringstream out;
  // The result is the number of rows, one for each of the 301 points of the window.
  EXPECT_EQ(w.window->DoExportTrial(out), 301);
  std::istringstream in(out.str());
  std::string line;
  // Skips the lines ahead of the column headings. If the headings never came, the loop would stop
  // at the end of the text and the comparison after it would fail.
  while (std::getline(in, line) && line.rfind("Sample\t", 0) != 0) {
  }
  EXPECT_EQ(line, "Sample\tTime(ms)\tGFP\tAR\tTM\tRF\tE1\tE2\t");
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, 7), "0\t-100\t");
  // Row 1 begins "1", tab, "-99", tab. Searching from position 2 passes over the first tab and
  // finds the one after the time, so only these two columns are compared.
  std::getline(in, line);
  // The average's time scale: a row every millisecond.
  EXPECT_EQ(line.substr(0, line.find('\t', 2) + 1), "1\t-99\t");
}

// Walks one window through the page's states in order: filling the lists, choosing a second
// average, the t test and its threshold, too few trials, and erasing. Each part starts from what
// the one before it left.
TEST(AverageWindow, ErpPageMainAndSecondAverageTestAndErase) {
  AverageWindow w(4);
  w.window->CreateSideBar();
  TFormListenerErp* page = w.window->GetErpPage();
  ASSERT_NE(page, nullptr);
  // Answers yes to the page's questions, so that the erase further down goes through without a
  // dialog.
  page->askYesNo = [](std::string const&) { return true; };
  // A second average like the first, and a third of another length.
  ErpMacroType macro = *w.avg->GetMacro();
  macro.m_Name = "Second";
  // The test keeps no owner for this average: it is the one erased through the page below. After
  // that the pointer is only compared, never followed.
  auto second = new AverageTypeBase(macro, w.rec.get(), AveragingMode::AllTrials, 6, nullptr);
  second->SetName("Second");
  // Changed after `second` was built, so only the third average gets the shorter window.
  macro.m_DurationMS = 200;
  auto other = std::make_unique<AverageTypeBase>(macro, w.rec.get(), AveragingMode::AllTrials, 6, nullptr);
  other->SetName("Short");
  w.list.push_back(second, nullptr);
  w.list.push_back(other.get(), nullptr);
  // Both lists of the page depend on which average is the main one, so it is set once more after
  // the two additions. The page is then filled by hand, as the averages were pushed straight into
  // the list.
  w.list.SetMainAvg(w.avg.get());
  page->FillListERP();
  ASSERT_EQ(page->lvErpList->topLevelItemCount(), 3);
  EXPECT_EQ(
      page->lvErpList->topLevelItem(0)->text(1).toStdString(),
      std::to_string(w.avg->GetNumTrials()) + "/" + std::to_string(w.avg->GetNumTrials()) + "  (100.0 %)");
  // Only the average of the same window, never the main one itself.
  ASSERT_EQ(page->lvErpSecondList->topLevelItemCount(), 1);
  EXPECT_EQ(page->lvErpSecondList->topLevelItem(0)->text(0), "Second");
  EXPECT_FALSE(page->cbErpStat->isEnabled());
  // Selecting the row is enough: the page passes the choice on to the trace drawer, and the t test
  // becomes available because there are now two averages to compare.
  page->lvErpSecondList->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(w.window->GetTraxEP()->GetAverage2(), second);
  EXPECT_TRUE(page->cbErpStat->isEnabled());
  // In Qt setChecked does not emit clicked(), so the click handler is called by hand.
  page->cbErpStat->setChecked(true);
  page->cbErpStatClick();
  EXPECT_TRUE(page->cbThreshold->isEnabled());
  // A threshold is valid above 0 and up to 1 inclusive. Zero, negative values, values above 1 and
  // text that is no number all read as -1.
  struct Threshold {
    char const* text;
    double value;
  };
  for (Threshold t : {Threshold{"0.01", 0.01}, Threshold{"0", -1}, Threshold{"-0.2", -1},
                      Threshold{"1.5", -1}, Threshold{"1", 1}, Threshold{"abc", -1}}) {
    page->cbThreshold->setEditText(t.text);
    EXPECT_EQ(page->GetThreshold(), t.value) << t.text;
  }
  // Below two accepted trials the t test goes off.
  for (size_t i = 0; i + 1 < second->GetNumTrials(); ++i) second->GetTrial(i)->SetDiscard(4, true);
  // The loop above rejects seven of the eight trials, which leaves one accepted. The check marks
  // must go as well as the enabled state, or a test that can no longer be computed would stay
  // switched on.
  page->UpdateErpControls();
  EXPECT_FALSE(page->cbErpStat->isEnabled());
  EXPECT_FALSE(page->cbErpStat->isChecked());
  EXPECT_FALSE(page->cbErpDifference->isChecked());
  w.window->GetSideBar()->pgSideBar->setCurrentIndex(4);
  QApplication::processEvents();
  qextest::SaveShot(w.host->window(), "average_window_erp_page");

  // Erasing the average shown as second: the drawer lets go of it first.
  page->lvErpList->clearSelection();
  // The row is looked up by its name, so the test does not depend on the order of the list.
  for (int i = 0; i < page->lvErpList->topLevelItemCount(); ++i)
    if (page->lvErpList->topLevelItem(i)->text(0) == "Second")
      page->lvErpList->topLevelItem(i)->setSelected(true);
  // The average about to be erased is made both the main and the second one, so that both
  // references have to be let go.
  w.list.SetMainAvg(second);
  w.window->GetTraxEP()->SetAverage2(second);
  page->BtnEraseAverageClick();
  EXPECT_EQ(w.list.size(), 2u);
  EXPECT_NE(w.window->GetTraxEP()->GetAverage1(), second);
  EXPECT_EQ(w.window->GetTraxEP()->GetAverage2(), nullptr);
  EXPECT_NE(w.list.GetSecondAvg(), second);
  // Forces a paint after the erase. A drawer that still held the erased average would use it here.
  w.window->update();
  QApplication::processEvents();
  // The last but one can go; the last never.
  page->lvErpList->clearSelection();
  page->lvErpList->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(page->BtnEraseAverage->isEnabled());
  // Leaves one average, for which the erase button must be off. It also takes `other` out of the
  // list before its unique_ptr, declared after the window, deletes it ahead of the window.
  w.list.Remove(other.get(), nullptr);
  page->FillListERP();
  EXPECT_FALSE(page->BtnEraseAverage->isEnabled());
}

// Adds a measure to the macro of the average and expects one copied line for each row shown on the
// page.
TEST(AverageWindow, ErpPageCopiesEveryValueOfAMeasure) {
  AverageWindow w(3);
  auto measure = std::make_unique<ErpMeasMacro>("Peak");
  measure->SetMeasMode(ErpMeas::Montage);
  // The macro takes over the measure in the next line, which leaves `measure` empty. This pointer
  // stays good for as long as the macro keeps the measure.
  ErpMeasMacro* m = measure.get();
  w.avg->GetMacro()->m_Measures.push_back(std::move(measure));
  w.window->CreateSideBar();
  TFormListenerErp* page = w.window->GetErpPage();
  ASSERT_NE(page, nullptr);
  page->FillListERP();
  const int n = page->lvMeasures->topLevelItemCount();
  ASSERT_GE(n, 3);
  // Without the heading and the transposition, line k of the text belongs to row k of the list.
  page->ClipboardOptions().m_Header = false;
  page->ClipboardOptions().m_Transpose = false;
  const std::string text = page->BtnMeasCopyClick();
  std::istringstream in(text);
  std::string line;
  // Each line must begin with the average's name and the measure's own text for that row, parted
  // by tabs. The value after them is not checked.
  for (int k = 0; k < n; ++k) {
    ASSERT_TRUE(std::getline(in, line)) << k;
    const std::string info = m->GetInfo(k);
    EXPECT_EQ(line.rfind("Target\t" + info + "\t", 0), 0u) << line;
  }
  // Newlines stand between the lines and not after the last one. The text cannot be empty here,
  // since the loop has read at least three lines from it.
  EXPECT_NE(text.back(), '\n');
}

TEST(AverageWindow, ModeAndTrialBoxesDriveTheTrials) {
  AverageWindow w(4);
  PComboBoxEx* mode = w.window->GetErpModeBox();
  PComboBoxEx* trials = w.window->GetTrialBox();
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(trials, nullptr);
  EXPECT_EQ(trials->count(), 1);  // average mode: one item an average
  QAction* copyTrial = widgetextras::FindCommand(w.window->GetChildMenu(), TracceEP::CM_COPY_TRIAL_CLPBRD);
  ASSERT_NE(copyTrial, nullptr);
  // Brings the enabled state of the menu up to date. Copying a trial has no meaning in average
  // mode, so the command must be off until the mode box is switched.
  w.window->UpdateMenu();
  EXPECT_FALSE(copyTrial->isEnabled());
  // Item 0 of the mode box is the single-trial mode. The choice is made through the handler, and
  // it also refreshes the menu and refills the trial box with one item a trial.
  EXPECT_TRUE(w.window->EvComboChoice(TracceEP::IDC_CB_ERP_MODE, 0));
  EXPECT_TRUE(copyTrial->isEnabled());
  EXPECT_TRUE(w.list.IsSingleTrialMode());
  ASSERT_EQ(trials->count(), static_cast<int>(w.avg->GetNumTrials()));
  EXPECT_EQ(trials->itemText(0), "Trial 001");
  // Indexes count from 0 and captions from 1, so choosing item 2 shows "Trial 003" in the box and
  // "Trial 3/" in the status line.
  w.window->EvComboChoice(TracceEP::IDC_CB_TRIAL_AVERAGE, 2);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), 2);
  EXPECT_EQ(w.window->StatusText().find("Target: Trial 3/"), 0u) << w.window->StatusText();
  w.window->EvCommand(TracceEP::CM_TRIAL_OK);  // the toggle rejects the accepted trial
  EXPECT_EQ(w.avg->GetTrial(2)->GetDiscard(), 4);
  EXPECT_EQ(trials->itemText(2), "Trial 003  (R)");
  w.window->EvCommand(TracceEP::CM_TRIAL_OK);
  EXPECT_EQ(w.avg->GetTrial(2)->GetDiscard(), 0);
  // Select Trials: OK averages again, with the choice made in the form.
  w.window->selectTrials = [](AverageTypeBase* avg) {
    // Changes a flag as the form would. Returning true means OK, which sets off the averaging.
    avg->GetTrial(0)->SetDiscard(4, true);
    return true;
  };
  w.window->EvCommand(TracceEP::CM_SELECT_TRIALS);
  // The count at a point is the number of trials that went into it. Trial 0 is out, so the first
  // point holds seven of eight.
  EXPECT_EQ(w.avg->GetSensorBuffers().begin()->second[0].Count(), w.avg->GetNumTrials() - 1);
  QApplication::processEvents();
  qextest::SaveShot(w.host->window(), "average_window_single_trial");
}

// Removing differs from rejecting: the trial and its event both go. The numbers of both are noted
// before, and a refused question must leave them as they are.
TEST(AverageWindow, RemoveTrialTakesItsEventOutOfTheRecording) {
  AverageWindow w(2);
  std::vector<std::string> boxes;
  auto previous = platform::SetBoxSink([&boxes](platform::BoxRequest const& r) {
    boxes.push_back(r.text);
    return platform::BoxAnswer::Ok;
  });
  const size_t trials = w.avg->GetNumTrials();
  const auto events = std::distance(w.rec->GetEvMgr()->GetEventBegin(), w.rec->GetEvMgr()->GetEventEnd());
  // The result is 0 when the user says no and 1 once the trial is gone.
  w.window->askYesNo = [](std::string const&) { return false; };
  EXPECT_EQ(w.window->CmRemoveTrial(), 0);
  EXPECT_EQ(w.avg->GetNumTrials(), trials);
  w.window->askYesNo = [](std::string const&) { return true; };
  w.avg->SetCurrTrial(1);
  EXPECT_EQ(w.window->CmRemoveTrial(), 1);
  EXPECT_EQ(w.avg->GetNumTrials(), trials - 1);
  EXPECT_EQ(std::distance(w.rec->GetEvMgr()->GetEventBegin(), w.rec->GetEvMgr()->GetEventEnd()), events - 1);
  // Just one box for the two calls, so the refused removal reported nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Trial Successfully Removed");
  platform::SetBoxSink(previous);
}

TEST(AverageWindow, EditAverageAveragesAgainOnlyWhenSaved) {
  AverageWindow w(2);
  w.avg->GetTrial(0)->SetDiscard(4, true);
  // Read after the flag on trial 0 is set. A cancelled edit that averaged again all the same could
  // take that trial out and change this number.
  const unsigned long long before = w.avg->GetSensorBuffers().begin()->second[0].Count();
  w.window->editMacro = [](AverageTypeBase*) { return 0; };
  w.window->ReProcess();
  EXPECT_EQ(w.avg->GetSensorBuffers().begin()->second[0].Count(), before);
  // Returning 1 means saved. The averaging then runs with the changed macro and keeps the earlier
  // rejection, so seven trials remain in the sums and the current trial returns to 0.
  w.window->editMacro = [](AverageTypeBase* avg) {
    avg->GetMacro()->m_BaselineEnable = true;
    return 1;
  };
  w.window->ReProcess();
  EXPECT_EQ(w.avg->GetSensorBuffers().begin()->second[0].Count(), w.avg->GetNumTrials() - 1);
  EXPECT_EQ(w.avg->GetCurrTrialIndex(), 0);
}

// Presses the real toolbar actions and checks that their states follow the window. Measuring and
// same-Y exclude each other, and neither is available over the grid of channels.
TEST(AverageWindow, ToolbarShowsWithTheWindowAndItsDisplayButtonsFollowTheView) {
  AverageWindow w(4);
  QApplication::processEvents();
  PToolbar* bar = w.window->GetToolbar(1);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(w.window->GetErpModeBox()->isVisible());
  for (int id : {TracceEP::CM_OVER_AVERAGE, TracceEP::CM_TRIAL_OK, TracceEP::CM_TRIAL_LOCK,
                 TracceEP::CM_TRX_ERP_MEASURE, TracceEP::CM_SAME_Y, TracceEP::CM_TRX_ERP_NEXT_CHN})
    EXPECT_NE(widgetextras::FindCommand(bar, id), nullptr) << id;
  QAction* measure = widgetextras::FindCommand(bar, TracceEP::CM_TRX_ERP_MEASURE);
  QAction* sameY = widgetextras::FindCommand(bar, TracceEP::CM_SAME_Y);
  // One press turns the measure cursor on, the next off; same-Y waits meanwhile.
  measure->trigger();
  EXPECT_NE(w.window->GetMeasCursor(), nullptr);
  EXPECT_TRUE(measure->isChecked());
  EXPECT_FALSE(sameY->isEnabled());
  measure->trigger();
  EXPECT_EQ(w.window->GetMeasCursor(), nullptr);
  EXPECT_FALSE(measure->isChecked());
  // Switches the vertical alignment from 0 to 2, and the second press switches it back. The
  // measure button is off in between.
  sameY->trigger();
  EXPECT_EQ(w.window->GetTraxEP()->GetVAlignMode(), 2);
  EXPECT_FALSE(measure->isEnabled());
  sameY->trigger();
  EXPECT_EQ(w.window->GetTraxEP()->GetVAlignMode(), 0);
  EXPECT_TRUE(measure->isEnabled());
  w.window->SetDisplayMode(TraxEP::Matrix);
  EXPECT_FALSE(measure->isEnabled());
  EXPECT_FALSE(sameY->isEnabled());
  // The grid-size picker's choice of 4 columns and 3 rows lays the grid out again.
  QAction* table = widgetextras::FindCommand(bar, TracceEP::CM_ERP_TABLE);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->isEnabled());
  table->trigger();
  // The picker may be a window of its own or a child of the trace window, so both places are
  // searched.
  bool picker = false;
  for (QWidget* top : QApplication::topLevelWidgets())
    picker |= dynamic_cast<TTableWnd*>(top) && top->isVisible();
  for (QObject* child : w.window->children()) picker |= dynamic_cast<TTableWnd*>(child) != nullptr;
  EXPECT_TRUE(picker);
  // The message packs the choice into one number, rows in the high 16 bits and columns in the low
  // 16. (3 << 16) | 4 thus stands for 3 rows and 4 columns.
  widgetextras::SendWindowMessage(w.window, TracceEP::IDC_ERP_TABLE, (3u << 16) | 4u, 0);
  EXPECT_EQ(w.window->GetNumRows(), 3u);
  EXPECT_EQ(w.window->GetNumCols(), 4u);
  // A trial button press reaches the window once: the trial is rejected.
  w.window->EvComboChoice(TracceEP::IDC_CB_ERP_MODE, 0);
  // The command toggles between accepted and rejected. Were the press delivered twice, the second
  // would undo the first and the discard value would be 0 again.
  widgetextras::FindCommand(bar, TracceEP::CM_TRIAL_OK)->trigger();
  EXPECT_EQ(w.avg->GetCurrTrial()->GetDiscard(), 4);
  qextest::SaveShot(w.host->window(), "average_window_toolbar");
}

// A new window gives every EEG channel the viewer's sensitivity step
// ("ERP"/"Sensitivity", 2 uV/mm unless set) when its averages, of microvolts,
// fit the page at it, and its scalp boxes the same step until a window stored
// a step of their own.
TEST(AverageWindow, EegChannelsAndScalpBoxesStartAtTheViewerSensitivity) {
  // A stored step of 99 is out of range and falls back to the default for the channels. The boxes
  // take their own stored step if there is one, otherwise the step of the channels.
  const struct {
    int setting;  // -1: none stored
    int scalp;    // -1: none stored
    int channels, boxes;
  } cases[] = {{-1, -1, Sens::uV2, Sens::uV2},  // a fresh profile
               {Sens::uV1, Sens::uV20, Sens::uV1, Sens::uV20},
               {99, Sens::nV2, Sens::uV2, Sens::nV2}};
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.scalp));
    // The steps are stored before the window is made. The samples are 5 Hz sines with a peak of s
    // + 1 microvolts, 1 to 4 here. Events 1000 samples apart are five whole periods apart, so
    // every trial has the same phase and the average keeps its height.
    AverageWindow w(
        4, true,
        [&c] {
          if (c.setting >= 0) GW().GetPlatform()->WriteCfgInt("ERP", "Sensitivity", c.setting);
          if (c.scalp >= 0) GW().GetUser()->PutInt(TracceEP::kName, "Sensitivity", c.scalp);
        },
        [](int s, long long k) { return static_cast<float>((s + 1) * std::sin(2 * M_PI * 5 * k / 1000.0)); });
    EEGTraceInfoType* trace = w.rec->GetTIT();
    for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
      if (ChnType* ch = trace->GetChn(i); ch && ch->GetType() == TracceEP::kEEGSensors)
        EXPECT_EQ(ch->GetSens(), c.channels) << ch->GetLabel();
    EXPECT_EQ(w.window->GetTraxEP()->GetScalpSens(), c.boxes);
    // Puts the default back, so that neither the next case nor a later test starts from this one's
    // step.
    GW().GetPlatform()->WriteCfgInt("ERP", "Sensitivity", TracceEP::kErpSensitivity);
  }
}

// Up lowers the step and Down raises it. At 0 and at 34 the key changes nothing.
TEST(AverageWindow, UpAndDownStepTheSensitivityWithinItsRange) {
  AverageWindow w(4, true);
  EEGTraceInfoType* trace = w.rec->GetTIT();
  // Collects the steps of the scalp channels. The type is tested as a bit mask here, so one
  // constant can cover several kinds of channel.
  auto eeg = [&] {
    std::vector<int> steps;
    for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
      if (ChnType* c = trace->GetChn(i); c && (c->GetType() & TracceEP::kScalpSensors))
        steps.push_back(c->GetSens());
    return steps;
  };
  auto setAll = [&](int step) {
    for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
      if (ChnType* c = trace->GetChn(i); c && (c->GetType() & TracceEP::kScalpSensors))
        w.window->SetChnSens(c, static_cast<unsigned>(step));
  };
  // At least four channels must be found, otherwise the comparisons below could pass on empty
  // lists.
  const size_t n = eeg().size();
  ASSERT_GE(n, 4u);
  struct Case {
    int start;
    Qt::Key key;
    int expected;
  };
  for (Case c : {Case{1, Qt::Key_Up, 0}, Case{0, Qt::Key_Up, 0}, Case{33, Qt::Key_Down, 34},
                 Case{34, Qt::Key_Down, 34}, Case{10, Qt::Key_Down, 11}}) {
    // Every round sets all channels to the same start, so one expected value serves for the whole
    // list.
    setAll(c.start);
    w.window->EvKeyDown(c.key, Qt::NoModifier);
    EXPECT_EQ(eeg(), std::vector<int>(n, c.expected)) << c.start << " " << c.key;
  }
  // In average mode the trial keys leave the trials alone.
  w.window->EvKeyDown(Qt::Key_R, Qt::NoModifier);
  // R would reject the current trial in single-trial mode. Here the window still shows averages,
  // so trial 0 stays accepted.
  EXPECT_EQ(w.avg->GetTrial(0)->GetDiscard(), 0);
  // The scalp view steps its sensor boxes, not the channels.
  w.window->SetDisplayMode(TraxEP::Scalp);
  ASSERT_EQ(w.window->GetDisplayMode(), TraxEP::Scalp);
  // Channels and boxes both start at 10, so it shows which of the two a key moves.
  setAll(10);
  w.window->GetTraxEP()->SetScalpSens(static_cast<Sens::ep_height>(10));
  const int scalp = 10;
  // The boxes go from 10 to 11, then with two steps up to 9. The channels must still stand at 10
  // afterwards.
  w.window->EvKeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(w.window->GetTraxEP()->GetScalpSens(), scalp + 1);
  w.window->EvKeyDown(Qt::Key_Up, Qt::NoModifier);
  w.window->EvKeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(w.window->GetTraxEP()->GetScalpSens(), scalp - 1);
  EXPECT_EQ(eeg(), std::vector<int>(n, 10));
}

TEST(AverageWindow, RightButtonMenuOverTheTracesOnly) {
  AverageWindow w(4);
  std::vector<std::vector<int>> shown;
  // Records the command ids of the menu instead of opening it, as an open popup would wait for a
  // user. Separators are left out.
  w.window->showPopup = [&](QMenu& menu, QPoint const&) {
    std::vector<int> ids;
    for (QAction* a : menu.actions())
      if (!a->isSeparator()) ids.push_back(widgetextras::CommandId(a));
    shown.push_back(ids);
  };
  const QRect grid = w.window->GetTraxEP()->GetGridRect();
  ASSERT_FALSE(grid.isEmpty());
  auto rightClick = [&](QPoint at) {
    // The event carries the position twice, within the window and on the screen. sendEvent returns
    // only after the event was handled, so the result can be checked at once.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.window->mapToGlobal(at));
    QApplication::sendEvent(w.window, &event);
  };
  // Five pixels outside the corner of the grid, where no menu may come up.
  rightClick(grid.topLeft() - QPoint(5, 5));
  EXPECT_TRUE(shown.empty());
  rightClick(grid.center());
  // The switch to single trials exchanges the third entry: exporting the average gives way to
  // removing the trial. The other three stay.
  w.window->EvComboChoice(TracceEP::IDC_CB_ERP_MODE, 0);
  rightClick(grid.center());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (std::vector<int>{TracceEP::CM_FILTER_SETTINGS, TracceEP::CM_TRX_ERP_TRACE_INFO,
                                        TracceEP::CM_EXPORT_AVERAGE, TracceEP::CM_PROCESS_DATA}));
  EXPECT_EQ(shown[1], (std::vector<int>{TracceEP::CM_FILTER_SETTINGS, TracceEP::CM_TRX_ERP_TRACE_INFO,
                                        TracceEP::CM_REMOVE_TRIAL, TracceEP::CM_PROCESS_DATA}));
  // "Process Data..." reaches the window.
  int processed = 0;
  w.window->processData = [&](ListAvg const&) { ++processed; };
  // The menu is built without being shown and must live until its action has been triggered.
  std::unique_ptr<QMenu> menu = w.window->BuildPopupMenu();
  widgetextras::FindCommand(menu.get(), TracceEP::CM_PROCESS_DATA)->trigger();
  EXPECT_EQ(processed, 1);
}

TEST(AverageWindow, StatusLineAndMenuCaptionsFromTheStart) {
  AverageWindow w(4);
  QApplication::processEvents();
  // The trial state shows before any trial key is pressed.
  ASSERT_NE(GW().m_pStatusBar, nullptr);
  // No key has been pressed and no command sent yet, so the text comes from creating the window
  // alone. The status bar must show the same text that the window reports.
  EXPECT_FALSE(w.window->StatusText().empty());
  EXPECT_EQ(rawtest::StatusLine(), w.window->StatusText());
  // The Averages menu: every item has its caption, none its command name.
  QMenu menu;
  TracceEP::FillMenu(menu, w.module.get());
  bool traceSettings = false;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    // A caption that starts with "CM_" would be the bare name of a command for which no text was
    // found.
    EXPECT_FALSE(action->text().startsWith("CM_")) << action->text().toStdString();
    traceSettings |= action->text() == "&Trace Settings...";
  }
  EXPECT_TRUE(traceSettings);
}

// A p threshold typed on the ERP page is taken whole, and Enter gives the keys
// back to the traces: Down then changes the traces, not the threshold.
TEST(AverageWindow, ErpPageThresholdTypedThenDownChangesTheTraces) {
  // At 20 uV/mm the synthetic waves keep within their rows, so that a step of
  // the sensitivity shows in the picture.
  AverageWindow w(4, false, [] { GW().GetPlatform()->WriteCfgInt("ERP", "Sensitivity", Sens::uV20); });
  // The window took its step when it was made, so the default can be put back right away, and a
  // later failure cannot leave the changed setting behind.
  GW().GetPlatform()->WriteCfgInt("ERP", "Sensitivity", TracceEP::kErpSensitivity);
  w.window->CreateSideBar();
  TFormListenerErp* page = w.window->GetErpPage();
  ASSERT_NE(page, nullptr);
  ErpMacroType macro = *w.avg->GetMacro();
  macro.m_Name = "Second";
  auto second = std::make_unique<AverageTypeBase>(macro, w.rec.get(), AveragingMode::AllTrials, 6, nullptr);
  second->SetName("Second");
  w.list.push_back(second.get(), nullptr);
  page->FillListERP();
  ASSERT_EQ(page->lvErpSecondList->topLevelItemCount(), 1);
  page->lvErpSecondList->topLevelItem(0)->setSelected(true);
  // click() runs the handler by itself, unlike setChecked(), which would need it called
  // separately.
  page->cbErpStat->click();
  ASSERT_TRUE(page->cbThreshold->isEnabled());
  w.window->GetSideBar()->pgSideBar->setCurrentIndex(4);
  // A widget gets the keyboard focus only in the active window, and `press` below relies on
  // QApplication::focusWidget().
  page->cbThreshold->window()->activateWindow();
  page->cbThreshold->setFocus();
  QApplication::processEvents();
  // With everything selected, the first character typed replaces the old value instead of joining
  // it.
  page->cbThreshold->lineEdit()->selectAll();
  // Each key goes where the keyboard focus is, as a user's does.
  auto press = [](int key, char text = 0) {
    QWidget* focus = QApplication::focusWidget();
    // A failed ASSERT leaves only this lambda, not the test, so the lines after the call still
    // run.
    ASSERT_NE(focus, nullptr);
    if (text)
      QTest::keyClick(focus, text);
    else
      QTest::keyClick(focus, static_cast<Qt::Key>(key));
    QApplication::processEvents();
  };
  // On the way to 0.025 the box holds "0", "0." and "0.0", which are no valid thresholds. The box
  // must not correct them while the user types, or the remaining characters would land in a
  // changed text.
  for (char c : std::string("0.025")) press(0, c);
  EXPECT_DOUBLE_EQ(w.window->GetTraxEP()->GetPThreshold(), 0.025) << "the value was cut while typed";
  press(Qt::Key_Return);
  // Repainted right before each picture, so that the two differ only by what the Down key changed.
  w.window->repaint();
  const QImage before = w.window->grab().toImage();
  press(Qt::Key_Down);
  w.window->repaint();
  EXPECT_DOUBLE_EQ(w.window->GetTraxEP()->GetPThreshold(), 0.025);
  EXPECT_NE(w.window->grab().toImage(), before) << "Down did not reach the traces";
  qextest::SaveShot(w.host->window(), "average_window_erp_threshold");
  // `second` is declared after the window and is therefore destroyed before it, so it has to leave
  // the list while it still exists.
  w.list.Remove(second.get(), nullptr);
}
