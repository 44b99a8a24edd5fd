// The scalp map that waits as an icon beside the traces at the open, brought
// up as a user brings it up: a double click on its icon in the workspace.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <valarray>
#include <vector>

#include "plotpanes/mappa.h"
#include "plotpanes/traxbase.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/globalwindow.h"
#include "workbench_fixture.h"

namespace {

using rawtest::Find;

// A 16-bit WAV whose channel k carries a sine of frequencies[k] Hz at half
// the full scale.
std::string SineWav(std::string const& path, unsigned rate, unsigned seconds,
                    std::vector<double> const& frequencies) {
  const auto channels = static_cast<uint32_t>(frequencies.size());
  const uint32_t frames = rate * seconds;
  std::string h = rawtest::WavHeader(channels, rate, frames);
  const uint32_t data = channels * 2u * frames;
  h.reserve(h.size() + data);
  for (uint32_t n = 0; n < frames; ++n) {
    for (double f : frequencies) {
      const auto v = static_cast<uint16_t>(
          static_cast<int16_t>(16000.0 * std::sin(2.0 * std::numbers::pi * f * n / rate)));
      h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8 & 0xFF);
    }
  }
  qextest::WriteFile(path, h);
  return path;
}

// The vertical reach, in pixels, of the trace of each shown channel of the
// file's own signals (typed Unknown in a WAV) on the map's page.
void TraceSpreads(MappaEEG& map, std::vector<int>& spreads) {
  TraxBase* trax = map.GetTrax();
  EEGTraceInfoType const* tit = map.GetRecording()->GetTIT();
  for (ChnType const* c : trax->GetDisplayed()) {
    std::valarray<float> const* data = tit->GetChnData(c);
    if (c->GetType() != tracecore::TypeCode::Unknown) continue;
    ASSERT_TRUE(data && data->size() > 1) << c->GetLabel();
    ASSERT_NE(data->min(), data->max()) << c->GetLabel() << ": the page is not loaded";
    trax->Val2PointY(c);
    int lo = INT_MAX, hi = INT_MIN;
    for (QPoint const& p : trax->GetTracePoints()) lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
    spreads.push_back(trax->GetTracePoints().empty() ? 0 : hi - lo);
  }
}

// A double click on the title of the frame, given to the top window as the
// pointer gives it: the frame restores only from where the pointer hovers.
void DoubleClickTitle(QMdiSubWindow* host) {
  QWindow* top = host->window()->windowHandle();
  const QPoint at =
      host->window()->mapFromGlobal(host->mapToGlobal(QPoint(host->width() / 3, host->height() / 2)));
  QTest::mouseMove(top, at);
  QTest::mouseDClick(top, Qt::LeftButton, {}, at);
}

// The traces' frame minimised and a double click on the scalp map's icon of a
// recording that opens with the default windows (a sine on each channel): the
// map comes up with its page drawn at the channels' sensitivities, as it does
// when the toolbar's button brings it up.
TEST(ScalpMapIcon, RestoredFromItsIconDrawsTheChannelsItsToolbarButtonDraws) {
  const std::string path =
      SineWav(qextest::MakeTempDir("mapicon") + "/sines.wav", 50000, 20, {1000, 2000, 4000, 5000});
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_NO_FATAL_FAILURE(rawtest::OpenThroughDialog(wb.OpenItem(), path, ""));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  auto* traces = Find<TracceEEG>();
  auto* map = Find<MappaEEG>();
  ASSERT_TRUE(traces && map);
  QMdiSubWindow* tracesHost = GW().GetRelativeChild(traces);
  QMdiSubWindow* mapHost = GW().GetRelativeChild(map);
  ASSERT_TRUE(tracesHost && mapHost);
  ASSERT_TRUE(mapHost->isMinimized());

  // The icons show once the maximised traces are an icon themselves. The
  // keyboard is another window's (a desktop without a window manager gives
  // it to none): what the map draws cannot wait for its focus.
  tracesHost->showMinimized();
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  QApplication::processEvents();
  DoubleClickTitle(mapHost);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_FALSE(mapHost->isMinimized()) << "the double click left the map an icon";
  map->repaint();
  qextest::SaveShot(wb.frame(), "mapicon_restored");

  std::vector<int> spreads;
  ASSERT_NO_FATAL_FAILURE(TraceSpreads(*map, spreads));
  ASSERT_EQ(spreads.size(), 4u);
  for (int spread : spreads) EXPECT_GT(spread, 4) << "a flat trace on the restored map";
  wb.client()->CmFileClose();
}

}  // namespace
