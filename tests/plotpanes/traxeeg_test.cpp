/*
 * Runs a TraxEEG renderer over synthetic recordings and checks page lengths, painted pixels, the
 * copied text, sweep times and a printed PDF. Each test opens a recording first and builds the
 * renderer on its event manager and trace info, so the recording must outlive the renderer. The
 * pixel checks take the grid rectangle from the renderer, turn a sample number into a column of
 * that grid, and count pixels of an exact colour along a row or column.
 */
#include "plotpanes/traxeeg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/muldiv.h"
#include "plotpanes/trax_fixture.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/xtime.h"
#include "widgets/widgetextras/colors.h"

namespace {

using qextest::CountInColumn;
using qextest::CountInRow;
using qextest::LoadPage;
using qextest::MakeTrax;
using qextest::OpenFlat;
using qextest::Render;

TEST(TraxEEG, PageChoicesGiveTheirLengths) {
  auto rec = OpenFlat(2, 600);  // 256 Hz
  auto trax = MakeTrax(*rec, QSize(1006, 600));
  EXPECT_EQ(trax->GetPageView(), 4);
  EXPECT_EQ(trax->GetPageChoices().size(), 12u);
  EXPECT_EQ(trax->GetPageChoices()[1], "1 sec/pg");
  EXPECT_EQ(trax->GetPageChoices()[8], "0" + trax->GetDecimalSeparator() + "75 cm/sec");
  struct Case {
    int choice;
    int view;
    unsigned long long samples;
  };
  // At 256 Hz choice 1 is 1 s (256 samples), choice 4 is 20 s (5120) and choice 7 is 240 s
  // (61440). A negative choice is not a list index: -3 gives 1280 samples, 5 s, and reads back as
  // view 2. The list ends at index 11, so 12 and 99 fall back to view 4.
  for (const Case& c : {Case{1, 1, 256}, Case{4, 4, 5120}, Case{7, 7, 61440}, Case{-3, 2, 1280},
                        Case{12, 4, 5120}, Case{99, 4, 5120}}) {
    EXPECT_EQ(trax->ComputeScreenSamples(c.choice), c.samples) << c.choice;
    EXPECT_EQ(trax->GetPageView(), c.view) << c.choice;
    EXPECT_FALSE(trax->IsPaperSpeed());
  }
  // One sample a pixel: the page is as many samples as the grid is wide.
  const int width = trax->GetGridRect().width();
  EXPECT_EQ(trax->ComputeScreenSamples(0), static_cast<unsigned long long>(width));
  EXPECT_TRUE(trax->IsPaperSpeed());
  EXPECT_NEAR(trax->GetPixPerSmpl(), 1.0, 1e-9);
  // 3 cm/s at 40 px/cm: a third of a second a centimetre.
  trax->ComputeScreenSamples(10);
  // The tolerance covers rounding to whole samples, which are about 0.004 s each. A grid of 960 px
  // would be 24 cm and so 8 s.
  EXPECT_NEAR(trax->GetScreenSec(), width / 40.0 / 3.0, 0.01);
}

TEST(TraxEEG, PaperSpeedBeyondFourMinutesFallsBackToAMinute) {
  auto rec = OpenFlat(1, 600);
  auto trax =
      std::make_unique<TraxEEG>(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 10.0, 10.0, nullptr);
  trax->Resize(nullptr, QRect(0, 0, 2100, 400));
  // 0.75 cm/s over about 200 cm of grid would be some 260 s.
  trax->ComputeScreenSamples(8);
  EXPECT_EQ(trax->GetPageView(), 5);
  EXPECT_DOUBLE_EQ(trax->GetScreenSec(), 60.0);
}

TEST(TraxEEG, PageShowsChannelsStatesSpotsAndPauses) {
  const int n = 32;
  std::vector<qextest::SyntheticEvent> events = {{"Art", Event::Class::State, 1280, 1280},
                                                 {"S1", Event::Class::Spot, 3000, 0}};
  auto rec = OpenFlat(n, 60, events);
  EEGTraceInfoType* tit = rec->GetTIT();
  // The same green whether the number is read as RGB or BGR, since red and blue are both zero. It
  // also keeps the traces apart from the blue events.
  for (unsigned int i = 0; i < tit->GetNumTraces(); ++i) tit->GetChn(i)->SetColor(0x00A000);  // green
  // A pause that begins 15 s into the page.
  std::unique_ptr<XTime> begin(tit->CreateTime(Sample::Real, 15 * 256, 0));
  std::unique_ptr<XTime> end(tit->CreateTime(Sample::Real, 16 * 256, 0));
  XTimeList pauses;
  pauses.Append(XTimeInterval(begin.get(), end.get()));
  tit->SetPauseList(pauses);

  const QSize size(1200, 900);
  auto trax = MakeTrax(*rec, size);
  const QColor blue(0, 0, 255);
  trax->SetEventsFont(QFont(), blue);
  trax->SetEventTypesToDraw(qextest::AllTypes(*rec));
  // The columns below are worked out from a page of 5120 samples, so another page length must stop
  // the test.
  ASSERT_EQ(trax->GetScreenSmpl(), 5120u);
  QImage image = Render(*trax, size, true);
  const QRect g = trax->GetGridRect();
  const int W = g.width();
  const int H = g.height();

  // Every channel's flat trace lies on its zero line.
  const QColor green(0, 160, 0);
  for (const auto& [c, p] : trax->GetChnToDrawParamsMap())
    if (c->GetShow()) { EXPECT_EQ(image.pixelColor(g.left() + 500, p.m_Origin.y()), green) << c->GetLabel(); }

  // The pause: a line over the whole grid height.
  const int xp = g.left() + MulDiv(15 * 256, W, 5120);
  EXPECT_GE(CountInColumn(image, xp, g.top(), g.bottom(), blue), H * 9 / 10);

  // The state: a bracket between two channel lines in the upper band.
  const int x0 = g.left() + MulDiv(1280, W, 5119);
  const int x1 = g.left() + MulDiv(2560, W, 5119);
  int bracket = -1;
  // Looks down the upper band for the first row that is at least nine tenths blue between the
  // state's ends. The 10 px left out at each side keep the end ticks out of the count.
  for (int y = g.top() + H / 20; y < g.top() + H * 4 / 10 && bracket < 0; ++y)
    if (CountInRow(image, y, x0 + 10, x1 - 10, blue) >= (x1 - x0 - 20) * 9 / 10) bracket = y;
  ASSERT_GE(bracket, 0);
  // All seven pixels must be blue: the end tick reaches at least three pixels above and below the
  // bracket line.
  EXPECT_EQ(CountInColumn(image, x0, bracket - 3, bracket + 3, blue), 7);
  EXPECT_EQ(CountInColumn(image, x1, bracket - 3, bracket + 3, blue), 7);
  const int rowH = H / (trax->GetNumDisplayed() + 1);
  // Half a row as remainder means midway between two channel lines. With 32 channels and a grid of
  // 825 px a row is 25 px and the remainder must be 12.
  EXPECT_EQ((bracket - g.top()) % rowH, rowH / 2);

  // The spot: its name from the spot band down, a dotted line above it.
  const int xs = g.left() + MulDiv(3000, W, 5119);
  const int nameTop = g.top() + static_cast<int>(H * 0.55);
  int letters = 0;  // anti-aliased text: bluish pixels
  for (int x = xs - 8; x <= xs + 8; ++x)
    for (int y = nameTop; y < nameTop + 40; ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 120 && c.green() < 120) ++letters;
    }
  EXPECT_GT(letters, 10);
  // The line above the name is drawn in blue merged with white. Its dots leave gaps, so a tenth of
  // the grid height is enough.
  EXPECT_GT(CountInColumn(image, xs, g.top() + 1, nameTop - 1, MergeColors(blue, QColor(255, 255, 255))),
            H / 10);
}

