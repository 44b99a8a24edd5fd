// What the recording trace window draws stays readable: traces inside the
// grid's frame and no further than the recording, the channel labels that fit,
// and event names that do not cover each other. The window is the workbench's,
// with the viewer's default processors, as a user sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <cmath>

#include "plotpanes/traxbase.h"
#include "support/test_shots.h"
#include "tracecore/recording/montage.h"
#include "tracewindow_fixture.h"
#include "widgets/widgetextras/colors.h"

using rawtest::TraceWindow;

namespace {

// A colour no other part of the window uses, given to a channel (the trace
// colour is a Windows colour value: blue, green, red from the high byte down).
constexpr unsigned long kTraceRef = 0x10E020;
const QColor kTrace(0x20, 0xE0, 0x10);

QImage Shot(TraceWindow& tw) {
  tw.window->repaint();
  QApplication::processEvents();
  return tw.window->grab().toImage();
}

int Count(QImage const& image, QRect const& area, QColor const& color, bool inside) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (area.contains(x, y) == inside && image.pixelColor(x, y) == color) ++n;
  return n;
}

}  // namespace

TEST(Readability, TracesStayInsideTheGridFrame) {
  rawtest::Boxes boxes;
  // Ten thousand microvolts on a trace drawn at 7 µV/mm swing far past its row.
  TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.value = [](int sensor, long long k) {
      return sensor == 0 ? static_cast<float>(10000.0 * std::sin(k * 0.05)) : 0.0f;
    };
  });
  tw.trace()->GetChn(0)->SetColor(kTraceRef);
  const QImage image = Shot(tw);
  const QRect grid = tw.window->GetTrax()->GetGridRect();
  qextest::SaveShot(image, "readability_clipped");
  EXPECT_GT(Count(image, grid, kTrace, true), 100);
  EXPECT_EQ(Count(image, grid.adjusted(1, 1, -1, -1), kTrace, false), 0) << "nothing of it outside the frame";
}

TEST(Readability, TracesEndWhereAShortRecordingEnds) {
  rawtest::Boxes boxes;
  // Three seconds on a page of five.
  TraceWindow tw(3, 2, [](qextest::SyntheticSpec& s) {
    s.value = [](int, long long k) { return static_cast<float>(30.0 * std::sin(k * 0.2)); };
  });
  ASSERT_GT(tw.screen(), 3 * 256);
  for (unsigned i = 0; i < tw.trace()->GetNumTraces(); ++i) tw.trace()->GetChn(i)->SetColor(kTraceRef);
  const QImage image = Shot(tw);
  qextest::SaveShot(image, "readability_short_recording");
  const QRect grid = tw.window->GetTrax()->GetGridRect();
  const int end =
      grid.left() + static_cast<int>(static_cast<long long>(grid.width()) * 3 * 256 / tw.screen());
  EXPECT_GT(
      Count(image, QRect(QPoint(grid.left(), grid.top()), QPoint(end - 2, grid.bottom())), kTrace, true),
      100);
  EXPECT_EQ(
      Count(image, QRect(QPoint(end + 2, grid.top()), QPoint(grid.right(), grid.bottom())), kTrace, true), 0)
      << "no flat line past the recording's end";
}

TEST(Readability, OnlyTheChannelLabelsThatFitAreDrawn) {
  rawtest::Boxes boxes;
  for (int channels : {88, 356}) {
    SCOPED_TRACE(channels);
    TraceWindow tw(10, channels);
    const QImage image = Shot(tw);
    qextest::SaveShot(image, channels == 88 ? "readability_labels_88" : "readability_labels_356");
    TraxBase* trax = tw.window->GetTrax();
    const QRect grid = trax->GetGridRect();
    const int line = QFontMetrics(tw.window->font()).height();
    // Rows of the label column with ink, in runs: a run taller than a line is
    // labels written over each other.
    int run = 0, tallest = 0, runs = 0;
    for (int y = grid.top(); y <= grid.bottom(); ++y) {
      bool ink = false;
      for (int x = trax->GetWholeRect().left(); x < grid.left() - 2 && !ink; ++x)
        ink = qGray(image.pixel(x, y)) < 100;
      if (ink) {
        if (run == 0) ++runs;
        tallest = std::max(tallest, ++run);
      } else {
        run = 0;
      }
    }
    EXPECT_LE(tallest, line + 2);
    EXPECT_GT(runs, 5) << "labels are still drawn, every so many";
  }
}

TEST(Readability, CloseEventsKeepTheirNamesApart) {
  rawtest::Boxes boxes;
  auto picture = [](bool both) {
    TraceWindow tw(60, 4, [both](qextest::SyntheticSpec& s) {
      s.value = [](int, long long) { return 0.0f; };
      s.events.push_back({"S253", Event::Class::Spot, 487, 0});
      // Ten milliseconds later: a few pixels apart on a page of seconds.
      if (both) s.events.push_back({"S255", Event::Class::Spot, 490, 0});
    });
    const QImage image = Shot(tw);
    TraxBase* trax = tw.window->GetTrax();
    const QRect grid = trax->GetGridRect();
    const int x = grid.left() + static_cast<int>(static_cast<long long>(grid.width()) * 490 / tw.screen());
    return std::make_tuple(image, grid, x);
  };
  const auto [one, grid, x] = picture(false);
  const auto [two, grid2, x2] = picture(true);
  qextest::SaveShot(two, "readability_close_events");
  ASSERT_EQ(grid, grid2);
  // The second event adds its mark and nothing else: no name over the first's.
  int added = 0;
  for (int y = grid.top(); y <= grid.bottom(); ++y)
    for (int xx = grid.left(); xx <= grid.right(); ++xx)
      if (std::abs(xx - x2) > 2 && one.pixel(xx, y) != two.pixel(xx, y)) ++added;
  EXPECT_EQ(added, 0);
}