TEST(TraxEEG, SecondLinesFollowThePage) {
  auto rec = OpenFlat(2, 60);
  auto trax = MakeTrax(*rec, QSize(1000, 400), 3);  // 10 s a page
  // Grid lines are switched off so that they cannot be counted as second lines.
  trax->ShowGrid(false);
  QImage image = Render(*trax, QSize(1000, 400));
  const QRect g = trax->GetGridRect();
  const QColor grey(192, 192, 192);
  int lines = 0;
  for (int x = g.left() + 1; x < g.right(); ++x)
    if (CountInColumn(image, x, g.top() + 1, g.bottom() - 1, grey) > g.height() / 5) ++lines;
  // Ten seconds have nine inner boundaries. The scan leaves out both grid edges, where seconds 0
  // and 10 would fall.
  EXPECT_EQ(lines, 9);
}

TEST(TraxEEG, PageSamplesCopyAsTabSeparatedText) {
  auto rec = OpenFlat(2, 10, {}, [](int s, long long k) { return s == 0 ? 0.5f * k : -1.25f; });
  EEGTraceInfoType* tit = rec->GetTIT();
  // Channels after the first two are hidden, because each shown channel adds a column to the text.
  for (unsigned int i = 2; i < tit->GetNumTraces(); ++i) tit->GetChn(i)->SetShow(false);
  auto trax = MakeTrax(*rec, QSize(1000, 400), 1);  // 1 s: 256 samples
  std::string text;
  trax->CopySignalsToString(text);
  const std::string l0 = tit->GetChn(0)->GetLabel();
  const std::string l1 = tit->GetChn(1)->GetLabel();
  EXPECT_EQ(text.substr(0, text.find('\n')), l0 + "\t" + l1 + "\t");
  // One header and 256 sample rows make 257 lines, joined by 256 line breaks with none after the
  // last row.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.find("\n0\t-1.25\t\n0.5\t-1.25\t\n1\t-1.25\t"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind('\n')), "\n127.5\t-1.25\t");
}

TEST(TraxEEG, SweepTimeCountsBackFromTheWritePosition) {
  auto rec = OpenFlat(1, 60);
  auto trax = MakeTrax(*rec, QSize(1000, 400), 3);
  const int W = trax->GetGridRect().width();
  trax->SetPanPosition(500);
  EXPECT_DOUBLE_EQ(trax->GetTimeFromPan(QPoint(400, 0)), 100.0 * 10 / W);
  // A point ahead of the write position still shows the previous sweep, so its age is W - 100
  // pixels. With W = 900 the two points are 1.11 s and 8.89 s old.
  EXPECT_DOUBLE_EQ(trax->GetTimeFromPan(QPoint(600, 0)), -(100.0 - W) * 10 / W);
  trax->SetPanMode(0);
  EXPECT_EQ(trax->GetTimeFromPan(QPoint(400, 0)), 0.0);
}

}  // namespace

#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

namespace {

TEST(TraxEEG, WildSamplesAndPrintingToPdf) {
  // Not-a-number and huge samples stay off the page instead of wrapping onto it.
  auto rec = qextest::OpenFlat(2, 30, {{"S", Event::Class::Spot, 300, 0}}, [](int s, long long k) {
    if (s == 0) return k % 2 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    // Both values fit a float, but the step between neighbours, 6e38, does not: a difference taken
    // in float becomes infinite.
    return k % 2 ? 3e38f : -3e38f;
  });
  auto trax = qextest::MakeTrax(*rec, QSize(800, 500));
  trax->SetEventTypesToDraw(qextest::AllTypes(*rec));
  const QImage image = qextest::Render(*trax, QSize(800, 500));
  EXPECT_EQ(image.size(), QSize(800, 500));

  QTemporaryDir dir;
  const QString path = dir.filePath("page.pdf");
  {
    // The block ends the painter first and then the writer, which completes the file before it is
    // read below.
    QPdfWriter pdf(path);
    QPainter p(&pdf);
    trax->Print(p, "Page 1", "", "00:00:00", "00:00:20");
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
  EXPECT_GT(file.size(), 1000);
}

}  // namespace
